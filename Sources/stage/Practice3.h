#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Bytes.h"

namespace quillmar::stage {

// The ear-practice game on the stage's piano: a short descending phrase to play back note by note, with
// pitch hints, an optional timing verdict against a steady beat, and a new ending to write and export.
// A plain value; the stage owns at most one and republishes it on every change.
struct Practice3 {
    // Where the learner came from when the studio window opened the game.
    struct Origin {
        bool learning = false;
        std::int64_t track = 0;
        std::int64_t mode = 0;
        std::int64_t page = 0;
        bool full = false;

        friend bool operator==(const Origin&, const Origin&) = default;
    };

    // The answer and tempo last written to a MIDI file; a rest is none.
    struct ExportedEnding {
        std::vector<std::optional<std::int64_t>> notes;
        double bpm = 80;

        friend bool operator==(const ExportedEnding&, const ExportedEnding&) = default;
    };

    enum class Hint { direction, note };

    // What the learner does with the last note.
    struct Ending {
        enum class Kind { note, listening, choosing, rest };
        Kind kind = Kind::listening;
        std::int64_t pitch = 0;  // only for `note`

        static Ending note(std::int64_t p) { return {Kind::note, p}; }
        static Ending listening() { return {Kind::listening, 0}; }
        static Ending choosing() { return {Kind::choosing, 0}; }
        static Ending rest() { return {Kind::rest, 0}; }
        bool is(Kind k) const noexcept { return kind == k; }
        friend bool operator==(const Ending& a, const Ending& b) {
            return a.kind == b.kind && (a.kind != Kind::note || a.pitch == b.pitch);
        }
    };

    enum class Playback { original, answer };

    // The spacing verdict: the gap was `ms` too short or too long, a new starting point, or on the beat.
    struct Timing {
        enum class Kind { tooShort, tooLong, reference, steady };
        Kind kind = Kind::reference;
        std::int64_t ms = 0;

        static Timing tooShort(std::int64_t ms) { return {Kind::tooShort, ms}; }
        static Timing tooLong(std::int64_t ms) { return {Kind::tooLong, ms}; }
        static Timing reference() { return {Kind::reference, 0}; }
        static Timing steady() { return {Kind::steady, 0}; }
        friend bool operator==(const Timing&, const Timing&) = default;
    };

    // Where a played note came from; two MIDI notes are the same input only on the same channel.
    struct Input {
        enum class Kind { midi, surface, keyboard, accessible };
        Kind kind = Kind::surface;
        std::int64_t number = 0;  // only for `midi`

        static Input midi(std::int64_t channel) { return {Kind::midi, channel}; }
        static Input surface() { return {Kind::surface, 0}; }
        static Input keyboard() { return {Kind::keyboard, 0}; }
        static Input accessible() { return {Kind::accessible, 0}; }
        friend bool operator==(const Input& a, const Input& b) {
            return a.kind == b.kind && (a.kind != Kind::midi || a.number == b.number);
        }
    };

    struct Stamp {
        Input input;
        std::uint64_t at = 0;  // host time (ns)

        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    using Answer = std::vector<std::optional<std::int64_t>>;

    static constexpr std::array<std::int64_t, 5> phrase{66, 64, 62, 61, 59};

    std::optional<Origin> origin;
    std::optional<ExportedEnding> exported;
    std::int64_t length = 4;
    bool high = false;
    std::int64_t matched = 0;
    std::optional<std::int64_t> difference;  // expected minus played, after a wrong note
    std::optional<Hint> hint;
    Ending ending;
    std::optional<Playback> playback;
    std::uint64_t inputStart = 0;  // host time of the latest start, restart, pause or playback
    std::int64_t beat = 0;         // the slot sounding during a playback
    bool showKeys = false;
    bool slow = false;
    bool timingEnabled = false;
    std::optional<Timing> timing;
    std::optional<Stamp> previous;
    bool adaptive = false;
    std::int64_t misses = 0;

    // A new game, its input open from now.
    Practice3();
    friend bool operator==(const Practice3&, const Practice3&) = default;

    // The question: the first `length` phrase notes, an octave up when `high`.
    std::vector<std::int64_t> pitches() const;
    // The question with the chosen last note (none for a rest); none while listening or choosing.
    std::optional<Answer> answer() const;
    // The key the piano lights for the game.
    std::optional<std::int64_t> illuminated() const;
    bool done() const noexcept { return matched >= length; }
    // The tempo of the playback and of the exported file.
    double bpm() const noexcept { return slow ? 60.0 : 80.0; }

    // One played key, stamped in host-time nanoseconds when it arrived.
    void play(std::int64_t pitch, Input input, std::uint64_t at);
    // The next hint; `kind` ("direction" or "note") only counts with adaptive hints on.
    void requestHint(std::optional<std::string_view> kind);
    // A new attempt at a question of `length` notes (kept within 3 … 5) in the given octave.
    void restart(std::int64_t length, bool high);
    // The answer as a Standard MIDI File; `Failure::invalid()` without one.
    Bytes midi() const;

private:
    void measure(Input input, std::uint64_t at);
};

}  // namespace quillmar::stage
