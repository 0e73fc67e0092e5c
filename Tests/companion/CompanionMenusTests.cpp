/*
 * Compares the companion's menu items with the studio's own skin list and titles in both
 * languages, and sends a skin choice through an in-memory defaults store and back.
 */
#include "companion/CompanionMenus3.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/defaults/fake/MemoryDefaults.h"

namespace quillmar::companion {
namespace {

using namespace companionMenus;
using frame::StudioSkin;

TEST(CompanionMenus, SkinsInOrderWithTheCurrentOneChecked) {
    const auto items = skinItems(StudioSkin::rose, true);
    ASSERT_EQ(items.size(), frame::allSkins.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(items[i].skin, frame::allSkins[i]);
        EXPECT_EQ(items[i].title, frame::title(frame::allSkins[i], true));
        // Only the current skin gets the checkmark; every other item shows the circle.
        EXPECT_EQ(items[i].symbol, items[i].skin == StudioSkin::rose ? "checkmark" : "circle");
    }
    EXPECT_EQ(skinItems(StudioSkin::rose, false)[0].title, frame::title(StudioSkin::classic, false));

    // The choice lands under the studio's key, and the studio reads the same skin back.
    platform::MemoryDefaults defaults;
    // An empty store reads as candy. Choosing sky, which is not that fallback, makes the second
    // read prove that the choice was written.
    EXPECT_EQ(frame::storedSkin(defaults), StudioSkin::candy);
    chooseSkin(defaults, StudioSkin::sky);
    EXPECT_EQ(frame::storedSkin(defaults), StudioSkin::sky);
}

TEST(CompanionMenus, TextsAndSymbols) {
    EXPECT_EQ(languageItem(true), "Switch to Chinese");
    EXPECT_EQ(languageItem(false), "改用英文");
    EXPECT_EQ(traySymbol(true), "waveform.circle.fill");
    EXPECT_EQ(traySymbol(false), "waveform.circle");
    // The texts are given Chinese first, then English, while in(true) picks the English one.
    EXPECT_EQ(paneItems[0], (PaneItem3{{"音频路由", "Audio routing"}, "Ctrl+1", routing::LoopSession3::Pane::canvas}));
    EXPECT_EQ(paneItems[1], (PaneItem3{{"应用混音", "App mixer"}, "Ctrl+2", routing::LoopSession3::Pane::playback}));
    EXPECT_EQ(quit.in(false), "退出 Velun Audio");
    EXPECT_EQ(appearance.in(false), "外观");
}

}  // namespace
}  // namespace quillmar::companion
