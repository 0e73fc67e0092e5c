/*
 * Builds the skin menu's entries in the order of frame::allSkins, with the checkmark on the
 * current skin, and stores a chosen one.
 */
#include "companion/CompanionMenus3.h"

#include <string>

#include "platform/defaults/Defaults.h"

namespace quillmar::companion::companionMenus {

std::vector<SkinItem3> skinItems(frame::StudioSkin current, bool english) {
    std::vector<SkinItem3> items;
    for (frame::StudioSkin skin : frame::allSkins)
        items.push_back({skin, frame::title(skin, english), skin == current ? "checkmark" : "circle"});
    return items;
}

void chooseSkin(platform::Defaults& defaults, frame::StudioSkin skin) {
    // Saved as the raw string, not the enumerator's number.
    defaults.set(frame::skinKey, std::string(frame::rawValue(skin)));
}

}  // namespace quillmar::companion::companionMenus
