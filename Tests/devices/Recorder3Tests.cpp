/*
 * Drives the recorder through whole takes, refusals, timeouts, stops and scans against a fake
 * capture server, after checking which channels a take may use. In the fixture, begin() starts a
 * take, feed() hands over blocks of sound, and spin() runs events until the recorder reaches the
 * awaited state. Status changes and delivered files are gathered in lists that the tests compare.
 * Short timers make a timeout or stall come within a fraction of a second, and HangingSession
 * holds a start back so that stops and late answers can be tried.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <future>
#include <thread>

#include "core/Failure.h"
#include "support/EventLoop.h"
#include "devices/CaptureLease3.h"
#include "devices/Recorder3.h"
#include "platform/audio/fake/FakeInput.h"
#include "platform/defaults/Folders.h"

namespace quillmar::devices {
namespace {

using namespace std::chrono_literals;

const QString idle = QStringLiteral("选择输入后开始录音");
const QString badSelection = QStringLiteral("输入通道不可用，请刷新声卡或减少通道数");
const QString waiting = QStringLiteral("等待麦克风权限…");
const QString connecting = QStringLiteral("正在连接输入设备…");
const QString timedOut = QStringLiteral("设备连接超时，请检查声卡");
const QString interrupted = QStringLiteral("输入中断，请检查声卡");
const QString reachedEnd = QStringLiteral("已到录音区间或容量上限");
const QString writing = QStringLiteral("正在写入录音…");
const QString kept = QStringLiteral("已保留本次录音");
const QString nothing = QStringLiteral("未收到音频");
const QString cancelled = QStringLiteral("已取消");

using quillmar::testing::application;
using quillmar::testing::spin;

TEST(AudioTakePlan3, FitsTheKindOfTakeAndTheDevice) {
    using enum CaptureSource3;
    struct Case {
        AudioTakePlan3 plan;
        std::int64_t available;
        bool fits;
    };
    // Channels count from 0, so with four available {3} fits and {4} does not. The list must also
    // be non-empty, without repeats or negative numbers, and of a size its kind of take allows.
    const Case cases[] = {
        {{mic, {0, 1}, false}, 2, false},  // a microphone take is one channel
        {{multiple, {0, 1}, false}, 2, true},
        {{multiple, {4, 5}, true}, 4, false},
        {{multiple, {2, 3}, true}, 4, true},
        {{guitar, {3}, false}, 4, true},
        {{guitar, {4}, false}, 4, false},
        {{guitar, {0}, true}, 4, false},  // mono only
        {{mic, {}, false}, 4, false},
        {{multiple, {}, false}, 4, false},
        {{multiple, {1, 1}, false}, 4, false},
        {{multiple, {-1}, false}, 4, false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.plan.supports(c.available), c.fits) << c.plan.channels.size();

    // 200 channels are available, so the device is not what refuses 97. Taking one away shows that
    // 96 is the largest selection.
    std::vector<int> many(97);
    for (int i = 0; i < 97; ++i) many[std::size_t(i)] = i;
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces.
    EXPECT_FALSE((AudioTakePlan3{multiple, many, false}.supports(200)));
    many.pop_back();
    EXPECT_TRUE((AudioTakePlan3{multiple, many, false}.supports(200)));
}

TEST(CaptureSource3, SelectingTogglesOnlyForSeveralInputs) {
    // Channel 3 is already chosen, so selecting it again takes it out. The single-input kinds
    // below drop the old choice and keep only the new channel.
    EXPECT_EQ(selecting(CaptureSource3::multiple, 3, {1, 3}), (std::set<int>{1}));
    EXPECT_EQ(selecting(CaptureSource3::multiple, 2, {1, 3}), (std::set<int>{1, 2, 3}));
    EXPECT_EQ(selecting(CaptureSource3::mic, 3, {1, 3}), (std::set<int>{3}));
    EXPECT_EQ(selecting(CaptureSource3::guitar, 0, {}), (std::set<int>{0}));
}

// A session whose start waits until the test lets it go.
struct HangingSession : Session3 {
    using Session3::Session3;
    std::promise<void> release;
    // Members are initialised in the order they are declared, so this must stay below the promise
    // it takes its future from.
    std::shared_future<void> released = release.get_future().share();

    std::shared_ptr<Tape3> start(std::string_view, std::vector<int> channels, double duration, std::int64_t bytes, bool,
                                 std::optional<GuitarRig>, bool stereo, std::string_view) override {
        // Blocks the calling thread until the test fulfils the promise, so it must not be the
        // thread the test itself runs on.
        released.wait();
        // Once released, the start counts as a success with an empty tape, which is what a late
        // answer looks like to the recorder.
        return std::make_shared<Tape3>(channels, 48000, duration, bytes, std::nullopt, stereo, std::nullopt);
    }
};

// A fake server whose default input has four channels at 48 kHz; sessions keep their locks in a folder
// of the test's own.
struct RecorderTest : ::testing::Test {
    // The sessions are built on this object, so it has to outlive the recorder that uses them.
    std::shared_ptr<platform::FakeCaptureAudio> fake = std::make_shared<platform::FakeCaptureAudio>();
    std::shared_ptr<platform::AudioSystem> previous;
    platform::TemporaryFolder folder{"quillmar-recorder"};
    std::shared_ptr<HangingSession> hanging;
    bool hang = false;

    std::unique_ptr<Recorder3> recorder;
    QStringList statuses;
    std::vector<std::pair<std::vector<Bytes>, double>> delivered;

    void SetUp() override {
        application();
        fake->outputs.setGraph(graph({"desk-in"}));
        previous = platform::installAudioSystem(fake);
        recorder = std::make_unique<Recorder3>(
            [this]() -> std::shared_ptr<Session3> {
                // The flag is read whenever a session is made, so a test can change it between
                // takes. The session is also kept in the fixture, because the test needs it to
                // release the start.
                if (hang) return hanging = std::make_shared<HangingSession>(*fake, folder.path());
                return std::make_shared<Session3>(*fake, folder.path());
            },
            Recorder3::Timing{.watchdog = 300ms, .tick = 20ms, .stall = 300ms});
        // Copies the status at each signal, so the list also holds states that pass too quickly
        // for a test to wait for.
        QObject::connect(recorder.get(), &Recorder3::statusChanged,
                         [this] { statuses.push_back(recorder->status()); });
    }
    void TearDown() override {
        // Lets a start that is still waiting return before the recorder goes. A promise can be
        // fulfilled only once and a second set_value throws, so a test that releases the session
        // itself must empty this pointer.
        if (hanging) hanging->release.set_value();
        hanging.reset();
        recorder.reset();
        // Runs what is still queued while the fixture and the fake are alive.
        spin({}, 50ms);
        platform::installAudioSystem(previous);
    }

    static platform::AudioGraph graph(std::vector<const char*> inputs) {
        platform::AudioGraph g;
        std::uint32_t id = 50;
        for (const char* name : inputs) {
            platform::AudioNodeInfo n;
            n.id = id++;
            n.name = name;
            n.description = name;
            n.mediaClass = "Audio/Source";
            n.positions = {"AUX0", "AUX1", "AUX2", "AUX3"};
            n.rate = 48000;
            g.nodes.push_back(n);
        }
        // The first name becomes the default input, which begin() relies on when it passes an
        // empty device name.
        g.defaultSource = inputs.empty() ? "" : inputs[0];
        return g;
    }

    void begin(std::vector<int> channels, bool stereo, double duration = 30) {
        // The limit of 100,000,000 bytes is far above what these takes gather, so only the
        // duration can fill one.
        recorder->begin("", channels, duration, 100'000'000, false, std::nullopt, stereo, "",
                        [this](std::vector<Bytes> files, double seconds) { delivered.emplace_back(std::move(files), seconds); });
    }

    bool recording() {
        return spin([&] { return recorder->recording(); });
    }
    // The step runs while waiting, which lets a test keep feeding until the take ends by itself.
    bool idleAgain(std::chrono::milliseconds limit = 30'000ms, const std::function<void()>& step = {}) {
        return spin([&] { return !recorder->busy(); }, limit, step);
    }
    // Four planes of 10 ms, channel c at (c + 1) / 8.
    void feed() {
        std::vector<std::vector<float>> planes;
        // 480 samples are 10 ms at 48 kHz. All four channels are delivered whatever was chosen,
        // and their different values show which ones the recorder picked.
        for (int c = 0; c < 4; ++c) planes.emplace_back(480, float(c + 1) / 8);
        fake->deliverToOldest(planes);
    }
};

TEST_F(RecorderTest, StartsIdle) {
    EXPECT_EQ(recorder->status(), idle);
    EXPECT_FALSE(recorder->busy());
    EXPECT_FALSE(recorder->recording());
    EXPECT_TRUE(recorder->inputs().empty());
    // Reads the status by name as well, the way Qt's property system reaches it.
    EXPECT_EQ(recorder->property("status").toString(), idle);
}

TEST_F(RecorderTest, ATakeRecordsThenDeliversItsFile) {
    begin({2, 3}, true);
    // No event has run since begin(), so busy, the status and the meter channels must all be set
    // before it returns.
    EXPECT_TRUE(recorder->busy());
    EXPECT_EQ(recorder->status(), waiting);
    EXPECT_EQ(recorder->meterChannels(), (QList<int>{2, 3}));
    ASSERT_TRUE(recording());
    EXPECT_EQ(recorder->status(), QStringLiteral("录制中 · 48000 Hz · 2 通道"));

    // 50 blocks of 10 ms.
    int fed = 0;
    // Feeds one block for each step of the wait, so events get to run between blocks.
    spin([&] { return fed == 50; }, 30'000ms, [&] {
        feed();
        ++fed;
    });
    // The blocks reach the shown time with some delay, so the test waits until the last one
    // counts: 50 * 480 / 48,000 = 0.5 s.
    spin([&] { return recorder->elapsed() > 0.49; });
    EXPECT_NEAR(recorder->elapsed(), 0.5, 1e-9);
    ASSERT_EQ(recorder->levels().size(), 2);
    // Channels 2 and 3 were chosen, and channel c carries (c + 1) / 8: 3/8 and 4/8.
    EXPECT_FLOAT_EQ(recorder->peaks()[0], 0.375f);
    EXPECT_FLOAT_EQ(recorder->peaks()[1], 0.5f);

    recorder->stop();
    // Recording ends inside stop(), while busy lasts until the file is written. A new take must
    // wait for the second.
    EXPECT_FALSE(recorder->recording());
    EXPECT_TRUE(recorder->busy());
    EXPECT_EQ(recorder->status(), writing);
    ASSERT_TRUE(idleAgain());
    EXPECT_EQ(recorder->status(), kept);
    // The whole list is compared, so a repeated or extra status fails too.
    EXPECT_EQ(statuses, (QStringList{waiting, connecting, QStringLiteral("录制中 · 48000 Hz · 2 通道"), writing, kept}));
    ASSERT_EQ(delivered.size(), 1u);
    ASSERT_EQ(delivered[0].first.size(), 1u) << "one stereo file";
    // A 44-byte header, then 4 bytes for each of the 50 * 480 = 24,000 stereo frames.
    EXPECT_EQ(delivered[0].first[0].size(), 44u + 4 * 24'000);
    EXPECT_DOUBLE_EQ(delivered[0].second, 0.5);
}

TEST_F(RecorderTest, BeginWhileBusyOrWithABadSelectionChangesNothing) {
    // Both channels exist, but they do not form a pair that can be taken as stereo, unlike {2, 3}
    // in the test above.
    begin({1, 2}, true);
    EXPECT_EQ(recorder->status(), badSelection);
    EXPECT_FALSE(recorder->busy());

    begin({0}, false);
    ASSERT_TRUE(recording());
    // Cleared, so any status set by the refused second begin() would show.
    statuses.clear();
    begin({1}, false);
    EXPECT_TRUE(statuses.isEmpty());
    EXPECT_EQ(recorder->meterChannels(), (QList<int>{0}));
    recorder->stop();
    ASSERT_TRUE(idleAgain());
    // Stopping a take without sound ends it with its own text and no call of the delivery
    // callback.
    EXPECT_EQ(recorder->status(), nothing) << "no frame arrived";
    EXPECT_TRUE(delivered.empty());
}

TEST_F(RecorderTest, ASessionThatNeverStartsIsGivenUp) {
    // Set before begin(), because the kind of session is decided when it is made.
    hang = true;
    begin({0}, false);
    // No answer to the start arrives, so the 300 ms watchdog is what ends this take.
    ASSERT_TRUE(spin([&] { return recorder->status() == timedOut; }, 30'000ms));
    EXPECT_FALSE(recorder->busy());
    EXPECT_TRUE(hanging->cancelled()) << "the session was ended";

    // The late start of the abandoned session changes nothing.
    hanging->release.set_value();
    // Leaves the fixture's pointer empty, so TearDown does not fulfil the promise a second time,
    // and keeps the session alive while its late start returns.
    auto late = std::move(hanging);
    spin({}, 200ms);
    EXPECT_FALSE(recorder->recording());
    EXPECT_EQ(recorder->status(), timedOut);
    EXPECT_TRUE(delivered.empty());
}

TEST_F(RecorderTest, AnInputThatStallsOrBreaksEndsTheTakeAndKeepsWhatCame) {
    struct Case {
        const char* what;
        std::function<void(RecorderTest&)> after;  // what happens once some frames arrived
    };
    // The first case does nothing: the blocks simply stop, and only the 300 ms stall limit can end
    // the take.
    const Case cases[] = {
        {"no more frames", [](RecorderTest&) {}},
        {"the device dropped", [](RecorderTest& t) { t.fake->inputs().at(0)->drop(); }},
        {"the format changed", [](RecorderTest& t) { t.fake->inputs().at(0)->changeFormat({44100, 4, true}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture, so the files of the case before are dropped first.
        delivered.clear();
        begin({0}, false);
        ASSERT_TRUE(recording());
        for (int i = 0; i < 10; ++i) feed();
        c.after(*this);
        ASSERT_TRUE(idleAgain());
        EXPECT_EQ(recorder->status(), interrupted);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].first.size(), 1u);
        // Ten blocks of 10 ms came before the break, and all of them must be in the file.
        EXPECT_DOUBLE_EQ(delivered[0].second, 0.1);
        // The next take needs the lease this one gives back on its worker.
        ASSERT_TRUE(spin([&] { return fake->inputs().empty(); }));
    }
}

TEST_F(RecorderTest, ATakeThatFillsItsRangeStopsAndDelivers) {
    begin({0, 1}, false, 0.05);  // 2,400 frames
    ASSERT_TRUE(recording());
    // Feeding goes on until the recorder is idle, so more than the five blocks that fill 2,400
    // frames can arrive. The surplus must not lengthen the files.
    ASSERT_TRUE(idleAgain(30'000ms, [&] { feed(); }));
    EXPECT_EQ(recorder->status(), reachedEnd);
    ASSERT_EQ(delivered.size(), 1u);
    ASSERT_EQ(delivered[0].first.size(), 2u) << "one file per channel";
    // One channel takes 2 bytes a frame: 44 + 4,800 = 4,844 bytes.
    EXPECT_EQ(delivered[0].first[1].size(), 44u + 2 * 2400);
    EXPECT_DOUBLE_EQ(delivered[0].second, 0.05);
}

TEST_F(RecorderTest, AStartFailureShowsItsMessage) {
    std::string busyMessage;
    // Held in the folder the sessions use, so the take below is refused its lease.
    CaptureLease3 held(false, std::nullopt, folder.path());
    try {
        // A real refusal supplies the expected text, because without a given language the wording
        // follows the stored default.
        CaptureLease3 other(false, std::nullopt, folder.path());
    } catch (const Failure& e) {
        busyMessage = e.message();
    }
    begin({0}, false);
    ASSERT_TRUE(idleAgain());
    EXPECT_EQ(recorder->status(), QString::fromStdString(busyMessage));
    EXPECT_FALSE(recorder->recording());
}

TEST_F(RecorderTest, AStopWhileConnectingStaysBusyUntilTheLeaseIsFree) {
    hang = true;
    begin({0}, false);
    // Waits for the connecting status, so the stop falls into the blocked start and not before it.
    ASSERT_TRUE(spin([&] { return hanging != nullptr && recorder->status() == connecting; }, 30'000ms));
    recorder->stop();
    EXPECT_EQ(recorder->status(), cancelled);
    // Gives the recorder time to go idle too early, which it must not do while the start is
    // blocked.
    spin({}, 100ms);
    EXPECT_TRUE(recorder->busy()) << "the start still holds the session's queue";
    hanging->release.set_value();
    ASSERT_TRUE(idleAgain());
    // Already released, so the pointer is emptied to keep TearDown from fulfilling the promise
    // again.
    hanging.reset();

    // A take begun at once finds the lease free.
    hang = false;
    begin({0}, false);
    ASSERT_TRUE(recording()) << recorder->status().toStdString();
    recorder->stop();
    ASSERT_TRUE(idleAgain());
}

TEST_F(RecorderTest, AStopBeforeTheAnswerCancelsAndTheAnswerIsDropped) {
    begin({0}, false);
    // No event runs between begin() and this stop, so the answer to the request is still on its
    // way.
    recorder->stop();
    EXPECT_EQ(recorder->status(), cancelled);
    ASSERT_TRUE(idleAgain()) << "idle once the session let the input go";
    // The watchdog was set to 300 ms, so after 400 ms it would have replaced the status if the
    // stop had left it running.
    spin({}, 400ms);  // past the watchdog too
    EXPECT_EQ(recorder->status(), cancelled);
    EXPECT_FALSE(recorder->recording());
    EXPECT_TRUE(fake->inputs().empty()) << "the session never started";

    // While idle, a stop must not even take over the text it is given.
    recorder->stop(QStringLiteral("again"));
    EXPECT_EQ(recorder->status(), cancelled) << "nothing to stop";
}

TEST_F(RecorderTest, OnlyTheNewestScanIsPublishedAndNotDuringATake) {
    int published = 0;
    QObject::connect(recorder.get(), &Recorder3::inputsChanged, [&] { ++published; });
    // The second scan is asked for before any event can run, so the result of this one is already
    // outdated when it could be published.
    recorder->scan();
    fake->outputs.setGraph(graph({"desk-in", "second"}));
    recorder->scan();
    ASSERT_TRUE(spin([&] { return published > 0; }));
    // Leaves time for a second publication, which would raise the count above 1.
    spin({}, 100ms);
    EXPECT_EQ(published, 1);
    ASSERT_EQ(recorder->inputs().size(), 2u);
    EXPECT_EQ(recorder->inputs()[1].id, "second");
    EXPECT_EQ(recorder->inputList().size(), 2);
    EXPECT_EQ(recorder->inputList()[0].toMap()["description"].toString(),
              QStringLiteral("desk-in · 4 ch · 48000 Hz"));

    begin({0}, false);
    // The list would shrink to one input if this scan were published, so the two entries checked
    // below show that it was not.
    fake->outputs.setGraph(graph({"desk-in"}));
    recorder->scan();
    spin({}, 200ms);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(recorder->inputs().size(), 2u);
    recorder->stop();
    // Lets the take end before the local counter used by the connected signal goes out of scope.
    idleAgain();
}

}  // namespace
}  // namespace quillmar::devices
