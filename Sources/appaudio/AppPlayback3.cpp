/*
 * Routes one application's playback through a sink of our own, an effect and a chosen output
 * device. The steps build on each other: createTap() finds the clients and makes the sink,
 * createAggregate() connects the output, install() sets up the rendering, and begin() moves the
 * application's streams over. While it runs, the render callback, a watchdog and a sleep watch can
 * all mark the route broken, and a separate thread reports that once. end() must stop those
 * threads before destroy() gives the streams back and removes the sink.
 */
#include "appaudio/AppPlayback3.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <semaphore>
#include <set>
#include <thread>

#include "core/Failure.h"
#include "core/Lang.h"
#include "core/Uuid.h"
#include "platform/appicons/DesktopEntries.h"
#include "platform/audio/Audio.h"
#include "platform/audio/PlaybackRoute.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/power/Sleep.h"

namespace quillmar::appaudio {

std::string PlaybackError3::message() const {
    switch (kind_) {
    case unsupported:
        return tr2("应用混音器需要 PipeWire 0.3.64 或更高版本。", "App mixer requires PipeWire 0.3.64 or later.");
    case busy: return tr2("请先停止当前路由。", "Stop the current playback route first.");
    case source: return tr2("请让所选应用播放声音，然后刷新。", "Start audio in the selected app, then refresh.");
    case output:
        return tr2("请选择可用的立体声设备，输出使用声道 1–2。", "Select an available stereo device. Playback uses outputs 1–2.");
    case permission:
        return tr2("无法启动应用音频。请检查音频服务器是否允许访问，然后重试。",
                   "Could not start app audio. Check access to the audio server, then retry.");
    case interrupted:
        return tr2("音频路由已中断。原应用可能恢复外放，请检查耳机并重新连接。",
                   "Routing stopped. The app may resume on speakers. Check headphones before reconnecting.");
    }
    return {};
}

// The text is kept in a member so that the returned pointer outlives this call. Building it can
// throw, which must not leave a noexcept function, so an empty string stands in.
const char* PlaybackError3::what() const noexcept {
    try {
        text_ = message();
    } catch (...) {
        return "";
    }
    return text_.c_str();
}

// The sample buffer is allocated once here, the first half for left and the second for right, so
// render() needs no allocation of its own on the audio thread.
PlaybackRender3::PlaybackRender3(PlaybackEffect3 process, double rate, std::uint32_t inputCount, std::uint32_t outputWidth)
    : samples_(2 * maxFrames), process_(std::move(process)), rate_(rate), inputCount_(inputCount),
      outputWidth_(outputWidth) {}

// Checks the whole shape of both blocks before touching samples. A refusal writes silence and
// returns false, which the process callback turns into a break of the route.
bool PlaybackRender3::render(const platform::AudioBlock& in, platform::AudioBlock& out) noexcept {
    auto refuse = [&] {
        platform::silence(out);
        return false;
    };
    // An input count of 1 means interleaved stereo and 2 means planar. An output width of 1 means
    // planar; a larger one is the channel count of a single interleaved plane.
    if ((inputCount_ != 1 && inputCount_ != 2) || outputWidth_ < 1 || outputWidth_ > 128) return refuse();
    if (in.count != inputCount_ || !in.planes || !out.planes) return refuse();
    if (out.count < (outputWidth_ == 1 ? 2u : 1u)) return refuse();
    // Floats per frame within one input plane. An interleaved plane of 3840 bytes gives 3840 / (4
    // * 2) = 480 frames; the size test below then rejects planes that end within a frame.
    const std::size_t k = inputCount_ == 1 ? 2 : 1;
    const auto& tap = in.planes[0];
    // For interleaved input this is plane 0 again, and the offset k - 1 in the loop picks the
    // right channel from it.
    const auto& second = in.planes[inputCount_ - 1];
    const std::size_t n = tap.size / (4 * k);
    if (n < 1 || n > maxFrames || tap.size != n * k * 4 || !tap.data) return refuse();
    if (second.size != tap.size || !second.data) return refuse();
    if (out.frames != n) return refuse();
    // Bytes needed in an output plane: 8 interleaved channels of 480 frames take 8 * 480 * 4 =
    // 15360.
    const std::size_t outBytes = std::size_t(outputWidth_) * n * 4;
    auto& left = out.planes[0];
    auto& right = out.planes[outputWidth_ == 1 ? 1 : 0];
    if (!left.data || left.capacity < outBytes || !right.data || right.capacity < outBytes) return refuse();

    float* l = samples_.data();
    float* r = samples_.data() + maxFrames;
    for (std::size_t i = 0; i < n; ++i) {
        const float a = tap.data[i * k], b = second.data[i * k + k - 1];
        // Non-finite input becomes 0 before the effect sees it, as a single NaN could linger in a
        // filter's state.
        l[i] = std::isfinite(a) ? a : 0.0f;
        r[i] = std::isfinite(b) ? b : 0.0f;
    }
    if (process_) {
        try {
            process_(std::span<float>(l, n), std::span<float>(r, n), rate_);
        } catch (...) {
            // An exception must not reach the audio thread's caller, so a throwing effect ends as
            // silence and a refusal.
            return refuse();
        }
    }
    // The effect's output is checked again: std::clamp would let a NaN through, and samples beyond
    // full scale are cut to the range -1 to 1.
    auto clamp = [](float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; };
    // Channels past the first two would otherwise carry whatever the recycled buffer held.
    for (std::size_t c = 0; c < out.count; ++c)
        if (out.planes[c].data) std::memset(out.planes[c].data, 0, std::min(out.planes[c].capacity, outBytes));
    const std::size_t w = outputWidth_;
    for (std::size_t j = 0; j < n; ++j) {
        // In an output of 8 interleaved channels, frame 3 goes to floats 24 and 25; in a planar
        // one it goes to float 3 of planes 0 and 1.
        left.data[j * w] = clamp(l[j]);
        right.data[j * w + (w == 1 ? 0 : 1)] = clamp(r[j]);
    }
    for (std::size_t c = 0; c < out.count; ++c)
        if (out.planes[c].data) out.planes[c].size = std::min(out.planes[c].capacity, outBytes);
    return true;
}

// ---- The driver over PipeWire -----------------------------------------------------------------------

struct PlaybackHAL3::State {
    // Taken in createTap() and compared in every health check, so a client that leaves or changes
    // its identity breaks the route.
    std::map<std::uint32_t, std::int64_t> clients;  // client id → server-checked pid
    std::map<std::uint32_t, std::string> claimed;   // client id → the application id it stated
    std::string app;
    std::unique_ptr<platform::RouteStreams> streams;
    std::string output;                // O's node name
    std::uint32_t outputNode = 0;
    std::unique_ptr<PlaybackRender3> render;
    std::function<void(const std::string&)> failed;
    std::string interrupted;
    std::atomic<bool> signalled{false};  // the failure signal fired, or was cancelled by `end`
    // Counting: the render thread, the watchdog, a sleep and `end` may each release before it is taken.
    std::counting_semaphore<> pending{0};
    std::jthread signal;                 // runs the failure callback once
    std::jthread watchdog;
    std::vector<int> pidfds;
    std::unique_ptr<platform::SleepWatch> sleep;  // sleeping breaks the route: the output may not come back
    // begin() fills this and then the watchdog adds to it. It has no lock, so end() has to join
    // the watchdog before destroy() reads it.
    std::set<std::uint32_t> moved;       // stream nodes given our sink as target
    bool installed = false;

    // Real-time safe: marks the route broken; the signal thread reports it.
    void fire() noexcept { pending.release(); }
};

namespace {

int pidfdOpen(std::int64_t pid) { return int(::syscall(SYS_pidfd_open, pid_t(pid), 0)); }

// How long a start waits for the moved streams' targets to show in the graph before it gives up.
constexpr std::chrono::seconds metadataWait{5};

}  // namespace

PlaybackHAL3::PlaybackHAL3() : s_(std::make_unique<State>()) {}

PlaybackHAL3::~PlaybackHAL3() {
    // The threads use the streams and the state, so they are stopped before either goes away.
    end();
    destroy();
}

void PlaybackHAL3::createTap(const std::string& bundleID) {
    auto& system = platform::audioSystem();
    if (!system.available()) throw PlaybackError3(PlaybackError3::unsupported);
    const auto graph = system.graph();
    AppMatcher3 matcher(graph, platform::desktopEntries(), ::getpid());
    auto clients = matcher.clients(bundleID);
    if (clients.empty()) throw PlaybackError3(PlaybackError3::source);
    for (const auto* c : clients) {
        s_->clients[c->id] = c->pid;
        s_->claimed[c->id] = c->appId;
    }
    s_->app = bundleID;
    try {
        s_->streams = system.playbackRoute();
        // The random part keeps two routes apart; the fixed prefix lets sweepStaleTargets()
        // recognise targets left behind.
        sinkName_ = std::string(platform::playbackRoutePrefix) + Uuid::make().text();
        s_->streams->createSink(sinkName_, "Velun Audio");
    } catch (const Failure&) {
        throw PlaybackError3(PlaybackError3::permission);
    }
}

void PlaybackHAL3::createAggregate(const std::string& outputUID) {
    // Needs the sink from createTap(). One of our own devices is refused as an output.
    if (!s_->streams || outputUID.empty() || platform::isOwnDevice(outputUID)) throw PlaybackError3(PlaybackError3::output);
    const auto graph = platform::audioSystem().graph();
    const auto* o = graph.node(std::string_view(outputUID));
    if (!o || o->mediaClass != "Audio/Sink") throw PlaybackError3(PlaybackError3::output);
    // The device's own rate comes first, then the graph's clock, then 48000. A device that reports
    // 0 under a 44100 clock is thus opened at 44100.
    const double rate = o->rate > 0 ? o->rate : (graph.clockRate > 0 ? graph.clockRate : 48000);
    if (rate < 32'000 || rate > 192'000) throw PlaybackError3(PlaybackError3::output);
    s_->output = outputUID;
    s_->outputNode = o->id;
    rate_ = rate;
    try {
        s_->streams->connect(outputUID, rate, attempts * pause);
    } catch (const Failure&) {
        throw PlaybackError3(PlaybackError3::output);
    }
}

void PlaybackHAL3::install(const std::function<PlaybackEffect3(double rate)>& factory,
                           std::function<void(const std::string&)> failed) {
    if (!s_->streams) throw PlaybackError3(PlaybackError3::output);
    auto in = s_->streams->sinkFormat();
    auto out = s_->streams->playbackFormat();
    // Nothing here converts sample rates, so both ends must run at exactly the rate chosen in
    // createAggregate().
    if (!in || !out || !in->float32 || in->channels != 2 || in->rate != rate_ || !out->float32 || out->rate != rate_)
        throw PlaybackError3(PlaybackError3::output);
    const std::uint32_t inputCount = in->planar ? 2 : 1;
    // Zero stands for an output that cannot be used. Planar stereo gives 1, an interleaved
    // 8-channel device gives 8, and mono or more than 128 interleaved channels stay at 0.
    std::uint32_t width = 0;
    if (out->planar && out->channels >= 2) width = 1;
    else if (!out->planar && out->channels >= 2 && out->channels <= 128) width = out->channels;
    if (width == 0) throw PlaybackError3(PlaybackError3::output);
    s_->render = std::make_unique<PlaybackRender3>(factory ? factory(rate_) : PlaybackEffect3{}, rate_, inputCount, width);
    s_->failed = std::move(failed);
    // The message is built now, so the signal thread has only to pass it on.
    s_->interrupted = PlaybackError3(PlaybackError3::interrupted).message();
    State* state = s_.get();
    // Reporting has its own thread because the audio thread may only release the semaphore. The
    // callback runs on this thread, which end() joins, so it must not call end() itself but hand
    // that to another thread.
    s_->signal = std::jthread([state](std::stop_token stop) {
        while (!stop.stop_requested()) {
            if (!state->pending.try_acquire_for(std::chrono::milliseconds(100))) continue;
            // Several sources may release the semaphore for one break; the exchange lets the first
            // through and drops the rest.
            if (stop.stop_requested() || state->signalled.exchange(true)) continue;
            if (state->failed) state->failed(state->interrupted);
        }
    });
    PlaybackRender3* render = s_->render.get();
    s_->streams->setProcess([state, render](const platform::AudioBlock& in, platform::AudioBlock& out) {
        // After the signal fired the route stays silent until it is stopped.
        // The sink may have no buffer yet in the first cycles: silence, not a break.
        if (state->signalled.load(std::memory_order_relaxed) || in.count == 0) {
            platform::silence(out);
            return;
        }
        if (!render->render(in, out)) state->fire();
    });
    // begin() refuses to move any stream until this is set.
    s_->installed = true;
}

namespace {

// Health of a running route over one graph read.
bool healthy(const platform::AudioGraph& graph, const PlaybackHAL3& hal, const std::string& output,
             std::uint32_t outputNode, std::optional<std::uint32_t> playback, std::optional<std::uint32_t> sink,
             const std::map<std::uint32_t, std::int64_t>& clients, const std::map<std::uint32_t, std::string>& claimed,
             const std::set<std::uint32_t>& moved, bool targets) {
    const auto* o = graph.node(outputNode);
    // Node ids can be given out again, so the name is compared as well as the id.
    if (!o || o->name != output) return false;
    if (o->rate > 0 && o->rate != hal.rate()) return false;
    if (!playback || !sink || !graph.node(*sink) || !graph.node(*playback)) return false;
    // Both nodes can exist without being joined; without a link between them the sound would go
    // nowhere.
    if (std::none_of(graph.links.begin(), graph.links.end(),
                     [&](const auto& l) { return l.outputNode == *playback && l.inputNode == outputNode; }))
        return false;
    for (const auto& [id, pid] : clients) {
        const auto* c = graph.client(id);
        if (!c || c->pid != pid || c->appId != claimed.at(id)) return false;
    }
    // Targets are compared only once the streams have been moved; before that they still point
    // elsewhere.
    if (targets)
        for (auto node : moved) {
            if (!graph.node(node)) continue;  // a stream that ended is no break
            auto t = graph.targets.find(node);
            if (t == graph.targets.end() || t->second != hal.sinkName()) return false;
        }
    return true;
}

}  // namespace

// Takes over the application's sound in a fixed order: watch for breaks, check the route, move the
// streams, activate, then wait for the targets to appear. When a step throws, what was opened
// stays in the state for end() and destroy() to undo.
void PlaybackHAL3::begin() {
    if (!s_->installed || !s_->streams) throw PlaybackError3(PlaybackError3::output);
    auto& system = platform::audioSystem();
    State* observed = s_.get();
    s_->sleep = platform::sleepSource().watch([observed] { observed->fire(); });
    for (const auto& [id, pid] : s_->clients) {
        // A process that is already gone cannot be watched, so the start fails before any stream
        // is moved.
        int fd = pidfdOpen(pid);
        if (fd < 0) throw PlaybackError3(PlaybackError3::interrupted);
        s_->pidfds.push_back(fd);
    }
    auto check = [this](bool targets) {
        return healthy(platform::audioSystem().graph(), *this, s_->output, s_->outputNode, s_->streams->playbackNode(),
                       s_->streams->sinkNode(), s_->clients, s_->claimed, s_->moved, targets);
    };
    // Checked before the move so that a route already broken does not take the application's sound
    // away from its present output.
    if (!check(false) || s_->signalled.load()) throw PlaybackError3(PlaybackError3::interrupted);
    // The move: every stream of the application's clients goes to our sink.
    const auto graph = system.graph();
    for (const auto& n : graph.nodes)
        if (n.mediaClass == "Stream/Output/Audio" && s_->clients.contains(n.client)) s_->moved.insert(n.id);
    try {
        for (auto node : s_->moved) s_->streams->setTarget(node, sinkName_);
    } catch (const Failure&) {
        throw PlaybackError3(PlaybackError3::permission);
    }
    s_->streams->activate(true);
    // The session manager takes the targets and publishes them some round trips later, later still on a
    // busy machine: each graph read is a round trip of its own, so the reads are the wait, with a short
    // breath between them so that the wait does not keep the sound server busy with our reads.
    const auto until = std::chrono::steady_clock::now() + metadataWait;
    bool ok = check(true);
    // A break signalled meanwhile ends the wait early; otherwise it runs until the targets match
    // or five seconds have passed.
    while (!ok && !s_->signalled.load() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ok = check(true);
    }
    if (!ok || s_->signalled.load()) throw PlaybackError3(PlaybackError3::interrupted);

    State* state = s_.get();
    // From here on this thread looks for ended processes, moves streams that appear later and
    // repeats the health check once per period.
    s_->watchdog = std::jthread([this, state, check](std::stop_token stop) {
        std::vector<pollfd> fds;
        for (int fd : state->pidfds) fds.push_back({fd, POLLIN, 0});
        auto next = std::chrono::steady_clock::now() + watchdogPeriod;
        while (!stop.stop_requested()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - std::chrono::steady_clock::now());
            // Waits for an exit or the next check, at most 100 ms at a time so that a stop request
            // is soon noticed. With 250 ms left it waits 100; with 40 left, 40.
            int ready = ::poll(fds.data(), nfds_t(fds.size()), int(std::clamp<long>(left.count(), 0, 100)));
            if (stop.stop_requested()) return;
            if (ready > 0) state->fire();  // a process of the application ended
            if (std::chrono::steady_clock::now() < next) continue;
            // Counted from the planned time and not from now, so the duration of a check does not
            // push later ones back.
            next += watchdogPeriod;
            // Streams the application opened since: to our sink as well.
            const auto graph = platform::audioSystem().graph();
            for (const auto& n : graph.nodes)
                if (n.mediaClass == "Stream/Output/Audio" && state->clients.contains(n.client) &&
                    state->moved.insert(n.id).second) {
                    try {
                        // A failed move is not lost: the node is already in the set, so the check
                        // below misses its target and breaks the route if the stream still exists.
                        state->streams->setTarget(n.id, sinkName_);
                    } catch (const Failure&) {
                    }
                }
            if (!check(true) || !state->streams->streaming()) state->fire();
        }
    });
}

// The watchdog goes first, as it polls the descriptors closed below and uses the streams. Each
// step tolerates having nothing to do, so this can follow a start that failed halfway or run
// twice.
void PlaybackHAL3::end() {
    if (s_->watchdog.joinable()) {
        s_->watchdog.request_stop();
        s_->watchdog.join();
    }
    // Set before the signal thread is woken, so stopping on purpose is not reported as a break. It
    // also keeps the render callback silent from now on.
    s_->signalled.store(true);
    if (s_->signal.joinable()) {
        s_->signal.request_stop();
        // Wakes the thread at once instead of leaving it to its 100 ms wait.
        s_->pending.release();
        s_->signal.join();
    }
    s_->sleep.reset();
    for (int fd : s_->pidfds) ::close(fd);
    s_->pidfds.clear();
    if (s_->streams) s_->streams->activate(false);
}

void PlaybackHAL3::destroy() {
    // Without streams there is nothing to undo, which makes a second call harmless.
    if (!s_->streams) return;
    // Over a connection of its own with a round trip, so the keys are gone before the sink goes.
    for (auto node : s_->moved) {
        // A stream that fails here, perhaps because it has ended, must not keep the remaining ones
        // from being released.
        try {
            platform::audioSystem().setStreamTarget(node, {});
        } catch (const Failure&) {
        }
    }
    s_->moved.clear();
    s_->streams->destroy();
    s_->streams.reset();
}

void PlaybackHAL3::sweepStaleTargets() {
    auto& system = platform::audioSystem();
    if (!system.available()) return;
    const auto graph = system.graph();
    for (const auto& [subject, value] : graph.targets) {
        // Only targets that name a sink of ours that no longer exists are cleared. A route still
        // running, even in another process, has its sink in the graph and is left alone.
        if (!value.starts_with(platform::playbackRoutePrefix) || graph.node(std::string_view(value))) continue;
        try {
            system.setStreamTarget(subject, {});
        } catch (const Failure&) {
        }
    }
}

std::vector<AppEntry3> PlaybackHAL3::playingApps() {
    auto& system = platform::audioSystem();
    if (!system.available()) return {};
    const auto graph = system.graph();
    AppMatcher3 matcher(graph, platform::desktopEntries(), ::getpid());
    // Unlike the capture list, this one asks for applications with a running output stream, so a
    // silent one does not appear.
    return matcher.apps(true, processLocale());
}

}  // namespace quillmar::appaudio
