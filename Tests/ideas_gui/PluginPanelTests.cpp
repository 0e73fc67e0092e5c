/*
 * Runs the plug-in panel in a real Qt Quick scene over a temporary folder of plug-in files. Folder
 * writes the files and supplies the sheet's properties; the tests find controls by object name,
 * click them and then look at both the controls and the disk. Between them they cover switching
 * on, removal with its question, previews that hand over a plug-in, and texts that follow the
 * language. Changes on screen arrive through the event loop, so a scene has to settle after input
 * before its result is read.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/Lang.h"
#include "frame/StudioSkin.h"
#include "frame_gui/Scene.h"
#include "ideas/IdeaViews.h"
#include "ideas/PluginLibrary3.h"
#include "frame/ViewRegistry3.h"
#include "platform/defaults/Folders.h"
#include "support/Screens.h"

namespace quillmar::ideas {
namespace {

using quillmar::testing::colours;
using quillmar::testing::English;
using quillmar::testing::save;
using quillmar::testing::Scene;
namespace fs = std::filesystem;

// Id and name are pasted in without escaping, so they must not contain quotes or backslashes. The
// two steps differ in every and offset, which lets the step texts show how those are displayed.
std::string plugin(const std::string& id, const std::string& name) {
    return R"({"api":1,"id":")" + id + R"(","name":")" + name +
           R"(","version":2,"steps":[{"op":"velocity","value":10,"every":2,"offset":0},)"
           R"({"op":"transpose","value":-12,"every":4,"offset":1}]})";
}

// A folder with an enabled and a disabled plug-in and one invalid file.
struct Folder {
    platform::TemporaryFolder root{"plugin-panel-gui"};
    // Uses root, so it must stay declared after it.
    fs::path dir = root.path() / "ArrangementPlugins";
    Folder() {
        fs::create_directories(dir);
        // The file name carries the state: .json is enabled, .disabled is not. The stream is a
        // temporary that closes at the end of the statement, so the contents are on disk before a
        // scene reads them.
        std::ofstream(dir / "demo.pulse.json") << plugin("demo.pulse", "Pulse");
        std::ofstream(dir / "demo.hush.disabled") << plugin("demo.hush", "Hush");
        // Broken JSON on purpose: the panel should list the file as skipped and still show the
        // others.
        std::ofstream(dir / "x.json") << "{nope";
    }
    QVariantMap sheet(bool ready, const QString& skin = QStringLiteral("classic")) const {
        return {{QStringLiteral("library"), QString::fromStdString(dir.string())},
                {QStringLiteral("ready"), ready},
                {QStringLiteral("skin"), skin}};
    }
};

void click(Scene& scene, QQuickItem* item) {
    // A failed ASSERT returns from this helper only, so the calling test goes on after a missing
    // item.
    ASSERT_NE(item, nullptr);
    // The centre is mapped from the item's own coordinates to the scene's, since the click is sent
    // to the view and not to the item.
    const QPointF at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, at.toPoint());
    scene.settle(120);
}

TEST(PluginPanel, IsRegisteredWithItsProperties) {
    registerIdeaViews();
    EXPECT_TRUE(frame::ViewRegistry3::shared().has(QStringLiteral("PluginPanel3")));
}

TEST(PluginPanel, WithoutReadyBothPreviewsAreOffWhileSwitchesAndRemoveWork) {
    English language(true);
    Folder folder;
    Scene scene(QStringLiteral("PluginSheet.qml"), folder.sheet(false));
    EXPECT_FALSE(scene.find("plugins.example")->isEnabled());
    EXPECT_FALSE(scene.find("plugins.preview.demo.pulse")->isEnabled());
    EXPECT_FALSE(scene.find("plugins.preview.demo.hush")->isEnabled());
    EXPECT_TRUE(scene.find("plugins.switch.demo.pulse")->property("checked").toBool());
    EXPECT_FALSE(scene.find("plugins.switch.demo.hush")->property("checked").toBool());
    EXPECT_EQ(scene.find("plugins.switch.demo.pulse")->property("text").toString(), "Pulse · v2");
    EXPECT_EQ(scene.find("plugins.rejected.x.json")->property("text").toString(),
              "Skipped invalid or conflicting file x.json");

    click(scene, scene.find("plugins.switch.demo.hush"));
    // The switch works on the folder itself: turning Hush on makes a file with the enabled name
    // appear.
    EXPECT_TRUE(fs::exists(folder.dir / "demo.hush.json"));
    EXPECT_TRUE(scene.find("plugins.switch.demo.hush")->property("checked").toBool());

    click(scene, scene.find("plugins.remove.demo.pulse"));
    // Looked up as a QObject, because a Qt Quick Controls dialog is not a QQuickItem; its buttons
    // are.
    auto* question = scene.root()->findChild<QObject*>(QStringLiteral("plugins.question"));
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->property("visible").toBool());
    EXPECT_EQ(question->property("title").toString(), "Remove arrangement plug-in?");
    auto* confirm = scene.root()->findChild<QQuickItem*>(QStringLiteral("plugins.question.remove"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->property("text").toString(), "Remove Pulse");
    // The question is drawn in the sheet's skin, and its buttons and the switches are the studio's own,
    // not the desktop's.
    auto* background = question->property("background").value<QQuickItem*>();
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->property("color").value<QColor>(), scene.root()->property("color").value<QColor>());
    EXPECT_TRUE(confirm->property("contentItem").value<QQuickItem*>()->property("classic").toBool())
        << "the question's keys take the window's skin, not the sheet's";
    for (QQuickItem* control : {confirm, scene.root()->findChild<QQuickItem*>(QStringLiteral("plugins.question.cancel")),
                                scene.find("plugins.switch.demo.hush")}) {
        ASSERT_NE(control, nullptr);
        // inherits() compares class names at run time, so Qt's private control headers are not
        // needed here.
        EXPECT_FALSE(control->inherits("QQuickButton") || control->inherits("QQuickSwitch")) << control->objectName().toStdString();
    }
    save(scene.grab(), QStringLiteral("plugins-en-classic-remove"));
    // First round: Escape must close the question and leave the file where it is. Closing may take
    // a few frames, hence the wait on a condition instead of a fixed time.
    QTest::keyClick(&scene.view(), Qt::Key_Escape);
    EXPECT_TRUE(quillmar::testing::settleUntil([&] { return !question->property("visible").toBool(); }));
    EXPECT_TRUE(fs::exists(folder.dir / "demo.pulse.json"));

    click(scene, scene.find("plugins.remove.demo.pulse"));
    // Gives the reopened question time to take its place, as the click goes to wherever the button
    // is at that moment.
    scene.settle(300);
    confirm = scene.root()->findChild<QQuickItem*>(QStringLiteral("plugins.question.remove"));
    click(scene, confirm);
    EXPECT_TRUE(quillmar::testing::settleUntil([&] { return !fs::exists(folder.dir / "demo.pulse.json"); }));
}

TEST(PluginPanel, ReadyEnablesThePreviewsOfEnabledEntriesWhichHandTheirPlugin) {
    Folder folder;
    Scene scene(QStringLiteral("PluginSheet.qml"), folder.sheet(true));
    EXPECT_TRUE(scene.find("plugins.example")->isEnabled());
    EXPECT_TRUE(scene.find("plugins.preview.demo.pulse")->isEnabled());
    // Ready is not enough by itself: a disabled plug-in keeps its preview off.
    EXPECT_FALSE(scene.find("plugins.preview.demo.hush")->isEnabled());
    click(scene, scene.find("plugins.preview.demo.pulse"));
    // The sheet collects what the panel hands out. One click must give exactly one entry, and that
    // entry must be plug-in text that parses back to the same id.
    const auto handed = scene.root()->property("handed").toList();
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(ArrangementPlugin3::parse(handed[0].toString().toStdString()).id(), "demo.pulse");
}

TEST(PluginPanel, StepsFollowTheLanguage) {
    Folder folder;
    for (bool english : {true, false}) {
        English language(english);
        Scene scene(QStringLiteral("PluginSheet.qml"), folder.sheet(true));
        const auto text = scene.find("plugins.steps.demo.pulse")->property("text").toString();
        // The fraction is offset + 1 over every: offset 0 of 2 reads 1/2, and offset 1 of 4 reads
        // 2/4.
        EXPECT_EQ(text, english ? QStringLiteral("Velocity 10 · 1/2     Transpose -12 · 2/4")
                                : QStringLiteral("力度 10 · 1/2     移调 -12 · 2/4"));
    }
    // A switch while shown redraws the texts.
    English language(true);
    Scene scene(QStringLiteral("PluginSheet.qml"), folder.sheet(true));
    {
        // The scene was built in English and is not rebuilt, so these texts come out in Chinese
        // only if the panel reacts to the change of language.
        English chinese(false);
        scene.settle(60);
        EXPECT_TRUE(scene.find("plugins.steps.demo.pulse")->property("text").toString().startsWith("力度 10 · 1/2"));
        EXPECT_EQ(scene.find("plugins.install")->property("text").toString(), "安装 JSON 插件");
    }
}

TEST(PluginPanel, Screens) {
    for (bool english : {false, true}) {
        English language(english);
        for (const QString& skin : {QStringLiteral("classic"), QStringLiteral("rose")}) {
            Folder folder;
            Scene scene(QStringLiteral("PluginSheet.qml"), folder.sheet(true, skin));
            scene.settle(150);
            const QImage image = scene.grab();
            // A panel that failed to draw would be nearly one flat colour. This is a floor, not a
            // comparison with a stored picture.
            EXPECT_GT(colours(image), 8);
            // Language and skin are both in the name, as in plugins-en-rose, so the four pictures
            // do not overwrite one another.
            save(image, QStringLiteral("plugins-") + (english ? "en-" : "zh-") + skin);
        }
    }
}

}  // namespace
}  // namespace quillmar::ideas
