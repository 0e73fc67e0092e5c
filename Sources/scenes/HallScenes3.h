#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/Hall.h"
#include "core/Uuid.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::scenes {

// Hall scene names are cut to this many user-perceived characters; a song holds at most this many scenes.
inline constexpr std::size_t hallNameLength = 40;
inline constexpr std::size_t maxHallScenes = 128;

// "13%" for 0.125: the nearest whole percent, halves away from zero.
std::string percent(double fraction);
// The hall read-outs: decay "0.90 s" (0.4 + 5.6v seconds), predelay "7 ms" (round(120v)).
std::string decayText(double v);
std::string predelayText(double v);
// A pan read-out: "C", "L 25" or "R 4".
std::string panText(double pan);
// The preset whose five sound fields equal the hall's (`enabled` is not compared), else "Custom".
std::string presetName(const Hall& hall, bool english);

// The state of the hall reverb panel and the scene operations its views call. Edits stop the stage, take
// one stage undo step (labelled after the open panel) and assign the song back. Main thread only.
class HallScenes3 {
public:
    // A replacement or removal waiting for the user's yes.
    struct Confirmation {
        Uuid id;
        bool deleting = false;
        std::string title;

        friend bool operator==(const Confirmation&, const Confirmation&) = default;
    };

    explicit HallScenes3(stage::Studio& studio) : studio_(studio) {}

    // The chosen bar, kept inside the song; 0 without bars.
    std::int64_t bar() const;
    std::optional<HallScene> scene() const;
    std::string barTitle() const;
    // The track's reverb send: the fourth tone value, or 0.15 without a tone list.
    double send(std::int64_t track) const;
    std::string presetName(const Hall& hall) const;

    void choose(std::int64_t bar);
    // Stores the base hall and every track's send as the chosen bar's scene: a new one when `replacing`
    // is empty and the bar has none, else in place of that bar's scene.
    void capture(const std::optional<Uuid>& replacing);
    void remove(const Uuid& id);
    void load(const HallScene& scene);
    // Starts the hall audition from the chosen bar, or ends the one this panel started.
    void preview();
    // Runs the pending confirmation (with `yes`) and clears it.
    void confirm(bool yes);

    // The hall controls. A slider's first value takes the panel's one step; `endAdjust` ends the drag.
    // Values are kept within 0 … 1, a value that is not a number becomes 0.
    enum class Field { mix, decay, damping, predelay };
    void setParameter(Field field, double value);
    void setSend(std::int64_t track, double value);
    // A slider position: near the middle removes the track's pan.
    void setPan(std::int64_t track, double position);
    void endAdjust() { adjusting = false; }
    // The header's switch: one step, the classic room off, the stage left playing.
    void setMaster(bool on);
    // One of the five halls, unless the base hall already is it.
    void choosePreset(std::size_t index);
    // Scene automation: stops the stage, then one step.
    void setAutomation(bool on);

    // The bar menu's item for bar `i`: "4   ◆ Verse" or "5   Am".
    std::string barItem(std::int64_t i) const;
    // "Stereo" or "Classic · Mono".
    std::string modeLine() const;
    // "3 / 16": saved scenes and bars.
    std::string countText() const;

    bool balancing = false;
    std::int64_t target = 0;
    std::string name;
    std::string notice;
    std::optional<Confirmation> pending;
    bool adjusting = false;
    bool listening = false;

private:
    bool english() const;
    void halt();
    void adjust();

    stage::Studio& studio_;
};

}  // namespace quillmar::scenes
