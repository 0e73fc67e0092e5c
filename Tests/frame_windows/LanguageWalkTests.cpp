// The whole interface follows the one language switch: with every window of the studio loaded (the
// chooser open, the Edit menu built, a cancel pad shown) in Chinese, flipping the switch turns every text,
// tooltip, accessibility label and window title into English in place, and back.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <set>
#include <vector>

#include "frame/StudioLanguage.h"
#include "frame/VelunApp.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/LanguageWalk.h"

using namespace quillmar;
using namespace quillmar::frame;

namespace {

using quillmar::testing::hasCjk;
using quillmar::testing::texts;
using Shown = quillmar::testing::ShownText;

// Takes one snapshot of the given windows: the title, then the item tree, then the menus, which
// need a walk of their own. Each entry keeps its holder and property beside the text, so the
// caller can read the same place again later.
std::vector<Shown> shown(const std::vector<QQuickWindow*>& windows) {
    std::vector<Shown> out;
    for (QQuickWindow* window : windows) {
        quillmar::testing::addText(out, window, "title");
        quillmar::testing::walkItems(window->contentItem(), out);
        quillmar::testing::walkMenus(window, out);
    }
    return out;
}

// Searches depth first through the visual children and returns the first match, or null if there
// is none. The item passed in must not be null, as its name is read at once.
QQuickItem* search(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = search(child, name)) return found;
    return nullptr;
}

QQuickItem* named(QQuickWindow* window, const char* name) {
    return search(window->contentItem(), QString::fromLatin1(name));
}

// Keeps the event loop running for a quarter of a second, so that bindings, popups and delayed
// work can catch up, then handles what is still queued.
void settle() {
    QTest::qWait(250);
    QCoreApplication::processEvents();
}

}  // namespace

// Starts the whole program on in-memory settings with the interface in Chinese. The language
// object is shared by the process, so its earlier value is saved first and put back for the tests
// that follow.
class LanguageWalk : public ::testing::Test {
protected:
    void SetUp() override {
        before = StudioLanguage::shared().english();
        // Set before the program starts, so the windows are built in Chinese.
        StudioLanguage::shared().setEnglish(false);
        defaults = std::make_shared<platform::MemoryDefaults>();
        app = std::make_unique<VelunApp>(*defaults);
        ASSERT_TRUE(app->start());
    }
    void TearDown() override {
        // The windows go first, so putting the language back does not have to update them.
        app.reset();
        StudioLanguage::shared().setEnglish(before);
    }

    bool before = false;
    // Declared before the program, which is built from a reference to it, so it is also destroyed
    // after it.
    std::shared_ptr<platform::MemoryDefaults> defaults;
    std::unique_ptr<VelunApp> app;
};

TEST_F(LanguageWalk, EveryShownTextFollowsTheSwitchInPlace) {
    app->openUpdates();
    app->openSettings();
    QQuickWindow* studio = app->studioWindow();
    QQuickWindow* updates = app->updatesWindow();
    QQuickWindow* settings = app->settingsWindow();
    const std::vector<QQuickWindow*> windows{studio, updates, settings};

    QQuickItem* chooser = named(settings, "settings.skin");
    ASSERT_TRUE(chooser);
    auto* model = chooser->property("model").value<QObject*>();
    ASSERT_TRUE(model);
    // Opened through the model, so the popup's texts are part of both snapshots.
    QMetaObject::invokeMethod(model, "open");

    // A pad given the two literals, as callers write it.
    QQmlComponent component(&app->engine());
    component.setData("import QtQuick\nimport Quillmar.Frame\nimport Quillmar.Studio\n"
                      "Pad { objectName: \"cancel\"; y: 200; text: StudioLanguage.english ? \"Cancel\" : \"取消\" }",
                      QUrl(QStringLiteral("qrc:/quillmar/windows/CancelPad.qml")));
    std::unique_ptr<QQuickItem> pad(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(pad) << component.errorString().toStdString();
    // This sets only the visual parent, which brings the pad into the walk of the updates window.
    // The unique_ptr still owns it and deletes it at the end of the test, before TearDown destroys
    // the program and its engine.
    pad->setParentItem(updates->contentItem());
    settle();
    auto* popup = chooser->property("popup").value<QObject*>();
    ASSERT_TRUE(popup && popup->property("opened").toBool());

    // The list keeps every place for the check in place further down; the set made from it answers
    // only whether a text is shown somewhere.
    const std::vector<Shown> chinese = shown(windows);
    const std::set<QString> chineseTexts = texts(chinese);
    // These samples prove that the walk reached the menus, windows, chooser and pad. Without them,
    // a walk that found nothing would pass the later loops.
    for (const char* expected : {"编辑", "撤销", "重做", "设置…", "检查更新…", "全部工具", "软件更新", "可随时手动检查。",
                                 "检查更新", "取消", "设置", "撤销设置", "皮肤", "关闭", "糖果乐团 · 紫", "外观与学习",
                                 "显示当前工具的小提示", "窄混音通道"})
        EXPECT_TRUE(chineseTexts.count(QString::fromUtf8(expected))) << "no Chinese text " << expected;

    StudioLanguage::shared().setEnglish(true);
    settle();

    // Nothing was reloaded: the same windows, the chooser still open.
    EXPECT_EQ(app->studioWindow(), studio);
    EXPECT_EQ(app->settingsWindow(), settings);
    EXPECT_TRUE(popup->property("opened").toBool());

    // Each Chinese text that is still shown turned English where it is.
    for (const Shown& s : chinese) {
        // A holder that is gone cannot be read again, and a text without Chinese characters may
        // rightly stay the same in both languages.
        if (!s.holder || !hasCjk(s.text)) continue;
        EXPECT_TRUE(s.now() != s.text) << s.text.toStdString() << " (" << s.property << ") did not change";
    }
    // A fresh walk also finds texts that appeared only after the switch, which the loop above
    // cannot know about.
    const std::vector<Shown> english = shown(windows);
    // Guards against a nearly empty second walk, which would pass the next loop with little
    // checked. With 41 entries before, at least 20 are needed now.
    ASSERT_GE(english.size(), chinese.size() / 2);
    for (const Shown& s : english) {
        EXPECT_FALSE(hasCjk(s.text)) << s.text.toStdString() << " (" << s.property << " of "
                                     << (s.holder ? s.holder->metaObject()->className() : "?") << ")";
    }
    const std::set<QString> englishTexts = texts(english);
    for (const char* expected : {"Edit", "Undo", "Redo", "Settings…", "Check for Updates…", "All tools",
                                 "Software Update", "You can check at any time.", "Check for Updates", "Cancel",
                                 "Settings", "Undo setting", "Themes", "Close", "Candy Purple",
                                 "Appearance and learning", "Show tips for the current tool", "Slim mixer strips"})
        EXPECT_TRUE(englishTexts.count(QString::fromUtf8(expected))) << "no English text " << expected;

    // And back.
    StudioLanguage::shared().setEnglish(false);
    settle();
    // Compared as sets, so order and repeats do not matter, but one text missing, added or left in
    // English fails.
    EXPECT_EQ(texts(shown(windows)), chineseTexts);
}
