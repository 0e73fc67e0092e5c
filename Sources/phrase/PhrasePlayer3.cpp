/*
 * Renders the backing of a phrase into a two-plane buffer and plays it once on a stream of its
 * own. `render` needs no player; `play` and `stop` pass their work to the serial queue, where the
 * stream is opened and closed in turn. Results come back to the main thread through `post`, which
 * drops them once `cancelled_` is set, and nothing sets that flag back. Monitored notes bypass the
 * queue and go straight into the mixer from the caller's thread.
 */
#include "phrase/PhrasePlayer3.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/Failure.h"
#include "core/HostTime.h"
#include "devices/AudioPort3.h"
#include "engine/Audio.h"
#include "engine/Render3.h"

namespace quillmar::phrase {

namespace {
// The players' one text for an output that cannot sound; the label table has its English.
constexpr const char* notReady = "音频输出未就绪";
}  // namespace

PhrasePlayer3::PhrasePlayer3(platform::AudioSystem& system)
    : system_(&system), mix_(std::make_unique<engine::Mixer>()) {}

// Shared ownership is a precondition: without it `weak_from_this()` is empty and no posted
// callback would ever run. The constructor is private, out of reach of `std::make_shared`, hence
// the plain `new`.
std::shared_ptr<PhrasePlayer3> PhrasePlayer3::make(platform::AudioSystem& system) {
    return std::shared_ptr<PhrasePlayer3>(new PhrasePlayer3(system));
}

PhrasePlayer3::~PhrasePlayer3() {
    {
        std::lock_guard guard(lock_);
        // Set before the queue is waited on, so a `play` task that has not begun returns early
        // instead of opening a stream.
        cancelled_ = true;
    }
    queue_.sync([this] {
        if (engine_) engine_->stop();
        engine_.reset();
    });
}

PhraseBuffer PhrasePlayer3::render(const document::Opus& opus, const PhraseTiming3& timing, bool countIn,
                                   std::stop_token stop) {
    const engine::Bounce3 mix = engine::Render3::bounce(opus, std::nullopt, 0, std::nullopt, {}, stop);
    const std::int64_t l = timing.startFrame(), h = timing.endFrame();
    const std::int64_t m = countIn ? timing.countFrames() : 0;
    // Keeps the copies below inside the mix: both planes must reach the end frame `h`.
    if (l < 0 || h < l || static_cast<std::int64_t>(mix.left.size()) < h ||
        static_cast<std::int64_t>(mix.right.size()) < h)
        throw Failure::invalid();
    // At a steady 120 bpm in 4/4 the count-in is 88,200 frames and the four bars are 352,800,
    // which gives 441,000.
    const std::int64_t length = m + (h - l);
    if (m < 0 || length > std::numeric_limits<std::uint32_t>::max()) throw Failure::invalid();

    auto buffer = std::make_shared<platform::ScheduledAudio>();
    buffer->planes.assign(2, std::vector<float>(static_cast<std::size_t>(length), 0.0f));
    std::copy(mix.left.begin() + l, mix.left.begin() + h, buffer->planes[0].begin() + m);
    std::copy(mix.right.begin() + l, mix.right.begin() + h, buffer->planes[1].begin() + m);

    if (countIn) {
        const document::Bar3& bar = timing.firstBar();
        const double beat = timing.beatSeconds();
        for (std::int64_t k = 0; k < bar.n; ++k) {
            const std::int64_t start = std::llround(static_cast<double>(k) * beat * phraseRate);
            // The last click is cut where the count-in ends, so it cannot overwrite the music
            // copied in from frame `m`. A count of zero or less writes nothing.
            const std::int64_t frames = std::min<std::int64_t>(1600, m - start);
            const double f = k == 0 ? 1320.0 : 880.0;
            for (std::int64_t i = 0; i < frames; ++i) {
                const double x = static_cast<double>(i);
                // The level falls by a factor of e every 240 frames, so after 1600 frames it is
                // about 0.0004 and the cut leaves hardly a step.
                const auto v = static_cast<float>(std::exp(-x / 240.0) * 0.32 *
                                                  std::sin(2.0 * std::numbers::pi * f * x / phraseRate));
                buffer->planes[0][std::size_t(start + i)] = v;
                buffer->planes[1][std::size_t(start + i)] = v;
            }
        }
    }
    return buffer;
}

bool PhrasePlayer3::cancelled() const {
    std::lock_guard guard(lock_);
    return cancelled_;
}

void PhrasePlayer3::post(std::function<void()> f) { postTo(weak_from_this(), std::move(f)); }

// Takes a weak pointer so that the stream's callback can use it without owning the player. The
// pointer is locked only when the queued call runs, so a `stop` made in between still suppresses
// `f`. Without an application object the call is dropped.
void PhrasePlayer3::postTo(std::weak_ptr<PhrasePlayer3> weak, std::function<void()> f) {
    QObject* main = QCoreApplication::instance();
    if (!main) return;
    QMetaObject::invokeMethod(
        main,
        [weak, f = std::move(f)] {
            const auto self = weak.lock();
            if (!self || self->cancelled()) return;
            f();
        },
        Qt::QueuedConnection);
}

void PhrasePlayer3::play(PhraseBuffer buffer, std::string device, bool live, Ready ready,
                         std::function<void()> finished) {
    queue_.async([this, buffer = std::move(buffer), device = std::move(device), live, ready = std::move(ready),
                  finished = std::move(finished)]() mutable {
        if (cancelled()) return;
        try {
            // Without a sound server there is no output to play on: say so, not that something was invalid.
            if (!system_->available()) throw OpusError(notReady);
            engine_ = engine::Audio::attachSource(*system_, *mix_);
            if (live) mix_->setGuitar(patch_, false);
            // A stored device is connected and checked by the route; the default one is started here.
            devices::AudioPort3::route(*engine_, device);
            if (!engine_->running() && !engine_->start(std::chrono::milliseconds(2000))) throw OpusError(notReady);
        } catch (...) {
            // Captured as a pointer because an exception cannot cross to the main thread by
            // itself. `engine_` may already be set when routing or starting failed; `stop` or the
            // destructor closes it.
            const std::exception_ptr error = std::current_exception();
            post([ready, error] { ready(std::nullopt, error); });
            return;
        }
        // Starting the stream can take up to two seconds, and `stop` may have come meanwhile; its
        // own task, queued behind this one, then closes the stream.
        if (cancelled()) return;
        // Host time counts nanoseconds, so the buffer is set 0.15 s ahead. The same value goes to
        // the stream and to `ready`, which keeps the caller's clock in line with the sound.
        const std::uint64_t start = hostTime() + lead;
        std::weak_ptr<PhrasePlayer3> weak = weak_from_this();
        engine_->schedule(buffer, start, [weak, finished] {
            // On the stream's own thread: hand on without taking a reference, which could make this
            // thread the one that destroys the player and its stream.
            postTo(weak, finished);
        });
        post([ready, start] { ready(start, nullptr); });
    });
}

void PhrasePlayer3::monitor(const PhraseRecording3::Monitor& event) {
    if (event.down()) {
        std::int64_t at = 0;
        {
            std::lock_guard guard(mix_->lock);
            at = mix_->counter();
        }
        // The length is unknown while the key is down, so the note gets 900 s at 44.1 kHz and the
        // release event shortens it.
        mix_->add(event.note(), at, heldFrames, patch_, {}, 1.0f);
        return;
    }
    std::lock_guard guard(mix_->lock);
    const std::int64_t now = mix_->counter();
    for (const auto& sound : mix_->sounds()) {
        // Drums and timpani ring out.
        if (!(sound->id == event.up()) || sound->t == 3 || sound->t == 21) continue;
        // The minimum keeps an earlier end: a sound that is already over is not stretched to the
        // present.
        sound->stop = std::min(sound->stop, now);
    }
}

// The flag is set on the caller's thread, so pending callbacks are silenced at once, while the
// stream closes later on the queue. A second call finds no engine and changes nothing.
void PhrasePlayer3::stop() {
    {
        std::lock_guard guard(lock_);
        cancelled_ = true;
    }
    queue_.async([this] {
        if (engine_) engine_->stop();
        engine_.reset();
    });
}

}  // namespace quillmar::phrase
