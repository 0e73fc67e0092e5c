/*
 * Reduces an encoded recording held in memory to a bounded list of low and high sample peaks plus
 * its duration. The size and the announced format are checked first, since the bucket layout is
 * computed from the announced frame count. Decoding then runs chunk by chunk, merging both
 * channels of stereo into the same buckets. Any failure or stop request throws, so a caller gets
 * no partial result.
 */
#include "engine/Peaks3.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"

namespace quillmar::engine {

namespace {

constexpr const char* tooLarge = "录音大小超限";
constexpr const char* badFormat = "请使用 15 分钟内的单声道或立体声音频";
constexpr const char* frameMismatch = "录音帧数不一致";
constexpr const char* badSample = "录音含无效采样";
constexpr const char* noSamples = "没有可用的采样";

}  // namespace

Peaks3 Peaks3::read(std::span<const std::uint8_t> bytes, std::stop_token stop) {
    return read(bytes, std::move(stop), platform::media());
}

Peaks3 Peaks3::read(std::span<const std::uint8_t> bytes, std::stop_token stop, const platform::Media& from) {
    if (bytes.empty() || bytes.size() > maxBytes) throw Failure(tooLarge);

    // Decoded straight from memory: the user's audio never passes through a shared temporary file.
    auto reader = from.open(bytes);
    const auto& info = reader->info();
    const std::int64_t frames = info.frames;
    // The decoder always hands out planar float, so the format needs no check of its own.
    if (!(info.rate >= 1000 && info.rate <= 384'000) || frames < 1 || double(frames) / info.rate > maxSeconds ||
        info.channels < 1 || info.channels > 2)
        throw Failure(badFormat);

    // Both divisions round up, which keeps the bucket count within `maxBuckets`. With a limit of
    // 1,000, 2,500 frames would give 3 frames per bucket and 834 buckets, the last holding one
    // frame.
    const std::int64_t per = (frames + maxBuckets - 1) / maxBuckets;
    const std::int64_t buckets = (frames + per - 1) / per;
    Peaks3 peaks;
    // Starting from zero means `lo` is never above 0 and `hi` never below it; buckets the decoder
    // does not reach stay flat.
    peaks.lo.assign(std::size_t(buckets), 0.0f);
    peaks.hi.assign(std::size_t(buckets), 0.0f);
    peaks.duration = double(frames) / info.rate;

    const int channels = info.channels;
    std::vector<std::vector<float>> memory(static_cast<std::size_t>(channels), std::vector<float>(chunkFrames));
    float* planes[2] = {memory[0].data(), channels > 1 ? memory[1].data() : nullptr};

    std::int64_t done = 0;
    while (done < frames) {
        if (stop.stop_requested()) throw Failure::cancelled();
        std::size_t got = reader->read(planes, chunkFrames);
        if (got == 0) break;
        std::size_t i = 0;
        while (i < got) {
            const std::int64_t frame = done + std::int64_t(i);
            const std::int64_t k = frame / per;
            // Guards the writes below when more frames arrive than announced; a surplus that still
            // fits the last bucket is accepted.
            if (k >= buckets) throw Failure(frameMismatch);
            // A run ends at the chunk's end or the bucket's, whichever is first: with 3 frames per
            // bucket, frame 4 gets at most 2.
            const std::size_t run = std::size_t(std::min<std::int64_t>(std::int64_t(got - i), (k + 1) * per - frame));
            for (int c = 0; c < channels; ++c) {
                auto [lo, hi] = std::minmax_element(planes[c] + i, planes[c] + i + run);
                // A NaN compares false both ways, so it can hide from min/max: look for it explicitly.
                bool finite = std::isfinite(*lo) && std::isfinite(*hi);
                for (std::size_t j = 0; finite && j < run; ++j) finite = !std::isnan(planes[c][i + j]);
                if (!finite) throw Failure(badSample);
                peaks.lo[std::size_t(k)] = std::min(peaks.lo[std::size_t(k)], *lo);
                peaks.hi[std::size_t(k)] = std::max(peaks.hi[std::size_t(k)], *hi);
            }
            i += run;
        }
        done += std::int64_t(got);
    }
    if (done == 0) throw Failure(noSamples);
    return peaks;
}

}  // namespace quillmar::engine
