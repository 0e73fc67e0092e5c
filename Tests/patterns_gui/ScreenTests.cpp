/*
 * Mounts the Strudel workbench in real QML scenes and checks what is shown, enabled and saved,
 * mostly by looking items up by object name. The usual path is a project in a desk, a draft store
 * in a temporary folder, a panel over both, and a scene over the panel. Tests then change the
 * store, the panel or the view, let the scene settle so that bindings and animations catch up, and
 * read the items back. Many rounds also save a screenshot whose name carries size, language and
 * skin.
 */
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "core/Failure.h"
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
#include "support/Patience.h"

namespace quillmar::patterns {
namespace {

using quillmar::testing::colours;
using quillmar::testing::English;
using quillmar::testing::save;
using quillmar::testing::Scene;

// Screens that show the whole workbench run through all three; the unsaved question and its alert
// use classic and sky.
const QString skins[] = {QStringLiteral("classic"), QStringLiteral("candy"), QStringLiteral("sky")};

// A project that holds a written pattern, so the browser marks linked tracks and the details show the
// destination.
document::Opus linkedProject() {
    // read puts the pattern straight into an empty project, tracks and link together, so no
    // preview or install has to run first.
    document::Opus project = Strudel3::read(Bytes(StrudelDrafts3::example()), 2, document::Opus(), 0);
    project.title = "Evening sketch";
    return project;
}

// The real services without a player: previews are still evaluated, but nothing is played.
StrudelPanelServices3 instant() {
    StrudelPanelServices3 s = StrudelPanelServices3::real();
    s.player = nullptr;
    return s;
}

// Code that mounts the workspace asks the registry by name, so the name and the QML module path
// have to stay in step. A renamed file or module shows up here.
TEST(StrudelViews, TheWorkspaceIsRegisteredByName) {
    EXPECT_EQ(frame::ViewRegistry3::shared().url(QStringLiteral("StrudelPanel3")).toString().toStdString(),
              "qrc:/qt/qml/Quillmar/Patterns/StrudelPanel3.qml");
}

// Two languages, three skins and two sizes make twelve rounds, each with its own folder, desk and
// store, so no draft carries over from one to the next.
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
                // insert makes the new draft the selected one. Going back to the first leaves the
                // browser with two entries and the linked pattern open.
                drafts.select(drafts.items().front().id);
                StrudelPanel3 panel(desk, drafts, instant());
                Scene scene(QStringLiteral("Workspace.qml"),
                            {{QStringLiteral("skin"), skin}, {QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)},
                             {QStringLiteral("w"), size.width()}, {QStringLiteral("h"), size.height()}});
                scene.settle(150);
                // search also finds items that are hidden, so the identifiers have to exist at
                // both sizes, even where the narrow layout does not show them.
                for (const char* id : {"strudel.back", "strudel.browser", "strudel.preview", "strudel.listen", "strudel.apply",
                                       "strudel.details", "strudel.files", "strudel.drafts.undo", "strudel.drafts.redo",
                                       "strudel.editor", "strudel.status", "strudel.output", "strudel.tabs"})
                    EXPECT_NE(Scene::search(scene.root(), QString::fromLatin1(id)), nullptr) << id;
                // The draft count needs the wide layout, so just the 1300-point round reads it.
                // The 2 is the draft made by load plus the inserted one.
                if (size.width() >= 1230) {
                    auto* count = scene.find<QQuickItem>("strudel.count");
                    ASSERT_NE(count, nullptr);
                    EXPECT_EQ(count->property("text").toString().toStdString(), "2/8");
                }
                const QImage image = scene.grab();
                // A blank or half-loaded scene would have few colours, so this catches a picture
                // that holds nothing before it is saved.
                EXPECT_GT(colours(image), 20);
                save(image, QStringLiteral("strudel-workbench-%1x%2-").arg(size.width()).arg(size.height()) + lang + skin);
            }
        }
    }
}

// A long draft reopened at its saved place: the selection comes back with the text, the scroll one turn
// later, and the saved position then reads the same again.
TEST(StrudelViews, AReopenedDraftComesBackAtItsSavedPlace) {
    English language(true);
    quillmar::testing::TempFolder root;
    desk::Desk3 desk(linkedProject());
    StrudelDrafts3 drafts(root.path());
    drafts.load(desk.session().current().score, 0);
    std::string text;
    // Eighty lines make the text much taller than the 840-point window; a shorter text could not
    // scroll as far as 240 and would end at its own largest offset.
    for (int i = 0; i < 80; ++i) text += "note(\"c4\") // line " + std::to_string(i + 1) + "\n";
    drafts.insert(text, "Long");
    // Selection start 12, length 3, scroll 240. It is stored before the panel and the scene exist,
    // so the editor has to pick it up while opening.
    drafts.setPosition({12, 3, 240});
    StrudelPanel3 panel(desk, drafts, instant());
    Scene scene(QStringLiteral("Workspace.qml"),
                {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)},
                 {QStringLiteral("w"), 1300}, {QStringLiteral("h"), 840}});
    scene.settle(150);
    auto* area = scene.find<QQuickItem>("strudel.editor");
    auto* flick = scene.find<QQuickItem>("strudel.scroll");
    ASSERT_NE(area, nullptr);
    ASSERT_NE(flick, nullptr);
    EXPECT_EQ(area->property("selectionStart").toInt(), 12);
    EXPECT_EQ(area->property("selectionEnd").toInt(), 15);
    EXPECT_DOUBLE_EQ(flick->property("contentY").toDouble(), 240);
    // Opening passes through a moment when the text is there but still unscrolled. That state must
    // not be written back over the saved 240.
    EXPECT_EQ(drafts.position(), (StrudelPosition3{12, 3, 240}));

    // The gutter numbers the visible lines from the one scrolled to the top, not from line 1.
    auto* gutter = scene.find<QQuickItem>("strudel.gutter");
    ASSERT_NE(gutter, nullptr);
    EXPECT_TRUE(gutter->isVisible());
    // lowest starts far above the 80 line numbers. If no number were found it would stay at 1000
    // and pass its own check, which is why the count is checked as well.
    int numbers = 0, lowest = 1000;
    for (QQuickItem* child : gutter->childItems()) {
        const QString n = child->property("text").toString();
        // The gutter has children that carry no number, and an empty text would read as 0.
        if (n.isEmpty()) continue;
        ++numbers;
        lowest = std::min(lowest, n.toInt());
    }
    EXPECT_GT(numbers, 10);
    EXPECT_GT(lowest, 1);
    save(scene.grab(), QStringLiteral("strudel-restored-1300x840-en-classic"));

    // Scrolling to the end is what is saved next.
    flick->setProperty("contentY", 0);
    scene.settle(50);
    EXPECT_EQ(drafts.position().scrollY, 0);
}

// A failed save: leaving asks first, and the store's error waits until the question is gone.
TEST(StrudelViews, TheUnsavedQuestionAndTheStoreAlert) {
    for (bool english : {false, true}) {
        English language(english);
        const QString lang = english ? QStringLiteral("en-") : QStringLiteral("zh-");
        for (const QString& skin : {QStringLiteral("classic"), QStringLiteral("sky")}) {
            quillmar::testing::TempFolder root;
            desk::Desk3 desk(linkedProject());
            StrudelDrafts3 drafts(root.path());
            drafts.load(desk.session().current().score, 0);
            // Only write is replaced, and only after load, so the store opens normally and the
            // first failure comes from the edit below.
            auto ops = StrudelDrafts3::FileOps::real();
            ops.write = [](const std::filesystem::path&, std::string_view) { throw Failure("disk full"); };
            drafts.setFileOps(ops);
            StrudelPanel3 panel(desk, drafts, instant());
            Scene scene(QStringLiteral("Workspace.qml"),
                        {{QStringLiteral("skin"), skin}, {QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)},
                         {QStringLiteral("w"), 900}, {QStringLiteral("h"), 600}});
            scene.settle(100);
            panel.setCode("note(\"e4\")");
            // Leaving needs the draft on disk. As the write throws, the panel raises the unsaved
            // question instead of closing.
            panel.returnToArrangement();
            scene.settle(150);
            ASSERT_TRUE(panel.unsaved());
            auto* workspace = scene.find<QQuickItem>("workspace");
            ASSERT_NE(workspace, nullptr);
            EXPECT_FALSE(workspace->property("quiet").toBool());
            // Dialogs are QObjects outside the tree of visual items, so they are looked up through
            // the object tree and not with Scene::find.
            auto* question = workspace->findChild<QObject*>(QStringLiteral("strudel.unsaved"));
            auto* alert = workspace->findChild<QObject*>(QStringLiteral("strudel.storeError"));
            ASSERT_NE(question, nullptr);
            ASSERT_NE(alert, nullptr);
            EXPECT_TRUE(question->property("visible").toBool());
            EXPECT_EQ(question->property("title").toString(), english ? "Local draft is unsaved" : "本机草稿尚未保存");
            EXPECT_FALSE(alert->property("visible").toBool());
            // The caret's line number is drawn in the skin's current-line colour.
            auto* gutter = scene.find<QQuickItem>("strudel.gutter");
            ASSERT_NE(gutter, nullptr);
            QColor first;
            for (QQuickItem* child : gutter->childItems())
                if (child->property("text").toString() == "1") first = child->property("color").value<QColor>();
            EXPECT_EQ(first, skin == "classic" ? QColor(244, 195, 118) : QColor(32, 98, 162));
            save(scene.grab(), QStringLiteral("strudel-unsaved-900x600-") + lang + skin);

            // Takes the question away without leaving. The store still holds its error, so now the
            // alert gets its turn.
            panel.setUnsaved(false);
            scene.settle(150);
            EXPECT_TRUE(alert->property("visible").toBool());
            EXPECT_EQ(alert->property("title").toString(), english ? "Local draft" : "本机草稿");
            save(scene.grab(), QStringLiteral("strudel-store-error-900x600-") + lang + skin);
            // Rejecting the alert is what clears the error in the store; until then it would be
            // shown again.
            QMetaObject::invokeMethod(alert, "reject");
            scene.settle(150);
            EXPECT_EQ(drafts.error(), "");
        }
    }
}

// A workbench over the linked project and a store of its own, shown in one skin and size.
struct Bench {
    // The order of the members matters: drafts takes its path from root, and since members are
    // destroyed in reverse, the scene goes before the panel it shows, and the panel before the
    // store and desk it refers to.
    quillmar::testing::TempFolder root;
    desk::Desk3 desk{linkedProject()};
    StrudelDrafts3 drafts{root.path()};
    std::unique_ptr<StrudelPanel3> panel;
    std::unique_ptr<Scene> scene;

    // The store has to be loaded before the panel is made, and the panel has to exist before the
    // scene, which receives it as a plain QObject pointer.
    Bench(QSize size, const QString& skin = QStringLiteral("classic")) {
        drafts.load(desk.session().current().score, 0);
        panel = std::make_unique<StrudelPanel3>(desk, drafts, instant());
        scene = std::make_unique<Scene>(
            QStringLiteral("Workspace.qml"),
            QVariantMap{{QStringLiteral("skin"), skin}, {QStringLiteral("panel"), QVariant::fromValue<QObject*>(panel.get())},
                        {QStringLiteral("w"), size.width()}, {QStringLiteral("h"), size.height()}});
        scene->settle(100);
    }
};

// Every control the details hold is one of the frame's, drawn in the skin; none is a stock control.
void expectNoStockControls(QQuickItem* item) {
    // inherits compares class names up the whole chain, so a QML type built on a stock button is
    // found too, and these classes need no header here.
    for (const char* stock : {"QQuickButton", "QQuickSpinBox", "QQuickComboBox", "QQuickSwitch", "QQuickCheckBox"})
        EXPECT_FALSE(item->inherits(stock)) << stock << " " << item->objectName().toStdString();
    // The walk covers children at any depth, so a stock control nested inside a frame control is
    // found as well.
    for (QQuickItem* child : item->childItems()) expectNoStockControls(child);
}

// Sends a real mouse click, so the item must lie where the pointer can reach it. A failed
// assertion ends click alone; the calling test runs on with the failure recorded.
void click(Scene& scene, QQuickItem* item) {
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString();
    // The centre is mapped from the item to the scene, because the mouse event is given in window
    // coordinates.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, centre.toPoint());
    scene.settle(80);
}

TEST(StrudelViews, TheDetailsDrawerUsesTheFramesControls) {
    for (bool english : {false, true}) {
        English language(english);
        const QString lang = english ? QStringLiteral("en-") : QStringLiteral("zh-");
        for (const QString& skin : skins) {
            Bench bench(QSize(900, 600), skin);
            Scene& scene = *bench.scene;
            StrudelPanel3& panel = *bench.panel;
            StrudelDrafts3& drafts = bench.drafts;
            auto* workspace = scene.find<QQuickItem>("workspace");
            ASSERT_NE(workspace, nullptr);
            // 900 wide is below the inspector's docking width: the toggle opens the drawer.
            click(scene, Scene::searchVisible(scene.root(), QStringLiteral("strudel.details")));
            // Longer than the usual wait, so that the drawer has finished sliding in before items
            // are searched and clicked at their positions.
            scene.settle(400);
            ASSERT_TRUE(workspace->property("details").toBool());
            // An open drawer is placed in the window's overlay, beside the scene's root and not
            // below it, so the search starts from the window's content item.
            QQuickItem* overlay = scene.view().contentItem();
            QQuickItem* details = Scene::searchVisible(overlay, QStringLiteral("strudel.patternDetails"));
            ASSERT_NE(details, nullptr);
            expectNoStockControls(details);
            save(scene.grab(), QStringLiteral("strudel-details-900x600-") + lang + skin);

            // The steppers step the store within their ranges; the destination picker sets the write mode.
            const std::int64_t cycles = drafts.cycles();
            // The start bar is already at the low end of its range, so stepping down is off.
            EXPECT_FALSE(Scene::searchVisible(details, QStringLiteral("strudel.bar.down"))->isEnabled());
            // One step up and one down end at the first value, which shows that both keys act on
            // the store and move it by exactly one.
            click(scene, Scene::searchVisible(details, QStringLiteral("strudel.cycles.up")));
            EXPECT_EQ(drafts.cycles(), cycles + 1);
            click(scene, Scene::searchVisible(details, QStringLiteral("strudel.cycles.down")));
            EXPECT_EQ(drafts.cycles(), cycles);
            // The linked project opens in update mode; without that, choosing new tracks below
            // would prove nothing.
            ASSERT_TRUE(panel.update());
            QQuickItem* destination = Scene::searchVisible(details, QStringLiteral("strudel.destination"));
            ASSERT_NE(destination, nullptr);
            // The segments have no names of their own and are told apart by their label, which
            // depends on the language. If none matches, this stays null and click reports it.
            QQuickItem* newTracks = nullptr;
            for (QQuickItem* segment : destination->childItems())
                if (segment->property("modelData").toString() == (english ? "New tracks" : "新轨")) newTracks = segment;
            click(scene, newTracks);
            EXPECT_FALSE(panel.update());

            // The export menu opens below its key, in the skin's colours.
            click(scene, Scene::searchVisible(details, QStringLiteral("strudel.export")));
            scene.settle(300);
            save(scene.grab(), QStringLiteral("strudel-details-export-900x600-") + lang + skin);
        }
    }
}

// Below 360 points of height the tabs and the output area leave; a one-line status stands in for them
// while there is something to say.
TEST(StrudelViews, AShortWorkbenchShowsAOneLineStatusInstead) {
    English language(true);
    // The two heights on either side of the limit: at 360 the tabs and output are still there, at
    // 359 they are gone.
    for (const int h : {360, 359}) {
        SCOPED_TRACE(h);
        Bench bench(QSize(900, h));
        Scene& scene = *bench.scene;
        StrudelPanel3& panel = *bench.panel;
        const bool low = h < 360;
        EXPECT_EQ(Scene::searchVisible(scene.root(), QStringLiteral("strudel.tabs")) != nullptr, !low);
        EXPECT_EQ(Scene::searchVisible(scene.root(), QStringLiteral("strudel.output")) != nullptr, !low);
        EXPECT_EQ(Scene::searchVisible(scene.root(), QStringLiteral("strudel.status")) != nullptr, !low);

        // A failed preview leaves its message: the short workbench shows it on one line.
        panel.setCode("nope(\"c4\")");
        panel.preview();
        // The preview finishes in the background, so the message can be read only once the panel
        // is no longer busy.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.busy(); }, quillmar::testing::patience));
        ASSERT_NE(panel.status(), "");
        scene.settle(50);
        // After a failure the status is visible at both heights: inside the output area at 360,
        // and as the single line at 359, where it was hidden before there was anything to say.
        QQuickItem* status = Scene::searchVisible(scene.root(), QStringLiteral("strudel.status"));
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->property("text").toString().toStdString(), panel.message());
        if (low) save(scene.grab(), QStringLiteral("strudel-workbench-900x359-en-classic"));
    }
}

// Shows the panel built from a code text and a folder instead of a draft store, over a plain
// project without a written pattern. Both sizes are smaller than the workbench's, and the twelve
// pictures are taken after a preview has succeeded.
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
                // Started after the scene is mounted, so the view has to follow the panel through
                // busy to the finished result.
                panel.preview();
                ASSERT_TRUE(QTest::qWaitFor([&] { return !panel.busy(); }, quillmar::testing::patience));
                // A preview that failed also ends busy, so this is the check that a result for the
                // present code exists.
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

// Goes through the mount the window uses, which finds the workspace itself and is handed the desk
// but no panel. What the workspace publishes in the focus registry is then read from outside, as a
// menu would.
TEST(StrudelViews, TheWindowMountPublishesReturnAndLeavesTheSheet) {
    English language(true);
    quillmar::testing::TempFolder data;
    // Set before the scene is made, since the workbench opens a store of its own on mounting. It
    // then writes to the temporary folder and not to the user's data.
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data.path().string()));
    desk::Desk3 desk(linkedProject());
    // The strudel sheet is open from the start, so that its closing at the end can be seen.
    desk.setSheet(desk::Sheet3::strudel);
    Scene scene(QStringLiteral("Mount.qml"), {{QStringLiteral("desk"), QVariant::fromValue<QObject*>(&desk)}});
    scene.settle(150);
    auto* workspace = Scene::search(scene.root(), QStringLiteral("StrudelPanel3"));
    ASSERT_NE(workspace, nullptr);
    EXPECT_TRUE(workspace->property("workbench").toBool());
    // The window's own store is not there yet: the workbench loaded one over the desk's project.
    auto* panel = qobject_cast<StrudelPanel3*>(workspace->property("panel").value<QObject*>());
    ASSERT_NE(panel, nullptr);
    // The name comes from load: the desk's project carries a written pattern, and its source was
    // taken over as a draft.
    EXPECT_EQ(panel->drafts().name(), "Imported source copy");

    // The registry belongs to the window, so it outlives the hiding and showing of the workspace
    // below.
    auto* registry = frame::FocusRegistry3::of(&scene.view());
    // Hidden under the arrangement, the workspace offers neither its return nor its draft items.
    scene.root()->setProperty("shown", false);
    scene.settle(50);
    EXPECT_FALSE(registry->values().returnToArrangement);
    EXPECT_FALSE(registry->values().drafts);
    scene.root()->setProperty("shown", true);
    scene.settle(50);
    // Read again after showing, because the earlier values were published while the workspace was
    // hidden.
    const auto values = registry->values();
    ASSERT_TRUE(values.returnToArrangement);
    // Asserted before the next line looks into it.
    ASSERT_TRUE(values.drafts);
    EXPECT_EQ(values.drafts->undoTitle, "Undo draft action");
    // Calling the published function does what the back button does: with nothing unsaved it
    // leaves at once, and the desk has no sheet open any more.
    values.returnToArrangement();
    scene.settle(50);
    EXPECT_FALSE(desk.sheet().has_value());
}

}  // namespace
}  // namespace quillmar::patterns
