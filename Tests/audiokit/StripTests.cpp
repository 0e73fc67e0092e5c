// The source strip: its destinations as a plain value, its trim edits over a routing session with a
// fake sound server, and the strip drawn offscreen and driven by the mouse.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QTest>

#include "SessionFixture.h"
#include "audiokit/LoopSourceStripModel3.h"
#include "frame_gui/Scene.h"
#include "support/CommaLocale.h"
#include "support/Screens.h"

using namespace quillmar;
using namespace quillmar::audiokit;
using quillmar::testing::Scene;
using routing::LoopPatch3;
using routing::LoopSource3;

namespace {

// The text joins the buses of both sides of an app or of the system audio, while each interface
// channel stands alone. "L + R" appears once both sides have a cable, whichever side is asked for.
TEST(StripText, Destinations) {
    auto patch = LoopPatch3::standard();
    auto second = routing::LoopBus3::make("Mix 2");
    auto third = routing::LoopBus3::make("Drums");
    patch.graph.buses.push_back(second);
    patch.graph.buses.push_back(third);
    const auto mix = patch.graph.buses[0].id;
    const auto app = [](int side) { return LoopSource3::application("org.example.Player", side); };
    // Cables made in an order other than the graph's bus order.
    patch.connect(app(0), second.id);
    // The right side goes to Mix 2 only and the left to both buses, yet either side must read
    // "Main mix, Mix 2": the union, in the graph's bus order and not in the order of the cables.
    patch.connect(app(1), second.id);
    patch.connect(app(0), mix);
    patch.connect(LoopSource3::application("org.example.Other", 1), third.id);
    patch.connect(LoopSource3::system(0), third.id);
    patch.connect(LoopSource3::interface("desk", 0), mix);
    patch.connect(LoopSource3::interface("desk", 1), second.id);
    patch.connect(LoopSource3::input(3), third.id);

    struct Case {
        LoopSource3 source;
        bool english;
        std::string text;
    };
    // The second app is asked for by side 0 although only its side 1 has a cable, and system audio
    // the other way round. A source without cables keeps the arrow with nothing after it.
    const std::vector<Case> cases = {
        {app(0), true, "L + R  →  Main mix, Mix 2"},
        {app(1), false, "L + R  →  主混音, 混音 2"},
        {LoopSource3::application("org.example.Other", 0), true, "→  Drums"},  // its right side only
        {LoopSource3::system(1), true, "→  Drums"},
        {LoopSource3::interface("desk", 0), true, "→  Main mix"},
        {LoopSource3::interface("desk", 1), true, "→  Mix 2"},
        {LoopSource3::interface("desk", 2), true, "→  "},
        {LoopSource3::input(3), true, "→  Drums"},
        {LoopSource3::application("org.example.None", 0), true, "→  "},
    };
    for (const auto& c : cases) EXPECT_EQ(sourceDestinations(patch, c.source, c.english), c.text) << c.text;

    // Both sides of the system audio, and two interface channels never read "L + R".
    patch.connect(LoopSource3::system(1), mix);
    // The system audio had only side 0 on Drums. Side 1 on the main mix completes the pair and
    // puts that bus first.
    EXPECT_EQ(sourceDestinations(patch, LoopSource3::system(0), true), "L + R  →  Main mix, Drums");
}

TEST(StripText, ReadoutKeepsAFullStop) {
    quillmar::testing::CommaLocale comma;
    // Without a locale that really uses a decimal comma the checks below would pass and prove
    // nothing, so the test stops here.
    ASSERT_TRUE(comma.active()) << comma.output();
    EXPECT_EQ(trimReadout(0), "+0.0 dB");
    // -6.25 is exact in binary and lies halfway between two readouts; the even digit wins, giving
    // -6.2 and not -6.3.
    EXPECT_EQ(trimReadout(-6.25), "-6.2 dB");
    EXPECT_EQ(trimReadout(12), "+12.0 dB");
}

// One app with both sides cabled to the first bus and no trim yet.
struct Strip : test::SessionFixture {
    const LoopSource3 left = LoopSource3::application("org.example.Player", 0);
    const LoopSource3 right = LoopSource3::application("org.example.Player", 1);
    void SetUp() override {
        test::SessionFixture::SetUp();
        opened();
        app(4242, "org.example.Player", "Player");
        session->add({left, right}, bus(0));
    }
    // The trims sit in an optional that is empty as long as no source has one worth keeping.
    bool hasTrim() const { return session->edits().patch.graph.sourceMix.has_value(); }
};

TEST_F(Strip, ResetAndMuteKeepOnlyATrimThatMatters) {
    LoopSourceStripModel3 m;
    m.setSession(session.get());
    // The strip is given the right side while the check below reads the left, which shows that the
    // trim belongs to the app and not to one side.
    m.setSource(right);
    EXPECT_EQ(m.readout(), "+0.0 dB");
    EXPECT_EQ(m.title(), "Player");
    m.reset();
    EXPECT_FALSE(hasTrim());

    m.setGain(-6);
    EXPECT_EQ(session->edits().patch.graph.mix(left).gainDB, -6);  // both sides share one trim
    m.toggleMute();
    // Reset only takes back the gain. The mute keeps the trim alive until the next toggle leaves 0
    // dB and unmuted, and then the whole trim goes.
    m.reset();
    ASSERT_TRUE(hasTrim());
    EXPECT_TRUE(m.muted());
    EXPECT_EQ(m.gain(), 0);
    m.toggleMute();
    EXPECT_FALSE(hasTrim());

    // A source without a cable: nothing happens, nothing is reported.
    session->removeSources({left, right});
    // Counted after the removal, so that only the strip's own calls could move it.
    const auto steps0 = steps();
    m.setGain(3);
    m.toggleMute();
    EXPECT_EQ(steps(), steps0);
    EXPECT_FALSE(hasTrim());
    EXPECT_TRUE(session->message().empty());
}

TEST_F(Strip, EditsOpenWhileRunningOrReady) {
    LoopSourceStripModel3 m;
    m.setSession(session.get());
    m.setSource(left);
    struct Case {
        routing::LoopSession3::Phase phase;
        bool open;
    };
    for (const auto& c : std::vector<Case>{{routing::LoopSession3::Phase::idle, true},
                                           {routing::LoopSession3::Phase::running, true},
                                           {routing::LoopSession3::Phase::starting, false},
                                           {routing::LoopSession3::Phase::stopping, false}}) {
        session->setPhase(c.phase);
        EXPECT_EQ(m.editsOpen(), c.open) << int(c.phase);
        // Read afresh for each phase because the open ones change it: 0 becomes -1 when idle and
        // -2 when running, and it must stay at -2 for the two closed phases.
        const auto before = m.gain();
        m.setGain(before - 1);
        EXPECT_EQ(m.gain() != before, c.open) << int(c.phase);
    }
    // The phase was forced by hand, so it is put back before the fixture is torn down.
    session->setPhase(routing::LoopSession3::Phase::idle);
}

TEST_F(Strip, OneDragIsOneUndoStep) {
    QVariantList sources{QVariantMap{{"kind", "application"}, {"id", "org.example.Player"}, {"channel", 0}}};
    Scene scene(QStringLiteral("StripSheet.qml"),
                {{"session", QVariant::fromValue<QObject*>(session.get())}, {"sources", sources}});
    scene.settle();
    auto* fader = scene.find("stripFader");
    const auto steps0 = steps();
    // The press lands at nine tenths of the width and six moves of 8 pixels pull it 48 pixels to
    // the left, towards a lower gain.
    const QPoint from = fader->mapToScene(QPointF(fader->width() * 0.9, fader->height() / 2)).toPoint();
    QTest::mousePress(&scene.view(), Qt::LeftButton, {}, from);
    for (int i = 1; i <= 6; ++i) QTest::mouseMove(&scene.view(), from - QPoint(i * 8, 0));
    // The release is at the place of the last move, so it adds no change of its own.
    QTest::mouseRelease(&scene.view(), Qt::LeftButton, {}, from - QPoint(48, 0));
    scene.settle();
    // Six moves changed the gain, but the history grows by one step for the whole drag.
    EXPECT_EQ(steps(), steps0 + 1);
    EXPECT_LT(session->edits().patch.graph.mix(left).gainDB, 0);
    // The readout is the text of the button's content item, not a property of the button itself.
    EXPECT_NE(scene.find("stripReset")->property("contentItem").value<QQuickItem*>()->property("text").toString(), "+0.0 dB");

    // The readout resets the gain; the mute tool mutes.
    auto clickOn = [&](const char* name) {
        auto* item = scene.find(name);
        QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        scene.settle();
    };
    clickOn("stripReset");
    EXPECT_FALSE(hasTrim());
    clickOn("stripMute");
    // The sheet shows the left side; reading the right one confirms again that both share the
    // trim.
    EXPECT_TRUE(session->edits().patch.graph.mix(right).muted);
    EXPECT_EQ(scene.find("stripDestinations")->property("text").toString(), "L + R  →  Main mix");

    // Not while starting: the tools do nothing.
    session->setPhase(routing::LoopSession3::Phase::starting);
    scene.settle();
    clickOn("stripMute");
    // A click that got through would have unmuted the source, so still being muted proves that it
    // was ignored.
    EXPECT_TRUE(session->edits().patch.graph.mix(right).muted);
    session->setPhase(routing::LoopSession3::Phase::idle);
}

TEST_F(Strip, Screens) {
    // This cables input channel 2, the one the second strip below shows, so that strip has a
    // destination to draw. The trim gives the first strip a gain other than 0 dB.
    session->configureInputs("desk", {{bus(0), {{2, 0.0}}}});
    session->editSource(left, [](routing::LoopSourceMix3& m) { m.gainDB = -4.5; });
    QVariantList sources{QVariantMap{{"kind", "application"}, {"id", "org.example.Player"}, {"channel", 0}},
                         QVariantMap{{"kind", "input"}, {"id", ""}, {"channel", 2}}};
    for (const QString skin : {"classic", "sky", "candy"})
        for (bool english : {true, false}) {
            // Declared before the scene, so it outlives it and the language holds until the
            // picture is taken.
            quillmar::testing::English language(english);
            Scene scene(QStringLiteral("StripSheet.qml"),
                        {{"skin", skin}, {"session", QVariant::fromValue<QObject*>(session.get())}, {"sources", sources}});
            scene.settle(200);
            // Three skins in two languages give six pictures, such as sources-strips-classic-en.
            // They are only saved; no check compares them.
            quillmar::testing::save(scene.grab(), QStringLiteral("sources-strips-%1-%2").arg(skin, english ? "en" : "zh"));
        }
}

}  // namespace
