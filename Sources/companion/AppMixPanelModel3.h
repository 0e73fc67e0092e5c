#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <variant>
#include <string>
#include <string_view>
#include <vector>

#include "companion/Words3.h"
#include "frame/StudioMotion3.h"
#include "routing/LoopSession3.h"

namespace quillmar::appaudio {
class PlaybackDesk3;
class PlaybackRack3;
}  // namespace quillmar::appaudio

namespace quillmar::companion {

// The app mixer panel's tables: what its three parts show for the desk and the session of this moment.
namespace appMixPanel {

inline constexpr Words3 unsupported{"应用混音需要 PipeWire 0.3.64 或更高版本。",
                                    "App mixer requires PipeWire 0.3.64 or later."};
inline constexpr Words3 noApps{"还没有应用在播放", "No apps playing"};
inline constexpr Words3 noAppsDetail{"在其他应用中播放声音，然后刷新。", "Play something in another app, then refresh."};
inline constexpr Words3 addFavorite{"添加收藏", "Add favorite"};
inline constexpr Words3 refresh{"刷新", "Refresh"};
inline constexpr Words3 stopCapture{"停止采集", "Stop capture"};
inline constexpr Words3 columnApp{"应用", "Application"};
inline constexpr Words3 columnVolume{"音量", "Volume"};
inline constexpr Words3 columnOutput{"输出设备", "Output device"};
inline constexpr Words3 columnEffects{"效果", "FX"};
inline constexpr std::string_view addFavoriteID = "audio.playback.addFavorite";

// The main area, chosen on every redraw.
enum class MainArea3 { unsupported, scanning, welcome, list };
MainArea3 mainArea(bool supported, bool appsEmpty, bool scanning) noexcept;

// The routing bar, shown while routing is not idle.
struct RoutingBar3 {
    Words3 status;
    bool stopEnabled = true;
    friend bool operator==(const RoutingBar3&, const RoutingBar3&) = default;
};
std::optional<RoutingBar3> routingBar(routing::LoopSession3::Phase phase, bool sharingBus) noexcept;

// The footer's text beside "Add favorite": a hint while nothing is routed, a warning (headphones symbol,
// accent colour) once any application has a route state.
struct Footer3 {
    Words3 text;
    bool warning = false;
    friend bool operator==(const Footer3&, const Footer3&) = default;
};
Footer3 footer(bool anyRouteState) noexcept;

// One entry of the list: the desk's applications that have a rack, in the desk's order.
struct PanelRow3 {
    int index = 0;  // position in the desk's list, the row's `index`
    std::string id;
    std::string name;
    appaudio::PlaybackRack3* rack = nullptr;
    bool divider = false;  // every row but the first
    std::string scrollID;  // "player." + id in the companion's window; empty embedded
};
std::vector<PanelRow3> rows(const appaudio::PlaybackDesk3& desk, bool standalone);

// The leading inset of the divider between two rows (the trailing one is always 16).
inline constexpr double dividerInset(bool standalone) noexcept { return standalone ? 98 : 16; }

// Whether a poll tick asks the desk for the playing applications.
inline constexpr bool shouldPoll(bool ownsWorkspace, bool scanning) noexcept { return ownsWorkspace && !scanning; }
inline constexpr int pollIntervalMS = 3000;

// How long the scroll to an opened rack waits, and how long it animates (no animation under reduced motion).
inline constexpr int scrollDelayMS(bool reduced) noexcept { return reduced ? 0 : 260; }
inline constexpr int scrollDurationMS(bool reduced) noexcept { return reduced ? 0 : 500; }
// The scroll's timing curve.
inline constexpr frame::MotionCurve scrollCurve{frame::Easing::cubic, 0.28, 0.12, 0.22, 1.0, 0.5, 0};

// Where the favourite picker starts: the first existing "applications" folder of $XDG_DATA_DIRS (by
// default /usr/local/share and /usr/share); none when there is no such folder.
std::optional<std::filesystem::path> applicationsFolder();

// The picker's result: the chosen desktop entry, or why the dialog failed.
using Import3 = std::variant<std::filesystem::path, std::exception_ptr>;
// Dropped while this process does not own the workspace; a chosen file goes to the desk, which checks
// and stores it; a failure is shown as the desk's notice and changes nothing else.
void importFavorite(appaudio::PlaybackDesk3& desk, bool ownsWorkspace, const Import3& result, bool english);

}  // namespace appMixPanel

// The scroll to the row whose rack opened: each change of `effectsID` replaces the pending request, and
// a request scrolls only if it is still the newest and the rack it names is still the open one when
// its wait ends. Only the companion's own window scrolls.
class ScrollRequest3 {
public:
    // A new request for the open rack (none: nothing to scroll to); the number names it.
    std::uint64_t restart(std::optional<std::string> effectsID, bool standalone);
    // The row to scroll to when request `token`'s wait ends with `effectsID` open; empty for none.
    std::string due(std::uint64_t token, const std::optional<std::string>& effectsID) const;

private:
    std::uint64_t token_ = 0;
    std::optional<std::string> wanted_;
};

}  // namespace quillmar::companion
