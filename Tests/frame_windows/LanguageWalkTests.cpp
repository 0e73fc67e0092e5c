// The whole interface follows the one language switch: with every window of the studio loaded (the
// chooser open, the Edit menu built, a cancel pad shown) in Chinese, flipping the switch turns every text,
// tooltip, accessibility label and window title into English in place, and back.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPointer>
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

using namespace quillmar;
using namespace quillmar::frame;

namespace {

bool hasCjk(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) ||
            (u >= 0xFF00 && u <= 0xFFEF) || c.isSurrogate())
            return true;
    }
    return false;
}

// One text the interface shows: the object that holds it and the property it is read from.
struct Shown {
    QPointer<QObject> holder;
    const char* property;
    QString text;

    QString now() const { return holder ? holder->property(property).toString() : QString(); }
};

void add(std::vector<Shown>& out, QObject* holder, const char* property) {
    const QVariant value = holder->property(property);
    if (value.typeId() != QMetaType::QString) return;
    const QString text = value.toString();
    if (!text.isEmpty()) out.push_back({holder, property, text});
}

// Every visible item's text, its tooltip and its accessibility name and description.
void walk(QQuickItem* item, std::vector<Shown>& out) {
    if (!item->isVisible()) return;
    add(out, item, "text");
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

// The menus' titles and every item of them, open or not.
void walkMenus(QQuickWindow* window, std::vector<Shown>& out) {
    for (QObject* menu : window->findChildren<QObject*>()) {
        if (!menu->inherits("QQuickMenu")) continue;
        add(out, menu, "title");
        // A menu draws its entries as it opens; a closed one is drawn here.
        if (menu->property("stale").toBool()) QMetaObject::invokeMethod(menu, "rebuild");
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* entry = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
            if (entry) add(out, entry, "text");
        }
    }
}

std::vector<Shown> shown(const std::vector<QQuickWindow*>& windows) {
    std::vector<Shown> out;
    for (QQuickWindow* window : windows) {
        add(out, window, "title");
        walk(window->contentItem(), out);
        walkMenus(window, out);
    }
    return out;
}

std::set<QString> texts(const std::vector<Shown>& all) {
    std::set<QString> out;
    for (const Shown& s : all) out.insert(s.text);
    return out;
}

QQuickItem* search(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = search(child, name)) return found;
    return nullptr;
}

QQuickItem* named(QQuickWindow* window, const char* name) {
    return search(window->contentItem(), QString::fromLatin1(name));
}

void settle() {
    QTest::qWait(250);
    QCoreApplication::processEvents();
}

}  // namespace

class LanguageWalk : public ::testing::Test {
protected:
    void SetUp() override {
        before = StudioLanguage::shared().english();
        StudioLanguage::shared().setEnglish(false);
        defaults = std::make_shared<platform::MemoryDefaults>();
        app = std::make_unique<VelunApp>(*defaults);
        ASSERT_TRUE(app->start());
    }
    void TearDown() override {
        app.reset();
        StudioLanguage::shared().setEnglish(before);
    }

    bool before = false;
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
    QMetaObject::invokeMethod(model, "open");

    // A pad given the two literals, as callers write it.
    QQmlComponent component(&app->engine());
    component.setData("import QtQuick\nimport Quillmar.Frame\nimport Quillmar.Studio\n"
                      "Pad { objectName: \"cancel\"; y: 200; text: StudioLanguage.english ? \"Cancel\" : \"取消\" }",
                      QUrl(QStringLiteral("qrc:/quillmar/windows/CancelPad.qml")));
    std::unique_ptr<QQuickItem> pad(qobject_cast<QQuickItem*>(component.create()));
    ASSERT_TRUE(pad) << component.errorString().toStdString();
    pad->setParentItem(updates->contentItem());
    settle();
    auto* popup = chooser->property("popup").value<QObject*>();
    ASSERT_TRUE(popup && popup->property("opened").toBool());

    const std::vector<Shown> chinese = shown(windows);
    const std::set<QString> chineseTexts = texts(chinese);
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
        if (!s.holder || !hasCjk(s.text)) continue;
        EXPECT_TRUE(s.now() != s.text) << s.text.toStdString() << " (" << s.property << ") did not change";
    }
    const std::vector<Shown> english = shown(windows);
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
    EXPECT_EQ(texts(shown(windows)), chineseTexts);
}
