/*
 * Decodes WAV mixes and plays them on a serial worker, reporting the position to the main thread.
 * play() numbers a run and queues its work: cut the loop, decode, route, replace the current
 * player, start. check() then requeues itself through PlayerQueue::after() while that player
 * sounds. Two things end a run: player_ changing, which breaks the check() chain, and the shared
 * silenced number rising above the run's own, which drops reports already posted.
 */
#include "devices/Playback3.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cmath>
#include <cstring>

#include "core/Failure.h"
#include "devices/AudioPort3.h"
#include "platform/media/Media.h"

namespace quillmar::devices {

namespace {

constexpr const char* outputUnavailable = "系统音频输出不可用，可导出 WAV 试听";
// The words for refused audio data and for a loop that does not fit the mix.
constexpr const char* badAudio = "请使用有效的单声道或立体声音频";
constexpr const char* badLoop = "循环区间无效";

// Longest sound a player decodes: it is held in memory as 32-bit float.
constexpr double maxSoundSeconds = 3600;

// Writes the low byte first, as WAV headers need: 0x0102 becomes 02 01 00 00.
void writeU32(char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = char((v >> (8 * i)) & 0xFF);
}

}  // namespace

void onMainThread(std::function<void()> task) {
    // With an application object the task is queued even when the caller is on the main thread, so
    // it never runs inside the call.
    if (auto* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
    else
        task();
}

platform::PlayerSound decodeSound(std::span<const std::uint8_t> bytes) {
    auto reader = platform::media().open(bytes);
    const auto& info = reader->info();
    platform::PlayerSound sound;
    sound.rate = info.rate;
    sound.channels.resize(std::size_t(std::max(info.channels, 0)));
    if (sound.channels.empty()) throw Failure::invalid();
    // Memory is set aside ahead only for a stated length within the limit; otherwise the channels
    // grow as frames arrive, and the stream option holds the limit.
    if (info.frames > 0 && double(info.frames) / info.rate <= maxSoundSeconds)
        for (auto& c : sound.channels) c.reserve(std::size_t(info.frames));
    platform::StreamOptions options;
    options.maxSeconds = maxSoundSeconds;
    platform::stream(*reader, options, [&](std::span<const float* const> planes, std::size_t frames) {
        for (std::size_t c = 0; c < sound.channels.size() && c < planes.size(); ++c)
            sound.channels[c].insert(sound.channels[c].end(), planes[c], planes[c] + frames);
    });
    if (sound.frames() == 0) throw Failure::invalid();
    return sound;
}

// ---- PlayerQueue ------------------------------------------------------------------------------------

PlayerQueue::PlayerQueue(std::string label)
    : queue_(std::move(label)), timer_([this](std::stop_token stop) { wait(stop); }) {}

PlayerQueue::~PlayerQueue() {
    timer_.request_stop();
    changed_.notify_all();
    if (timer_.joinable()) timer_.join();
}

// A negative delay counts as zero. Tasks due at the same instant are kept in the order they were
// added.
void PlayerQueue::after(std::chrono::duration<double> delay, std::function<void()> task) {
    auto when = std::chrono::steady_clock::now() +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::max(delay, decltype(delay)::zero()));
    {
        std::lock_guard guard(lock_);
        later_.emplace(when, std::move(task));
    }
    changed_.notify_all();
}

// Body of the timer thread. It only hands due tasks to queue_ and never runs one itself, so
// delayed work stays serial with the rest.
void PlayerQueue::wait(std::stop_token stop) {
    std::unique_lock guard(lock_);
    while (!stop.stop_requested()) {
        if (later_.empty()) {
            changed_.wait(guard, stop, [this] { return !later_.empty(); });
            continue;
        }
        auto first = later_.begin();
        if (first->first <= std::chrono::steady_clock::now()) {
            auto task = std::move(first->second);
            later_.erase(first);
            queue_.async(std::move(task));
            continue;
        }
        auto when = first->first;
        // Wakes when the first task falls due, or sooner if one with an earlier time is added:
        // waiting for second 10, a task for second 4 must restart the wait.
        changed_.wait_until(guard, stop, when, [this, when] { return !later_.empty() && later_.begin()->first < when; });
    }
}

// ---- slice ------------------------------------------------------------------------------------------

Bytes slice(const BarLoop3& loop, const Bytes& data, const document::BeatClock3& clock) {
    const auto bars = std::int64_t(clock.bars().size());
    // Written as a difference so that first + count cannot overflow. With 8 bars and first 6, a
    // count of 2 passes and 3 is refused.
    if (loop.first < 0 || loop.count <= 0 || loop.first >= bars || bars - loop.first < loop.count)
        throw Failure::invalid();
    const auto& times = clock.times();
    // The loop's end is read from the entry after its last bar, so that index must exist too.
    if (std::int64_t(times.size()) <= loop.first + loop.count) throw Failure::invalid();

    const std::uint8_t* p = data.data();
    if (data.size() < 44 || std::memcmp(p, "RIFF", 4) != 0 || std::memcmp(p + 36, "data", 4) != 0)
        throw Failure::invalid();

    const double startSeconds = times[std::size_t(loop.first)];
    const double endSeconds = times[std::size_t(loop.first + loop.count)];
    if (!std::isfinite(startSeconds) || !std::isfinite(endSeconds)) throw Failure::invalid();
    // A frame is 4 bytes. Rounding to whole frames before multiplying keeps the cut from splitting
    // a sample or swapping the channels: 0.5 s is frame 22050, byte 88200. Offsets count from the
    // end of the header.
    const std::int64_t startByte = 4 * std::llround(startSeconds * 44100);
    const std::int64_t endByte = 4 * std::llround(endSeconds * 44100);
    if (startByte < 0 || !(startByte < endByte) || std::int64_t(data.size()) < endByte + 44) throw Failure::invalid();
    // The header's sizes are 32-bit, and the larger one counts 36 header bytes besides the audio.
    if (endByte - startByte + 36 > std::int64_t(UINT32_MAX)) throw Failure::invalid();

    std::string out(data.view().substr(0, 44));
    // A loop of 2 s holds 352800 bytes of audio, so 352836 goes here and 352800 at offset 40.
    writeU32(out.data() + 4, std::uint32_t(endByte - startByte + 36));
    writeU32(out.data() + 40, std::uint32_t(endByte - startByte));
    out.append(data.view().substr(std::size_t(44 + startByte), std::size_t(endByte - startByte)));
    return Bytes(std::move(out));
}

// ---- Playback3 --------------------------------------------------------------------------------------

struct Playback3::Run {
    std::uint64_t number = 0;
    std::shared_ptr<std::atomic<std::uint64_t>> silenced;
    // Lets check() tell whether player_ is still the one this run started.
    std::shared_ptr<platform::AudioPlayer> player;
    // Seconds added to the player's time. A loop cut from second 4 plays from 0, so player time 1
    // means second 5 of the mix.
    double offset = 0;
    document::BeatClock3 clock;
    Callback callback;
};

namespace {

std::string wording(const Failure& failure, const char* invalid) {
    if (failure.isInvalid() || failure.message().empty()) return invalid;
    return failure.message();
}

// Raises the value and never lowers it, even with several threads at once; a failed exchange
// reloads now for the next comparison. Lifting 5 to 3 leaves 5.
void lift(std::atomic<std::uint64_t>& value, std::uint64_t to) {
    std::uint64_t now = value.load();
    while (now < to && !value.compare_exchange_weak(now, to)) {
    }
}

}  // namespace

void Playback3::report(const std::shared_ptr<Run>& run, std::optional<double> beat,
                       std::optional<std::string> message) {
    if (!run->callback) return;
    onMainThread([run, beat, message = std::move(message)] {
        // Tested on delivery, not when posted, because a stop may come in between.
        if (run->number >= run->silenced->load()) run->callback(beat, message);
    });
}

Playback3::Playback3() : queue_("studio.quillmar.player") {}

Playback3::~Playback3() {
    lift(*silenced_, issued_.load() + 1);
    // Waits for the worker, so work queued earlier has finished with this object before its
    // members go.
    queue_.sync([this] {
        if (player_) player_->stop();
        player_.reset();
    });
}

void Playback3::play(Bytes data, double from, document::BeatClock3 clock, std::string device,
                     std::optional<BarLoop3> loop, Callback callback) {
    auto run = std::make_shared<Run>();
    run->number = ++issued_;
    run->silenced = silenced_;
    run->clock = std::move(clock);
    run->callback = std::move(callback);
    queue_.async([this, run, data = std::move(data), from, device = std::move(device), loop]() mutable {
        // Steps before the player is stored leave the current one alone when they fail.
        std::shared_ptr<platform::AudioPlayer> player;
        try {
            Bytes wav = data;
            if (loop) {
                try {
                    // Caught apart from the outer handler so that an unfit loop gets its own
                    // wording instead of the one for bad audio.
                    wav = slice(*loop, data, run->clock);
                } catch (const Failure& f) {
                    report(run, std::nullopt, wording(f, badLoop));
                    return;
                }
            }
            player = std::make_shared<platform::AudioPlayer>(decodeSound(wav.span()), platform::audioSystem(),
                                                             "quillmar-project-player");
            AudioPort3::route(player->stream(), device);
        } catch (const Failure& f) {
            report(run, std::nullopt, wording(f, badAudio));
            return;
        }
        if (loop) {
            player->setNumberOfLoops(-1);
            run->offset = run->clock.times()[std::size_t(loop->first)];
        } else {
            player->setCurrentTime(run->clock.seconds(from));
            run->offset = 0;
        }
        // Two mixes must never sound at once, and a replaced player could no longer be stopped.
        if (player_) player_->stop();
        // Lifts only to this run's number, so its own reports still pass, unless a stop() has
        // already gone higher.
        lift(*silenced_, run->number);  // a replaced player no longer reports
        player_ = player;
        run->player = player;
        if (!player->play()) {
            report(run, std::nullopt, std::string(outputUnavailable));
            return;
        }
        queue_.after(std::chrono::duration<double>(interval), [this, run] { check(run); });
    });
}

void Playback3::check(const std::shared_ptr<Run>& run) {
    // Stopped or replaced since the last check: the chain ends without a report.
    if (!player_ || player_ != run->player) return;
    if (player_->playing()) {
        double beat = run->clock.beat(run->offset + player_->currentTime());
        report(run, beat, std::nullopt);
        queue_.after(std::chrono::duration<double>(interval), [this, run] { check(run); });
        return;
    }
    player_.reset();
    report(run, std::nullopt, std::nullopt);
}

void Playback3::stop() {
    // After run 3 this sets 4: runs 1 to 3 fall silent and the next, numbered 4, reports again. It
    // happens at once, while the player itself stops when the worker gets there.
    lift(*silenced_, issued_.load() + 1);
    queue_.async([this] {
        if (player_) player_->stop();
        player_.reset();
    });
}

}  // namespace quillmar::devices
