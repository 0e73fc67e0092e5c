/*
 * Drives the blueprint editor through real QML windows. Each test sets up a stage or a desk on
 * fakes, shows Host.qml with that object among its properties, sends mouse, touch, key or
 * accessibility input, and reads the result from the editor, the studio's song or the desk's
 * score. Items are found by object name among what is visible, so a null result also means "not
 * shown". The QML side gets plain pointers to the fakes, so these are declared before the window
 * and outlive it. Input takes effect through the event loop, which is why steps are followed by a
 * settle.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <memory>
#include <string>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "frame/FocusRegistry3.h"
#include "frame/ViewRegistry3.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "rigs/BlueprintCanvas3.h"
#include "rigs/BlueprintEditor3.h"
#include "stage/Studio.h"
#include "support/Screens.h"
#include "support/Patience.h"

namespace quillmar::rigs {
namespace {

// A stage of its own on a fake sound server, its sheet showing the blueprint.
struct StageOnFake {
    // The studio is given a pointer to the server, paths in the folder and the defaults. Members
    // are destroyed in reverse order, so it must stay last in order to go first.
    platform::FakeAudio server;
    platform::TemporaryFolder folder{"blueprint-view"};
    platform::MemoryDefaults defaults;
    std::unique_ptr<stage::Studio> studio;

    explicit StageOnFake(GuitarRig rig = GuitarRig::crunch()) {
        stage::StageEnvironment env;
        env.audio = &server;
        env.timer = false;
        env.ownershipFolder = folder.path() / "ownership";
        studio = std::make_unique<stage::Studio>(false, folder.path() / "stage", defaults, env);
        Song song;
        song.rig = std::move(rig);
        studio->setSong(song);
        // Opening the sheet here lets a test see it close: Done and Discard set it back to the
        // empty string.
        studio->setSheet("blueprint");
    }
};

// A window over Host.qml, which gets the skin, the view's name and its properties and exposes the
// view it made as `item`. That stays null when the host is not found, and the lookups below then
// return null rather than fail.
struct Shown {
    QQuickView view;
    QQuickItem* item = nullptr;

    Shown(const char* skin, const QString& name, const QVariantMap& props, int width, int height) {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(width, height);
        // setSource creates the root object, so its initial properties have to be in place before
        // that call.
        view.setInitialProperties({{QStringLiteral("skin"), QString::fromLatin1(skin)},
                                   {QStringLiteral("name"), name},
                                   {QStringLiteral("props"), props}});
        view.setSource(QUrl::fromLocalFile(QStringLiteral(QUILLMAR_RIGS_QML "/Host.qml")));
        // QML load errors become test failures with their own text, so a broken view is not seen
        // merely as a missing item.
        for (const auto& error : view.errors()) ADD_FAILURE() << error.toString().toStdString();
        view.show();
        settle(300);
        auto* host = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("host"));
        if (host) item = host->property("item").value<QQuickItem*>();
    }
    // qWait runs the event loop while it waits, so bindings, layout and queued input are handled;
    // a plain sleep would leave them pending.
    void settle(int ms = 120) { QTest::qWait(ms); }
    // The first visible item of that name under `from` (the view's item by default).
    QQuickItem* find(const QString& name, QQuickItem* from = nullptr) const {
        return search(from ? from : item, name);
    }
    // Depth first through the visual children. A hidden item ends its whole branch, so tests that
    // need an item while it is hidden use findChild instead.
    static QQuickItem* search(QQuickItem* at, const QString& name) {
        if (!at || !at->isVisible()) return nullptr;
        if (at->objectName() == name) return at;
        for (QQuickItem* child : at->childItems())
            if (QQuickItem* found = search(child, name)) return found;
        return nullptr;
    }
    // The view may be the blueprint itself or a sheet that holds one, as RigSheet3 does, so both
    // places are tried.
    QQuickItem* blueprint() const { return item && item->objectName() == QStringLiteral("Blueprint") ? item : find(QStringLiteral("Blueprint")); }
    BlueprintEditor3* editor() const {
        QQuickItem* b = blueprint();
        return b ? b->property("editor").value<BlueprintEditor3*>() : nullptr;
    }
    // QTest wants window coordinates, and the scene of a QQuickView has the same origin as its
    // window.
    QPoint centre(QQuickItem* target) const {
        return target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint();
    }
    void click(QQuickItem* target) {
        // A fatal assertion in a helper leaves only the helper: the test is marked failed but goes
        // on after the call.
        ASSERT_NE(target, nullptr);
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre(target));
        settle();
    }
    void drag(QPoint from, QPoint to, int steps = 8) {
        QTest::mousePress(&view, Qt::LeftButton, {}, from);
        for (int i = 1; i <= steps; ++i) {
            // Multiplying before dividing keeps rounding from adding up, and the last move lands
            // exactly on `to`. With 66 points in 11 steps, each move is 6 points. Going in small
            // moves lets the view tell a drag from a tap as it would with a real pointer.
            QTest::mouseMove(&view, from + (to - from) * i / steps);
            QTest::qWait(10);
        }
        QTest::mouseRelease(&view, Qt::LeftButton, {}, to);
        settle();
    }
};

// A project of one guitar track over a desk of fakes, its rig sheet open.
struct DeskOnFake {
    desk::testing::FakeDeskServices3 fakes;
    std::unique_ptr<desk::Desk3> desk;

    DeskOnFake() {
        document::Opus opus;
        // A track is added only when the new project has none, so front() below is valid either
        // way.
        if (opus.parts->empty()) opus.parts.edit().push_back(document::Part3{.id = Uuid::make()});
        opus.parts.edit().front().name = "Lead Guitar";
        opus.parts.edit().front().rig = GuitarRig::crunch();
        desk = std::make_unique<desk::Desk3>(opus.checked(), fakes.services());
        // The sheet starts open so that tests can see Done close it.
        desk->setSheet(desk::Sheet3::rig);
    }
    const GuitarRig& rig() const { return desk->session().current().score.parts->front().rig; }
};

// The sheet's stage plays on the process's sound server: a fake here.
struct FakeServer {
    std::shared_ptr<platform::AudioSystem> previous = platform::installAudioSystem(std::make_shared<platform::FakeAudio>());
    ~FakeServer() { platform::installAudioSystem(previous); }
};

// A null desk makes the editor work on the studio's song. Both pointers are wrapped as QObject*, a
// type QML can take from a variant.
QVariantMap stageProps(stage::Studio& studio) {
    return {{QStringLiteral("studio"), QVariant::fromValue<QObject*>(&studio)},
            {QStringLiteral("desk"), QVariant::fromValue<QObject*>(nullptr)}};
}

TEST(BlueprintView, IsRegisteredAndShowsTheRigOverTheStage) {
    EXPECT_TRUE(frame::ViewRegistry3::shared().has(QStringLiteral("Blueprint")));
    StageOnFake stage;
    Shown shown("candy", QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
    ASSERT_NE(shown.blueprint(), nullptr);
    BlueprintEditor3* editor = shown.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->rig(), GuitarRig::crunch());
    // A width above 0 shows that the canvas has passed its size on to the editor.
    EXPECT_GT(editor->viewport().width, 0);
    // The two ends of the rig are drawn as terminals and every other id as a pedal card, so this
    // loop proves that no node is left out of the picture.
    for (const std::string& key : editor->ids()) {
        const char* kind = key == "in" || key == "out" ? "terminal." : "card.";
        EXPECT_NE(shown.find(QString::fromLatin1(kind) + QString::fromStdString(key)), nullptr) << key;
    }
}

TEST(RigSheetView, HostsTheRigEditorOverItsOwnStage) {
    EXPECT_TRUE(frame::ViewRegistry3::shared().has(QStringLiteral("RigSheet3")));
    FakeServer server;
    for (const char* skin : {"classic", "rose"}) {
        for (const bool english : {false, true}) {
            testing::English language(english);
            DeskOnFake fake;
            Shown shown(skin, QStringLiteral("RigSheet3"), {{QStringLiteral("desk"), QVariant::fromValue<QObject*>(fake.desk.get())}},
                        1000, 640);
            ASSERT_NE(shown.item, nullptr);
            EXPECT_EQ(shown.item->objectName(), QStringLiteral("RigSheet3"));
            ASSERT_NE(shown.blueprint(), nullptr);
            BlueprintEditor3* editor = shown.editor();
            ASSERT_NE(editor, nullptr);
            // The editor works on the desk's track, apart from the sheet's own stage.
            EXPECT_EQ(editor->rig(), fake.rig());
            EXPECT_TRUE(std::holds_alternative<RigSession3::Score>(editor->session().target));
            EXPECT_NE(shown.item->property("stage").value<QObject*>(), nullptr);
            quillmar::testing::save(shown.view.grabWindow(), QStringLiteral("rig-sheet-%1-%2").arg(QString::fromLatin1(skin),
                                                                                                  english ? QStringLiteral("en") : QStringLiteral("zh")));
            // Done without a change closes the sheet and writes nothing.
            const auto revision = fake.desk->session().scoreRevision();
            shown.click(shown.find(QStringLiteral("blueprint.done")));
            EXPECT_FALSE(fake.desk->sheet().has_value());
            EXPECT_EQ(fake.desk->session().scoreRevision(), revision);
        }
    }
}

TEST(RigSheetView, DoneAppliesTheEditAsOneProjectStep) {
    FakeServer server;
    DeskOnFake fake;
    Shown shown("candy", QStringLiteral("RigSheet3"), {{QStringLiteral("desk"), QVariant::fromValue<QObject*>(fake.desk.get())}}, 1180, 740);
    BlueprintEditor3* editor = shown.editor();
    ASSERT_NE(editor, nullptr);
    shown.click(shown.find(QStringLiteral("blueprint.bypass")));
    EXPECT_TRUE(editor->rig().bypass);
    const QString first = QString::fromStdString(editor->rig().pedals.front().name());
    // Cards share the name of their power button, so the search starts at the first pedal's card
    // and cannot pick another pedal's button.
    shown.click(shown.find(QStringLiteral("card.power"), shown.find(QStringLiteral("card.") + first)));
    EXPECT_FALSE(editor->rig().pedals.front().on);
    // The clicks have changed the draft alone; the desk's track keeps its rig until Done.
    EXPECT_FALSE(fake.rig().bypass);
    shown.click(shown.find(QStringLiteral("blueprint.done")));
    EXPECT_FALSE(fake.desk->sheet().has_value());
    EXPECT_TRUE(fake.rig().bypass);
    EXPECT_FALSE(fake.rig().pedals.front().on);
    EXPECT_EQ(fake.desk->session().commands().undoAction(), document::StudioAction3::rig);
    // One undo brings back both the bypass and the pedal's switch, so the two draft edits reached
    // the project as one step.
    fake.desk->history(false);
    EXPECT_EQ(fake.rig(), GuitarRig::crunch());
}

TEST(BlueprintView, PublishesItsHistoryToTheEditMenu) {
    StageOnFake stage;
    // Set before the window is built, as the titles checked below are the English ones.
    stage.studio->setEnMode(true);
    Shown shown("candy", QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
    BlueprintEditor3* editor = shown.editor();
    ASSERT_NE(editor, nullptr);
    // Read from the registry again at each call, so that a check after an edit sees what the view
    // publishes now and not a value kept from before.
    auto graph = [&] { return frame::FocusRegistry3::of(&shown.view)->values().graph; };
    ASSERT_TRUE(graph());
    EXPECT_EQ(graph()->undoTitle, "Undo blueprint edit");
    EXPECT_EQ(graph()->redoTitle, "Redo blueprint edit");
    EXPECT_FALSE(graph()->canUndo);
    editor->toggleBypass();
    ASSERT_TRUE(graph()->canUndo);
    // This undo goes through the published entry, as the Edit menu's would, and has to reach the
    // editor's own history.
    graph()->step(false);
    EXPECT_FALSE(editor->rig().bypass);
    EXPECT_TRUE(graph()->canRedo);
    EXPECT_EQ(editor->historyFeedback()->undo(), 1);
}

TEST(BlueprintView, DoneOnTheStageIsOneStageStepAndARecordingRefuses) {
    StageOnFake stage;
    {
        // The block destroys this window before the sheet is opened again for the next ones.
        Shown shown("sky", QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
        shown.click(shown.find(QStringLiteral("blueprint.bypass")));
        shown.click(shown.find(QStringLiteral("blueprint.done")));
        EXPECT_EQ(stage.studio->sheet(), "");
        EXPECT_TRUE(stage.studio->song().rig.bypass);
        EXPECT_EQ(stage.studio->stageUndoAction(), document::StudioAction3::rig);
        stage.studio->moveHistory(false);
        EXPECT_EQ(stage.studio->song().rig, GuitarRig::crunch());
    }
    for (const bool english : {false, true}) {
        testing::English language(english);
        stage.studio->setSheet("blueprint");
        stage.studio->setEnMode(english);
        Shown shown("classic", QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
        shown.click(shown.find(QStringLiteral("blueprint.bypass")));
        // Recording begins after the draft has changed, so Done has something to write and the
        // stage refuses it.
        stage.studio->setRec(true);
        shown.click(shown.find(QStringLiteral("blueprint.done")));
        // findChild also returns hidden items. The pointer is kept to check later that the alert
        // has gone, where find would just return null.
        auto* failure = shown.view.rootObject()->findChild<QQuickItem*>(QStringLiteral("blueprint.failure"));
        ASSERT_NE(failure, nullptr);
        EXPECT_TRUE(failure->isVisible());
        EXPECT_EQ(failure->property("text").toString(),
                  english ? QStringLiteral("The project changed. Your draft is still open. Review it before discarding.")
                          : QStringLiteral("工程已更改，蓝图草稿仍在。请检查后再决定是否放弃。"));
        // The sheet stays open after a refusal; closing it would lose the draft.
        EXPECT_EQ(stage.studio->sheet(), "blueprint");
        quillmar::testing::save(shown.view.grabWindow(), QStringLiteral("blueprint-alert-classic-%1").arg(english ? "en" : "zh"));
        // Keep editing: the draft stays.
        auto* keep = shown.view.rootObject()->findChild<QQuickItem*>(QStringLiteral("blueprint.keep"));
        shown.click(keep);
        EXPECT_TRUE(shown.editor()->rig().bypass);
        EXPECT_FALSE(failure->isVisible());
        // Discard: the sheet closes and the stage keeps its rig.
        shown.click(shown.find(QStringLiteral("blueprint.done")));
        shown.click(shown.view.rootObject()->findChild<QQuickItem*>(QStringLiteral("blueprint.discard")));
        EXPECT_EQ(stage.studio->sheet(), "");
        EXPECT_FALSE(stage.studio->song().rig.bypass);
        // The studio is shared by both languages, so the flag is cleared for the next round.
        stage.studio->setRec(false);
    }
}

TEST(BlueprintView, JacksJoinByDragOrTwoTapsAndAShortDragIsATap) {
    // One pedal and no cables of its own give the default chain in → delay → out. A cable in → out
    // is therefore new, and joining it makes three.
    GuitarRig rig;
    rig.pedals.push_back(Pedal::make(EffectKind::delay));
    StageOnFake stage(rig);
    stage.studio->setEnMode(false);
    Shown shown("candy", QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
    BlueprintEditor3* editor = shown.editor();
    ASSERT_NE(editor, nullptr);
    auto* from = shown.find(QStringLiteral("jack.in.send"));
    auto* to = shown.find(QStringLiteral("jack.out.receive"));
    ASSERT_TRUE(from && to);
    // Dropped 20 points beside the output's input: caught.
    shown.drag(shown.centre(from), shown.centre(to) + QPoint(0, 20));
    ASSERT_TRUE(editor->rig().links);
    EXPECT_EQ(editor->rig().links->size(), 3u);
    // Undo returns the links to unset, not to a written list of the two default cables.
    shown.click(shown.find(QStringLiteral("blueprint.undo")));
    EXPECT_FALSE(editor->rig().links);
    // Dropped in the open: nothing, nothing picked.
    shown.drag(shown.centre(from), shown.centre(to) + QPoint(0, 60));
    EXPECT_FALSE(editor->rig().links);
    // A drag that misses must not fall back to a tap, which would leave the first jack picked and
    // waiting for a partner.
    EXPECT_FALSE(editor->pickedJack());
    // Three points of movement is still a tap: the jack is picked, the footer prompts.
    shown.drag(shown.centre(from), shown.centre(from) + QPoint(3, 0), 3);
    EXPECT_EQ(editor->pickedJack(), (Jack{"in", true}));
    EXPECT_NE(shown.find(QStringLiteral("blueprint.cancel")), nullptr);
    // With a jack already picked, a tap on a second one joins the two, giving the same three
    // cables as the drag did.
    shown.click(shown.find(QStringLiteral("jack.out.receive")));
    ASSERT_TRUE(editor->rig().links);
    EXPECT_EQ(editor->rig().links->size(), 3u);
    // A second join of the same pair is refused with the notice in the footer.
    shown.click(shown.find(QStringLiteral("jack.in.send")));
    shown.click(shown.find(QStringLiteral("jack.out.receive")));
    // The cable in → out exists from the two taps above, so this attempt is a duplicate and the
    // footer says so.
    auto* status = shown.find(QStringLiteral("blueprint.status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->property("text").toString(), QStringLiteral("无法连接，请检查重复线或反馈回路。"));
    // Accessible names and values of a jack.
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(shown.find(QStringLiteral("jack.out.receive")));
    ASSERT_NE(a, nullptr);
    // The accessible name joins the node's label and the jack's side, and the description tells
    // whether a cable is attached.
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("输出 输入"));
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("已连接"));
}

TEST(BlueprintView, ATapNearACableSelectsItAndTheFooterFollowsTheCanvasWidth) {
    // A rig without pedals has the single cable in → out, so the middle of the canvas holds
    // nothing else to hit.
    StageOnFake stage(GuitarRig{});
    // The two widths stand on either side of the footer's limit. The canvas is 16 points narrower
    // than the window: 735 leaves 719 and folds the cable tools into one button, while 736 leaves
    // 720 and shows the cut button itself.
    for (const int width : {735, 736}) {
        Shown shown("candy", QStringLiteral("Blueprint"), stageProps(*stage.studio), width, 740);
        BlueprintEditor3* editor = shown.editor();
        ASSERT_NE(editor, nullptr);
        EXPECT_DOUBLE_EQ(editor->viewport().width, width - 16);
        auto* graph = shown.find(QStringLiteral("blueprint.graph"));
        // Halfway between the two ports. The click lands 10 points below it and still selects the
        // cable; the later one, 120 points below, counts as empty canvas.
        const QPointF mid = (editor->port({"in", true}) + editor->port({"out", false})) / 2;
        const QPoint at = graph->mapToScene(mid + QPointF(0, 10)).toPoint();
        QTest::mouseClick(&shown.view, Qt::LeftButton, {}, at);
        shown.settle();
        ASSERT_TRUE(editor->edge());
        // Each comparison is true for one width and false for the other, so the folded and the
        // open tools are never both accepted.
        EXPECT_EQ(shown.find(QStringLiteral("blueprint.cableTools")) != nullptr, width == 735);
        EXPECT_EQ(shown.find(QStringLiteral("blueprint.cut")) != nullptr, width == 736);
        auto* readout = shown.find(QStringLiteral("blueprint.gainText"));
        ASSERT_NE(readout, nullptr);
        // An untouched cable reads 0 dB, written with its sign and one decimal.
        EXPECT_EQ(readout->property("text").toString(), QStringLiteral("+0.0 dB"));
        // A tap on empty canvas deselects.
        QTest::mouseClick(&shown.view, Qt::LeftButton, {}, graph->mapToScene(mid + QPointF(0, 120)).toPoint());
        shown.settle();
        EXPECT_FALSE(editor->edge());
        editor->magnify(1);
        editor->leave();
    }
}

// Opens the blueprint's focus menu by its button: the open menu and its first entry ("Select cable").
void openFocusMenu(Shown& shown, QObject*& menu, QQuickItem*& entry) {
    QQuickItem* button = shown.find(QStringLiteral("blueprint.focusMenu"));
    ASSERT_NE(button, nullptr);
    shown.click(button);
    menu = button->property("menu").value<QObject*>();
    ASSERT_NE(menu, nullptr);
    // Opening may be animated, so the entry is read only once the menu reports itself open.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->property("opened").toBool(); }, quillmar::testing::patience));
    // The menu is a QML type without a public C++ class, so its itemAt is called by name. It
    // returns the first entry even when that is hidden, which the callers rely on.
    QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, 0));
    ASSERT_NE(entry, nullptr);
}

// The focus menu offers "Select cable" only while the rig has a cable: a rig whose cables were all
// removed lists its nodes alone, and the default chain's cables are there to choose.
TEST(BlueprintView, TheFocusMenuOffersCablesOnlyWhenThereAreAny) {
    FakeServer server;
    testing::English language(false);
    for (const bool cables : {true, false}) {
        SCOPED_TRACE(cables ? "default chain" : "no cable");
        GuitarRig rig = GuitarRig::crunch();
        // An empty list is a rig without cables, whereas unset links would stand for the default
        // chain.
        if (!cables) rig.links = std::vector<Cable>{};
        StageOnFake stage(rig);
        Shown shown("candy", QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
        ASSERT_NE(shown.editor(), nullptr);
        QObject* menu = nullptr;
        QQuickItem* entry = nullptr;
        ASSERT_NO_FATAL_FAILURE(openFocusMenu(shown, menu, entry));
        EXPECT_EQ(entry->property("text").toString(), QStringLiteral("选择连线"));
        EXPECT_EQ(entry->isVisible(), cables);
        // The height is checked apart from visibility, because a hidden entry that kept its height
        // would leave a gap in the menu.
        EXPECT_EQ(entry->height() > 0, cables);
        // Escape closes the menu before the window is destroyed at the end of the round.
        QTest::keyClick(&shown.view, Qt::Key_Escape);
        shown.settle();
    }
}

// Cutting the cables one by one down to none takes "Select cable" out of the menu with the last one.
TEST(BlueprintView, TheFocusMenuDropsSelectCableWithTheLastCableCut) {
    FakeServer server;
    testing::English language(false);
    StageOnFake stage(GuitarRig::crunch());
    Shown shown("candy", QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
    BlueprintEditor3* editor = shown.editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(editor->cableRoutes().isEmpty());
    // Index 0 is valid as long as a cable is left, however the others move up after a cut. The
    // guard ends the loop after 40 rounds if a cut removes nothing, and the assertion below then
    // reports it.
    for (int guard = 0; guard < 40 && !editor->cableRoutes().isEmpty(); ++guard) {
        editor->selectCable(0);
        editor->cut();
        shown.settle();
    }
    ASSERT_TRUE(editor->cableRoutes().isEmpty()) << "the cables do not all go";
    QObject* menu = nullptr;
    QQuickItem* entry = nullptr;
    ASSERT_NO_FATAL_FAILURE(openFocusMenu(shown, menu, entry));
    EXPECT_FALSE(entry->isVisible()) << "the menu still offers Select cable with no cable";
    EXPECT_EQ(entry->height(), 0);
    auto* cables = menu->findChild<QObject*>(QStringLiteral("blueprint.cableMenu"));
    if (cables) {
        EXPECT_EQ(cables->property("count").toInt(), 0) << "a cut cable stays in the submenu";
    }
    QTest::keyClick(&shown.view, Qt::Key_Escape);
    shown.settle();
}

// A full turn of the dial, 0 to 1, takes 132 points. Dragging 66 points up adds 66 / 132 = 0.5,
// which takes the first value from 0.25 to 0.75. All three values start away from 0.5, so the
// reset to it can be seen.
TEST(BlueprintView, ADialTravels132PointsAndADoubleClickResets) {
    GuitarRig rig;
    rig.pedals.push_back(Pedal::make(EffectKind::eq));
    rig.pedals.front().values = {0.25, 0.25, 0.25};
    StageOnFake stage(rig);
    Shown shown("classic", QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
    BlueprintEditor3* editor = shown.editor();
    ASSERT_NE(editor, nullptr);
    const QString key = QString::fromStdString(editor->rig().pedals.front().name());
    // The dials belong to the open card, so the pedal's title is clicked first to open it.
    shown.click(shown.find(QStringLiteral("card.title"), shown.find(QStringLiteral("card.") + key)));
    auto* dial = shown.find(QStringLiteral("dial.0"));
    ASSERT_NE(dial, nullptr);
    shown.drag(shown.centre(dial), shown.centre(dial) - QPoint(0, 66), 11);
    EXPECT_NEAR(editor->knob(key, 0), 0.75, 1e-9);
    // The drag sends many moves, yet they make one undo step.
    EXPECT_EQ(editor->session().history.ledger.past.size(), 1u);
    QTest::mouseDClick(&shown.view, Qt::LeftButton, {}, shown.centre(dial));
    shown.settle();
    EXPECT_DOUBLE_EQ(editor->knob(key, 0), 0.5);
    // The dial's accessibility steps, each an undo step of its own; nothing beyond the end.
    editor->setKnob(key, 1, 0.995);
    // Counted after setKnob, so that only the accessibility actions are measured.
    const auto steps = editor->session().history.ledger.past.size();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(shown.find(QStringLiteral("patchDial.1")));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->actionInterface(), nullptr);
    EXPECT_EQ(a->text(QAccessible::Name), editor->label(key) + QStringLiteral(" ") + editor->knobLabel(key, 1));
    for (int i = 0; i < 2; ++i) a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_DOUBLE_EQ(editor->knob(key, 1), 1.0);
    EXPECT_EQ(editor->session().history.ledger.past.size(), steps + 1);
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(editor->session().history.ledger.past.size(), steps + 1);
}

TEST(BlueprintView, TheFullScreenButtonSpeaksTheInterfaceLanguageAndZooms) {
    StageOnFake stage;
    for (const bool english : {false, true}) {
        testing::English language(english);
        Shown shown("candy", QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
        auto* button = shown.find(QStringLiteral("windowZoom"));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->height(), 30);
        EXPECT_EQ(button->property("symbol").toString(), QStringLiteral("arrow.up.left.and.arrow.down.right"));
        EXPECT_FALSE(button->property("on").toBool());
        // The button shows a symbol and no text, so the accessible name checked below is the only
        // wording it has.
        EXPECT_EQ(button->property("text").toString(), QString());
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->text(QAccessible::Name), english ? QStringLiteral("Toggle full screen") : QStringLiteral("切换全屏"));
        shown.view.requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&shown.view, quillmar::testing::patience)) << "the blueprint never became active";
        shown.click(button);
        // Window states are flags that can be set together, so the full-screen bit is tested and
        // not the whole value.
        EXPECT_TRUE(shown.view.windowStates() & Qt::WindowFullScreen);
        // Full screen is left again before the next language opens its own window.
        shown.view.showNormal();
    }
}

TEST(BlueprintView, TheLayersSwitchAtZoomOneAndTheGridHasAFloor) {
    // Zoom 0.1 is a twentieth of zoom 2, where the step is 44. In proportion it would be 2.2, but
    // the floor holds it at 8 so that the grid does not close up.
    EXPECT_DOUBLE_EQ(BlueprintCanvas3::gridStep(0.1), 8);
    EXPECT_DOUBLE_EQ(BlueprintCanvas3::gridStep(2), 44);
    StageOnFake stage;
    Shown shown("candy", QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
    BlueprintEditor3* editor = shown.editor();
    editor->setReduced(true);
    // Just under 1 is enough to change layers: the overview tiles appear and the jacks are gone.
    editor->magnify(0.99);
    shown.settle();
    EXPECT_NE(shown.find(QStringLiteral("overview.out")), nullptr);
    EXPECT_EQ(shown.find(QStringLiteral("jack.out.receive")), nullptr);
    // A tile flies the camera to its node, back on the editing layer.
    shown.click(shown.find(QStringLiteral("overview.out")));
    // A time far ahead ends the camera's flight at once, however long it would take, so the zoom
    // below is its final value.
    editor->tick(1e12);
    shown.settle();
    EXPECT_DOUBLE_EQ(editor->zoom(), 1.5);
    EXPECT_EQ(editor->focusedNode(), "out");
    EXPECT_NE(shown.find(QStringLiteral("jack.out.receive")), nullptr);
    EXPECT_EQ(shown.find(QStringLiteral("overview.out")), nullptr);
    editor->magnify(1);
    editor->leave();
}

TEST(BlueprintView, APinchZoomsAboutItsAnchor) {
    // Without pedals only the two terminals are drawn, which leaves empty canvas below them for
    // the fingers.
    StageOnFake stage(GuitarRig{});
    Shown shown("candy", QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
    BlueprintEditor3* editor = shown.editor();
    ASSERT_NE(editor, nullptr);
    auto* graph = shown.find(QStringLiteral("blueprint.graph"));
    const double before = editor->zoom();
    // Below the terminals, on empty canvas.
    const QPointF anchor(graph->width() / 2 + 40, graph->height() / 2 + 150);
    // A world point is drawn at pan + world × zoom. This solves for the world point under the
    // anchor before the pinch, and the last checks put it back through the same formula with the
    // new pan and zoom.
    const QPointF world((anchor.x() - editor->panX()) / before, (anchor.y() - editor->panY()) / before);
    // Static, so that the touch device is made once and kept for the life of the process.
    static QPointingDevice* touch = QTest::createTouchDevice();
    const QPoint centre = graph->mapToScene(anchor).toPoint();
    // The fingers start 40 points to either side of the anchor and end 80 to either side, so their
    // distance doubles from 80 to 160 while the middle stays on the anchor.
    QTest::touchEvent(&shown.view, touch).press(0, centre - QPoint(40, 0)).press(1, centre + QPoint(40, 0));
    for (int i = 1; i <= 10; ++i) {
        QTest::touchEvent(&shown.view, touch).move(0, centre - QPoint(40 + 4 * i, 0)).move(1, centre + QPoint(40 + 4 * i, 0));
        QTest::qWait(15);
    }
    QTest::touchEvent(&shown.view, touch).release(0, centre - QPoint(80, 0)).release(1, centre + QPoint(80, 0));
    shown.settle();
    // The full spread would double the zoom. Asking for 1.5 times leaves room for movement used up
    // before the gesture is recognised.
    EXPECT_GT(editor->zoom(), before * 1.5);
    EXPECT_TRUE(editor->manualView());
    // The world point under the fingers stays under them.
    EXPECT_NEAR(editor->panX() + world.x() * editor->zoom(), anchor.x(), 2);
    EXPECT_NEAR(editor->panY() + world.y() * editor->zoom(), anchor.y(), 2);
    editor->magnify(1);
    editor->leave();
}

// Every look the editor has: overview, cards open with a cable selected, and the folded toolbar, in
// three skins and both languages.
TEST(BlueprintView, ScreensInEverySkinAndLanguage) {
    for (const char* skin : {"classic", "candy", "sky"}) {
        for (const bool english : {false, true}) {
            // The parallel rig has a second pedal and a second cable, which the steps below open
            // by index 1.
            StageOnFake stage(GuitarRig::parallel());
            stage.studio->setEnMode(english);
            testing::English language(english);
            const QString suffix = QStringLiteral("%1-%2").arg(QString::fromLatin1(skin), english ? QStringLiteral("en") : QStringLiteral("zh"));
            {
                Shown shown(skin, QStringLiteral("Blueprint"), stageProps(*stage.studio), 1180, 740);
                BlueprintEditor3* editor = shown.editor();
                ASSERT_NE(editor, nullptr);
                editor->setReduced(true);
                // Well under 1, so the overview layer is drawn: the tile for "in" is there and its
                // terminal is not.
                editor->magnify(0.5);
                shown.settle();
                EXPECT_NE(shown.find(QStringLiteral("overview.in")), nullptr);
                EXPECT_EQ(shown.find(QStringLiteral("terminal.in")), nullptr);
                const QImage overview = shown.view.grabWindow();
                // A blank or failed rendering would have only a few colours, so this catches an
                // empty picture without comparing images.
                EXPECT_GT(quillmar::testing::colours(overview), 20);
                quillmar::testing::save(overview, QStringLiteral("blueprint-overview-") + suffix);
                // Back above 1 for the editing layer, since cards and their dials are shown only
                // there.
                editor->magnify(1.5);
                editor->select(QString::fromStdString(editor->rig().pedals[1].name()));
                shown.settle();
                EXPECT_NE(shown.find(QStringLiteral("terminal.in")), nullptr);
                EXPECT_NE(shown.find(QStringLiteral("dial.0")), nullptr);
                quillmar::testing::save(shown.view.grabWindow(), QStringLiteral("blueprint-open-") + suffix);
                // A selected cable closes the card and shows its controls.
                editor->selectCable(1);
                shown.settle();
                EXPECT_EQ(shown.find(QStringLiteral("dial.0")), nullptr);
                EXPECT_NE(shown.find(QStringLiteral("blueprint.gain")), nullptr);
                EXPECT_NE(shown.find(QStringLiteral("blueprint.cut")), nullptr);
                quillmar::testing::save(shown.view.grabWindow(), QStringLiteral("blueprint-cable-") + suffix);
                editor->magnify(1);
                editor->leave();
            }
            // The wide window is gone by now, so the stage has one view at a time.
            Shown narrow(skin, QStringLiteral("Blueprint"), stageProps(*stage.studio), 560, 620);
            ASSERT_NE(narrow.blueprint(), nullptr);
            // At 560 points the toolbar folds: `tools` reads 3, the layout button stays in the bar
            // and redo leaves it.
            EXPECT_EQ(narrow.blueprint()->property("tools").toInt(), 3);
            EXPECT_NE(narrow.find(QStringLiteral("blueprint.layout")), nullptr);
            EXPECT_EQ(narrow.find(QStringLiteral("blueprint.redo")), nullptr);
            quillmar::testing::save(narrow.view.grabWindow(), QStringLiteral("blueprint-folded-") + suffix);
        }
    }
}

}  // namespace
}  // namespace quillmar::rigs
