/*
 * Records float input into preallocated 16-bit tracks, plays a delayed mono mix of them for
 * monitoring, and turns them into WAV files at the end. Both push overloads go through store,
 * which checks the layout, converts the samples and advances frames_, the count that listen,
 * status and close read under the same lock. listen keeps its own fractional read position in
 * cursor_. invalidated_ makes further input refused, while finished_, set by close, makes it
 * ignored.
 */
#include "devices/Tape3.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "core/Failure.h"
#include "devices/AudioPort3.h"

namespace quillmar::devices {

namespace {

constexpr const char* badFormat = "输入格式或录音范围无效";
constexpr const char* noBudget = "工程音频空间不足";

constexpr double minRate = 8'000;
constexpr double maxRate = 384'000;
constexpr double maxDuration = 900;
// Samples per 16-bit file header plus a little: the budget keeps this many bytes per track spare.
constexpr std::int64_t headerFrames = 32;
// How far behind the input the monitor plays, at least: 12 ms.
constexpr double leadSeconds = 0.012;
// The monitor jumps forward once it trails by more than the larger of three leads and this.
constexpr double behindSeconds = 0.08;
constexpr std::size_t stereoChunk = 2'048;

// WAV numbers are little-endian, so the low byte goes first whatever the machine's own order.
void put16(std::string& out, std::uint16_t v) {
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

void put32(std::string& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(char((v >> shift) & 0xFF));
}

// Builds the 44 bytes before the samples and reserves room for the whole file, so appending need
// not reallocate. The RIFF size leaves out the first 8 bytes, hence dataSize + 36.
std::string header(std::uint32_t dataSize, std::uint16_t channels, std::uint32_t rate) {
    const std::uint16_t block = std::uint16_t(2 * channels);
    std::string out;
    out.reserve(std::size_t(dataSize) + 44);
    out += "RIFF";
    put32(out, dataSize + 36);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, channels);
    put32(out, rate);
    put32(out, block * rate);
    put16(out, block);
    put16(out, 16);
    out += "data";
    put32(out, dataSize);
    return out;
}

void appendSamples(std::string& out, const std::int16_t* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) put16(out, std::uint16_t(samples[i]));
}

}  // namespace

Tape3::Tape3(std::vector<int> channels, double hz, double duration, std::int64_t bytes,
             const std::optional<GuitarRig>& rig, bool stereo, std::optional<int> inputChannels)
    : channels_(std::move(channels)), hz_(hz), stereo_(stereo), inputChannels_(inputChannels) {
    const std::int64_t available = inputChannels ? *inputChannels : std::numeric_limits<std::int64_t>::max();
    // The negated ranges also refuse a NaN rate or duration.
    if (!(hz >= minRate && hz <= maxRate) || !(duration > 0 && duration <= maxDuration) ||
        !AudioPort3::supports(channels_, stereo, available) || bytes <= 0)
        throw OpusError(badFormat);
    const auto count = std::int64_t(channels_.size());
    // The smaller of budget and time wins. 100,000 bytes for two channels give 100,000 / 2 / 2 -
    // 32 = 24,968 frames per track, about half a second at 48,000 Hz.
    capacity_ = std::min(bytes / count / 2 - headerFrames, std::int64_t(std::floor(hz * duration)));
    if (capacity_ <= 0) throw OpusError(noBudget);

    tracks_.assign(channels_.size(), std::vector<std::int16_t>(std::size_t(capacity_), 0));
    levels_.assign(channels_.size(), 0.0f);
    peaks_.assign(channels_.size(), 0.0f);
    if (rig) bus_.configure(*rig);
}

// `at` maps a device channel index to its buffer. The order of the first tests matters: a closed
// tape answers 0 even if it is also invalidated, and a full one answers 0 without looking at the
// layout.
template <class At>
std::int32_t Tape3::store(std::size_t buffers, At at, std::int64_t frameCount) noexcept {
    std::lock_guard guard(lock_);
    if (finished_) return 0;
    if (invalidated_) return refused;
    const std::int64_t n = std::min(capacity_ - frames_, frameCount);
    if (n < 1) return 0;

    if (inputChannels_ && std::size_t(*inputChannels_) != buffers) {
        invalidated_ = true;
        return refused;
    }
    // Every channel is checked before any sample is written, so a refused list leaves tracks,
    // levels and the frame count as they were. A negative index turns into a huge size_t and is
    // refused as well.
    for (int c : channels_) {
        if (std::size_t(c) >= buffers) {
            invalidated_ = true;
            return refused;
        }
        const Buffer b = at(std::size_t(c));
        if (b.channels != 1 || b.bytes < std::size_t(n) * sizeof(float) || !b.data) {
            invalidated_ = true;
            return refused;
        }
    }

    for (std::size_t t = 0; t < channels_.size(); ++t) {
        const float* in = at(std::size_t(channels_[t])).data;
        std::int16_t* out = tracks_[t].data() + frames_;
        // The decay applies once per push, not per frame: a level of 0.5 followed by a silent
        // block reads 0.47.
        float level = levels_[t] * levelDecay;
        for (std::int64_t i = 0; i < n; ++i) {
            float x = in[i];
            // clamp would let a NaN through, and converting that to an integer is undefined.
            if (!std::isfinite(x)) x = 0;
            x = std::clamp(x, -1.0f, 1.0f);
            out[i] = std::int16_t(x * 32'767.0f);
            level = std::max(level, std::fabs(x));
        }
        levels_[t] = level;
        peaks_[t] = std::max(peaks_[t], level);
    }
    // Advanced only after all tracks are filled, so each frame below frames_ is complete in every
    // track.
    frames_ += n;
    return 0;
}

std::int32_t Tape3::push(std::span<const Buffer> list, std::int64_t frames) noexcept {
    return store(list.size(), [&](std::size_t i) { return list[i]; }, frames);
}

std::int32_t Tape3::push(const platform::AudioBlock& block) noexcept {
    return store(
        block.planes ? block.count : 0,
        [&](std::size_t i) { return Buffer{block.planes[i].data, block.planes[i].size, 1}; }, block.frames);
}

void Tape3::listen(std::span<float> buffer) noexcept {
    std::fill(buffer.begin(), buffer.end(), 0.0f);
    // If the lock is taken, the silence written above stays. adopt_lock takes over the lock
    // already held and frees it before the rig runs.
    if (lock_.try_lock()) {
        std::lock_guard guard(lock_, std::adopt_lock);
        if (!invalidated_ && !finished_) {
            const double step = hz_ / monitorRate;
            // Covers a whole buffer plus two frames for interpolation, so a freshly set cursor
            // cannot run dry within one call. At 48,000 Hz, 512 samples need about 559 frames and
            // the 12 ms minimum of 576 wins.
            const double lead = std::max(hz_ * leadSeconds, step * double(buffer.size()) + 2);
            const double frames = double(frames_);
            bool reading = true;
            // The first read waits until a full lead is stored. Later the cursor jumps only when
            // it trails too far: at 48,000 Hz with a lead of 576, by more than max(1,728, 3,840) =
            // 3,840 frames.
            if (!cursor_) {
                if (frames >= lead) cursor_ = frames - lead;
                else reading = false;
            } else if (frames - *cursor_ > std::max(3 * lead, hz_ * behindSeconds) && frames >= lead) {
                cursor_ = frames - lead;
            }
            if (reading) {
                double cursor = *cursor_;
                const float scale = float(std::ldexp(1.0, -16) / double(tracks_.size()));
                for (float& out : buffer) {
                    const auto k = std::int64_t(cursor);
                    // Interpolation needs frame k + 1. When input runs short, the rest stays
                    // silent and the cursor waits here for the next call.
                    if (k + 1 >= frames_) break;
                    const float f = float(cursor - double(k));
                    float sum = 0;
                    for (const auto& track : tracks_)
                        sum += (1 - f) * float(track[std::size_t(k)]) + f * float(track[std::size_t(k + 1)]);
                    out = sum * scale;
                    cursor += step;
                }
                cursor_ = cursor;
            }
        }
    }
    bus_.run(buffer, true);
    for (float& x : buffer) x = std::tanh(x) * 0.75f;
}

std::vector<float> Tape3::peakLevels() const {
    std::lock_guard guard(lock_);
    return peaks_;
}

Tape3::Status Tape3::status() const {
    std::lock_guard guard(lock_);
    // store trims each push to the room left, so frames_ never passes capacity_ and equality is
    // enough to mean full.
    return {double(frames_) / hz_, levels_, frames_ == capacity_};
}

bool Tape3::invalidated() const {
    std::lock_guard guard(lock_);
    return invalidated_;
}

void Tape3::invalidate() noexcept {
    std::lock_guard guard(lock_);
    invalidated_ = true;
}

// invalidated_ is not consulted, so what was stored before the input broke is still returned. The
// tracks are kept, and a second call builds the same files.
std::vector<Bytes> Tape3::close() {
    std::int64_t frames = 0;
    {
        std::lock_guard guard(lock_);
        finished_ = true;
        frames = frames_;
    }
    // From here on nothing writes the tracks, so they are read without the lock.
    if (frames == 0) return {};
    const auto rate = std::uint32_t(std::llround(hz_));
    std::vector<Bytes> files;
    if (stereo_) {
        // Four bytes per stereo frame: the longest take, 900 s at 384,000 Hz, has 1,382,400,000
        // bytes and fits the 32-bit size.
        std::string out = header(std::uint32_t(frames * 4), 2, rate);
        std::vector<std::int16_t> chunk(2 * stereoChunk);
        const auto& left = tracks_[0];
        const auto& right = tracks_[1];
        // Interleaving in pieces keeps the scratch buffer at 4,096 samples however long the take
        // is.
        for (std::int64_t start = 0; start < frames; start += std::int64_t(stereoChunk)) {
            const auto count = std::size_t(std::min<std::int64_t>(frames - start, std::int64_t(stereoChunk)));
            for (std::size_t i = 0; i < count; ++i) {
                chunk[2 * i] = left[std::size_t(start) + i];
                chunk[2 * i + 1] = right[std::size_t(start) + i];
            }
            appendSamples(out, chunk.data(), 2 * count);
        }
        files.emplace_back(std::move(out));
    } else {
        for (const auto& track : tracks_) {
            std::string out = header(std::uint32_t(frames * 2), 1, rate);
            appendSamples(out, track.data(), std::size_t(frames));
            files.emplace_back(std::move(out));
        }
    }
    return files;
}

}  // namespace quillmar::devices
