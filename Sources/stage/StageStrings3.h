#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "core/Song.h"
#include "core/Uuid.h"

namespace quillmar::stage {

// Where a finger or pick touches an on-screen string.
struct StringPick3 {
    std::int64_t wire = 0;
    double position = 0;
    double direction = 0;
    double stop = 0;
    double force = 0;
    bool brush = false;

    friend bool operator==(const StringPick3&, const StringPick3&) = default;
};

// The vibration of the on-screen strings: which strings were struck when, and which contact holds which
// note. The play surfaces draw from it; the stage only strikes, releases and resets.
class StageStrings3 {
public:
    struct Strike {
        Note note;
        std::optional<StringPick3> pick;
        bool live = false;
        double at = 0;  // media time, seconds
    };

    // Forgets every finger, contact and strike.
    void reset();
    // The note's string starts to vibrate as if struck at media time `at`; a pick is remembered for the note.
    void play(const Note& note, std::optional<StringPick3> pick, bool live, double at);
    // The wire of the contact holding the note, if any.
    std::optional<std::int64_t> wire(const Uuid& note) const;
    // Whether the contact holding the note is a brush stroke.
    bool brushed(const Uuid& note) const;
    // Forgets the note's contact; its string stops unless it rings.
    void release(const Uuid& note, bool ringing);

    // The strikes since the last reset, oldest first.
    const std::vector<Strike>& strikes() const noexcept { return strikes_; }

private:
    std::vector<Strike> strikes_;
    std::map<Uuid, StringPick3> contacts_;
};

}  // namespace quillmar::stage
