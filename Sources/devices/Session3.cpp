#include "devices/Session3.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/Failure.h"
#include "devices/AudioPort3.h"
#include "devices/CaptureLease3.h"
#include "platform/audio/InputStream.h"

namespace quillmar::devices {

namespace {

using namespace std::chrono_literals;

constexpr const char* inputGone = "输入通道不可用，请刷新声卡或减少通道数";
constexpr const char* outputGone = "所选设备不可用，请在母带面板重新选择";

// How long a stream may take to come up and be linked.
constexpr auto streamWait = 2000ms;

}  // namespace

struct Session3::Parts {
    std::shared_ptr<Tape3> tape;
    // The tape the real-time callbacks see: set once it exists, valid while the streams live (they are
    // torn down before the tape is let go).
    std::atomic<Tape3*> live{nullptr};
    // A break reported before the tape existed.
    std::atomic<bool> broken{false};
    std::unique_ptr<platform::InputStream> input;
    std::unique_ptr<platform::OutputStream> monitor;
    std::optional<CaptureLease3> lease;

    void teardown() {
        input.reset();
        monitor.reset();
        live.store(nullptr);
        tape.reset();
        lease.reset();
    }
};

Session3::Session3() : Session3(platform::audioSystem(), CaptureLease3::standardDirectory()) {}

Session3::Session3(platform::AudioSystem& system, std::filesystem::path lockFolder)
    : system_(&system),
      lockFolder_(std::move(lockFolder)),
      parts_(std::make_shared<Parts>()),
      queue_(std::make_unique<SerialQueue>(queueLabel)) {}

Session3::~Session3() {
    end();
    if (queue_->current()) {
        // The last owner let go inside a task of this very queue: the queue cannot join its own thread,
        // so another thread lets it finish (the teardown queued by `end` included) and joins it.
        std::thread([queue = std::move(queue_)]() mutable { queue.reset(); }).detach();
    } else {
        queue_.reset();
    }
}

bool Session3::cancelled() const {
    std::lock_guard guard(guardLock_);
    return cancelled_;
}

void Session3::end() {
    {
        std::lock_guard guard(guardLock_);
        cancelled_ = true;
    }
    queue_->async([parts = parts_] { parts->teardown(); });
}

std::shared_ptr<Tape3> Session3::start(std::string_view input, std::vector<int> channels, double duration,
                                       std::int64_t bytes, bool monitor, std::optional<GuitarRig> rig, bool stereo,
                                       std::string_view output) {
    auto call = [&, in = std::string(input), out = std::string(output)]() mutable {
        return run(std::move(in), std::move(channels), duration, bytes, monitor, std::move(rig), stereo, std::move(out));
    };
    return queue_->sync(call);
}

std::shared_ptr<Tape3> Session3::run(std::string input, std::vector<int> channels, double duration, std::int64_t bytes,
                                     bool monitor, std::optional<GuitarRig> rig, bool stereo, std::string output) {
    if (cancelled()) throw Failure::cancelled();
    Parts& parts = *parts_;
    parts.lease.emplace(false, std::nullopt, lockFolder_);

    // The device: the stored one, else the current default input. Listed once, so the checks below all
    // speak of the same device.
    const platform::AudioGraph graph = system_->graph();
    const std::string& wanted = input.empty() ? graph.defaultSource : input;
    std::optional<AudioPort3> chosen;
    if (!wanted.empty())
        for (auto& port : AudioPort3::hardware(graph, false))
            if (port.id == wanted) {
                chosen = port;
                break;
            }
    if (!chosen || chosen->objectID == 0) throw OpusError(inputGone);
    const std::uint32_t device = chosen->objectID;

    Parts* shared = &parts;
    parts.input = system_->input(
        platform::InputRequest{.name = "Quillmar Capture"},
        [shared](platform::AudioBlock& block) {
            if (Tape3* tape = shared->live.load(std::memory_order_acquire)) tape->push(block);
        },
        [shared] {
            shared->broken.store(true);
            if (Tape3* tape = shared->live.load(std::memory_order_acquire)) tape->invalidate();
        });
    // Fixed on that device: should it go away, the capture stops instead of moving elsewhere.
    parts.input->setTarget(chosen->id);

    // The monitor plays through a stream of its own, so input and monitor device never share one unit
    // and any pair of devices works.
    if (monitor) {
        parts.monitor = system_->output(
            platform::StreamRequest{.name = "Quillmar Capture Monitor", .rate = Tape3::monitorRate,
                                    .positions = {"MONO"}, .latency = 512},
            [shared](platform::AudioBlock& block) {
                const bool fits = block.frames > 0 && block.count >= 1 && block.planes && block.planes[0].data &&
                                  block.planes[0].capacity >= std::size_t(block.frames) * sizeof(float);
                for (std::size_t i = fits ? 1 : 0; block.planes && i < block.count; ++i) {
                    auto& plane = block.planes[i];
                    if (!plane.data) continue;
                    std::fill_n(plane.data, plane.capacity / sizeof(float), 0.0f);
                    plane.size = std::min(plane.capacity, std::size_t(block.frames) * sizeof(float));
                }
                if (!fits) return;
                std::span<float> out(block.planes[0].data, block.frames);
                if (Tape3* tape = shared->live.load(std::memory_order_acquire)) tape->listen(out);
                else std::fill(out.begin(), out.end(), 0.0f);
                block.planes[0].size = out.size_bytes();
            });
        AudioPort3::route(*parts.monitor, output);
    }

    // The format is negotiated with the device, so the stream runs before the tape can be made; what
    // arrives before the tape exists is dropped.
    if (!parts.input->start(streamWait)) throw OpusError(inputGone);
    if (parts.input->reachedNode(streamWait) != device) throw OpusError(inputGone);

    const auto format = parts.input->format();
    if (!format || !format->planar || !(format->rate > 0) || format->channels != chosen->channels ||
        (chosen->sampleRate > 0 && format->rate != chosen->sampleRate) ||
        !AudioPort3::supports(channels, stereo, format->channels))
        throw OpusError(inputGone);

    if (cancelled()) throw Failure::cancelled();
    parts.tape = std::make_shared<Tape3>(channels, format->rate, duration, bytes, rig, stereo, format->channels);
    parts.live.store(parts.tape.get(), std::memory_order_release);
    if (parts.broken.load()) parts.tape->invalidate();

    if (cancelled()) throw Failure::cancelled();
    if (parts.monitor && !parts.monitor->running() && !parts.monitor->start(streamWait)) throw OpusError(outputGone);

    if (!parts.input->running() || parts.input->reachedNode(streamWait) != device) throw OpusError(inputGone);
    return parts.tape;
}

}  // namespace quillmar::devices
