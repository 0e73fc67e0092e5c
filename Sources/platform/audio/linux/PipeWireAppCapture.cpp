/*
 * Captures the sound of chosen applications through a PipeWire input stream: start brings the
 * stream up, and follow then links output ports of the given nodes to its two input ports. The
 * real-time thread copies a buffer into a ring of preallocated slots, and a delivery thread turns
 * the slot into a CapturedBlock for the callback. The loop thread meanwhile keeps state, node id
 * and format in atomics that the others read. stop takes down links, stream and delivery thread
 * but keeps the loop, so start can be called again.
 */
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>
#include <spa/param/format-utils.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <semaphore>
#include <set>
#include <thread>

#include "core/Failure.h"
#include "platform/audio/AppCapture.h"
#include "platform/audio/CaptureClock.h"
#include "platform/audio/linux/PipeWireAudio.h"
#include "platform/audio/linux/PipeWireGraph.h"
#include "platform/audio/linux/PipeWireStream.h"

namespace quillmar::platform {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t slots = 6;  // blocks in flight between the real-time thread and the delivery thread

// One ring entry. The real-time thread may write it while head_ - tail_ is below slots, and the
// delivery thread may read it once head_ has passed it and until tail_ is advanced, so neither
// needs a lock.
struct Slot {
    CapturedFormat format;
    std::int64_t time = 0;
    std::uint32_t count = 0;  // buffers the server gave (at most two are copied)
    std::array<std::uint32_t, 2> sizes{};
    std::array<std::uint32_t, 2> strides{};
    bool missing = false;
    bool truncated = false;
    std::array<std::vector<std::uint8_t>, 2> data;  // sized once, never resized on the real-time thread
};

// Our two input ports first by channel name, else by port number.
std::vector<std::uint32_t> ownPorts(const AudioGraph& graph, std::uint32_t node) {
    // Returns two ids, left then right, or an empty list, so callers test for a size of 2. The
    // pointers lead into the graph and are not kept.
    std::vector<const AudioPortInfo*> in;
    for (const auto& p : graph.ports)
        if (p.node == node && p.direction == PortDirection::in) in.push_back(&p);
    std::sort(in.begin(), in.end(), [](auto* a, auto* b) { return a->index < b->index; });
    const AudioPortInfo* left = nullptr;
    const AudioPortInfo* right = nullptr;
    for (auto* p : in) {
        if (p->channel == "FL") left = p;
        if (p->channel == "FR") right = p;
    }
    // One name without the other is not used: with port 0 as AUX0 and port 1 as FL, both sides go
    // by number, since mixing the two rules could pick port 1 twice.
    if ((!left || !right) && in.size() >= 2) {
        left = in[0];
        right = in[1];
    }
    if (!left || !right) return {};
    return {left->id, right->id};
}

// start, follow and stop read stream_ without a lock, so the owner calls them from one thread at a
// time. Changes to stream_ and links_ are made under the loop lock, which keeps the loop's
// callbacks out.
class PipeWireAppCapture final : public AppCaptureStream {
public:
    PipeWireAppCapture(std::string name, CaptureDelivery deliver, std::function<void()> broken,
                       std::chrono::milliseconds limit)
        : name_(std::move(name)), deliver_(std::move(deliver)), broken_(std::move(broken)), limit_(limit) {
        events_.version = PW_VERSION_STREAM_EVENTS;
        events_.state_changed = onStateChanged;
        events_.param_changed = onParamChanged;
        events_.process = onProcess;
        // All sample memory is allocated here, two buffers for each of the six slots, because
        // onProcess must not allocate.
        for (auto& s : ring_)
            for (auto& d : s.data) d.resize(maxCapturedBytes);
    }

    ~PipeWireAppCapture() override {
        stop();
        if (loop_) {
            pw_thread_loop_stop(loop_);
            pw_thread_loop_destroy(loop_);
        }
    }

    void start(std::chrono::milliseconds wait) override {
        if (stream_) return;
        if (!loop_) loop_ = pipewire::startThreadLoop("quillmar-appcap", "app capture thread");
        stopping_.store(false);
        reported_.store(false);
        state_.store(PW_STREAM_STATE_CONNECTING);
        // No stream exists and an earlier delivery thread has been joined, so nothing else touches
        // the ring or the clock while they are reset.
        head_.store(0);
        tail_.store(0);
        clock_.reset();
        drainer_ = std::jthread([this](std::stop_token stop) { drain(stop); });

        pw_thread_loop_lock(loop_);
        stream_ = pipewire::newStream(loop_, {"Capture", "Music", name_, {}, 0, 48000, false}, &events_, this);
        int res = -1;
        if (stream_) {
            spa_audio_info_raw info{};
            info.rate = 48000;
            info.channels = 2;
            info.position[0] = SPA_AUDIO_CHANNEL_FL;
            info.position[1] = SPA_AUDIO_CHANNEL_FR;
            res = pipewire::connectStream(stream_, PW_DIRECTION_INPUT, info, {.autoconnect = false, .planar = false});
        }
        pw_thread_loop_unlock(loop_);
        if (res < 0) {
            stop();
            throw Failure("PipeWire refused the capture stream.");
        }
        // Ready once the stream is paused with its node exported and its ports in the registry.
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            int s = state_.load();
            if (s == PW_STREAM_STATE_ERROR) break;
            if (auto n = node(); n && (s == PW_STREAM_STATE_PAUSED || s == PW_STREAM_STATE_STREAMING)) {
                if (auto graph = pipewire::readGraph(limit_, false); graph && ownPorts(*graph, *n).size() == 2) return;
            }
            std::this_thread::sleep_for(10ms);
        }
        stop();
        throw Failure("PipeWire did not make the capture stream ready.");
    }

    // Adds links for the given nodes; links made by earlier calls stay until stop. Does nothing
    // before start, and throws when the graph cannot be read.
    void follow(const std::vector<std::uint32_t>& nodes) override {
        auto own = node();
        if (!stream_ || !own) return;
        auto graph = pipewire::readGraph(limit_, false);
        if (!graph) throw Failure("PipeWire does not answer.");
        auto ports = ownPorts(*graph, *own);
        if (ports.size() != 2) return;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> wanted;
        for (std::uint32_t source : nodes) {
            if (source == *own) continue;
            std::vector<const AudioPortInfo*> outs;
            for (const auto& p : graph->ports)
                if (p.node == source && p.direction == PortDirection::out && !p.monitor) outs.push_back(&p);
            std::sort(outs.begin(), outs.end(), [](auto* a, auto* b) { return a->index < b->index; });
            for (std::size_t i = 0; i < outs.size(); ++i) {
                const auto* p = outs[i];
                // A lone port or one marked MONO feeds both sides. FL and FR go to their own side,
                // and other names go by position: AUX0 to AUX3 put 0 and 2 on the left, 1 and 3 on
                // the right.
                bool both = outs.size() == 1 || p->channel == "MONO";
                bool left = both || p->channel == "FL" || (p->channel != "FR" && i % 2 == 0);
                bool right = both || p->channel == "FR" || (p->channel != "FL" && i % 2 == 1);
                if (left) wanted.emplace_back(p->id, ports[0]);
                if (right) wanted.emplace_back(p->id, ports[1]);
            }
        }
        pw_thread_loop_lock(loop_);
        pw_core* core = stream_ ? pw_stream_get_core(stream_) : nullptr;
        for (const auto& [out, in] : wanted) {
            // linked_ remembers the port pairs already handled, so follow can be called repeatedly
            // with the same nodes without a second link for a pair.
            if (!core || !linked_.insert({out, in}).second) continue;
            auto* props = pw_properties_new(PW_KEY_OBJECT_LINGER, "false", nullptr);
            pw_properties_setf(props, PW_KEY_LINK_OUTPUT_PORT, "%u", out);
            pw_properties_setf(props, PW_KEY_LINK_INPUT_PORT, "%u", in);
            auto* proxy = static_cast<pw_proxy*>(
                pw_core_create_object(core, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, 0));
            pw_properties_free(props);
            if (proxy) links_.push_back(proxy);
        }
        pw_thread_loop_unlock(loop_);
    }

    void stop() override {
        // Reached on a repeated stop, or when start could not make a stream. In the second case
        // the delivery thread still has to end, and it notices the request after its 100 ms wait
        // at the latest.
        if (!stream_) {
            if (drainer_.joinable()) {
                drainer_.request_stop();
                drainer_.join();
            }
            return;
        }
        // Set before the stream is destroyed, since that moves it to the unconnected state and
        // broke would otherwise report the owner's own stop as a failure.
        stopping_.store(true);
        pw_thread_loop_lock(loop_);
        for (auto* link : links_) pw_proxy_destroy(link);
        links_.clear();
        linked_.clear();
        pw_stream_destroy(stream_);
        stream_ = nullptr;
        pw_thread_loop_unlock(loop_);
        node_.store(SPA_ID_INVALID);
        if (drainer_.joinable()) {
            // The request comes before the release, so the thread wakes at once, sees it and ends.
            // Blocks still in the ring are not delivered.
            drainer_.request_stop();
            filled_.release();
            drainer_.join();
        }
    }

    std::optional<std::uint32_t> node() const override {
        auto id = node_.load();
        if (id == SPA_ID_INVALID || id == 0) return std::nullopt;
        return id;
    }

private:
    void broke() {
        // stopping_ is tested first so that a change during stop does not use up the one report
        // allowed for each start.
        if (stopping_.load() || reported_.exchange(true)) return;
        if (broken_) broken_();
    }

    // Runs on the delivery thread. deliver_ may take its time, at the cost of dropped blocks once
    // the ring is full, but it must not call stop, which joins this thread.
    void drain(std::stop_token stop) {
        while (!stop.stop_requested()) {
            if (!filled_.try_acquire_for(100ms)) continue;
            std::size_t t = tail_.load(std::memory_order_relaxed);
            // A permit does not prove a block: stop releases an extra one, and permits from before
            // a restart can remain.
            if (t == head_.load(std::memory_order_acquire)) continue;
            Slot& s = ring_[t % slots];
            CapturedBlock block;
            block.format = s.format;
            block.time = s.time;
            block.missing = s.missing;
            block.truncated = s.truncated;
            for (std::uint32_t i = 0; i < s.count; ++i) {
                if (i < 2) {
                    block.buffers.emplace_back(s.data[i].begin(), s.data[i].begin() + s.sizes[i]);
                    block.strides.push_back(s.strides[i]);
                } else {
                    block.buffers.emplace_back();
                    block.strides.push_back(0);
                }
            }
            // Frees the slot for onProcess, so it must follow the copies above; s is not read
            // after this.
            tail_.store(t + 1, std::memory_order_release);
            if (!stop.stop_requested() && deliver_) deliver_(std::move(block));
        }
    }

    static void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*) {
        auto* self = static_cast<PipeWireAppCapture*>(data);
        self->state_.store(state);
        if (self->stream_) self->node_.store(pw_stream_get_node_id(self->stream_));
        if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED) self->broke();
    }

    static void onParamChanged(void* data, std::uint32_t id, const spa_pod* param) {
        auto* self = static_cast<PipeWireAppCapture*>(data);
        if (id != SPA_PARAM_Format || !param) return;
        std::uint32_t mediaType = 0, mediaSubtype = 0;
        if (spa_format_parse(param, &mediaType, &mediaSubtype) < 0) return;
        spa_audio_info_raw info{};
        if (mediaType != SPA_MEDIA_TYPE_audio || mediaSubtype != SPA_MEDIA_SUBTYPE_raw ||
            spa_format_audio_raw_parse(param, &info) < 0) {
            self->rate_.store(0);
            self->channels_.store(0);
            return;
        }
        self->rate_.store(info.rate);
        self->channels_.store(info.channels);
        self->float32_.store(info.format == SPA_AUDIO_FORMAT_F32 || info.format == SPA_AUDIO_FORMAT_F32P);
        self->planar_.store(info.format == SPA_AUDIO_FORMAT_F32P || SPA_AUDIO_FORMAT_IS_PLANAR(info.format));
    }

    static void onProcess(void* data) {
        pipewire::processRealtime();
        auto* self = static_cast<PipeWireAppCapture*>(data);
        pw_buffer* b = pw_stream_dequeue_buffer(self->stream_);
        if (!b) return;
        // head_ and tail_ grow with each block and are reduced modulo slots on use: with head 8
        // and tail 3, five blocks wait and slot 2 is written; at head 9 the next one is dropped.
        std::size_t h = self->head_.load(std::memory_order_relaxed);
        // A full ring drops the block: the delivery thread is behind, and waiting here is not allowed.
        if (h - self->tail_.load(std::memory_order_acquire) < slots) {
            Slot& s = self->ring_[h % slots];
            s.format = {double(self->rate_.load()), self->channels_.load(), self->float32_.load(), self->planar_.load()};
            s.count = b->buffer->n_datas;
            s.missing = false;
            s.truncated = false;
            for (std::uint32_t i = 0; i < std::min<std::uint32_t>(s.count, 2); ++i) {
                const spa_data& d = b->buffer->datas[i];
                s.sizes[i] = 0;
                s.strides[i] = 0;
                if (!d.data || !d.chunk) {
                    s.missing = true;
                    continue;
                }
                // Offset and size are cut to the buffer's memory: with maxsize 8192, offset 1024
                // and size 8000, 7168 bytes are copied. Clamping the offset first keeps the
                // subtraction from wrapping.
                std::uint32_t offset = std::min(d.chunk->offset, d.maxsize);
                std::uint32_t size = std::min(d.chunk->size, d.maxsize - offset);
                if (size > maxCapturedBytes) {
                    s.truncated = true;
                    size = std::uint32_t(maxCapturedBytes);
                }
                std::memcpy(s.data[i].data(), static_cast<const std::uint8_t*>(d.data) + offset, size);
                s.sizes[i] = size;
                s.strides[i] = std::uint32_t(d.chunk->stride);
            }
            std::uint32_t frames = 0;
            // Interleaved float stereo has a stride of 8, so 8192 bytes make 1024 frames. Without
            // a stride the count stays 0.
            if (s.count > 0 && s.strides[0] > 0) frames = s.sizes[0] / s.strides[0];
            const double rate = double(self->rate_.load(std::memory_order_relaxed));
            const auto measured = pipewire::captureTime(self->stream_, frames, rate);
            s.time = self->clock_.stamp(measured.first, frames, rate, measured.position);
            // Publishes the slot, so everything in it must be written before; the release pairs
            // with the acquire in drain.
            self->head_.store(h + 1, std::memory_order_release);
            self->filled_.release();
        }
        pw_stream_queue_buffer(self->stream_, b);
    }


    std::string name_;
    CaptureDelivery deliver_;
    std::function<void()> broken_;
    std::chrono::milliseconds limit_;
    pw_stream_events events_{};
    pw_thread_loop* loop_ = nullptr;
    pw_stream* stream_ = nullptr;
    std::vector<pw_proxy*> links_;
    std::set<std::pair<std::uint32_t, std::uint32_t>> linked_;
    std::atomic<int> state_{PW_STREAM_STATE_UNCONNECTED};
    std::atomic<std::uint32_t> node_{SPA_ID_INVALID};
    std::atomic<bool> stopping_{false};
    std::atomic<bool> reported_{false};
    std::atomic<std::uint32_t> rate_{0};
    CaptureClock clock_;  // the real-time thread's; reset only while no stream is connected
    std::atomic<std::uint32_t> channels_{0};
    std::atomic<bool> float32_{false};
    std::atomic<bool> planar_{false};
    std::array<Slot, slots> ring_;
    std::atomic<std::size_t> head_{0};
    std::atomic<std::size_t> tail_{0};
    std::counting_semaphore<1 << 20> filled_{0};
    std::jthread drainer_;
};

}  // namespace

// Nothing is connected yet: the stream appears in the graph with start. An empty name is refused
// as invalid.
std::unique_ptr<AppCaptureStream> PipeWireAudio::appCapture(std::string name, CaptureDelivery deliver,
                                                            std::function<void()> broken) {
    if (name.empty()) throw Failure::invalid();
    return std::make_unique<PipeWireAppCapture>(std::move(name), std::move(deliver), std::move(broken), limit_);
}

}  // namespace quillmar::platform
