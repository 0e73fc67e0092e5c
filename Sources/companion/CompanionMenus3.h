#pragma once

#include <string_view>
#include <vector>

#include "companion/Words3.h"
#include "routing/LoopSession3.h"
#include "frame/StudioSkin.h"

namespace quillmar::platform {
class Defaults;
}

namespace quillmar::companion {

// The companion's routing window, its menus and its tray icon.
namespace companionMenus {

inline constexpr std::string_view windowID = "quillmar.audio";
inline constexpr std::string_view windowTitle = "Velun Audio";
inline constexpr int windowWidth = 880;
inline constexpr int windowHeight = 436;

// The tray icon's symbol follows whether the session is busy.
inline constexpr std::string_view traySymbol(bool busy) noexcept { return busy ? "waveform.circle.fill" : "waveform.circle"; }

// The View menu's two panes, enabled while this process owns the routing workspace.
struct PaneItem3 {
    Words3 title;
    std::string_view shortcut;
    routing::LoopSession3::Pane pane;
    friend bool operator==(const PaneItem3&, const PaneItem3&) = default;
};
inline constexpr PaneItem3 paneItems[] = {{{"音频路由", "Audio routing"}, "Ctrl+1", routing::LoopSession3::Pane::canvas},
                                          {{"应用混音", "App mixer"}, "Ctrl+2", routing::LoopSession3::Pane::playback}};

inline constexpr Words3 appearance{"外观", "Appearance"};
// The language item names the other language, in the language shown now.
inline constexpr std::string_view languageItem(bool english) noexcept { return english ? "Switch to Chinese" : "改用英文"; }

struct SkinItem3 {
    frame::StudioSkin skin;
    std::string_view title;
    std::string_view symbol;  // "checkmark" for the current skin, "circle" for the others
    friend bool operator==(const SkinItem3&, const SkinItem3&) = default;
};
std::vector<SkinItem3> skinItems(frame::StudioSkin current, bool english);
// Stores the choice under the studio's own key, so both applications show it.
void chooseSkin(platform::Defaults& defaults, frame::StudioSkin skin);

inline constexpr Words3 quit{"退出 Velun Audio", "Quit Velun Audio"};
inline constexpr std::string_view quitShortcut = "Ctrl+Q";

}  // namespace companionMenus

}  // namespace quillmar::companion
