/*
 * Captures audio from a node and hands each usable buffer to the caller's callback. start() reads
 * the graph, asks for the device's own channels, connects a stream and waits until it streams with
 * a known format; stop() undoes this, and start() may follow again. The owner's thread, the loop
 * thread with its state, format and registry events, and the real-time thread in onProcess share
 * atomics; formatLock_ guards format_ and changes_, which onProcess does not touch. broke() turns
 * a lost device, a failed stream or a changed format into a call of changed_.
 */
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/audio/type-info.h>
#include <spa/param/format-utils.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

#include "core/Failure.h"
#include "platform/audio/CaptureClock.h"
#include "platform/audio/InputStream.h"
#include "platform/audio/linux/PipeWireAudio.h"
#include "platform/audio/linux/PipeWireGraph.h"
#include "platform/audio/linux/PipeWireStream.h"

namespace quillmar::platform {

namespace {

using namespace std::chrono_literals;

// Planes handed to one capture callback at most; a device with more channels shows only these.
constexpr std::size_t maxInputPlanes = 128;

// Asks for the device's own channels in its own order, so that the server neither mixes nor drops any
// (left open, it would settle on two). The rate stays open: the device's is taken.
void describeDevice(const std::optional<AudioGraph>& graph, const std::string& target, spa_audio_info_raw& info) {
    if (!graph) return;
    const AudioNodeInfo* device = graph->node(target.empty() ? std::string_view(graph->defaultSource) : target);
    if (!device) return;
    std::size_t channels = 0;
    // The first source that has an answer decides: the stated count, then the number of positions,
    // then the device's output ports without monitors. A device with no count and no positions but
    // 18 such ports gives 18.
    if (device->channels && *device->channels > 0) channels = std::size_t(*device->channels);
    else if (!device->positions.empty()) channels = device->positions.size();
    else
        for (const auto& port : graph->ports)
            if (port.node == device->id && port.direction == PortDirection::out && !port.monitor) ++channels;
    // Returning here leaves the channels open; a count above the maximum would also not fit the
    // position array.
    if (channels == 0 || channels > SPA_AUDIO_MAX_CHANNELS) return;
    info.channels = std::uint32_t(channels);
    // Positions are used only when there is one for each channel. With 4 channels and 2 positions
    // the layout is flagged unpositioned instead, so no channel is given a wrong place.
    if (device->positions.size() == channels) {
        for (std::size_t i = 0; i < channels; ++i) info.position[i] = pipewire::channelId(device->positions[i]);
    } else {
        info.flags |= SPA_AUDIO_FLAG_UNPOSITIONED;
    }
}

class PipeWireInputStream final : public InputStream {
public:
    PipeWireInputStream(InputRequest request, AudioCallback capture, InputNotice changed,
                        std::chrono::milliseconds limit)
        : request_(std::move(request)), capture_(std::move(capture)), changed_(std::move(changed)), limit_(limit) {
        events_.version = PW_VERSION_STREAM_EVENTS;
        events_.state_changed = onStateChanged;
        events_.param_changed = onParamChanged;
        events_.process = onProcess;
        registryEvents_.version = PW_VERSION_REGISTRY_EVENTS;
        registryEvents_.global = onGlobal;
        registryEvents_.global_remove = onGlobalRemove;
    }

    // stop() comes first, as it takes the loop's lock and destroys the stream that runs on that
    // loop.
    ~PipeWireInputStream() override {
        stop();
        if (loop_) {
            pw_thread_loop_stop(loop_);
            pw_thread_loop_destroy(loop_);
        }
    }

    void setTarget(std::string nodeName) override { target_ = std::move(nodeName); }
    const std::string& target() const override { return target_; }
    const InputRequest& request() const override { return request_; }

    bool start(std::chrono::milliseconds wait) override {
        if (stream_) {
            // A stream that is connecting, paused or streaming is kept and only waited for; one
            // that failed or was disconnected is torn down and made anew.
            int state = state_.load();
            if (state != PW_STREAM_STATE_ERROR && state != PW_STREAM_STATE_UNCONNECTED) return waitRunning(wait);
            stop();
        }
        if (!loop_) loop_ = pipewire::startThreadLoop("quillmar-capture", "capture thread");
        // Read before the loop is locked, because it can block for as long as limit_. Without a
        // graph, describeDevice leaves the channels open.
        const auto graph = pipewire::readGraph(limit_, true);
        // Reset before the new stream exists, so that waitRunning cannot end on an old error and
        // broke() stays silent until this stream has run.
        state_.store(PW_STREAM_STATE_CONNECTING);
        streamed_.store(false);
        stopping_.store(false);
        targetId_.store(SPA_ID_INVALID);
        {
            std::lock_guard guard(formatLock_);
            format_.reset();
            changes_ = 0;
        }
        rate_.store(0);
        clock_.reset();

        pw_thread_loop_lock(loop_);
        stream_ = pipewire::newStream(loop_, {"Capture", "Production", request_.name, target_, 0, 0, request_.captureSink}, &events_, this);
        if (!stream_) {
            pw_thread_loop_unlock(loop_);
            state_.store(PW_STREAM_STATE_ERROR);
            return false;
        }
        // The device's leaving is seen on the registry of the stream's own connection.
        if (!target_.empty()) {
            if (pw_core* core = pw_stream_get_core(stream_)) {
                registry_ = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
                if (registry_) {
                    spa_zero(registryListener_);
                    pw_registry_add_listener(registry_, &registryListener_, &registryEvents_, this);
                }
            }
        }

        spa_audio_info_raw info{};
        describeDevice(graph, target_, info);
        int res = pipewire::connectStream(stream_, PW_DIRECTION_INPUT, info);
        // Released before waiting, since state and format arrive on the loop thread.
        pw_thread_loop_unlock(loop_);
        if (res < 0) {
            // stop() leaves the state at UNCONNECTED, so the error is stored after it.
            stop();
            state_.store(PW_STREAM_STATE_ERROR);
            return false;
        }
        return waitRunning(wait);
    }

    void stop() override {
        if (!stream_) return;
        // Set before the teardown begins, so that a state change caused by destroying the stream
        // is not reported as a break.
        stopping_.store(true);
        pw_thread_loop_lock(loop_);
        // The registry proxy lives on the stream's own connection, so it goes before the stream.
        if (registry_) {
            spa_hook_remove(&registryListener_);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
            registry_ = nullptr;
        }
        pw_stream_destroy(stream_);
        stream_ = nullptr;
        pw_thread_loop_unlock(loop_);
        state_.store(PW_STREAM_STATE_UNCONNECTED);
        node_.store(SPA_ID_INVALID);
        streamed_.store(false);
    }

    bool running() const override {
        // Streaming alone is not enough: the negotiated format has to be known as well.
        if (!stream_ || state_.load() != PW_STREAM_STATE_STREAMING) return false;
        std::lock_guard guard(formatLock_);
        return format_.has_value();
    }

    std::optional<InputFormat> format() const override {
        std::lock_guard guard(formatLock_);
        return format_;
    }

    int formatChanges() const override {
        std::lock_guard guard(formatLock_);
        return changes_;
    }

    std::optional<std::uint32_t> node() const override {
        auto id = node_.load();
        if (id == SPA_ID_INVALID) return std::nullopt;
        return id;
    }

    std::optional<std::uint32_t> reachedNode(std::chrono::milliseconds wait) override {
        return pipewire::linkedNode([this] { return node(); }, false, wait, limit_,
                                    [this] { return state_.load() == PW_STREAM_STATE_ERROR; });
    }

private:
    bool waitRunning(std::chrono::milliseconds wait) const {
        return pipewire::waitUntil([this] { return running(); },
                                   [this] { return state_.load() == PW_STREAM_STATE_ERROR; }, wait);
    }

    // On the loop thread. Only a capture that ran can break; the owner's own stop says nothing.
    void broke() {
        if (stopping_.load() || !streamed_.load()) return;
        if (changed_) changed_();
    }

    static void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
        auto* self = static_cast<PipeWireInputStream*>(data);
        self->state_.store(state);
        if (self->stream_) self->node_.store(pw_stream_get_node_id(self->stream_));
        // Stays set through a later error, so broke() can tell a capture that ran from one that
        // never started.
        if (state == PW_STREAM_STATE_STREAMING) self->streamed_.store(true);
        if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) self->broke();
    }

    static void onParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
        auto* self = static_cast<PipeWireInputStream*>(data);
        if (id != SPA_PARAM_Format || !param) return;
        std::uint32_t mediaType = 0, mediaSubtype = 0;
        if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_audio ||
            mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
            return;
        spa_audio_info_raw info{};
        if (spa_format_audio_raw_parse(param, &info) < 0) return;
        InputFormat format{double(info.rate), int(info.channels), info.format == SPA_AUDIO_FORMAT_F32P};
        bool changed = false;
        {
            std::lock_guard guard(self->formatLock_);
            // The first format is no change. Going from 48000 to 44100 later raises changes_ to 1
            // and leads to broke(), while the same format sent again does neither.
            if (self->format_ && *self->format_ != format) {
                ++self->changes_;
                changed = true;
            }
            self->format_ = format;
        }
        self->rate_.store(format.rate, std::memory_order_relaxed);
        // Called after formatLock_ is released: changed_ may ask for format() or formatChanges(),
        // which take the same non-recursive mutex.
        if (changed) self->broke();
    }

    static void onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                         const spa_dict* props) {
        auto* self = static_cast<PipeWireInputStream*>(data);
        if (!type || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0 || !props) return;
        const char* name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
        // The id is kept because a removal names only the id. A node that comes back under the
        // same name replaces it.
        if (name && self->target_ == name) self->targetId_.store(id);
    }

    static void onGlobalRemove(void* data, std::uint32_t id) {
        auto* self = static_cast<PipeWireInputStream*>(data);
        // While the target has not been seen, targetId_ is SPA_ID_INVALID, and the first test
        // keeps that from matching.
        if (id != SPA_ID_INVALID && id == self->targetId_.load()) self->broke();
    }

    static void onProcess(void* data) {
        pipewire::processRealtime();
        auto* self = static_cast<PipeWireInputStream*>(data);
        pw_buffer* b = pw_stream_dequeue_buffer(self->stream_);
        if (!b) return;
        spa_buffer* buf = b->buffer;
        std::size_t count = std::min<std::size_t>(buf->n_datas, maxInputPlanes);
        AudioPlane planes[maxInputPlanes];
        // The frame count is that of the shortest plane: it starts at SIZE_MAX and shrinks, and a
        // plane without data makes it 0, so the callback is skipped for the whole buffer.
        std::size_t frames = count > 0 ? SIZE_MAX : 0;
        for (std::size_t i = 0; i < count; ++i) {
            const spa_data& d = buf->datas[i];
            if (!d.data || !d.chunk) {
                frames = 0;
                continue;
            }
            // Offset and size are held within maxsize. With maxsize 4096, offset 1024 and size
            // 4096, size becomes 3072 bytes, which is 768 float frames.
            std::uint32_t offset = std::min(d.chunk->offset, d.maxsize);
            std::uint32_t size = std::min(d.chunk->size, d.maxsize - offset);
            planes[i].data = reinterpret_cast<float*>(static_cast<std::uint8_t*>(d.data) + offset);
            planes[i].capacity = d.maxsize - offset;
            planes[i].size = size;
            frames = std::min<std::size_t>(frames, size / sizeof(float));
        }
        if (frames > 0 && self->capture_) {
            AudioBlock block{std::uint32_t(std::min<std::size_t>(frames, UINT32_MAX)), planes, count};
            const double rate = self->rate_.load(std::memory_order_relaxed);
            const auto measured = pipewire::captureTime(self->stream_, block.frames, rate);
            block.time = self->clock_.stamp(measured.first, block.frames, rate, measured.position);
            // An exception must not unwind into the C code that called us, so it ends here and the
            // buffer is still queued back.
            try {
                self->capture_(block);
            } catch (...) {
            }
        }
        // Reached from each path that got a buffer, since one that is not returned is lost to the
        // stream's pool.
        pw_stream_queue_buffer(self->stream_, b);
    }


    InputRequest request_;
    AudioCallback capture_;
    InputNotice changed_;
    std::chrono::milliseconds limit_;
    std::string target_;
    pw_stream_events events_{};
    pw_registry_events registryEvents_{};
    pw_thread_loop* loop_ = nullptr;
    pw_stream* stream_ = nullptr;
    pw_registry* registry_ = nullptr;
    spa_hook registryListener_{};
    std::atomic<int> state_{PW_STREAM_STATE_UNCONNECTED};
    std::atomic<std::uint32_t> node_{SPA_ID_INVALID};
    std::atomic<std::uint32_t> targetId_{SPA_ID_INVALID};
    std::atomic<bool> streamed_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<double> rate_{0};  // the negotiated rate, read on the real-time thread without the lock
    CaptureClock clock_;  // the real-time thread's; reset only while no stream is connected
    mutable std::mutex formatLock_;
    std::optional<InputFormat> format_;
    int changes_ = 0;
};

}  // namespace

std::unique_ptr<InputStream> PipeWireAudio::input(InputRequest request, AudioCallback capture, InputNotice changed) {
    // An unnamed request is refused here; reading the graph and connecting are left to start().
    if (request.name.empty()) throw Failure::invalid();
    return std::make_unique<PipeWireInputStream>(std::move(request), std::move(capture), std::move(changed), limit_);
}

}  // namespace quillmar::platform
