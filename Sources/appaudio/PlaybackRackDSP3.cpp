/*
 * Turns a playback profile into a stereo sample chain and changes that chain while audio runs. A
 * posted plan waits in the pending slot until process, at the start of a block, lets receive pick
 * it up. Each sample then runs through the current chain and, during a crossfade, also through the
 * previous one. Both chains use the same gain_, so a gain ramp and a crossfade can overlap.
 */
#include "appaudio/PlaybackRackDSP3.h"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace quillmar::appaudio {

namespace {

// A NaN rate fails these comparisons and so counts as unsupported.
bool supportedRate(double rate) noexcept {
    return PlaybackRackDSP3::minRate <= rate && rate <= PlaybackRackDSP3::maxRate;
}

bool usable(double rate, const PlaybackProfile3& profile) { return supportedRate(rate) && profile.valid(); }

PlaybackProfile3 silent() {
    PlaybackProfile3 p;
    p.muted = true;
    return p;
}

// Share of the remaining distance a one-pole follower covers per sample: 10 ms at 48,000 Hz is 480
// samples, giving 1 - exp(-1/480), about 0.0021.
double coefficient(double rate, double milliseconds) { return 1 - std::exp(-1000 / (rate * milliseconds)); }

}  // namespace

PlaybackRackDSP3::Chain::Chain(const PlaybackProfile3& p, double rate) {
    auto has = [&](PlaybackProfile3::Insert insert) {
        return std::find(p.inserts.begin(), p.inserts.end(), insert) != p.inserts.end();
    };
    // An inactive effect leaves its settings out of the chain, so moving the knobs of a bypassed
    // effect yields a matching chain and no crossfade.
    if (!p.bypassed && !p.eq.bypassed && has(PlaybackProfile3::Insert::eq)) {
        tone = PlaybackProfile3::EQ{p.eq.lowDB, p.eq.midDB, p.eq.highDB, false};
    }
    if (!p.bypassed && !p.compressor.bypassed && has(PlaybackProfile3::Insert::compressor)) {
        const auto& c = p.compressor;
        dynamics = PlaybackProfile3::Compressor{c.thresholdDB, c.ratio, c.attackMS, c.releaseMS, false};
    }
    // The order follows the list even while an effect is bypassed, so switching it back on keeps its place.
    eqFirst = !p.inserts.empty() && p.inserts.front() == PlaybackProfile3::Insert::eq;
    if (tone) filter.emplace(tone->lowDB, tone->midDB, tone->highDB, rate);
    threshold = std::pow(10.0, p.compressor.thresholdDB / 20);
    // Ratio 4 gives -0.75, so a level 4 times the threshold is scaled by 4^-0.75 and leaves at
    // about 1.41 times the threshold. Ratio 1 gives 0, which run skips.
    slope = 1 / p.compressor.ratio - 1;
    attack = coefficient(rate, p.compressor.attackMS);
    release = coefficient(rate, p.compressor.releaseMS);
    recovery = 1 - std::exp(-1 / (rate * recoverySeconds));
}

bool PlaybackRackDSP3::Chain::matches(const Chain& other) const noexcept {
    return tone == other.tone && dynamics == other.dynamics && eqFirst == other.eqFirst;
}

void PlaybackRackDSP3::Chain::run(double& left, double& right, double gain) noexcept {
    if (eqFirst && filter && filter->enabled) filter->run(left, right);
    if (dynamics) {
        // Peak-linked: both channels see the louder one and get one gain.
        const double p = std::max(std::fabs(left), std::fabs(right));
        envelope += (p - envelope) * (envelope < p ? attack : release);
        if (envelope > threshold && slope < 0) {
            const double reduction = std::pow(envelope / threshold, slope);
            left *= reduction;
            right *= reduction;
        }
    }
    if (!eqFirst && filter && filter->enabled) filter->run(left, right);
    // Recovery comes before the clamp, so the sample that overshoots is itself held: a peak of
    // 1.25 forces the ceiling to 0.8 or lower at once.
    ceiling += (1 - ceiling) * recovery;
    left *= gain;
    right *= gain;
    const double p = std::max(std::fabs(left), std::fabs(right));
    ceiling = std::min(ceiling, p > 1 ? 1 / p : 1.0);
    left *= ceiling;
    right *= ceiling;
}

// An unusable rate or profile is replaced before the chains are built, so their coefficients come
// from the fallback rate and a muted default profile. Gain starts on its target, without a ramp.
PlaybackRackDSP3::PlaybackRackDSP3(double sampleRate, const PlaybackProfile3& profile)
    : rate(usable(sampleRate, profile) ? sampleRate : fallbackRate),
      supported(usable(sampleRate, profile)),
      ramp(std::llround(rate * rampSeconds)),
      fade(std::llround(rate * fadeSeconds)),
      current_(supported ? profile : silent(), rate),
      previous_(current_) {
    const PlaybackProfile3& used = supported ? profile : silent();
    gain_ = target_ = used.muted ? 0 : used.gain;
}

void PlaybackRackDSP3::post(const Plan& plan) {
    std::lock_guard guard(pending.lock);
    pending.plan = plan;
}

void PlaybackRackDSP3::receive() noexcept {
    std::optional<Plan> taken;
    // If post holds the lock, the plan stays in the slot and is tried again at the next block.
    if (pending.lock.try_lock()) {
        taken = pending.plan;
        pending.plan.reset();
        pending.lock.unlock();
    }
    // A silent chain stays silent, whatever reaches its slot.
    if (taken && supported) {
        // Compared with the target, not the moving gain, so a plan repeating the same gain does
        // not stretch a ramp under way.
        if (taken->gain != target_) {
            target_ = taken->gain;
            remainingGain_ = ramp;
        }
        queued_ = taken->chain;
    }
    // A chain that arrives during a crossfade waits here, and a newer one replaces it; its gain
    // has already taken effect.
    if (remainingFade_ != 0 || !queued_) return;
    const Chain next = *queued_;
    queued_.reset();
    if (next.matches(current_)) return;
    previous_ = current_;
    current_ = next;
    // An unchanged equaliser runs on with its state, and a new compressor starts from the old level, so
    // neither restarts with a click.
    if (current_.tone == previous_.tone) current_.filter = previous_.filter;
    if (previous_.dynamics) current_.envelope = previous_.envelope;
    remainingFade_ = fade;
}

void PlaybackRackDSP3::process(std::span<float> left, std::span<float> right) noexcept {
    if (left.size() != right.size()) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        return;
    }
    receive();
    for (std::size_t i = 0; i < left.size(); ++i) {
        if (remainingGain_ > 0) {
            // Distance left over samples left gives a straight line, even when a ramp starts
            // midway through another.
            gain_ += (target_ - gain_) / static_cast<double>(remainingGain_);
            --remainingGain_;
        }
        double l = left[i], r = right[i];
        // One NaN or infinity would otherwise stay in the envelope and filter state and spoil
        // later samples.
        if (!std::isfinite(l)) l = 0;
        if (!std::isfinite(r)) r = 0;
        const double l0 = l, r0 = r;
        current_.run(l, r, gain_);
        if (remainingFade_ > 0) {
            double zl = l0, zr = r0;
            previous_.run(zl, zr, gain_);
            // With a fade of 576 samples the old chain's share starts at 1 and ends at 1/576.
            const double share = static_cast<double>(remainingFade_) / static_cast<double>(fade);
            l += (zl - l) * share;
            r += (zr - r) * share;
            --remainingFade_;
        }
        left[i] = static_cast<float>(l);
        right[i] = static_cast<float>(r);
    }
}

}  // namespace quillmar::appaudio
