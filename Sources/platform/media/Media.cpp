/*
 * Picks the process-wide reader and turns an open audio file into blocks of samples. stream pulls
 * blocks from the reader, mixes them to mono if asked, resamples them if the rates differ and
 * hands them to a sink. decode runs stream with fixed options, gathers the one channel in a vector
 * and checks the result.
 */
#include "platform/media/Media.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <optional>

#include "core/Cancel.h"
#include "core/Failure.h"
#include "platform/media/linux/FfmpegMedia.h"

namespace quillmar::platform {

namespace {

// Not owned. The release store in useMedia pairs with the acquire load in media, so a thread that
// sees the pointer also sees the object built.
std::atomic<const Media*> installed{nullptr};

// Planar buffers of one size for every channel, allocated once per stream.
struct Planes {
    Planes(int channels, std::size_t frames)
        : storage(static_cast<std::size_t>(channels) * frames), pointers(static_cast<std::size_t>(channels)) {
        // Planes lie end to end: with 2 channels of 8192 frames, channel 1 starts at sample 8192.
        // A copied Planes would still point into the source's storage, so build each in place.
        for (int c = 0; c < channels; ++c) pointers[static_cast<std::size_t>(c)] = storage.data() + c * frames;
    }
    std::vector<float> storage;
    std::vector<float*> pointers;
    float* const* data() { return pointers.data(); }
    std::span<const float* const> view() const { return {pointers.data(), pointers.size()}; }
};

}  // namespace

const Media& media() {
    if (const Media* m = installed.load(std::memory_order_acquire)) return *m;
    static const FfmpegMedia ffmpeg;
    return ffmpeg;
}

void useMedia(const Media* replacement) { installed.store(replacement, std::memory_order_release); }

std::int64_t stream(AudioReader& reader, const StreamOptions& options, const BlockSink& sink) {
    const AudioInfo info = reader.info();
    // Written as !(x > 0) so that NaN is refused too.
    if (info.channels < 1 || !(info.rate > 0) || !std::isfinite(info.rate)) throw Failure::invalid();
    // A block of 0 must be refused, since a read of 0 frames means the end of the file.
    if (!(options.rate >= 0) || !std::isfinite(options.rate) || options.block == 0) throw Failure::invalid();
    const double rate = options.rate > 0 ? options.rate : info.rate;
    const int outChannels = options.mix == Mix::mono ? 1 : info.channels;
    const std::size_t block = options.block;

    Planes in(info.channels, block);
    // Without a mix-down this buffer has no frames and its pointers are not used.
    Planes mixed(outChannels, options.mix == Mix::mono && info.channels > 1 ? block : 0);
    std::optional<Resampler> resampler;
    std::optional<Planes> out;
    if (rate != info.rate) {
        resampler.emplace(info.rate, rate, outChannels, options.quality);
        out.emplace(outChannels, block);
    }

    std::vector<const float*> at(static_cast<std::size_t>(outChannels));
    std::int64_t decoded = 0;
    std::int64_t written = 0;
    auto deliver = [&](std::span<const float* const> planes, std::size_t frames) {
        if (frames == 0) return;
        // Counts output frames per channel, not samples, and skips empty blocks so the sink is not
        // called for them.
        written += static_cast<std::int64_t>(frames);
        sink(planes, frames);
    };

    for (;;) {
        checkCancel(options.stop);
        const std::size_t n = reader.read(in.data(), block);
        if (n == 0) break;
        decoded += static_cast<std::int64_t>(n);
        // Checked before delivery, so the block that crosses the limit does not reach the sink. At
        // 48000 Hz and 616.1 s, 29,572,800 frames pass and one more throws.
        if (static_cast<double>(decoded) / info.rate > options.maxSeconds) throw Failure::invalid();

        std::span<const float* const> source = in.view();
        if (options.mix == Mix::mono && info.channels > 1) {
            // Mono is the plain mean of all channels, each with the same weight 1/channels; for stereo that
            // is 0.5·left + 0.5·right, so a source panned hard to one side comes out 6 dB down.
            const float weight = 1.0f / static_cast<float>(info.channels);
            float* m = mixed.pointers[0];
            for (std::size_t i = 0; i < n; ++i) {
                float sum = 0;
                for (int c = 0; c < info.channels; ++c) sum += in.pointers[static_cast<std::size_t>(c)][i];
                m[i] = info.channels == 2 ? sum * 0.5f : sum * weight;
            }
            source = mixed.view();
        }

        if (!resampler) {
            deliver(source, n);
            continue;
        }
        std::size_t taken = 0;
        while (taken < n) {
            // The converter may take only part of a block, so each round points past the frames
            // already taken.
            for (int c = 0; c < outChannels; ++c) at[c] = source[static_cast<std::size_t>(c)] + taken;
            std::size_t used = 0;
            const std::size_t produced = resampler->process(at.data(), n - taken, used, out->data(), block);
            taken += used;
            deliver(out->view(), produced);
            if (used == 0 && produced == 0) throw Failure::invalid();  // a converter that neither takes nor gives
        }
    }
    // The filter still holds the last frames when the input ends; without this drain the output
    // would lose its tail.
    if (resampler) {
        for (;;) {
            checkCancel(options.stop);
            const std::size_t produced = resampler->drain(out->data(), block);
            if (produced == 0) break;
            deliver(out->view(), produced);
        }
    }
    return written;
}

std::vector<float> decode(std::span<const std::uint8_t> bytes, double hz, std::stop_token stop) {
    return decode(bytes, hz, std::move(stop), media());
}

std::vector<float> decode(std::span<const std::uint8_t> bytes, double hz, std::stop_token stop,
                          const Media& from) {
    if (!std::isfinite(hz) || !(hz > 0)) throw Failure::invalid();
    const auto reader = from.open(bytes);
    const AudioInfo& info = reader->info();
    // An unknown length is -1 and passes here; stream's maxSeconds then guards it while decoding.
    if (info.frames == 0) throw Failure::invalid();
    // Refuses by the stated length before any decoding is done.
    if (info.frames > 0 && static_cast<double>(info.frames) / info.rate > decodeLimitSeconds)
        throw Failure::invalid();

    StreamOptions options;
    options.rate = hz;
    options.mix = Mix::mono;
    options.quality = Quality::high;
    options.maxSeconds = decodeLimitSeconds;
    options.stop = std::move(stop);

    std::vector<float> samples;
    if (info.frames > 0) {
        // The stated length is only a hint (compressed files estimate it), so reserve no more than the limit.
        const double expected = std::min(static_cast<double>(info.frames), decodeLimitSeconds * info.rate) *
                                hz / info.rate;
        // For 441,000 frames at 44100 Hz and an hz of 16000, 160,000 samples are expected and
        // 160,064 reserved. A huge estimate reserves nothing, and the vector grows as blocks
        // arrive.
        if (expected < 1e9) samples.reserve(static_cast<std::size_t>(expected) + 64);
    }
    try {
        stream(*reader, options, [&](std::span<const float* const> planes, std::size_t frames) {
            // Mono output has one plane, so planes[0] is the whole block.
            samples.insert(samples.end(), planes[0], planes[0] + frames);
        });
    } catch (const OpusError&) {
        // The reader's words for samples that are no sound: here, like any out-of-range sample, invalid.
        throw Failure::invalid();
    }
    // Catches a file that stated a length, or none, but gave no samples.
    if (samples.empty()) throw Failure::invalid();
    for (const float x : samples)
        if (!(std::fabs(x) <= 64.0f)) throw Failure::invalid();  // also refuses NaN
    return samples;
}

}  // namespace quillmar::platform
