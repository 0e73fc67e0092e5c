// The settings window as a person uses it: the skin chosen from the chooser's cards and the switches are
// each one step of the window's history, which its buttons and Ctrl+Z step back and forth.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

#include "frame/SkinScope.h"
#include "frame/StudioLanguage.h"
#include "frame/VelunApp.h"
#include "frame/ViewRegistry3.h"
#include "window/StudioPreferences3.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/Fits.h"
#include "support/Patience.h"

using namespace quillmar;
using namespace quillmar::frame;

// The real output options panel, for the form's last section.
Q_IMPORT_QML_PLUGIN(Quillmar_PanelsPlugin)

namespace {

// The settings window's model, made by the window shell.
window::StudioPreferences3* prefs(VelunApp& app) {
    return qobject_cast<window::StudioPreferences3*>(app.preferences());
}

QQuickItem* search(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = search(child, name)) return found;
    return nullptr;
}

void settle() {
    QTest::qWait(250);
    QCoreApplication::processEvents();
}

void click(QQuickWindow* window, QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    settle();
}

}  // namespace

class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override {
        before = StudioLanguage::shared().english();
        StudioLanguage::shared().setEnglish(true);
        defaults = std::make_shared<platform::MemoryDefaults>();
        app = std::make_unique<VelunApp>(*defaults);
        ASSERT_TRUE(app->start());
        window = app->settingsWindow();
        app->openSettings();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window, quillmar::testing::patience));
        settle();
        chooser = find("settings.skin");
        ASSERT_TRUE(chooser);
    }
    void TearDown() override {
        app.reset();
        StudioLanguage::shared().setEnglish(before);
    }

    QQuickItem* find(const char* name) const {
        QQuickItem* item = search(window->contentItem(), QString::fromLatin1(name));
        EXPECT_TRUE(item) << "no item " << name;
        return item;
    }

    QObject* popup() const { return chooser->property("popup").value<QObject*>(); }

    // Opens the chooser and presses the card of `skin`, which must lie inside the window.
    void choose(const QString& skin) {
        QMetaObject::invokeMethod(chooser->property("model").value<QObject*>(), "open");
        settle();
        ASSERT_TRUE(popup()->property("opened").toBool());
        auto* list = chooser->property("list").value<QQuickItem*>();
        ASSERT_TRUE(list);
        QQuickItem* card = nullptr;
        for (QQuickItem* child : list->property("contentItem").value<QQuickItem*>()->childItems())
            if (child->property("skin").toString() == skin) card = child;
        ASSERT_TRUE(card) << skin.toStdString();
        // Scrolled into view, as a person would.
        const int index =
            chooser->property("model").value<QObject*>()->property("cards").toStringList().indexOf(skin);
        QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 1 /* Center */));
        settle();
        const QPointF centre = card->mapToScene(QPointF(card->width() / 2, card->height() / 2));
        ASSERT_TRUE(QRectF(0, 0, window->width(), window->height()).contains(centre)) << skin.toStdString();
        click(window, card);
    }

    std::size_t steps() const { return prefs(*app)->history()->commands().ledger.past.size(); }

    bool before = false;
    std::shared_ptr<platform::MemoryDefaults> defaults;
    std::unique_ptr<VelunApp> app;
    QQuickWindow* window = nullptr;
    QQuickItem* chooser = nullptr;
};

TEST_F(SettingsWindow, AChosenSkinIsOneStepTheButtonsUndoAndRedo) {
    QQuickItem* undo = find("settings.undo");
    QQuickItem* redo = find("settings.redo");
    ASSERT_TRUE(undo && redo);
    EXPECT_EQ(undo->property("text").toString(), "Undo setting");
    EXPECT_EQ(redo->property("text").toString(), "Redo setting");
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_EQ(chooser->property("skin").toString(), "candy");

    choose("rose");
    TrackedSetting3* skin = prefs(*app)->skin();
    EXPECT_EQ(skin->value().toString(), "rose");
    EXPECT_FALSE(popup()->property("visible").toBool());
    EXPECT_EQ(steps(), 1u);
    EXPECT_TRUE(undo->isEnabled());
    // The whole look follows: this window, the studio window, the row's title and the chooser.
    EXPECT_EQ(SkinScope::of(window->contentItem()), StudioSkin::rose);
    EXPECT_EQ(SkinScope::of(app->studioWindow()->contentItem()), StudioSkin::rose);
    EXPECT_EQ(chooser->property("skin").toString(), "rose");
    EXPECT_EQ(find("settings.skinTitle")->property("text").toString(),
              QString::fromUtf8(title(StudioSkin::rose, true).data()));

    click(window, undo);
    EXPECT_EQ(skin->value().toString(), "candy");
    EXPECT_EQ(SkinScope::of(window->contentItem()), StudioSkin::candy);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    click(window, redo);
    EXPECT_EQ(skin->value().toString(), "rose");
    EXPECT_EQ(steps(), 1u);

    // The same skin again records nothing (and leaves the stored value alone).
    choose("rose");
    EXPECT_EQ(skin->value().toString(), "rose");
    EXPECT_EQ(steps(), 1u);
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_FALSE(popup()->property("visible").toBool());

    // The titles follow the switch.
    StudioLanguage::shared().setEnglish(false);
    EXPECT_EQ(undo->property("text").toString(), "撤销设置");
    EXPECT_EQ(redo->property("text").toString(), "重做设置");
}

TEST_F(SettingsWindow, ASwitchIsOneStepAndShowsTheValueAfterCtrlZ) {
    QQuickItem* tips = find("settings.tips");
    QQuickItem* slim = find("settings.slimMixer");
    ASSERT_TRUE(tips && slim);
    EXPECT_TRUE(tips->property("checked").toBool());
    EXPECT_FALSE(find("settings.tightRows")->property("checked").toBool());
    EXPECT_TRUE(slim->property("checked").toBool());

    click(window, tips);
    EXPECT_FALSE(prefs(*app)->showTips()->value().toBool());
    click(window, slim);
    EXPECT_FALSE(prefs(*app)->slimMixer()->value().toBool());
    EXPECT_EQ(steps(), 2u);

    // The Edit menu's focused target in this window is the setting history.
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(prefs(*app)->slimMixer()->value().toBool());
    EXPECT_TRUE(slim->property("checked").toBool());
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(tips->property("checked").toBool());
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(tips->property("checked").toBool());
    EXPECT_FALSE(prefs(*app)->showTips()->value().toBool());
    EXPECT_EQ(steps(), 1u);
}

// Every row of the form is shown whole in the window's fixed frame, the bottom one too (the session's output
// options, the real panel), in both languages.
TEST_F(SettingsWindow, EveryRowFitsTheWindow) {
    ViewRegistry3::shared().add(QStringLiteral("OutputOptions3"),
                                QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Panels/OutputOptions3.qml")),
                                {{"desk", "QtObject"}, {"preferences", "QtObject"}, {"devices", "var"}});
    settle();  // a view registered late takes its place
    ASSERT_TRUE(find("OutputOptions3"));
    for (bool english : {true, false}) {
        StudioLanguage::shared().setEnglish(english);
        settle();
        for (const char* name : {"settings.undo", "settings.redo", "settings.language", "settings.skin", "settings.tips",
                                 "settings.updates", "settings.tightRows", "settings.slimMixer", "output.device",
                                 "output.rate", "output.bits"}) {
            QQuickItem* row = find(name);
            ASSERT_TRUE(row) << name;
            EXPECT_EQ(quillmar::testing::clipped(row), "") << name << (english ? " en" : " zh");
        }
        window->grabWindow().save(QStringLiteral(QUILLMAR_SCREENS "/settings-window-%1.png")
                                      .arg(english ? QStringLiteral("en") : QStringLiteral("zh")));
    }
    ViewRegistry3::shared().remove(QStringLiteral("OutputOptions3"));
}
