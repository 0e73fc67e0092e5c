/*
 * Drives the recording panel through its setup, live, review and refusal views without sound, a
 * MIDI device or real musical time. A take starts when the panel asks the transport to play and
 * the test reports the start; from then on the manual clock decides the beat, and the test also
 * reports the end of playback. Rendering and MIDI answers arrive through the event loop, so the
 * tests wait for those with qWaitFor and advance the clock for everything musical. The fake desk,
 * clock, transport log and MIDI source are shared between the fixture and the panel.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <cerrno>

#include "PhraseFakes.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "frame/Language.h"
#include "phrase/PhrasePanel3.h"
#include "platform/midi/fake/FakeMIDI3.h"

namespace quillmar::phrase {
namespace {

using namespace std::chrono_literals;
using document::Bar3;
using document::Opus;
using testing::FakeTransport;
using testing::ManualClock;

// Builds a project of identical bars at 120 BPM, which fixes the durations used below: in 4/4 a
// beat lasts 500 ms and a bar 2 s, so a one-bar count-in takes 2 s and a four-bar phrase 8 s. In
// 6/8 each counted eighth lasts 250 ms. The only part uses instrument 4, which the panel does not
// offer.
Opus project(std::int64_t n = 4, std::int64_t d = 4, int bars = 12) {
    Opus o;
    Bar3 bar;
    bar.n = n;
    bar.d = d;
    bar.bpm = bar.endBPM = 120;
    o.bars.set(std::vector<Bar3>(std::size_t(bars), bar));
    document::Part3 voice;
    voice.id = Uuid::make();
    voice.instrument = 4;
    o.parts.edit().push_back(voice);
    return o.checked();
}

struct PhrasePanel : ::testing::Test {
    bool was = Lang::english();
    desk::testing::FakeDeskServices3 fakes;
    std::unique_ptr<desk::Desk3> desk = std::make_unique<desk::Desk3>(project(), fakes.services());
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeTransport::Log> log = std::make_shared<FakeTransport::Log>();
    std::shared_ptr<platform::FakeMIDI3> midi = std::make_shared<platform::FakeMIDI3>();
    std::unique_ptr<PhrasePanel3> panel;

    void SetUp() override { Lang::setEnglish(true); }
    void TearDown() override {
        if (panel) panel->disappear();
        panel.reset();
        Lang::setEnglish(was);
    }

    // Builds the panel over the desk as it stands, so a test must set the loop, position, focus or
    // a replacement desk before calling this. Every transport the factory makes writes to the same
    // log, so its play count runs on across recordings and listening.
    PhrasePanel3& open() {
        PhraseServices3 s;
        s.makePlayer = [this] { return std::make_shared<FakeTransport>(log); };
        s.clock = clock;
        s.renderer = [](const Opus&, const PhraseTiming3& t, bool countIn, std::stop_token) {
            auto b = std::make_shared<platform::ScheduledAudio>();
            // Two silent channels of the length the timing asks for; the count-in adds its own
            // frames only when it is requested.
            b->planes.assign(2, std::vector<float>(std::size_t(t.frames() + (countIn ? t.countFrames() : 0))));
            return PhraseBuffer(b);
        };
        s.midi = midi;
        panel = std::make_unique<PhrasePanel3>(*desk, PhraseSelection3(*desk), s);
        panel->appear();
        return *panel;
    }

    // Record, wait for the player, and let it report the start now.
    void startTake(bool retry = false) {
        // The count is taken before the button is pressed, so that an earlier play cannot satisfy
        // the wait. Reporting the start at the clock's present time puts the beginning of the
        // count-in at that instant, and the advances that follow are measured from there.
        const int plays = log->plays;
        retry ? panel->retry() : panel->record();
        ASSERT_TRUE(QTest::qWaitFor([&] { return log->plays > plays; }, 5000));
        log->ready(clock->now(), nullptr);
        ASSERT_EQ(panel->view().toStdString(), "live");
    }
    // Records a whole take with one note. The key goes down at 2.5 s, half a second after the
    // count-in, and is not lifted. The next 8 s reach 10.5 s, beyond the phrase's end at 10 s,
    // before the player reports that it has finished.
    void fullPass() {
        startTake();
        clock->advance(2500ms);
        panel->contact(1, 5, 70, true, 260, 80);
        clock->advance(8s);
        log->finished();
    }
};

TEST_F(PhrasePanel, RootDefaultsAndOctaveSteps) {
    open();
    struct Case {
        int instrument, root;
    } cases[] = {{0, 60}, {2, 55}, {21, 45}, {8, 62}, {3, 0}};
    for (const Case& c : cases) {
        panel->setInstrument(c.instrument);
        EXPECT_EQ(panel->root(), c.root) << c.instrument;
    }
    EXPECT_FALSE(panel->octaveShown());  // drums
    panel->setInstrument(21);            // timpani: at most an octave and a half
    panel->setInstrument(0);
    EXPECT_EQ(panel->rangeText().toStdString(), "C4 – C5");
    // Three steps go from 60 to 24; the fourth would reach 12 and stops at 21, the lowest root.
    // The step up then starts from 21 and gives 33, not 24 again.
    for (int i = 0; i < 4; ++i) panel->octaveDown();
    EXPECT_EQ(panel->root(), 21);
    EXPECT_FALSE(panel->octaveDownEnabled());
    panel->octaveUp();
    EXPECT_EQ(panel->root(), 33);
    // A root of 96 is the highest, since its octave ends at 108.
    panel->setRoot(96);
    EXPECT_FALSE(panel->octaveUpEnabled());
    panel->setInstrument(4);  // the voice is never offered
    EXPECT_EQ(panel->instrument(), 0);
    for (const QVariant& row : panel->instruments()) EXPECT_NE(row.toMap()["value"].toInt(), 4);
}

TEST_F(PhrasePanel, OpensOnThePianoForAVoiceOrUnknownFocus) {
    const auto voice = desk->session().current().score.parts->back().id;
    desk->setFocus(voice);
    open();
    // The focused part is the project's instrument 4, so the panel falls back to 0.
    EXPECT_EQ(panel->instrument(), 0);
    EXPECT_EQ(panel->view().toStdString(), "setup");
    EXPECT_EQ(panel->heading().toStdString(), "Bars 1–4  ·  4/4");
}

TEST_F(PhrasePanel, TheStripCoversItsRangeAndHitsBlackKeysFirst) {
    open();
    auto range = [&] {
        auto p = panel->stripPitches();
        return std::make_pair(p.front(), p.back());
    };
    EXPECT_EQ(range(), std::make_pair(std::int64_t(60), std::int64_t(72)));
    panel->setRoot(96);
    EXPECT_EQ(range(), std::make_pair(std::int64_t(96), std::int64_t(108)));
    panel->setInstrument(3);
    // Instrument 3 shows eleven pitches, 0 to 10, instead of an octave from the root.
    EXPECT_EQ(range(), std::make_pair(std::int64_t(0), std::int64_t(10)));

    panel->setInstrument(0);
    startTake();
    // The take is 100 ms past its 2 s count-in, so touches now become notes.
    clock->advance(2100ms);
    const auto zones = panel->zones(400, 100);
    const auto sharp = std::find_if(zones.begin(), zones.end(), [](const strings::Zone& z) { return z.n == 61; });
    ASSERT_NE(sharp, zones.end());
    const QPointF onSharp = sharp->rect.center();
    // The first argument identifies the contact and the fourth says whether it begins here. A
    // later call with the same id and false is a drag, which can move the note to another key; an
    // id that never began is ignored.
    panel->contact(7, onSharp.x(), onSharp.y(), true, 400, 100);
    EXPECT_EQ(panel->session().pressed(), (std::set<std::int64_t>{61}));
    // Dragged down onto the white key below: the sharp ends, the white key starts.
    panel->contact(7, onSharp.x(), 95, false, 400, 100);
    ASSERT_EQ(panel->session().pressed().size(), 1u);
    EXPECT_NE(*panel->session().pressed().begin(), 61);
    panel->contact(8, 10, 10, false, 400, 100);  // never began: nothing
    EXPECT_EQ(panel->session().pressed().size(), 1u);
    panel->releaseKeys();
    EXPECT_TRUE(panel->session().pressed().empty());
    // The slide left two notes: the sharp, and the white key it moved to.
    EXPECT_EQ(panel->session().recording()->part().notes->size(), 2u);
}

TEST_F(PhrasePanel, LiveReadoutsCountDownThenNameTheBar) {
    // The loop starts at bar index 8 and spans four bars, so the panel names them 9 to 12.
    desk->setLoop(BarLoop3{8, 4});
    open();
    startTake();
    std::vector<std::string> counts;
    for (int i = 0; i < 4; ++i) {
        counts.push_back(panel->status().toStdString());
        EXPECT_EQ(panel->progress(), 0);
        clock->advance(500ms);
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"Count · 4", "Count · 3", "Count · 2", "Count · 1"}));
    EXPECT_EQ(panel->status().toStdString(), "Recording · Bar 9");
    // 6.1 s into the phrase is past three bars of 2 s each, hence the fourth bar. Another 2 s
    // passes the 8 s end, where the bar name stays at the last one and progress stops at 1.
    clock->advance(6s + 100ms);
    EXPECT_EQ(panel->status().toStdString(), "Recording · Bar 12");
    clock->advance(2s);
    EXPECT_EQ(panel->status().toStdString(), "Recording · Bar 12");
    EXPECT_EQ(panel->progress(), 1);
    EXPECT_EQ(panel->noteCount().toStdString(), "0 notes");
}

TEST_F(PhrasePanel, SixEightCountsFromSix) {
    desk = std::make_unique<desk::Desk3>(project(6, 8), fakes.services());
    open();
    startTake();
    EXPECT_EQ(panel->status().toStdString(), "Count · 6");
    // Five eighths take 1250 ms; the extra 10 ms lands inside the sixth and last count.
    clock->advance(250ms * 5 + 10ms);
    EXPECT_EQ(panel->status().toStdString(), "Count · 1");
}

TEST_F(PhrasePanel, EndingATakeEarly) {
    open();
    QSignalSpy busy(panel.get(), &PhrasePanel3::busyChanged);
    // In the count-in: back to the setup, no message, not busy.
    startTake();
    EXPECT_TRUE(panel->busy());
    // Half of the 2 s count-in has passed, so there is nothing to keep and nothing to report.
    clock->advance(1s);
    panel->endTake();
    EXPECT_EQ(panel->view().toStdString(), "setup");
    EXPECT_EQ(panel->session().message(), "");
    EXPECT_FALSE(panel->busy());

    // After the first beat with nothing played: the message, still the setup.
    startTake();
    // This stops 1 s into the phrase itself, which is why the empty take now earns a message.
    clock->advance(3s);
    panel->endTake();
    EXPECT_EQ(panel->view().toStdString(), "setup");
    EXPECT_EQ(panel->session().message(), "No notes recorded. Play after the count-in.");

    // With a note: the review of what was played, not yet heard.
    startTake();
    clock->advance(2500ms);
    panel->contact(1, 5, 70, true, 260, 80);
    clock->advance(1s);
    panel->endTake();
    EXPECT_EQ(panel->view().toStdString(), "review");
    EXPECT_TRUE(panel->busy());
    EXPECT_FALSE(panel->insertEnabled());
    EXPECT_EQ(panel->reviewHint().toStdString(), "Listen to the full mix to enable insertion.");
    EXPECT_EQ(panel->reviewLine().toStdString(), "Bars 1–4  ·  1 notes");

    // A retry stopped in its count-in returns to that review.
    const Uuid first = panel->session().take()->id;
    // The earlier take is still there after the abandoned retry, as the unchanged id shows. Only
    // discard() gives it up and ends the busy state.
    startTake(true);
    clock->advance(1s);
    panel->endTake();
    EXPECT_EQ(panel->view().toStdString(), "review");
    EXPECT_EQ(panel->session().take()->id, first);
    panel->discard();
    EXPECT_EQ(panel->view().toStdString(), "setup");
    EXPECT_FALSE(panel->busy());
    panel->disappear();
    EXPECT_FALSE(panel->busy());
}

TEST_F(PhrasePanel, AHeardTakeIsInsertedAndThePanelCloses) {
    open();
    QSignalSpy dismissed(panel.get(), &PhrasePanel3::dismissRequested);
    fullPass();
    ASSERT_EQ(panel->view().toStdString(), "review");
    panel->insert();  // not heard yet
    EXPECT_EQ(panel->session().message(), "Listen to this take before inserting.");
    EXPECT_EQ(dismissed.count(), 0);

    panel->listen();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log->plays == 2; }, 5000));
    log->ready(clock->now(), nullptr);
    // Listening has no count-in here, so 8 s cover the four bars. Insertion opens up after the
    // player reports the end of this second play; the recording pass itself did not count as
    // hearing the take.
    clock->advance(8s);
    log->finished();
    EXPECT_TRUE(panel->insertEnabled());
    EXPECT_EQ(panel->reviewHint().toStdString(), "Ready to insert as a new track.");
    const auto tracks = desk->session().current().score.parts->size();
    panel->insert();
    EXPECT_EQ(dismissed.count(), 1);
    EXPECT_EQ(desk->session().current().score.parts->size(), tracks + 1);
    // A successful insert also clears the take from the session.
    EXPECT_FALSE(panel->session().take());
}

TEST_F(PhrasePanel, MidiSourcesPortsAndTheBackground) {
    midi->setSources({{0x1400, "Keystation 49", true, 42}});
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->keyboard().ports().empty(); }, 5000));
    // Holding the open keeps the connection pending, so the state between choosing a port and
    // being connected can be checked. Recording stays disabled until the connection is made.
    midi->holdOpens();
    panel->setPort(0x1400);
    EXPECT_FALSE(panel->recordEnabled());  // chosen, not yet connected
    midi->releaseOpens();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->keyboard().connected(); }, 5000));
    EXPECT_TRUE(panel->recordEnabled());

    // MIDI reaches the recording only while a take runs.
    startTake();
    clock->advance(2500ms);
    midi->send(clock->now(), 9, 0, 64, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->session().pressed().contains(64); }, 5000));

    // The app goes to the background: the take ends with what was played, the input goes back to keys.
    panel->setPhase(2);
    EXPECT_EQ(panel->port(), 0);
    EXPECT_EQ(panel->view().toStdString(), "review");
    // The key was still held when the take ended, and its note is kept.
    EXPECT_EQ(panel->session().take()->part.notes->size(), 1u);

    // A source that vanishes while chosen returns the input to the keys.
    panel->discard();
    panel->setPort(0x1400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->keyboard().connected(); }, 5000));
    midi->setSources({});
    midi->change();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->port() == 0; }, 5000));
}

// The sequencer's failures reach the panel in words, in the interface language.
TEST_F(PhrasePanel, AFailedMidiConnectionSaysWhatFailed) {
    midi->setSources({{0x1400, "Keystation 49", true, 42}});
    midi->failOpen(platform::midiFailureText(-EACCES));
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->keyboard().ports().empty(); }, 5000));
    panel->setPort(0x1400);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->keyboard().connecting(); }, 5000));
    EXPECT_FALSE(panel->keyboard().connected());
    // The label is kept in Chinese even while the interface is English; displayStatus() translates
    // it for display.
    EXPECT_EQ(panel->keyboard().label(), "MIDI 连接失败（无权使用 MIDI 音序器）");
    EXPECT_EQ(frame::displayStatus(panel->keyboard().label(), true),
              "MIDI connection failed (no permission to use the MIDI sequencer)");

    // Without a sequencer the listing fails, and the issue line says so.
    midi->failListing(platform::midiFailureText(-ENOENT));
    midi->change();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->midiIssue().isEmpty(); }, 5000));
    EXPECT_EQ(panel->midiIssue().toStdString(), "MIDI connection failed (MIDI sequencer not found)");
    // The issue text follows the current language each time it is read, so the same failure
    // changes its wording without a new listing. TearDown restores the language.
    Lang::setEnglish(false);
    EXPECT_EQ(panel->midiIssue().toStdString(), "MIDI 连接失败（找不到 MIDI 音序器）");

    // Every reason the sequencer layer words has English words too.
    for (int code : {-ENOENT, -ENODEV, -ENXIO, -EACCES, -EPERM, -EBUSY, -EAGAIN, -EINVAL, -ENOMEM, -ENOSPC, -EMFILE,
                     -ENFILE, -12345}) {
        // The prefix must stand at the very start, and the ASCII check below catches any Chinese
        // reason left untranslated inside the brackets. The last code, -12345, matches no errno
        // value and covers the wording for unknown errors.
        const std::string english = frame::displayStatus(platform::midiFailureText(code), true);
        EXPECT_EQ(english.rfind("MIDI connection failed (", 0), 0u) << english;
        for (unsigned char c : english) EXPECT_LT(c, 0x80) << english;
    }
}

TEST_F(PhrasePanel, ARefusedSelectionOffersOnlyCancel) {
    // Beat 40 leaves only bars 11 and 12, two short of the four a phrase needs. With no loop set
    // to supply them, the panel opens in its refusal view, and record() starts no playback.
    desk->seek(4 * 10);  // bar 11 of 12
    open();
    EXPECT_EQ(panel->view().toStdString(), "refusal");
    EXPECT_EQ(panel->refusal().toStdString(),
              "Set a four-bar loop, or turn off Loop and start with at least four bars left.");
    EXPECT_FALSE(panel->recordOffered());
    panel->record();
    EXPECT_EQ(log->plays, 0);
}

}  // namespace
}  // namespace quillmar::phrase
