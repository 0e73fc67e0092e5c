#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "frame/FocusRegistry3.h"
#include "frame/ViewRegistry3.h"
#include "frame_gui/Scene.h"
#include "patterns/Strudel3.h"
#include "patterns/StrudelDrafts3.h"
#include "patterns/StrudelPanel3.h"
#include "support/Screens.h"
#include "support/Tools.h"

namespace quillmar::patterns {
namespace {

using quillmar::testing::colours;
using quillmar::testing::English;
using quillmar::testing::save;
using quillmar::testing::Scene;

const QString skins[] = {QStringLiteral("classic"), QStringLiteral("candy"), QStringLiteral("sky")};

// A project that holds a written pattern, so the browser marks linked tracks and the details show the
// destination.
document::Opus linkedProject() {
    document::Opus project = Strudel3::read(Bytes(StrudelDrafts3::example()), 2, document::Opus(), 0);
    project.title = "Evening sketch";
    return project;
}

StrudelPanelServices3 instant() {
    StrudelPanelServices3 s = StrudelPanelServices3::real();
    s.player = nullptr;
    return s;
}

TEST(StrudelViews, TheWorkspaceIsRegisteredByName) {
    EXPECT_EQ(frame::ViewRegistry3::shared().url(QStringLiteral("StrudelPanel3")).toString().toStdString(),
              "qrc:/qt/qml/Quillmar/Patterns/StrudelPanel3.qml");
}

TEST(StrudelViews, WorkbenchScreensAndIdentifiers) {
    for (bool english : {false, true}) {
        English language(english);
        const QString lang = english ? QStringLiteral("en-") : QStringLiteral("zh-");
        for (const QString& skin : skins) {
            for (const QSize size : {QSize(1300, 840), QSize(900, 600)}) {
                quillmar::testing::TempFolder root;
                desk::Desk3 desk(linkedProject());
                StrudelDrafts3 drafts(root.path());
                drafts.load(desk.session().current().score, 0);
                drafts.insert("note(\"c4 e4 g4\").velocity(0.8)", english ? "Melody" : "旋律");
                drafts.select(drafts.items().front().id);
                StrudelPanel3 panel(desk, drafts, instant());
                Scene scene(QStringLiteral("Workspace.qml"),
                            {{QStringLiteral("skin"), skin}, {QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)},
                             {QStringLiteral("w"), size.width()}, {QStringLiteral("h"), size.height()}});
                scene.settle(150);
                for (const char* id : {"strudel.back", "strudel.browser", "strudel.preview", "strudel.listen", "strudel.apply",
                                       "strudel.details", "strudel.files", "strudel.drafts.undo", "strudel.drafts.redo",
                                       "strudel.editor", "strudel.status", "strudel.output", "strudel.tabs"})
                    EXPECT_NE(Scene::search(scene.root(), QString::fromLatin1(id)), nullptr) << id;
                if (size.width() >= 1230) {
                    auto* count = scene.find<QQuickItem>("strudel.count");
                    ASSERT_NE(count, nullptr);
                    EXPECT_EQ(count->property("text").toString().toStdString(), "2/8");
                }
                const QImage image = scene.grab();
                EXPECT_GT(colours(image), 20);
                save(image, QStringLiteral("strudel-workbench-%1x%2-").arg(size.width()).arg(size.height()) + lang + skin);
            }
        }
    }
}

TEST(StrudelViews, ExerciseScreensAfterAPreview) {
    for (bool english : {false, true}) {
        English language(english);
        const QString lang = english ? QStringLiteral("en-") : QStringLiteral("zh-");
        for (const QString& skin : skins) {
            for (const QSize size : {QSize(1100, 500), QSize(500, 300)}) {
                quillmar::testing::TempFolder root;
                desk::Desk3 desk(document::Opus().checked());
                StrudelPanel3 panel(desk, StrudelDrafts3::example(), root.path(), instant());
                Scene scene(QStringLiteral("Workspace.qml"),
                            {{QStringLiteral("skin"), skin}, {QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)},
                             {QStringLiteral("w"), size.width()}, {QStringLiteral("h"), size.height()}});
                panel.preview();
                ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.busy(); }, 20000));
                ASSERT_TRUE(panel.current()) << panel.status();
                scene.settle(150);
                EXPECT_NE(Scene::search(scene.root(), QStringLiteral("strudel.mode")), nullptr);
                EXPECT_NE(Scene::search(scene.root(), QStringLiteral("strudel.apply")), nullptr);
                const QImage image = scene.grab();
                EXPECT_GT(colours(image), 20);
                save(image, QStringLiteral("strudel-exercise-%1x%2-").arg(size.width()).arg(size.height()) + lang + skin);
            }
        }
    }
}

}  // namespace
}  // namespace quillmar::patterns

namespace quillmar::patterns {
namespace {

TEST(StrudelViews, TheWindowMountPublishesReturnAndLeavesTheSheet) {
    English language(true);
    quillmar::testing::TempFolder data;
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.path().string()));
    desk::Desk3 desk(linkedProject());
    desk.setSheet(desk::Sheet3::strudel);
    Scene scene(QStringLiteral("Mount.qml"), {{QStringLiteral("desk"), QVariant::fromValue<QObject*>(&desk)}});
    scene.settle(150);
    auto* workspace = Scene::search(scene.root(), QStringLiteral("StrudelPanel3"));
    ASSERT_NE(workspace, nullptr);
    EXPECT_TRUE(workspace->property("workbench").toBool());
    // The window's own store is not there yet: the workbench loaded one over the desk's project.
    auto* panel = qobject_cast<StrudelPanel3*>(workspace->property("panel").value<QObject*>());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->drafts().name(), "Imported source copy");

    auto* registry = frame::FocusRegistry3::of(&scene.view());
    const auto values = registry->values();
    ASSERT_TRUE(values.returnToArrangement);
    ASSERT_TRUE(values.drafts);
    EXPECT_EQ(values.drafts->undoTitle, "Undo draft action");
    values.returnToArrangement();
    scene.settle(50);
    EXPECT_FALSE(desk.sheet().has_value());
}

}  // namespace
}  // namespace quillmar::patterns
