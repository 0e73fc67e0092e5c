#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/media/Media.h"
#include "routing/LoopFault3.h"
#include "routing/LoopPatch3.h"

namespace quillmar::routing {

class LoopMixer3;

// The channels of one audio interface on their way into a routing run. The device thread hands its
// blocks to `receive`, which only copies the selected channels into a ring of 64 slots; the stream's
// own worker thread converts them to 48 kHz, stamps each block with the host time of its first frame and
// pushes every channel into the mixer as its mono source.
class LoopInputStream3 {
public:
    static constexpr std::size_t slotCount = 64;
    static constexpr std::uint32_t slotFrames = 1'024;
    static constexpr std::size_t outputCapacity = 8'192;
    static constexpr double outputRate = 48'000;
    static constexpr double lowestRate = 8'000;
    static constexpr double highestRate = 384'000;
    static constexpr std::size_t maxSources = 96;
    // A slot further than this from where the timeline expects it restarts or interrupts the stream.
    static constexpr std::int64_t toleranceNs = 1'000'000;
    static constexpr int failed = -50;

    using Push = std::function<void(const LoopSource3& source, std::uint64_t host, std::span<const float> samples)>;
    // CLOCK_MONOTONIC nanoseconds.
    using Clock = std::function<std::uint64_t()>;

    // `sources` are input or interface channels below `nativeCount`, each once. Throws `Failure::invalid()`.
    LoopInputStream3(std::vector<LoopSource3> sources, int nativeCount, double rate,
                     std::shared_ptr<LoopMixer3> mixer, std::shared_ptr<LoopFault3> signal, Clock clock = {});
    LoopInputStream3(std::vector<LoopSource3> sources, int nativeCount, double rate, Push push,
                     std::shared_ptr<LoopFault3> signal, Clock clock = {});
    ~LoopInputStream3();
    LoopInputStream3(const LoopInputStream3&) = delete;
    LoopInputStream3& operator=(const LoopInputStream3&) = delete;

    // On the device thread: never blocks, locks or allocates. `time` is the host time of the first frame,
    // 0 or less when unknown. Returns 0, or `failed`.
    int receive(std::int64_t time, std::uint32_t frames, const platform::AudioPlane* planes,
                std::size_t count) noexcept;
    int receive(const platform::AudioBlock& block) noexcept {
        return receive(block.time, block.frames, block.planes, block.count);
    }

    // Delivers what is still in the ring and the converter, then ends the worker. Runs once; the caller
    // waits for it and must not be the worker itself. No `receive` may run meanwhile or afterwards.
    void finish();

    const std::vector<LoopSource3>& sources() const noexcept { return sources_; }
    const std::vector<int>& channels() const noexcept { return channels_; }
    double rate() const noexcept { return rate_; }
    bool converting() const noexcept { return converter_.has_value(); }

private:
    struct Slot {
        std::vector<float> buffer;  // one run of `slotFrames` per source
        std::uint64_t host = 0;
        std::uint32_t frames = 0;
    };

    void work();
    void drain();
    void process(Slot& slot);
    void convert(const Slot* slot);
    void deliver(std::size_t frames);
    void interrupt();
    void resetConverter();

    std::shared_ptr<LoopFault3> signal_;
    Push push_;
    Clock clock_;
    std::vector<LoopSource3> sources_;
    std::vector<int> channels_;
    int nativeCount_ = 0;
    double rate_ = 0;

    std::optional<platform::Resampler> converter_;
    std::vector<float> output_;           // one run of `outputCapacity` per source
    std::vector<float*> outputPlanes_;
    std::vector<const float*> inputPlanes_;
    std::array<Slot, slotCount> slots_;

    std::atomic<int> available_{int(slotCount)};
    std::atomic<int> pending_{0};
    std::atomic<bool> inputFailed_{false};
    int wake_ = -1;  // eventfd: however often the device thread signals, one drain takes every slot
    std::atomic<bool> stopping_{false};

    // The device thread's.
    std::size_t write_ = 0;
    std::uint64_t nextHost_ = 0;

    // The worker's.
    std::size_t read_ = 0;
    std::int64_t inputFrames_ = 0;
    std::int64_t outputFrames_ = 0;
    std::uint64_t origin_ = 0;
    bool interrupted_ = false;
    std::uint64_t lastHost_ = 0;

    std::atomic<bool> finished_{false};
    std::thread worker_;
};

}  // namespace quillmar::routing
