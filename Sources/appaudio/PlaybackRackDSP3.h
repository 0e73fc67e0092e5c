#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <type_traits>

#include "appaudio/PlaybackProfile3.h"
#include "engine/Equalizer3.h"
#include "engine/Mixer.h"

namespace quillmar::appaudio {

// The real-time effect chain of one playback route: equaliser and compressor in the profile's order,
// then gain and a peak limiter that keeps every sample within ±1. New settings arrive as plans through
// one slot whose lock the render thread only tries; a gain change ramps over 8 ms, any other change
// crossfades from the old chain to the new one over 12 ms. After creation only the render thread
// touches anything but `pending`; it allocates nothing, never waits and never throws.
class PlaybackRackDSP3 {
public:
    static constexpr double minRate = 32'000;
    static constexpr double maxRate = 192'000;
    static constexpr double fallbackRate = 48'000;
    static constexpr double rampSeconds = 0.008;
    static constexpr double fadeSeconds = 0.012;
    static constexpr double recoverySeconds = 0.05;  // the limiter's time constant

    // One configured chain with its running state. Fixed in size, so a plan is one copy.
    struct Chain {
        std::optional<PlaybackProfile3::EQ> tone;               // none without an active equaliser
        std::optional<PlaybackProfile3::Compressor> dynamics;  // none without an active compressor
        bool eqFirst = false;
        std::optional<engine::Equalizer3> filter;  // present exactly when `tone` is
        double envelope = 0;                       // the compressor's detected level
        double ceiling = 1;                        // the limiter's gain
        double threshold = 1;
        double slope = 0;  // 1 / ratio - 1
        double attack = 0;
        double release = 0;
        double recovery = 0;

        Chain(const PlaybackProfile3& profile, double rate);

        // The same settings; filters, levels and derived numbers are not compared.
        bool matches(const Chain& other) const noexcept;

        // One stereo sample through the chain at the given gain.
        void run(double& left, double& right, double gain) noexcept;
    };

    struct Plan {
        Chain chain;
        double gain;  // 0 when muted
    };
    static_assert(std::is_trivially_copyable_v<Chain>);
    static_assert(std::is_trivially_copyable_v<Plan>);

    // The only state another thread touches: the newest plan not yet taken, always under `lock`.
    struct Pending {
        engine::PriorityMutex lock;
        std::optional<Plan> plan;
    };

    // A rate outside 32,000 to 192,000 Hz or an invalid profile gives a chain that is silent for life.
    PlaybackRackDSP3(double sampleRate, const PlaybackProfile3& profile);
    PlaybackRackDSP3(const PlaybackRackDSP3&) = delete;
    PlaybackRackDSP3& operator=(const PlaybackRackDSP3&) = delete;

    const double rate;
    const bool supported;
    const std::int64_t ramp;  // samples of a gain ramp
    const std::int64_t fade;  // samples of a crossfade

    Pending pending;

    // The connection's side: replaces any plan not yet taken. May wait briefly for the render thread.
    void post(const Plan& plan);

    // In place, on the render thread. Buffers of different lengths come back as silence.
    void process(std::span<float> left, std::span<float> right) noexcept;

    // The render thread's state, for that thread (and tests) only.
    const Chain& current() const noexcept { return current_; }
    const Chain& previous() const noexcept { return previous_; }
    const std::optional<Chain>& queued() const noexcept { return queued_; }
    std::int64_t remainingGain() const noexcept { return remainingGain_; }
    std::int64_t remainingFade() const noexcept { return remainingFade_; }
    double gain() const noexcept { return gain_; }
    double target() const noexcept { return target_; }

private:
    void receive() noexcept;

    Chain current_;
    Chain previous_;
    std::optional<Chain> queued_;
    std::int64_t remainingGain_ = 0;
    std::int64_t remainingFade_ = 0;
    double gain_ = 0;
    double target_ = 0;
};

}  // namespace quillmar::appaudio
