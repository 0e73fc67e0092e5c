// The latency a routing run adds between an interface input and the monitor output, on the test graph.
//
// A click train goes into the test input's feed sink. One capture records the test input directly (the
// reference) while a routing run monitors input channel 0 on the test sink, and a second capture records
// that sink's monitor. Both take each click's arrival from the capture blocks' own times, on the one
// graph clock, so scheduling of the capture threads does not enter. It prints the added latency in ms and
// its ratio to the mixer's designed 3,840 frames (80 ms); goal: from 1.0 to 1.5 (below 1.0 a reader ran
// ahead of the audio).
//
// Without the test graph's nodes (as in ctest's quick run) it prints "skipped". --quick runs briefly.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/HostTime.h"
#include "platform/audio/Audio.h"
#include "platform/audio/InputStream.h"
#include "routing/LoopHardware3.h"
#include "routing/LoopMixer3.h"

using namespace quillmar;
using namespace quillmar::routing;
using namespace std::chrono_literals;

namespace {

constexpr double rate = 48'000;
constexpr std::int64_t clickEvery = 24'000;  // frames: two clicks a second
constexpr std::int64_t clickLength = 48;
constexpr float clickLevel = 0.8f;

// Arrival times of clicks seen on the first plane of a capture, kept without allocating.
struct Onsets {
    static constexpr std::size_t capacity = 512;
    std::array<std::int64_t, capacity> times{};
    std::atomic<std::size_t> count{0};
    std::int64_t quiet = 0;  // samples below the threshold since the last click
    float threshold;

    explicit Onsets(float t) : threshold(t) {}

    void scan(const platform::AudioBlock& block, double blockRate) {
        if (block.count == 0 || block.planes[0].data == nullptr || block.time <= 0) return;
        const float* x = block.planes[0].data;
        for (std::uint32_t i = 0; i < block.frames; ++i) {
            if (std::fabs(x[i]) >= threshold) {
                if (quiet > clickEvery / 2) {
                    const std::size_t n = count.load(std::memory_order_relaxed);
                    if (n < capacity) {
                        times[n] = block.time + std::llround(double(i) * 1e9 / blockRate);
                        count.store(n + 1, std::memory_order_release);
                    }
                }
                quiet = 0;
            } else {
                ++quiet;
            }
        }
    }
    std::vector<std::int64_t> list() const {
        const std::size_t n = count.load(std::memory_order_acquire);
        return {times.begin(), times.begin() + std::ptrdiff_t(n)};
    }
};

bool graphHasTestNodes() {
    auto& audio = platform::audioSystem();
    if (!audio.available()) return false;
    const auto graph = audio.graph();
    return graph.node("quillmar-test-input") && graph.node("quillmar-test-input-feed") && graph.node("quillmar-test-sink");
}

std::unique_ptr<platform::InputStream> capture(const char* name, const char* target, bool sink, Onsets& onsets) {
    auto stream = platform::audioSystem().input(
        {.name = name, .captureSink = sink}, [&onsets](platform::AudioBlock& b) { onsets.scan(b, rate); }, {});
    stream->setTarget(target);
    if (!stream->start(2000ms)) return nullptr;
    return stream;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    if (!graphHasTestNodes()) {
        std::printf("routing latency: skipped (the test graph's nodes are not there)\n");
        return 0;
    }

    // The click train, rendered into the feed sink of the test input.
    std::atomic<std::int64_t> played{0};
    auto feed = platform::audioSystem().output(
        {.name = "quillmar-latency-feed", .rate = rate, .positions = {"AUX0", "AUX1", "AUX2", "AUX3"}, .latency = 256},
        [&played](platform::AudioBlock& b) {
            std::int64_t at = played.load(std::memory_order_relaxed);
            for (std::size_t p = 0; p < b.count; ++p) {
                auto& plane = b.planes[p];
                const std::size_t n = std::min<std::size_t>(b.frames, plane.capacity / sizeof(float));
                if (plane.data == nullptr) continue;
                for (std::size_t i = 0; i < n; ++i)
                    plane.data[i] = (p == 0 && (at + std::int64_t(i)) % clickEvery < clickLength) ? clickLevel : 0.0f;
                plane.size = n * sizeof(float);
            }
            played.store(at + b.frames, std::memory_order_relaxed);
        });
    feed->setTarget("quillmar-test-input-feed");
    if (!feed->start(2000ms)) {
        std::printf("routing latency: skipped (the feed did not start)\n");
        return 0;
    }

    Onsets reference(0.4f), monitored(0.25f);
    auto direct = capture("quillmar-latency-reference", "quillmar-test-input", false, reference);
    auto heard = capture("quillmar-latency-monitor", "quillmar-test-sink", true, monitored);
    if (!direct || !heard) {
        std::printf("routing latency: skipped (a capture did not start)\n");
        return 0;
    }

    LoopPatch3 patch = LoopPatch3::standard();
    patch.graph.device = "quillmar-test-input";
    patch.graph.output = "quillmar-test-sink";
    patch.graph.buses[0].monitor = true;
    patch.graph.buses[0].record = false;
    patch.connect(LoopSource3::input(0), patch.graph.buses[0].id);
    auto mixer = std::make_shared<LoopMixer3>(patch.graph, 60, 100'663'296, std::nullopt);
    std::atomic<bool> failed{false};
    LoopHardware3 hardware;
    mixer->begin(hostTime());
    try {
        hardware.start(patch.graph, mixer, [&failed](const std::string&) { failed = true; });
    } catch (const std::exception& e) {
        std::printf("routing latency: the run did not start: %s\n", e.what());
        return 1;
    }
    std::this_thread::sleep_for(quick ? 1500ms : 10s);
    hardware.stop();
    direct->stop();
    heard->stop();
    feed->stop();
    if (failed) {
        std::printf("routing latency: the run was interrupted\n");
        return 1;
    }

    // Each monitored click against the latest reference click before it.
    const auto refs = reference.list(), mons = monitored.list();
    std::vector<double> delays;
    for (auto m : mons) {
        auto it = std::upper_bound(refs.begin(), refs.end(), m);
        if (it == refs.begin()) continue;
        const double ms = double(m - *(it - 1)) / 1e6;
        if (ms > 0 && ms < 1e3 * double(clickEvery) / rate) delays.push_back(ms);
    }
    if (delays.empty()) {
        std::printf("routing latency: no click came through (%zu sent, %zu heard)\n", refs.size(), mons.size());
        return quick ? 0 : 1;
    }
    std::sort(delays.begin(), delays.end());
    const double median = delays[delays.size() / 2];
    const double designed = 1e3 * double(LoopMixer3::lagFrames) / rate;
    std::printf("routing latency: %zu clicks, added latency %.2f ms (min %.2f, max %.2f), ratio %.3f (min %.4f) to the "
                "designed %.0f ms (goal 1.0 to 1.5)\n",
                delays.size(), median, delays.front(), delays.back(), median / designed, delays.front() / designed,
                designed);
    return 0;
}
