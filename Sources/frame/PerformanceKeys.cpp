/*
 * Maps key indices to notes for a track, picks a starting octave for it and labels piano pitches
 * with their letters. A key first becomes an offset from the octave's C, then a pitch, which is
 * dropped if it lies outside the track's catalogue range. Drums bypass octaves and ranges, and the
 * voice track has no notes.
 */
#include "frame/PerformanceKeys.h"

#include <algorithm>
#include <cstddef>

#include "core/Catalogue.h"

namespace quillmar::frame {

namespace {

constexpr std::int64_t piano = 0;
constexpr std::int64_t drums = 3;
constexpr std::int64_t voice = 4;
constexpr std::int64_t keyCount = static_cast<std::int64_t>(PerformanceKeys::letters.size());
constexpr std::int64_t firstBlack = 16;
// Far beyond any MIDI pitch, and small enough that octave × 12 cannot overflow.
constexpr std::int64_t octaveLimit = 1'000'000;

struct Range {
    std::int64_t low;
    std::int64_t high;
};

std::optional<Range> range(std::int64_t track) {
    if (track < 0 || track >= catalogueSize) return std::nullopt;
    auto i = static_cast<std::size_t>(track);
    return Range{low()[i], high()[i]};
}

// The unshifted offset from the octave's C of a key index in 0 … 25.
std::int64_t offset(std::int64_t index) {
    // Indices 0 to 15 are two runs of eight white keys, and from 16 on come two runs of five black
    // ones. Index 22, for example, gives blackSteps[1] + 12.
    if (index < firstBlack)
        return PerformanceKeys::whiteSteps[static_cast<std::size_t>(index % 8)] + (index >= 8 ? 12 : 0);
    return PerformanceKeys::blackSteps[static_cast<std::size_t>((index - firstBlack) % 5)] + (index >= 21 ? 12 : 0);
}

bool hasBlackAbove(std::int64_t offset) {
    switch ((offset + 1) % 12) {
    case 1: case 3: case 6: case 8: case 10: return true;
    default: return false;
    }
}

std::optional<std::int64_t> pitchIn(Range r, std::int64_t octave, std::int64_t offset) {
    // Tested before the multiplication, which could otherwise overflow. Octave 4 with offset 0
    // gives 48.
    if (octave < -octaveLimit || octave > octaveLimit) return std::nullopt;
    std::int64_t pitch = octave * 12 + offset;
    if (pitch < r.low || pitch > r.high) return std::nullopt;
    return pitch;
}

}  // namespace

std::optional<std::int64_t> PerformanceKeys::note(std::int64_t index, bool shift, std::int64_t octave) const {
    if (index < 0 || index >= keyCount || track == voice) return std::nullopt;
    if (track == drums) {
        // Keys 0 to 10 give their own index and 11 to 15 repeat 0 to 4; shift and octave play no
        // part.
        if (index <= 10) return index;
        if (index < firstBlack) return index - 11;
        return std::nullopt;
    }
    auto r = range(track);
    if (!r) return std::nullopt;
    std::int64_t step = offset(index);
    // Shift raises a white key only where a black key follows it. The limit of 23 matters because
    // a step of 24 would otherwise pass hasBlackAbove and become 25.
    if (index < firstBlack && shift && step <= 23 && hasBlackAbove(step)) step += 1;
    return pitchIn(*r, octave, step);
}

std::int64_t PerformanceKeys::suggested(std::int64_t keyboardRegister) const {
    static constexpr std::array<std::int64_t, 6> pianoOctaves{3, 4, 5, 6, 7, 7};
    auto known = range(track);
    // An index outside the catalogue plays nothing; start it at the octave that puts the first key on 48.
    if (!known) return 4;
    Range r = *known;
    std::int64_t wanted = track == piano
                              ? pianoOctaves[static_cast<std::size_t>(std::clamp<std::int64_t>(keyboardRegister, 0, 5))]
                              : (r.low + r.high - 12) / 24;
    std::int64_t lo = r.low / 12;
    // The highest octave whose two-octave span still reaches the top of the range, but never below
    // lo. For a range of 40 to 88, wanted is 4, lo is 3 and hi is 6, so the result is 4.
    std::int64_t hi = std::max((r.high + 11) / 12 - 2, lo);
    return std::min(hi, std::max(lo, wanted));
}

std::map<std::int64_t, std::string> PerformanceKeys::pianoHints(std::int64_t octave) const {
    std::map<std::int64_t, std::string> hints;
    if (track != piano) return hints;
    Range r = *range(piano);
    for (std::int64_t index = 0; index < keyCount; ++index) {
        auto pitch = pitchIn(r, octave, offset(index));
        if (!pitch) continue;
        char letter = letters[static_cast<std::size_t>(index)];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
        // Creates an empty entry on first use; keys that share a pitch are joined with a slash in
        // index order.
        std::string& hint = hints[*pitch];
        if (!hint.empty()) hint += '/';
        hint += letter;
    }
    return hints;
}

}  // namespace quillmar::frame
