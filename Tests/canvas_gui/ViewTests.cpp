// The canvas as the routing window hosts it, offscreen: cables dragged and tapped with the mouse, clicks
// that step through overlapping cables, card controls, hover, focus and Escape, and screenshots of a
// fixture patch in every skin, both looks and both languages.
#include <QQuickItem>
#include <QTest>

#include "Fixture.h"
#include "frame_gui/Scene.h"
#include "support/Screens.h"

namespace quillmar::canvas::testing {
namespace {

using quillmar::testing::Scene;

// The index counts from zero while labels count from one: input(0) shows as "IN 1" in the cable
// menu tested below.
const LoopSource3 in0 = LoopSource3::input(0);
const LoopSource3 in1 = LoopSource3::input(1);

// Call build() or edit the session first, then show(), then use the helpers, which all need a live
// scene. canvas and board are borrowed from the scene, so they go stale when show() runs again or
// the scene is reset. The scene is a member here and the session comes from the base class, so the
// scene is destroyed first and QML never outlives the session it was handed.
struct CanvasView : SessionFixture {
    std::unique_ptr<Scene> scene;
    LoopCanvasModel3* canvas = nullptr;
    QQuickItem* board = nullptr;

    // Returns void because the ASSERT macros return from the function they stand in. On a second
    // call the new scene is built before the assignment destroys the old one, so both exist for a
    // moment.
    void show(bool standalone, const char* skin = "candy") {
        scene = std::make_unique<Scene>("CanvasSheet.qml",
                                        QVariantMap{{"session", QVariant::fromValue<QObject*>(session.get())},
                                                    {"standalone", standalone},
                                                    {"skin", QString::fromLatin1(skin)}});
        QQuickItem* view = scene->find("LoopCanvas3");
        ASSERT_NE(view, nullptr);
        canvas = qvariant_cast<LoopCanvasModel3*>(view->property("model"));
        ASSERT_NE(canvas, nullptr);
        board = scene->find("canvas.board");
        ASSERT_NE(board, nullptr);
        scene->settle();
    }
    // A board point in window coordinates.
    QPoint window(Point p) const { return board->mapToScene(QPointF(p.x, p.y)).toPoint(); }
    // Gives board coordinates, so pass the result through window() before sending mouse events.
    // The lookup is dereferenced unchecked: the pin must belong to a source or bus that is on the
    // canvas.
    Point socketPoint(const LoopPin3& pin) const { return *canvas->layout().socket(pin); }
    QQuickWindow* win() { return &scene->view(); }
    void click(Point p, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(win(), button, Qt::NoModifier, window(p));
        scene->settle(20);
    }
    // Null means that nothing visible under the item has that name. Tests use this both to find a
    // control and to prove that one is gone.
    QQuickItem* named(QQuickItem* under, const char* name) { return Scene::searchVisible(under, QString::fromLatin1(name)); }
    // As a person clicks: the pointer arrives first, so menus see it hover before the press.
    void clickItem(QQuickItem* item) {
        ASSERT_NE(item, nullptr);
        // Aims at the middle of the item, mapped through the scene, so it also works for items in
        // popups that lie outside the board.
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseMove(win(), at);
        scene->settle(20);
        QTest::mouseClick(win(), Qt::LeftButton, Qt::NoModifier, at);
        scene->settle(20);
    }
};

TEST_F(CanvasView, DraggingFromASocketToABusConnects) {
    build({in0, in1}, {});
    show(true);
    // The target is the second bus, so that a cable which merely went to the first one would fail
    // the checks at the end.
    const Point from = socketPoint(LoopPin3::source(in0)), to = socketPoint(LoopPin3::bus(bus(1)));
    QTest::mousePress(win(), Qt::LeftButton, Qt::NoModifier, window(from));
    // Moves in ten equal steps instead of one jump. From x 100 to x 300 the first step lands on
    // 120 and the tenth exactly on 300, the point where the button is then released.
    for (int k = 1; k <= 10; ++k)
        QTest::mouseMove(win(), window({from.x + (to.x - from.x) * k / 10, from.y + (to.y - from.y) * k / 10}));
    // The button is still held here: the dragging state and the picture must be taken before the
    // release ends the drag.
    scene->settle(20);
    EXPECT_TRUE(canvas->dragging());
    EXPECT_TRUE(board->hasActiveFocus()) << "a drag takes focus";
    quillmar::testing::save(scene->grab(), "canvas-candy-drag");
    QTest::mouseRelease(win(), Qt::LeftButton, Qt::NoModifier, window(to));
    scene->settle(20);
    EXPECT_FALSE(canvas->dragging());
    EXPECT_TRUE(cabled(in0, 1));
    EXPECT_FALSE(cabled(in0, 0));
}

TEST_F(CanvasView, TappingTwoSocketsConnectsAndEscapeDisarms) {
    build({in0, in1}, {});
    show(true);
    click(socketPoint(LoopPin3::source(in1)));
    EXPECT_EQ(canvas->armed(), LoopPin3::source(in1));
    // Escape is sent to the window and reaches whichever item has focus, so the tap must have
    // given focus to the board for the next key to work.
    EXPECT_TRUE(board->hasActiveFocus());
    quillmar::testing::save(scene->grab(), "canvas-candy-armed");
    QTest::keyClick(win(), Qt::Key_Escape);
    EXPECT_FALSE(canvas->armed());
    // Escape dropped the first tap, so the source has to be armed again before the bus tap can
    // complete a cable.
    click(socketPoint(LoopPin3::source(in1)));
    click(socketPoint(LoopPin3::bus(bus(0))));
    EXPECT_TRUE(cabled(in1, 0));
    // A new cable goes to the end of the list and becomes the selection, which is what the next
    // Escape has to clear.
    EXPECT_EQ(session->selected(), patch().cables.back().id);
    // Escape clears the selection, then has nothing left to do.
    QTest::keyClick(win(), Qt::Key_Escape);
    EXPECT_FALSE(session->selected());
    // Called directly because the return value, false when there was nothing to cancel, cannot be
    // seen through a key press.
    EXPECT_FALSE(canvas->escape());
}

TEST_F(CanvasView, RightClickOnASocketListsItsCablesAndChoosingSelects) {
    build({in0}, {{in0, 0}, {in0, 1}});
    show(true);
    // Arms a bus first, so the right click has something to disturb: if it counted as a tap, the
    // armed pin would change.
    click(socketPoint(LoopPin3::bus(bus(1))));
    ASSERT_TRUE(canvas->armed());
    const Point s = socketPoint(LoopPin3::source(in0));
    QTest::mouseMove(win(), window(s));
    QTest::mouseClick(win(), Qt::RightButton, Qt::NoModifier, window(s));
    // A longer wait than after a plain click, to give the menu time to open before its items are
    // counted.
    scene->settle(200);
    EXPECT_EQ(canvas->armed(), LoopPin3::bus(bus(1))) << "a right click is no tap";
    QList<QQuickItem*> items;
    // A std::function because the lambda calls itself. It stops at invisible items, so entries of
    // closed menus are not counted.
    std::function<void(QQuickItem*)> collect = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (item->inherits("QQuickMenuItem")) items.push_back(item);
        for (auto* child : item->childItems()) collect(child);
    };
    // Starts from the window's content item, not the board, because Qt Quick places popups in an
    // overlay outside the item that opened them.
    collect(win()->contentItem());
    ASSERT_EQ(items.size(), 2);
    // Menu rows follow cable order, so row 1 stands for cables[1], the one into the second bus.
    EXPECT_EQ(items[1]->property("text").toString(), QString::fromUtf8("IN 1 · FL → Mix 2"));
    clickItem(items[1]);
    EXPECT_EQ(session->selected(), patch().cables[1].id);
    EXPECT_FALSE(canvas->armed());
}

TEST_F(CanvasView, ClicksStepThroughOverlappingCables) {
    build({in0, in1}, {{in0, 0}, {in1, 0}});
    show(false);
    // Beside the shared bus socket, just outside its hit area, the two cables overlap.
    const Point b = socketPoint(LoopPin3::bus(bus(0)));
    const auto a = *canvas->layout().path(patch().cables[0]), c = *canvas->layout().path(patch().cables[1]);
    std::optional<Point> found;
    // Scans leftwards from the socket, 44 horizontal steps (18 to 39.5) by 25 vertical ones (-3 to
    // 3), and stops at the first point that lies on both cables. The steps are exact in binary, so
    // dy really reaches 3. Searching for the point keeps the test independent of the exact curve.
    for (double dx = 18; dx < 40 && !found; dx += 0.5)
        for (double dy = -3; dy <= 3 && !found; dy += 0.25) {
            const Point p{b.x - dx, b.y + dy};
            if (strokeContains(a, 4, p) && strokeContains(c, 4, p)) found = p;
        }
    ASSERT_TRUE(found);
    const Point spot = *found;
    // Three clicks on one unchanged point must give cable 1, then 0, then 1 again: each click goes
    // one cable down and wraps round at the end.
    click(spot);
    const auto first = session->selected();
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, patch().cables[1].id) << "the later cable first";
    click(spot);
    EXPECT_EQ(session->selected(), patch().cables[0].id);
    click(spot);
    EXPECT_EQ(session->selected(), patch().cables[1].id);
    // A point at mid-width near the top edge, clear of cards and cables, where a click drops the
    // selection.
    click({canvas->boardWidth() / 2, 4});
    EXPECT_FALSE(session->selected());
}

TEST_F(CanvasView, CardControlsTrimMuteRecordAndRemove) {
    build({in0}, {{in0, 0}});
    show(true);
    QQuickItem* card = scene->find("canvas.source.0");
    clickItem(named(card, "canvas.mute"));
    EXPECT_TRUE(patch().mix(in0).muted);
    clickItem(named(card, "canvas.reset"));
    EXPECT_EQ(patch().mix(in0).gainDB, 0);
    QQuickItem* second = scene->find("canvas.bus.1");
    clickItem(named(second, "canvas.record"));
    // Opposite to mute: one click must leave record off, while the mute click below must leave
    // mute on.
    EXPECT_FALSE(patch().buses[1].record);
    clickItem(named(second, "canvas.mute"));
    EXPECT_TRUE(patch().buses[1].muted);
    clickItem(named(second, "canvas.removeBus"));
    EXPECT_EQ(patch().buses.size(), 1u);
    // The remaining card needs a further pass to redraw without its remove button before the
    // button is looked up.
    scene->settle();
    EXPECT_EQ(named(scene->find("canvas.bus.0"), "canvas.removeBus"), nullptr) << "the last bus stays";
}

TEST_F(CanvasView, MonitorSwitchAndMenuAndSourceMenuRemove) {
    build({in0}, {{in0, 0}});
    show(true);
    // No shared output yet: the menu; choosing an output turns the switch on.
    QQuickItem* first = scene->find("canvas.bus.0");
    ASSERT_NE(named(first, "canvas.monitorMenu"), nullptr);
    // Sets the shared output through the model instead of the menu. Once it is set, the second bus
    // offers a plain switch, and one click there reuses "speakers".
    canvas->setMonitor(0, "speakers");
    scene->settle();
    QQuickItem* toggle = named(scene->find("canvas.bus.1"), "canvas.monitorSwitch");
    ASSERT_NE(toggle, nullptr);
    clickItem(toggle);
    EXPECT_TRUE(patch().buses[1].monitor);
    EXPECT_EQ(patch().output, "speakers");
    // The source card's menu, opened and shown.
    clickItem(named(scene->find("canvas.source.0"), "canvas.sourceMenu"));
    scene->settle(200);
    quillmar::testing::save(scene->grab(), "canvas-candy-menu");
    // A redraw while the menu is open keeps its items; choosing the cable selects it.
    canvas->hover(socketPoint(LoopPin3::bus(bus(0))).x, socketPoint(LoopPin3::bus(bus(0))).y);
    scene->settle(50);
    QQuickItem* cableItem = nullptr;
    // The arrow tells cable rows from the menu's other entries. The patch has a single cable, so
    // at most one row matches.
    std::function<void(QQuickItem*)> look = [&](QQuickItem* item) {
        if (!item->isVisible()) return;
        if (item->inherits("QQuickMenuItem") && item->property("text").toString().contains(QString::fromUtf8("→")))
            cableItem = item;
        for (auto* child : item->childItems()) look(child);
    };
    look(win()->contentItem());
    ASSERT_NE(cableItem, nullptr);
    clickItem(cableItem);
    EXPECT_EQ(session->selected(), patch().cables[0].id);
    // Choosing a row closed the menu, so it is opened again for the remove entry.
    clickItem(named(scene->find("canvas.source.0"), "canvas.sourceMenu"));
    scene->settle(200);
    // Counted just before the click, so the difference belongs to the removal alone: the source
    // and its cable must go together in one step.
    const auto before = steps();
    clickItem(Scene::searchVisible(win()->contentItem(), "canvas.removeSource"));
    scene->settle();
    EXPECT_TRUE(patch().cables.empty());
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(CanvasView, InputChannelsOpensTheSheetOnTheCablesBusAndCancelCloses) {
    // The cable runs to the second bus, so a sheet that simply started on the first bus would fail
    // the startBus check.
    build({LoopSource3::input(0)}, {{LoopSource3::input(0), 1}});
    show(false);
    canvas->inputChannels(0);
    scene->settle(200);
    QQuickItem* sheet = Scene::searchVisible(win()->contentItem(), "audioInputs");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->property("startBus").toString(), QString::fromStdString(bus(1).text()));
    EXPECT_EQ(sheet->property("port").toMap().value("id").toString(), "desk");
    quillmar::testing::save(scene->grab(), "canvas-candy-channels");
    clickItem(Scene::searchVisible(win()->contentItem(), "inputsCancel"));
    scene->settle(100);
    EXPECT_FALSE(canvas->channelDevice());
    EXPECT_EQ(Scene::searchVisible(win()->contentItem(), "audioInputs"), nullptr);
    // Cancel clears the device, which closes the sheet, but the bus remains set.
    EXPECT_EQ(canvas->channelBus(), bus(1));
}

TEST_F(CanvasView, TraceGrowsOnceForEachSelectedCable) {
    build({in0, in1}, {{in0, 0}, {in1, 1}});
    show(true);
    auto* cables = scene->find("canvas.cables");
    // The trace moves only on this clock: a busy machine cannot end it before it is read.
    quillmar::testing::AnimationClock clock;
    session->select(patch().cables[0].id);
    // Lets the selection reach the scene without advancing the trace, which must therefore still
    // be short of 1.
    scene->settle(10);
    EXPECT_LT(cables->property("trace").toDouble(), 1);
    // Comparing with exactly 1 is intended: the trace has to arrive at its end value, not just
    // near it.
    EXPECT_TRUE(clock.runUntil([&] { return cables->property("trace").toDouble() == 1; }));
    // Redraws for hover leave it whole.
    const Point p = socketPoint(LoopPin3::source(in1));
    QTest::mouseMove(win(), window(p));
    scene->settle(10);
    EXPECT_DOUBLE_EQ(cables->property("trace").toDouble(), 1);
    session->select(patch().cables[1].id);
    scene->settle(10);
    EXPECT_LT(cables->property("trace").toDouble(), 1);
}

// A run's levels light the meter's segments in place: the segments stay the same items, recoloured.
TEST_F(CanvasView, LevelsRecolourTheMeterSegmentsInPlace) {
    build({in0, in1}, {{in0, 0}, {in1, 1}});
    show(true);
    // Levels are given by bus position: the first value drives the first bus, whose meter is read
    // below.
    session->setLevels({0.05f, 0.2f});
    scene->settle(20);
    QQuickItem* meter = named(scene->find("canvas.bus.0"), "canvas.meter");
    ASSERT_NE(meter, nullptr);
    // Reads the children afresh on every call, so items that were replaced show up as different
    // pointers in the comparison with the earlier list.
    const auto segments = [&] {
        std::vector<QQuickItem*> out;
        for (QQuickItem* child : meter->childItems())
            if (child->objectName() == "canvas.meterSegment") out.push_back(child);
        return out;
    };
    const auto lit = [&] {
        int n = 0;
        for (QQuickItem* s : segments()) n += s->property("segment").toMap().value("lit").toBool() ? 1 : 0;
        return n;
    };
    const std::vector<QQuickItem*> before = segments();
    // Guards the comparisons below: with few or no segments, "all lit" and "more lit than before"
    // would prove little.
    ASSERT_GT(before.size(), 10u);
    // Must be read before the level rises, because lit() reports the present state.
    const int quiet = lit();
    session->setLevels({1.0f, 0.2f});
    scene->settle(20);
    EXPECT_EQ(segments(), before) << "a new level made the meter's segments anew";
    // A level of 1.0 is full scale and lights every segment.
    EXPECT_EQ(lit(), int(before.size()));
    EXPECT_LT(quiet, lit());
    session->setLevels({});
}

// While a bus sounds its glyph's note bobs, but only in the frames the meter draws: between two levels
// nothing on the canvas moves.
TEST_F(CanvasView, TheSoundingBusNoteMovesWithTheLevelsAndNotBetweenThem) {
    build({in0, in1}, {{in0, 0}, {in1, 1}});
    show(true);
    session->setPhase(LoopSession3::Phase::running);
    session->setLevels({0.5f, 0.2f});
    QQuickItem* note = nullptr;
    // Looks the note up again on each try, since it may not be there yet, and leaves the last
    // pointer in the outer variable for the checks that follow.
    ASSERT_TRUE(waitFor([&] {
        scene->settle(10);
        note = named(scene->find("canvas.bus.0"), "playbackNote");
        return note && note->property("active").toBool();
    })) << "the sounding bus shows no playback note";
    // Compared for exact equality after the wait: a single animation frame without a new level
    // would already change it.
    const double at = note->property("elapsed").toDouble();
    scene->settle(250);
    EXPECT_EQ(note->property("elapsed").toDouble(), at) << "the note moved with no new level";
    // Changes only the first bus's level, from 0.5 to 0.6, which is enough to make its meter draw
    // and its note advance.
    session->setLevels({0.6f, 0.2f});
    EXPECT_TRUE(waitFor([&] { return note->property("elapsed").toDouble() > at; })) << "a new level left the note where it was";
    session->setLevels({});
    session->setPhase(LoopSession3::Phase::idle);
}

TEST_F(CanvasView, HoverEmphasisesOnlyInTheCompanionWindow) {
    build({in0, in1}, {{in0, 0}, {in1, 1}});
    // Each pass opens its own window. The same pointer move must set the hovered port when
    // standalone and leave it empty when embedded.
    for (const bool standalone : {true, false}) {
        show(standalone);
        const Point p = socketPoint(LoopPin3::source(in0));
        QTest::mouseMove(win(), window({p.x, p.y}));
        scene->settle(30);
        EXPECT_EQ(canvas->hoverState().port.has_value(), standalone) << standalone;
        // Takes the pointer off the socket into the window corner, so it does not rest there when
        // the next pass begins.
        QTest::mouseMove(win(), QPoint(2, 2));
        scene->settle(30);
    }
}

TEST_F(CanvasView, FixturePatchInEverySkinLookAndLanguage) {
    session->edit([](LoopPatch3& p) {
        p.graph.device = "desk";
        p.graph.buses.push_back(routing::LoopBus3::make("Mix 2"));
        // The ids are copied after the second bus is added, as both buses must exist by then.
        // Being copies, they stay valid while the connects change the patch.
        const auto mix = p.graph.buses[0].id, second = p.graph.buses[1].id;
        p.connect(LoopSource3::application("org.example.player", 0), mix);
        p.connect(LoopSource3::application("org.example.player", 1), mix);
        // System audio goes with no app on a run, so it is listed without a cable here.
        p.sources.push_back(LoopSource3::system(0));
        p.sources.push_back(LoopSource3::system(1));
        p.connect(LoopSource3::interface("box", 0), second);
        p.connect(LoopSource3::interface("box", 1), mix);
        p.connect(LoopSource3::interface("box", 2), second);
        p.connect(LoopSource3::interface("unplugged", 0), mix);
        p.graph.setMix({-4, true}, LoopSource3::interface("box", 2));
    });
    // A message here means that the edit was not accepted as given, so its text is printed and the
    // screenshots are not attempted.
    ASSERT_TRUE(session->message().empty()) << session->message();
    session->setMonitor(bus(0), std::string("speakers"));
    // In the order of the connects above, this is the first "box" channel into Mix 2.
    session->select(patch().cables[2].id);
    for (const auto skin : frame::allSkins)
        for (const bool standalone : {true, false})
            for (const bool english : {false, true}) {
                // Must be in place before show() loads the QML and stay until the picture is
                // taken, hence its scope is the whole loop body.
                quillmar::testing::English language(english);
                // The std::string supplies the terminating zero that show() needs. The temporary
                // lives until the call ends, and show() copies the text into a QString.
                show(standalone, std::string(frame::rawValue(skin)).c_str());
                scene->settle(300);
                const QImage image = scene->grab();
                // A blank or half-drawn window has few distinct colours, so this catches a skin
                // that failed to load without comparing pixels.
                EXPECT_GT(quillmar::testing::colours(image), 40);
                quillmar::testing::save(image, QString("canvas-%1-%2-%3")
                                                   .arg(QString::fromLatin1(frame::rawValue(skin).data(),
                                                                            int(frame::rawValue(skin).size())),
                                                        standalone ? "standalone" : "embedded", english ? "en" : "zh"));
                // Tears the window down before the language object goes and before the next one is
                // built, so each picture comes from a single fresh scene.
                scene.reset();
            }
}

TEST_F(CanvasView, LimitsLayOutAndScroll) {
    // Buses are topped up to eight from however many the patch already has, and each is named
    // after its position.
    session->edit([](LoopPatch3& p) {
        p.graph.device = "desk";
        while (p.graph.buses.size() < 8) p.graph.buses.push_back(routing::LoopBus3::make("Mix " + std::to_string(p.graph.buses.size() + 1)));
        for (int i = 0; i < 96; ++i) p.sources.push_back(LoopSource3::interface("box", i));
        // Sources repeat after 96 cables, and i / 96 shifts the bus by one on the second round.
        // Cable 0 joins source 0 to bus 0, and cable 96 joins source 0 to bus (96 + 1) % 8 = 1.
        // Without the shift it would be bus 0 again, a duplicate. The cables are added straight to
        // the graph, so each needs its own id here.
        for (int i = 0; i < 128; ++i) p.graph.cables.push_back({Uuid::make(), LoopSource3::interface("box", i % 96), p.graph.buses[std::size_t((i + i / 96) % 8)].id});
    });
    ASSERT_TRUE(session->message().empty()) << session->message();
    // Confirms that the session kept every cable, so the layout below really is tested at full
    // size.
    ASSERT_EQ(patch().cables.size(), 128u);
    show(false);
    auto* scroll = scene->find<QQuickItem>("canvas.scroll");
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->property("contentHeight").toDouble(), 5000);
    // Jumps to the middle of the content, which the height check has shown to reach well past this
    // offset, so the picture shows cards that start outside the first view.
    scroll->setProperty("contentY", 3000);
    scene->settle();
    EXPECT_GT(quillmar::testing::colours(scene->grab()), 10);
}

}  // namespace
}  // namespace quillmar::canvas::testing
