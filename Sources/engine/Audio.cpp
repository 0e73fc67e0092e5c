/*
 * Drives a playback stream from the mixer and falls back to a timer when the stream fails or is
 * slow to start. Stream work is queued on the worker, and start results come back to the main
 * thread as queued calls, so the flags and timers stay there. The mixer's frame counter links the
 * two modes: the heartbeat watches it for progress, and the silent clock resumes from its value.
 * The route generation tells a current start result from a stale one.
 */
#include "engine/Audio.h"

#include <QObject>
#include <QTimer>

#include <time.h>

#include <cmath>
#include <cstring>
#include <semaphore>

#include "core/Denormals.h"
#include "core/Failure.h"

namespace quillmar::engine {

namespace {

// Seconds of system uptime on the monotonic clock.
double uptime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The live stream: 44.1 kHz stereo planar float. Throws `Failure::invalid()` when the server does not answer.
std::unique_ptr<platform::OutputStream> stream(platform::AudioSystem& system, platform::AudioCallback render) {
    if (!system.available()) throw Failure::invalid();
    platform::StreamRequest request{
        .name = "Quillmar", .rate = Audio::rate, .positions = {"FL", "FR"}, .latency = Audio::latency};
    return system.output(std::move(request), std::move(render));
}

QTimer* preciseTimer(QObject* parent) {
    auto* timer = new QTimer(parent);
    timer->setTimerType(Qt::PreciseTimer);
    return timer;
}

}  // namespace

Audio::Audio(Route output, platform::AudioSystem& system, const Ensemble& set)
    : system_(&system),
      mix_(std::make_unique<Mixer>(set)),
      clock_(uptime),
      route_(std::move(output)),
      context_(std::make_unique<QObject>()),
      worker_("quillmar.device") {
    heartbeat_ = preciseTimer(context_.get());
    fallback_ = preciseTimer(context_.get());
    QObject::connect(heartbeat_, &QTimer::timeout, context_.get(), [this] { heartbeat(); });
    QObject::connect(fallback_, &QTimer::timeout, context_.get(), [this] { silentTick(); });
    // Connects the stream ahead of the first `start`; until then `live_` is false and its callback
    // outputs silence.
    worker_.async([this] { prepare(); });
}

Audio::~Audio() {
    heartbeat_->stop();
    fallback_->stop();
    // The stream is stopped and destroyed on the worker, where it is otherwise used, while the
    // mixer its callback refers to still exists.
    worker_.sync([this] {
        if (stream_) stream_->stop();
        stream_.reset();
    });
}

Audio::State Audio::state() const noexcept {
    // Starting takes precedence, so a start that outlasts `startWait` still reads as starting
    // although `fallback()` is already true.
    if (starting_) return State::starting;
    if (online_) return State::online;
    if (fallback_->isActive()) return State::silent;
    return State::idle;
}

bool Audio::fallback() const noexcept { return fallback_->isActive(); }

std::unique_ptr<platform::OutputStream> Audio::attachSource(platform::AudioSystem& system, Mixer& mixer) {
    return stream(system, [&mixer](platform::AudioBlock& block) { render(mixer, block); });
}

std::unique_ptr<platform::OutputStream> Audio::attachSource(platform::AudioSystem& system, Mixer& mixer,
                                                            const std::atomic<bool>& live) {
    return stream(system, [&mixer, &live](platform::AudioBlock& block) {
        // Pairs with the release stores in `start` and `shutdown`; the flag is read again for each
        // block.
        if (live.load(std::memory_order_acquire))
            render(mixer, block);
        else
            platform::silence(block);
    });
}

int Audio::render(Mixer& mixer, platform::AudioBlock& block) noexcept {
    const std::size_t n = block.frames;
    const std::size_t bytes = n * sizeof(float);
    bool ok = n > 0 && block.count >= 2;
    // Capacity is in bytes, not frames: a block of 512 frames needs 2048 in each of the first two
    // planes.
    for (std::size_t c = 0; ok && c < 2; ++c) ok = block.planes[c].data && block.planes[c].capacity >= bytes;
    if (!ok) {
        // Recycled buffers hold earlier audio: sending them untouched would repeat it.
        platform::silence(block);
        return refused;
    }
    DenormalGuard flush;
    mixer.fill(std::span<float>(block.planes[0].data, n), std::span<float>(block.planes[1].data, n));
    for (std::size_t c = 0; c < block.count; ++c) {
        auto& plane = block.planes[c];
        // The mixer fills two planes only, so further ones are cleared here to keep old audio out
        // of them.
        if (c >= 2 && plane.data) std::memset(plane.data, 0, std::min(plane.capacity, bytes));
        if (plane.data) plane.size = std::min(plane.capacity, bytes);
    }
    return 0;
}

void Audio::prepare() {
    if (attached_) return;
    try {
        // A stream whose routing threw is kept, so the next attempt only repeats the routing.
        if (!stream_) stream_ = attachSource(*system_, *mix_, live_);
        if (route_) route_(*stream_);
        attached_ = true;
    } catch (...) {
        // A lost output: `start` reports it through the silent clock and `onOutputChanged`.
        attached_ = false;
    }
}

void Audio::start() {
    if (online_ || starting_) return;
    starting_ = true;
    live_.store(true, std::memory_order_release);
    // Captured by value so that a `shutdown` during the start makes the result recognisably stale.
    const auto generation = routeGeneration_;
    // Shared ownership is needed because the main thread may stop waiting after 30 ms while the
    // worker can take 2 seconds before it releases the semaphore.
    auto confirmed = std::make_shared<std::binary_semaphore>(0);
    QObject* context = context_.get();
    worker_.async([this, generation, confirmed, context] {
        prepare();
        bool ok = false;
        if (attached_) {
            try {
                ok = stream_->running() || stream_->start(deviceWait);
            } catch (...) {
                ok = false;
            }
        }
        // Queued to the context's thread, since `didStart` touches timers and flags that belong
        // there. Qt drops the call if the context is destroyed first.
        QMetaObject::invokeMethod(
            context, [this, generation, ok] {
                if (routeGeneration_ == generation) didStart(ok);
            },
            Qt::QueuedConnection);
        if (ok) confirmed->release();
    });
    if (confirmed->try_acquire_for(startWait)) {
        // The stream keeps time from here. A silent clock left from a lost output would otherwise run on
        // until the result reaches the main thread, and the engine would report no output meanwhile.
        fallback_->stop();
    } else {
        useSilentClock();
    }
}

void Audio::didStart(bool ok) {
    starting_ = false;
    online_ = ok;
    heartbeat_->stop();
    if (ok) {
        fallback_->stop();
        // Baseline for the first heartbeat, which compares against it after 650 ms; later checks
        // follow every 500 ms.
        lastSeen_ = mix_->counter();
        heartbeat_->setInterval(firstHeartbeat);
        heartbeat_->start();
    } else {
        useSilentClock();
    }
    if (onOutputChanged) onOutputChanged(!ok);
}

void Audio::heartbeat() {
    heartbeat_->setInterval(heartbeatInterval);
    const auto now = mix_->counter();
    if (now == lastSeen_) {
        // The stream stopped calling back (device gone, server stopped it).
        didStart(false);
        return;
    }
    lastSeen_ = now;
}

void Audio::useSilentClock() {
    if (fallback_->isActive()) return;
    // Places the clock's origin so that it continues from the current counter: at 100 s with 88200
    // frames played, the origin is 98 s.
    silentTime_ = clock_() - double(mix_->counter()) / rate;
    silentTick();
    fallback_->start(silentInterval);
}

// Computes an absolute frame position from elapsed time, so late or missed ticks add no drift.
// With the origin at 98 s, a tick at 100.01 s gives 88641.
void Audio::silentTick() { mix_->advance(std::llround((clock_() - silentTime_) * rate)); }

void Audio::shutdown() {
    // Must change before a pending result is delivered, or `didStart` would bring the output back
    // online after the stop.
    ++routeGeneration_;
    live_.store(false, std::memory_order_release);  // silent at once, before the worker gets to the stream
    heartbeat_->stop();
    fallback_->stop();
    starting_ = false;
    online_ = false;
    // `attached_` stays true, so a later `start` reuses the stream and its routing.
    worker_.async([this] {
        if (attached_ && stream_) stream_->stop();
    });
}

void Audio::chooseOutput(std::string uid, Route configure) {
    if (uid == outputUID_) return;
    outputUID_ = std::move(uid);
    shutdown();
    // Queued behind the stop from `shutdown`. The old stream is released before the new route is
    // installed, and clearing `attached_` makes `prepare` build and bind again.
    worker_.async([this, configure = std::move(configure)]() mutable {
        stream_.reset();
        attached_ = false;
        route_ = std::move(configure);
        prepare();
    });
}

}  // namespace quillmar::engine
