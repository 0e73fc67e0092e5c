#include "platform/audio/linux/PipeWireAudio.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/audio/type-info.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstring>
#include <string_view>
#include <thread>

#include "core/Failure.h"
#include "platform/audio/linux/PipeWireGraph.h"

namespace quillmar::platform {

namespace {

using namespace std::chrono_literals;

// "FL", "AUX3" ... to the server's channel ids; unknown names give SPA_AUDIO_CHANNEL_UNKNOWN.
std::uint32_t channelId(std::string_view name) {
    for (const spa_type_info* t = spa_type_audio_channel; t->name; ++t) {
        std::string_view full(t->name);
        auto colon = full.rfind(':');
        if (colon != std::string_view::npos && full.substr(colon + 1) == name) return t->type;
    }
    return SPA_AUDIO_CHANNEL_UNKNOWN;
}

class PipeWireOutputStream final : public OutputStream {
public:
    PipeWireOutputStream(StreamRequest request, AudioCallback render, std::chrono::milliseconds limit)
        : request_(std::move(request)), render_(std::move(render)), limit_(limit) {
        events_.version = PW_VERSION_STREAM_EVENTS;
        events_.state_changed = onStateChanged;
        events_.process = onProcess;
    }

    ~PipeWireOutputStream() override {
        stop();
        if (loop_) {
            pw_thread_loop_stop(loop_);
            pw_thread_loop_destroy(loop_);
        }
    }

    void setTarget(std::string nodeName) override { target_ = std::move(nodeName); }
    const std::string& target() const override { return target_; }
    const StreamRequest& request() const override { return request_; }

    bool start(std::chrono::milliseconds wait) override {
        if (stream_) {
            int state = state_.load();
            if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) {
                stop();  // a failed or dropped connection is made afresh
            } else {
                // Still coming up (or already running): give it the time asked for, no new connection.
                return waitRunning(wait);
            }
        }
        if (!loop_) {
            loop_ = pw_thread_loop_new("quillmar-audio", nullptr);
            if (!loop_ || pw_thread_loop_start(loop_) < 0) {
                if (loop_) pw_thread_loop_destroy(loop_);
                loop_ = nullptr;
                throw Failure("PipeWire: cannot start the audio thread");
            }
        }
        state_.store(PW_STREAM_STATE_CONNECTING);

        pw_thread_loop_lock(loop_);
        auto* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                        PW_KEY_MEDIA_ROLE, "Music", PW_KEY_APP_NAME, "Quillmar", nullptr);
        pw_properties_set(props, PW_KEY_NODE_NAME, request_.name.c_str());
        pw_properties_set(props, PW_KEY_MEDIA_NAME, request_.name.c_str());
        if (request_.latency > 0)
            pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%u/%u", unsigned(request_.latency),
                               unsigned(std::lround(request_.rate)));
        if (!target_.empty()) {
            pw_properties_set(props, PW_KEY_TARGET_OBJECT, target_.c_str());
            pw_properties_set(props, PW_KEY_NODE_DONT_RECONNECT, "true");
        }
        {
            std::lock_guard connecting(pipewire::connectionLock());
            stream_ =
                pw_stream_new_simple(pw_thread_loop_get_loop(loop_), request_.name.c_str(), props, &events_, this);
        }
        if (!stream_) {
            pw_thread_loop_unlock(loop_);
            state_.store(PW_STREAM_STATE_ERROR);
            return false;
        }

        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32P;
        info.rate = std::uint32_t(std::lround(request_.rate));
        info.channels = std::uint32_t(request_.positions.size());
        for (std::size_t i = 0; i < request_.positions.size(); ++i) info.position[i] = channelId(request_.positions[i]);
        std::uint8_t buffer[1024];
        spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS);
        int res = pw_stream_connect(stream_, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params, 1);
        pw_thread_loop_unlock(loop_);
        if (res < 0) {
            stop();
            state_.store(PW_STREAM_STATE_ERROR);
            return false;
        }

        return waitRunning(wait);
    }

    void stop() override {
        if (!stream_) return;
        pw_thread_loop_lock(loop_);
        pw_stream_destroy(stream_);
        stream_ = nullptr;
        pw_thread_loop_unlock(loop_);
        state_.store(PW_STREAM_STATE_UNCONNECTED);
        node_.store(SPA_ID_INVALID);
    }

    bool running() const override { return stream_ && state_.load() == PW_STREAM_STATE_STREAMING; }

    std::optional<std::uint32_t> node() const override {
        auto id = node_.load();
        if (id == SPA_ID_INVALID) return std::nullopt;
        return id;
    }

    std::optional<std::uint32_t> reachedNode(std::chrono::milliseconds wait) override {
        return pipewire::linkedNode([this] { return node(); }, true, wait, limit_,
                                    [this] { return state_.load() == PW_STREAM_STATE_ERROR; });
    }

private:
    bool waitRunning(std::chrono::milliseconds wait) const {
        return pipewire::waitUntil([this] { return running(); },
                                   [this] { return state_.load() == PW_STREAM_STATE_ERROR; }, wait);
    }

    static void onStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error) {
        auto* self = static_cast<PipeWireOutputStream*>(data);
        self->state_.store(state);
        if (self->stream_) self->node_.store(pw_stream_get_node_id(self->stream_));
    }

    static void onProcess(void* data) {
        auto* self = static_cast<PipeWireOutputStream*>(data);
        pw_buffer* b = pw_stream_dequeue_buffer(self->stream_);
        if (!b) return;
        spa_buffer* buf = b->buffer;
        std::size_t count = std::min<std::size_t>(buf->n_datas, maxChannels);
        AudioPlane planes[maxChannels];
        std::size_t smallest = SIZE_MAX;
        for (std::size_t i = 0; i < count; ++i) {
            planes[i].data = static_cast<float*>(buf->datas[i].data);
            planes[i].capacity = planes[i].data ? buf->datas[i].maxsize : 0;
            smallest = std::min(smallest, planes[i].capacity);
        }
        // Older servers ask for no particular amount: then a whole buffer.
        std::uint64_t frames = b->requested;
        if (frames == 0 && count > 0) frames = smallest / sizeof(float);
        AudioBlock block{std::uint32_t(std::min<std::uint64_t>(frames, UINT32_MAX)), planes, count};
        if (self->render_) {
            try {
                self->render_(block);
            } catch (...) {
                for (std::size_t i = 0; i < count; ++i) planes[i].size = 0;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            spa_chunk* chunk = buf->datas[i].chunk;
            chunk->offset = 0;
            chunk->stride = sizeof(float);
            chunk->size = std::uint32_t(std::min(planes[i].size, planes[i].capacity));
        }
        pw_stream_queue_buffer(self->stream_, b);
    }

    StreamRequest request_;
    AudioCallback render_;
    std::chrono::milliseconds limit_;
    std::string target_;
    pw_stream_events events_{};
    pw_thread_loop* loop_ = nullptr;
    pw_stream* stream_ = nullptr;
    std::atomic<int> state_{PW_STREAM_STATE_UNCONNECTED};
    std::atomic<std::uint32_t> node_{SPA_ID_INVALID};
};

}  // namespace

PipeWireAudio::PipeWireAudio(std::chrono::milliseconds limit) : limit_(limit) { pipewire::initialise(); }

bool PipeWireAudio::available() { return pipewire::readGraph(limit_, false).has_value(); }

AudioGraph PipeWireAudio::graph() { return pipewire::readGraph(limit_, true).value_or(AudioGraph{}); }

std::unique_ptr<OutputStream> PipeWireAudio::output(StreamRequest request, AudioCallback render) {
    checkRequest(request);
    return std::make_unique<PipeWireOutputStream>(std::move(request), std::move(render), limit_);
}

}  // namespace quillmar::platform
