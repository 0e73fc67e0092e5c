#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Hall.h"

namespace quillmar::engine {

// One output frame of the hall.
struct HallFrame {
    float left = 0;
    float right = 0;
};

// The algorithmic stereo hall reverb at 44.1 kHz, one mono sample in and a stereo pair out: predelay with a
// click-free crossfade, early reflections, four series allpasses, an eight-line feedback delay network
// with a Hadamard matrix, two modulated lines, per-line damping and a soft knee on each output.
//
// One thread at a time. `run` allocates nothing, takes no lock and throws nothing; the delay memory is
// allocated once by the constructor. Run it with denormals flushed (a `DenormalGuard` on the calling
// thread): the tail decays through the denormal range, which is slow on most CPUs.
class HallDSP {
public:
    static constexpr std::size_t segmentLength = 8192;
    static constexpr std::size_t segments = 14;
    static constexpr std::int64_t tailLength = 396'900;  // nine seconds of ringing after the last input
    static constexpr double predelayFrames = 5292;    // predelay 1 = 0.12 s
    static constexpr std::array<int, 8> lineLengths{1213, 1499, 1723, 1999, 2281, 2593, 2837, 3253};

    HallDSP();

    // Sets the targets that `run` approaches; the first call puts them in force at once. Cheap.
    void configure(const Hall& hall) noexcept;
    HallFrame run(float x) noexcept;

    // Read-only views of the state, for callers that need to know whether sound is still ringing.
    bool configured() const { return configured_; }
    bool enabled() const { return enabled_; }
    std::int64_t tail() const { return tail_; }
    std::int64_t requestedDelay() const { return requestedDelay_; }
    float level() const { return level_; }
    float targetLevel() const { return targetLevel_; }
    float damping() const { return damping_; }
    float targetDamping() const { return targetDamping_; }
    const std::array<float, 8>& gain() const { return gain_; }
    const std::array<float, 8>& targetGain() const { return targetGain_; }

private:
    float* segment(std::size_t k) { return pool_.data() + k * segmentLength; }
    float read(std::size_t k, std::int64_t delay) const {
        return pool_[k * segmentLength + ((static_cast<std::size_t>(head_) - static_cast<std::size_t>(delay)) & mask)];
    }
    void snap() noexcept;

    static constexpr std::size_t mask = segmentLength - 1;

    std::vector<float> pool_;
    std::int64_t head_ = 0;
    bool configured_ = false;
    float level_ = 0;
    float targetLevel_ = 0;
    float damping_ = 0;
    float targetDamping_ = 0;
    std::array<float, 8> gain_{};
    std::array<float, 8> targetGain_{};
    std::array<float, 8> dark_{};
    float dc_ = 0;
    std::int64_t previousDelay_ = 0;
    std::int64_t nextDelay_ = 0;
    std::int64_t requestedDelay_ = 0;
    float crossfade_ = 1;
    float phase1_ = 0;
    float phase2_ = 0.38f;
    float dir1_ = 0.0000205f;
    float dir2_ = -0.000028f;
    bool enabled_ = false;
    std::int64_t tail_ = 0;
};

}  // namespace quillmar::engine
