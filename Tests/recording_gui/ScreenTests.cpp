/*
 * Shows the capture sheet in a real scene over a fake audio system, a fake MIDI system and a clock
 * moved by hand, saves pictures of its pages, and checks its switches, the room beside its scroll
 * bar, its reaction to the window's phase and the phrase page. The fixture installs the fake audio
 * before each test and puts the earlier system back afterwards. A test makes a desk, then a panel
 * over it, then the scene over the panel, so they are destroyed in the reverse order. Most actions
 * answer later, so each is followed by a settle or by spinning until a condition holds.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <functional>
#include <set>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "devices_qt/KeyboardHarness.h"
#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "platform/audio/fake/FakeInput.h"
#include "platform/defaults/Folders.h"
#include "phrase/PhrasePanel3.h"
#include "recording/CapturePanel3.h"
#include "support/EventLoop.h"
#include "support/Screens.h"

namespace quillmar::recording {
namespace {

using namespace std::chrono_literals;
using quillmar::testing::Scene;

const QString skins[] = {QStringLiteral("classic"), QStringLiteral("candy"), QStringLiteral("rose")};

using quillmar::testing::colours;
using quillmar::testing::English;
using quillmar::testing::save;

// A graph with one audio source of four channels at 48 kHz, which is also the default source. The
// default refers to the node by its name, not by its id.
platform::AudioGraph fourInputs() {
    platform::AudioGraph g;
    platform::AudioNodeInfo n;
    n.id = 50;
    n.name = "desk-in";
    n.description = "Studio interface";
    n.mediaClass = "Audio/Source";
    n.positions = {"AUX0", "AUX1", "AUX2", "AUX3"};
    n.rate = 48000;
    g.nodes.push_back(n);
    g.defaultSource = "desk-in";
    return g;
}

// Works on a copy of the track list and assigns it back whole, so the score receives both tracks
// in one change.
document::Opus project() {
    document::Opus score;
    auto parts = *score.parts;
    parts.front().name = "Piano";
    document::Part3 bass;
    bass.id = Uuid::make();
    bass.name = "Bass";
    bass.instrument = 1;
    parts.push_back(bass);
    score.parts = parts;
    return score;
}

// Scrolls the sheet's column to its end, where the meters and the take list are.
void scrollToEnd(Scene& scene) {
    // The content's height is right only after the layout has settled, so the wait comes before
    // reading it. The lower bound of 0 covers content shorter than the view, where the difference
    // would be negative.
    scene.settle(200);
    auto* scroll = scene.find("capture.scroll");
    ASSERT_NE(scroll, nullptr);
    auto* flick = scroll->property("contentItem").value<QQuickItem*>();
    ASSERT_NE(flick, nullptr);
    flick->setProperty("contentY", std::max(0.0, flick->property("contentHeight").toDouble() - flick->height()));
    scene.settle(200);
}

class CaptureScreens : public ::testing::Test {
protected:
    void SetUp() override {
        // The graph is in place before the system is installed, so whoever asks it first already
        // sees the four inputs.
        fake->outputs.setGraph(fourInputs());
        previous_ = platform::installAudioSystem(fake);
    }
    void TearDown() override {
        // Lets pending work finish while the fake is still installed; otherwise it could run
        // against the system put back on the next line.
        quillmar::testing::settle();
        platform::installAudioSystem(previous_);
    }

    CaptureServices3 services() {
        CaptureServices3 s;
        s.midi = midi;
        s.clock = clock;
        // Takes are written below the fixture's temporary folder. The callback keeps the fixture's
        // address, so a panel must not outlive it; the tests hold their panels as local variables.
        s.sessions = [this] { return std::make_shared<devices::Session3>(*fake, folder.path()); };
        s.timing = devices::Recorder3::Timing{.watchdog = 3000ms, .tick = 20ms, .stall = 3000ms};
        return s;
    }

    // Feeds the oldest capture stream 10 ms blocks at the given levels until the recorder has metered them.
    void feed(CapturePanel3& panel, Scene& scene, std::vector<float> levels) {
        // 60 blocks of 480 frames, 10 ms each at 48 kHz, make 0.6 s of sound. There is one plane
        // for each level, in channel order. Every block starts the 440 Hz sine from its beginning
        // again, which does not matter here because only the levels are looked at.
        for (int i = 0; i < 60; ++i) {
            std::vector<std::vector<float>> planes;
            for (float level : levels) {
                std::vector<float> plane(480);
                for (std::size_t f = 0; f < plane.size(); ++f)
                    plane[f] = level * static_cast<float>(std::sin(2 * M_PI * 440 * static_cast<double>(f) / 48000));
                planes.push_back(std::move(plane));
            }
            fake->deliverToOldest(planes);
            scene.settle(10);
        }
        // Without metered levels the pictures that follow would show empty meters.
        ASSERT_FALSE(panel.recorder()->levels().isEmpty());
    }

    std::shared_ptr<platform::FakeCaptureAudio> fake = std::make_shared<platform::FakeCaptureAudio>();
    std::shared_ptr<platform::FakeMIDI3> midi = std::make_shared<platform::FakeMIDI3>();
    std::shared_ptr<quillmar::testing::ManualClock> clock = std::make_shared<quillmar::testing::ManualClock>();
    platform::TemporaryFolder folder{"quillmar-capture-screens"};
    desk::testing::FakeDeskServices3 fakes;

private:
    std::shared_ptr<platform::AudioSystem> previous_;
};

TEST_F(CaptureScreens, BothPagesTakesAndTheDiscardDialog) {
    midi->setSources({{0x1400, "Keystation 49", true, 42}});
    for (bool english : {false, true}) {
        English language(english);
        const QString lang = english ? QStringLiteral("en-") : QStringLiteral("zh-");
        for (const QString& skin : skins) {
            desk::Desk3 desk(project(), fakes.services());
            // Position 4 is four beats from the start, the first beat of bar 2 in four-beat bars,
            // as the header's text below says.
            desk.seek(4);
            CapturePanel3 panel(desk, services());
            panel.keyboard()->setMonitor(false);
            Scene scene(QStringLiteral("CaptureSheet.qml"),
                        {{QStringLiteral("skin"), skin}, {QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}});
            quillmar::testing::settle();
            // The list of inputs arrives after the panel is built, and a recording needs one of
            // them.
            ASSERT_TRUE(quillmar::testing::spin([&] { return !panel.recorder()->inputs().empty(); }));

            // The MIDI page, connected to the fake keyboard.
            panel.setSource(0x1400);
            panel.connectMidi();
            quillmar::testing::settle();
            scene.settle(200);
            EXPECT_TRUE(panel.keyboard()->connected());
            auto* header = scene.find("capture.header");
            ASSERT_NE(header, nullptr);
            EXPECT_EQ(header->property("icon").toString(), QStringLiteral("record.circle"));
            EXPECT_EQ(header->property("title").toString(), english ? QStringLiteral("Recording") : QStringLiteral("录音室"));
            EXPECT_EQ(header->property("detail").toString().toStdString(),
                      english ? "Bar 2  ·  Beat 1.00  ·  17.5 s available" : "从第 2 小节  ·  第 1.00 拍开始  ·  可录 17.5 秒");
            QImage image = scene.grab();
            EXPECT_GT(colours(image), 20);
            save(image, QStringLiteral("capture-midi-") + lang + skin);

            // The Audio page while a four-input take runs, one input left silent.
            panel.setPage(1);
            panel.setSetup(devices::CaptureSource3::multiple);
            panel.setChannels({0, 1, 2, 3});
            // The same call starts and stops: the first begins the take, and the next one, after
            // the meters' picture, ends it.
            panel.recordAudio();
            ASSERT_TRUE(quillmar::testing::spin([&] { return panel.recorder()->recording(); }));
            feed(panel, scene, {0.4f, 0.2f, 0.7f, 0.0f});
            scrollToEnd(scene);
            image = scene.grab();
            save(image, QStringLiteral("capture-audio-meters-") + lang + skin);

            panel.recordAudio();
            // Waits for the take to be listed and for the recorder to be free, since the next take
            // cannot begin while the panel is engaged.
            ASSERT_TRUE(quillmar::testing::spin([&] { return panel.takes().size() == 1 && !panel.engaged(); }));
            panel.setSetup(devices::CaptureSource3::mic);
            // Channels count from 0, so this is the third input. The device still delivers all
            // four planes, and the recorder picks its own.
            panel.setChannels({2});
            panel.recordAudio();
            ASSERT_TRUE(quillmar::testing::spin([&] { return panel.recorder()->recording(); }));
            feed(panel, scene, {0.4f, 0.2f, 0.7f, 0.0f});
            panel.recordAudio();
            ASSERT_TRUE(quillmar::testing::spin([&] { return panel.takes().size() == 2 && !panel.engaged(); }));
            scrollToEnd(scene);
            save(scene.grab(), QStringLiteral("capture-takes-") + lang + skin);

            // Two takes have not been used yet, so cancelling asks first instead of closing. The
            // picture shows that question, and the answer no afterwards leaves the sheet open
            // until disappear.
            panel.cancel();
            scene.settle(200);
            EXPECT_TRUE(panel.leave());
            save(scene.grab(), QStringLiteral("capture-discard-") + lang + skin);
            panel.setLeave(false);
            panel.disappear();
        }
    }
}

// The sheet's three switches are the frame's own: each turns its value on and off by a click and by Space
// once the keys reached it.
TEST_F(CaptureScreens, ItsSwitchesAreTheFramesByMouseAndSpace) {
    English language(true);
    desk::Desk3 desk(project(), fakes.services());
    CapturePanel3 panel(desk, services());
    panel.keyboard()->setMonitor(false);
    Scene scene(QStringLiteral("CaptureSheet.qml"),
                {{QStringLiteral("skin"), QStringLiteral("rose")}, {QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}});
    quillmar::testing::settle();
    scene.settle(200);
    // The page a switch is on, its name in the scene, and how to read the value behind it. Reading
    // the panel as well as the switch shows that a key press reached the model and not just the
    // drawing.
    const struct {
        int page;
        const char* name;
        std::function<bool()> on;
    } cases[] = {
        {0, "capture.keyboardMonitor", [&] { return panel.keyboard()->monitor(); }},
        {1, "capture.monitor", [&] { return panel.monitor(); }},
        {1, "capture.through", [&] { return panel.through(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        panel.setPage(c.page);
        scene.settle(300);
        QQuickItem* toggle = scene.find(c.name);
        ASSERT_NE(toggle, nullptr);
        EXPECT_FALSE(toggle->inherits("QQuickSwitch")) << "a stock switch";
        // The starting value is read and not assumed. Space turns it over and the click turns it
        // back, so each switch ends as it began.
        const bool before = c.on();
        // Focus is dropped first, so taking it again with the Tab reason is a real change and
        // resembles reaching the switch by keyboard.
        toggle->setFocus(false);
        toggle->forceActiveFocus(Qt::TabFocusReason);
        QTest::keyClick(&scene.view(), Qt::Key_Space);
        scene.settle(50);
        EXPECT_EQ(c.on(), !before) << "Space";
        EXPECT_EQ(toggle->property("checked").toBool(), !before);
        // In sight for the mouse.
        auto* flick = scene.find("capture.scroll")->property("contentItem").value<QQuickItem*>();
        // The position within the scrolled content does not depend on how far it is scrolled now.
        // Scrolling to 40 above it, but not below 0, brings the switch into view.
        const QPointF at = toggle->mapToItem(flick->property("contentItem").value<QQuickItem*>(), QPointF(0, 0));
        flick->setProperty("contentY", std::max(0.0, at.y() - 40));
        scene.settle(100);
        // Worked out after the scroll, because the switch's place in the window has just changed.
        const QPointF centre = toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2));
        QTest::mouseClick(&scene.view(), Qt::LeftButton, {}, centre.toPoint());
        scene.settle(50);
        EXPECT_EQ(c.on(), before) << "the click";
    }
    panel.disappear();
}

namespace {

// The visible buttons under `item`.
void buttons(QQuickItem* item, std::vector<QQuickItem*>& out) {
    // Ends the branch at a hidden item, so buttons on the page not shown are left out. A found
    // button is searched further too, as it may contain others.
    if (!item->isVisible()) return;
    if (item->inherits("QQuickAbstractButton")) out.push_back(item);
    for (QQuickItem* child : item->childItems()) buttons(child, out);
}

}  // namespace

// The buttons of both pages end a gap short of the sheet's scroll bar, as the sheet's own buttons keep
// their inset from its edge, never under the bar or against it.
TEST_F(CaptureScreens, ItsButtonsKeepAGapBesideTheScrollBar) {
    midi->setSources({{0x1400, "Keystation 49", true, 42}});
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        English language(english);
        desk::Desk3 desk(project(), fakes.services());
        CapturePanel3 panel(desk, services());
        panel.keyboard()->setMonitor(false);
        Scene scene(QStringLiteral("CaptureSheet.qml"),
                    {{QStringLiteral("skin"), QStringLiteral("candy")}, {QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}});
        quillmar::testing::settle();
        panel.setSource(0x1400);
        panel.connectMidi();
        quillmar::testing::settle();
        QQuickItem* scroll = scene.find("capture.scroll");
        ASSERT_NE(scroll, nullptr);
        QQuickItem* bar = nullptr;
        // The sheet may have a horizontal bar as well, so the direction is checked along with the
        // type.
        for (QQuickItem* child : scroll->childItems())
            if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical) bar = child;
        ASSERT_NE(bar, nullptr);
        for (int page : {0, 1}) {
            SCOPED_TRACE(page);
            panel.setPage(page);
            scene.settle(400);
            // Read anew on each page after the layout has settled, and in scene coordinates like
            // the buttons' edges, so the two can be compared.
            const double barLeft = bar->mapToScene(QPointF(0, 0)).x();
            std::vector<QQuickItem*> shown;
            buttons(scroll, shown);
            // With no button found the loop below would pass without checking anything.
            EXPECT_FALSE(shown.empty());
            for (QQuickItem* button : shown) {
                if (button == bar || bar->isAncestorOf(button)) continue;
                const double right = button->mapToScene(QPointF(button->width(), 0)).x();
                // The gap is at least 8: with the bar beginning at 400 a button may end at 392 but
                // not at 393.
                EXPECT_LE(right, barLeft - 8) << button->objectName().toStdString() << " \""
                                              << button->property("text").toString().toStdString() << "\" ends at "
                                              << right << ", the scroll bar begins at " << barLeft;
            }
        }
        panel.disappear();
    }
}

// The shell's phase reaches the panel through the window's view: the background stops the keyboard, and
// coming back does not reconnect it.
TEST_F(CaptureScreens, TheWindowsPhaseReachesThePanel) {
    midi->setSources({{0x1400, "Keystation 49", true, 42}});
    desk::Desk3 desk(project(), fakes.services());
    CapturePanel3 panel(desk, services());
    Scene scene(QStringLiteral("CaptureSheet.qml"), {{QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}});
    quillmar::testing::settle();
    panel.setSource(0x1400);
    panel.connectMidi();
    quillmar::testing::settle();
    ASSERT_TRUE(panel.keyboard()->connected());
    // Phase 1 leaves the keyboard connected and phase 2 disconnects it. Returning to phase 0 must
    // not connect it again, so the user has to do that.
    scene.root()->setProperty("phase", 1);
    quillmar::testing::settle();
    EXPECT_TRUE(panel.keyboard()->connected());
    scene.root()->setProperty("phase", 2);
    quillmar::testing::settle();
    EXPECT_FALSE(panel.keyboard()->connected());
    scene.root()->setProperty("phase", 0);
    quillmar::testing::settle();
    EXPECT_FALSE(panel.keyboard()->connected());
}

}  // namespace
}  // namespace quillmar::recording

namespace quillmar::recording {
namespace {

// The "4-bar take" page hosts the phrase recorder over the panel's desk and the selection it took.
TEST_F(CaptureScreens, TheFourBarPageHostsThePhraseRecorder) {
    for (bool english : {false, true}) {
        English language(english);
        desk::Desk3 desk(project(), fakes.services());
        CapturePanel3 panel(desk, services());
        Scene scene(QStringLiteral("CaptureSheet.qml"),
                    {{QStringLiteral("skin"), QStringLiteral("classic")},
                     {QStringLiteral("panel"), QVariant::fromValue<QObject*>(&panel)}});
        quillmar::testing::settle();
        ASSERT_TRUE(panel.phraseOffered());
        panel.setPage(2);
        scene.settle(300);
        auto* phrase = qobject_cast<phrase::PhrasePanel3*>(panel.phrase());
        ASSERT_NE(phrase, nullptr);
        // The phrase recorder's selection carries the revision of the desk's present score, which
        // ties the two together.
        EXPECT_EQ(phrase->selection().revision, desk.session().scoreRevision());
        EXPECT_EQ(phrase->view(), QStringLiteral("setup"));
        auto* record = scene.find("phrase.record");
        ASSERT_NE(record, nullptr);
        EXPECT_TRUE(record->isVisible());
        save(scene.grab(), QStringLiteral("capture-phrase-") + (english ? QStringLiteral("en") : QStringLiteral("zh")));

        // A take in review keeps the sheet open and the pages fixed.
        phrase->setBusy(true);
        EXPECT_TRUE(panel.phraseBusy());
        EXPECT_FALSE(panel.canDismiss());
        phrase->setBusy(false);
        EXPECT_TRUE(panel.canDismiss());
    }
}

}  // namespace
}  // namespace quillmar::recording
