/*
 * Checks application capture against a real PipeWire graph, with pw-play as the application being
 * recorded. A capture started with an application id records that application; without an id it
 * records the whole system except this process's own sound. Heard gathers the blocks, failures and
 * start result that the callbacks deliver, while the tests spin until enough frames have come and
 * then measure pitch and level. The player has to be listed before a capture is started, so
 * waiting for that comes first.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <mutex>
#include <optional>
#include <vector>

#include "AppAudioTests.h"
#include "Tools.h"
#include "appaudio/AppAudioCapture3.h"
#include "core/Lang.h"
#include "platform/audio/Audio.h"

namespace quillmar {
namespace {

using appaudio::AppAudioCapture3;
using pipewiretest::Background;
using pipewiretest::eventually;
using pipewiretest::testPlayerId;

// What one capture delivered.
struct Heard {
    // Guards the samples and times, which the block callback extends while the test reads them.
    std::mutex lock;
    std::vector<float> left, right;
    std::vector<std::uint64_t> times;
    std::vector<std::string> failures;
    // Set when the start has been settled, not when the capture ends; a null error then means that
    // it is running.
    bool finished = false;
    std::exception_ptr error;

    void start(AppAudioCapture3& capture, std::optional<std::string> id) {
        capture.start(
            std::move(id),
            [this](std::uint64_t t, std::vector<float> l, std::vector<float> r) {
                std::lock_guard guard(lock);
                times.push_back(t);
                left.insert(left.end(), l.begin(), l.end());
                right.insert(right.end(), r.begin(), r.end());
            },
            [this](const std::string& m) { failures.push_back(m); },
            [this](std::exception_ptr e) {
                finished = true;
                error = e;
            });
    }
    std::size_t frames() {
        std::lock_guard guard(lock);
        return left.size();
    }
    std::vector<float> tail(std::size_t skip) {
        std::lock_guard guard(lock);
        // Capping the skip gives an empty result, not an iterator past the end, when less has been
        // heard.
        return std::vector<float>(left.begin() + std::min(skip, left.size()), left.end());
    }
    // The first frame louder than `level`; none while everything heard is quieter.
    std::optional<std::size_t> firstAbove(float level) {
        std::lock_guard guard(lock);
        for (std::size_t i = 0; i < left.size(); ++i)
            if (std::fabs(left[i]) > level) return i;
        return std::nullopt;
    }
};

std::string what(const std::exception_ptr& e) {
    // A null pointer must not be rethrown, so the absence of an error gives an empty text.
    if (!e) return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& f) {
        return f.what();
    }
    return "?";
}

// Asks for the list afresh on each call, so it can be polled until the player appears.
bool listed(const std::string& id) {
    for (const auto& a : AppAudioCapture3::apps())
        if (a.id == id) return true;
    return false;
}

TEST(AppCaptureOnTheGraph, RecordsTheApplicationsToneAndReportsItsEndOnce) {
    pipewiretest::EnglishMessages english;
    pipewiretest::TestApplications apps;
    pipewiretest::TestPlayer player(440, 0.5);
    ASSERT_TRUE(eventually([] { return listed(testPlayerId); })) << "the test player is not listed";

    AppAudioCapture3 capture;
    Heard heard;
    heard.start(capture, std::string(testPlayerId));
    ASSERT_TRUE(pipewiretest::spin([&] { return heard.finished; }, std::chrono::seconds(5)));
    ASSERT_FALSE(heard.error) << what(heard.error);
    // 72,000 frames are 1.5 s; dropping the first 24,000 below leaves at least a full second to
    // measure.
    ASSERT_TRUE(pipewiretest::spin([&] { return heard.frames() > 48000 * 3 / 2; }, std::chrono::seconds(6)))
        << heard.frames() << " frames";

    // Half a second in, the links have settled.
    const auto samples = heard.tail(24000);
    EXPECT_NEAR(pipewiretest::frequencyOf(samples), 440.0, 1.0);
    // Within 0.5 dB of the player's 0.5, that is a peak between about 0.472 and 0.530.
    EXPECT_NEAR(20 * std::log10(pipewiretest::peak(samples) / 0.5), 0.0, 0.5);
    {
        std::lock_guard guard(heard.lock);
        EXPECT_EQ(heard.left.size(), heard.right.size());
        // Host times rise with the blocks and lie in the past.
        for (std::size_t i = 1; i < heard.times.size(); ++i) EXPECT_GE(heard.times[i], heard.times[i - 1]);
    }

    // The app quits: the capture says so, not that recording was refused.
    player.process->stop(SIGKILL);
    ASSERT_TRUE(pipewiretest::spin([&] { return capture.idle(); }, std::chrono::seconds(3)));
    // The condition is never true, so this waits out its 300 ms and gives a second report time to
    // show up before the list is compared.
    pipewiretest::spin([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(heard.failures, (std::vector<std::string>{"The selected app quit, so capture stopped."}));
}

TEST(AppCaptureOnTheGraph, TheWholeSystemLeavesOurOwnSoundOut) {
    pipewiretest::TestApplications apps;
    pipewiretest::TestPlayer player(440, 0.5);
    ASSERT_TRUE(eventually([] { return listed(testPlayerId); }));

    // This process plays a 1 kHz tone of its own.
    std::atomic<double> phase{0};
    auto own = platform::audioSystem().output({.name = "quillmar-own-tone", .rate = 48000}, [&](platform::AudioBlock& b) {
        // The phase carries over from block to block, so the sine runs on without a jump.
        double p = phase.load();
        for (std::uint32_t i = 0; i < b.frames; ++i) {
            const float v = float(0.5 * std::sin(p));
            p += 2 * 3.141592653589793 * 1000.0 / 48000.0;
            // Capacity is in bytes: frame i needs (i + 1) × 4 of them, so a short plane is filled
            // only as far as it reaches.
            for (std::size_t c = 0; c < b.count; ++c)
                if (b.planes[c].data && b.planes[c].capacity >= (i + 1) * sizeof(float)) b.planes[c].data[i] = v;
        }
        phase.store(std::fmod(p, 2 * 3.141592653589793));
        for (std::size_t c = 0; c < b.count; ++c)
            b.planes[c].size = std::min(b.planes[c].capacity, std::size_t(b.frames) * sizeof(float));
    });
    // Unless this tone really plays, finding no 1 kHz in the capture would prove nothing.
    ASSERT_TRUE(own->start(std::chrono::seconds(3)));

    AppAudioCapture3 capture;
    Heard heard;
    heard.start(capture, std::nullopt);
    ASSERT_TRUE(pipewiretest::spin([&] { return heard.finished; }, std::chrono::seconds(5)));
    ASSERT_FALSE(heard.error) << what(heard.error);
    // Measured from the moment the player is first heard, however long a busy machine takes to link it:
    // the second after that holds its tone in full and nothing of ours.
    std::optional<std::size_t> onset;
    ASSERT_TRUE(pipewiretest::spin([&] {
        onset = heard.firstAbove(0.1f);
        return onset && heard.frames() > *onset + 4800 + 48000;
    }, std::chrono::seconds(10))) << heard.frames() << " frames, the player " << (onset ? "heard" : "never heard");
    // The wait above has already allowed for these 0.1 s after the onset plus a full second, so
    // the resize cuts and does not pad with zeros.
    auto samples = heard.tail(*onset + 4800);
    // One second holds whole cycles of both 440 Hz and 1 kHz, so neither tone spills into the
    // other's measurement.
    samples.resize(48000);
    EXPECT_GT(pipewiretest::toneAmplitude(samples, 440), 0.4);
    EXPECT_LT(pipewiretest::toneAmplitude(samples, 1000), 0.01);
    capture.stop();
    own->stop();
    EXPECT_TRUE(heard.failures.empty());
}

TEST(AppCaptureOnTheGraph, OurStreamsCarryOurApplicationId) {
    auto own = platform::audioSystem().output({.name = "quillmar-id-check", .rate = 48000}, [](platform::AudioBlock& b) {
        platform::silence(b);
    });
    // The stream must be running while pw-dump lists the graph, or its name would not be found
    // there.
    ASSERT_TRUE(own->start(std::chrono::seconds(3)));
    auto dump = testing::runTool({"pw-dump"});
    ASSERT_EQ(dump.status, 0);
    const std::string text = dump.output();
    auto at = text.find("\"quillmar-id-check\"");
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(text.find("\"application.id\": \"studio.quillmar.Studio\""), std::string::npos);
    own->stop();
}

}  // namespace
}  // namespace quillmar
