// The interface input stream driven by hand: slicing into the ring, host stamps, the timeline rules,
// the ring's limit, conversion to 48 kHz and the run's one failure report.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

#include "core/Failure.h"
#include "core/Lang.h"
#include "routing/LoopFault3.h"
#include "routing/LoopInputStream3.h"
#include "support/AllocationCounter.h"
#include "support/Tools.h"

using namespace quillmar;
using namespace quillmar::routing;
using namespace std::chrono_literals;

namespace {

constexpr std::uint64_t start = 5'000'000'000;

// The time that a number of frames lasts, to the nearest nanosecond. Stamps are compared exactly,
// so this rounding has to match the stream's: 1,024 frames at 48,000 Hz give 21,333,333 ns.
std::uint64_t ns(std::int64_t frames, double rate) {
    return static_cast<std::uint64_t>(std::llround(static_cast<double>(frames) * 1e9 / rate));
}

// What the stream pushed, in order.
struct Pushes {
    struct Push {
        LoopSource3 source;
        std::uint64_t host;
        std::vector<float> samples;
    };
    std::mutex lock;
    std::vector<Push> list;

    LoopInputStream3::Push sink() {
        // The stream calls this from its worker, hence the lock. The samples are copied because a
        // span owns nothing. This object must outlive the stream that holds the callback.
        return [this](const LoopSource3& s, std::uint64_t host, std::span<const float> samples) {
            std::lock_guard guard(lock);
            list.push_back({s, host, {samples.begin(), samples.end()}});
        };
    }
    // Returns copies taken under the lock, so the caller can walk them while the worker goes on
    // pushing.
    std::vector<Push> of(const LoopSource3& s) {
        std::lock_guard guard(lock);
        std::vector<Push> out;
        for (const auto& p : list)
            if (p.source == s) out.push_back(p);
        return out;
    }
    // Takes no lock itself: of() already does, and locking a std::mutex twice on one thread is
    // undefined.
    std::size_t frames(const LoopSource3& s) {
        std::size_t n = 0;
        for (const auto& p : of(s)) n += p.samples.size();
        return n;
    }
};

// Messages the fault delivered.
struct Reports {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> messages;

    // Each call makes a new fault, but all of them report into this one list. The callback refers
    // to this object, which must therefore outlive its use.
    std::shared_ptr<LoopFault3> fault() {
        return std::make_shared<LoopFault3>([this](const std::string& m) {
            std::lock_guard guard(lock);
            messages.push_back(m);
            changed.notify_all();
        });
    }
    // The limit is only a ceiling for a busy machine. The wait ends as soon as n messages are
    // there, and at once if they already are.
    bool waitFor(std::size_t n, std::chrono::milliseconds limit = 30'000ms) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, limit, [&] { return messages.size() >= n; });
    }
    std::size_t count() {
        std::lock_guard guard(lock);
        return messages.size();
    }
};

// One device block: `planes` channels of `frames` samples, channel c holding c + 1 + frame / 10,000.
struct Block {
    std::vector<std::vector<float>> memory;
    // These point into `memory`, whose vectors keep their size after construction. A copied Block
    // would still point into the first one's samples.
    std::vector<platform::AudioPlane> planes;

    Block(std::size_t channels, std::uint32_t frames, std::int64_t firstFrame = 0) {
        memory.resize(channels);
        for (std::size_t c = 0; c < channels; ++c) {
            memory[c].resize(frames);
            // The value tells both channel and frame, so a sample that lands in the wrong place is
            // recognised: channel 2 at frame 1,024 holds 3 + 0.1024 = 3.1024.
            for (std::uint32_t i = 0; i < frames; ++i) memory[c][i] = float(c + 1) + float(firstFrame + i) / 10'000.0f;
        }
        for (auto& m : memory) planes.push_back({m.data(), m.size() * sizeof(float), m.size() * sizeof(float)});
    }
    // Passes on what receive() returns, which is 0 when the block was taken and
    // LoopInputStream3::failed otherwise. A time of zero or below stands for a block without a
    // stamp.
    int into(LoopInputStream3& s, std::int64_t time) {
        return s.receive(time, std::uint32_t(memory.empty() ? 0 : memory[0].size()), planes.data(), planes.size());
    }
};

// Channel 2 is listed before channel 0, so that a stream mixing up a source's place in the list
// with its device channel would be caught.
const LoopSource3 a = LoopSource3::interface("desk", 2);
const LoopSource3 b = LoopSource3::interface("desk", 0);

TEST(LoopInputStream, SlicesACallbackIntoSlotsStampedFromItsFirstFrame) {
    Pushes pushes;
    Reports reports;
    LoopInputStream3 stream({a, b}, 4, 48'000, pushes.sink(), reports.fault());
    EXPECT_FALSE(stream.converting());
    // 2,500 frames do not fit a whole number of slots: they split into 1,024, 1,024 and 452.
    Block block(4, 2'500);
    ASSERT_EQ(block.into(stream, std::int64_t(start)), 0);
    // Finishing lets the worker push whatever is still in the ring. Reading the pushes earlier
    // could miss some of them.
    stream.finish();

    // Each source gets its own device channel, in the slots' lengths and at their host times.
    const struct {
        std::size_t length;
        std::uint64_t host;
        std::int64_t first;
    } expected[] = {{1'024, start, 0}, {1'024, start + ns(1'024, 48'000), 1'024}, {452, start + ns(2'048, 48'000), 2'048}};
    // The channel gives the expected base value: source a reads 3 and up, source b reads 1 and up.
    for (const auto& [source, channel] : {std::pair{a, 2}, std::pair{b, 0}}) {
        auto got = pushes.of(source);
        ASSERT_EQ(got.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(got[i].samples.size(), expected[i].length) << i;
            EXPECT_EQ(got[i].host, expected[i].host) << i;
            EXPECT_FLOAT_EQ(got[i].samples.front(), float(channel + 1) + float(expected[i].first) / 10'000.0f);
        }
    }
    EXPECT_EQ(reports.count(), 0u);
}

TEST(LoopInputStream, BlocksWithoutATimeContinueFromTheLastOne) {
    Pushes pushes;
    Reports reports;
    // The stream's clock for blocks without a stamp. It stands still through the whole test.
    std::uint64_t now = start;
    LoopInputStream3 stream({a}, 3, 48'000, pushes.sink(), reports.fault(), [&] { return now; });
    Block block(3, 480);
    // The very first block without a time ends now.
    ASSERT_EQ(block.into(stream, 0), 0);
    // The clock has not moved, yet each block is stamped 480 frames, or 10 ms, after the one
    // before. The stamps therefore follow from the last block's end and not from the clock.
    ASSERT_EQ(block.into(stream, 0), 0);
    // A negative time is treated like zero: as no time at all.
    ASSERT_EQ(block.into(stream, -1), 0);
    stream.finish();
    auto got = pushes.of(a);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].host, start - ns(480, 48'000));
    EXPECT_EQ(got[1].host, start);
    EXPECT_EQ(got[2].host, start + ns(480, 48'000));
}

// The second block arrives `offset` from where the first one ends.
TEST(LoopInputStream, KeepsMovesRestartsOrInterruptsTheTimeline) {
    // One frame lasts 20,833 ns. An offset of 10,000 ns is less than half a frame and is ignored,
    // so the timeline stays as it was. Drifts of 500,000 ns either way, 24 frames, and a gap of 2
    // ms move it to the block's own time. Going back by 2 ms ends the run.
    const struct Case {
        const char* name;
        std::int64_t offset;
        bool delivered;
        bool expectedTime;  // pushed where the timeline expected it, else at its own time
    } cases[] = {
        {"jitter", 10'000, true, true},         {"small drift later", 500'000, true, false},
        {"small drift earlier", -500'000, true, false}, {"gap", 2'000'000, true, false},
        {"going back", -2'000'000, false, false},
    };
    for (const auto& c : cases) {
        Pushes pushes;
        Reports reports;
        LoopInputStream3 stream({a}, 3, 48'000, pushes.sink(), reports.fault());
        Block first(3, 960), second(3, 960, 960);
        // The first block lasts 20 ms, so the timeline expects the second one at start +
        // 20,000,000 ns.
        const std::uint64_t expected = start + ns(960, 48'000);
        const std::uint64_t arrival = std::uint64_t(std::int64_t(expected) + c.offset);
        ASSERT_EQ(first.into(stream, std::int64_t(start)), 0) << c.name;
        // Even the block that goes back is accepted here with 0. The caller learns of the
        // interruption only through the fault's report, which is why the test waits for it below.
        ASSERT_EQ(second.into(stream, std::int64_t(arrival)), 0) << c.name;
        stream.finish();
        auto got = pushes.of(a);
        if (!c.delivered) {
            // Only the first block got through; nothing of the one that went back reaches the
            // mixer.
            EXPECT_EQ(got.size(), 1u) << c.name;
            ASSERT_TRUE(reports.waitFor(1)) << c.name;
            EXPECT_EQ(reports.messages[0], "音频设备已更改或无法及时传输，请检查输入和耳机后重新连接。");
            continue;
        }
        ASSERT_EQ(got.size(), 2u) << c.name;
        EXPECT_EQ(got[1].host, c.expectedTime ? expected : arrival) << c.name;
        EXPECT_EQ(reports.count(), 0u) << c.name;
    }
}

TEST(LoopInputStream, AFullRingFailsTheRunOnceAndStopsTakingInput) {
    Pushes pushes;
    Reports reports;
    LoopInputStream3 stream({a}, 3, 48'000, pushes.sink(), reports.fault());
    // One callback longer than the ring: the worker is only woken at its end, so the 65th slot finds no room.
    Block huge(3, 65 * 1'024);
    // 65 × 1,024 is 66,560 frames in a single call, while the ring holds 64 slots.
    EXPECT_EQ(huge.into(stream, std::int64_t(start)), LoopInputStream3::failed);
    ASSERT_TRUE(reports.waitFor(1));
    Block more(3, 16);
    // A block of only 16 frames, stamped two seconds later, is refused as well. A failed stream
    // does not recover, whatever it is offered.
    EXPECT_EQ(more.into(stream, std::int64_t(start + 2'000'000'000)), LoopInputStream3::failed);
    // The 64 filled slots, 65,536 frames, are pushed by the time this returns. The failure stops
    // new input but does not throw away what was already taken.
    stream.finish();
    // The slots filled before the failure still reach the mixer when the stream finishes.
    EXPECT_EQ(pushes.frames(a), 64u * 1'024);
    std::this_thread::sleep_for(50ms);
    // Two calls were refused, but the fault passes on only its first firing.
    EXPECT_EQ(reports.count(), 1u);
}

TEST(LoopInputStream, RefusesUnusableBlocks) {
    struct Case {
        const char* name;
        // Changes only the descriptions of the planes. Source a reads channel 2, so it is plane 2
        // that has to be spoiled. At 480 frames a plane needs 1,920 bytes, and the short one
        // claims 400.
        std::function<void(Block&)> spoil;
        // The number of planes the block brings. The stream is built for 3, and both fewer and
        // more are refused.
        std::size_t planes;
    };
    const Case cases[] = {
        {"too few planes", [](Block&) {}, 2},
        {"too many planes", [](Block&) {}, 4},
        {"no memory on a selected channel", [](Block& b) { b.planes[2].data = nullptr; }, 3},
        {"a short plane", [](Block& b) { b.planes[2].size = 4 * 100; }, 3},
    };
    for (const auto& c : cases) {
        Pushes pushes;
        Reports reports;
        LoopInputStream3 stream({a}, 3, 48'000, pushes.sink(), reports.fault());
        Block block(c.planes, 480);
        c.spoil(block);
        EXPECT_EQ(block.into(stream, std::int64_t(start)), LoopInputStream3::failed) << c.name;
        EXPECT_TRUE(reports.waitFor(1)) << c.name;
    }
    // An unselected channel without memory does not matter, and nor does an empty block.
    Pushes pushes;
    Reports reports;
    LoopInputStream3 stream({a}, 3, 48'000, pushes.sink(), reports.fault());
    Block block(3, 480);
    // Channel 1 is not among the sources, so its missing memory is never read.
    block.planes[1].data = nullptr;
    EXPECT_EQ(block.into(stream, std::int64_t(start)), 0);
    // With no frames the call succeeds although it brings no planes at all, a count that would be
    // refused for a block with samples.
    EXPECT_EQ(stream.receive(std::int64_t(start), 0, nullptr, 0), 0);
    stream.finish();
    EXPECT_EQ(pushes.frames(a), 480u);
    EXPECT_EQ(reports.count(), 0u);
}

TEST(LoopInputStream, ReceivingAllocatesNothing) {
    Pushes pushes;
    Reports reports;
    // At 44,100 Hz the conversion is switched on as well, so the test covers the stream with its
    // converter.
    LoopInputStream3 stream({a, b}, 4, 44'100, pushes.sink(), reports.fault());
    Block block(4, 2'500);
    std::size_t allocations = 0;
    // Each block of 2,500 frames takes 3 slots, so 20 blocks take 60. That is below the ring's 64,
    // and even a slow worker cannot let it overflow.
    for (int i = 0; i < 20; ++i) {
        quillmar::testing::AllocationCounter counter;
        // The stamps follow on from each other without a gap. A repeated or earlier time would
        // count as going back and would end the run.
        block.into(stream, std::int64_t(start + ns(2'500 * i, 44'100)));
        allocations += counter.allocations();
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(allocations, 0u);
    stream.finish();
    EXPECT_EQ(reports.count(), 0u);
}

TEST(LoopInputStream, RefusesSourcesItCannotRead) {
    // The sources must be interface channels, each one inside the device and used once. "A channel
    // twice" collides although one source is an input and the other names device "x", so the
    // channel number decides. The rates 7,999 and 384,001 lie just outside the range.
    const struct Case {
        const char* name;
        std::vector<LoopSource3> sources;
        int nativeCount;
        // NaN needs a case of its own: it compares false with both ends of the range, so a plain
        // test for "too low or too high" would let it through.
        double rate;
    } cases[] = {
        {"no sources", {}, 2, 48'000},
        {"a channel beyond the device", {LoopSource3::input(2)}, 2, 48'000},
        {"a negative channel", {LoopSource3::input(-1)}, 2, 48'000},
        {"a channel twice", {LoopSource3::input(1), LoopSource3::interface("x", 1)}, 2, 48'000},
        {"an application", {LoopSource3::application("org.example", 0)}, 2, 48'000},
        {"system audio", {LoopSource3::system(0)}, 2, 48'000},
        {"rate too low", {LoopSource3::input(0)}, 2, 7'999},
        {"rate too high", {LoopSource3::input(0)}, 2, 384'001},
        {"rate not a number", {LoopSource3::input(0)}, 2, std::nan("")},
        {"no channels", {LoopSource3::input(0)}, 0, 48'000},
    };
    for (const auto& c : cases) {
        Reports reports;
        try {
            LoopInputStream3 stream(c.sources, c.nativeCount, c.rate, [](auto&&...) {}, reports.fault());
            // Reached only if the constructor did not throw.
            ADD_FAILURE() << c.name << " was taken";
        } catch (const Failure& e) {
            EXPECT_EQ(e.kind(), Failure::invalid().kind()) << c.name;
        }
    }
    std::vector<LoopSource3> many;
    // 97 sources on a device with 100 channels: each channel exists, so it is the number of
    // sources that is refused.
    for (int i = 0; i < 97; ++i) many.push_back(LoopSource3::input(i));
    Reports reports;
    EXPECT_THROW(LoopInputStream3(many, 100, 48'000, [](auto&&...) {}, reports.fault()), Failure);
    // Leaves channels 0 to 95. Then the source count, the last channel and the rate all sit
    // exactly at their upper limits, and the stream accepts them.
    many.pop_back();
    EXPECT_NO_THROW(LoopInputStream3(many, 96, 384'000, [](auto&&...) {}, reports.fault()));
}

// Reads raw samples in the machine's own byte order. Leftover bytes that make no whole float are
// dropped. A file that cannot be opened gives an empty list, which the caller's check of the
// reference length catches.
std::vector<float> readFloats(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<float> out(bytes.size() / sizeof(float));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(float));
    return out;
}

// A 44.1 kHz sweep comes out at 48 kHz as sox's high-quality rate converter makes it, stamped on a
// timeline that only moves forward.
TEST(LoopInputStream, ConvertsToFortyEightKilohertzAsSoxDoes) {
    constexpr double rate = 44'100;
    constexpr std::int64_t length = 88'200;  // 2 s
    std::vector<float> sweep(length);
    for (std::int64_t i = 0; i < length; ++i) {
        const double t = double(i) / rate;
        // 50 Hz to 10 kHz, exponential.
        const double k = std::log(10'000.0 / 50.0) / 2.0;
        // The phase is the integral of the frequency 50 × e^(k × t), with k = ln(200) / 2. At t =
        // 0 this is 50 Hz and at t = 2 it is 50 × 200 = 10,000 Hz. The amplitude of 0.5 leaves
        // headroom.
        sweep[std::size_t(i)] = float(0.5 * std::sin(2 * M_PI * 50.0 * (std::exp(k * t) - 1) / k));
    }
    quillmar::testing::TempFolder folder;
    const std::string raw = folder.file("in.f32"), converted = folder.file("out.f32");
    quillmar::testing::writeAll(raw, {reinterpret_cast<const char*>(sweep.data()), sweep.size() * sizeof(float)});
    // Raw files have no header, so sample type, size and rate have to be spelled out for input and
    // output alike.
    const auto sox = quillmar::testing::runTool({"sox", "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1", "-r", "44100",
                                       raw, "-t", "raw", "-e", "floating-point", "-b", "32", "-r", "48000", converted,
                                       "rate", "-h"});
    ASSERT_EQ(sox.status, 0) << sox.output();
    const auto reference = readFloats(converted);

    Pushes pushes;
    Reports reports;
    // The sweep is on channel 1 and channel 0 is silent, so reading the wrong plane would yield
    // silence and fail the comparison.
    const LoopSource3 source = LoopSource3::input(1);
    LoopInputStream3 stream({source}, 2, rate, pushes.sink(), reports.fault());
    ASSERT_TRUE(stream.converting());
    std::vector<float> silent(441, 0.0f);
    // 441 frames at 44,100 Hz are exactly 10 ms, so the 200 blocks have stamps without rounding
    // and join up without jitter.
    for (std::int64_t at = 0; at < length; at += 441) {
        platform::AudioPlane planes[2] = {{silent.data(), 441 * 4, 441 * 4},
                                          {sweep.data() + at, 441 * 4, 441 * 4}};
        ASSERT_EQ(stream.receive(std::int64_t(start + ns(at, rate)), 441, planes, 2), 0) << at;
        // Paced well inside the ring, as a device would be.
        if (at % (441 * 16) == 0) std::this_thread::sleep_for(5ms);
    }
    stream.finish();
    EXPECT_EQ(reports.count(), 0u);

    std::vector<float> out;
    std::uint64_t last = 0;
    for (const auto& p : pushes.of(source)) {
        EXPECT_GT(p.host, last);
        // The stamp must equal the start plus all frames put out so far, counted at 48 kHz. This
        // shows both that nothing is missing between pushes and that the converter's delay does
        // not shift the timeline.
        EXPECT_EQ(p.host, start + ns(std::int64_t(out.size()), 48'000));
        last = p.host;
        out.insert(out.end(), p.samples.begin(), p.samples.end());
    }
    // 88,200 × 48,000 / 44,100 = 96,000 frames. A difference of two is allowed for rounding at the
    // end.
    EXPECT_NEAR(double(out.size()), 96'000.0, 2.0);
    // Guards the loop below, which reads the reference up to frame 93,999.
    ASSERT_GE(reference.size(), 95'000u);
    double signal = 0, residual = 0;
    // The edges, where either converter fades in or out, are left out.
    for (std::size_t i = 2'000; i < 94'000; ++i) {
        signal += double(reference[i]) * reference[i];
        const double d = double(out[i]) - reference[i];
        residual += d * d;
    }
    // Power of the difference relative to the power of the signal: -60 dB is one millionth. An
    // offset in time between the two results would raise it too, so this also checks the
    // alignment.
    const double db = 10 * std::log10(residual / signal);
    EXPECT_LT(db, -60.0) << "residual " << db << " dB";
}

TEST(LoopFault, ReportsOnlyTheFirstFiringInTheLanguageOfItsMaking) {
    // The language is English only while the fault is made and Chinese again when it fires. The
    // English text expected below shows that the message is settled at construction.
    Lang::setEnglish(true);
    Reports reports;
    auto fault = reports.fault();
    Lang::setEnglish(false);
    EXPECT_FALSE(fault->fired());
    fault->fire();
    EXPECT_TRUE(fault->fired());
    fault->fire();
    ASSERT_TRUE(reports.waitFor(1));
    // Fired once before the report arrived and now once after it. Neither adds a second message.
    fault->fire();
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_EQ(reports.messages[0], "Audio routing was interrupted. Check the input and headphones before reconnecting.");

    // Cancelled before it fires: no message at all.
    Reports quiet;
    auto cancelled = quiet.fault();
    // Cancelling must come before the firing to suppress the message.
    cancelled->cancel();
    cancelled->fire();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(quiet.count(), 0u);
}

TEST(LoopFault, FiringAllocatesNothing) {
    Reports reports;
    auto fault = reports.fault();
    // Made after the fault, so that building the fault is not counted, only the two firings.
    quillmar::testing::AllocationCounter counter;
    fault->fire();
    fault->fire();
    EXPECT_EQ(counter.allocations(), 0u);
    // Checks that the firing really delivers, since a fire() that did nothing would also allocate
    // nothing.
    EXPECT_TRUE(reports.waitFor(1));
}

// The run's failure callback may stop the run, which cancels the fault from its own thread.
TEST(LoopFault, MayBeReleasedFromItsOwnCallback) {
    std::shared_ptr<LoopFault3> fault;
    std::atomic<bool> done{false};
    fault = std::make_shared<LoopFault3>([&](const std::string&) {
        // Drops the last reference, so the fault is destroyed on the thread that is running its
        // callback. A destructor that simply waited for this thread to end could not finish.
        fault.reset();
        done = true;
    });
    fault->fire();
    // The limit turns a callback that never completes into a failed check instead of a test that
    // hangs.
    const auto limit = std::chrono::steady_clock::now() + 30s;
    while (!done && std::chrono::steady_clock::now() < limit) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(done.load());
}

}  // namespace
