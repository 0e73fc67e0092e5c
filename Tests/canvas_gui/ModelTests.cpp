// The canvas view-model over a real routing session: connecting gestures, arming, Escape, hover, the
// card values and the card actions, all without QML.
#include <QColor>
#include <QSignalSpy>

#include <cmath>

#include "Fixture.h"

namespace quillmar::canvas::testing {
namespace {

const LoopSource3 in0 = LoopSource3::input(0);
const LoopSource3 in1 = LoopSource3::input(1);
const LoopSource3 guitar = LoopSource3::input(2);
const LoopSource3 appL = LoopSource3::application("org.example.player", 0);
const LoopSource3 appR = LoopSource3::application("org.example.player", 1);

using CanvasModel = SessionFixture;

// Each call copies a snapshot of the card, so a test has to ask again after a change. i counts
// cards here, where both sides of an application share one; socket below counts pins.
QVariantMap card(const LoopCanvasModel3& m, int i) { return m.sourceCards().at(i).toMap(); }
QVariantMap busCard(const LoopCanvasModel3& m, int i) { return m.busCards().at(i).toMap(); }
QVariantMap socket(const LoopCanvasModel3& m, int i) { return m.sockets().at(i).toMap(); }

// Distance counts as a straight line from the press, and exactly 4 is still a tap: 2.9 each way
// gives about 4.10 and drags, though neither axis passes 4.
TEST_F(CanvasModel, MovesOfUpTo4PointsTapAndLongerOnesDrag) {
    build({in0}, {});
    struct Case {
        double dx, dy;
        bool drags;
    };
    for (const Case c : {Case{4.0, 0, false}, Case{0, 4.0, false}, Case{4.1, 0, true}, Case{2.9, 2.9, true}}) {
        model->closeChannels();
        const int s = source(in0);
        const Point p = at(s);
        model->press(s, p.x, p.y);
        model->move(p.x + c.dx, p.y + c.dy);
        EXPECT_EQ(model->dragging(), c.drags) << c.dx << "," << c.dy;
        model->release(p.x + c.dx, p.y + c.dy);
        EXPECT_FALSE(model->dragging());
        // A tap arms; a drag that lands nowhere disarms.
        EXPECT_EQ(model->armed().has_value(), !c.drags) << c.dx << "," << c.dy;
        if (model->armed()) model->tap(s);
        EXPECT_FALSE(model->armed());
    }
}

// The first tap arms a pin; the second, on the other kind, makes the cable, selects it and ends
// the arming. In between, the armed socket reads Selected and the hint asks for the other end.
TEST_F(CanvasModel, TapASourceThenABusConnectsAndDisarms) {
    build({in0}, {});
    const int s = source(in0);
    model->tap(s);
    ASSERT_EQ(model->armed(), LoopPin3::source(in0));
    EXPECT_EQ(socket(*model, s).value("value").toString(), "Selected");
    EXPECT_EQ(model->hint(), "Choose the other end");
    model->tap(busPin(1));
    EXPECT_FALSE(model->armed());
    EXPECT_TRUE(cabled(in0, 1));
    EXPECT_EQ(session->selected(), patch().cables.back().id);
    // The same pair again selects the existing cable and adds none.
    const auto cables = patch().cables.size();
    // Cleared first, so the selection checked below can only come from the second attempt.
    session->select(std::nullopt);
    model->tap(s);
    model->tap(busPin(1));
    EXPECT_EQ(patch().cables.size(), cables);
    EXPECT_EQ(session->selected(), patch().cables.back().id);
}

// Two buses cannot make a cable, so a tap on another bus moves the arming there, and a tap on the
// armed one ends it.
TEST_F(CanvasModel, TappingBusesMovesAndDropsTheArming) {
    build({in0}, {{in0, 0}});
    session->select(patch().cables[0].id);
    model->tap(busPin(0));
    EXPECT_EQ(model->armed(), LoopPin3::bus(bus(0)));
    // A tap clears the selection while edits are allowed.
    EXPECT_FALSE(session->selected());
    model->tap(busPin(1));
    EXPECT_EQ(model->armed(), LoopPin3::bus(bus(1)));
    model->tap(busPin(1));
    EXPECT_FALSE(model->armed());
}

// While routing runs the patch is locked, and a tap shows a cable instead of arming. First means
// patch order: in0 was wired to bus 1 before bus 0, so the cable to bus 1 is selected. in1 has no
// cable, so its tap selects nothing.
TEST_F(CanvasModel, WhileRoutingRunsATapSelectsThePortsFirstCableAndDragsChangeNothing) {
    build({in0, in1}, {{in0, 1}, {in0, 0}});
    session->setPhase(LoopSession3::Phase::running);
    ASSERT_FALSE(session->readyToEdit());
    model->tap(source(in0));
    EXPECT_EQ(session->selected(), patch().cables[0].id);
    EXPECT_FALSE(model->armed());
    session->select(std::nullopt);
    model->tap(source(in1));
    EXPECT_FALSE(session->selected());
    // No preview, no cable.
    const Point p = at(source(in1)), b = at(busPin(0));
    model->press(source(in1), p.x, p.y);
    model->move(b.x, b.y);
    EXPECT_FALSE(model->dragging());
    model->release(b.x, b.y);
    EXPECT_FALSE(cabled(in1, 0));
    EXPECT_TRUE(model->hint().isEmpty());
    session->setPhase(LoopSession3::Phase::idle);
}

// A drop needs no exact aim at the socket: the card body counts as its bus. Source on source makes
// no pair, so that drop ends the gesture without a cable.
TEST_F(CanvasModel, DropsConnectOnlyAcrossKinds) {
    build({in0, in1}, {});
    // On the body of a bus card, 60 below its socket and well inside it.
    const Point s = at(source(in0)), b = at(busPin(1));
    model->press(source(in0), s.x, s.y);
    model->move(b.x + 100, b.y + 60);
    ASSERT_TRUE(model->dragging());
    model->release(b.x + 100, b.y + 60);
    EXPECT_TRUE(cabled(in0, 1));
    // On another source socket: nothing, and the arming goes.
    model->tap(source(in1));
    // in1 has to be armed before its own drag; otherwise the check after the drop could not show
    // that an earlier arming is cleared.
    ASSERT_TRUE(model->armed());
    const Point other = at(source(in0));
    const Point from = at(source(in1));
    model->press(source(in1), from.x, from.y);
    model->move(other.x, other.y);
    model->release(other.x, other.y);
    EXPECT_FALSE(model->armed());
    EXPECT_FALSE(cabled(in1, 0));
    EXPECT_FALSE(cabled(in1, 1));
}

// escape answers whether it used the key. It ends the drag at once, but the pointer is still down,
// so cancelDrag stays true until the release, and that release must not connect although it lands
// on a bus socket.
TEST_F(CanvasModel, EscapeAbandonsTheDragArmingAndSelectionInTheCompanionWindowOnly) {
    build({in0}, {{in0, 0}});
    model->setStandalone(true);
    EXPECT_FALSE(model->escape()) << "nothing to cancel passes the key on";
    const Point s = at(source(in0)), b = at(busPin(1));
    session->select(patch().cables[0].id);
    QSignalSpy focus(model.get(), &LoopCanvasModel3::focusWanted);
    model->press(source(in0), s.x, s.y);
    model->move(b.x, b.y);
    EXPECT_EQ(focus.count(), 1) << "a drag start takes focus";
    EXPECT_TRUE(model->escape());
    EXPECT_TRUE(model->cancelDrag());
    EXPECT_FALSE(model->liveDrag()) << "the line goes at once";
    EXPECT_FALSE(session->selected());
    model->release(b.x, b.y);
    EXPECT_FALSE(cabled(in0, 1));
    EXPECT_FALSE(model->cancelDrag()) << "resets once the drag is over";
    // Embedded: never handled.
    model->setStandalone(false);
    model->tap(source(in0));
    ASSERT_TRUE(model->armed());
    EXPECT_FALSE(model->escape());
    EXPECT_TRUE(model->armed());
}

// The arming belongs to a pin, not to a position, so it survives a new board size or a changed
// gain. It falls when the list of pins changes, even by a source unrelated to the armed one, and
// when editing stops being allowed.
TEST_F(CanvasModel, PinChangesAndReadinessDisarmButAnEqualRebuildDoesNot) {
    build({in0}, {});
    model->tap(source(in0));
    ASSERT_TRUE(model->armed());
    model->setOffered({920, 610});  // rebuilt, same pins
    session->edit([](LoopPatch3& p) { p.graph.buses[0].gainDB = -3; });
    EXPECT_TRUE(model->armed());
    session->edit([](LoopPatch3& p) { p.sources.push_back(LoopSource3::input(1)); });
    EXPECT_FALSE(model->armed());
    model->tap(source(in0));
    session->setPhase(LoopSession3::Phase::running);
    EXPECT_FALSE(model->armed());
    session->setPhase(LoopSession3::Phase::idle);
}

// The cable is probed at its own midpoint, taken from the layout, so the test holds no coordinates
// of its own. A source is armed first because a click on a cable should end that as well as
// select.
TEST_F(CanvasModel, ClickSelectsTheCableUnderThePointAndClearsOnEmptySpace) {
    build({in0, in1}, {{in0, 0}, {in1, 1}});
    const auto curve = *model->layout().path(patch().cables[1]);
    const Point mid = curve.at(0.5);
    model->tap(source(in0));
    model->click(mid.x, mid.y);
    EXPECT_EQ(session->selected(), patch().cables[1].id);
    EXPECT_FALSE(model->armed());
    ASSERT_TRUE(model->traceCurve());
    EXPECT_EQ(model->traceCurve()->start, curve.start);
    // Half the width lies in the gap between the columns, and 5 from the top is above the cables
    // there.
    model->click(model->boardWidth() / 2, 5);
    EXPECT_FALSE(session->selected());
}

// The spy counts real changes: a move of 1 inside the same port region, an equal repeat and a NaN
// coordinate all leave it at 1.
TEST_F(CanvasModel, RestingHoverWritesNothingAndAPortEmphasisesOnlyItsCables) {
    build({in0, in1}, {{in0, 0}, {in1, 1}, {in0, 1}});
    model->setStandalone(true);
    QSignalSpy spy(model.get(), &LoopCanvasModel3::hoverChanged);
    const Point p = at(source(in0));
    model->hover(p.x, p.y);
    ASSERT_EQ(spy.count(), 1);
    model->hover(p.x + 1, p.y);
    model->hover(p.x + 1, p.y);
    EXPECT_EQ(spy.count(), 1);
    model->hover(NAN, p.y);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(model->hoverState().port, in0);
    // The port belongs to in0, so cables 0 and 2 are emphasised; cable 1 is not, although it ends
    // on the same bus as cable 2.
    std::vector<Uuid> emphasised;
    for (const auto& s : model->strokes())
        if (s.role == LoopStroke3::Role::halo) emphasised.push_back(*s.cable);
    EXPECT_EQ(emphasised, (std::vector<Uuid>{patch().cables[0].id, patch().cables[2].id}));
    EXPECT_DOUBLE_EQ(socket(*model, source(in0)).value("scale").toDouble(), 1.17);
    EXPECT_DOUBLE_EQ(socket(*model, source(in1)).value("scale").toDouble(), 1.0);
    model->clearHover();
    EXPECT_EQ(spy.count(), 2);
    model->clearHover();
    EXPECT_EQ(spy.count(), 2);
    // Embedded: no hover at all.
    model->setStandalone(false);
    model->hover(p.x, p.y);
    EXPECT_EQ(spy.count(), 2);
}

// The hint follows a language switch at once, also while a pin is armed. With a cable in the patch
// and nothing armed there is no hint left to show.
TEST_F(CanvasModel, HintFollowsCablesArmingAndReadiness) {
    build({in0}, {});
    EXPECT_EQ(model->hint(), "Drag a cable or tap both ports");
    frame::StudioLanguage::shared().setEnglish(false);
    EXPECT_EQ(model->hint(), QString::fromUtf8("拖动连线，或依次点按两端"));
    model->tap(source(in0));
    EXPECT_EQ(model->hint(), QString::fromUtf8("选择另一端"));
    frame::StudioLanguage::shared().setEnglish(true);
    model->tap(busPin(0));
    EXPECT_TRUE(model->hint().isEmpty());
}

// The stand-alone look puts the channel's own name in the title and its number in the subtitle;
// the embedded look joins both in the title. Input 3 shows just its number, index 3 plus 1, in
// either look. The interface that is not connected keeps its card but reads as offline and has no
// device.
TEST_F(CanvasModel, InputCardsNameTheirChannelByLook) {
    build({guitar, LoopSource3::input(3), LoopSource3::interface("gone", 0)}, {{guitar, 0}});
    struct Case {
        bool standalone;
        int card;
        const char *title, *subtitle, *glyph;
        bool device;
    };
    const Case cases[] = {
        {true, 0, "Guitar", "Desk · IN 3", "guitars.fill", true},
        {false, 0, "IN 3 · Guitar", "Desk", "guitars.fill", true},
        {true, 1, "IN 4", "Desk", "mic.fill", true},
        {false, 1, "IN 4", "Desk", "mic.fill", true},
        {true, 2, "IN 1", "Device offline", "mic.fill", false},
    };
    for (const auto& c : cases) {
        model->setStandalone(c.standalone);
        const auto v = card(*model, c.card);
        EXPECT_EQ(v.value("title").toString(), QString::fromUtf8(c.title)) << c.card << c.standalone;
        EXPECT_EQ(v.value("subtitle").toString(), QString::fromUtf8(c.subtitle)) << c.card << c.standalone;
        EXPECT_EQ(v.value("glyph").toString(), c.glyph) << c.card << c.standalone;
        EXPECT_EQ(v.value("hasDevice").toBool(), c.device) << c.card;
        EXPECT_EQ(v.value("trailing").toInt(), c.standalone ? 24 : 38);
        EXPECT_EQ(v.value("leading").toInt(), c.standalone ? 16 : 15);
    }
    // A card without cables cannot be trimmed; the cabled one can.
    EXPECT_TRUE(card(*model, 0).value("gainEnabled").toBool());
    EXPECT_FALSE(card(*model, 1).value("gainEnabled").toBool());
}

// One card stands for two sources here. Its sends are listed by bus and, inside that, by side,
// while send takes card, side and bus: send(0, 1, 0) means the right side to bus 0.
TEST_F(CanvasModel, StereoAppCardSendsPerSideAndRemovesBothInOneStep) {
    app(4242, "org.example.player", "Player");
    session->listApps();
    build({appL, appR}, {{appL, 0}, {appR, 0}});
    model->setStandalone(true);
    ASSERT_EQ(model->sourceCards().size(), 1);
    auto v = card(*model, 0);
    EXPECT_EQ(v.value("subtitle").toString(), "Stereo");
    EXPECT_EQ(v.value("title").toString(), "Player") << "a card of both sides is named without one";
    EXPECT_EQ(v.value("glyph").toString(), "music.note");
    EXPECT_EQ(v.value("cables").toList().size(), 1) << "only the left side's cables";
    const auto sends = v.value("sends").toList();
    ASSERT_EQ(sends.size(), 2);
    const auto sides = sends[0].toMap().value("sides").toList();
    ASSERT_EQ(sides.size(), 2);
    EXPECT_EQ(sides[0].toMap().value("title").toString(), "Left");
    EXPECT_EQ(sides[1].toMap().value("title").toString(), "Right");
    EXPECT_TRUE(sides[1].toMap().value("checked").toBool());
    EXPECT_FALSE(sends[1].toMap().value("sides").toList()[1].toMap().value("checked").toBool());
    // A send to a connected bus selects its cable and adds nothing.
    const auto count = patch().cables.size();
    model->send(0, 1, 0);
    EXPECT_EQ(patch().cables.size(), count);
    EXPECT_EQ(session->selected(), patch().cables[1].id);
    model->send(0, 1, 1);
    EXPECT_EQ(patch().cables.size(), count + 1);
    EXPECT_TRUE(cabled(appR, 1));
    // One trim for both sides.
    model->toggleSourceMute(0);
    EXPECT_TRUE(patch().mix(appR).muted);
    EXPECT_TRUE(card(*model, 0).value("muted").toBool());
    // count was 2 and one send was added, so three cables and both sources go in a single step,
    // and undoing that one step brings all three cables back.
    const auto before = steps();
    model->removeSource(0);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_TRUE(patch().cables.empty());
    EXPECT_TRUE(model->sourceCards().isEmpty());
    session->history(false);
    EXPECT_EQ(patch().cables.size(), count + 1);
}

// A card is named as the application is listed, without a side when it holds both; one side alone
// says which; an application that is not running is named by its id.
TEST_F(CanvasModel, AppCardsAreNamedAsTheyAreListed) {
    const LoopSource3 other = LoopSource3::application("org.example.gone", 1);
    build({appL, appR, other}, {});
    struct Case {
        bool running, standalone;
        const char *stereo, *single;
    };
    for (const Case c : {Case{false, false, "org.example.player", "org.example.gone · R"},
                         Case{true, false, "Player", "org.example.gone · R"},
                         Case{true, true, "Player", "org.example.gone · R"}}) {
        // The application stays running for the cases that follow, so the case without it has to
        // come first.
        if (c.running) {
            app(4242, "org.example.player", "Player");
            session->listApps();
        }
        model->setStandalone(c.standalone);
        ASSERT_EQ(model->sourceCards().size(), 2);
        EXPECT_EQ(card(*model, 0).value("title").toString(), c.stereo) << c.running << c.standalone;
        EXPECT_EQ(card(*model, 1).value("title").toString(), QString::fromUtf8(c.single)) << c.running << c.standalone;
    }
}

TEST_F(CanvasModel, EditsWhileNotReadyChangeNothing) {
    build({in0, appL}, {{in0, 0}});
    session->setPhase(LoopSession3::Phase::running);
    // A copy, not a reference, so it still holds the old patch when the calls below are checked
    // against it. Those calls use cards and buses that exist, so a refusal comes from the running
    // phase and not from a bad index.
    const auto before = session->edits().patch;
    model->send(1, 0, 0);
    model->removeSource(0);
    model->removeBus(1);
    model->toggleRecord(0);
    model->setMonitor(0, "speakers");
    model->inputChannels(0);
    EXPECT_EQ(session->edits().patch, before);
    EXPECT_TRUE(model->channelDevice() == std::nullopt);
    // Trims and bus gain stay live while routing runs.
    EXPECT_TRUE(busCard(*model, 0).value("gainEnabled").toBool());
    EXPECT_TRUE(busCard(*model, 0).value("playing").toBool());
    session->setPhase(LoopSession3::Phase::idle);
}

// The channel picker starts on the bus of the card's first cable, so in0 opens on bus 1. Closing
// forgets the device and leaves the bus; opening a card without cables clears it.
TEST_F(CanvasModel, InputChannelsOpensOnTheFirstCablesBus) {
    build({in0, in1}, {{in0, 1}});
    model->inputChannels(0);
    ASSERT_TRUE(model->channelDevice());
    EXPECT_EQ(model->channelDevice()->id, "desk");
    EXPECT_EQ(model->channelBus(), bus(1));
    model->closeChannels();
    EXPECT_FALSE(model->channelDevice());
    EXPECT_EQ(model->channelBus(), bus(1)) << "the bus stays";
    model->inputChannels(1);
    EXPECT_FALSE(model->channelBus()) << "no cables, no starting bus";
}

// Bus 1 is the only one monitored, so removing it leaves no use for the output and the patch drops
// it, along with the cable to that bus. A patch keeps at least one bus: the last card is not
// removable and removeBus refuses.
TEST_F(CanvasModel, RemovingTheLastMonitoredBusForgetsTheOutputAndItsCables) {
    build({in0}, {{in0, 1}, {in0, 0}});
    session->setMonitor(bus(1), std::string("speakers"));
    ASSERT_EQ(patch().output, "speakers");
    EXPECT_TRUE(busCard(*model, 0).value("removable").toBool());
    model->removeBus(1);
    EXPECT_EQ(patch().buses.size(), 1u);
    EXPECT_TRUE(patch().output.empty());
    ASSERT_EQ(patch().cables.size(), 1u);
    EXPECT_EQ(patch().cables[0].bus, bus(0));
    EXPECT_FALSE(busCard(*model, 0).value("removable").toBool());
    model->removeBus(0);
    EXPECT_EQ(patch().buses.size(), 1u) << "never the last bus";
}

// Monitored buses share one output. Without one, the control is a menu for choosing it; once it is
// set, the stand-alone look turns the control on each bus into a switch, also on a bus that is not
// monitored.
TEST_F(CanvasModel, MonitorControlsFollowTheSharedOutput) {
    build({in0}, {});
    model->setStandalone(true);
    auto m = busCard(*model, 0).value("monitor").toMap();
    EXPECT_EQ(m.value("kind").toString(), "menu");
    EXPECT_EQ(m.value("label").toString(), "Monitor");
    EXPECT_FALSE(m.value("turnOff").toBool());
    EXPECT_EQ(m.value("outputs").toList().size(), static_cast<int>(session->monitorOutputs().size()));
    model->setMonitor(0, "speakers");
    ASSERT_TRUE(patch().buses[0].monitor);
    for (int i : {0, 1}) {
        m = busCard(*model, i).value("monitor").toMap();
        EXPECT_EQ(m.value("kind").toString(), "switch") << i;
        EXPECT_EQ(m.value("on").toBool(), i == 0) << i;
        EXPECT_EQ(m.value("help").toString(), "Shared monitor output · Speakers");
    }
    // Embedded: the label names the output, with a checkmark on it; another monitored bus adds the note.
    model->setStandalone(false);
    m = busCard(*model, 0).value("monitor").toMap();
    EXPECT_EQ(m.value("label").toString(), "Speakers");
    EXPECT_FALSE(m.value("shared").toBool());
    // Stays false when no output carries a checkmark, so a missing mark fails as well as one on
    // the wrong output.
    bool checked = false;
    for (const auto& o : m.value("outputs").toList())
        if (o.toMap().value("checked").toBool()) checked = o.toMap().value("id").toString() == "speakers";
    EXPECT_TRUE(checked);
    EXPECT_EQ(busCard(*model, 1).value("monitor").toMap().value("label").toString(), "Monitor off");
    model->setMonitor(1, "speakers");
    EXPECT_TRUE(busCard(*model, 0).value("monitor").toMap().value("shared").toBool());
    // The output's device goes away: the monitored bus reads Offline in the accent colour.
    model->setStandalone(true);
    // An id that no device carries has the same effect as a device going away, with nothing to
    // wait for.
    session->edit([](LoopPatch3& p) { p.graph.output = "unplugged"; });
    m = busCard(*model, 0).value("monitor").toMap();
    EXPECT_EQ(m.value("kind").toString(), "menu");
    EXPECT_EQ(m.value("label").toString(), "Offline");
    EXPECT_TRUE(m.value("turnOff").toBool());
    EXPECT_EQ(m.value("color").value<QColor>(), QColor(QRgb(frame::style(model->skin()).accent)));
}

TEST_F(CanvasModel, BusCardsShowLevelsRecordAndTitles) {
    build({in0}, {{in0, 0}});
    // NaN counts as no level, and so does a bus past the end of the levels, which is what the
    // shorter feed shows.
    model->feed({0.5f, NAN});
    EXPECT_TRUE(busCard(*model, 0).value("hasLevel").toBool());
    EXPECT_FALSE(busCard(*model, 1).value("hasLevel").toBool());
    model->feed({0.5f});
    EXPECT_FALSE(busCard(*model, 1).value("hasLevel").toBool()) << "beyond the levels";
    // The meter spans three decades: 1 fills it, 0.001 empties it, and 0.5 gives about 0.90.
    EXPECT_NEAR(model->meterFraction(0), std::log10(0.5) / 3 + 1, 1e-6);
    EXPECT_EQ(model->meterFraction(1), 0);
    EXPECT_TRUE(busCard(*model, 0).value("record").toBool());
    model->toggleRecord(0);
    EXPECT_FALSE(patch().buses[0].record);
    model->toggleBusMute(1);
    EXPECT_TRUE(patch().buses[1].muted);
    model->setBusGain(1, -6.5);
    EXPECT_EQ(patch().buses[1].gainDB, -6.5);
    EXPECT_EQ(busCard(*model, 1).value("readout").toString(), "-6.5 dB");
    // One decimal with a written sign; a small negative value that rounds to zero keeps its minus.
    EXPECT_EQ(model->readout(-0.04), "-0.0 dB");
    EXPECT_EQ(model->readout(12), "+12.0 dB");
    EXPECT_EQ(model->title(LoopPin3::bus(Uuid::make())), "Bus");
    frame::StudioLanguage::shared().setEnglish(false);
    EXPECT_EQ(model->title(LoopPin3::bus(Uuid::make())), "总线");
    frame::StudioLanguage::shared().setEnglish(true);
}

// A run publishes levels many times a second: only the meters follow each one; the cards, sockets and
// cables are recomputed when a bus starts or stops sounding.
TEST_F(CanvasModel, LevelsMoveTheMetersAndRedrawCardsOnlyWhenABusFallsSilentOrSounds) {
    build({in0, in1}, {{in0, 0}, {in1, 1}});
    // Both buses sound before the spies are made, so the first feed below is no start of sound and
    // must not remake the cards.
    model->feed({0.5f, 0.2f});
    QSignalSpy cards(model.get(), &LoopCanvasModel3::cardsChanged);
    QSignalSpy strokes(model.get(), &LoopCanvasModel3::strokesChanged);
    QSignalSpy levels(model.get(), &LoopCanvasModel3::levelsChanged);
    const int revision = model->revision();

    for (const float v : {0.6f, 0.3f, 0.9f, 0.01f}) model->feed({v, 0.25f});
    EXPECT_EQ(levels.count(), 4);
    EXPECT_EQ(cards.count(), 0) << "a moving level remade the cards";
    EXPECT_EQ(strokes.count(), 0) << "a moving level redrew the cables";
    EXPECT_EQ(model->revision(), revision);
    EXPECT_NEAR(model->meterFraction(0), std::log10(0.01) / 3 + 1, 1e-6);

    struct Case {
        std::vector<float> fed;
        bool first, second;
    };
    // The order matters: each case starts from the levels of the one before and flips exactly one
    // bus. 0.0005 lies below 0.001, where the meter is empty, so bus 0 falls silent; the empty
    // feed at the end silences bus 0 while bus 1 was silent already.
    const Case flips[] = {{{0.0005f, 0.25f}, false, true}, {{0.4f, 0.25f}, true, true}, {{0.4f, NAN}, true, false},
                          {{}, false, false}};
    for (const auto& c : flips) {
        const int before = cards.count();
        model->feed(c.fed);
        EXPECT_EQ(cards.count(), before + 1) << "a bus started or stopped sounding unseen";
        EXPECT_EQ(busCard(*model, 0).value("hasLevel").toBool(), c.first);
        EXPECT_EQ(busCard(*model, 1).value("hasLevel").toBool(), c.second);
    }
}

// The menu follows patch order, so entry 1 is the cable to Mix 2, and its id travels as text.
// Choosing an entry also ends an arming, which is why a bus is tapped first.
TEST_F(CanvasModel, PortMenuListsItsCablesAndChoosingOneSelectsIt) {
    build({in0}, {{in0, 0}, {in0, 1}});
    const auto cables = model->portCables(source(in0));
    ASSERT_EQ(cables.size(), 2);
    EXPECT_EQ(cables[1].toMap().value("text").toString(), QString::fromUtf8("IN 1 · FL → Mix 2"));
    model->tap(busPin(0));
    model->choose(cables[1].toMap().value("id").toString());
    EXPECT_FALSE(model->armed());
    EXPECT_EQ(session->selected(), patch().cables[1].id);
    EXPECT_TRUE(socket(*model, source(in0)).value("filled").toBool());
    EXPECT_EQ(socket(*model, source(in0)).value("value").toString(), "Connected");
}

// Between faderDrag(true) and faderDrag(false) the gain is written three times, but the history
// grows by one step and the last value stays.
TEST_F(CanvasModel, FaderGestureIsOneUndoStep) {
    build({in0}, {{in0, 0}});
    const auto before = steps();
    model->faderDrag(true);
    for (double v : {-1.0, -2.0, -3.0}) model->setSourceGain(0, v);
    model->faderDrag(false);
    EXPECT_EQ(patch().mix(in0).gainDB, -3.0);
    EXPECT_EQ(steps(), before + 1);
}

}  // namespace
}  // namespace quillmar::canvas::testing
