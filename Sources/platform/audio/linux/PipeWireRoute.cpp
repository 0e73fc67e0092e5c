/*
 * Runs a PipeWire sink that other programs can play into, hands what it receives to a process
 * function and plays the result on a second stream. createSink() has to come before connect(),
 * which starts both streams and waits for their formats and node ids. Audio moves on real-time
 * callbacks: the sink's cycle triggers the playback stream, whose callback takes a buffer from
 * each side, runs the process function and queues both back. Formats, node ids and states go from
 * callbacks to callers through a mutex and atomics. Apart from this, setStreamTarget() writes one
 * stream's target over a short-lived connection of its own.
 */
#include <pipewire/extensions/metadata.h>
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/format-utils.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "core/Failure.h"
#include "core/Uuid.h"
#include "platform/audio/PlaybackRoute.h"
#include "platform/audio/linux/PipeWireAudio.h"
#include "platform/audio/linux/PipeWireDefaults.h"
#include "platform/audio/linux/PipeWireGraph.h"
#include "platform/audio/linux/PipeWireStream.h"

namespace quillmar::platform {

namespace {

using namespace std::chrono_literals;

// Bounds the plane arrays that onPlaybackProcess() keeps on its stack, so the real-time callback
// allocates nothing for them. A buffer with more data blocks than this is cut to the first 128.
constexpr std::size_t maxPlanes = 128;

// Gives nothing for a null param, which is how PipeWire reports a cleared format, and for anything
// but raw audio. The callers store that result too, so an earlier format does not outlive its
// negotiation.
std::optional<RouteFormat> parseFormat(const spa_pod* param) {
    std::uint32_t mediaType = 0, mediaSubtype = 0;
    if (!param || spa_format_parse(param, &mediaType, &mediaSubtype) < 0 || mediaType != SPA_MEDIA_TYPE_audio ||
        mediaSubtype != SPA_MEDIA_SUBTYPE_raw)
        return std::nullopt;
    spa_audio_info_raw info{};
    if (spa_format_audio_raw_parse(param, &info) < 0) return std::nullopt;
    // The two flags are float and planar: F32P gives true and true, F32 true and false, and an
    // integer format false and false.
    return RouteFormat{double(info.rate), info.channels,
                       info.format == SPA_AUDIO_FORMAT_F32 || info.format == SPA_AUDIO_FORMAT_F32P,
                       info.format == SPA_AUDIO_FORMAT_F32P};
}

// Takes one spa buffer as an AudioBlock's planes; frames from the first chunk.
std::size_t planesOf(pw_buffer* b, AudioPlane* planes, bool input) {
    // The sink may have no buffer ready in this cycle; a null one counts as a block of no planes.
    if (!b) return 0;
    std::size_t count = std::min<std::size_t>(b->buffer->n_datas, maxPlanes);
    for (std::size_t i = 0; i < count; ++i) {
        spa_data& d = b->buffer->datas[i];
        // An unmapped block keeps its place as an empty plane, so plane i still matches datas[i]
        // when the sizes are written back.
        if (!d.data || !d.chunk) {
            planes[i] = {};
            continue;
        }
        // Input offset and size come from the chunk and are held within maxsize. With maxsize
        // 8192, offset 1024 and size 9000, the plane starts at byte 1024 and both capacity and
        // size become 7168. Output ignores the old chunk: it starts at 0 with the whole block as
        // capacity and size 0, for the process function to fill.
        std::uint32_t offset = input ? std::min(d.chunk->offset, d.maxsize) : 0;
        planes[i].data = reinterpret_cast<float*>(static_cast<std::uint8_t*>(d.data) + offset);
        planes[i].capacity = d.maxsize - offset;
        planes[i].size = input ? std::min(d.chunk->size, d.maxsize - offset) : 0;
    }
    return count;
}

// Both streams live on loop_, so methods that touch them from another thread hold its lock. That
// lock also keeps the loop thread from running its callbacks, so nothing may wait for a callback
// while holding it.
class PipeWireRouteStreams final : public RouteStreams {
public:
    explicit PipeWireRouteStreams(std::chrono::milliseconds limit) : limit_(limit) {
        captureEvents_.version = PW_VERSION_STREAM_EVENTS;
        captureEvents_.param_changed = onCaptureParam;
        captureEvents_.process = onCaptureProcess;
        captureEvents_.state_changed = onCaptureState;
        playbackEvents_.version = PW_VERSION_STREAM_EVENTS;
        playbackEvents_.param_changed = onPlaybackParam;
        playbackEvents_.process = onPlaybackProcess;
        playbackEvents_.state_changed = onPlaybackState;
    }

    // destroy() takes the loop lock and gives it back before the stop: pw_thread_loop_stop joins
    // the thread, which could not finish while the caller held the lock.
    ~PipeWireRouteStreams() override {
        destroy();
        if (loop_) {
            pw_thread_loop_stop(loop_);
            pw_thread_loop_destroy(loop_);
        }
    }

    // Makes the sink's stream without connecting it; the node appears on the server after
    // connect(). The loop is reused if an earlier destroy() left it running.
    void createSink(const std::string& nodeName, const std::string& description) override {
        // The defaults as they were before our sink, to give back should the session manager elect it.
        const auto graph = pipewire::readGraph(limit_, true);
        if (!graph) throw Failure("PipeWire does not answer.");
        if (!loop_) loop_ = pipewire::startThreadLoop("quillmar-route", "route thread");
        // Both streams carry this group name, so the server schedules them under one driver, and
        // the trigger from one to the other falls in the same cycle. The fresh Uuid keeps two
        // routes from sharing a group.
        group_ = "quillmar.route." + Uuid::make().text();
        name_ = nodeName;
        pw_thread_loop_lock(loop_);
        defaults_ = std::make_unique<pipewire::DefaultsGuard>(nodeName, graph->defaultSink, graph->defaultSource);
        // Latency and rate are 0 here, which leaves the quantum to the server; the sample rate is
        // asked for later, in connect().
        capture_ = pipewire::newStream(loop_, {"Capture", "Music", nodeName, {}, 0, 0, false}, &captureEvents_, this,
                                       {{PW_KEY_MEDIA_CLASS, "Audio/Sink"},
                                        {PW_KEY_NODE_DESCRIPTION, description},
                                        {PW_KEY_NODE_GROUP, group_},
                                        {"priority.session", pipewire::ownNodePriority},
                                        {"priority.driver", "0"},
                                        {"audio.position", "FL,FR"},
                                        // WirePlumber 0.4 crashes when a node it suspended goes soon after.
                                        {"session.suspend-timeout-seconds", "0"}});
        // The lock is given back before the null check, so the throw cannot leave the loop thread
        // blocked.
        pw_thread_loop_unlock(loop_);
        if (!capture_) throw Failure("PipeWire refused the route's sink.");
    }

    void connect(const std::string& target, double rate, std::chrono::milliseconds wait) override {
        if (!capture_) throw Failure("The route has no sink.");
        pw_thread_loop_lock(loop_);
        playback_ = pipewire::newStream(loop_, {"Playback", "Music", name_ + ".playback", target, 0, rate, false},
                                        &playbackEvents_, this,
                                        {{PW_KEY_NODE_GROUP, group_}, {"channelmix.upmix", "false"},
                                         {PW_KEY_NODE_PASSIVE, "false"}});
        // Stays negative when the playback stream could not be made, so that case ends in the same
        // Failure as a refused connection.
        int res = -1;
        if (playback_) {
            spa_audio_info_raw info{};
            info.rate = std::uint32_t(rate);
            info.channels = 2;
            info.position[0] = SPA_AUDIO_CHANNEL_FL;
            info.position[1] = SPA_AUDIO_CHANNEL_FR;
            // The sink takes interleaved stereo and is not linked by the session manager, while
            // playback is planar, linked to its target, and processed when triggered. One info
            // serves both calls, since connectStream() sets the sample format on its own copy.
            res = pipewire::connectStream(capture_, PW_DIRECTION_INPUT, info, {.autoconnect = false, .planar = false});
            if (res >= 0)
                res = pipewire::connectStream(playback_, PW_DIRECTION_OUTPUT, info, {.planar = true, .trigger = true});
        }
        // The sink's connection exists once it is connected; the metadata is watched over it.
        if (res >= 0 && defaults_) defaults_->attach(pw_stream_get_core(capture_));
        pw_thread_loop_unlock(loop_);
        if (res < 0) throw Failure("PipeWire refused the route's streams.");
        // Waits with the loop unlocked, because the callbacks on the loop thread supply the
        // formats and ids tested here. An error state on either stream ends the wait early through
        // failed_.
        if (!pipewire::waitUntil([this] { return sinkFormat() && playbackFormat() && playbackNode() && sinkNode(); },
                                 [this] { return failed_.load(); }, wait))
            throw Failure("The route's streams did not come up.");
    }

    std::optional<RouteFormat> sinkFormat() const override {
        std::lock_guard guard(lock_);
        return sinkFormat_;
    }
    std::optional<RouteFormat> playbackFormat() const override {
        std::lock_guard guard(lock_);
        return playbackFormat_;
    }

    // While no function is set, onPlaybackProcess() plays silence.
    void setProcess(RouteProcess process) override { process_ = std::move(process); }

    // Does nothing before createSink() has started the loop. A stream that is not there is
    // skipped, so this can also be called before connect() or after destroy().
    void activate(bool active) override {
        if (!loop_) return;
        pw_thread_loop_lock(loop_);
        if (capture_) pw_stream_set_active(capture_, active);
        if (playback_) pw_stream_set_active(playback_, active);
        pw_thread_loop_unlock(loop_);
    }

    std::optional<std::uint32_t> sinkNode() const override { return id(sinkNode_); }
    std::optional<std::uint32_t> playbackNode() const override { return id(playbackNode_); }
    bool streaming() const override { return playbackState_.load() == PW_STREAM_STATE_STREAMING; }

    void setTarget(std::uint32_t subject, const std::string& value) override {
        // The wait runs without the loop lock so that the loop thread can go on receiving the
        // metadata.
        if (!pipewire::waitUntil([this] { return defaults_ && defaults_->ready(); }, [] { return false; }, 2000ms))
            throw Failure("PipeWire has no default metadata.");
        pw_thread_loop_lock(loop_);
        // The guard is looked up again under the lock, as it may have gone since the wait. An
        // empty value passes null for type and value, which removes the key, so the stream no
        // longer has a target of its own.
        if (pw_metadata* metadata = defaults_ ? defaults_->metadata() : nullptr)
            pw_metadata_set_property(metadata, subject, "target.object", value.empty() ? nullptr : "Spa:String",
                                     value.empty() ? nullptr : value.c_str());
        pw_thread_loop_unlock(loop_);
    }

    // Leaves the loop thread running for a following createSink(). A second call finds null
    // pointers and destroys nothing twice.
    void destroy() override {
        if (!loop_) return;
        pw_thread_loop_lock(loop_);
        // The guard was attached to the core that belongs to capture_, so it has to go while that
        // stream still exists.
        defaults_.reset();
        if (playback_) pw_stream_destroy(playback_);
        if (capture_) pw_stream_destroy(capture_);
        playback_ = capture_ = nullptr;
        pw_thread_loop_unlock(loop_);
        // Cleared after the streams are gone, so an id stored by a state callback during their
        // destruction does not remain.
        sinkNode_.store(SPA_ID_INVALID);
        playbackNode_.store(SPA_ID_INVALID);
    }

private:
    static std::optional<std::uint32_t> id(const std::atomic<std::uint32_t>& v) {
        auto i = v.load();
        // Both values mean that the server has given no node id yet; connect() keeps waiting until
        // each stream has a real one.
        if (i == SPA_ID_INVALID || i == 0) return std::nullopt;
        return i;
    }

    static void onCaptureParam(void* data, std::uint32_t id, const spa_pod* param) {
        auto* self = static_cast<PipeWireRouteStreams*>(data);
        // Other params, such as buffers or properties, come through the same callback and must not
        // overwrite the format.
        if (id != SPA_PARAM_Format) return;
        std::lock_guard guard(self->lock_);
        self->sinkFormat_ = parseFormat(param);
    }
    static void onPlaybackParam(void* data, std::uint32_t id, const spa_pod* param) {
        auto* self = static_cast<PipeWireRouteStreams*>(data);
        if (id != SPA_PARAM_Format) return;
        std::lock_guard guard(self->lock_);
        self->playbackFormat_ = parseFormat(param);
    }
    static void onCaptureState(void* data, pw_stream_state, pw_stream_state state, const char*) {
        auto* self = static_cast<PipeWireRouteStreams*>(data);
        // The pointer is still null if a state change arrives before newStream() has returned. The
        // id is read again at each change, because the server assigns it while the stream
        // connects.
        if (self->capture_) self->sinkNode_.store(pw_stream_get_node_id(self->capture_));
        if (state == PW_STREAM_STATE_ERROR) self->failed_.store(true);
    }
    static void onPlaybackState(void* data, pw_stream_state, pw_stream_state state, const char*) {
        auto* self = static_cast<PipeWireRouteStreams*>(data);
        if (self->playback_) self->playbackNode_.store(pw_stream_get_node_id(self->playback_));
        self->playbackState_.store(state);
        if (state == PW_STREAM_STATE_ERROR) self->failed_.store(true);
    }

    // The sink's cycle only hands over to the playback side, which takes both buffers.
    static void onCaptureProcess(void* data) {
        pipewire::processRealtime();
        auto* self = static_cast<PipeWireRouteStreams*>(data);
        // Playback was connected with the trigger flag, so without this call its process callback
        // would not run. No buffer is dequeued here; the playback callback takes the sink's buffer
        // itself.
        if (self->playback_) pw_stream_trigger_process(self->playback_);
    }

    static void onPlaybackProcess(void* data) {
        pipewire::processRealtime();
        auto* self = static_cast<PipeWireRouteStreams*>(data);
        // A missing buffer on one side does not hold up the other: without input the process
        // function still gets an output block to fill, and without output the input buffer goes
        // straight back at the end.
        pw_buffer* in = self->capture_ ? pw_stream_dequeue_buffer(self->capture_) : nullptr;
        pw_buffer* out = pw_stream_dequeue_buffer(self->playback_);
        if (out) {
            AudioPlane inPlanes[maxPlanes];
            AudioPlane outPlanes[maxPlanes];
            AudioBlock inBlock{0, inPlanes, planesOf(in, inPlanes, true)};
            AudioBlock outBlock{0, outPlanes, planesOf(out, outPlanes, false)};
            // As PipeWire's loopback does: the playback side plays what the sink took in this cycle.
            outBlock.frames = out->requested > 0 ? std::uint32_t(out->requested) : 0;
            // What the sink received decides the length and replaces the requested count.
            // Interleaved stereo float takes 8 bytes a frame, also the fallback when no stride is
            // given: a chunk of 4096 bytes makes 512 frames.
            if (in && in->buffer->n_datas > 0 && in->buffer->datas[0].chunk) {
                const auto* chunk = in->buffer->datas[0].chunk;
                const std::uint32_t stride = chunk->stride > 0 ? std::uint32_t(chunk->stride) : 8;
                outBlock.frames = chunk->size / stride;
            }
            if (self->process_) self->process_(inBlock, outBlock);
            else silence(outBlock);
            for (std::size_t i = 0; i < outBlock.count; ++i) {
                spa_data& d = out->buffer->datas[i];
                if (!d.chunk) continue;
                d.chunk->offset = 0;
                // The size is what the process function or silence() left in the plane. planesOf()
                // started it at 0, so a plane nobody fills is sent as empty.
                d.chunk->size = std::uint32_t(outPlanes[i].size);
                d.chunk->stride = 4;
            }
            pw_stream_queue_buffer(self->playback_, out);
        }
        // The input goes back even when there was no output buffer; kept buffers would drain the
        // sink's pool until nothing more could be dequeued.
        if (in) pw_stream_queue_buffer(self->capture_, in);
    }

    std::chrono::milliseconds limit_;
    std::string name_, group_;
    pw_thread_loop* loop_ = nullptr;
    pw_stream* capture_ = nullptr;
    pw_stream* playback_ = nullptr;
    std::unique_ptr<pipewire::DefaultsGuard> defaults_;
    pw_stream_events captureEvents_{}, playbackEvents_{};
    RouteProcess process_;
    // Guards the two formats, which are too large to be atomics. They are written on the loop
    // thread and read by callers such as the wait in connect().
    mutable std::mutex lock_;
    std::optional<RouteFormat> sinkFormat_, playbackFormat_;
    std::atomic<std::uint32_t> sinkNode_{SPA_ID_INVALID}, playbackNode_{SPA_ID_INVALID};
    std::atomic<int> playbackState_{PW_STREAM_STATE_UNCONNECTED};
    std::atomic<bool> failed_{false};
};

}  // namespace

std::unique_ptr<RouteStreams> PipeWireAudio::playbackRoute() { return std::make_unique<PipeWireRouteStreams>(limit_); }

namespace {

// State of one metadata write. The loop has no thread: callbacks run inside run(), on the caller's
// thread, so plain flags are enough. The listeners keep this object's address, so it must stay in
// place while they are attached.
struct MetadataWriter {
    pw_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    pw_metadata* metadata = nullptr;
    spa_hook coreListener{}, registryListener{};
    int pending = -1;
    bool done = false, failed = false;

    // Takes down in reverse order of creation and skips what was never made, so setStreamTarget()
    // can throw at any step. Hooks are removed before the objects they listen to.
    ~MetadataWriter() {
        if (metadata) pw_proxy_destroy(reinterpret_cast<pw_proxy*>(metadata));
        if (registry) {
            spa_hook_remove(&registryListener);
            pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
        }
        if (core) {
            spa_hook_remove(&coreListener);
            pw_core_disconnect(core);
        }
        if (context) pw_context_destroy(context);
        if (loop) pw_loop_destroy(loop);
    }

    // Iterates until `until` holds or `limit` passes.
    bool run(const std::function<bool()>& until, std::chrono::milliseconds limit) {
        auto deadline = std::chrono::steady_clock::now() + limit;
        pw_loop_enter(loop);
        while (!until() && !failed) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // Each turn waits for what is left of the limit: after 200 of 500 ms, about 300. A
            // rest below one millisecond is cut to 0 and ends the loop.
            if (left.count() <= 0) break;
            if (int res = pw_loop_iterate(loop, int(left.count())); res < 0 && res != -EINTR) break;
        }
        pw_loop_leave(loop);
        // Asks once more, so a condition met by the last events still counts, even after an error
        // or at the deadline.
        return until();
    }
};

}  // namespace

void PipeWireAudio::setStreamTarget(std::uint32_t subject, const std::string& value) {
    pipewire::initialise();
    MetadataWriter w;
    w.loop = pw_loop_new(nullptr);
    if (!w.loop) throw Failure("PipeWire: no loop.");
    {
        std::lock_guard connecting(pipewire::connectionLock());
        w.context = pw_context_new(w.loop, pw_properties_new(PW_KEY_CONFIG_NAME, "client.conf", nullptr), 0);
        if (w.context) w.core = pw_context_connect(w.context, nullptr, 0);
    }
    if (!w.core) throw Failure("PipeWire does not answer.");
    static const pw_core_events coreEvents = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.done = [](void* data, std::uint32_t id, int seq) {
            auto* w = static_cast<MetadataWriter*>(data);
            // Matching the sequence number keeps the answer to an earlier sync from ending a later
            // wait.
            if (id == PW_ID_CORE && seq == w->pending) w->done = true;
        };
        e.error = [](void* data, std::uint32_t id, int, int, const char*) {
            if (id == PW_ID_CORE) static_cast<MetadataWriter*>(data)->failed = true;
        };
        return e;
    }();
    static const pw_registry_events registryEvents = [] {
        pw_registry_events e{};
        e.version = PW_VERSION_REGISTRY_EVENTS;
        e.global = [](void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t, const spa_dict* props) {
            auto* w = static_cast<MetadataWriter*>(data);
            // The first metadata object named "default" is kept and later ones are ignored, so one
            // proxy is bound at most.
            if (w->metadata || !type || std::strcmp(type, PW_TYPE_INTERFACE_Metadata) != 0 || !props) return;
            const char* name = spa_dict_lookup(props, PW_KEY_METADATA_NAME);
            if (name && std::strcmp(name, "default") == 0)
                w->metadata = static_cast<pw_metadata*>(
                    pw_registry_bind(w->registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, 0));
        };
        return e;
    }();
    pw_core_add_listener(w.core, &w.coreListener, &coreEvents, &w);
    w.registry = pw_core_get_registry(w.core, PW_VERSION_REGISTRY, 0);
    if (!w.registry) throw Failure("PipeWire does not answer.");
    pw_registry_add_listener(w.registry, &w.registryListener, &registryEvents, &w);
    // The server answers in order, so this sync is done after the existing globals were announced.
    // If metadata is still null then, the server has no default metadata.
    w.pending = pw_core_sync(w.core, PW_ID_CORE, 0);
    if (!w.run([&] { return w.done; }, limit_) || !w.metadata) throw Failure("PipeWire has no default metadata.");
    pw_metadata_set_property(w.metadata, subject, "target.object", value.empty() ? nullptr : "Spa:String",
                             value.empty() ? nullptr : value.c_str());
    // A round trip, so the write reached the server before the connection goes.
    w.done = false;
    // done has to be false again before this wait, or run() would return at once on the first
    // answer. Each of the two waits has the full limit_, so together they can take twice that
    // long.
    w.pending = pw_core_sync(w.core, PW_ID_CORE, 0);
    if (!w.run([&] { return w.done; }, limit_)) throw Failure("PipeWire does not answer.");
}

}  // namespace quillmar::platform
