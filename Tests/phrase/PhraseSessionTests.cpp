/*
 * Drives a phrase session through passes, previews, refusals and stalled output without a sound
 * device or real time. The fixture gives the session a fake transport, a clock moved by hand and a
 * renderer returning silent buffers, so a test acts as the audio device: it waits for the play
 * request, reports the start through the shared log, advances the clock and reports the end. The
 * session measures touches and the end of a pass from that reported start, so the order matters.
 * One test uses the real player over an unavailable fake server.
 */
#include <gtest/gtest.h>

#include <QTest>

#include <atomic>

#include "PhraseFakes.h"
#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "phrase/PhrasePlayer3.h"
#include "phrase/PhraseSession3.h"
#include "platform/audio/fake/FakeAudio.h"

namespace quillmar::phrase {
namespace {

using namespace std::chrono_literals;
using document::Opus;
using testing::FakeTransport;
using testing::ManualClock;

// 4/4 at 120 BPM: the count-in is 2 s and the four bars 8 s.
Opus project() {
    Opus o;
    document::Bar3 bar;
    bar.bpm = bar.endBPM = 120;
    o.bars.set(std::vector<document::Bar3>(8, bar));
    return o.checked();
}

// Members are built in this order and destroyed in reverse. The desk takes its services from the
// fakes, and the session's callbacks use the log, the counter and the flag, so the session stays
// last.
struct PhraseSession : ::testing::Test {
    // Read before SetUp switches to English, so that TearDown can put back the language found at
    // the start.
    bool was = Lang::english();
    desk::testing::FakeDeskServices3 fakes;
    desk::Desk3 desk{project(), fakes.services()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<FakeTransport::Log> log = std::make_shared<FakeTransport::Log>();
    std::atomic<int> renders{0};
    std::atomic<bool> refuse{false};
    PhraseSession3 session{[this] { return std::make_shared<FakeTransport>(log); }, clock,
                           [this](const Opus&, const PhraseTiming3& t, bool countIn, std::stop_token) {
                               ++renders;
                               if (refuse) throw OpusError("工程过长");
                               auto b = std::make_shared<platform::ScheduledAudio>();
                               const auto frames = std::size_t(t.frames() + (countIn ? t.countFrames() : 0));
                               b->planes.assign(2, std::vector<float>(frames));
                               return PhraseBuffer(b);
                           }};

    void SetUp() override { Lang::setEnglish(true); }
    void TearDown() override { Lang::setEnglish(was); }

    // Starts and waits until the player was asked to play.
    void begin(bool preview = false) {
        // Taken before the start, because the log keeps counting over several passes in one test
        // and a fixed number could match an earlier play.
        const int plays = log->plays;
        session.start(PhraseSelection3(desk), desk, 0, preview);
        ASSERT_TRUE(session.active());
        EXPECT_EQ(session.message(), "Preparing backing…");
        ASSERT_TRUE(QTest::qWaitFor([&] { return log->plays > plays; }, 5000));
    }
    // The player reports the start now.
    void sound() {
        log->ready(clock->now(), nullptr);
        EXPECT_EQ(session.message(), "");
    }
    // A full pass with one note struck after the count-in.
    void pass() {
        begin();
        sound();
        ASSERT_TRUE(session.recording());
        // 2.5 s is half a second past the 2 s count-in, so the note falls in the first bar. The
        // further 8 s bring the clock to 10.5 s, beyond the 10 s end, so the finish counts as a
        // full pass.
        clock->advance(2500ms);
        session.touch(1, 60);
        clock->advance(8000ms);
        log->finished();
    }
};

TEST_F(PhraseSession, APassPublishesANewUnheardTakeAndMonitorsThePlaying) {
    pass();
    EXPECT_FALSE(session.active());
    ASSERT_TRUE(session.take());
    EXPECT_EQ(session.take()->part.notes->size(), 1u);
    EXPECT_FALSE(session.auditioned());
    EXPECT_TRUE(log->live);
    // At 44,100 frames a second, 88,200 × 5 is 10 s: the count-in and the four bars. A preview has
    // no count-in and gets 88,200 × 4.
    EXPECT_EQ(log->buffer->frames(), 88'200u * 5);
    // The note still held at the end is released after the player was stopped: nothing more to sound.
    ASSERT_EQ(log->monitored.size(), 1u);
    EXPECT_TRUE(log->monitored[0].down());
    EXPECT_EQ(log->monitored[0].note().n, 60);
    EXPECT_GE(log->stops, 1);
}

TEST_F(PhraseSession, APreviewHeardToTheEndMarksTheTake) {
    pass();
    const Uuid id = session.take()->id;
    begin(true);
    EXPECT_FALSE(log->live);
    EXPECT_EQ(log->buffer->frames(), 88'200u * 4);
    sound();
    EXPECT_TRUE(session.reviewing());
    EXPECT_FALSE(session.recording());
    clock->advance(8000ms);
    log->finished();
    EXPECT_EQ(session.auditioned(), id);
    EXPECT_FALSE(session.reviewing());

    // A retry replaces the take and clears the audition; a cancelled preview leaves it as it was.
    pass();
    EXPECT_NE(session.take()->id, id);
    EXPECT_FALSE(session.auditioned());
    begin(true);
    sound();
    // The retry had already cleared the audition, so this shows that a cancelled preview does not
    // set it.
    session.cancel();
    EXPECT_FALSE(session.auditioned());
}

TEST_F(PhraseSession, PassesReuseTheBackingUntilTheProjectChanges) {
    pass();
    pass();
    EXPECT_EQ(renders.load(), 1);
    begin(true);  // a preview always renders
    session.cancel();
    EXPECT_EQ(renders.load(), 2);
    Opus edited = desk.session().current().score;
    edited.title = "Edited";
    desk.install(edited);
    pass();
    EXPECT_EQ(renders.load(), 3);
}

TEST_F(PhraseSession, RefusalsLeaveItIdle) {
    session.start(PhraseSelection3(desk), desk, 0, true);  // a preview without a take
    EXPECT_FALSE(session.active());
    EXPECT_EQ(session.message(), "");

    const PhraseSelection3 stale(desk);
    desk.seek(1);
    session.start(stale, desk, 0, false);
    EXPECT_FALSE(session.active());
    EXPECT_EQ(session.message(), "Project or selection changed. Reopen Recording.");

    refuse = true;
    // The start is accepted and the renderer fails afterwards, so the test waits for the session
    // to fall idle. The transport has not been asked to play by then.
    session.start(PhraseSelection3(desk), desk, 0, false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.active(); }, 5000));
    EXPECT_EQ(session.message(), "工程过长");  // no label or fragment covers it
    EXPECT_EQ(log->plays, 0);

    refuse = false;
    begin();
    session.start(PhraseSelection3(desk), desk, 0, false);  // while active: nothing
    EXPECT_EQ(log->plays, 1);
    // The transport can also fail after the play request, by passing an error in place of a start
    // time. This text has a translation, unlike the render error above.
    log->ready(std::nullopt, std::make_exception_ptr(OpusError("声卡无法连接")));
    EXPECT_FALSE(session.active());
    EXPECT_EQ(session.message(), "Interface connection failed");
}

// The real player over a sound server that is not there: the pass ends and says why, in both languages.
TEST_F(PhraseSession, WithoutASoundServerAPassSaysNoAudioOutputIsReady) {
    // The graph does list a default sink, so the failure comes from the unavailable server and not
    // from a lack of outputs.
    platform::AudioGraph graph;
    graph.nodes.push_back({1, "sink-a", "Sink A", "Audio/Sink", 2, {"FL", "FR"}, 48000});
    graph.defaultSink = "sink-a";
    platform::FakeAudio server(graph);
    server.setAvailable(false);
    PhraseSession3 real{[&] { return std::static_pointer_cast<PhraseTransport3>(PhrasePlayer3::make(server)); },
                        clock, [](const Opus&, const PhraseTiming3& t, bool countIn, std::stop_token) {
                            auto b = std::make_shared<platform::ScheduledAudio>();
                            b->planes.assign(2, std::vector<float>(std::size_t(t.frames() + (countIn ? t.countFrames() : 0))));
                            return PhraseBuffer(b);
                        }};
    // The same session is started twice, which also shows that a failed pass leaves it ready for
    // another and that the message follows the language in force.
    for (bool english : {true, false}) {
        Lang::setEnglish(english);
        real.start(PhraseSelection3(desk), desk, 0, false);
        ASSERT_TRUE(real.active());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !real.active(); }, 5000));
        EXPECT_EQ(real.message(), english ? "Audio output not ready." : "音频输出未就绪");
        EXPECT_FALSE(real.recording());
    }
}

TEST_F(PhraseSession, ACancelledRenderIsIgnoredAndALaterStartWorks) {
    session.start(PhraseSelection3(desk), desk, 0, false);
    session.cancel();
    // Runs the event loop for a moment so that a late render result could arrive; plays staying at
    // zero shows that it was dropped.
    QTest::qWait(50);
    EXPECT_EQ(log->plays, 0);
    EXPECT_FALSE(session.active());
    begin();
    EXPECT_EQ(log->plays, 1);
}

TEST_F(PhraseSession, TheWatchdogAndTheEndCheckCatchSilentOutput) {
    begin();
    // No start is reported here. 7.9 s after the play request the session still waits and at 8.1 s
    // it has given up.
    clock->advance(7900ms);
    EXPECT_TRUE(session.active());
    clock->advance(200ms);
    EXPECT_FALSE(session.active());
    EXPECT_EQ(session.message(), "Audio output stalled. Check the device.");

    begin();
    sound();
    // Counted from the reported start, the pass should end at 10 s. It is still active at 12.9 s
    // and given up by 13.1 s, so an overdue finish is allowed about 3 s.
    clock->advance(10s + 2900ms);
    EXPECT_TRUE(session.active());
    clock->advance(200ms);
    EXPECT_EQ(session.message(), "Audio output stalled. Check the device.");

    begin();
    sound();
    clock->advance(9s);
    log->finished();  // a second early
    EXPECT_FALSE(session.active());
    EXPECT_FALSE(session.take());
    EXPECT_EQ(session.message(), "Playback interrupted. Try again.");
}

TEST_F(PhraseSession, AnEmptyPassKeepsThePreviousTake) {
    pass();
    const Uuid id = session.take()->id;
    begin(true);
    sound();
    clock->advance(8s);
    log->finished();
    begin();
    sound();
    session.touch(1, 60);  // count-in: the recording ignores it
    EXPECT_TRUE(session.pressed().empty());
    // 10 s is the exact length of the pass, so it is not taken for an interruption and the message
    // is due to the missing notes alone.
    clock->advance(10s);
    log->finished();
    EXPECT_EQ(session.message(), "No notes recorded. Play after the count-in.");
    EXPECT_EQ(session.take()->id, id);
    EXPECT_EQ(session.auditioned(), id);

    session.touch(1, 60);  // idle: nothing
    EXPECT_TRUE(session.pressed().empty());
    session.discard();
    EXPECT_FALSE(session.take());
    EXPECT_FALSE(session.auditioned());
}

}  // namespace
}  // namespace quillmar::phrase
