#pragma once

#include <optional>
#include <string>

#include "desk/Sheet3.h"

// How the studio window shows the desk's sheets, as plain rules a test can walk without views.
namespace quillmar::window {

struct Size3 {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size3&, const Size3&) = default;
};

// The sheet shown as a card over the dimmed desk: script, versions, loop, learn or tools.
std::optional<desk::Sheet3> card(std::optional<desk::Sheet3> sheet);
// A card, or one of the two full-window workspaces (rig, strudel), covers the desk.
bool coversDesk(std::optional<desk::Sheet3> sheet);
// The sheet the modal binding presents: none while the desk is covered.
std::optional<desk::Sheet3> modalSheet(std::optional<desk::Sheet3> sheet);
// What a write through the modal binding leaves as the desk's sheet: ignored while covered.
std::optional<desk::Sheet3> modalWrite(std::optional<desk::Sheet3> current, std::optional<desk::Sheet3> written);
// A tap on the scrim closes only the tool directory.
std::optional<desk::Sheet3> scrimTap(std::optional<desk::Sheet3> sheet);
// Short wide windows take the landscape arrangement.
bool landscape(Size3 size);

// The window state that sheet and tab changes touch.
struct SheetState3 {
    bool folded = false;
    bool dismissedIntro = false;
    bool firstDuet = false;
    std::optional<std::string> learningBase;
    std::optional<Size3> coveredSize;
    friend bool operator==(const SheetState3&, const SheetState3&) = default;
};

// The sheet changed from `before` to `after`: the size freezes while the pattern workspace covers the
// desk, the learning card remembers the project it opened on, closing the capture sheet over the clip
// editor unfolds the editor area.
SheetState3 sheetChanged(SheetState3 state, std::optional<desk::Sheet3> before, std::optional<desk::Sheet3> after,
                         Size3 size, int tab, const std::string& controlRevision);

}  // namespace quillmar::window
