/*
 * Drives AppAudioCapture3 against a fake audio server and checks what it delivers, what it refuses
 * and how it stops. The fixture registers one application, Child lends it a real process id, and
 * CaptureRun collects the callbacks of one start. Results arrive asynchronously, so the tests wait
 * with qWaitFor, which runs the event loop until a condition holds or time runs out. After that
 * they push blocks or a break into the newest fake stream and look at the collected data and at
 * idle().
 */
#include "appaudio/AppAudioCapture3.h"

#include <gtest/gtest.h>

#include <QTest>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "FakeServer.h"
#include "core/Failure.h"
#include "core/Lang.h"
#include "quillmar/AppIds.h"

// POSIX leaves this declaration to the program; the child is spawned with the test's own
// environment.
extern char** environ;

namespace quillmar::appaudio {
namespace {

using platform::CapturedBlock;

// A process of the test's own that a capture can watch and the test can end.
struct Child {
    pid_t pid = 0;
    Child() {
        char sleep[] = "sleep", seconds[] = "60";
        char* argv[] = {sleep, seconds, nullptr};
        EXPECT_EQ(posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
    }
    void kill() {
        // A pid of 0 would signal the test's whole process group. The guard also lets the
        // destructor follow an explicit kill.
        if (pid <= 0) return;
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        pid = 0;
    }
    ~Child() { kill(); }
};

// Needs a non-null pointer, since rethrowing a null one is undefined. An exception outside
// std::exception passes on to the caller.
std::string message(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& f) {
        return f.what();
    }
    return {};
}

// True for a Failure of the cancelled kind; another kind or another exception type gives false, so
// a genuine error is not taken for a cancellation.
bool cancelled(const std::exception_ptr& e) {
    try {
        std::rethrow_exception(e);
    } catch (const Failure& f) {
        return f.kind() == Failure::Kind::cancelled;
    } catch (...) {
    }
    return false;
}

// One start's outcome and what it delivered.
struct CaptureRun {
    bool finished = false;
    std::exception_ptr error;
    std::vector<std::string> failures;
    std::vector<std::vector<float>> lefts, rights;
    std::vector<std::uint64_t> times;

    void start(AppAudioCapture3& capture, std::optional<std::string> id) {
        capture.start(
            std::move(id),
            [this](std::uint64_t t, std::vector<float> l, std::vector<float> r) {
                // Each block adds one entry to all three lists, so the same index names the same
                // block in times, lefts and rights.
                times.push_back(t);
                lefts.push_back(std::move(l));
                rights.push_back(std::move(r));
            },
            [this](const std::string& m) { failures.push_back(m); },
            [this](std::exception_ptr e) {
                // Reached on success as well, with a null error; finished tells an answer from no
                // answer yet.
                finished = true;
                error = e;
            });
    }
    // Gives up after five seconds and returns false, so callers assert on it before reading error.
    bool wait() { return QTest::qWaitFor([this] { return finished; }, 5000); }
};

class AppCapture : public ::testing::Test {
protected:
    void SetUp() override {
        // The language is global and the expected messages are English; TearDown sets it back for
        // later tests.
        Lang::setEnglish(true);
        server.entries->addApp("org.quillmar.TestPlayer", "Test Player");
    }
    void TearDown() override { Lang::setEnglish(false); }

    // The newest capture on the fake server, or null when there is none. Ask again after each
    // start, as the list changes.
    platform::FakeAppCaptureStream* stream() {
        auto all = server.audio->appCaptures();
        return all.empty() ? nullptr : all.back();
    }

    test::FakeServer server;
};

TEST_F(AppCapture, DeliversDecodedBlocksOfTheApplicationsStreams) {
    Child player;
    // The client carries the live child's process id, and its node number is what the stream is
    // expected to follow.
    auto node = server.client(player.pid, "org.quillmar.TestPlayer");
    server.client(4242, "");  // another program: not part of this source
    AppAudioCapture3 capture;
    CaptureRun run;
    run.start(capture, "org.quillmar.TestPlayer");
    ASSERT_TRUE(run.wait());
    ASSERT_FALSE(run.error) << message(run.error);
    ASSERT_TRUE(stream());
    EXPECT_EQ(stream()->followed(), std::vector<std::uint32_t>{node});

    // Planar and interleaved alike; non-finite samples become 0.
    const float inf = std::numeric_limits<float>::infinity();
    // One bad sample on each side, NAN left and infinity right, with good neighbours that must
    // come through unchanged.
    stream()->deliver(platform::interleavedBlock({0.5f, NAN, 0.25f}, {-0.5f, inf, -0.25f}, 1'000));
    CapturedBlock planar;
    planar.format = {48000, 2, true, true};
    planar.time = 2'000;
    // Eight bytes per channel hold two four-byte float samples.
    planar.buffers = {std::vector<std::uint8_t>(8), std::vector<std::uint8_t>(8)};
    const float l[2] = {0.1f, 0.2f}, r[2] = {0.3f, 0.4f};
    std::memcpy(planar.buffers[0].data(), l, 8);
    std::memcpy(planar.buffers[1].data(), r, 8);
    stream()->deliver(std::move(planar));
    // Delivery reaches the callbacks through the event loop, so both blocks are awaited before
    // their contents are compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return run.lefts.size() == 2; }, 2000));
    EXPECT_EQ(run.lefts[0], (std::vector<float>{0.5f, 0.0f, 0.25f}));
    EXPECT_EQ(run.rights[0], (std::vector<float>{-0.5f, 0.0f, -0.25f}));
    EXPECT_EQ(run.lefts[1], (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(run.rights[1], (std::vector<float>{0.3f, 0.4f}));
    EXPECT_EQ(run.times, (std::vector<std::uint64_t>{1'000, 2'000}));

    // New streams of the application are followed while it runs.
    auto later = server.client(player.pid, "org.quillmar.TestPlayer");
    EXPECT_TRUE(QTest::qWaitFor([&] { return stream()->followed().size() == 2; }, 3000));
    EXPECT_EQ(stream()->followed().back(), later);

    capture.stop();
    // Checked without running the event loop: stop takes effect before it returns.
    EXPECT_TRUE(capture.idle());
    EXPECT_TRUE(server.audio->appCaptures().empty());
    EXPECT_TRUE(run.failures.empty());
}

TEST_F(AppCapture, RefusesASecondStartAndBadIdsWithoutAskingTheServer) {
    Child player;
    server.client(player.pid, "org.quillmar.TestPlayer");
    AppAudioCapture3 capture;
    CaptureRun first;
    first.start(capture, "org.quillmar.TestPlayer");
    ASSERT_TRUE(first.wait());
    ASSERT_FALSE(first.error);

    CaptureRun second;
    second.start(capture, std::nullopt);
    ASSERT_TRUE(second.wait());
    EXPECT_EQ(message(second.error), "This audio source is already recording.");
    // The refusal must not disturb the first capture, which still holds the one stream on the
    // server.
    EXPECT_FALSE(capture.idle());
    EXPECT_EQ(server.audio->appCaptures().size(), 1u);
    capture.stop();

    // Taken after the first capture has ended, so the equal count after the loop shows that the
    // bad ids were refused before the graph was read.
    const int reads = server.audio->graphReads();
    // An empty id, the program's own two ids, two that contain a path separator and one of 256
    // characters.
    for (const std::string& id : {std::string(), std::string(appIds::studio), std::string(appIds::companion),
                                  std::string("../x"), std::string("a/b"), std::string(256, 'a')}) {
        AppAudioCapture3 other;
        CaptureRun run;
        run.start(other, id);
        ASSERT_TRUE(run.wait());
        EXPECT_EQ(message(run.error), "Open the selected app and select it again.") << id;
        EXPECT_TRUE(other.idle());
    }
    EXPECT_EQ(server.audio->graphReads(), reads);
    // The parent-folder id must not have reached a file lookup either.
    for (const auto& p : server.entries->opened()) EXPECT_EQ(p.string().find(".."), std::string::npos);
}

TEST_F(AppCapture, AnApplicationThatDoesNotRunOrAServerThatRefusesLeavesItIdle) {
    AppAudioCapture3 capture;
    CaptureRun notRunning;
    // The application has an entry from SetUp but no client on the server yet.
    notRunning.start(capture, "org.quillmar.TestPlayer");
    ASSERT_TRUE(notRunning.wait());
    EXPECT_EQ(message(notRunning.error), "Open the selected app and select it again.");
    EXPECT_TRUE(capture.idle());

    // Its client names a process that has ended.
    Child gone;
    server.client(gone.pid, "org.quillmar.TestPlayer");
    // The kill also reaps the process; a zombie would still occupy its process id.
    gone.kill();
    CaptureRun ended;
    ended.start(capture, "org.quillmar.TestPlayer");
    ASSERT_TRUE(ended.wait());
    EXPECT_EQ(message(ended.error), "Open the selected app and select it again.");
    EXPECT_TRUE(capture.idle());

    // Refusal by the server has its own message, unlike the two cases above, which ask the user to
    // select the app again.
    server.audio->setAvailable(false);
    CaptureRun refused;
    refused.start(capture, std::nullopt);
    ASSERT_TRUE(refused.wait());
    EXPECT_EQ(message(refused.error),
              "Check that the audio server is running and allows recording. Relaunch Velun Studio if needed.");
    EXPECT_TRUE(capture.idle());
    EXPECT_TRUE(server.audio->appCaptures().empty());
}

TEST_F(AppCapture, StopWhileStartingCancelsAndLeavesItIdle) {
    server.client(4243, "");
    AppAudioCapture3 capture;
    CaptureRun run;
    run.start(capture, std::nullopt);
    // No event loop has run since start, so its answer is still pending and must arrive as a
    // cancellation.
    capture.stop();
    EXPECT_TRUE(capture.idle());
    ASSERT_TRUE(run.wait());
    EXPECT_TRUE(cancelled(run.error));
    // Either no stream was made or it no longer runs. The empty test comes first because stream()
    // would be null then.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.audio->appCaptures().empty() || !stream()->running(); }, 2000));

    // The object can start again, and a late answer of the first start leaves the new one alone.
    CaptureRun again;
    again.start(capture, std::nullopt);
    ASSERT_TRUE(again.wait());
    EXPECT_FALSE(again.error) << message(again.error);
    // Still busy after the new start was answered, so the cancelled one has not reset it.
    EXPECT_FALSE(capture.idle());
}

TEST_F(AppCapture, EachBadBlockGivesOneFailureReportAndStops) {
    server.client(4244, "");
    // Starts from a valid block of two stereo frames, 16 bytes, and spoils one property, so each
    // failure has a single cause.
    auto bad = [](int which) {
        auto block = platform::interleavedBlock({0.1f, 0.2f}, {0.1f, 0.2f}, 5);
        switch (which) {
        case 0: block.format.rate = 44100; break;                 // another rate
        case 1: block.format.channels = 1; break;                 // mono
        case 2: block.format.float32 = false; break;              // not float
        case 3: block.buffers[0].resize(48'001 * 8); break;       // 48,001 frames
        case 4: block.buffers[0].resize(12); break;               // a frame and a half
        case 5: block.buffers.push_back(block.buffers[0]); break;  // two buffers, interleaved
        case 6: block.strides[0] = 4; break;                      // a stride that is not a frame
        case 7: block.missing = true; break;                      // a buffer without memory
        }
        return block;
    };
    // Every case gets a fresh capture, because a bad block ends the one it hits.
    for (int which = 0; which < 8; ++which) {
        AppAudioCapture3 capture;
        CaptureRun run;
        run.start(capture, std::nullopt);
        ASSERT_TRUE(run.wait());
        ASSERT_FALSE(run.error);
        auto* s = stream();
        s->deliver(bad(which));
        // The second bad block may arrive before the first is handled; it must not produce a
        // second report.
        s->deliver(bad(which));
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.idle(); }, 2000)) << which;
        // Leaves time for an extra report to turn up before exactly one is expected.
        QTest::qWait(50);
        EXPECT_EQ(run.failures, (std::vector<std::string>{"Audio capture stopped. Check the source and recording permission."}))
            << which;
        EXPECT_TRUE(run.lefts.empty()) << which;
    }
}

TEST_F(AppCapture, TheApplicationQuittingOrTheStreamBreakingReportsOnce) {
    {
        Child player;
        server.client(player.pid, "org.quillmar.TestPlayer");
        AppAudioCapture3 capture;
        CaptureRun run;
        run.start(capture, "org.quillmar.TestPlayer");
        ASSERT_TRUE(run.wait());
        ASSERT_FALSE(run.error);
        // The stream itself stays intact here; the end of the watched process alone has to stop
        // the capture.
        player.kill();
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.idle(); }, 3000));
        QTest::qWait(100);
        EXPECT_EQ(run.failures.size(), 1u);
    }
    {
        AppAudioCapture3 capture;
        CaptureRun run;
        run.start(capture, std::nullopt);
        ASSERT_TRUE(run.wait());
        stream()->breakStream();
        // Broken twice on purpose, since the report has to stay single.
        stream()->breakStream();
        ASSERT_TRUE(QTest::qWaitFor([&] { return capture.idle(); }, 2000));
        QTest::qWait(50);
        EXPECT_EQ(run.failures.size(), 1u);
    }
    {
        // Nothing is reported for a capture stopped before its break reached the main thread.
        AppAudioCapture3 capture;
        CaptureRun run;
        run.start(capture, std::nullopt);
        ASSERT_TRUE(run.wait());
        stream()->breakStream();
        // Follows the break with no event loop in between, so the pending report finds a capture
        // that is already stopped.
        capture.stop();
        QTest::qWait(50);
        EXPECT_TRUE(run.failures.empty());
    }
}

TEST(AppCaptureDecode, EmptyBlocksAreSkippedNotFailures) {
    CapturedBlock block;
    block.format = {48000, 2, true, false};
    block.buffers.emplace_back();
    EXPECT_TRUE(AppAudioCapture3::empty(block));
    // decode gives nothing for an empty block, as it does for a bad one, so a caller needs empty()
    // to tell a skip from a failure.
    EXPECT_FALSE(AppAudioCapture3::decode(block));
    // Exactly 48,000 frames still decode; the bad-block test above shows that one frame more is
    // refused.
    auto full = platform::interleavedBlock(std::vector<float>(48'000, 0.5f), std::vector<float>(48'000, -0.5f), 0);
    auto decoded = AppAudioCapture3::decode(full);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->left.size(), 48'000u);
}

}  // namespace
}  // namespace quillmar::appaudio
