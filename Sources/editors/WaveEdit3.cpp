/*
 * Holds the state of the clip editor for one part: the chosen clip, its waveform, the selection,
 * the audition and the clipboard. Choosing another clip goes through refresh to load, which reads
 * the peaks on a thread of its own and returns them to landed on the main thread. Edits never
 * touch `part_`: replace and inPlace change a copy and hand it to `apply_`, and the result comes
 * back through setPart. Selection and view are fractions of the clip, 0 … 1, turned into seconds
 * only when a tool needs them. Tools that can fail run inside attempt, which turns exceptions into
 * `errorText_`.
 */
#include "editors/WaveEdit3.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>

#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "desk/Desk3.h"
#include "devices/Preview3.h"
#include "editors/Splice3.h"
#include "frame/Language.h"

namespace quillmar::editors {

using document::Clip3;
using document::Part3;

namespace {

// On a canvas wider than this, each column covers more than one point.
constexpr std::size_t maxColumns = 4096;
constexpr std::size_t chipNameClusters = 20;
// A recording may end this much before the clip's end without a warning.
constexpr double tailSlack = 0.002;
// A selection narrower than this (a fraction of the clip) is too small to zoom into.
constexpr double narrowest = 0.00005;

// Writes a decimal point whatever the locale: 1.5 with precision 3 gives "1.500". A number too
// long for the buffer comes out as "0".
std::string fixed(double v, int precision) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, precision);
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

class PreviewPlayer final : public transcription::ScorePlayer {
public:
    void run(Bytes data, double from, double length, float level, std::string device, Ready ready) override {
        // The empty argument is the finished callback; the editor ends an audition with its own
        // timer, `stopTask_`.
        preview_.run(std::move(data), from, length, level, std::move(device), {}, std::move(ready));
    }
    void stop() override { preview_.stop(); }

private:
    devices::Preview3 preview_;
};

}  // namespace

// Each column shows the lowest and highest peak of the bins it covers. With 1024 bins over 8 s, a
// clip at offset 2 lasting 4 s, and 64 columns for the whole clip, column 32 starts at 4 s, bin
// 512, and column 33 at 4.0625 s, bin 520, so column 32 covers bins 512 to 519.
std::vector<WaveColumn3> waveColumns(const engine::Peaks3& peaks, const Clip3& clip, double viewStart,
                                     double viewEnd, double w, double h) {
    std::vector<WaveColumn3> out;
    const std::size_t n = std::min(peaks.lo.size(), peaks.hi.size());
    if (!(w > 0 && h > 0) || !(peaks.duration > 0) || n == 0) return out;
    const double mid = h / 2;
    const auto columns = static_cast<std::size_t>(std::clamp(std::floor(w), 1.0, static_cast<double>(maxColumns)));
    out.reserve(columns);
    const auto position = [&](std::size_t i) {
        const double t = clip.offset + clip.duration * (viewStart + static_cast<double>(i) / static_cast<double>(columns) *
                                                                     (viewEnd - viewStart));
        const double p = std::trunc(t / peaks.duration * static_cast<double>(n));
        // Far past the recording the bin number would overflow; anything past n caps at n anyway.
        return std::clamp(p, -1.0, static_cast<double>(n) + 1);
    };
    const auto cap = [&](double p) { return static_cast<std::size_t>(std::min(p, static_cast<double>(n))); };
    for (std::size_t i = 0; i < columns; ++i) {
        const double p0 = position(i);
        const double p1 = position(i + 1);
        const std::size_t lower = p0 < 1 ? 0 : cap(p0);
        // At least one bin is taken, so when zoomed in far, neighbouring columns share a bin
        // instead of leaving gaps. Only a column past the recording's end has lower equal to n; it
        // is skipped, so the result can be shorter than the canvas is wide.
        std::size_t upper = p1 < 1 ? std::min(lower + 1, n) : std::min(std::max(cap(p1), lower + 1), n);
        if (lower >= upper) continue;
        float lo = peaks.lo[lower];
        float hi = peaks.hi[lower];
        for (std::size_t k = lower + 1; k < upper; ++k) {
            lo = std::min(lo, peaks.lo[k]);
            hi = std::max(hi, peaks.hi[k]);
        }
        const double x = w * static_cast<double>(i) / static_cast<double>(columns);
        // y grows downwards, so the peak is subtracted from the middle: at height 100, a high of
        // 0.5 gives 25 and a low of −0.25 gives 62.5. The half point on either side keeps silence
        // visible as a thin line.
        out.push_back({x, mid - std::max(mid * hi, 0.5), mid - std::min(mid * lo, -0.5)});
    }
    return out;
}

std::vector<std::pair<double, double>> fadeEnvelope(const Clip3& clip, double viewStart, double viewEnd, double w,
                                                    double h) {
    std::vector<std::pair<double, double>> out;
    if (!(w > 0 && h > 0)) return out;
    const double mid = h / 2;
    out.reserve(101);
    for (int j = 0; j <= 100; ++j) {
        const double s = (viewStart + j / 100.0 * (viewEnd - viewStart)) * clip.duration;
        // Where the two fades overlap, the smaller factor counts, not their product. A zero fade
        // is skipped, which avoids dividing by it. One second into a 2 s fade-in k is 0.5, so at
        // height 100 the line stands at 50 − 47 * 0.5 = 26.5.
        double k = 1;
        if (clip.fadeIn > 0) k = std::min(k, s / clip.fadeIn);
        if (clip.fadeOut > 0) k = std::min(k, (clip.duration - s) / clip.fadeOut);
        out.emplace_back(w * j / 100.0, mid - (mid - 3) * k);
    }
    return out;
}

WaveEdit3::WaveEdit3(desk::Desk3& desk, Part3 part, document::BeatClock3 clock, double at, Apply apply,
                     Services services, QObject* parent)
    : QObject(parent), desk_(desk), part_(std::move(part)), clock_(std::move(clock)), at_(at),
      apply_(std::move(apply)), services_(std::move(services)) {
    // Empty services are filled in before refresh below, because load calls the reader without
    // checking it.
    if (!services_.read)
        services_.read = [](const Bytes& bytes, std::stop_token stop) {
            return engine::Peaks3::read(bytes.span(), std::move(stop));
        };
    if (!services_.player) services_.player = [] { return std::make_unique<PreviewPlayer>(); };
    stopTask_.setSingleShot(true);
    // Qt's default coarse timer may be off by about five percent, which would be heard at the end
    // of a long audition.
    stopTask_.setTimerType(Qt::PreciseTimer);
    connect(&stopTask_, &QTimer::timeout, this, [this] { stop(); });
    refresh();
}

WaveEdit3::~WaveEdit3() {
    stop();
    // The reader thread is detached and holds its own captures, so it is asked to stop but not
    // waited for. A result it still posts finds its QPointer null.
    if (reading_) reading_->request_stop();
}

// An id no longer in the part falls back to the first clip; null means the part has no clips. The
// pointer looks into `part_` and must not be kept across a setPart.
const Clip3* WaveEdit3::current() const {
    const auto& clips = *part_.clips;
    if (clips.empty()) return nullptr;
    if (selected_)
        for (const Clip3& c : clips)
            if (c.id == *selected_) return &c;
    return &clips.front();
}

void WaveEdit3::setPart(Part3 part) {
    part_ = std::move(part);
    refresh();
    emit changed();
}

void WaveEdit3::choose(const Uuid& id) {
    selected_ = id;
    refresh();
    emit changed();
}

void WaveEdit3::refresh() {
    const Clip3* clip = current();
    const std::optional<Uuid> id = clip ? std::optional(clip->id) : std::nullopt;
    // Only another clip id triggers a load, so a changed gain or fade coming back through setPart
    // keeps waveform, selection and zoom. `loadedOnce_` tells "nothing loaded yet" from "no clip",
    // as `loaded_` is empty in both.
    if (loadedOnce_ && id == loaded_) return;
    loadedOnce_ = true;
    loaded_ = id;
    load(clip);
}

void WaveEdit3::load(const Clip3* clip) {
    stop();
    a_ = 0;
    b_ = 1;
    viewStart_ = 0;
    viewEnd_ = 1;
    peaks_.reset();
    message_.clear();
    // A newer run supersedes the older one: its reader stops at its next block and its result is dropped.
    const std::uint64_t generation = ++generation_;
    if (reading_) reading_->request_stop();
    reading_.reset();
    if (!clip) return;
    message_ = "正在读取波形…";
    auto source = std::make_shared<std::stop_source>();
    reading_ = source;
    QPointer<WaveEdit3> self(this);
    const double end = clip->offset + clip->duration;
    std::thread([self, source, generation, end, read = services_.read, audio = clip->audio] {
        std::optional<engine::Peaks3> peaks;
        std::string message;
        bool cancelled = false;
        try {
            peaks = read(audio, source->get_token());
            // This is a warning only: the peaks are still delivered. For a clip ending at 6 s, a
            // recording of 5.9985 s passes, while one of 5.99 s gets the message.
            if (peaks->duration + tailSlack < end) message = "片段尾部超过素材长度";
        } catch (const Failure& f) {
            cancelled = f.isCancelled();
            message = describeFailure(f, false);
        } catch (const std::exception& e) {
            message = describeFailure(e, false);
        }
        if (cancelled || source->stop_requested()) return;
        // Posted to the application object because the editor may be gone by now. The QPointer is
        // tested on the main thread, where the editor is also destroyed, so it cannot vanish
        // between test and call.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, peaks = std::move(peaks), message = std::move(message)]() mutable {
                if (self) self->landed(generation, std::move(peaks), std::move(message));
            },
            Qt::QueuedConnection);
    }).detach();
}

void WaveEdit3::landed(std::uint64_t generation, std::optional<engine::Peaks3> peaks, std::string message) {
    // A stop request cannot recall a result already in the event queue; the generation number
    // drops it here.
    if (generation != generation_) return;
    reading_.reset();
    peaks_ = std::move(peaks);
    message_ = std::move(message);
    emit changed();
}

void WaveEdit3::clearError() {
    errorText_.clear();
    emit changed();
}

// The ends may come in either order and are held within the visible part. A tap gives two equal
// ends, an empty selection that split uses as its point.
void WaveEdit3::select(double a, double b) {
    a_ = std::clamp(std::min(a, b), viewStart_, viewEnd_);
    b_ = std::clamp(std::max(a, b), viewStart_, viewEnd_);
    emit changed();
}

void WaveEdit3::drag(double startX, double x, double w) {
    // Maps canvas points to fractions of the clip: with a view of 0.25 … 0.75 on 200 points,
    // dragging from 40 to 120 selects 0.35 … 0.55. The floor of 1 avoids dividing by a zero width.
    const double span = (viewEnd_ - viewStart_) / std::max(w, 1.0);
    select(viewStart_ + span * startX, viewStart_ + span * x);
}

// The checks in the tools throw before `apply_` is reached, so a refused edit leaves the part as
// it was. A success does not erase an earlier error; clearError does.
void WaveEdit3::attempt(const std::function<void()>& tool) {
    try {
        tool();
    } catch (const Failure& f) {
        errorText_ = describeFailure(f, Lang::english());
    } catch (const std::exception& e) {
        errorText_ = describeFailure(e, Lang::english());
    }
    emit changed();
}

// Puts `fresh` where `old` stood, or at the end of the list when `old` is null. An empty `fresh`
// just removes the clip.
void WaveEdit3::replace(const Clip3* old, std::vector<Clip3> fresh) {
    std::vector<Clip3> clips = *part_.clips;
    std::size_t at = clips.size();
    if (old) {
        auto found = std::find_if(clips.begin(), clips.end(), [&](const Clip3& c) { return c.id == old->id; });
        if (found == clips.end()) throw OpusError(tr2("片段已变更", "The clip has changed."));
        at = static_cast<std::size_t>(found - clips.begin());
    }
    // The count is taken as it will be afterwards: on a track with 512 clips a trim passes (512 −
    // 1 + 1), a split does not (512 − 1 + 2).
    if (clips.size() - (old ? 1 : 0) + fresh.size() > clipLimit)
        throw OpusError(tr2("每轨最多 512 个片段", "A track can hold up to 512 clips."));
    const std::optional<Uuid> first = fresh.empty() ? std::nullopt : std::optional(fresh.front().id);
    if (old) clips.erase(clips.begin() + static_cast<std::ptrdiff_t>(at));
    clips.insert(clips.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin(), fresh.end());
    a_ = 0;
    b_ = 1;
    viewStart_ = 0;
    viewEnd_ = 1;
    // Chosen before `apply_` runs, so that a setPart made in answer already finds the new clip and
    // loads it. After a removal the old id stays, and current falls back to the first clip.
    if (first) selected_ = first;
    Part3 copy = part_;
    copy.clips = std::move(clips);
    if (apply_) apply_(copy);
}

// Edits the chosen clip in a copy of the part. Its id stays the same, so refresh does not load the
// waveform again.
void WaveEdit3::inPlace(const std::function<void(Clip3&)>& edit) {
    const Clip3* clip = current();
    if (!clip) return;
    Part3 copy = part_;
    for (Clip3& c : copy.clips.edit())
        if (c.id == clip->id) {
            edit(c);
            break;
        }
    if (apply_) apply_(copy);
}

void WaveEdit3::stop() {
    stopTask_.stop();
    // Clearing the number makes started ignore an answer from a player that has just been let go.
    audition_ = 0;
    if (player_) {
        player_->stop();
        player_.reset();
        emit changed();
    }
}

void WaveEdit3::preview() {
    // The same command starts and stops: while an audition exists, a second call only ends it.
    if (player_) {
        stop();
        return;
    }
    stop();
    const Clip3* clip = current();
    if (!clip) return;
    const double length = (b_ - a_) * clip->duration;
    player_ = services_.player();
    const std::uint64_t audition = ++auditions_;
    // Set before run, so that started recognises the answer however soon it comes.
    audition_ = audition;
    QPointer<WaveEdit3> self(this);
    player_->run(clip->audio, clip->offset + clip->duration * a_, length,
                 static_cast<float>(std::min(clip->gain, 1.0)), std::string(),
                 [self, audition, length](std::optional<std::string> message) {
                     if (self) self->started(audition, length, std::move(message));
                 });
    emit changed();
}

void WaveEdit3::started(std::uint64_t audition, double length, std::optional<std::string> message) {
    if (audition != audition_ || !player_) return;
    if (message) {
        errorText_ = *message;
        stop();
        emit changed();
        return;
    }
    // The clock starts once playing has begun, so the time needed to prepare the audio does not
    // shorten the audition. Rounding up keeps the last fraction: 1.2345 s becomes 1235 ms.
    stopTask_.start(static_cast<int>(std::ceil(std::min(std::max(length, 0.0), longestPreview) * 1000)));
}

void WaveEdit3::transcribe() {
    stop();
    desk_.stop();
    attempt([&] {
        const Clip3* clip = current();
        if (!clip) return;
        transcription_.emplace(desk_, *clip, a_ * clip->duration, b_ * clip->duration);
    });
}

void WaveEdit3::selectAll() {
    a_ = 0;
    b_ = 1;
    viewStart_ = 0;
    viewEnd_ = 1;
    emit changed();
}

void WaveEdit3::zoomIn() {
    // The selection becomes the view. As select clamps to the view, repeated zooming only goes
    // inwards; selectAll shows the whole clip again.
    if (b_ - a_ > narrowest) {
        viewStart_ = a_;
        viewEnd_ = b_;
    }
    emit changed();
}

void WaveEdit3::trim() {
    stop();
    attempt([&] {
        const Clip3* clip = current();
        if (!clip) return;
        const double from = a_ * clip->duration;
        const double to = b_ * clip->duration;
        // The start moves by `from` so the kept audio stays at its time in the project: from a
        // clip at 10 s lasting 8 s, the selection 0.25 … 0.5 becomes a 2 s clip at 12 s.
        replace(clip, {Splice3::piece(*clip, from, to, clock_.seconds(clip->start) + from, clock_)});
    });
}

void WaveEdit3::split() {
    stop();
    attempt([&] {
        const Clip3* clip = current();
        if (!clip) return;
        // A selection starting inside the clip wins; otherwise the cursor decides. Cursor and clip
        // start are beats, and each is converted before subtracting because the tempo may change
        // between them.
        const double at = a_ > 0 && a_ < 1 ? a_ * clip->duration : clock_.seconds(at_) - clock_.seconds(clip->start);
        if (!(at > 0 && at < clip->duration))
            throw OpusError(tr2("点按波形内部或将光标移到片段中间",
                                "Tap inside the waveform or move the cursor into the clip."));
        // Removing a stretch of no length yields the two halves, with the short cut fades at the
        // new edges.
        replace(clip, Splice3::remove(*clip, at, at, clock_));
    });
}

void WaveEdit3::cut() {
    stop();
    attempt([&] {
        const Clip3* clip = current();
        if (!clip) return;
        const double from = a_ * clip->duration;
        const double to = b_ * clip->duration;
        // An empty selection would cut nothing, and a full one would leave no clip; that is the
        // task of removeClip.
        if (!(from < to && to - from < clip->duration))
            throw OpusError(tr2("请拖选要剪掉的局部区间", "Drag to select a region to cut."));
        replace(clip, Splice3::remove(*clip, from, to, clock_));
    });
}

void WaveEdit3::copy() {
    stop();
    attempt([&] {
        const Clip3* clip = current();
        if (!clip) return;
        // The place 0 has no lasting effect: paste calls piece again with the real position, which
        // also gives each pasted clip an id of its own.
        clipboard_ = Splice3::piece(*clip, a_ * clip->duration, b_ * clip->duration, 0, clock_);
    });
}

void WaveEdit3::paste(bool atEnd) {
    if (!clipboard_) return;
    stop();
    attempt([&] {
        double position = 0;
        if (atEnd) {
            // The latest end of all clips is sought, since the list need not be in order of time.
            for (const Clip3& c : *part_.clips) position = std::max(position, clock_.seconds(c.start) + c.duration);
        } else {
            position = clock_.seconds(at_);
        }
        const double end = clock_.times().empty() ? 0 : clock_.times().back();
        // Splice3::piece checks only where a clip starts, so its end is checked here. The small
        // margin lets a clip that ends exactly with the project pass despite rounding.
        if (!(position + clipboard_->duration <= end + 0.000001))
            throw OpusError(tr2("片段超过工程末端，请先增加小节", "The clip extends beyond the project. Add more bars."));
        replace(nullptr, {Splice3::piece(*clipboard_, 0, clipboard_->duration, position, clock_)});
    });
}

void WaveEdit3::moveToCursor() {
    stop();
    attempt([&] {
        const double end = clock_.beats().empty() ? 0 : clock_.beats().back();
        // Cursor and project end are compared in beats, the unit in which a clip's start is
        // stored.
        if (!(at_ >= 0 && at_ < end))
            throw OpusError(tr2("光标已在工程末端", "The cursor is at the end of the project."));
        const double at = at_;
        inPlace([at](Clip3& c) { c.start = at; });
    });
}

void WaveEdit3::toggleMute() {
    inPlace([](Clip3& c) { c.enabled = !c.enabled; });
    emit changed();
}

void WaveEdit3::removeClip() {
    stop();
    attempt([&] {
        if (const Clip3* clip = current()) replace(clip, {});
    });
}

double WaveEdit3::maximum(Field field) const {
    const Clip3* clip = current();
    if (field == Field::gain) return 4;
    if (!clip) return 0.01;
    // The floor of 0.01 keeps the range from being empty, and a stored fade longer than the clip
    // widens it so the present value still fits: a 2 s clip with a 3 s fade-in gives 3.
    return std::max({0.01, clip->duration, field == Field::fadeIn ? clip->fadeIn : clip->fadeOut});
}

// Stores the value as given; maximum supplies the upper limit. A running audition keeps the level
// it started with.
void WaveEdit3::setField(Field field, double value) {
    inPlace([&](Clip3& c) {
        switch (field) {
            case Field::gain: c.gain = value; break;
            case Field::fadeIn: c.fadeIn = value; break;
            case Field::fadeOut: c.fadeOut = value; break;
        }
    });
    emit changed();
}

std::string WaveEdit3::chip(std::size_t index, bool english) const {
    const auto& clips = *part_.clips;
    if (index >= clips.size()) return {};
    const Clip3& c = clips[index];
    const std::string name = english ? frame::label(c.name, true) : c.name;
    // The name is shortened by whole grapheme clusters, so no accent or emoji is split. The number
    // counts from 1: "1 · Voice  4.000 beats".
    return std::to_string(index + 1) + " · " + std::string(text::graphemePrefix(name, chipNameClusters)) + "  " +
           fixed(c.start, 3) + " " + (english ? "beats" : "拍");
}

std::string WaveEdit3::info(bool english) const {
    const Clip3* clip = current();
    if (!clip) return {};
    // Times are places in the recording, not in the clip: with offset 2, duration 4 and selection
    // 0.25 … 0.75 it reads "3.000 – 5.000 s  ·  Selection 2.000 s".
    return fixed(clip->offset + a_ * clip->duration, 3) + " – " + fixed(clip->offset + b_ * clip->duration, 3) +
           " s  ·  " + (english ? "Selection " : "已选 ") + fixed((b_ - a_) * clip->duration, 3) + " s";
}

}  // namespace quillmar::editors
