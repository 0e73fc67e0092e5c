#include "platform/media/linux/FfmpegMedia.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "platform/media/linux/PlainWav.h"

namespace quillmar::platform {

namespace {

// FFmpeg and the hundred libraries it pulls in are opened at the first file read, not with the program:
// linking them at start cost the window about 35 ms before main. The versions are the ones built against,
// so the structures the headers describe are the ones the libraries use. The entry points used, by library:
#define QUILLMAR_FFMPEG_CALLS(X) \
    X(util, av_frame_alloc) \
    X(util, av_frame_free) \
    X(util, av_free) \
    X(util, av_freep) \
    X(util, av_get_packed_sample_fmt) \
    X(util, av_log_set_level) \
    X(util, av_malloc) \
    X(util, av_match_list) \
    X(codec, av_packet_alloc) \
    X(codec, av_packet_free) \
    X(codec, av_packet_unref) \
    X(format, av_probe_input_format3) \
    X(format, av_read_frame) \
    X(util, av_rescale) \
    X(util, av_rescale_q) \
    X(util, av_sample_fmt_is_planar) \
    X(util, av_strdup) \
    X(codec, avcodec_alloc_context3) \
    X(codec, avcodec_find_decoder) \
    X(codec, avcodec_free_context) \
    X(codec, avcodec_open2) \
    X(codec, avcodec_parameters_to_context) \
    X(codec, avcodec_receive_frame) \
    X(codec, avcodec_send_packet) \
    X(format, avformat_alloc_context) \
    X(format, avformat_close_input) \
    X(format, avformat_find_stream_info) \
    X(format, avformat_open_input) \
    X(format, avio_alloc_context) \
    X(format, avio_context_free)

struct Ffmpeg {
#define QUILLMAR_FFMPEG_POINTER(lib, name) decltype(&::name) name = nullptr;
    QUILLMAR_FFMPEG_CALLS(QUILLMAR_FFMPEG_POINTER)
#undef QUILLMAR_FFMPEG_POINTER
    bool loaded = false;
};

void* openLibrary(const char* stem, unsigned major) {
    const std::string file = std::string("lib") + stem + ".so." + std::to_string(major);
    return dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
}

Ffmpeg loadFfmpeg() {
    Ffmpeg f;
    // Opened for the program's life, never closed: readers made from them may live until the end.
    void* util = openLibrary("avutil", LIBAVUTIL_VERSION_MAJOR);
    void* codec = util ? openLibrary("avcodec", LIBAVCODEC_VERSION_MAJOR) : nullptr;
    void* format = codec ? openLibrary("avformat", LIBAVFORMAT_VERSION_MAJOR) : nullptr;
    if (!format) return f;
    bool all = true;
#define QUILLMAR_FFMPEG_FIND(lib, name)                                     \
    f.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name)); \
    all = all && f.name;
    QUILLMAR_FFMPEG_CALLS(QUILLMAR_FFMPEG_FIND)
#undef QUILLMAR_FFMPEG_FIND
    if (!all) return Ffmpeg{};
    // Damaged input is reported to the caller as an error; FFmpeg's own log lines would only be noise.
    f.av_log_set_level(AV_LOG_QUIET);
    f.loaded = true;
    return f;
}

// Loaded once, by whichever thread reads a file first. Without the libraries no file can be read, and
// each read says so as any unreadable file does.
const Ffmpeg& ff() {
    static const Ffmpeg loaded = loadFfmpeg();
    if (!loaded.loaded) throw Failure::invalid();
    return loaded;
}

// Demuxer names as FFmpeg spells them ("mov" covers MP4 and M4A).
constexpr const char* acceptedFormats = "wav,aiff,caf,mov,aac,mp3,flac";
constexpr std::size_t probeLimit = 1 << 20;
constexpr int ioBufferSize = 1 << 16;

// FFmpeg's own words are English and name its internals: the caller words every decoding failure.
[[noreturn]] void fail(int) { throw Failure::invalid(); }

// Beyond this a sample is no sound a float file could mean: a clip, layer or impulse made of it
// cannot be rendered, so such a file is refused here, in the words for audio that is not valid.
constexpr float soundLimit = 1e4f;
constexpr const char* badAudio = "请使用有效的单声道或立体声音频";

bool acceptedCodec(AVCodecID id) {
    switch (id) {
        case AV_CODEC_ID_PCM_S16LE: case AV_CODEC_ID_PCM_S16BE: case AV_CODEC_ID_PCM_U8:
        case AV_CODEC_ID_PCM_S8: case AV_CODEC_ID_PCM_S24LE: case AV_CODEC_ID_PCM_S24BE:
        case AV_CODEC_ID_PCM_S32LE: case AV_CODEC_ID_PCM_S32BE: case AV_CODEC_ID_PCM_F32LE:
        case AV_CODEC_ID_PCM_F32BE: case AV_CODEC_ID_PCM_F64LE: case AV_CODEC_ID_PCM_F64BE:
        case AV_CODEC_ID_PCM_ALAW: case AV_CODEC_ID_PCM_MULAW:
        case AV_CODEC_ID_AAC: case AV_CODEC_ID_ALAC: case AV_CODEC_ID_MP3: case AV_CODEC_ID_FLAC:
            return true;
        default:
            return false;
    }
}

struct Memory {
    const std::uint8_t* data;
    std::int64_t size;
    std::int64_t position = 0;
};

int readMemory(void* opaque, std::uint8_t* buffer, int size) {
    auto* m = static_cast<Memory*>(opaque);
    if (m->position >= m->size || size <= 0) return AVERROR_EOF;
    const auto n = static_cast<int>(std::min<std::int64_t>(size, m->size - m->position));
    std::memcpy(buffer, m->data + m->position, static_cast<std::size_t>(n));
    m->position += n;
    return n;
}

std::int64_t seekMemory(void* opaque, std::int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(opaque);
    whence &= ~AVSEEK_FORCE;
    if (whence == AVSEEK_SIZE) return m->size;
    std::int64_t base;
    switch (whence) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = m->position; break;
        case SEEK_END: base = m->size; break;
        default: return AVERROR(EINVAL);
    }
    std::int64_t target;
    if (__builtin_add_overflow(base, offset, &target) || target < 0 || target > m->size) return AVERROR(EINVAL);
    m->position = target;
    return target;
}

// Playlists, concat lists, external data references and the like ask the format context to open more
// files; every such request is refused.
int refuseOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

// Picks the demuxer from the bytes themselves and accepts it only when it is one of the accepted formats.
const AVInputFormat* probe(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) throw Failure::invalid();
    std::vector<std::uint8_t> buffer;
    for (std::size_t size = 2048;; size *= 2) {
        const std::size_t n = std::min({size, bytes.size(), probeLimit});
        const bool last = n == bytes.size() || n == probeLimit;
        buffer.assign(n + AVPROBE_PADDING_SIZE, 0);
        std::memcpy(buffer.data(), bytes.data(), n);
        AVProbeData data{};
        data.filename = "";
        data.buf = buffer.data();
        data.buf_size = static_cast<int>(n);
        int score = 0;
        const AVInputFormat* format = ff().av_probe_input_format3(&data, 1, &score);
        if (format && (score > AVPROBE_SCORE_RETRY || last)) {
            if (ff().av_match_list(format->name, acceptedFormats, ',') <= 0) throw Failure::invalid();
            return format;
        }
        if (last) throw Failure::invalid();
    }
}

std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

// FFmpeg quietly shortens a WAV whose data chunk claims more bytes than the file holds and reports the
// length as an estimate, so a cut-off recording would pass as a whole one. Sizes of 0 and from 0x7FFFF000
// up are what streaming writers leave when they cannot come back to fill in the size, and stay accepted.
bool wavClaimsMissingData(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return false;
    std::size_t at = 12;
    while (bytes.size() - at >= 8) {
        const std::uint32_t size = le32(bytes.data() + at + 4);
        const std::size_t body = at + 8;
        if (std::memcmp(bytes.data() + at, "data", 4) == 0)
            return size != 0 && size < 0x7FFFF000u && size > bytes.size() - body;
        const std::uint64_t next = std::uint64_t(body) + size + (size & 1);
        if (next > bytes.size()) return false;
        at = static_cast<std::size_t>(next);
    }
    return false;
}

// Copies n samples of one channel, from sample `from` on, as float in −1 … 1 full scale.
void convert(const AVFrame* frame, int channel, int from, int n, int channels, float* out) {
    const auto format = static_cast<AVSampleFormat>(frame->format);
    const bool planar = ff().av_sample_fmt_is_planar(format);
    const std::uint8_t* base = planar ? frame->extended_data[channel] : frame->extended_data[0];
    const int step = planar ? 1 : channels;
    const int first = planar ? from : from * channels + channel;
    auto copy = [&](auto* samples, auto scale) {
        for (int i = 0; i < n; ++i) out[i] = scale(samples[first + i * step]);
    };
    switch (ff().av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8:
            copy(base, [](std::uint8_t v) { return (static_cast<float>(v) - 128.0f) * (1.0f / 128.0f); });
            break;
        case AV_SAMPLE_FMT_S16:
            copy(reinterpret_cast<const std::int16_t*>(base), [](std::int16_t v) { return static_cast<float>(v) * 0x1p-15f; });
            break;
        case AV_SAMPLE_FMT_S32:
            copy(reinterpret_cast<const std::int32_t*>(base), [](std::int32_t v) { return static_cast<float>(v) * 0x1p-31f; });
            break;
        case AV_SAMPLE_FMT_S64:
            copy(reinterpret_cast<const std::int64_t*>(base),
                 [](std::int64_t v) { return static_cast<float>(static_cast<double>(v) * 0x1p-63); });
            break;
        case AV_SAMPLE_FMT_FLT:
            copy(reinterpret_cast<const float*>(base), [](float v) { return v; });
            break;
        case AV_SAMPLE_FMT_DBL:
            copy(reinterpret_cast<const double*>(base), [](double v) { return static_cast<float>(v); });
            break;
        default:
            throw Failure::invalid();
    }
}

// Everything FFmpeg allocates for one reader; declared before the work so that a constructor that throws
// halfway still frees what it made.
struct Handles {
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;

    Handles() = default;
    Handles(const Handles&) = delete;
    Handles& operator=(const Handles&) = delete;
    ~Handles() {
        // Nothing made means FFmpeg may not even be loaded.
        if (!io && !format && !decoder && !frame && !packet) return;
        ff().av_packet_free(&packet);
        ff().av_frame_free(&frame);
        ff().avcodec_free_context(&decoder);
        ff().avformat_close_input(&format);
        if (io) {
            ff().av_freep(&io->buffer);
            ff().avio_context_free(&io);
        }
    }
};

class FfmpegReader final : public AudioReader {
public:
    explicit FfmpegReader(std::span<const std::uint8_t> bytes)
        : memory_{bytes.data(), static_cast<std::int64_t>(bytes.size())} {
        const AVInputFormat* format = probe(bytes);
        if (std::strcmp(format->name, "wav") == 0 && wavClaimsMissingData(bytes)) throw Failure::invalid();

        auto* buffer = static_cast<std::uint8_t*>(ff().av_malloc(ioBufferSize));
        if (!buffer) throw Failure::invalid();
        h_.io = ff().avio_alloc_context(buffer, ioBufferSize, 0, &memory_, readMemory, nullptr, seekMemory);
        if (!h_.io) {
            ff().av_free(buffer);
            throw Failure::invalid();
        }
        h_.io->seekable = AVIO_SEEKABLE_NORMAL;

        AVFormatContext* context = ff().avformat_alloc_context();
        if (!context) throw Failure::invalid();
        context->pb = h_.io;
        context->flags |= AVFMT_FLAG_CUSTOM_IO;
        context->format_whitelist = ff().av_strdup(acceptedFormats);
        context->protocol_whitelist = ff().av_strdup("");
        context->io_open = refuseOpen;
        if (int r = ff().avformat_open_input(&context, nullptr, format, nullptr); r < 0) fail(r);  // frees context
        h_.format = context;
        if (int r = ff().avformat_find_stream_info(h_.format, nullptr); r < 0) fail(r);

        for (unsigned i = 0; i < h_.format->nb_streams; ++i) {
            AVStream* s = h_.format->streams[i];
            if (stream_ < 0 && s->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) stream_ = static_cast<int>(i);
            else s->discard = AVDISCARD_ALL;
        }
        if (stream_ < 0) throw Failure::invalid();
        const AVStream* s = h_.format->streams[stream_];
        const AVCodecParameters* p = s->codecpar;
        if (!acceptedCodec(p->codec_id) || p->sample_rate <= 0 || p->ch_layout.nb_channels < 1)
            throw Failure::invalid();

        const AVCodec* codec = ff().avcodec_find_decoder(p->codec_id);
        if (!codec) throw Failure::invalid();
        h_.decoder = ff().avcodec_alloc_context3(codec);
        if (!h_.decoder) throw Failure::invalid();
        if (int r = ff().avcodec_parameters_to_context(h_.decoder, p); r < 0) fail(r);
        h_.decoder->pkt_timebase = s->time_base;
        h_.decoder->thread_count = 1;
        if (int r = ff().avcodec_open2(h_.decoder, codec, nullptr); r < 0) fail(r);
        h_.frame = ff().av_frame_alloc();
        h_.packet = ff().av_packet_alloc();
        if (!h_.frame || !h_.packet) throw Failure::invalid();

        info_.channels = p->ch_layout.nb_channels;
        info_.rate = p->sample_rate;
        if (s->duration != AV_NOPTS_VALUE && s->duration >= 0) {
            info_.frames = ff().av_rescale_q(s->duration, s->time_base, AVRational{1, p->sample_rate});
            // The container states the stream's own length (an MP4 edit list, a FLAC or WAV header). AAC
            // decodes whole frames of 1,024 samples, so its last frame runs on into the encoder's padding;
            // that is no part of the recording and is not delivered.
            if (h_.format->duration_estimation_method == AVFMT_DURATION_FROM_STREAM) limit_ = info_.frames;
        } else if (h_.format->duration != AV_NOPTS_VALUE && h_.format->duration >= 0) {
            info_.frames = ff().av_rescale(h_.format->duration, p->sample_rate, AV_TIME_BASE);
        }
        info_.estimated = h_.format->duration_estimation_method == AVFMT_DURATION_FROM_BITRATE;
    }

    const AudioInfo& info() const override { return info_; }

    std::size_t read(float* const* planes, std::size_t capacity) override {
        if (limit_ >= 0) capacity = static_cast<std::size_t>(std::min<std::int64_t>(
                             static_cast<std::int64_t>(capacity), std::max<std::int64_t>(limit_ - delivered_, 0)));
        std::size_t written = 0;
        while (written < capacity) {
            if (offset_ < available_) {
                const int n = static_cast<int>(std::min<std::size_t>(capacity - written,
                                                                     static_cast<std::size_t>(available_ - offset_)));
                for (int c = 0; c < info_.channels; ++c) {
                    float* out = planes[c] + written;
                    convert(h_.frame, c, offset_, n, info_.channels, out);
                    for (int i = 0; i < n; ++i)
                        if (!std::isfinite(out[i]) || std::fabs(out[i]) > soundLimit) throw OpusError(badAudio);
                }
                offset_ += n;
                written += static_cast<std::size_t>(n);
                continue;
            }
            if (!next()) break;
        }
        delivered_ += static_cast<std::int64_t>(written);
        return written;
    }

private:
    // Decodes the next frame; false at the end of the stream.
    bool next() {
        offset_ = available_ = 0;
        while (!finished_) {
            const int r = ff().avcodec_receive_frame(h_.decoder, h_.frame);
            if (r == 0) {
                if (h_.frame->sample_rate != static_cast<int>(info_.rate) ||
                    h_.frame->ch_layout.nb_channels != info_.channels)
                    throw Failure::invalid();  // a stream that changes shape midway cannot be one signal
                available_ = h_.frame->nb_samples;
                decoded_ += available_;
                if (available_ > 0) return true;
                continue;
            }
            if (r == AVERROR_EOF) {
                finished_ = true;
                break;
            }
            if (r != AVERROR(EAGAIN)) fail(r);
            feed();
        }
        // A file that states its length exactly but ends well short of it was cut off.
        if (!info_.estimated && info_.frames > 0) {
            const std::int64_t slack = std::max<std::int64_t>(4096, info_.frames / 100);
            if (decoded_ < info_.frames - slack) throw Failure::invalid();
        }
        return false;
    }

    void feed() {
        for (;;) {
            const int r = ff().av_read_frame(h_.format, h_.packet);
            if (r == AVERROR_EOF) {
                if (int s = ff().avcodec_send_packet(h_.decoder, nullptr); s < 0 && s != AVERROR_EOF) fail(s);
                return;
            }
            if (r < 0) fail(r);
            if (h_.packet->stream_index != stream_) {
                ff().av_packet_unref(h_.packet);
                continue;
            }
            const int s = ff().avcodec_send_packet(h_.decoder, h_.packet);
            ff().av_packet_unref(h_.packet);
            if (s < 0) fail(s);
            return;
        }
    }

    Memory memory_;
    Handles h_;
    int stream_ = -1;
    AudioInfo info_;
    int offset_ = 0;
    int available_ = 0;
    std::int64_t decoded_ = 0;
    std::int64_t delivered_ = 0;
    std::int64_t limit_ = -1;  // frames the stream states exactly; -1 when it states none
    bool finished_ = false;
};

}  // namespace

FfmpegMedia::FfmpegMedia() = default;

std::unique_ptr<AudioReader> FfmpegMedia::open(std::span<const std::uint8_t> bytes) const {
    // The program's own impulses are plain WAV files: reading one at start needs no FFmpeg.
    if (auto plain = openPlainWav(bytes)) return plain;
    return openWithFfmpeg(bytes);
}

std::unique_ptr<AudioReader> openWithFfmpeg(std::span<const std::uint8_t> bytes) {
    return std::make_unique<FfmpegReader>(bytes);
}

}  // namespace quillmar::platform
