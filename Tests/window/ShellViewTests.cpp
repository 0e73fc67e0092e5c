// The shell's views as a person uses them, offscreen: the tool directory, the studio menu, the settings
// form in both of its hosts. A QML warning fails the test.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "desk/Desk3.h"
#include "frame/StudioLanguage.h"
#include "frame/TextSize3.h"
#include "frame/VelunApp.h"
#include "frame/fake/FakeTextScaleSource3.h"
#include "platform/defaults/Defaults.h"
#include "window/StudioPreferences3.h"
#include "window/StudioView3.h"

using namespace quillmar;
using namespace quillmar::frame;

namespace {

std::vector<std::string>& warnings() {
    static std::vector<std::string> list;
    return list;
}
QtMessageHandler previous = nullptr;
void record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The offscreen platform's own notes (it cannot raise windows) are no fault of the views.
    if ((type == QtWarningMsg || type == QtCriticalMsg) && !message.startsWith(QLatin1String("This plugin does not support")))
        warnings().push_back(message.toStdString());
    if (previous) previous(type, context, message);
}

QQuickItem* search(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = search(child, name)) return found;
    return nullptr;
}

void searchAll(QQuickItem* item, const QString& prefix, std::vector<QQuickItem*>& out) {
    if (item->objectName().startsWith(prefix) && item->isVisible()) out.push_back(item);
    for (QQuickItem* child : item->childItems()) searchAll(child, prefix, out);
}

void type(QQuickWindow* window, const char* text) {
    for (const char* c = text; *c; ++c) QTest::keyClick(window, *c);
}

void settle(int ms = 200) {
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

void click(QQuickWindow* window, QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
    settle();
}

}  // namespace

class ShellViews : public ::testing::Test {
protected:
    void SetUp() override {
        warnings().clear();
        previous = qInstallMessageHandler(record);
        before = StudioLanguage::shared().english();
        StudioLanguage::shared().setEnglish(true);
        platform::defaults().remove("studio.showTips");
        platform::defaults().remove("quillmar.studio.skin");
        app = std::make_unique<VelunApp>(platform::defaults());
        ASSERT_TRUE(app->start());
        window = app->studioWindow();
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        settle();
        QQuickItem* screen = find("studioView3");
        ASSERT_TRUE(screen);
        view = screen->property("view").value<window::StudioView3*>();
        ASSERT_TRUE(view);
        desk = qobject_cast<desk::Desk3*>(view->deskObject());
        ASSERT_TRUE(desk);
    }
    void TearDown() override {
        app.reset();
        StudioLanguage::shared().setEnglish(before);
        qInstallMessageHandler(previous);
        for (const std::string& w : warnings()) ADD_FAILURE() << "warning: " << w;
    }

    QQuickItem* find(const char* name, QQuickWindow* in = nullptr) const {
        return search((in ? in : window)->contentItem(), QString::fromLatin1(name));
    }
    std::vector<std::string> cells() const {
        std::vector<QQuickItem*> found;
        searchAll(window->contentItem(), QStringLiteral("tool."), found);
        std::vector<std::string> out;
        for (QQuickItem* i : found) out.push_back(i->objectName().mid(5).toStdString());
        return out;
    }
    void shoot(QQuickWindow* w, const QString& name) {
        QDir().mkpath(QStringLiteral(QUILLMAR_SCREENS));
        w->grabWindow().save(QStringLiteral(QUILLMAR_SCREENS "/") + name + ".png");
    }

    bool before = false;
    std::unique_ptr<VelunApp> app;
    QQuickWindow* window = nullptr;
    window::StudioView3* view = nullptr;
    desk::Desk3* desk = nullptr;
};

TEST_F(ShellViews, TheDirectoryFiltersAsYouTypeAndEscapeClosesIt) {
    view->openDirectory();
    settle(400);
    ASSERT_EQ(desk->sheet(), desk::Sheet3::tools);
    EXPECT_EQ(cells().size(), 25u);  // the four everyday groups
    QQuickItem* field = find("tools.search");
    ASSERT_TRUE(field);
    field->forceActiveFocus();
    type(window, "mid");
    settle();
    EXPECT_EQ(cells(), (std::vector<std::string>{"record", "open", "export"}));
    EXPECT_TRUE(find("tools.clear")->isVisible());
    EXPECT_FALSE(find("tools.tip")->isVisible());

    type(window, "xyz");
    settle();
    EXPECT_TRUE(cells().empty());
    EXPECT_TRUE(find("tools.noMatch")->isVisible());

    QTest::keyClick(window, Qt::Key_Escape);
    settle();
    EXPECT_EQ(desk->sheet(), std::nullopt);
}

TEST_F(ShellViews, HidingTheTipWritesTheSettingAndTheAdvancedSwitchListsItsTools) {
    view->openDirectory();
    settle(400);
    QQuickItem* tip = find("tools.tip");
    ASSERT_TRUE(tip && tip->isVisible());
    click(window, find("tools.advanced"));
    EXPECT_EQ(cells(), (std::vector<std::string>{"strudel", "script", "arrange"}));
    EXPECT_FALSE(find("tools.tip")->isVisible());
    click(window, find("tools.advanced"));
    click(window, find("tools.hideTips"));
    EXPECT_FALSE(platform::defaults().boolean("studio.showTips"));
    EXPECT_FALSE(view->showTips());
    EXPECT_FALSE(find("tools.tip")->isVisible());
}

TEST_F(ShellViews, ARefusedCellIsNoButtonAndAChosenCellClosesTheDirectory) {
    view->openDirectory();
    settle(400);
    QQuickItem* take = find("tool.take");
    ASSERT_TRUE(take);
    EXPECT_FALSE(take->isEnabled());
    click(window, find("tool.mixer"));
    EXPECT_EQ(desk->sheet(), std::nullopt);
    EXPECT_EQ(desk->tab(), 2);
}

TEST_F(ShellViews, AnAccessibilityTextSizeGivesWiderCells) {
    TextSize3::shared().setSource(std::make_unique<FakeTextScaleSource3>(1.5));
    view->openDirectory();
    settle(400);
    QQuickItem* notes = find("tool.notes");
    ASSERT_TRUE(notes);
    EXPECT_GE(notes->width(), 260);
    TextSize3::shared().setSource(std::make_unique<FakeTextScaleSource3>(std::nullopt));
    settle();
    EXPECT_LT(find("tool.notes")->width(), 260);
}

TEST_F(ShellViews, TheSettingsFormStepsBackThroughThreeChangesAndTheLanguage) {
    QQuickWindow* settings = app->settingsWindow();
    app->openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    settle();
    auto* prefs = qobject_cast<window::StudioPreferences3*>(app->preferences());
    ASSERT_TRUE(prefs);
    QQuickItem* undo = find("settings.undo", settings);
    QQuickItem* redo = find("settings.redo", settings);
    ASSERT_TRUE(undo && redo);
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_TRUE(find("settings.session", settings)->isVisible());  // the studio window is open on a desk

    prefs->tightRows()->setValue(true);
    prefs->showTips()->setValue(false);
    prefs->setEnglish(false);
    settle();
    EXPECT_FALSE(StudioLanguage::shared().english());
    EXPECT_EQ(undo->property("text").toString(), "撤销设置");
    const auto& ledger = prefs->history()->commands().ledger;
    for (int i = 0; i < 3; ++i) prefs->history()->step(false);
    settle();
    EXPECT_TRUE(ledger.past.empty());
    EXPECT_EQ(ledger.future.size(), 3u);
    EXPECT_TRUE(StudioLanguage::shared().english());
    EXPECT_EQ(undo->property("text").toString(), "Undo setting");
    EXPECT_FALSE(prefs->tightRows()->value().toBool());
    EXPECT_TRUE(view->showTips());

    // Without the studio window the session section goes.
    app->studio()->setProducing(false);
    settle();
    EXPECT_FALSE(find("settings.session", settings)->isVisible());
}

TEST_F(ShellViews, ThePreferencesSheetHasAHistoryOfItsOwn) {
    desk->setSheet(desk::Sheet3::preferences);
    settle(400);
    auto* prefs = qobject_cast<window::StudioPreferences3*>(app->preferences());
    QQuickItem* tips = nullptr;
    // The sheet's form sits in the window's overlay.
    tips = search(window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem(),
                  QStringLiteral("settings.tips"));
    ASSERT_TRUE(tips);
    click(window, tips);
    EXPECT_FALSE(platform::defaults().boolean("studio.showTips"));
    EXPECT_FALSE(prefs->history()->canUndo());  // the settings window's history saw nothing
}

TEST_F(ShellViews, Screenshots) {
    for (bool english : {false, true}) {
        for (const char* skin : {"candy", "rose"}) {
            StudioLanguage::shared().setEnglish(english);
            view->setSkin(QString::fromLatin1(skin));
            desk->setSheet(std::nullopt);
            settle();
            const QString tag = QString::fromLatin1(english ? "en-" : "zh-") + QString::fromLatin1(skin);
            shoot(window, "studio-" + tag);
            view->openDirectory();
            settle(500);
            shoot(window, "directory-" + tag);
            desk->setSheet(desk::Sheet3::preferences);
            settle(500);
            shoot(window, "preferences-sheet-" + tag);
            app->openSettings();
            settle(300);
            shoot(app->settingsWindow(), "settings-" + tag);
        }
    }
    desk->setSheet(std::nullopt);
}
