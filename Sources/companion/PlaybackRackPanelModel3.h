#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "appaudio/PlaybackProfile3.h"
#include "companion/Words3.h"

namespace quillmar::appaudio {
class PlaybackRack3;
}

namespace quillmar::companion {

// The effect rack panel of one application: its header, its rows and their controls, and every change it
// hands to the rack.
namespace playbackRackPanel {

using Insert = appaudio::PlaybackProfile3::Insert;

Words3 title(Insert insert) noexcept;

inline constexpr Words3 signalChain{"效果顺序", "Signal chain"};
inline constexpr Words3 addEffect{"添加效果", "Add effect"};
inline constexpr Words3 resetApp{"重置应用设置", "Reset app settings"};
inline constexpr Words3 bypassAll{"全部旁通", "Bypass all"};
inline constexpr Words3 bypass{"旁通", "Bypass"};
inline constexpr Words3 removeEffect{"移除效果", "Remove effect"};
inline constexpr Words3 removeWord{"移除", "Remove"};

// One fader of an effect: which number of the profile it edits, its range, its step (also the fader's
// keyboard increment) and the format of its readout.
struct Control3 {
    enum class Field { eqLow, eqMid, eqHigh, threshold, ratio, attack, release };
    enum class Format { signedDB, wholeDB, ratio, wholeMS };
    Field field;
    Words3 title;
    double low;
    double high;
    double step;
    Format format;

    double value(const appaudio::PlaybackProfile3& profile) const noexcept;
    void store(appaudio::PlaybackProfile3& profile, double v) const noexcept;
};

// The controls of an effect, left to right.
const std::vector<Control3>& controls(Insert insert);

// "%+.1f dB", "%.0f dB", "%.1f:1" or "%.0f ms", always with a full stop and an ASCII minus.
std::string readout(Control3::Format format, double value);
// What a change stores: the nearest multiple of the step, halves away from zero.
double snapped(double value, double step) noexcept;

// The header: "Signal chain" once both effects are in, else the add menu with the missing kinds.
struct Header3 {
    bool signalChain = false;
    std::vector<Insert> addable;  // in the add menu's order
    bool reset = false;           // the profile differs from the default
    bool bypassAll = false;       // any insert exists
};
Header3 header(const appaudio::PlaybackProfile3& profile);

// One insert's row.
struct Row3 {
    Insert insert;
    std::string_view number;  // "01", "02"
    Words3 moveTitle;
    std::string_view moveIcon;
    bool moveEnabled = false;
    bool inactive = false;  // the chain or this effect bypassed
    AudioTint3 tint = AudioTint3::accent;
    double opacity = 1;
};
std::vector<Row3> rows(const appaudio::PlaybackProfile3& profile, bool standalone);

// Accessibility labels of a row's tools.
std::string bypassLabel(Insert insert, bool english);
std::string moveLabel(const Row3& row, bool english);
std::string removeLabel(Insert insert, bool english);

// The panel's changes, each one undoable edit of the rack.
void add(appaudio::PlaybackRack3& rack, Insert insert);
void swap(appaudio::PlaybackRack3& rack);
void remove(appaudio::PlaybackRack3& rack, Insert insert);
void setBypassAll(appaudio::PlaybackRack3& rack, bool bypassed);
void setBypass(appaudio::PlaybackRack3& rack, Insert insert, bool bypassed);
void change(appaudio::PlaybackRack3& rack, const Control3& control, double proposed);
// Ends any open drag group first, so the reset is its own step.
void reset(appaudio::PlaybackRack3& rack);

}  // namespace playbackRackPanel

}  // namespace quillmar::companion
