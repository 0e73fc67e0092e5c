#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/Failure.h"
#include "document/Opus.h"

namespace quillmar::document {

// A phrase edit over a range of bars.
struct PhraseEdit3 {
    enum class Kind : std::uint8_t { quantize, repeatBars };

    Kind kind = Kind::quantize;
    std::int64_t grid = 4;         // quantize: steps per beat
    std::int64_t destination = 0;  // repeatBars: first bar of the first copy
    std::int64_t copies = 0;       // repeatBars: number of consecutive copies

    // Steps per beat a quantize accepts.
    static constexpr std::array<std::int64_t, 8> grids{1, 2, 3, 4, 6, 8, 12, 16};

    static PhraseEdit3 quantize(std::int64_t grid) { return {Kind::quantize, grid, 0, 0}; }
    static PhraseEdit3 repeatBars(std::int64_t destination, std::int64_t copies) {
        return {Kind::repeatBars, 0, destination, copies};
    }

    friend bool operator==(const PhraseEdit3&, const PhraseEdit3&) = default;
};

// Why a phrase edit was refused. The bar sheet words it; `message()` is only the case's name.
class PhraseError3 : public Failure {
public:
    enum class Case : std::uint8_t { collision, range, tracks, target, length, outside, limit };

    explicit PhraseError3(Case c) : Failure(Kind::invalid, std::string(raw(c))), case_(c) {}
    // Two notes of one pitch would overlap: the track's index, the pitch and the later note's start.
    static PhraseError3 collision(std::int64_t track, std::int64_t pitch, double beat) {
        PhraseError3 e(Case::collision);
        e.track_ = track;
        e.pitch_ = pitch;
        e.beat_ = beat;
        return e;
    }

    Case which() const noexcept { return case_; }
    std::int64_t track() const noexcept { return track_; }
    std::int64_t pitch() const noexcept { return pitch_; }
    double beat() const noexcept { return beat_; }

    static std::string_view raw(Case c);

private:
    Case case_;
    std::int64_t track_ = 0;
    std::int64_t pitch_ = 0;
    double beat_ = 0;
};

// The most notes a project holds.
inline constexpr std::int64_t noteLimit = 100'000;

// Applies a phrase edit to the notes of `tracks` (indexes into the parts) in the bars firstBar ..<
// firstBar + count. Returns the number of notes added or moved; with 0 the document is left as it was.
// Throws `PhraseError3`, and then the document is unchanged.
std::int64_t editBars(Opus& opus, const std::vector<std::int64_t>& tracks, std::int64_t firstBar,
                      std::int64_t count, const PhraseEdit3& edit);

// Ramps the tempo linearly in beats from `bpm` at the start of bar `firstBar` to `endBPM` at the end of
// the range. Throws `OpusError` "拍号或速度超出支持范围" (document unchanged) for a range outside the
// bars, a tempo outside 20 … 320 or not a number, or a bar of the range whose meter is not supported.
void tempoRamp(Opus& opus, std::int64_t firstBar, std::int64_t count, double bpm, double endBPM);

}  // namespace quillmar::document
