/*
 * Helpers for setting up and running this program's PipeWire streams. A caller starts a thread
 * loop, makes a stream on it with newStream() while holding the loop's lock, then negotiates
 * 32-bit float through connectStream(). From then on the stream's process callback can raise its
 * thread's priority and ask when a captured block began.
 */
#include "platform/audio/linux/PipeWireStream.h"

#include <spa/param/audio/format-utils.h>
#include <spa/param/audio/type-info.h>

#include <pthread.h>
#include <sched.h>

#include <cmath>
#include <mutex>

#include "core/Failure.h"
#include "platform/audio/linux/PipeWireGraph.h"

namespace quillmar::platform::pipewire {

std::uint32_t channelId(std::string_view name) {
    // The table's names are full paths such as "Spa:Enum:AudioChannel:FL", so the part after the
    // last colon is compared. An entry with a null name ends the table.
    for (const spa_type_info* t = spa_type_audio_channel; t->name; ++t) {
        std::string_view full(t->name);
        auto colon = full.rfind(':');
        if (colon != std::string_view::npos && full.substr(colon + 1) == name) return t->type;
    }
    return SPA_AUDIO_CHANNEL_UNKNOWN;
}

pw_thread_loop* startThreadLoop(const char* name, const char* what) {
    pw_thread_loop* loop = pw_thread_loop_new(name, nullptr);
    if (!loop || pw_thread_loop_start(loop) < 0) {
        if (loop) pw_thread_loop_destroy(loop);
        throw Failure(std::string("PipeWire: cannot start the ") + what);
    }
    return loop;
}

pw_stream* newStream(pw_thread_loop* loop, const StreamProperties& p, const pw_stream_events* events, void* data,
                     const ExtraProperties& extra) {
    auto* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, p.category, PW_KEY_MEDIA_ROLE,
                                    p.role, PW_KEY_APP_NAME, "Quillmar", nullptr);
    pw_properties_set(props, PW_KEY_APP_ID, streamAppId().c_str());
    pw_properties_set(props, PW_KEY_NODE_NAME, p.name.c_str());
    pw_properties_set(props, PW_KEY_MEDIA_NAME, p.name.c_str());
    // Written as a fraction of a second: 256 frames at 48000 give "256/48000".
    if (p.latency > 0)
        pw_properties_setf(props, PW_KEY_NODE_LATENCY, "%u/%u", unsigned(p.latency), unsigned(std::lround(p.rate)));
    if (p.captureSink) pw_properties_set(props, PW_KEY_STREAM_CAPTURE_SINK, "true");
    if (!p.target.empty()) {
        pw_properties_set(props, PW_KEY_TARGET_OBJECT, p.target.c_str());
        pw_properties_set(props, PW_KEY_NODE_DONT_RECONNECT, "true");
    }
    for (const auto& [key, value] : extra) pw_properties_set(props, key.c_str(), value.c_str());
    std::lock_guard connecting(connectionLock());
    // The stream takes ownership of props, so they are not freed here, even when the result is
    // null.
    return pw_stream_new_simple(pw_thread_loop_get_loop(loop), p.name.c_str(), props, events, data);
}

int connectStream(pw_stream* stream, pw_direction direction, spa_audio_info_raw info, ConnectOptions options) {
    info.format = options.planar ? SPA_AUDIO_FORMAT_F32P : SPA_AUDIO_FORMAT_F32;
    std::uint8_t buffer[1024];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    auto flags = pw_stream_flags(PW_STREAM_FLAG_MAP_BUFFERS | PW_STREAM_FLAG_RT_PROCESS |
                                 (options.autoconnect ? PW_STREAM_FLAG_AUTOCONNECT : 0) |
                                 (options.trigger ? PW_STREAM_FLAG_TRIGGER : 0));
    return pw_stream_connect(stream, direction, PW_ID_ANY, flags, params, 1);
}

void processRealtime() noexcept {
    // The priority PipeWire's own real-time clients take. Refused without the right to it (no rtkit, no
    // CAP_SYS_NICE, a real-time limit of 0): the thread then goes on at normal priority, asked only once.
    constexpr int priority = 88;
    // Kept per thread, since each connection has its own data thread and each of them has to ask
    // for itself.
    thread_local bool asked = false;
    if (asked) return;
    asked = true;
    sched_param param{};
    param.sched_priority = priority;
    // The result is ignored, as a refusal leaves the thread as it was. The reset flag keeps child
    // processes from inheriting the real-time priority.
    pthread_setschedparam(pthread_self(), SCHED_FIFO | SCHED_RESET_ON_FORK, &param);
}

// The graph cycle that delivers a block starts when the driver has its last frame; the device's own delay
// and the block's length lie before that.
CaptureTime captureTime(pw_stream* stream, std::uint32_t frames, double rate) noexcept {
    pw_time t{};
    // Without a valid clock reading both fields keep their defaults, 0 and -1, which stand for
    // unknown.
    if (pw_stream_get_time_n(stream, &t, sizeof(t)) < 0 || t.now <= 0) return {};
    CaptureTime out;
    double before = 0;
    if (t.rate.denom > 0) {
        // Delay and ticks count in units of t.rate. At 1/48000 a delay of 480 is 10 ms, and 96000
        // ticks put the position at 2 s.
        const double tick = double(t.rate.num) / double(t.rate.denom);
        if (t.delay > 0) before += double(t.delay) * tick;
        out.position = std::int64_t(std::llround(double(t.ticks) * tick * 1e9));
    }
    if (rate > 0) before += double(frames) / rate;
    // With that delay of 10 ms and a block of 960 frames at 48000, which lasts 20 ms, the first
    // frame lies 30 ms before t.now.
    const std::int64_t time = t.now - std::int64_t(std::llround(before * 1e9));
    out.first = time > 0 ? time : 0;
    return out;
}

}  // namespace quillmar::platform::pipewire
