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
    // `run` on each of `frames` inputs in turn, the outputs into `left` and `right`: the same values, with
    // the state held in registers across the block.
    void run(const float* in, float* left, float* right, std::size_t frames) noexcept;

    // Read-only views of the state, for callers that need to know whether sound is still ringing.
    bool configured() const { return configured_; }
    bool enabled() const { return s_.enabled; }
    std::int64_t tail() const { return s_.tail; }
    std::int64_t requestedDelay() const { return s_.requestedDelay; }
    float level() const { return s_.level; }
    float targetLevel() const { return s_.targetLevel; }
    float damping() const { return s_.damping; }
    float targetDamping() const { return s_.targetDamping; }
    const std::array<float, 8>& gain() const { return s_.gain; }
    const std::array<float, 8>& targetGain() const { return s_.targetGain; }

    // Everything a frame reads or changes besides the delay memory.
    struct State {
        std::int64_t head = 0;
        float level = 0;
        float targetLevel = 0;
        float damping = 0;
        float targetDamping = 0;
        std::array<float, 8> gain{};
        std::array<float, 8> targetGain{};
        std::array<float, 8> dark{};
        float dc = 0;
        std::int64_t previousDelay = 0;
        std::int64_t nextDelay = 0;
        std::int64_t requestedDelay = 0;
        float crossfade = 1;
        float phase1 = 0;
        float phase2 = 0.38f;
        float dir1 = 0.0000205f;
        float dir2 = -0.000028f;
        bool enabled = false;
        std::int64_t tail = 0;
    };

private:
    std::vector<float> pool_;
    bool configured_ = false;
    State s_;
};

}  // namespace quillmar::engine
