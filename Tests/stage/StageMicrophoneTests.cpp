#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Failure.h"
#include "platform/audio/fake/FakeInput.h"
#include "platform/defaults/Folders.h"
#include "stage/Studio.h"
#include "support/Tools.h"

namespace quillmar::stage {
namespace {

constexpr double rate = 44'100;

// A stereo default input at the take's own rate, so the samples reach the file without resampling.
struct Microphone {
    platform::TemporaryFolder folder{"quillmar-microphone"};
    platform::FakeCaptureAudio audio;
    std::filesystem::path file = folder.path() / "take.wav";
    std::unique_ptr<MicrophoneRecorder> recorder;

    explicit Microphone(double deviceRate = rate) {
        platform::AudioGraph g;
        platform::AudioNodeInfo mic;
        mic.id = 51;
        mic.name = "mic";
        mic.mediaClass = "Audio/Source";
        mic.positions = {"FL", "FR"};
        mic.rate = deviceRate;
        g.nodes = {mic};
        g.defaultSource = "mic";
        audio.outputs.setGraph(g);
        recorder = openMicrophone(file, audio);
        recorder->prepare();
    }

    platform::FakeInputStream& input() { return *audio.inputs().at(0); }

    // One block of `frames` at `value` on both channels, its first frame stamped at `seconds`.
    void deliver(double seconds, std::size_t frames, float value) {
        if (frames == 0) return;
        std::vector<float> left(frames, value), right(frames, value);
        platform::AudioPlane planes[2] = {{left.data(), frames * 4, frames * 4}, {right.data(), frames * 4, frames * 4}};
        platform::AudioBlock block{std::uint32_t(frames), planes, 2};
        block.time = seconds > 0 ? std::int64_t(std::llround(seconds * 1e9)) : 0;
        input().deliverRaw(block);
    }

    // The take's samples, read straight from the 16-bit data after the 44-byte header.
    std::vector<float> samples() {
        recorder->stop();
        const std::string bytes = quillmar::testing::readAll(file);
        EXPECT_GE(bytes.size(), 44u);
        std::vector<float> out;
        for (std::size_t i = 44; i + 1 < bytes.size(); i += 2) {
            std::int16_t v;
            std::memcpy(&v, bytes.data() + i, 2);
            out.push_back(float(v) / 32767.0f);
        }
        return out;
    }
};

// The value of `samples` over [from, to), or NaN when it is not one value throughout.
float flat(const std::vector<float>& samples, std::size_t from, std::size_t to) {
    if (to > samples.size() || from >= to) return NAN;
    const float first = samples[from];
    for (std::size_t i = from; i < to; ++i) {
        if (std::abs(samples[i] - first) > 0.002f) return NAN;
    }
    return first;
}

TEST(StageMicrophone, PlacesBlocksByTheirGraphTimestamps) {
    Microphone m;
    const double at = 10.0;
    auto frame = [&](double f) { return at + f / rate; };
    m.recorder->record(at, 0.1);
    m.deliver(frame(-441), 441, 0.9f);   // wholly before the start: skipped
    m.deliver(frame(-100), 441, 0.1f);   // its last 341 frames open the take
    m.deliver(frame(341), 441, 0.2f);    // follows on
    m.deliver(frame(785), 441, 0.3f);    // three frames of jitter: still follows on
    m.deliver(frame(2105), 441, 0.4f);   // after two lost blocks: placed after silence
    const auto s = m.samples();
    ASSERT_EQ(s.size(), 2546u);
    EXPECT_NEAR(flat(s, 0, 341), 0.1f, 0.001);
    EXPECT_NEAR(flat(s, 341, 782), 0.2f, 0.001);
    EXPECT_NEAR(flat(s, 782, 1223), 0.3f, 0.001);
    EXPECT_NEAR(flat(s, 1223, 2105), 0.0f, 0.001);
    EXPECT_NEAR(flat(s, 2105, 2546), 0.4f, 0.001);
}

TEST(StageMicrophone, ATakeWhoseFirstBlockComesLateStartsWithSilence) {
    Microphone m;
    m.recorder->record(20.0, 0.1);
    m.deliver(20.0 + 1000 / rate, 441, 0.5f);
    const auto s = m.samples();
    ASSERT_EQ(s.size(), 1441u);
    EXPECT_NEAR(flat(s, 0, 1000), 0.0f, 0.001);
    EXPECT_NEAR(flat(s, 1000, 1441), 0.5f, 0.001);
}

TEST(StageMicrophone, StopsAtTheRequestedLengthAndNeverAfterIt) {
    // A take that fills its run ends with the run's last step: its clip must not reach past it.
    struct Case {
        const char* name;
        double deviceRate, seconds;
        std::size_t frames;  // of the take at 44.1 kHz
    };
    const std::vector<Case> cases{
        {"a hundredth of a second", rate, 0.01, 441},
        // As the stage asks: steps × (15 / bpm) seconds.
        {"two bars at 120 BPM", rate, 32 * (15.0 / 120), 176'400},
        {"three bars at 50 BPM, a product just below its whole frame", rate, 48 * (15.0 / 50), 635'040},
        {"two bars at 51 BPM end inside the last frame", rate, 32 * (15.0 / 51), 415'058},
        {"a 48 kHz input resampled", 48'000, 32 * (15.0 / 120), 176'400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Microphone m(c.deviceRate);
        const double at = 5.0;
        m.recorder->record(at, c.seconds);
        // The input runs on past the end of the run.
        const auto total = std::size_t(std::ceil((c.seconds + 0.1) * c.deviceRate));
        for (std::size_t done = 0; done < total; done += 1024) {
            m.deliver(at + double(done) / c.deviceRate, std::min<std::size_t>(1024, total - done), 0.25f);
        }
        const auto s = m.samples();
        if (c.deviceRate == rate) {
            EXPECT_EQ(s.size(), c.frames);
        } else {
            // The converter may end a few frames early, never late.
            EXPECT_LE(s.size(), c.frames);
            EXPECT_GE(s.size(), c.frames - 64);
        }
    }
}

TEST(StageMicrophone, AFileThatCannotBeWrittenWholeFailsTheStop) {
    Microphone m;
    m.recorder->record(5.0, 0.1);
    m.deliver(5.0, 4'410, 0.25f);
    // Room for the header and a little more, as on a full disk.
    struct sigaction ignore {}, previous{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &previous);
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    small.rlim_cur = 1'000;
    ::setrlimit(RLIMIT_FSIZE, &small);
    bool failed = false;
    try {
        m.recorder->stop();
    } catch (const Failure&) {
        failed = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
    ::sigaction(SIGXFSZ, &previous, nullptr);
    EXPECT_TRUE(failed) << "a take cut short was reported as recorded";
    EXPECT_EQ(std::filesystem::file_size(m.file), 1'000u);
}

TEST(StageMicrophone, UnstampedBlocksArePlacedByTheirArrival) {
    {
        Microphone m;
        m.recorder->record(m.recorder->deviceTime() + 60, 0.1);
        m.deliver(0, 441, 0.5f);  // a minute early: nothing of it is kept
        EXPECT_TRUE(m.samples().empty());
    }
    Microphone m;
    m.recorder->record(m.recorder->deviceTime() - 0.05, 0.1);
    m.deliver(0, 441, 0.5f);
    const auto s = m.samples();
    // Arrived now, so it began 441 frames ago: about 0.05 s into the take, whatever the scheduling.
    ASSERT_FALSE(s.empty());
    const auto first = std::find_if(s.begin(), s.end(), [](float v) { return v > 0.25f; }) - s.begin();
    EXPECT_NEAR(double(first), 0.05 * rate - 441, 0.02 * rate);
}

}  // namespace
}  // namespace quillmar::stage
