#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace quillmar::platform {

// What a file says about its first audio stream before any sample is decoded.
struct AudioInfo {
    int channels = 0;
    double rate = 0;           // frames per second
    std::int64_t frames = -1;  // stated length; -1 when the file states none
    bool estimated = false;    // the length was guessed from the bit rate, not read from the file
};

// One open audio file: the first audio stream at its own rate and channel count, as planar 32-bit float.
class AudioReader {
public:
    virtual ~AudioReader() = default;
    virtual const AudioInfo& info() const = 0;
    // Fills up to `capacity` frames into planes[0 ..< channels]; returns the frames written, 0 at the end.
    // Decoder errors throw a `Failure` with the decoder's text.
    virtual std::size_t read(float* const* planes, std::size_t capacity) = 0;
};

// The audio file reader of the platform. The bytes must outlive the reader.
class Media {
public:
    virtual ~Media() = default;
    // Opens the bytes of a WAV, AIFF/AIFC, CAF, MP4/M4A (AAC or ALAC), ADTS AAC, MP3 or FLAC file held in
    // memory. Unknown or damaged data throws `Failure::invalid()` or a `Failure` with the decoder's text.
    virtual std::unique_ptr<AudioReader> open(std::span<const std::uint8_t> bytes) const = 0;
};

// The process-wide reader (FFmpeg unless a test installed another one with `useMedia`).
const Media& media();
// Installs `replacement` as the process-wide reader; nullptr restores the FFmpeg one. The caller keeps it
// alive while installed.
void useMedia(const Media* replacement);

enum class Quality {
    high,      // soxr's default (20-bit) quality
    veryHigh,  // soxr's best (28-bit) quality
};

// A streaming sample-rate converter over planar float (soxr).
class Resampler {
public:
    // Throws `Failure::invalid()` for rates or channel counts soxr cannot take (including a ratio beyond
    // 65,536 either way), or soxr's own error.
    Resampler(double from, double to, int channels, Quality quality);
    ~Resampler();
    Resampler(Resampler&&) noexcept;
    Resampler& operator=(Resampler&&) noexcept;

    // Takes up to `frames` input frames and writes up to `capacity` output frames per plane; returns the
    // frames written and sets `used` to the input frames taken. A soxr error throws with soxr's text.
    std::size_t process(const float* const* in, std::size_t frames, std::size_t& used, float* const* out,
                        std::size_t capacity);
    // After the last input: writes what the filter still holds; returns 0 once it is empty.
    std::size_t drain(float* const* out, std::size_t capacity);

    int channels() const noexcept { return channels_; }

private:
    struct State;
    std::unique_ptr<State> state_;
    int channels_ = 0;
};

enum class Mix {
    keep,  // the file's channels
    mono,  // one channel, the equal-weight mean of all channels
};

struct StreamOptions {
    double rate = 0;  // output rate; 0 keeps the file's rate
    Mix mix = Mix::keep;
    Quality quality = Quality::high;
    std::size_t block = 8192;  // most frames per delivered block (and per read from the file)
    // Decoding stops with `Failure::invalid()` as soon as the decoded input exceeds this many seconds at
    // the file's rate, whatever length the file stated.
    double maxSeconds = std::numeric_limits<double>::infinity();
    std::stop_token stop;  // checked before every read; a stop throws `Failure::cancelled()`
};

// Receives one block of planar output: planes.size() channels of `frames` samples each.
using BlockSink = std::function<void(std::span<const float* const> planes, std::size_t frames)>;

// Decodes the whole reader into blocks, mixing and resampling as asked. Returns the output frames.
std::int64_t stream(AudioReader& reader, const StreamOptions& options, const BlockSink& sink);

// Longest audio `decode` accepts, in seconds at the file's own rate.
inline constexpr double decodeLimitSeconds = 616.1;

// Decodes an audio file held in memory into one mono channel at `hz`: the mean of the file's channels,
// resampled at soxr's high quality. Refuses with `Failure::invalid()` an `hz` that is not a finite number
// above 0, a file of 0 frames or longer than 616.1 s, and output holding a sample that is not finite or
// beyond ±64. Decoder errors pass on with their own text.
std::vector<float> decode(std::span<const std::uint8_t> bytes, double hz, std::stop_token stop = {});
std::vector<float> decode(std::span<const std::uint8_t> bytes, double hz, std::stop_token stop,
                          const Media& from);

}  // namespace quillmar::platform
