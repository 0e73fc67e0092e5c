#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/GuitarRig.h"
#include "core/KeptMembers.h"
#include "core/Uuid.h"
#include "platform/defaults/Defaults.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::scenes {

// The user's guitar presets: one JSON object, preset name → rig, under this settings key.
inline constexpr std::string_view presetLibraryKey = "Quillmar.GuitarPresets.v1";
// Preset names are cut to this many user-perceived characters.
inline constexpr std::size_t presetNameLength = 28;
// The most presets listed and saved: a library grown past it (by hand, or by another program) lists its
// first ones and keeps the rest as they are, unlisted.
inline constexpr std::size_t presetLimit = 1000;

using PresetLibrary = std::map<std::string, GuitarRig>;

// The stored library as read: the valid rigs (at most `presetLimit`), and every member that is not one
// (damaged, of a wrong type, a pedal kind of a newer build, an invalid rig, or one past the limit), kept as
// it stands for the next write.
struct StoredPresets {
    PresetLibrary presets;
    json::KeptMembers unread;
    // The stored value is not one JSON object at all: nothing lists, and nothing is written over it.
    bool damaged = false;

    // Whether a preset of this name may be saved: it replaces a listed one, or there is room for one more
    // (a kept member of that name past the limit would stay unlisted).
    bool admits(const std::string& name) const;
};
StoredPresets readPresets(const platform::Defaults& defaults);

// The stored presets that are valid rigs.
PresetLibrary savedPresets(const platform::Defaults& defaults);
// Sets (or with nothing removes) one preset and rewrites the whole library with every unread member as it
// was. A rig the writer refuses, a damaged library, or a new name beyond `presetLimit` leaves the stored
// value as it was.
void storePreset(platform::Defaults& defaults, const std::string& name, const std::optional<GuitarRig>& rig);
// What the panel says about a library it could not wholly read or list, in the interface language; empty
// when it listed every member.
std::string unreadNote(const StoredPresets& stored, bool english);
// A typed preset name as it is saved: trimmed of white space and line breaks, then cut to 28 characters.
std::string presetName(std::string_view typed);

// The name under which `rig` is shown: "Blueprint" for a patch graph, else a stored preset holding the
// very same rig (`preferred` first, the one the person last saved or chose, when it still does), else a
// factory preset with the same sound settings, else "Custom".
std::string presetTitle(const GuitarRig& rig, const PresetLibrary& saved, bool english,
                        const std::optional<std::string>& preferred = std::nullopt);

// The pedalboard's edits of the stage song's rig. Each recorded edit is one `rig` stage undo step taken
// before the change, then the whole song is assigned back; refusals are silent. Main thread only.
class PedalChain3 {
public:
    PedalChain3(stage::Studio& studio, platform::Defaults& defaults) : studio_(studio), defaults_(defaults) {}

    // The library as stored now. Read again only when the stored text changed, so a panel that asks for
    // it many times over a large library reads it once.
    const PresetLibrary& saved() const { return stored().presets; }
    const StoredPresets& stored() const;
    // The library as last read, without looking at the stored value again (read once when never read).
    const StoredPresets& lastRead() const { return hasRead_ ? read_ : stored(); }
    // Saves (or, without a rig, deletes) a preset; a preset saved becomes the name the rig is shown under.
    void store(const std::string& name, const std::optional<GuitarRig>& rig);
    // The person chose the stored preset `name`: the rig is shown under that name while it holds it.
    void chose(const std::string& name) { named_ = name; }
    // The preset the person last saved or chose, if any.
    const std::optional<std::string>& named() const noexcept { return named_; }
    std::string presetTitle() const;

    // Makes `rig` the stage rig, unless it is invalid or already the stage rig.
    void set(const GuitarRig& rig);
    // Appends a new pedal of `kind` while the rig has fewer than 12.
    void add(EffectKind kind);
    // Changes one pedal in place and writes the song; records no step of its own.
    void update(const Uuid& id, const std::function<void(Pedal&)>& change);
    // Swaps the pedal with its neighbour (−1 earlier, +1 later); refused with links or past an end.
    void move(const Uuid& id, int offset);
    // Moves the pedal whose upper-case id is `dropped` into the place of `target`; refused with links.
    void drop(std::string_view dropped, const Uuid& target);

    // The card's controls: each one step.
    void remove(const Uuid& id);
    void toggle(const Uuid& id);
    // The start of a knob gesture records the step; each value after it is written without one.
    void begin();
    void setValue(const Uuid& id, int knob, double value);

    // The top row: each a `rig` step, except that one output drag is one step however long.
    void toggleBypass();
    void setSource(GuitarSource source);
    void setOutput(double value);
    void endOutput() { outputDrag_ = false; }
    // Stops the stage and opens a panel beside it ("blueprint", "scenes").
    void open(const std::string& sheet);

    // The pedal the row scrolls to next; the panel clears it once it has scrolled.
    const std::optional<Uuid>& destination() const noexcept { return destination_; }
    void clearDestination() { destination_.reset(); }

    stage::Studio& studio() const noexcept { return studio_; }

private:
    void write(GuitarRig rig);

    stage::Studio& studio_;
    platform::Defaults& defaults_;
    // The stored text last read and what it read as.
    mutable std::optional<platform::DefaultsValue> readText_;
    mutable StoredPresets read_;
    mutable bool hasRead_ = false;
    std::optional<Uuid> destination_;
    std::optional<std::string> named_;
    bool outputDrag_ = false;
};

// "+6.0 dB" for an output of 0.75: (output − 0.5) × 24 dB.
std::string outputReadout(double output);

}  // namespace quillmar::scenes
