#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/RigScene.h"
#include "core/Uuid.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::scenes {

// Cue names are cut to this many user-perceived characters.
inline constexpr std::size_t cueNameLength = 32;
inline constexpr std::int64_t stepsPerBar = 16;

// "03.2.2" for step 37: bar, beat and sixteenth, each counted from 1.
std::string location(std::int64_t step);

// The state of the rig cue panel and the cue operations its views call. Each commit stops the stage,
// takes one stage undo step (labelled after the open panel) and assigns the song back; an invalid list is
// never written and leaves a notice instead. Main thread only.
class RigCues3 {
public:
    // A replace or delete waiting for the user's yes.
    struct Action {
        Uuid id;
        bool remove = false;

        friend bool operator==(const Action&, const Action&) = default;
    };

    explicit RigCues3(stage::Studio& studio) : studio_(studio) {}

    // The bar count of the song.
    std::int64_t bars() const;
    // The cursor inside the grid.
    std::int64_t step() const;
    // The most cues the song may hold: min(bars·16, 128), 1 without bars.
    std::int64_t maximum() const;
    std::optional<RigScene> choice() const;
    std::optional<RigScene> occupied() const;
    // Another cue (or any cue while none is selected) stands on the cursor's step.
    bool collision() const;

    void choose(const RigScene& cue, bool scroll);
    void activate(std::int64_t step);
    // Readies the editor for a new cue on the next free step, bar starts first.
    void newCue();
    // Creates a cue of the current rig at the cursor, or moves and renames the selected one.
    void save();
    void confirm(const Action& action);
    // Puts a cue's rig on the stage, shows the guitar and closes the panel.
    void load(const Uuid& id);
    // Validates and commits a whole new list.
    bool change(std::vector<RigScene> cues);

    bool automation() const;
    void setAutomation(bool on);

    // The name typed, as it would be stored.
    std::string entry() const;

    std::optional<Uuid> selected;
    std::int64_t cursor = 0;
    std::string name;
    std::optional<Action> pending;
    std::string notice;
    std::optional<Uuid> reveal;
    bool focusEditor = false;
    bool auditioned = false;

private:
    std::int64_t clamp(std::int64_t step) const;
    bool english() const;

    stage::Studio& studio_;
};

}  // namespace quillmar::scenes
