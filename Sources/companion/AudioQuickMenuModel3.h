#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "companion/Words3.h"
#include "routing/LoopSession3.h"
#include "core/Uuid.h"

namespace quillmar::appaudio {
class PlaybackDesk3;
class PlaybackRack3;
}  // namespace quillmar::appaudio
namespace quillmar::updater {
class BundleInfo3;
}
namespace quillmar::routing {
struct LoopEdits3;
struct LoopGraph3;
struct LoopPatch3;
}  // namespace quillmar::routing

namespace quillmar::companion {

// The companion's quick panel from the tray icon: which sections it shows, how tall they are and what its
// menus offer.
namespace quickMenu {

inline constexpr std::string_view title = "Velun Audio";
inline constexpr Words3 audioActive{"音频使用中", "Audio active"};
inline constexpr Words3 stopAll{"全部停止", "Stop all"};
inline constexpr Words3 presets{"预设", "Presets"};
inline constexpr Words3 moreOptions{"更多选项", "More options"};
inline constexpr Words3 restore{"还原", "Restore"};
inline constexpr Words3 recording{"录音与监听", "Recording & monitoring"};
inline constexpr Words3 openStudio{"打开 Studio", "Open Studio"};
inline constexpr Words3 openAtLogin{"登录时打开 Velun Audio", "Open Velun Audio at login"};
inline constexpr Words3 allowLogin{"在登录项中允许", "Allow in Login Items"};
inline constexpr Words3 quit{"退出 Velun Audio", "Quit Velun Audio"};
inline constexpr double width = 388;
inline constexpr double sideInset = 16;
inline constexpr double endInset = 13;

// The header's detail line: "Audio active" while busy, else the session's summary.
std::string headerDetail(bool busy, std::string_view summary, bool english);

// The app routes list: one block per routed application that has a rack, ids in ascending byte order.
struct Route3 {
    std::string id;
    std::string name;
    appaudio::PlaybackRack3* rack = nullptr;
};
std::vector<Route3> routes(const appaudio::PlaybackDesk3& desk);
// Its height from the number of route states (a state without a rack still counts).
double routesHeight(std::size_t states) noexcept;

// The recording and monitoring section's height.
int capturedHeight(int sources, int buses) noexcept;
// A bus gain's readout, "%+.1f dB" with a full stop whatever the locale.
std::string busReadout(double gainDB);
inline constexpr double busLow = -60;
inline constexpr double busHigh = 12;
// Bus rows take edits only while this process owns the workspace, the session is not closing, and
// routing runs or the patch is ready to edit; a fader drag tests it when it begins.
inline constexpr bool busEnabled(bool ownsWorkspace, bool closing, routing::LoopSession3::Phase phase, bool readyToEdit) noexcept {
    return ownsWorkspace && !closing && (phase == routing::LoopSession3::Phase::running || readyToEdit);
}
std::string muteTitle(std::string_view busName, bool muted, bool english);
// The section's height for a graph: its connected sources and its buses.
int capturedHeight(const routing::LoopGraph3& graph);
// The bus rows' edits of the patch; a bus that is no longer there changes nothing.
routing::LoopPatch3 withBusGain(const routing::LoopPatch3& patch, const Uuid& bus, double gainDB);
routing::LoopPatch3 withBusMuteFlipped(const routing::LoopPatch3& patch, const Uuid& bus);
// A bus fader's drag groups the patch's history: a drag that begins while the rows are disabled groups
// nothing, and every end closes the group.
void busDrag(routing::LoopEdits3& edits, bool start, bool enabled);

// The two links of the action row.
struct Link3 {
    Words3 title;
    std::string_view symbol;
    routing::LoopSession3::Pane pane;
    friend bool operator==(const Link3&, const Link3&) = default;
};
std::array<Link3, 2> links(bool holdsTakes) noexcept;

// The undo and redo pair of one application's playback settings.
std::string undoLabel(std::string_view name, bool english);
std::string redoLabel(std::string_view name, bool english);

// The login item's state as the menu shows it.
enum class Login3 { notRegistered, enabled, requiresApproval, notFound };
inline constexpr bool loginShownOn(Login3 login) noexcept {
    return login == Login3::enabled || login == Login3::requiresApproval;
}

// The more-options menu, in order.
enum class MoreItem3 { openStudio, login, allowLogin, divider, quit };
std::vector<MoreItem3> moreItems(bool standalone, bool studioKnown, Login3 login);

// Only a companion-only build is stand-alone: its id is the companion's and its audio-only key holds the
// Boolean true. The companion started with "--audio" from the studio is not.
bool standalone(const updater::BundleInfo3& bundle);

// "Stop all": every app route, then routing itself (`stopRouting` is the session's stop with an empty
// message).
void stopEverything(appaudio::PlaybackDesk3& desk, const std::function<void()>& stopRouting);

}  // namespace quickMenu

}  // namespace quillmar::companion
