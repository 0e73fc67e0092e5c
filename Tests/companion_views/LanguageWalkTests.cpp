// The companion's views follow the one language switch: with the quick panel and the app mixer in both
// forms on screen in Chinese (a route, a source and an open rack among them), flipping the switch turns
// every text, tooltip, accessibility label and menu entry into English in place, and back.

#include <gtest/gtest.h>

#include <QQuickItem>

#include <vector>

#include "SessionFixture.h"
#include "routing/LoopPatch3.h"
#include "support/LanguageWalk.h"

namespace quillmar::companion {
namespace {

using test::waitFor;
using quillmar::testing::hasCjk;
using quillmar::testing::Scene;
using Shown = quillmar::testing::ShownText;

std::vector<Shown> shown(const std::vector<Scene*>& scenes) {
    std::vector<Shown> out;
    for (Scene* scene : scenes) {
        quillmar::testing::walkItems(scene->view().contentItem(), out);
        quillmar::testing::walkMenus(scene->root(), out);
    }
    return out;
}

struct Walk : test::Mixer {};

TEST_F(Walk, FlippingTheLanguageChangesEveryTextInPlace) {
    play({{"mpv", "mpv Media Player"}, {"vlc", "VLC media player"}});
    open();
    session->add({routing::LoopSource3::input(0)}, session->edits().patch.graph.buses.at(0).id);
    auto& desk = session->playback();
    desk.scan();
    ASSERT_TRUE(waitFor([&] { return desk.profile("vlc") != nullptr; }));
    desk.select("vlc");
    desk.selected()->edit([](appaudio::PlaybackProfile3& p) {
        p.outputUID = "speakers";
        p.inserts = {appaudio::PlaybackProfile3::Insert::eq, appaudio::PlaybackProfile3::Insert::compressor};
    });
    session->redirect(desk.selected());
    ASSERT_TRUE(waitFor([&] { return !desk.states().empty() && desk.states().begin()->second == appaudio::PlaybackDesk3::State::playing; }));
    desk.toggleEffects("vlc");

    frame::StudioLanguage::shared().setEnglish(false);
    auto quick = sheet(true, QStringLiteral("candy"), QStringLiteral("QuickSheet.qml"));
    auto window = sheet(true);
    auto embedded = sheet(false);
    const std::vector<Scene*> scenes{quick.get(), window.get(), embedded.get()};
    for (auto* s : scenes) s->settle(120);
    ASSERT_TRUE(item(*window, "rackPanel.vlc"));
    ASSERT_TRUE(item(*quick, "quickRoute.vlc"));

    const auto chinese = shown(scenes);
    int cjk = 0;
    for (const auto& s : chinese) cjk += hasCjk(s.text);
    EXPECT_GT(cjk, 60);

    // Every number as a person reads it: no raw float, no spin box's number shown beside it again.
    for (auto* s : scenes) {
        QStringList misread;
        quillmar::testing::rawFloats(s->view().contentItem(), misread);
        quillmar::testing::numbersTwice(s->view().contentItem(), misread);
        EXPECT_TRUE(misread.isEmpty()) << misread.join(QStringLiteral("\n")).toStdString();
    }

    frame::StudioLanguage::shared().setEnglish(true);
    for (auto* s : scenes) s->settle(60);
    for (const auto& s : chinese) {
        if (!hasCjk(s.text)) continue;
        EXPECT_FALSE(hasCjk(s.now())) << s.text.toStdString() << " (" << s.property << ") is still " << s.now().toStdString();
    }
    for (const auto& s : shown(scenes)) EXPECT_FALSE(hasCjk(s.text)) << s.text.toStdString() << " (" << s.property << ")";

    frame::StudioLanguage::shared().setEnglish(false);
    for (auto* s : scenes) s->settle(60);
    for (const auto& s : chinese)
        if (s.holder) { EXPECT_EQ(s.now(), s.text) << s.property; }
}

}  // namespace
}  // namespace quillmar::companion
