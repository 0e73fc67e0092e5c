#include <soxr.h>

#include <cmath>
#include <string>

#include "core/Failure.h"
#include "platform/media/Media.h"

namespace quillmar::platform {

namespace {

// soxr takes any ratio but does not cope with extreme ones: it spins for good (44.1 kHz to 1e-5 Hz, or up
// by 2^19) or crashes (44.1 kHz to 1e15 Hz). 65,536 either way is far beyond any real pair of rates (8 kHz
// to 768 kHz is 96) and still lets a header's 1 Hz or 2^31 − 1 Hz be converted to 44.1 kHz.
constexpr double maxRatio = 65'536;

}  // namespace

struct Resampler::State {
    soxr_t soxr = nullptr;
    ~State() {
        if (soxr) soxr_delete(soxr);
    }
};

Resampler::Resampler(double from, double to, int channels, Quality quality) : channels_(channels) {
    if (!std::isfinite(from) || !std::isfinite(to) || !(from > 0) || !(to > 0) || channels < 1)
        throw Failure::invalid();
    if (!(to / from <= maxRatio) || !(from / to <= maxRatio)) throw Failure::invalid();
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_S, SOXR_FLOAT32_S);
    const soxr_quality_spec_t q = soxr_quality_spec(quality == Quality::veryHigh ? SOXR_VHQ : SOXR_HQ, 0);
    const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    state_ = std::make_unique<State>();
    state_->soxr = soxr_create(from, to, static_cast<unsigned>(channels), &error, &io, &q, &runtime);
    if (error) throw Failure(error);
    if (!state_->soxr) throw Failure::invalid();
}

Resampler::~Resampler() = default;
Resampler::Resampler(Resampler&&) noexcept = default;
Resampler& Resampler::operator=(Resampler&&) noexcept = default;

std::size_t Resampler::process(const float* const* in, std::size_t frames, std::size_t& used, float* const* out,
                               std::size_t capacity) {
    std::size_t done = 0;
    used = 0;
    if (const soxr_error_t error = soxr_process(state_->soxr, in, frames, &used, const_cast<float**>(out), capacity, &done))
        throw Failure(error);
    return done;
}

std::size_t Resampler::drain(float* const* out, std::size_t capacity) {
    std::size_t done = 0;
    if (const soxr_error_t error = soxr_process(state_->soxr, nullptr, 0, nullptr, const_cast<float**>(out), capacity, &done))
        throw Failure(error);
    return done;
}

}  // namespace quillmar::platform
