// The companion's views follow the one language switch: with the quick panel and the app mixer in both
// forms on screen in Chinese (a route, a source and an open rack among them), flipping the switch turns
// every text, tooltip, accessibility label and menu entry into English in place, and back.

#include <gtest/gtest.h>

#include <QPointer>
#include <QQuickItem>

#include <vector>

#include "SessionFixture.h"
#include "routing/LoopPatch3.h"

namespace quillmar::companion {
namespace {

using test::waitFor;
using quillmar::testing::Scene;

bool hasCjk(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
    }
    return false;
}

struct Shown {
    QPointer<QObject> holder;
    const char* property;
    QString text;
    QString now() const { return holder ? holder->property(property).toString() : QString(); }
};

void add(std::vector<Shown>& out, QObject* holder, const char* property) {
    const QVariant value = holder->property(property);
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) out.push_back({holder, property, value.toString()});
}

void walk(QQuickItem* item, std::vector<Shown>& out) {
    if (!item->isVisible()) return;
    add(out, item, "text");
    add(out, item, "title");
    add(out, item, "detail");
    for (QObject* attached : item->children()) {
        const QByteArray kind = attached->metaObject()->className();
        if (kind.contains("ToolTipAttached")) add(out, attached, "text");
        if (kind.contains("AccessibleAttached")) {
            add(out, attached, "name");
            add(out, attached, "description");
        }
    }
    for (QQuickItem* child : item->childItems()) walk(child, out);
}

// Every menu's entries, open or not.
void walkMenus(QObject* root, std::vector<Shown>& out) {
    for (QObject* menu : root->findChildren<QObject*>()) {
        if (!menu->inherits("QQuickMenu")) continue;
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            if (entry && entry->isVisible()) add(out, entry, "text");
        }
    }
}

std::vector<Shown> shown(const std::vector<Scene*>& scenes) {
    std::vector<Shown> out;
    for (Scene* scene : scenes) {
        walk(scene->view().contentItem(), out);
        walkMenus(scene->root(), out);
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
        if (s.holder) EXPECT_EQ(s.now(), s.text) << s.property;
}

}  // namespace
}  // namespace quillmar::companion
