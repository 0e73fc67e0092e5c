#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace quillmar::stage {

// Which phrase a lesson plays: the one it set, or the learner's answer.
enum class PhrasePlayback3 { original, answer };

// An open practice session of the lessons, as the stage sees it: while one is open the transport does not
// start. The lessons fill in the questions and the scoring.
struct Practice3 {
    enum class Input { midi, surface, keyboard, accessible };

    // The answer and tempo last written to a MIDI file; a rest is none.
    struct ExportedEnding {
        std::vector<std::optional<std::int64_t>> notes;
        double bpm = 80;

        friend bool operator==(const ExportedEnding&, const ExportedEnding&) = default;
    };

    std::optional<double> playback;   // seconds into the lesson's own playback; absent while none runs
    std::uint64_t inputStart = 0;     // host time (ns) before which input is ignored
    bool timingEnabled = false;
    std::optional<double> timing;
    std::optional<double> previous;
    // What the stage's keyboard shows of the game: its phrase length and register (`high`), whether the
    // computer-key letters show, and the key the game lights. Neutral until a lesson fills them.
    std::int64_t length = 0;
    bool high = false;
    bool showKeys = false;
    std::optional<std::int64_t> illuminated;
    // Slow tempo: 60 BPM instead of 80.
    bool slow = false;
    // The learner's ending, one entry per phrase note (none for a rest); none while still listening.
    std::optional<std::vector<std::optional<std::int64_t>>> answer;
    std::optional<ExportedEnding> exported;

    // Where played notes go; the lessons set it to check them against the current question.
    std::function<void(std::int64_t pitch, Input input, std::int64_t channel, std::uint64_t at)> onPlay;

    // A note played on the stage (`channel` only for MIDI input): piano keys 21 … 108 while no playback
    // runs count, anything else is ignored.
    void play(std::int64_t pitch, Input input, std::int64_t channel, std::uint64_t at) {
        if (pitch < 21 || pitch > 108 || playback) return;
        if (onPlay) onPlay(pitch, input, channel, at);
    }
};

}  // namespace quillmar::stage
