#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "core/Files3.h"
#include "platform/audio/InputStream.h"
#include "platform/media/Media.h"
#include "stage/Studio.h"

namespace quillmar::stage {

namespace {

constexpr int takeRate = 44'100;
constexpr auto inputWait = std::chrono::milliseconds(2000);

// The whole frames that fit in `seconds` at `rate`; the small allowance keeps a product such as
// 635,039.9999999999 (three bars at 50 BPM) at the 635,040 it stands for.
std::size_t framesIn(double seconds, double rate) { return std::size_t(std::floor(seconds * rate + 1e-6)); }

void put16(std::string& out, std::uint16_t v) {
    out.push_back(char(v & 0xff));
    out.push_back(char(v >> 8));
}
void put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
}

// A 44.1 kHz mono 16-bit RIFF/WAVE file of the samples.
std::string wave(const std::vector<float>& samples) {
    const auto bytes = std::uint32_t(samples.size() * 2);
    std::string out;
    out.reserve(44 + bytes);
    out += "RIFF";
    put32(out, 36 + bytes);
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, takeRate);
    put32(out, takeRate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, bytes);
    for (float s : samples) {
        const float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        put16(out, std::uint16_t(std::int16_t(std::lrint(c * 32767.0f))));
    }
    return out;
}

// Records the default input of the sound server. Each block is placed by the graph's timestamp of its
// first frame, on the same monotonic clock as `deviceTime`, so the sample recorded at `at` is the first of
// the take whatever the scheduling of the capture thread. What falls before `at` is skipped; a block the
// stamps show after a gap (a dropout) is placed after silence; recording ends after the requested length.
// The file is created at once (owner-only, never an existing one) and written at stop.
class InputMicrophone final : public MicrophoneRecorder {
public:
    InputMicrophone(const std::filesystem::path& file, platform::AudioSystem& system) : path_(file) {
        descriptor_ = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (descriptor_ < 0) throw SystemFailure::of("无法创建录音文件", file, errno);
        try {
            stream_ = system.input(platform::InputRequest{"Quillmar Microphone"},
                                   [this](platform::AudioBlock& block) { capture(block); }, [] {});
        } catch (...) {
            ::close(descriptor_);
            descriptor_ = -1;
            throw;
        }
    }
    ~InputMicrophone() override {
        if (stream_) stream_->stop();
        if (descriptor_ >= 0) ::close(descriptor_);
    }

    void prepare() override {
        if (!stream_->start(inputWait)) throw Failure::invalid();
        const auto format = stream_->format();
        if (!format || format->rate <= 0 || format->channels < 1) throw Failure::invalid();
        format_ = *format;
    }

    double deviceTime() const override { return hostSeconds(); }

    void record(double at, double seconds) override {
        if (!(seconds > 0) || format_.rate <= 0) throw Failure::invalid();
        // The take never outlasts the run: a single frame more makes its clip end after the run's last
        // step, and a take inserted flush with the end of a project would then gain an empty bar.
        frames_ = framesIn(seconds, takeRate);
        buffer_.assign(format_.rate == takeRate ? frames_ : framesIn(seconds, format_.rate) + 1, 0.0f);
        at_.store(at);
        armed_.store(true);
    }

    void stop() override {
        armed_.store(false);
        if (stream_) stream_->stop();
        std::vector<float> taken(buffer_.begin(), buffer_.begin() + std::ptrdiff_t(written_.load()));
        std::vector<float> out;
        if (format_.rate == takeRate) {
            out = std::move(taken);  // a filter at 1:1 would only smear the edges
        } else if (!taken.empty()) {
            platform::Resampler resampler(format_.rate, takeRate, 1, platform::Quality::high);
            out.resize(std::size_t(double(taken.size()) * takeRate / format_.rate) + 1024);
            const float* in[1] = {taken.data()};
            float* o[1] = {out.data()};
            std::size_t used = 0;
            std::size_t n = resampler.process(in, taken.size(), used, o, out.size());
            float* rest[1] = {out.data() + n};
            n += resampler.drain(rest, out.size() - n);
            out.resize(n);
        }
        if (out.size() > frames_) out.resize(frames_);
        const std::string data = wave(out);
        // A take that could not be written whole is no take, whatever a reader makes of what is there.
        int error = 0;
        std::size_t done = 0;
        while (done < data.size()) {
            const ssize_t w = ::write(descriptor_, data.data() + done, data.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                error = w < 0 ? errno : ENOSPC;
                break;
            }
            done += std::size_t(w);
        }
        ::fsync(descriptor_);
        ::close(descriptor_);
        descriptor_ = -1;
        if (error) throw SystemFailure::of("无法写入录音文件", path_, error);
    }

private:
    // Real-time thread: no allocation, no locks.
    void capture(platform::AudioBlock& block) {
        if (!armed_.load() || block.count == 0 || block.frames == 0) return;
        const double rate = format_.rate;
        // A server that cannot stamp its blocks leaves the arrival time, less the block's own length.
        const double blockStart =
            block.time > 0 ? double(block.time) / 1e9 : hostSeconds() - double(block.frames) / rate;
        const double offset = (blockStart - at_.load()) * rate;
        std::size_t w = written_.load();
        std::size_t skip = 0;
        if (!started_) {
            if (offset < 0) {
                skip = std::size_t(std::llround(-offset));
                if (skip >= block.frames) return;
            } else {
                w = std::min(buffer_.size(), std::size_t(std::llround(offset)));
            }
            started_ = true;
        } else if (offset > double(w) + double(block.frames)) {
            // Stamps jitter by a few frames from block to block; only a gap longer than a block is
            // frames the device lost, kept as silence so what follows stays in time.
            w = std::min(buffer_.size(), std::size_t(std::llround(offset)));
        }
        for (std::size_t i = skip; i < block.frames && w < buffer_.size(); ++i) {
            float sum = 0;
            std::size_t channels = 0;
            for (std::size_t c = 0; c < block.count; ++c) {
                const auto& plane = block.planes[c];
                if (!plane.data || plane.size < (i + 1) * sizeof(float)) continue;
                sum += plane.data[i];
                ++channels;
            }
            buffer_[w++] = channels ? sum / float(channels) : 0.0f;
        }
        written_.store(w);
    }

    std::filesystem::path path_;
    int descriptor_ = -1;
    std::unique_ptr<platform::InputStream> stream_;
    platform::InputFormat format_;
    std::vector<float> buffer_;
    std::size_t frames_ = 0;  // of the take, at 44.1 kHz
    std::atomic<double> at_{0};
    std::atomic<bool> armed_{false};
    std::atomic<std::size_t> written_{0};
    bool started_ = false;  // the capture thread's own
};

}  // namespace

std::unique_ptr<MicrophoneRecorder> openMicrophone(const std::filesystem::path& file, platform::AudioSystem& system) {
    return std::make_unique<InputMicrophone>(file, system);
}

}  // namespace quillmar::stage
