/*
 * Sorts the desk's sheets into those that cover the desk and those shown modally. coversDesk()
 * builds on card(), and both modal functions build on coversDesk(), so a sheet is never presented
 * in both ways. sheetChanged() works on a copy of the window state and returns it.
 */
#include "window/Presentation3.h"

namespace quillmar::window {

using desk::Sheet3;

std::optional<Sheet3> card(std::optional<Sheet3> sheet) {
    if (!sheet) return std::nullopt;
    switch (*sheet) {
        case Sheet3::script:
        case Sheet3::versions:
        case Sheet3::loop:
        case Sheet3::learn:
        case Sheet3::tools: return sheet;
        default: return std::nullopt;
    }
}

bool coversDesk(std::optional<Sheet3> sheet) {
    return card(sheet) || sheet == Sheet3::rig || sheet == Sheet3::strudel;
}

std::optional<Sheet3> modalSheet(std::optional<Sheet3> sheet) {
    return coversDesk(sheet) ? std::nullopt : sheet;
}

std::optional<Sheet3> modalWrite(std::optional<Sheet3> current, std::optional<Sheet3> written) {
    // While covered, the modal binding reads as empty, so writing that emptiness back would close
    // the covering sheet.
    return coversDesk(current) ? current : written;
}

std::optional<Sheet3> scrimTap(std::optional<Sheet3> sheet) {
    return sheet == Sheet3::tools ? std::nullopt : sheet;
}

bool landscape(Size3 size) { return size.width >= 540 && size.height < 560; }

SheetState3 sheetChanged(SheetState3 state, std::optional<Sheet3> before, std::optional<Sheet3> after, Size3 size,
                         int tab, const std::string& controlRevision) {
    if (after == Sheet3::strudel)
        state.coveredSize = size;
    else
        state.coveredSize.reset();
    if (after == Sheet3::learn) {
        state.learningBase = controlRevision;
        state.dismissedIntro = true;
    } else if (before == Sheet3::capture && !after) {
        if (tab == 4) state.folded = false;
    } else if (before == Sheet3::learn) {
        // Runs only when leaving the learning card, since a change that ends on it takes the first
        // branch.
        state.firstDuet = false;
        state.learningBase.reset();
    }
    return state;
}

}  // namespace quillmar::window
