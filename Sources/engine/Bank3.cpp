/*
 * Decodes audio held in memory to floats at the bank's rate and remembers each result by its
 * source bytes. A request is first looked up in the cache; otherwise the stated format and length
 * are checked, then the real frames as they arrive, because a file may state no length or a wrong
 * one. The cache and the budget change only after a decode has succeeded.
 */
#include "engine/Bank3.h"

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "core/Cancel.h"
#include "core/Failure.h"

namespace quillmar::engine {

namespace {

constexpr double minRate = 1000;
constexpr double maxRate = 384000;
constexpr double lengthTolerance = 0.001;  // seconds a file may run over its limit
constexpr std::int64_t decodeTolerance = 64;  // frames the converter may add past the limit
constexpr float sampleLimit = 64;

}  // namespace

Bank3::Bank3(std::stop_token stop, const platform::Media& from, std::int64_t bytes)
    : stop_(std::move(stop)), media_(&from), remaining_(bytes) {}

PCM3 Bank3::load(const Bytes& audio, int seconds) {
    // For 12 seconds this is 529200 frames, and decoding may reach 529264 with the tolerance.
    const std::int64_t limit = static_cast<std::int64_t>(seconds) * static_cast<std::int64_t>(rate);
    const std::size_t hash = std::hash<std::string_view>{}(audio.view());

    for (const Entry& entry : cache_) {
        // The hash only skips unlike entries cheaply; equality of the bytes decides, so a
        // collision cannot return the wrong audio.
        if (entry.hash != hash || !(entry.bytes == audio)) continue;
        // A hit passes exactly when a fresh load under this limit would, so audio that loaded once as an
        // impulse response also loads the second time; longer audio was decoded earlier as a clip.
        if (entry.duration > seconds + lengthTolerance ||
            static_cast<std::int64_t>(entry.pcm.frames()) > limit + decodeTolerance)
            throw OpusError("脉冲响应请限制在 12 秒内");
        return entry.pcm;
    }

    const auto reader = media_->open(audio.span());
    const platform::AudioInfo info = reader->info();
    const bool known = info.frames >= 0;
    // A negative frame count means the length is unknown and passes here, while zero is refused.
    // The negated range test also refuses a rate that is NaN.
    if (info.channels < 1 || info.channels > 2 || !(info.rate >= minRate && info.rate <= maxRate) ||
        info.frames == 0)
        throw OpusError("请使用有效的单声道或立体声音频");
    const std::int64_t channels = info.channels;
    double duration = known ? static_cast<double>(info.frames) / info.rate : 0;
    if (duration > seconds + lengthTolerance) throw OpusError("音频时长超出 " + std::to_string(seconds) + " 秒");
    if (known) {
        const auto estimate = static_cast<std::int64_t>(std::llround(duration * rate));
        // Four bytes per float: one second of stereo costs 44100 * 2 * 4 = 352800 bytes.
        if (remaining_ < estimate * channels * 4) throw OpusError("音频解码内存不足，请缩短素材");
    }

    std::vector<float> l;
    std::vector<float> r;
    if (known) {
        const auto expected =
            static_cast<std::size_t>(std::min<std::int64_t>(std::llround(duration * rate), limit) + decodeTolerance);
        l.reserve(expected);
        if (channels == 2) r.reserve(expected);
    }

    std::int64_t decoded = 0;
    platform::StreamOptions options;
    options.rate = rate;
    options.mix = platform::Mix::keep;
    options.quality = platform::Quality::veryHigh;
    options.block = buffer;
    options.stop = stop_;
    platform::stream(*reader, options, [&](std::span<const float* const> planes, std::size_t frames) {
        const std::int64_t total = decoded + static_cast<std::int64_t>(frames);
        // `remaining_` is not lowered while decoding, so the running total is compared rather than
        // this block alone. Checking before the inserts keeps the buffers within both limits.
        if (total > limit + decodeTolerance || remaining_ < total * channels * 4)
            throw OpusError("解码后的音频超出工程限制");
        for (std::int64_t c = 0; c < channels; ++c) {
            const float* plane = planes[static_cast<std::size_t>(c)];
            for (std::size_t i = 0; i < frames; ++i)
                if (!(std::fabs(plane[i]) <= sampleLimit)) throw Failure::invalid();  // also refuses NaN
        }
        l.insert(l.end(), planes[0], planes[0] + frames);
        if (channels == 2) r.insert(r.end(), planes[1], planes[1] + frames);
        decoded = total;
    });
    if (decoded == 0) {
        // A file that states no length and holds no frame is simply empty.
        if (!known) throw OpusError("请使用有效的单声道或立体声音频");
        throw Failure::invalid();
    }
    // Cache hits test this duration against their own limit, so it needs a real value even when
    // the file stated none.
    if (!known) duration = static_cast<double>(decoded) / rate;

    PCM3 pcm;
    pcm.channels = static_cast<int>(channels);
    pcm.l = Samples(std::move(l));
    // Mono fills both sides with the same samples, but `channels` stays 1 and the budget is
    // charged for one plane.
    pcm.r = channels == 2 ? Samples(std::move(r)) : pcm.l;
    cache_.push_back(Entry{hash, audio, pcm, duration});
    remaining_ -= decoded * channels * 4;
    return pcm;
}

}  // namespace quillmar::engine
