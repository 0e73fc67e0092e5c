#include <gtest/gtest.h>

#include <QCoreApplication>

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <optional>
#include <string>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/EventLoop.h"
#include "core/Failure.h"
#include "core/Song.h"
#include "engine/Audio.h"
#include "platform/audio/fake/FakeAudio.h"

namespace quillmar::engine {
namespace {

using namespace std::chrono_literals;

using quillmar::testing::application;
using quillmar::testing::spin;

const Ensemble& noSamples() {
    static const Ensemble none;
    return none;
}

// ---- The render callback -----------------------------------------------------------------------------

TEST(AudioRender, RefusedBlocksAreZeroedAndLeaveTheMixerAlone) {
    Mixer mixer(noSamples());
    struct Case {
        const char* name;
        std::uint32_t frames;
        std::size_t planes;
        std::size_t secondCapacity;  // bytes; the others hold 64
        bool secondMissing;
    };
    for (auto c : {Case{"no frames", 0, 2, 64, false}, Case{"one plane", 8, 1, 64, false},
                   Case{"no planes", 8, 0, 64, false}, Case{"short second plane", 8, 2, 28, false},
                   Case{"second plane without memory", 8, 2, 64, true}, Case{"more frames than room", 17, 2, 64, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<float>> memory(c.planes);
        std::vector<platform::AudioPlane> planes(c.planes);
        for (std::size_t i = 0; i < c.planes; ++i) {
            std::size_t capacity = i == 1 ? c.secondCapacity : 64;
            memory[i].assign(capacity / sizeof(float), 0.7f);  // an old buffer's audio
            planes[i] = {memory[i].data(), capacity, 0};
            if (i == 1 && c.secondMissing) planes[i] = {nullptr, 0, 0};
        }
        platform::AudioBlock block{c.frames, planes.data(), c.planes};
        EXPECT_EQ(Audio::render(mixer, block), Audio::refused);
        for (std::size_t i = 0; i < c.planes; ++i) {
            if (!planes[i].data) continue;
            EXPECT_EQ(memory[i], std::vector<float>(memory[i].size(), 0.0f)) << "plane " << i;
            EXPECT_EQ(planes[i].size, std::min<std::size_t>(planes[i].capacity, c.frames * 4)) << "plane " << i;
        }
        EXPECT_EQ(mixer.counter(), 0);
    }
}

TEST(AudioRender, AGoodBlockComesFromTheMixer) {
    Mixer mixer(noSamples());
    Song song;
    Note a;
    a.t = 0;
    a.n = 69;
    mixer.add(a, 0, 4410, song, nullptr, 1.0f);
    std::vector<std::vector<float>> memory(3, std::vector<float>(64, 0.7f));
    std::vector<platform::AudioPlane> planes;
    for (auto& m : memory) planes.push_back({m.data(), 256, 0});
    platform::AudioBlock block{40, planes.data(), 3};
    EXPECT_EQ(Audio::render(mixer, block), 0);
    EXPECT_EQ(mixer.counter(), 40);
    for (const auto& p : planes) EXPECT_EQ(p.size, 160u);
    EXPECT_EQ(memory[0][0], 0.0f) << "a sine starts at 0";
    EXPECT_GT(std::abs(memory[0][10]), 0.001f);
    EXPECT_EQ(memory[0][40], 0.7f) << "nothing past the block";
    EXPECT_EQ(memory[2][5], 0.0f) << "a third plane gets silence";
}

// ---- Starting, the heartbeat and the silent clock over a fake stream ------------------------------------

struct LiveTest : ::testing::Test {
    platform::FakeAudio fake;
    std::vector<bool> changes;
    std::atomic<int> routes{0};
    bool routeFails = false;
    // The silent clock's seconds: they move only when a test moves them.
    std::atomic<double> seconds{1000};
    // While held, the route waits on the worker until the test lets it go.
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool held = false;
        // Held until `open`, or until what this returns goes (made after the engine, it goes first, so a
        // failed assertion never leaves the engine's worker waiting here while the engine is destroyed).
        [[nodiscard]] auto hold() {
            {
                std::lock_guard guard(lock);
                held = true;
            }
            auto opener = [](Gate* g) { g->open(); };
            return std::unique_ptr<Gate, decltype(opener)>(this, opener);
        }
        void open() {
            {
                std::lock_guard guard(lock);
                held = false;
            }
            changed.notify_all();
        }
        void pass() {
            std::unique_lock guard(lock);
            changed.wait(guard, [this] { return !held; });
        }
    } gate;


    LiveTest() {
        application();
        platform::AudioGraph g;
        for (auto [id, name] : {std::pair{40u, "desk"}, std::pair{41u, "phones"}}) {
            platform::AudioNodeInfo n;
            n.id = id;
            n.name = name;
            n.mediaClass = "Audio/Sink";
            n.positions = {"FL", "FR"};
            g.nodes.push_back(n);
        }
        g.defaultSink = "desk";
        fake.setGraph(g);
    }

    std::unique_ptr<Audio> make() {
        auto audio = std::make_unique<Audio>(
            [this](platform::OutputStream&) {
                ++routes;
                gate.pass();
                if (routeFails) throw Failure("no device");
            },
            fake, noSamples());
        audio->onOutputChanged = [this](bool lost) { changes.push_back(lost); };
        audio->useClock([this] { return seconds.load(); });
        return audio;
    }

    // The render thread: one 512-frame block per call while the stream runs.
    std::function<void()> pump() {
        return [this] {
            auto streams = fake.streams();
            if (!streams.empty() && streams.back()->running()) streams.back()->pull(512, 2, 2048);
        };
    }
};

TEST_F(LiveTest, StartGoesOnlineOnceAndRepeatsDoNothing) {
    auto audio = make();
    audio->start();
    EXPECT_EQ(audio->state(), Audio::State::starting);
    audio->start();  // while starting
    ASSERT_TRUE(spin([&] { return audio->state() == Audio::State::online; }, 10'000ms));
    audio->start();  // while online
    spin({}, 50ms);
    EXPECT_EQ(changes, std::vector<bool>{false});
    ASSERT_EQ(fake.streams().size(), 1u);
    EXPECT_EQ(fake.streams()[0]->starts(), 1);
    EXPECT_EQ(routes.load(), 1);
    EXPECT_EQ(fake.streams()[0]->request().rate, 44100);
    EXPECT_EQ(fake.streams()[0]->request().latency, 512u);
}

TEST_F(LiveTest, ASlowStartRunsTheSilentClockUntilConfirmed) {
    auto audio = make();
    const auto held = gate.hold();
    audio->start();  // returns while the device is still coming up: the main thread waits a bounded time
    EXPECT_EQ(audio->state(), Audio::State::starting);
    // Meanwhile the silent clock keeps time: 50 ms on its clock are 2,205 frames.
    seconds = seconds + 0.05;
    ASSERT_TRUE(spin([&] { return audio->mix().counter() == 2205; }, 10'000ms)) << audio->mix().counter();
    seconds = seconds + 0.05;
    ASSERT_TRUE(spin([&] { return audio->mix().counter() == 4410; }, 10'000ms)) << audio->mix().counter();
    EXPECT_EQ(audio->state(), Audio::State::starting);
    EXPECT_TRUE(changes.empty());
    gate.open();
    ASSERT_TRUE(spin([&] { return audio->state() == Audio::State::online; }, 10'000ms));
    EXPECT_EQ(changes, std::vector<bool>{false});

    // Online, the clock is the stream's: without callbacks it stands still, and pulling moves it on.
    seconds = seconds + 1.0;

    // Online, the clock is the stream's: without callbacks it stands still, and pulling moves it on.
    auto before = audio->mix().counter();
    spin({}, 60ms);
    EXPECT_EQ(audio->mix().counter(), before);
    pump()();
    EXPECT_EQ(audio->mix().counter(), before + 512);
}

TEST_F(LiveTest, AStartConfirmedInTimeEndsTheSilentClockAtOnce) {
    fake.setAvailable(false);
    auto audio = make();
    audio->start();
    ASSERT_TRUE(spin([&] { return !changes.empty(); }, 10'000ms));
    ASSERT_TRUE(audio->fallback());
    // The output is back: from the moment `start` returns the stream keeps time, before its result has
    // reached the main thread.
    fake.setAvailable(true);
    audio->start();
    EXPECT_FALSE(audio->fallback());
    EXPECT_EQ(audio->state(), Audio::State::starting);
    const auto counter = audio->mix().counter();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(audio->mix().counter(), counter) << "only the stream moves the clock";
    ASSERT_TRUE(spin([&] { return audio->state() == Audio::State::online; }, 10'000ms));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(LiveTest, AStallSwitchesToSilentOnce) {
    auto audio = make();
    audio->start();
    ASSERT_TRUE(spin([&] { return audio->state() == Audio::State::online; }, 10'000ms, pump()));
    // Callbacks keep coming past the first heartbeat (0.65 s): still online.
    spin({}, 900ms, pump());
    EXPECT_EQ(audio->state(), Audio::State::online);
    // The device goes; the next heartbeat tick sees the counter stand still.
    fake.streams().back()->vanish();
    ASSERT_TRUE(spin([&] { return audio->state() == Audio::State::silent; }, 10'000ms));
    auto atSwitch = audio->mix().counter();
    // Two heartbeats later there is still one report, and the silent clock keeps time: 0.5 s are 22,050 frames.
    spin({}, 1100ms);
    EXPECT_EQ(changes, (std::vector<bool>{false, true})) << "one report of the loss";
    seconds = seconds + 0.5;
    EXPECT_TRUE(spin([&] { return audio->mix().counter() == atSwitch + 22'050; }, 10'000ms))
        << audio->mix().counter() - atSwitch;
}

TEST_F(LiveTest, AResultOfAnOlderGenerationIsIgnored) {
    auto audio = make();
    const auto held = gate.hold();
    audio->start();
    audio->shutdown();
    gate.open();  // the route of the first start finishes only now
    EXPECT_EQ(audio->state(), Audio::State::idle);
    spin([&] { return routes.load() == 1; }, 10'000ms);
    spin({}, 300ms);
    EXPECT_EQ(audio->state(), Audio::State::idle);
    EXPECT_TRUE(changes.empty());
    auto now = audio->mix().counter();
    seconds = seconds + 1.0;
    spin({}, 50ms);
    EXPECT_EQ(audio->mix().counter(), now) << "no timer runs after a shutdown";
}

TEST_F(LiveTest, ChoosingTheSameOutputDoesNothingAndANewOneWaitsForStart) {
    auto audio = make();
    audio->start();
    ASSERT_TRUE(spin([&] { return audio->state() == Audio::State::online; }, 10'000ms));
    audio->chooseOutput("", [](platform::OutputStream&) { ADD_FAILURE() << "rerouted"; });
    spin({}, 50ms);
    EXPECT_EQ(audio->state(), Audio::State::online);

    std::atomic<int> newRoutes{0};
    audio->chooseOutput("phones", [&](platform::OutputStream& s) {
        ++newRoutes;
        s.setTarget("phones");
    });
    EXPECT_EQ(audio->state(), Audio::State::idle);
    EXPECT_EQ(audio->outputUID(), "phones");
    ASSERT_TRUE(spin([&] { return newRoutes.load() == 1; }, 10'000ms));
    ASSERT_EQ(fake.streams().size(), 1u) << "the old stream is gone";
    EXPECT_EQ(fake.streams()[0]->target(), "phones");
    EXPECT_FALSE(fake.streams()[0]->running()) << "not before start";
    EXPECT_EQ(changes, std::vector<bool>{false}) << "the switch itself reports nothing";

    audio->start();
    ASSERT_TRUE(spin([&] { return audio->state() == Audio::State::online; }, 10'000ms));
    EXPECT_TRUE(fake.streams()[0]->running());
    EXPECT_EQ(newRoutes.load(), 1);
    EXPECT_EQ(changes, (std::vector<bool>{false, false}));
}

// Routing to a chosen device connects the stream to check the link it gets, so a stream may run before
// `start` and after a switch of device. Until `start` it must play nothing and leave the clock alone.
TEST_F(LiveTest, ARoutedStreamStaysSilentUntilStart) {
    std::atomic<int> connected{0};
    auto connect = [&](const char* device) {
        return [&connected, device](platform::OutputStream& s) {
            s.setTarget(device);
            s.start(0ms);
            ++connected;
        };
    };
    auto audio = std::make_unique<Audio>(connect("desk"), fake, noSamples());
    Note a;
    a.t = 0;
    a.n = 69;
    audio->mix().add(a, 0, 44'100, Song{}, nullptr, 1.0f);
    // What one pull of the running stream gives: its samples, and whether the clock moved.
    auto pull = [&](platform::FakeOutputStream& stream) {
        const auto before = audio->mix().counter();
        auto planes = stream.pull(512, 2, 2048, 0.7f);
        const bool sounding = std::any_of(planes[0].begin(), planes[0].end(), [](float x) { return x != 0; });
        EXPECT_EQ(planes[0].size(), 512u) << "every frame is written";
        return std::pair{sounding, audio->mix().counter() - before};
    };

    ASSERT_TRUE(spin([&] { return connected.load() == 1; }, 10'000ms));
    ASSERT_TRUE(fake.streams().at(0)->running());
    EXPECT_EQ(pull(*fake.streams()[0]), (std::pair<bool, std::int64_t>{false, 0})) << "not started";

    audio->start();
    ASSERT_TRUE(spin([&] { return audio->state() == Audio::State::online; }, 10'000ms));
    EXPECT_EQ(pull(*fake.streams()[0]), (std::pair<bool, std::int64_t>{true, 512}));

    audio->chooseOutput("phones", connect("phones"));
    ASSERT_TRUE(spin([&] { return connected.load() == 2; }, 10'000ms));
    ASSERT_EQ(fake.streams().size(), 1u);
    ASSERT_TRUE(fake.streams()[0]->running());
    EXPECT_EQ(pull(*fake.streams()[0]), (std::pair<bool, std::int64_t>{false, 0})) << "a switch stops playback";

    audio->start();
    ASSERT_TRUE(spin([&] { return audio->state() == Audio::State::online; }, 10'000ms));
    EXPECT_EQ(pull(*fake.streams()[0]), (std::pair<bool, std::int64_t>{true, 512}));

    audio->shutdown();
    EXPECT_EQ(pull(*fake.streams()[0]), (std::pair<bool, std::int64_t>{false, 0})) << "silent from the shutdown on";
}

TEST_F(LiveTest, WithoutAnOutputTheSilentClockKeepsTimeAndDropsVoices) {
    struct Case {
        const char* name;
        bool server;
        bool routeFails;
    };
    for (auto c : {Case{"no server", false, false}, Case{"routing fails", true, true}}) {
        SCOPED_TRACE(c.name);
        changes.clear();
        fake.setAvailable(c.server);
        routeFails = c.routeFails;
        auto audio = make();
        audio->start();
        EXPECT_NE(audio->state(), Audio::State::online);
        ASSERT_TRUE(spin([&] { return !changes.empty(); }, 10'000ms));
        EXPECT_EQ(changes, std::vector<bool>{true});
        EXPECT_EQ(audio->state(), Audio::State::silent);

        // 441 frames per 10 ms of its clock.
        const auto c0 = audio->mix().counter();
        seconds = seconds + 0.2;
        EXPECT_TRUE(spin([&] { return audio->mix().counter() == c0 + 8820; }, 10'000ms)) << audio->mix().counter() - c0;

        // A voice goes 4,000 frames after its stop.
        Note a;
        a.t = 0;
        a.n = 60;
        const auto stop = audio->mix().counter() + 441;
        audio->mix().add(a, stop - 441, 441, Song{}, nullptr, 1.0f);
        auto voices = [&] {
            std::lock_guard guard(audio->mix().lock);
            return audio->mix().sounds().size();
        };
        std::int64_t lastWithVoice = 0;
        ASSERT_TRUE(spin([&] { return voices() == 0; }, 10'000ms, [&] {
            {
                std::lock_guard guard(audio->mix().lock);
                if (!audio->mix().sounds().empty()) lastWithVoice = audio->mix().counter();
            }
            seconds = seconds + 0.001;
        }));
        EXPECT_LT(lastWithVoice, stop + 4000);
        EXPECT_GE(audio->mix().counter(), stop + 4000);
        EXPECT_GT(lastWithVoice, stop) << "the voice lived past its stop";
    }
}

TEST(LiveWithoutASoundServer, GoesSilentWithinTheBoundedWait) {
    application();
    std::string runtime = (std::filesystem::temp_directory_path() / "quillmar-no-pw-XXXXXX").string();
    ASSERT_NE(::mkdtemp(runtime.data()), nullptr);
    std::optional<std::string> old;
    if (const char* v = getenv("XDG_RUNTIME_DIR")) old = v;
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::unsetenv("PIPEWIRE_REMOTE");
    auto previous = platform::installAudioSystem(nullptr);  // the real layer, with nowhere to connect
    {
        Audio audio([](platform::OutputStream&) {}, platform::audioSystem(), noSamples());
        std::vector<bool> changes;
        audio.onOutputChanged = [&](bool lost) { changes.push_back(lost); };
        audio.start();
        ASSERT_TRUE(spin([&] { return !changes.empty(); }, 10'000ms));
        EXPECT_EQ(changes, std::vector<bool>{true});
        EXPECT_EQ(audio.state(), Audio::State::silent);
        auto c0 = audio.mix().counter();
        EXPECT_TRUE(spin([&] { return audio.mix().counter() > c0; }, 10'000ms)) << "the silent clock keeps time";
    }
    platform::installAudioSystem(previous);
    if (old) ::setenv("XDG_RUNTIME_DIR", old->c_str(), 1);
    else ::unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(runtime);
}

}  // namespace
}  // namespace quillmar::engine
