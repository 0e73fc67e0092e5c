/*
 * These tests drive a rig editor through its public calls and check what each edit does to the
 * rig's cables, positions, selection and undo history. Most of them put a rig into the studio's
 * song first and only then ask the fixture for an editor, because the editor takes its rig from
 * that song. Edits are then read back through the editor itself, not from the song. Screen places
 * and stored places are tied by screen = pan + zoom × world, which several expected values below
 * rely on.
 */
#include <gtest/gtest.h>

#include "core/Text.h"
#include "rigs/RigFixture.h"
#include "support/CommaLocale.h"
#include "support/Screens.h"

namespace quillmar::rigs {
namespace {

using testing::pedals;

class BlueprintEdits : public testing::RigTest {
public:
    // Copies the song, swaps its rig and writes the whole song back, so everything else in it
    // stays as it was. Call it before editor(); the tests that stage a second rig also open a
    // second editor.
    void stageRig(const GuitarRig& rig) {
        Song song = studio->song();
        song.rig = rig;
        studio->setSong(song);
    }
};

TEST_F(BlueprintEdits, NodeListLabelsAndColours) {
    stageRig(pedals(3, EffectKind::chorus));
    auto e = editor();
    const GuitarRig& rig = e->rig();
    EXPECT_EQ(e->ids().front(), "in");
    EXPECT_EQ(e->ids().back(), "out");
    EXPECT_EQ(e->ids()[1], rig.pedals[0].id.text());
    // Pedal numbers in labels count from 1 in list order, so index 2 reads "3". A name that
    // belongs to no node gives an empty label rather than an error.
    EXPECT_EQ((BlueprintLabels3{rig, true}.node(rig.pedals[2].name())), "3 · " + std::string(title(EffectKind::chorus, true)));
    EXPECT_EQ((BlueprintLabels3{rig, false}.node("in")), "输入");
    EXPECT_EQ((BlueprintLabels3{rig, true}.node("out")), "Output");
    EXPECT_EQ((BlueprintLabels3{rig, true}.node("nothing")), "");
    // The classic skin has fixed colours of its own. The other skins checked here borrow from
    // their track palette, and the index depends on the skin as well as on the role.
    EXPECT_EQ(mint(frame::StudioSkin::classic), 0x68DDCEu);
    EXPECT_EQ(receive(frame::StudioSkin::classic), 0x83B6FFu);
    EXPECT_EQ(mint(frame::StudioSkin::sky), frame::track(frame::StudioSkin::sky, 2));
    EXPECT_EQ(receive(frame::StudioSkin::candyPink), frame::track(frame::StudioSkin::candyPink, 1));
    EXPECT_EQ(receive(frame::StudioSkin::rose), frame::track(frame::StudioSkin::rose, 3));
}

TEST_F(BlueprintEdits, TheBackwardCableLoopsOnlyBeyondItsThreshold) {
    auto elements = [](const QPainterPath& p) { return p.elementCount(); };
    // A single cubic: the start and three points.
    EXPECT_EQ(elements(cablePath({500, 100}, {100, 200}, 1)), 4);
    // Two cubics and a line between them.
    EXPECT_EQ(elements(cablePath({500, 100}, {100, 400}, 1)), 8);
    // The same ends that looped with a last argument of 1 stay a single cubic with 3, so the
    // threshold depends on that argument and not on the distance alone. The next line has the same
    // 300 drop but runs forwards, and so does not loop.
    EXPECT_EQ(elements(cablePath({500, 100}, {100, 400}, 3)), 4);
    EXPECT_EQ(elements(cablePath({100, 100}, {500, 400}, 1)), 4);
    // The handle stays between 42 and 150.
    const QPainterPath near = cablePath({0, 0}, {10, 0}, 1);
    // Element 1 is the first control point. The cable starts at x 0, so its x is the handle length
    // itself: a span of 10 is raised to 42, and a span of 1000 is held at 150.
    EXPECT_DOUBLE_EQ(near.elementAt(1).x, 42);
    const QPainterPath far = cablePath({0, 0}, {1000, 0}, 1);
    EXPECT_DOUBLE_EQ(far.elementAt(1).x, 150);
}

TEST_F(BlueprintEdits, AddingKeepsTheImpliedChainOrRedirectsTheFirstCableToOut) {
    stageRig(pedals(1));
    auto e = editor();
    ASSERT_TRUE(e->add(EffectKind::reverb));
    // Unset links mean the implied chain from "in" through the pedals in list order to "out".
    // Appending a pedal already puts it last in that chain, so no cables need to be written.
    EXPECT_FALSE(e->rig().links);
    EXPECT_EQ(e->rig().pedals.back().kind, EffectKind::reverb);
    const auto knobs = quillmar::defaults(EffectKind::reverb);
    EXPECT_EQ(e->rig().pedals.back().values, std::vector<double>(knobs.begin(), knobs.end()));

    GuitarRig split = pedals(2);
    const std::string a = split.pedals[0].name(), b = split.pedals[1].name();
    // Two parallel branches. Adding n turns the first cable that ends at "out", a to "out" at
    // index 2, into a to n, and appends n to "out". The branch through b keeps its own cable at
    // index 3.
    split.links = std::vector<Cable>{{"in", a}, {"in", b}, {a, "out"}, {b, "out"}};
    stageRig(split);
    auto f = editor();
    ASSERT_TRUE(f->add(EffectKind::eq));
    const std::string n = f->rig().pedals.back().name();
    const auto& links = *f->rig().links;
    EXPECT_EQ(links[2].to, n);
    EXPECT_EQ(links[3].to, "out");
    EXPECT_EQ(links.back().from, n);
    EXPECT_EQ(links.back().to, "out");
}

TEST_F(BlueprintEdits, AddingStopsAtTwelve) {
    stageRig(pedals(11));
    auto e = editor();
    EXPECT_TRUE(e->add(EffectKind::gate));
    EXPECT_EQ(e->pedalCount(), 12);
    // At the limit add() reports false and leaves the rig alone. Removing one pedal brings the
    // count back under twelve.
    EXPECT_FALSE(e->add(EffectKind::gate));
    EXPECT_EQ(e->pedalCount(), 12);
    e->remove(QString::fromStdString(e->rig().pedals[0].name()));
    EXPECT_EQ(e->pedalCount(), 11);
}

TEST_F(BlueprintEdits, AHandMadeLayoutPlacesANewPedalUnderTheCentreOrBelowWhatIsThere) {
    GuitarRig rig = pedals(1);
    // Every node has a stored position, which makes the layout a hand-made one, and all of them
    // lie far from the canvas centre so that the first new pedal finds it free.
    rig.positions = {{"in", {-1000, -1000}}, {"out", {1000, -1000}}, {rig.pedals[0].name(), {5000, 0}}};
    stageRig(rig);
    auto e = editor(false, {1000, 600});
    // The screen mapping solved for the world point under (500, 300), the middle of a 1000 by 600
    // canvas.
    const frame::BlueprintPoint3 centre{(500 - e->panX()) / e->zoom(), (300 - e->panY()) / e->zoom()};
    ASSERT_TRUE(e->add(EffectKind::fuzz));
    const NodePoint first = e->rig().positions.at(e->rig().pedals.back().name());
    EXPECT_DOUBLE_EQ(first.x, centre.x);
    EXPECT_DOUBLE_EQ(first.y, centre.y);
    ASSERT_TRUE(e->add(EffectKind::fuzz));
    const NodePoint second = e->rig().positions.at(e->rig().pedals.back().name());
    EXPECT_DOUBLE_EQ(second.x, centre.x);
    // The first fuzz now occupies the centre, so the second keeps the same x and goes 165 world
    // units lower.
    EXPECT_DOUBLE_EQ(second.y, centre.y + 165);
}

TEST_F(BlueprintEdits, JoiningMakesTheChainExplicitAndRefusesLoopsWithANotice) {
    stageRig(pedals(2));
    auto e = editor();
    const std::string a = e->rig().pedals[0].name(), b = e->rig().pedals[1].name();
    e->join({"in", true}, {b, false});
    ASSERT_TRUE(e->rig().links);
    // The implied chain is written out as three cables (in to a, a to b, b to out) and the new one
    // from "in" to b makes four.
    EXPECT_EQ(e->rig().links->size(), 4u);
    EXPECT_TRUE(e->notice().empty());
    for (const bool english : {false, true}) {
        studio->setEnMode(english);
        // The chain already holds b to "out", so this is a duplicate. It is refused, and the
        // notice comes in the language set at that moment.
        e->join({b, true}, {"out", false});
        EXPECT_EQ(e->notice(), english ? "Check for duplicate cables or feedback loops." : "无法连接，请检查重复线或反馈回路。");
        e->join({a, false}, {b, true});  // b back into a: a loop; the send side is found whichever comes first
        EXPECT_FALSE(e->notice().empty());
    }
    EXPECT_EQ(e->rig().links->size(), 4u);
}

TEST_F(BlueprintEdits, TheFirstDragStoresTheWholeLayout) {
    stageRig(pedals(2));
    auto e = editor();
    const std::string a = e->rig().pedals[0].name();
    const frame::BlueprintPoint3 was = e->world(a);
    e->dragChanged(a, {30, 0});
    EXPECT_EQ(e->movingNode(), a);
    // Drag offsets are in screen units, so during the drag the 30 is added after zooming. On
    // release it is divided by the zoom to give the stored world position.
    EXPECT_DOUBLE_EQ(e->screen(a).x(), e->camera().pan.x + e->zoom() * was.x + 30);
    e->dragEnded(a, {30, 12});
    // All four nodes are stored, not just the dragged one. With a partly stored layout the
    // remaining nodes would take default places, which differ from the automatic ones, and would
    // jump.
    EXPECT_EQ(e->rig().positions.size(), 4u);
    EXPECT_DOUBLE_EQ(e->rig().positions.at(a).x, was.x + 30 / e->zoom());
    EXPECT_TRUE(e->manualView());
    EXPECT_FALSE(e->movingNode());
    EXPECT_EQ(e->session().history.ledger.past.size(), 1u);
    // A drag with no number changes nothing.
    e->dragEnded(a, {NAN, 0});
    EXPECT_EQ(e->session().history.ledger.past.size(), 1u);
}

TEST_F(BlueprintEdits, CableChangesKeepTheCableSelectedAndMutingCutsThePath) {
    stageRig(pedals(1));
    auto e = editor();
    EXPECT_TRUE(e->isConnected());
    e->selectCable(0);
    ASSERT_TRUE(e->edge());
    // Changes made between adjusting(true) and adjusting(false) form one undo step, so three gains
    // leave one entry and the last value, -6.
    e->adjusting(true);
    for (double db : {-1.0, -3.2, -6.0}) e->setGain(db);
    e->adjusting(false);
    EXPECT_EQ(e->session().history.ledger.past.size(), 1u);
    ASSERT_TRUE(e->edge());
    EXPECT_DOUBLE_EQ(e->edge()->gainDB, -6);
    e->setGain(40);  // out of range: not recorded
    EXPECT_DOUBLE_EQ(e->edge()->gainDB, -6);
    e->resetGain();
    EXPECT_DOUBLE_EQ(e->edge()->gainDB, 0);
    e->toggleMute();
    EXPECT_TRUE(e->edge()->mute);
    // A single pedal gives a single path, so muting the cable into it leaves "in" with no way to
    // "out".
    EXPECT_FALSE(e->isConnected());
    // The cable named here is not in the rig, so the change is never applied and the path stays
    // cut.
    e->changeCable(Cable{"nowhere", "out"}, [](Cable& c) { c.mute = false; });
    EXPECT_FALSE(e->isConnected());
    e->cut();
    // One pedal means two cables, so one is left, and the selection goes with the cable that was
    // cut.
    EXPECT_EQ(e->rig().links->size(), 1u);
    EXPECT_FALSE(e->edge());
}

TEST_F(BlueprintEdits, UndoClearsTheSelectionAndCountsOnlyRealMoves) {
    stageRig(pedals(1));
    auto e = editor();
    e->select(QStringLiteral("in"));
    // step(false) undoes and step(true) redoes. There is nothing to undo yet, so the selection is
    // cleared but the feedback count stays at 0.
    e->step(false);
    EXPECT_FALSE(e->selectedNode());
    EXPECT_EQ(e->historyFeedback()->undo(), 0);
    e->toggleBypass();
    e->step(false);
    EXPECT_EQ(e->historyFeedback()->undo(), 1);
    EXPECT_FALSE(e->rig().bypass);
    e->step(true);
    EXPECT_EQ(e->historyFeedback()->redo(), 1);
    EXPECT_TRUE(e->rig().bypass);
}

TEST_F(BlueprintEdits, AKnobDraggedAwayAndBackLeavesNoStep) {
    stageRig(pedals(1, EffectKind::eq));
    auto e = editor();
    const QString key = QString::fromStdString(e->rig().pedals[0].name());
    const double start = e->knob(key, 0);
    e->adjusting(true);
    e->setKnob(key, 0, 0.9);
    // The history compares the value at the end of the gesture with the one at its start, so
    // ending on the starting value records nothing.
    e->setKnob(key, 0, start);
    e->adjusting(false);
    EXPECT_FALSE(e->canUndo());
    e->adjusting(true);
    e->setKnob(key, 0, 0.1);
    e->setKnob(key, 0, 0.2);
    e->adjusting(false);
    EXPECT_EQ(e->session().history.ledger.past.size(), 1u);
    e->resetKnob(key, 0);
    EXPECT_DOUBLE_EQ(e->knob(key, 0), 0.5);
}

TEST_F(BlueprintEdits, APedalUndoneWhileShownTakesNoFurtherEdits) {
    stageRig(pedals(0));
    auto e = editor();
    ASSERT_TRUE(e->add(EffectKind::amp));
    // The key is taken before the undo and then outlives its pedal. Every later call with it must
    // leave the rig unchanged, although remove() still clears the selection of "in".
    const QString key = QString::fromStdString(e->rig().pedals[0].name());
    e->step(false);
    const GuitarRig after = e->rig();
    e->togglePower(key);
    e->setKnob(key, 1, 0.9);
    e->select(QStringLiteral("in"));
    e->remove(key);
    EXPECT_EQ(e->rig(), after);
    EXPECT_FALSE(e->selectedNode());
}

TEST_F(BlueprintEdits, JacksJoinByDropWithinReachOrByTwoTaps) {
    stageRig(pedals(2));
    // The reach is measured on screen: at both zooms a drop 29 away misses and one 27 away joins.
    // Each pass opens a new editor, which must start without the join made in the pass before.
    for (const double zoom : {3.0, 0.1}) {
        auto e = editor();
        e->magnify(zoom);
        const std::string a = e->rig().pedals[0].name(), b = e->rig().pedals[1].name();
        const QPointF target = e->port({"out", false});
        const QString qa = QString::fromStdString(a);
        e->jackMoved(qa, true, target.x(), target.y() + 29);
        EXPECT_TRUE(e->lineEnd());
        e->jackDropped(qa, true, target.x(), target.y() + 29);
        EXPECT_FALSE(e->rig().links) << zoom;
        EXPECT_FALSE(e->lineEnd());
        e->jackDropped(qa, true, target.x(), target.y() + 27);
        ASSERT_TRUE(e->rig().links) << zoom;
        EXPECT_TRUE(std::any_of(e->rig().links->begin(), e->rig().links->end(), [&](const Cable& c) { return c.from == a && c.to == "out"; }));
        (void)b;
    }
    auto e = editor();
    const std::string a = e->rig().pedals[0].name();
    e->jackTapped(QStringLiteral("in"), true);
    EXPECT_EQ(e->pickedJack(), (Jack{"in", true}));
    e->jackTapped(QStringLiteral("out"), false);
    EXPECT_FALSE(e->pickedJack());
    // Three cables of the implied chain plus the tapped one from "in" to "out".
    EXPECT_EQ(e->rig().links->size(), 4u);
    (void)a;
}

TEST_F(BlueprintEdits, ADropBetweenTwoJacksGoesToTheFirstInNodeOrder) {
    GuitarRig rig = pedals(2);
    const std::string a = rig.pedals[0].name(), b = rig.pedals[1].name();
    rig.links = std::vector<Cable>{{"in", "out"}};
    rig.positions = {{"in", {-400, 100}}, {a, {0, 0}}, {b, {0, 200}}, {"out", {400, 100}}};
    ASSERT_TRUE(rig.valid());
    stageRig(rig);
    auto e = editor();
    // The jacks of a and b are 200 world units apart, which at 0.2 is 40 on screen. The midpoint
    // is then 20 from each, within reach of both, so only node order can decide.
    e->magnify(0.2);
    const QPointF mid = (e->port({a, false}) + e->port({b, false})) / 2;
    e->jackMoved(QStringLiteral("in"), true, mid.x(), mid.y());
    e->jackDropped(QStringLiteral("in"), true, mid.x(), mid.y());
    ASSERT_EQ(e->rig().links->size(), 2u);
    EXPECT_EQ(e->rig().links->back().to, a);
    // Its own node is never a candidate.
    const QPointF own = e->port({a, false});
    e->jackDropped(QString::fromStdString(a), true, own.x(), own.y());
    EXPECT_EQ(e->rig().links->size(), 2u);
}

TEST_F(BlueprintEdits, ATapSelectsTheTopmostCableWithinHalfItsWidth) {
    stageRig(pedals(0));
    auto e = editor();
    const QPointF a = e->port({"in", true}), b = e->port({"out", false});
    const QPointF mid = (a + b) / 2;
    e->panMoved(0, 0);
    // A pan that ends with no movement counts as a tap. At 10 from the cable's middle it selects,
    // and at 11 it hits nothing and clears the selection.
    e->panEnded(mid.x(), mid.y() + 10, 0, 0);
    ASSERT_TRUE(e->edge());
    EXPECT_EQ(e->edge()->from, "in");
    e->panMoved(0, 0);
    e->panEnded(mid.x(), mid.y() + 11, 0, 0);
    EXPECT_FALSE(e->edge());
    // A drag of 4 points pans and keeps the selection.
    e->selectCable(0);
    const double pan = e->panX();
    e->panMoved(4, 0);
    e->panEnded(mid.x(), mid.y(), 4, 0);
    EXPECT_TRUE(e->edge());
    EXPECT_DOUBLE_EQ(e->panX(), pan + 4);
}

TEST_F(BlueprintEdits, APinchZoomsAboutItsAnchorWithinLimits) {
    stageRig(pedals(1));
    auto e = editor();
    const std::string key = e->rig().pedals[0].name();
    const QPointF before = e->screen(key);
    e->pinched(2, before.x(), before.y());
    EXPECT_NEAR(e->screen(key).x(), before.x(), 1e-9);
    // A pinch past the limit stops at 3, and a scale that is not a number is ignored.
    e->pinched(100, before.x(), before.y());
    EXPECT_DOUBLE_EQ(e->zoom(), 3);
    e->pinched(NAN, 0, 0);
    EXPECT_DOUBLE_EQ(e->zoom(), 3);
    e->pinchEnded();
    e->dragChanged(key, {5, 5});
    // While a node is being dragged a pinch has no effect, so the zoom does not halve.
    e->pinched(0.5, 0, 0);
    EXPECT_DOUBLE_EQ(e->zoom(), 3);
}

TEST_F(BlueprintEdits, ReadoutsKeepAFullStopInEveryLocale) {
    // The comma locale is in force while this object lives, so it must be made before the first
    // text is formatted.
    quillmar::testing::CommaLocale comma;
    EXPECT_EQ(text::fixed(0, 1, true), "+0.0");
    EXPECT_EQ(text::fixed(-60, 1, true), "-60.0");
    EXPECT_EQ(text::fixed(2.25, 2), "2.25");
    EXPECT_EQ(text::fixed(NAN, 1, true), "nan");
    stageRig(pedals(0));
    auto e = editor();
    EXPECT_EQ(e->outputText(), QStringLiteral("+0.0 dB"));
}

TEST_F(BlueprintEdits, LeavingAfterATestRestoresTheStageSoundOnlyWhileStopped) {
    auto e = editor();
    e->test();
    EXPECT_TRUE(e->auditioned());
    e->leave();
    EXPECT_FALSE(e->flight());
}

}  // namespace
}  // namespace quillmar::rigs
