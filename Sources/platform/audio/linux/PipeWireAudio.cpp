/*
 * Plays audio through PipeWire output streams and answers graph queries by a fresh read each time.
 * An output stream's start creates a loop thread and a stream, links it to a named target itself
 * when asked to, and waits until it runs. The real-time callback then has the renderer fill a
 * block, mixes scheduled audio into it and queues the buffer. The loop thread follows state
 * changes and the target's leaving, either of which can interrupt scheduled audio. stop destroys
 * the stream but keeps the loop for the next start.
 */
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
#include "core/HostTime.h"
#include "platform/audio/Scheduled.h"
#include "platform/audio/linux/PipeWireGraph.h"
#include "platform/audio/linux/PipeWireStream.h"

namespace quillmar::platform {

namespace {

using namespace std::chrono_literals;

class PipeWireOutputStream final : public OutputStream {
public:
    // scheduled_ takes the rate from request_, not from the parameter, which has been moved from
    // by then; request_ is therefore declared before it.
    PipeWireOutputStream(StreamRequest request, AudioCallback render, std::chrono::milliseconds limit)
        : request_(std::move(request)), render_(std::move(render)), limit_(limit), scheduled_(request_.rate) {
        events_.version = PW_VERSION_STREAM_EVENTS;
        events_.state_changed = onStateChanged;
        events_.process = onProcess;
        registryEvents_.version = PW_VERSION_REGISTRY_EVENTS;
        registryEvents_.global = onGlobal;
        registryEvents_.global_remove = onGlobalRemove;
    }

    ~PipeWireOutputStream() override {
        stop();
        if (loop_) {
            pw_thread_loop_stop(loop_);
            pw_thread_loop_destroy(loop_);
        }
    }

    // Takes effect with the next stream made. onGlobal reads target_ on the loop thread without a
    // lock, so change it only while stopped.
    void setTarget(std::string nodeName) override { target_ = std::move(nodeName); }
    const std::string& target() const override { return target_; }
    const StreamRequest& request() const override { return request_; }

    // Returns true once the stream is running. When the wait merely runs out the stream is kept,
    // so another call goes on waiting for the same connection.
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
        if (!loop_) loop_ = pipewire::startThreadLoop("quillmar-audio", "audio thread");
        state_.store(PW_STREAM_STATE_CONNECTING);

        pw_thread_loop_lock(loop_);
        stream_ = pipewire::newStream(
            loop_, {"Playback", "Music", request_.name, target_, request_.latency, request_.rate}, &events_, this);
        if (!stream_) {
            pw_thread_loop_unlock(loop_);
            state_.store(PW_STREAM_STATE_ERROR);
            return false;
        }
        stopping_.store(false);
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
        info.rate = std::uint32_t(std::lround(request_.rate));
        info.channels = std::uint32_t(request_.positions.size());
        for (std::size_t i = 0; i < request_.positions.size(); ++i)
            info.position[i] = pipewire::channelId(request_.positions[i]);
        // With linkTarget and a target, linkToTarget makes the links and the session manager is
        // told to keep out; without a target the stream is connected automatically.
        const bool linking = request_.linkTarget && !target_.empty();
        int res = pipewire::connectStream(stream_, PW_DIRECTION_OUTPUT, info, {.autoconnect = !linking});
        pw_thread_loop_unlock(loop_);
        if (res < 0) {
            stop();
            // Stored after stop, which would overwrite it with the unconnected state.
            state_.store(PW_STREAM_STATE_ERROR);
            return false;
        }
        if (linking) {
            // wait covers linking and coming up together: if linking uses 300 ms of 2000, 1700 are
            // left for waitRunning.
            auto deadline = std::chrono::steady_clock::now() + wait;
            if (!linkToTarget(wait)) return false;
            wait = std::max(0ms, std::chrono::duration_cast<std::chrono::milliseconds>(
                                     deadline - std::chrono::steady_clock::now()));
        }
        return waitRunning(wait);
    }

    void stop() override {
        if (!stream_) return;
        // Set first, so that neither the state change caused by the destroy nor a target leaving
        // now counts as an interruption.
        stopping_.store(true);
        pw_thread_loop_lock(loop_);
        if (registry_) {
            // The hook and the proxies belong to the stream's connection, so they are removed
            // before the stream is destroyed.
            spa_hook_remove(&registryListener_);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry_));
            registry_ = nullptr;
        }
        for (auto* link : links_) pw_proxy_destroy(link);
        links_.clear();
        pw_stream_destroy(stream_);
        stream_ = nullptr;
        pw_thread_loop_unlock(loop_);
        // Stored after the destroy, because onStateChanged may still write state_ and node_ while
        // that runs.
        state_.store(PW_STREAM_STATE_UNCONNECTED);
        node_.store(SPA_ID_INVALID);
        targetId_.store(SPA_ID_INVALID);
        // The callback no longer runs: what was scheduled is dropped without a word.
        scheduled_.clear();
    }

    void schedule(std::shared_ptr<const ScheduledAudio> audio, std::uint64_t startNs,
                  std::function<void()> onPlayed) override {
        scheduled_.schedule(std::move(audio), startNs, std::move(onPlayed));
    }

    std::uint64_t skippedFrames() const override { return scheduled_.skipped(); }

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
    // Links each of our output ports to the target's input port of the same channel (else of the same
    // number), once both nodes show their ports; false when they do not within `wait`.
    bool linkToTarget(std::chrono::milliseconds wait) {
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline && state_.load() != PW_STREAM_STATE_ERROR) {
            // The graph is read afresh on each turn, since ports can appear some time after the
            // node does. Without an own id yet there is nothing to look up.
            auto own = node();
            auto graph = own ? pipewire::readGraph(limit_, false) : std::nullopt;
            const AudioNodeInfo* target = graph ? graph->node(std::string_view(target_)) : nullptr;
            if (graph && target) {
                std::vector<const AudioPortInfo*> outs, ins;
                for (const auto& p : graph->ports) {
                    if (p.node == *own && p.direction == PortDirection::out) outs.push_back(&p);
                    if (p.node == target->id && p.direction == PortDirection::in) ins.push_back(&p);
                }
                // Waits for one output port per requested position, as ports can show up one by
                // one: linking at the first of two would leave the second unlinked.
                if (outs.size() == request_.positions.size() && !ins.empty()) {
                    auto byIndex = [](auto* a, auto* b) { return a->index < b->index; };
                    std::sort(outs.begin(), outs.end(), byIndex);
                    std::sort(ins.begin(), ins.end(), byIndex);
                    pw_thread_loop_lock(loop_);
                    pw_core* core = stream_ ? pw_stream_get_core(stream_) : nullptr;
                    for (std::size_t i = 0; core && i < outs.size(); ++i) {
                        // The channel name decides first, then the number: FL and FR meet AUX0 and
                        // AUX1 as first to first and second to second. An output with neither
                        // match stays unlinked.
                        const AudioPortInfo* in = nullptr;
                        for (auto* p : ins)
                            if (!outs[i]->channel.empty() && p->channel == outs[i]->channel) in = p;
                        if (!in && i < ins.size()) in = ins[i];
                        if (!in) continue;
                        auto* props = pw_properties_new(PW_KEY_OBJECT_LINGER, "false", nullptr);
                        pw_properties_setf(props, PW_KEY_LINK_OUTPUT_PORT, "%u", outs[i]->id);
                        pw_properties_setf(props, PW_KEY_LINK_INPUT_PORT, "%u", in->id);
                        auto* link = static_cast<pw_proxy*>(pw_core_create_object(
                            core, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, 0));
                        pw_properties_free(props);
                        if (link) links_.push_back(link);
                    }
                    pw_thread_loop_unlock(loop_);
                    // True when at least one link was requested; the server may still refuse it,
                    // as creation is asynchronous.
                    return !links_.empty();
                }
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    bool waitRunning(std::chrono::milliseconds wait) const {
        return pipewire::waitUntil([this] { return running(); },
                                   [this] { return state_.load() == PW_STREAM_STATE_ERROR; }, wait);
    }

    // Any state other than STREAMING counts as leaving it, a pause included.
    static void onStateChanged(void* data, pw_stream_state old, pw_stream_state state, const char* error) {
        auto* self = static_cast<PipeWireOutputStream*>(data);
        self->state_.store(state);
        if (self->stream_) self->node_.store(pw_stream_get_node_id(self->stream_));
        // Leaving STREAMING (the device went, the server failed) ends scheduled audio at once; the
        // owner's own stop does not.
        if (old == PW_STREAM_STATE_STREAMING && state != PW_STREAM_STATE_STREAMING && !self->stopping_.load())
            self->scheduled_.interrupt();
    }

    // A new registry listener first hears of the objects already there, so the target's id is
    // learned whether it was present before the stream or comes later. If several nodes share the
    // name, the last one announced counts.
    static void onGlobal(void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                         const spa_dict* props) {
        auto* self = static_cast<PipeWireOutputStream*>(data);
        if (!type || std::strcmp(type, PW_TYPE_INTERFACE_Node) != 0 || !props) return;
        const char* name = spa_dict_lookup(props, PW_KEY_NODE_NAME);
        if (name && self->target_ == name) self->targetId_.store(id);
    }

    static void onGlobalRemove(void* data, std::uint32_t id) {
        auto* self = static_cast<PipeWireOutputStream*>(data);
        if (self->stopping_.load()) return;
        // targetId_ is invalid until the target has been seen, so that value must not count as a
        // match.
        if (id != SPA_ID_INVALID && id == self->targetId_.load()) self->scheduled_.interrupt();
    }

    // On the loop thread, woken by the real-time side.
    static int onEnded(spa_loop*, bool, std::uint32_t, const void*, std::size_t, void* data) {
        // deliver runs here and not in onProcess, so that work which may lock or allocate stays
        // off the real-time thread.
        static_cast<PipeWireOutputStream*>(data)->scheduled_.deliver();
        return 0;
    }

    // When the block's first frame is heard: the cycle's time, plus the device's delay, plus what is
    // already queued ahead of it in the stream and the converter.
    std::int64_t presentation(std::int64_t now) const noexcept {
        // Times are in nanoseconds. If the stream gives no time, now is returned without any delay
        // added.
        pw_time t{};
        if (pw_stream_get_time_n(stream_, &t, sizeof(t)) < 0) return now;
        const std::int64_t base = t.now > 0 ? t.now : now;
        double ahead = 0;
        // t.rate is the length of one delay unit in seconds: a delay of 1024 at 1/48000 is about
        // 21.3 ms. With 480 frames queued at a rate of 48000, another 10 ms, the block is heard
        // some 31.3 ms after base.
        if (t.rate.denom > 0 && t.delay > 0) ahead += double(t.delay) * double(t.rate.num) / double(t.rate.denom);
        ahead += double(t.queued + t.buffered) / request_.rate;
        return base + std::int64_t(std::llround(ahead * 1e9));
    }

    static void onProcess(void* data) {
        pipewire::processRealtime();
        auto* self = static_cast<PipeWireOutputStream*>(data);
        pw_buffer* b = pw_stream_dequeue_buffer(self->stream_);
        if (!b) return;
        spa_buffer* buf = b->buffer;
        std::size_t count = std::min<std::size_t>(buf->n_datas, maxChannels);
        // On the stack, since the real-time thread must not allocate; count is capped at
        // maxChannels to fit.
        AudioPlane planes[maxChannels];
        std::size_t smallest = SIZE_MAX;
        for (std::size_t i = 0; i < count; ++i) {
            planes[i].data = static_cast<float*>(buf->datas[i].data);
            // A buffer without memory gets capacity 0, which makes its chunk size 0 at the end
            // whatever the renderer reports.
            planes[i].capacity = planes[i].data ? buf->datas[i].maxsize : 0;
            smallest = std::min(smallest, planes[i].capacity);
        }
        // Older servers ask for no particular amount: then a whole buffer.
        std::uint64_t frames = b->requested;
        // The smallest plane sets the limit: 8192 bytes of float give 2048 frames. With no planes
        // smallest is still SIZE_MAX, hence the check on count.
        if (frames == 0 && count > 0) frames = smallest / sizeof(float);
        AudioBlock block{std::uint32_t(std::min<std::uint64_t>(frames, UINT32_MAX)), planes, count};
        const std::int64_t now = std::int64_t(hostTime());
        const std::int64_t heard = self->presentation(now);
        // Set before render_ runs, so the renderer can tell when its block will be heard.
        block.time = heard;
        if (self->render_) {
            try {
                self->render_(block);
            } catch (...) {
                // An exception must not pass through PipeWire's C code. The renderer's output is
                // dropped, and the mixing of scheduled audio still follows.
                for (std::size_t i = 0; i < count; ++i) planes[i].size = 0;
            }
        }
        if (self->scheduled_.mix(block, heard, now))
            pw_loop_invoke(pw_thread_loop_get_loop(self->loop_), onEnded, 0, nullptr, 0, false, self);
        // In frames, so that the stream's `queued` time counts frames.
        b->size = block.frames;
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
    std::vector<pw_proxy*> links_;  // the links a `linkTarget` stream made itself
    std::atomic<int> state_{PW_STREAM_STATE_UNCONNECTED};
    std::atomic<std::uint32_t> node_{SPA_ID_INVALID};
    std::atomic<std::uint32_t> targetId_{SPA_ID_INVALID};
    std::atomic<bool> stopping_{false};
    pw_registry_events registryEvents_{};
    pw_registry* registry_ = nullptr;
    spa_hook registryListener_{};
    // Shared by three threads: the owner schedules, the loop thread interrupts and delivers, and
    // the real-time thread mixes.
    ScheduledPlayback scheduled_;
};

}  // namespace

// PipeWire must be initialised before any other call into it.
PipeWireAudio::PipeWireAudio(std::chrono::milliseconds limit) : limit_(limit) { pipewire::initialise(); }

bool PipeWireAudio::available() { return pipewire::readGraph(limit_, false).has_value(); }

// A server that does not answer gives an empty graph and no error; available tells that apart from
// a graph with nothing in it.
AudioGraph PipeWireAudio::graph() { return pipewire::readGraph(limit_, true).value_or(AudioGraph{}); }

// Checked before the move, while request still holds its values. The stream connects with start,
// not here.
std::unique_ptr<OutputStream> PipeWireAudio::output(StreamRequest request, AudioCallback render) {
    checkRequest(request);
    return std::make_unique<PipeWireOutputStream>(std::move(request), std::move(render), limit_);
}

}  // namespace quillmar::platform
