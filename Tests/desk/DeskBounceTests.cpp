/*
 * Drives Desk3::bounce through playing, measuring and exporting, and checks what reaches the
 * player, the output, the meters and the hint. Most tests use a fake renderer, players and clock:
 * a test starts a bounce, waits until the render call has arrived from its thread, finishes or
 * fails that call by its index, then runs the Qt event loop until the desk has taken the result.
 * The last tests use a renderer that is slow to stop and the real one, whose files are checked
 * with ffprobe and ffmpeg.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "notation/Exchange3.h"
#include "notation/Notation3.h"
#include "support/Tools.h"

namespace quillmar::desk {
namespace {

using document::Opus;
using document::Part3;
using document::Tone3;

constexpr std::string_view rendering = "正在离线处理";
constexpr std::string_view timedOut = "音频未响应，请检查输出或导出 WAV";

// A mix of `frames` silent frames with the given readings.
engine::Bounce3 mix(std::size_t frames, double lufs = -20, double peak = -3) {
    // The readings are simply stated, not measured from the silence, so a test can predict the
    // meter text: the defaults appear as "-20.0 LUFS   ·   -3.00 dBTP".
    engine::Bounce3 m;
    m.left.assign(frames, 0.0f);
    m.right.assign(frames, 0.0f);
    m.lufs = lufs;
    m.peakDB = peak;
    return m;
}

// Copies bytes in host order without a bounds check, so it needs a little-endian host and at least
// four bytes from `at`. The tests read the sample rate at 24 and the data size at 40; le16 reads
// the bit depth at 34.
std::uint32_t le32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
std::uint16_t le16(const Bytes& b, std::size_t at) {
    std::uint16_t v = 0;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// Two tracks, the second named with a slash; 8 bars of 4/4.
Opus project() {
    // A default project already has one part, so the one added here is index 1, the track the stem
    // tests focus. Its slash cannot stay in a file name: "A/B" is exported as "Demo-A-B.wav".
    Opus opus;
    opus.title = "Demo";
    Part3 second;
    second.id = Uuid::make();
    second.name = "A/B";
    opus.parts.edit().push_back(second);
    return opus.checked();
}

// Takes the project by value, so the caller's copy stays as it was and the result is a different
// score to install on the desk.
Opus withNote(Opus opus) {
    Tone3 tone;
    tone.id = Uuid::make();
    opus.parts.edit()[0].notes.edit().push_back(tone);
    return opus;
}

// Members are destroyed in reverse order, so the desk goes before the fakes it works with. `desk`
// refers into `owned` and must not be used once a test has reset it.
struct DeskBounceTest : ::testing::Test {
    testing::FakeDeskServices3 fakes;
    Opus opus = project();
    std::unique_ptr<Desk3> owned = std::make_unique<Desk3>(opus, fakes.services());
    Desk3& desk = *owned;

    // The interface language is shared by the whole process, and the hints, meters and errors
    // expected below are Chinese.
    void SetUp() override { Lang::setEnglish(false); }

    // Lets queued posts from render threads reach the desk.
    static void settle() {
        // A fixed pause for results that must not appear. Things that must happen are awaited with
        // until(), which returns as soon as they do.
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(5);
        }
    }
    // Runs the event loop while it polls, without which nothing posted from a render thread would
    // arrive. The 30 seconds are only an upper limit.
    bool until(const std::function<bool()>& done) { return QTest::qWaitFor(done, 30'000); }

    // Renders and starts the mix for "play"; the player has the request afterwards.
    void startPlaying(std::size_t frames = 441) {
        // Calls are numbered from zero, so the count before the bounce is the index of the new
        // call. There must be no cached mix, or no render starts and the wait fails. A failed
        // ASSERT in here leaves only this helper, not the test that called it.
        const std::size_t before = fakes.renderer->calls();
        desk.bounce("play");
        ASSERT_TRUE(fakes.renderer->waitForCalls(before + 1));
        fakes.renderer->finish(before, mix(frames));
        ASSERT_TRUE(until([&] { return desk.playing(); }));
    }
};

TEST_F(DeskBounceTest, OnlyTheSecondOfTwoPlayRendersPlays) {
    desk.bounce("play");
    ASSERT_TRUE(fakes.renderer->waitForCalls(1));
    // Each bounce takes a new generation, and a result counts only while its own generation is
    // current. The second request therefore makes the first render stale.
    const Uuid first = desk.generation();
    desk.bounce("play");
    ASSERT_TRUE(fakes.renderer->waitForCalls(2));
    EXPECT_NE(desk.generation(), first);
    ASSERT_TRUE(fakes.renderer->waitForEnd(0));  // the first render was asked to stop
    fakes.renderer->finish(1, mix(882));
    ASSERT_TRUE(until([&] { return !fakes.players->plays().empty(); }));
    settle();

    ASSERT_EQ(fakes.players->plays().size(), 1u);
    const Bytes& wav = fakes.players->plays()[0].wav;
    EXPECT_EQ(le32(wav, 24), 44100u);  // the play mix: 44,100 Hz, 16 bit, no tail
    EXPECT_EQ(le16(wav, 34), 16u);
    // 882 frames of two 16-bit channels are 882 × 4 = 3,528 bytes, so an added tail would show up
    // here.
    EXPECT_EQ(le32(wav, 40), 882u * 4);
    EXPECT_EQ(fakes.renderer->call(1).tail, 0);
    EXPECT_EQ(fakes.renderer->call(1).solo, std::nullopt);
    EXPECT_EQ(desk.cache(), wav);
    EXPECT_EQ(desk.error(), "");  // the cancelled render is stale and says nothing
    // A started player has not yet proved that it sounds. The hint stays at connecting, and the
    // feedback stays pending, until the first position is reported.
    EXPECT_EQ(desk.hint(), "正在连接音频输出");
    EXPECT_TRUE(desk.playing());
    EXPECT_TRUE(desk.playbackFeedback().pending);
}

// A result that arrives after `stop()` finds a new token and is dropped, even when the render finished.
TEST_F(DeskBounceTest, AResultPostedBeforeAStopIsDropped) {
    // The fake now returns this mix by itself, without waiting for finish().
    fakes.renderer->setImmediate(mix(441, -12, -1));
    for (const char* kind : {"play", "meter", "wav", "json"}) {
        SCOPED_TRACE(kind);
        const std::size_t before = fakes.renderer->calls();
        desk.bounce(kind);
        // A JSON export starts no render, so there is no call whose end could be awaited; only the
        // sleep below gives its work time.
        if (std::string_view(kind) != "json") {
            ASSERT_TRUE(fakes.renderer->waitForEnd(before));
        }
        // A plain sleep keeps the event loop still. Waiting with qWait would deliver the result
        // before stop() and the test would no longer cover the race.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // posted by now, not yet run
        desk.stop();
        settle();
        EXPECT_EQ(desk.meters(), "尚未测量");
        EXPECT_EQ(desk.cache(), std::nullopt);
        EXPECT_FALSE(desk.saving());
        EXPECT_TRUE(fakes.players->plays().empty());
        // stop() leaves the hint that the bounce set, even though nothing is rendering any more.
        EXPECT_EQ(desk.hint(), rendering);
        EXPECT_FALSE(desk.presentation().rendering());
    }
}

TEST_F(DeskBounceTest, AReplayComesFromTheCacheWithoutARender) {
    startPlaying();
    fakes.players->report(0.5);
    desk.stop();
    // Connected only after the first playback has stopped, so the counts and the list hold what
    // the replay alone causes.
    QSignalSpy hints(&desk, &Desk3::hintChanged);
    QSignalSpy rendering(&desk.presentation(), &DeskPresentation3::renderingChanged);
    std::vector<std::string> seen;
    QObject::connect(&desk, &Desk3::hintChanged, [&] { seen.push_back(desk.hint()); });

    desk.bounce("play");
    EXPECT_EQ(fakes.renderer->calls(), 1u);
    EXPECT_EQ(rendering.count(), 0);
    // The rendering hint is skipped entirely: with a cached mix the desk goes straight to
    // connecting.
    EXPECT_EQ(seen, std::vector<std::string>{"正在连接音频输出"});
    ASSERT_EQ(fakes.players->plays().size(), 2u);
    EXPECT_EQ(fakes.players->plays()[1].wav, fakes.players->plays()[0].wav);
    EXPECT_EQ(fakes.players->plays()[1].from, 0.5);  // from the cursor where playback stopped
}

TEST_F(DeskBounceTest, APlayStoppedWhileRenderingLeavesNoCache) {
    desk.bounce("play");
    ASSERT_TRUE(fakes.renderer->waitForCalls(1));
    desk.stop();
    ASSERT_TRUE(fakes.renderer->waitForEnd(0));
    settle();
    // The mix is cached only when its result is accepted, so the next play has to render again, as
    // call number two.
    EXPECT_EQ(desk.cache(), std::nullopt);
    desk.bounce("play");
    EXPECT_TRUE(fakes.renderer->waitForCalls(2));
}

TEST_F(DeskBounceTest, AnEditDuringARenderDropsItsResult) {
    // Loudness is shown with one decimal and the peak with two: -14.23 becomes -14.2 and -1.004
    // becomes -1.00.
    fakes.renderer->setImmediate(mix(441, -14.23, -1.004));
    desk.bounce("meter");
    ASSERT_TRUE(until([&] { return desk.meters() != "尚未测量"; }));
    EXPECT_EQ(desk.meters(), "-14.2 LUFS   ·   -1.00 dBTP");
    // Back to finishing by hand, so that the next render is still open when the edit arrives.
    fakes.renderer->setImmediate(std::nullopt);

    desk.bounce("play");
    ASSERT_TRUE(fakes.renderer->waitForCalls(2));
    // Installing a changed score drops the old reading and ends the rendering state at once,
    // without waiting for the render thread.
    desk.install(withNote(opus));
    EXPECT_EQ(desk.meters(), "尚未测量");
    EXPECT_FALSE(desk.presentation().rendering());
    // Even a complete mix of the old score must neither play nor be cached, or the user would hear
    // music that is no longer in the project.
    fakes.renderer->finish(1, mix(441));
    ASSERT_TRUE(fakes.renderer->waitForEnd(1));
    settle();
    EXPECT_TRUE(fakes.players->plays().empty());
    EXPECT_EQ(desk.cache(), std::nullopt);
    EXPECT_EQ(desk.meters(), "尚未测量");

    desk.bounce("play");
    EXPECT_TRUE(fakes.renderer->waitForCalls(3));
    // Call 2 is the third render, and it must get the edited score rather than the one the desk
    // was opened with.
    EXPECT_EQ(fakes.renderer->call(2).opus, desk.session().current().score);
}

TEST_F(DeskBounceTest, ProgressTicksNotifyOnlyProgress) {
    QSignalSpy progress(&desk.presentation(), &DeskPresentation3::progressChanged);
    QSignalSpy rendering(&desk.presentation(), &DeskPresentation3::renderingChanged);
    QSignalSpy tab(&desk.presentation(), &DeskPresentation3::tabChanged);
    QSignalSpy sheet(&desk.presentation(), &DeskPresentation3::sheetChanged);
    QSignalSpy session(&desk, &Desk3::sessionChanged);

    // The spies are connected first because the bounce itself already announces the rendering
    // state and a progress of 0.
    desk.bounce("meter");
    ASSERT_TRUE(fakes.renderer->waitForCalls(1));
    EXPECT_EQ(desk.presentation().progress(), 0.0);
    EXPECT_EQ(rendering.count(), 1);
    EXPECT_EQ(progress.count(), 1);
    // Only a changed value is announced. The start gave 0, so the first tick is silent, and of the
    // rest only the first 0.25 and the first 0.5 count: 1 + 2 = 3.
    for (double f : {0.0, 0.25, 0.25, 0.25, 0.5, 0.5}) fakes.renderer->progress(0, f);
    ASSERT_TRUE(until([&] { return desk.presentation().progress() == 0.5; }));
    settle();
    EXPECT_EQ(progress.count(), 3);  // 0, 0.25, 0.5
    EXPECT_EQ(rendering.count(), 1);
    // Ticks come often during a render, so they must not make listeners to the tab, the sheet or
    // the session refresh.
    EXPECT_EQ(tab.count(), 0);
    EXPECT_EQ(sheet.count(), 0);
    EXPECT_EQ(session.count(), 0);

    fakes.renderer->finish(0, mix(441));
    ASSERT_TRUE(until([&] { return !desk.presentation().rendering(); }));
    EXPECT_EQ(rendering.count(), 2);
    // The fourth change is progress going from 0.5 to no value, which is how the desk says that no
    // render is running.
    EXPECT_EQ(progress.count(), 4);
    EXPECT_EQ(desk.presentation().progress(), std::nullopt);
}

TEST_F(DeskBounceTest, PlayerReportsMoveTheCursorUntilTheEnd) {
    startPlaying();
    const auto& play = fakes.players->plays().at(0);
    EXPECT_EQ(play.from, 0);
    EXPECT_EQ(play.loop, std::nullopt);
    QSignalSpy started(&desk.playbackFeedback(), &frame::PlaybackFeedback3::startedAtChanged);

    // Moves the clock on before the first report, so a start time taken from the play request
    // would differ from the one expected.
    fakes.clock->advance(0.2);
    fakes.players->report(1.5);
    EXPECT_EQ(desk.cursor(), 1.5);
    EXPECT_EQ(desk.hint(), "播放中");
    EXPECT_EQ(desk.shownHint(), "播放中");
    EXPECT_FALSE(desk.playbackFeedback().pending);
    EXPECT_EQ(desk.playbackFeedback().startedAt(), fakes.clock->now());
    const double startedAt = *desk.playbackFeedback().startedAt();
    fakes.clock->advance(0.1);
    fakes.players->report(2);
    EXPECT_EQ(desk.playbackFeedback().startedAt(), startedAt);  // set by the first position only
    EXPECT_EQ(started.count(), 1);
    // A position that is not a number must not reach the cursor; it becomes 0, and playback goes
    // on.
    fakes.players->report(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(desk.cursor(), 0);
    // Moves the cursor away from 0 again. Otherwise the return to 0 at the end of playback could
    // not be seen.
    fakes.players->report(3);
    EXPECT_EQ(desk.session().commands().ledger.past.size(), 0u);  // positions are no edits
    EXPECT_FALSE(desk.edited());

    // An end without a message is the normal one: the cursor goes back to the start and no failure
    // is recorded.
    fakes.players->end();
    EXPECT_FALSE(desk.playing());
    EXPECT_EQ(desk.cursor(), 0);
    EXPECT_EQ(desk.hint(), "播放结束");
    EXPECT_EQ(desk.playbackFailure(), std::nullopt);
    EXPECT_EQ(desk.playbackFeedback().startedAt(), std::nullopt);

    fakes.players->report(4);  // nothing applies after the end
    EXPECT_EQ(desk.cursor(), 0);
    EXPECT_EQ(desk.hint(), "播放结束");
}

TEST_F(DeskBounceTest, StopKeepsTheCursorAndLaterReportsChangeNothing) {
    startPlaying();
    fakes.players->report(2.5);
    std::vector<std::string> order;
    // stopAudition has to be emitted before the desk changes its own state. The slot reads
    // playing() at that moment, so the recorded text shows which came first.
    QObject::connect(&desk, &Desk3::stopAudition, [&] {
        // The panels hear it before anything of the desk has changed.
        order.push_back(desk.playing() ? "audition while playing" : "audition after");
    });
    const Uuid before = desk.generation();
    desk.stop();
    EXPECT_EQ(order, std::vector<std::string>{"audition while playing"});
    // The new generation is what makes the reports below stale.
    EXPECT_NE(desk.generation(), before);
    EXPECT_EQ(fakes.players->stops(0), 2);  // the bounce's own stop, and this one
    EXPECT_FALSE(desk.playing());
    EXPECT_EQ(desk.cursor(), 2.5);
    EXPECT_EQ(desk.hint(), "播放中");
    // The hint stays, but the status row no longer reads it: it shows the row at rest.
    EXPECT_EQ(desk.shownHint(), Desk3::initialHint);

    fakes.players->report(3);
    // Neither a normal end nor a failed one may touch a playback that was already stopped: the
    // cursor stays at 2.5 and no failure appears.
    fakes.players->end();
    fakes.players->end("所选设备不可用，请在母带面板重新选择");
    EXPECT_EQ(desk.cursor(), 2.5);
    EXPECT_EQ(desk.hint(), "播放中");
    EXPECT_EQ(desk.playbackFailure(), std::nullopt);
    EXPECT_FALSE(desk.playing());
}

TEST_F(DeskBounceTest, AFailedStartEndsPlayingAndKeepsTheCursor) {
    // A start other than 0 tells the two kinds of end apart: a failed start keeps the cursor at 3,
    // while a normal end would put it at 0.
    desk.seek(3);
    desk.setDevice("gone-device");
    startPlaying();
    EXPECT_EQ(fakes.players->plays().at(0).device, "gone-device");
    EXPECT_EQ(fakes.players->plays().at(0).from, 3);
    // An end with a message is a failure, and the message becomes both the hint and the playback
    // failure.
    fakes.players->end("所选设备不可用，请在母带面板重新选择");
    EXPECT_FALSE(desk.playing());
    EXPECT_EQ(desk.hint(), "所选设备不可用，请在母带面板重新选择");
    EXPECT_EQ(desk.playbackFailure(), "所选设备不可用，请在母带面板重新选择");
    EXPECT_EQ(desk.cursor(), 3);
    // Five seconds go past the moment of the start check. Playback is already over, so the check
    // must not replace the player or overwrite the message.
    fakes.clock->advance(5);  // the start check finds nothing to do
    EXPECT_EQ(fakes.players->made(), 1u);

    // The next play request clears the failure.
    desk.bounce("play");
    EXPECT_EQ(desk.playbackFailure(), std::nullopt);
}

TEST_F(DeskBounceTest, TheStartCheckReplacesASilentPlayer) {
    struct Case {
        const char* name;
        // Runs 2.9 seconds after the start, just before the desk checks whether the player has
        // reported anything.
        std::function<void()> meanwhile;
        bool givesUp;
    };
    // Any reported position counts as a sign of life, even one equal to the start beat. A check
    // that looked for a moved cursor would wrongly give up in the second case.
    const std::vector<Case> cases{
        {"no report", [] {}, true},
        {"a position at the start beat", [&] { fakes.players->report(0); }, false},
        {"a later position", [&] { fakes.players->report(0.25); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desk.stop();
        desk.seek(0);
        // Players are numbered from zero, so made - 1 is the current one. The first case replaces
        // it, and the later cases continue with its successor.
        const std::size_t made = fakes.players->made();
        const std::size_t stopsBefore = fakes.players->stops(made - 1);
        desk.bounce("play");  // from the cache after the first case
        // Only the first case gets here, which is why the call numbers are fixed. After it the mix
        // is cached and playing starts within bounce() itself.
        if (!desk.playing()) {
            ASSERT_TRUE(fakes.renderer->waitForCalls(1));
            fakes.renderer->finish(0, mix(441));
            ASSERT_TRUE(until([&] { return desk.playing(); }));
        }
        // 2.9 and then 0.2 seconds put the check between the two steps: nothing may be replaced at
        // 2.9, and the decision must have been made at 3.1.
        fakes.clock->advance(2.9);
        c.meanwhile();
        EXPECT_EQ(fakes.players->made(), made);
        fakes.clock->advance(0.2);
        if (c.givesUp) {
            EXPECT_EQ(fakes.players->made(), made + 1);
            EXPECT_GT(fakes.players->stops(made - 1), stopsBefore);
            EXPECT_FALSE(desk.playing());
            EXPECT_EQ(desk.hint(), timedOut);
            EXPECT_EQ(desk.playbackFailure(), std::string(timedOut));
            // The new player takes the next request.
            desk.bounce("play");
            // The replacement has the index that was the count before it, and the request must go
            // to it, not to the silent player.
            EXPECT_EQ(fakes.players->plays().back().player, made);
        } else {
            EXPECT_EQ(fakes.players->made(), made);
            EXPECT_TRUE(desk.playing());
            EXPECT_EQ(desk.playbackFailure(), std::nullopt);
        }
    }
}

// A silent player may still be busy in the call that made it silent, and letting go of it waits for
// that call. The start check must not wait for it on the main thread: the window would freeze.
TEST_F(DeskBounceTest, TheStartCheckDoesNotWaitForTheSilentPlayer) {
    startPlaying();
    // Holds back the end of any player until release(), so the checks in between see the desk
    // while the old player is still being let go. It must be set before the clock reaches the
    // start check.
    fakes.players->holdDestruction();
    fakes.clock->advance(3.1);
    EXPECT_EQ(fakes.players->made(), 2u);
    EXPECT_EQ(desk.hint(), timedOut);
    EXPECT_FALSE(desk.playing());
    // One stop comes from the bounce before it plays and the other from the start check.
    EXPECT_EQ(fakes.players->stops(0), 2);  // stopped before it was let go

    fakes.players->release();
    ASSERT_TRUE(fakes.players->waitForDestroyed(1));
    // Confirms that the hold worked and the old player did not simply go early.
    EXPECT_EQ(fakes.players->destroyedBeforeRelease(), 0u);

    // The new player takes the next request, and the old one reports nothing that applies.
    const DeskPlayer3::Callback old = fakes.players->plays().at(0).callback;
    desk.bounce("play");
    EXPECT_EQ(fakes.players->plays().back().player, 1u);
    // Calls the replaced player's callback by hand, as a late report would. The cursor must stay
    // at 0 and the hint at connecting, or the old player would seem to have started the new
    // playback.
    old(1.0, std::nullopt);
    EXPECT_EQ(desk.cursor(), 0);
    EXPECT_EQ(desk.hint(), "正在连接音频输出");
}

TEST_F(DeskBounceTest, ALoopGoesToThePlayerAndPlaysOn) {
    // Bars count from zero here: in 4/4 the loop over bar 2 alone covers beats 8 up to 12.
    desk.setLoop(BarLoop3{2, 2});
    startPlaying();
    ASSERT_EQ(fakes.players->plays().at(0).loop, (BarLoop3{2, 2}));
    // The jump from 11.9 back to 8 is the loop coming round. The cursor follows it backwards, and
    // it is not taken for an end.
    for (double beat : {8.0, 10.0, 11.9, 8.0, 9.0}) {
        fakes.clock->advance(0.075);
        fakes.players->report(beat);
    }
    // The start check passes without effect, since a position has been reported.
    fakes.clock->advance(10);
    EXPECT_TRUE(desk.playing());
    EXPECT_EQ(desk.cursor(), 9.0);
    EXPECT_EQ(desk.hint(), "播放中");
}

TEST_F(DeskBounceTest, ExportsOfTheRenderKinds) {
    // The focused part is the one a stem renders. The focus stays for the "wav" cases too, which
    // must still render the whole mix.
    desk.setFocus((*opus.parts)[1].id);
    desk.setWavTail(3);
    struct Case {
        const char* kind;
        int rate, bits;
        std::string filename, meters;
        bool solo;
    };
    const Case cases[] = {
        {"stem", 48000, 24, "Demo-A-B.wav", "分轨 · -20.0 LUFS   ·   -3.00 dBTP", true},
        {"wav", 96000, 32, "Demo-wav.wav", "-20.0 LUFS   ·   -3.00 dBTP", false},
        {"wav", 44100, 16, "Demo-wav.wav", "-20.0 LUFS   ·   -3.00 dBTP", false},
    };
    std::size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The saving flag is what the wait below looks for. Left on from the case before, it would
        // end the wait before this export is ready.
        desk.setSaving(false);
        desk.setMeters("尚未测量");
        desk.setRate(c.rate);
        desk.setBits(c.bits);
        desk.bounce(c.kind);
        ASSERT_TRUE(fakes.renderer->waitForCalls(n + 1));
        EXPECT_EQ(fakes.renderer->call(n).tail, 3);
        // A stem asks the renderer for its single part; a mix passes no part at all.
        EXPECT_EQ(fakes.renderer->call(n).solo,
                  c.solo ? std::optional<Uuid>((*opus.parts)[1].id) : std::nullopt);
        fakes.renderer->finish(n, mix(441));
        ++n;
        ASSERT_TRUE(until([&] { return desk.saving(); }));
        EXPECT_EQ(desk.filename, c.filename);
        EXPECT_EQ(desk.output().format, ExportFile3::Format::wav);
        EXPECT_EQ(le32(desk.output().data, 24), static_cast<std::uint32_t>(c.rate));
        EXPECT_EQ(le16(desk.output().data, 34), c.bits);
        // A stem's reading carries a prefix, so that it is not taken for the loudness of the whole
        // mix.
        EXPECT_EQ(desk.meters(), c.meters);
        EXPECT_EQ(desk.hint(), "处理完成");
        EXPECT_TRUE(fakes.players->plays().empty());
        // Exports use their own rate, depth and tail, so their audio must not become the mix that
        // a later play takes from the cache.
        EXPECT_EQ(desk.cache(), std::nullopt);
    }
}

// A stem's loudness stays beside its own track only: focusing another track drops it, a mix reading stays.
TEST_F(DeskBounceTest, AStemReadingGoesWhenAnotherTrackIsFocused) {
    desk.setFocus((*opus.parts)[1].id);
    desk.bounce("stem");
    ASSERT_TRUE(fakes.renderer->waitForCalls(1));
    fakes.renderer->finish(0, mix(441));
    ASSERT_TRUE(until([&] { return desk.saving(); }));
    ASSERT_EQ(desk.meters(), "分轨 · -20.0 LUFS   ·   -3.00 dBTP");
    // Cleared here so that the wait for the second export cannot be satisfied by the first one.
    desk.setSaving(false);
    desk.setFocus((*opus.parts)[1].id);
    EXPECT_EQ(desk.meters(), "分轨 · -20.0 LUFS   ·   -3.00 dBTP") << "the stem's own track keeps it";
    desk.setFocus((*opus.parts)[0].id);
    EXPECT_EQ(desk.meters(), "尚未测量");
    desk.setFocus((*opus.parts)[1].id);
    EXPECT_EQ(desk.meters(), "尚未测量") << "a reading once dropped does not come back";

    desk.bounce("wav");
    ASSERT_TRUE(fakes.renderer->waitForCalls(2));
    fakes.renderer->finish(1, mix(441));
    ASSERT_TRUE(until([&] { return desk.saving(); }));
    desk.setFocus((*opus.parts)[0].id);
    EXPECT_EQ(desk.meters(), "-20.0 LUFS   ·   -3.00 dBTP") << "the mix's reading belongs to no one track";
}

TEST_F(DeskBounceTest, AMeterBounceOnlyMeasures) {
    desk.bounce("meter");
    ASSERT_TRUE(fakes.renderer->waitForCalls(1));
    EXPECT_EQ(desk.hint(), rendering);
    fakes.renderer->finish(0, mix(441, -23.04, -6.005));
    // Waits for the hint because a measurement never sets the saving flag.
    ASSERT_TRUE(until([&] { return desk.hint() == "处理完成"; }));
    EXPECT_EQ(desk.meters(), "-23.0 LUFS   ·   -6.00 dBTP");  // -6.005 is stored just below it
    EXPECT_FALSE(desk.saving());
    // No file name is proposed either, as there is nothing to save.
    EXPECT_TRUE(desk.filename.empty());
    EXPECT_TRUE(fakes.players->plays().empty());
    EXPECT_EQ(desk.cache(), std::nullopt);
}

TEST_F(DeskBounceTest, DeliveredKindsNeedNoRender) {
    struct Case {
        const char* kind;
        std::string filename;
        ExportFile3::Format format;
    };
    const Case cases[] = {
        {"json", "Demo-json.json", ExportFile3::Format::json},
        {"score", "Demo-score.score", ExportFile3::Format::data},
        {"abc", "Demo-abc.abc", ExportFile3::Format::abc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        desk.setSaving(false);
        desk.bounce(c.kind);
        ASSERT_TRUE(until([&] { return desk.saving(); }));
        EXPECT_EQ(desk.filename, c.filename);
        EXPECT_EQ(desk.output().format, c.format);
        // These three kinds carry the same document and differ only in file name and format, so
        // each must read back as the project the desk was opened with.
        EXPECT_EQ(Opus::read(desk.output().data), opus);  // the project's JSON document
        EXPECT_EQ(desk.meters(), "尚未测量");
    }
    // Notation kinds carry their writer's bytes.
    const Opus current = desk.session().current().score;
    const std::pair<const char*, Bytes> notation[] = {
        {"mid", Exchange3::midi(current)},
        {"musicxml", Exchange3::xml(current)},
        {"staff", Notation3::html(current, "staff")},
        {"tab", Notation3::html(current, "tab")},
    };
    for (const auto& [kind, bytes] : notation) {
        SCOPED_TRACE(kind);
        desk.setSaving(false);
        desk.bounce(kind);
        ASSERT_TRUE(until([&] { return desk.saving(); }));
        EXPECT_EQ(desk.output().data, bytes);
    }
    // Covers all seven kinds above: none of them may start a render.
    EXPECT_EQ(fakes.renderer->calls(), 0u);
}

// A MusicXML export that cannot write every stroke still hands its score to the exporter, with a notice
// in the interface language of how many strokes it left out and where; one that writes them all has none.
TEST(DeskExportNotice, AScoreSaysTheStrokesItLeftOut) {
    const bool was = Lang::english();
    Opus crowded;
    crowded.bars.edit().resize(1);
    // One beat of a quarter note makes the whole bar. The last of the 200 strokes starts at 199 ×
    // 0.004 = 0.796 and ends at 0.996, so all of them fit into it.
    crowded.bars.edit()[0].n = 1;
    crowded.bars.edit()[0].d = 4;
    std::vector<Tone3> stack;
    for (int i = 0; i < 200; ++i) {
        Tone3 t;
        t.id = Uuid::make();
        // All strokes share one pitch, which makes them repeats of each other; different pitches
        // would not be repeated strokes.
        t.pitch = 60;
        t.start = i * 0.004;
        t.duration = 0.2;
        stack.push_back(t);
    }
    crowded.parts.edit()[0].name = "Drums";
    crowded.parts.edit()[0].notes.set(stack);
    crowded = crowded.checked();
    Opus plain = crowded;
    // Four of the same strokes can all be written, so this project must give no notice.
    plain.parts.edit()[0].notes.set(std::vector<Tone3>(stack.begin(), stack.begin() + 4));
    struct Case {
        // A reference, so both projects have to outlive the cases.
        const Opus& opus;
        bool english;
        std::string notice;
    };
    const Case cases[] = {
        {crowded, false, "MusicXML 省略了 105 个同音击键：声部 P1（Drums）第 1 小节"},
        {crowded, true, "MusicXML left out 105 repeated strokes: part P1 (Drums), bar 1"},
        {plain, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice.empty() ? "nothing left out" : c.notice);
        Lang::setEnglish(c.english);
        // Each case has its own desk, so a notice cannot be left over from the case before.
        testing::FakeDeskServices3 fakes;
        Desk3 desk(c.opus, fakes.services());
        desk.bounce("musicxml");
        ASSERT_TRUE(QTest::qWaitFor([&] { return desk.saving(); }, 30'000));
        EXPECT_EQ(desk.exportNotice, c.notice);
        EXPECT_EQ(desk.error(), "");
        // The notice has to agree with the file: 200 - 105 = 95 strokes read back from the crowded
        // bar, and all 4 from the plain one.
        EXPECT_EQ(Exchange3::readXML(desk.output().data).noteCount(), c.opus.noteCount() - (c.notice.empty() ? 0 : 105));
    }
    Lang::setEnglish(was);
}

// What an export proposes and writes reads in the interface language: the stored Chinese names of a new
// project become their English labels in an English file and file name, and stay as they are in Chinese.
// The English score still reads back into the same instruments.
TEST(DeskExportLanguage, NamesAndScoresFollowTheInterfaceLanguage) {
    const bool was = Lang::english();
    Opus fresh;  // "未命名作品" with a "三角钢琴" track
    Part3 piano;
    piano.id = Uuid::make();
    piano.name = "钢琴";
    fresh.parts.edit().push_back(piano);
    fresh.bars.edit()[0].label = "主歌";
    fresh = fresh.checked();
    for (bool english : {false, true}) {
        SCOPED_TRACE(english ? "English" : "Chinese");
        Lang::setEnglish(english);
        testing::FakeDeskServices3 fakes;
        Desk3 desk(fresh, fakes.services());
        const auto until = [](const std::function<bool()>& done) { return QTest::qWaitFor(done, 30'000); };

        desk.bounce("musicxml");
        ASSERT_TRUE(until([&] { return desk.saving(); }));
        EXPECT_EQ(desk.filename, english ? "Untitled-musicxml.musicxml" : "未命名作品-musicxml.musicxml");
        const std::string xml(desk.output().data.view());
        if (english) {
            for (const char* named : {"<work-title>Untitled</work-title>", "<part-name>Grand Piano</part-name>",
                                      "<part-name>Piano</part-name>", "<instrument-name>Piano</instrument-name>",
                                      "<rehearsal>Verse</rehearsal>"})
                EXPECT_NE(xml.find(named), std::string::npos) << named;
            // A single stored Chinese name left in the file would fail here, wherever it stands.
            // The cast matters: where char is signed, bytes from 0x80 up are negative and would
            // pass the comparison.
            EXPECT_TRUE(std::all_of(xml.begin(), xml.end(), [](char c) { return (unsigned char)c < 0x80; }));
        } else {
            // In Chinese nothing is renamed, so the bytes equal what the writer gives for the
            // unchanged score.
            EXPECT_EQ(desk.output().data, Exchange3::xml(desk.session().current().score));
        }
        const Opus back = Exchange3::readXML(desk.output().data);
        ASSERT_EQ(back.parts->size(), 2u);
        // Only the names are translated. The instruments must survive the way out and back in both
        // languages.
        for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ((*back.parts)[i].instrument, (*fresh.parts)[i].instrument);

        desk.setSaving(false);
        desk.setFocus((*fresh.parts)[1].id);
        desk.bounce("stem");
        // The MusicXML export needed no render, so the stem is the first call on this desk's
        // renderer.
        ASSERT_TRUE(fakes.renderer->waitForCalls(1));
        fakes.renderer->finish(0, mix(441));
        ASSERT_TRUE(until([&] { return desk.saving(); }));
        EXPECT_EQ(desk.filename, english ? "Untitled-Piano.wav" : "未命名作品-钢琴.wav");
    }
    Lang::setEnglish(was);
}

TEST_F(DeskBounceTest, FailuresShowInErrorAndLeaveTheHint) {
    struct Case {
        const char* name;
        const char* kind;
        int rate, bits;
        // The last two cases need a render that succeeds, because the refusal comes afterwards,
        // from the WAV writer.
        std::optional<std::string> renderFailure;  // none: the render succeeds
        std::string error;
    };
    const Case cases[] = {
        {"tail out of range", "wav", 48000, 24, "尾音需在 0–12 秒内", "尾音需在 0–12 秒内"},
        {"missing stem", "stem", 48000, 24, "分轨不存在，或工程长度无效", "分轨不存在，或工程长度无效"},
        {"rate the writer refuses", "wav", 22050, 24, std::nullopt,
         "无法写出 WAV：采样率须为 44100、48000 或 96000 Hz"},
        {"depth the writer refuses", "stem", 48000, 20, std::nullopt, "无法写出 WAV：位深须为 16、24 或 32 位"},
    };
    std::size_t n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The wait below ends at the first error text, so the one from the case before has to go
        // first.
        desk.setError("");
        desk.setRate(c.rate);
        desk.setBits(c.bits);
        desk.bounce(c.kind);
        ASSERT_TRUE(fakes.renderer->waitForCalls(n + 1));
        if (c.renderFailure) fakes.renderer->fail(n, *c.renderFailure);
        else fakes.renderer->finish(n, mix(441));
        ++n;
        ASSERT_TRUE(until([&] { return !desk.error().empty(); }));
        EXPECT_EQ(desk.error(), c.error);
        // The failure is shown in the error alone; the hint keeps its rendering text although the
        // rendering state has ended.
        EXPECT_EQ(desk.hint(), rendering);
        EXPECT_FALSE(desk.presentation().rendering());
        EXPECT_FALSE(desk.saving());
        // Holds even when the render delivered readings and only the writer failed: a failed
        // export leaves no measurement behind.
        EXPECT_EQ(desk.meters(), "尚未测量");
    }
}

TEST_F(DeskBounceTest, ADeskGoneDuringARenderTakesNoResult) {
    desk.bounce("play");
    ASSERT_TRUE(fakes.renderer->waitForCalls(1));
    // `desk` dangles from here on, so the checks below ask only the fakes.
    owned.reset();
    EXPECT_TRUE(fakes.renderer->waitForEnd(0));  // the render was asked to stop
    // Runs whatever the render thread still posted. It must find the desk gone and do nothing.
    settle();
    EXPECT_TRUE(fakes.players->plays().empty());
}

// A renderer that takes its time to notice a stop, as a real one does between blocks; it records when
// its thread has left the render.
class SlowToStop final : public DeskRenderer3 {
public:
    // Written by the render thread and read by the test's thread, hence atomic.
    std::atomic<bool> began{false};
    std::atomic<bool> left{false};
    engine::Bounce3 bounce(const document::Opus&, std::optional<Uuid>, double, const std::function<void(double)>&,
                           std::stop_token stop) override {
        began = true;
        while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Keeps the thread in the render for 150 ms after the stop request. A desk that only asked
        // for the stop and went on would be gone while `left` is still false.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        left = true;
        // Leaves the render as a cancelled one, with no mix to return.
        throw Failure::cancelled();
    }
};

TEST(DeskRenderThreads, ADeskGoneDuringARenderWaitsForItsThread) {
    testing::FakeDeskServices3 fakes;
    auto services = fakes.services();
    auto slow = std::make_shared<SlowToStop>();
    // Replaces only the renderer. The test keeps its own shared pointer, since it reads the flags
    // after the desk has gone.
    services.renderer = slow;
    auto desk = std::make_unique<Desk3>(project(), services);
    desk->bounce("play");
    // The desk may only go once the render is really running; otherwise there might be no thread
    // to wait for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return slow->began.load(); }, 30'000));
    // Destroying the desk has to block until the render thread has left.
    desk.reset();
    // A thread left running would outlive the desk into the process's end.
    EXPECT_TRUE(slow->left) << "the desk went while its render thread still ran";
    // Gives anything still queued a chance to run against the destroyed desk.
    QTest::qWait(20);
}

// A piano phrase over a bass line, two bars at 120 BPM, with the blank project's halls and master.
Opus twoTracks() {
    auto note = [](std::int64_t pitch, double start, double length, std::int64_t velocity) {
        Tone3 t;
        t.id = Uuid::make();
        t.pitch = pitch;
        t.start = start;
        t.duration = length;
        t.velocity = velocity;
        return t;
    };
    Opus opus;
    opus.title = "Two tracks";
    document::Bar3 bar;
    // Equal start and end tempos keep the speed constant through the bar.
    bar.bpm = bar.endBPM = 120;
    opus.bars.set(std::vector<document::Bar3>(2, bar));
    // Copies the default project's own part, so only the notes differ from a new project's first
    // track.
    Part3 piano = (*opus.parts)[0];
    // The piano ends on beat 7 and the bass below on beat 8, the end of the second bar.
    piano.notes.set({note(60, 0, 1, 100), note(64, 1, 1, 90), note(67, 2, 2, 110), note(72, 4, 3, 120)});
    Part3 bass;
    bass.id = Uuid::make();
    bass.name = "贝斯";
    bass.instrument = 2;
    bass.pan = -0.4;
    bass.notes.set({note(36, 0, 4, 110), note(43, 4, 4, 100)});
    opus.parts.set({piano, bass});
    return opus.checked();
}

double number(const std::string& text, const std::regex& pattern) {
    std::smatch m;
    // Without a match the result is not a number, which fails the later comparisons, so a reading
    // that is missing cannot pass for a correct one.
    if (!std::regex_search(text, m, pattern)) return std::nan("");
    return std::stod(m[1].str());
}

// The real renderer and WAV writer, checked by ffprobe and ffmpeg's loudness meter.
TEST(DeskRealExport, WavExportsMatchTheToolsAndTheMeters) {
    testing::FakeDeskServices3 fakes;
    DeskServices3 services = fakes.services();
    services.renderer.reset();  // the real one
    Desk3 desk(twoTracks(), services);
    quillmar::testing::TempFolder folder;

    struct Case {
        int rate, bits;
        std::string sampleFormat;
        bool measure;
    };
    // The 32-bit file holds floating-point samples. ffprobe reports 24-bit audio in a 32-bit
    // sample format, so that case also checks the raw depth. One measured case is enough to
    // compare the meters.
    const Case cases[] = {{44100, 32, "flt", true}, {48000, 24, "s32", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        desk.setSaving(false);
        desk.setRate(c.rate);
        desk.setBits(c.bits);
        desk.bounce("wav");
        // Also ends on an error, so that a failed export is reported with its message at once and
        // not after a minute.
        ASSERT_TRUE(QTest::qWaitFor([&] { return desk.saving() || !desk.error().empty(); }, 60000));
        ASSERT_EQ(desk.error(), "");
        EXPECT_EQ(desk.filename, "Two tracks-wav.wav");
        const std::string path = folder.file(std::to_string(c.rate) + ".wav");
        quillmar::testing::writeAll(path, desk.output().data.view());

        const auto probe = quillmar::testing::runTool({"ffprobe", "-v", "error", "-show_entries",
                                                       "stream=sample_rate,sample_fmt,channels,bits_per_raw_sample",
                                                       "-of", "default=noprint_wrappers=1", path});
        // Tells a tool that could not be started from one that ran and refused the file.
        ASSERT_TRUE(probe.started) << probe.err;
        ASSERT_EQ(probe.status, 0) << probe.output();
        EXPECT_NE(probe.out.find("sample_rate=" + std::to_string(c.rate)), std::string::npos) << probe.out;
        EXPECT_NE(probe.out.find("sample_fmt=" + c.sampleFormat), std::string::npos) << probe.out;
        EXPECT_NE(probe.out.find("channels=2"), std::string::npos) << probe.out;
        if (c.bits == 24) {
            EXPECT_NE(probe.out.find("bits_per_raw_sample=24"), std::string::npos) << probe.out;
        }
        if (!c.measure) continue;

        const auto meter = quillmar::testing::runTool({"ffmpeg", "-nostats", "-hide_banner", "-i", path, "-af",
                                                       "ebur128=peak=true:framelog=verbose", "-f", "null", "-"});
        ASSERT_TRUE(meter.started) << meter.err;
        ASSERT_EQ(meter.status, 0) << meter.output();
        // ffmpeg writes its log to the error stream, and the final figures follow the last
        // "Summary:".
        const std::string summary = meter.err.substr(meter.err.rfind("Summary:"));
        const double integrated = number(summary, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"));
        const double truePeak = number(summary, std::regex(R"(Peak:\s+(-?[0-9.]+) dBFS)"));
        // The desk shows both readings in one line, so one pattern is tied to its start and the
        // other to its end.
        const double lufs = number(desk.meters(), std::regex(R"(^(-?[0-9.]+) LUFS)"));
        const double peak = number(desk.meters(), std::regex(R"((-?[0-9.]+) dBTP$)"));
        // Both sides are rounded for display, so they may differ by 0.1. The tiny extra keeps a
        // difference of exactly 0.1 from failing through floating-point error.
        EXPECT_NEAR(lufs, integrated, 0.1 + 1e-9) << desk.meters() << "\n" << summary;
        EXPECT_NEAR(peak, truePeak, 0.1 + 1e-9) << desk.meters() << "\n" << summary;
        // Two silent measurements would agree as well, so the mix has to be audible for the
        // comparison to mean anything.
        EXPECT_GT(lufs, -60);  // the fixture makes sound
    }
}

}  // namespace
}  // namespace quillmar::desk
