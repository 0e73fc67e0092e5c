/*
 * Walks the RIFF chunks of a WAV held in memory and, when format and layout fit, returns a reader
 * that turns the samples to float straight from those bytes. The header fields are checked before
 * the reader is made, which then does its pointer arithmetic without bounds checks of its own. No
 * sample data is copied up front, so the bytes must stay alive and unchanged while the reader is
 * in use. A layout that does not fit gives nullptr, whereas float samples out of range are found
 * only later and throw from read.
 */
#include "platform/media/linux/PlainWav.h"

#include <cmath>
#include <cstring>

#include "core/Failure.h"

namespace quillmar::platform {

namespace {

// As the FFmpeg reader: beyond this no float file means a sound.
constexpr float soundLimit = 1e4f;
constexpr const char* badAudio = "请使用有效的单声道或立体声音频";

std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

enum class Sample { u8, s16, s24, s32, f32, f64 };

class PlainWavReader final : public AudioReader {
public:
    PlainWavReader(const std::uint8_t* data, std::int64_t frames, int channels, std::uint32_t rate, Sample sample,
                   int width)
        : data_(data), frames_(frames), sample_(sample), width_(width) {
        info_.channels = channels;
        info_.rate = rate;
        info_.frames = frames;
    }

    const AudioInfo& info() const override { return info_; }

    std::size_t read(float* const* planes, std::size_t capacity) override {
        // Once all frames are delivered the difference is 0, so further reads return 0.
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(capacity), frames_ - at_));
        const std::size_t frameBytes = static_cast<std::size_t>(width_ * info_.channels);
        for (int c = 0; c < info_.channels; ++c) {
            float* out = planes[c];
            // For 16-bit stereo a frame is 4 bytes: with at_ at 10, channel 1 starts at byte 10 *
            // 4 + 2 = 42 and moves on by 4.
            const std::uint8_t* p = data_ + static_cast<std::size_t>(at_) * frameBytes + static_cast<std::size_t>(c * width_);
            for (std::size_t i = 0; i < n; ++i, p += frameBytes) out[i] = value(p);
            // Integer samples cannot leave −1 … 1 after scaling, so only float data needs the
            // check. A bad sample throws before at_ moves.
            if (sample_ == Sample::f32 || sample_ == Sample::f64)
                for (std::size_t i = 0; i < n; ++i)
                    if (!std::isfinite(out[i]) || std::fabs(out[i]) > soundLimit) throw OpusError(badAudio);
        }
        at_ += static_cast<std::int64_t>(n);
        return n;
    }

private:
    // The same scaling as the FFmpeg reader gives FFmpeg's decoded samples (24-bit PCM decodes to the top
    // of 32 bits there).
    float value(const std::uint8_t* p) const {
        switch (sample_) {
            case Sample::u8: return (static_cast<float>(p[0]) - 128.0f) * (1.0f / 128.0f);
            case Sample::s16: return static_cast<float>(static_cast<std::int16_t>(le16(p))) * 0x1p-15f;
            // The three bytes fill bits 8 to 31, so the sample's sign bit lands on that of the
            // 32-bit integer: bytes 00 00 C0 give 0xC0000000, which is −2^30 and scales to −0.5.
            case Sample::s24:
                return static_cast<float>(static_cast<std::int32_t>(le16(p) << 8 | std::uint32_t(p[2]) << 24)) * 0x1p-31f;
            case Sample::s32: return static_cast<float>(static_cast<std::int32_t>(le32(p))) * 0x1p-31f;
            case Sample::f32: {
                const std::uint32_t bits = le32(p);
                float v;
                std::memcpy(&v, &bits, sizeof v);
                return v;
            }
            case Sample::f64: {
                const std::uint64_t bits = std::uint64_t(le32(p)) | std::uint64_t(le32(p + 4)) << 32;
                double v;
                std::memcpy(&v, &bits, sizeof v);
                return static_cast<float>(v);
            }
        }
        return 0;
    }

    const std::uint8_t* data_;
    std::int64_t frames_;
    Sample sample_;
    int width_;
    AudioInfo info_;
    std::int64_t at_ = 0;
};

}  // namespace

std::unique_ptr<AudioReader> openPlainWav(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return nullptr;
    bool haveFormat = false;
    std::uint32_t tag = 0, channels = 0, rate = 0, align = 0, bits = 0;
    std::size_t at = 12;
    while (bytes.size() - at >= 8) {
        const std::uint8_t* chunk = bytes.data() + at;
        const std::uint32_t size = le32(chunk + 4);
        const std::size_t body = at + 8;
        if (size > bytes.size() - body) return nullptr;  // a short file, a streaming writer's size: FFmpeg's call
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // The size was already held against the bytes left, so accepting only 16 or 18 keeps
            // the field reads below inside the buffer.
            if (haveFormat || (size != 16 && size != 18)) return nullptr;
            tag = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = le32(chunk + 12);
            align = le16(chunk + 20);
            bits = le16(chunk + 22);
            if (size == 18 && le16(chunk + 24) != 0) return nullptr;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat || channels < 1 || channels > 2 || rate == 0 || rate > 0x7FFFFFFF) return nullptr;
            Sample sample;
            if (tag == 1 && bits == 8) sample = Sample::u8;
            else if (tag == 1 && bits == 16) sample = Sample::s16;
            else if (tag == 1 && bits == 24) sample = Sample::s24;
            else if (tag == 1 && bits == 32) sample = Sample::s32;
            else if (tag == 3 && bits == 32) sample = Sample::f32;
            else if (tag == 3 && bits == 64) sample = Sample::f64;
            else return nullptr;
            const int width = static_cast<int>(bits / 8);
            // Channels and width are at least 1, so align is not zero when the remainder is taken.
            // For 16-bit stereo align must be 4, and 4,000 bytes make 1,000 frames.
            if (align != channels * static_cast<std::uint32_t>(width) || size == 0 || size % align != 0) return nullptr;
            return std::make_unique<PlainWavReader>(bytes.data() + body, static_cast<std::int64_t>(size / align),
                                                    static_cast<int>(channels), rate, sample, width);
        } else if (std::memcmp(chunk, "LIST", 4) != 0) {
            return nullptr;  // a chunk FFmpeg may read meaning into
        }
        // Chunks are padded to an even length: a size of 5 with its body at 20 leads to 26. A last
        // chunk may lack its pad byte, which puts at one past the end; without the check that
        // follows, the unsigned subtraction in the loop condition would wrap.
        at = body + size + (size & 1);
        if (at > bytes.size()) return nullptr;
    }
    return nullptr;
}

}  // namespace quillmar::platform
