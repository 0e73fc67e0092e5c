/*
 * Drives the review of a transcribed passage: it detects the notes on a worker, lets the user step
 * through and correct them, plays either the recording or the notes, and inserts the result.
 * Workers get copies of their input and post the outcome back to the main thread, where the
 * panel's state is changed. Late outcomes are dropped by two guards: the stop token for a
 * detection, and the audition number for a preview, which stop() resets to 0. Stepping, tapping
 * and correcting end a running preview first and then announce the change through touch().
 */
#include "transcription/AudioScorePanel3.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "devices/Preview3.h"
#include "frame/StudioLanguage.h"

namespace quillmar::transcription {

namespace {

constexpr float previewLevel = 0.7f;

// The default player. It passes the calls on to a preview device that it owns, so destroying the
// player also ends the device object.
class PreviewPlayer final : public ScorePlayer {
public:
    void run(Bytes data, double from, double length, float level, std::string device, Ready ready) override {
        preview_.run(std::move(data), from, length, level, std::move(device), {}, std::move(ready));
    }
    void stop() override { preview_.stop(); }

private:
    devices::Preview3 preview_;
};

// std::to_chars ignores the locale, so the decimal sign is a point in either language; 1.5 gives
// "1.50".
std::string fixed2(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return std::string(buffer, result.ptr);
}

// Runs `work` on the main thread if the panel still exists then.
template <typename Work>
void post(QPointer<AudioScorePanel3> panel, Work work) {
    // Queued on the application object rather than on the panel, so the guarded pointer is tested
    // on the main thread, right before the work runs, and never on the worker.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [panel, work = std::move(work)]() mutable {
            if (panel) work(*panel);
        },
        Qt::QueuedConnection);
}

}  // namespace

// Pitches 60 to 64 with one spare row on each side give 7 rows from 59 to 65. At a height of 140
// each row is 20 high, and pitch 60 lies at 20 × 5 + 0.5 = 100.5, counted from the top.
RollGeometry RollGeometry::make(const std::vector<Event>& events, std::int64_t index, double width, double height,
                                double passage) {
    RollGeometry g;
    // Used when there are no notes: rows 59 to 61 are shown. With the spare rows there are at
    // least three, so the height is never divided by zero.
    int lowest = 60, highest = 60;
    if (!events.empty()) {
        const auto [lo, hi] = std::minmax_element(events.begin(), events.end(),
                                                  [](const Event& a, const Event& b) { return a.pitch < b.pitch; });
        lowest = lo->pitch;
        highest = hi->pitch;
    }
    g.bottom = lowest - 1;
    g.top = highest + 1;
    const int rows = g.top - g.bottom + 1;
    g.rowHeight = height / rows;
    for (int p = g.bottom; p <= g.top; ++p)
        if (black(p)) g.bands.push_back({g.rowHeight * (g.top - p), g.rowHeight});
    // Pixels per second; a passage without length puts all notes at 0 instead of dividing by zero.
    const double scale = passage > 0 ? width / passage : 0;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        Box box;
        box.x = e.start * scale;
        box.y = g.rowHeight * (g.top - e.pitch) + 0.5;
        // One pixel is left free between neighbours, but a note never gets thinner than one. At 50
        // pixels per second a half-second note is 24 wide, too narrow for a name.
        box.width = std::max(e.duration * scale - 1, 1.0);
        box.height = std::max(g.rowHeight - 1, 1.0);
        box.opacity = e.confidence < paleness ? 0.54 : 1.0;
        box.selected = static_cast<std::int64_t>(i) == index;
        if (box.width > 30 && g.rowHeight > 15) box.name = pitch(e.pitch);
        g.notes.push_back(std::move(box));
        // The label lists only the first few notes in order, so its length stays bounded for a
        // long passage.
        if (names.size() < labelNames) names.push_back(pitch(e.pitch));
    }
    for (std::size_t i = 0; i < names.size(); ++i) g.label += (i ? ", " : "") + names[i];
    return g;
}

std::string countLine(std::size_t notes, double seconds, bool english) {
    const std::string n = std::to_string(notes), s = fixed2(seconds);
    return english ? n + " notes · " + s + " s" : n + " 个音符 · " + s + " 秒";
}

const std::vector<std::int64_t>& panelVoices() {
    // Built once, on first use. Guqin is looked up by its English name, as its number is not fixed
    // here; a catalogue without it simply gives a shorter list.
    static const std::vector<std::int64_t> voices = [] {
        std::vector<std::int64_t> v{0, 1, 2, 6, 7, 8, 9, 11, 13};
        const auto& names = en();
        const auto guqin = std::find(names.begin(), names.end(), "Guqin");
        if (guqin != names.end()) v.push_back(guqin - names.begin());
        return v;
    }();
    return voices;
}

AudioScorePanel3::AudioScorePanel3(desk::Desk3& desk, AudioSelection3 selection, Services services, QObject* parent)
    : QObject(parent), desk_(desk), selection_(std::move(selection)), services_(std::move(services)) {
    // A service left empty gets its real implementation here, so the calls further down need no
    // test for an empty function.
    if (!services_.detect)
        services_.detect = [](const AudioSelection3& s, std::stop_token stop) { return s.detect(std::move(stop)); };
    if (!services_.render)
        services_.render = [](const AudioSelection3& s, const MelodyReview3& review, std::int64_t instrument,
                              std::stop_token stop) { return s.preview(review, instrument, std::move(stop)); };
    if (!services_.player) services_.player = [] { return std::make_unique<PreviewPlayer>(); };
    if (!services_.after)
        services_.after = [this](double seconds, std::function<void()> done) {
            // The panel is the timer's context object, so Qt drops the callback when the panel is
            // destroyed first.
            QTimer::singleShot(std::chrono::milliseconds(std::llround(std::max(seconds, 0.0) * 1000)),
                               Qt::PreciseTimer, this, std::move(done));
        };
    connect(&desk_, &desk::Desk3::stopAudition, this, &AudioScorePanel3::stop);
    // Voice names and the message follow the language switch.
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, &AudioScorePanel3::touch);
}

AudioScorePanel3::~AudioScorePanel3() {
    // Both running jobs are asked to stop before the threads are joined, or closing would wait for
    // a full detection. Renders of earlier previews got their request in stop().
    detection_.request_stop();
    render_.request_stop();
    if (player_) player_->stop();
    // The workers hold copies of what they read and post back through a guarded pointer; they are
    // joined here once they see their stop.
}

QString AudioScorePanel3::errorText() const {
    const QString text = QString::fromStdString(error_);
    return frame::StudioLanguage::shared().label(text, Lang::english());
}

QString AudioScorePanel3::position() const {
    return QString::number(review_.index + 1) + QStringLiteral(" / ") + QString::number(review_.events.size());
}

QString AudioScorePanel3::selectedName() const {
    return review_.valid() ? QString::fromStdString(pitch(review_.events[review_.index].pitch)) : QString();
}

// Numbers outside the catalogue are ignored, which keeps instrument_ usable as an index elsewhere.
// A running preview ends, since it still plays the old voice.
void AudioScorePanel3::setInstrument(int instrument) {
    if (instrument == instrument_ || instrument < 0 || instrument >= static_cast<int>(cn().size())) return;
    stop();
    instrument_ = instrument;
    touch();
}

bool AudioScorePanel3::canPrevious() const { return review_.valid() && review_.index != 0; }
bool AudioScorePanel3::canNext() const {
    return review_.valid() && review_.index + 1 != static_cast<std::int64_t>(review_.events.size());
}
// Strict comparison: a note already on the lowest pitch cannot go down, which agrees with the
// limit in adjust().
bool AudioScorePanel3::canLower() const {
    return review_.valid() && review_.events[review_.index].pitch > low()[instrument_];
}
bool AudioScorePanel3::canRaise() const {
    return review_.valid() && review_.events[review_.index].pitch < high()[instrument_];
}

QVariantList AudioScorePanel3::voices() const {
    const bool english = Lang::english();
    QVariantList list;
    for (const std::int64_t v : panelVoices()) {
        // Without notes the test holds for each voice, so all are enabled until a detection has
        // delivered; covers() answers the opposite for an empty list.
        const bool fits = std::all_of(review_.events.begin(), review_.events.end(), [&](const Event& e) {
            return e.pitch >= low()[v] && e.pitch <= high()[v];
        });
        list.push_back(QVariantMap{{QStringLiteral("index"), static_cast<int>(v)},
                                   {QStringLiteral("name"), QString::fromStdString(english ? en()[v] : cn()[v])},
                                   {QStringLiteral("enabled"), fits}});
    }
    return list;
}

// Computed anew from the review on each call; nothing is cached, so a caller asks again after a
// change or a new size.
QVariantMap AudioScorePanel3::roll(double width, double height) const {
    const RollGeometry g = RollGeometry::make(review_.events, review_.index, width, height, passage());
    QVariantList bands, notes;
    for (const auto& b : g.bands) bands.push_back(QVariantMap{{"y", b.y}, {"height", b.height}});
    for (const auto& n : g.notes)
        notes.push_back(QVariantMap{{"x", n.x},
                                    {"y", n.y},
                                    {"width", n.width},
                                    {"height", n.height},
                                    {"opacity", n.opacity},
                                    {"selected", n.selected},
                                    {"name", QString::fromStdString(n.name)}});
    return {{"bands", bands}, {"notes", notes}, {"label", QString::fromStdString(g.label)}};
}

QString AudioScorePanel3::countText(bool english) const {
    return QString::fromStdString(countLine(review_.events.size(), passage(), english));
}

void AudioScorePanel3::appear() {
    // A host may make the view again over the same panel: a detection stopped by the view that went
    // starts afresh, a running or finished one is kept.
    if (!loading_ || detecting_) return;
    detecting_ = true;
    // A stop request cannot be taken back, so each detection needs its own source.
    detection_ = std::stop_source{};
    const std::stop_token token = detection_.get_token();
    QPointer<AudioScorePanel3> self(this);
    // The detection function and the selection are copied into the thread, which therefore never
    // reads a member of the panel.
    workers_.emplace_back([self, token, detect = services_.detect, selection = selection_] {
        std::vector<Event> found;
        std::exception_ptr failure;
        // An exception leaving the thread function would end the program; it is carried to the
        // main thread and reported there.
        try {
            found = detect(selection, token);
        } catch (...) {
            failure = std::current_exception();
        }
        if (token.stop_requested()) return;  // closed: nothing is posted
        post(self, [token, found = std::move(found), failure](AudioScorePanel3& panel) mutable {
            if (token.stop_requested()) return;  // closed meanwhile: the result is dropped
            panel.detecting_ = false;
            if (failure) {
                panel.fail(failure);
            } else {
                // Copied first and moved second, so both lists start out equal and reset() has a
                // form to return to.
                panel.review_.detected = found;
                panel.review_.events = std::move(found);
                panel.review_.index = 0;
            }
            // Also cleared after a failure, so a later appear() does not repeat a detection that
            // has already given its answer.
            panel.loading_ = false;
            panel.touch();
        });
    });
}

// Clearing detecting_ while loading_ is still set is what lets the next appear() start again.
// After a finished detection loading_ is false and the result stays.
void AudioScorePanel3::disappear() {
    stop();
    detection_.request_stop();
    detecting_ = false;
}

// An index outside the list is ignored, so previous() on the first note and next() on the last
// keep the selection.
void AudioScorePanel3::select(std::int64_t index) {
    if (index >= 0 && index < static_cast<std::int64_t>(review_.events.size())) review_.index = index;
}

void AudioScorePanel3::previous() {
    stop();
    error_.clear();
    select(review_.index - 1);
    touch();
}

void AudioScorePanel3::next() {
    stop();
    error_.clear();
    select(review_.index + 1);
    touch();
}

void AudioScorePanel3::semitone(int step) {
    stop();
    error_.clear();
    review_.adjust(step, instrument_);
    touch();
}

void AudioScorePanel3::reset() {
    stop();
    error_.clear();
    if (review_.corrected()) {
        review_.events[review_.index] = review_.detected[review_.index];
        const int p = review_.events[review_.index].pitch;
        // The detected pitch may lie outside the range of the voice chosen since; the panel then
        // goes back to instrument 0.
        if (p < low()[instrument_] || p > high()[instrument_]) instrument_ = 0;
    }
    touch();
}

void AudioScorePanel3::tap(double x, double width) {
    stop();
    error_.clear();
    // A tap at 150 in a 600-wide view of a 12-second passage means 3 s. The lower bound of 1 keeps
    // a view without width from dividing by zero.
    review_.pick(x / std::max(width, 1.0) * passage());
    touch();
}

void AudioScorePanel3::play(bool notes) {
    // Remembered before stop() clears it. Pressing the same button again only stops, while the
    // other button goes on to start its own preview.
    const std::optional<bool> was = playing_;
    stop();
    if (was && *was == notes) return;  // the running preview's button stops it

    error_.clear();
    playing_ = notes;
    player_ = services_.player();
    ScorePlayer* player = player_.get();
    // A fresh number for each preview; callbacks carry it along and do nothing once audition_
    // holds another one.
    const std::uint64_t audition = ++auditions_;
    audition_ = audition;
    const auto [lower, upper] = review_.window(passage());
    const double length = upper - lower;
    touch();

    if (!notes) {
        // The recording needs no rendering and starts at once. The position counts from the start
        // of the stored audio: offset 1, left 0.5 and a window from 2 s give 3.5 s.
        start(player, audition, selection_.clip.audio, selection_.clip.offset + selection_.left + lower, length);
        return;
    }
    render_ = std::stop_source{};
    const std::stop_token token = render_.get_token();
    QPointer<AudioScorePanel3> self(this);
    // The player's address only travels through the worker and is not used there. It may be out of
    // date on return, so the audition number is tested before anything else.
    workers_.emplace_back([self, token, render = services_.render, selection = selection_, review = review_,
                           instrument = instrument_, player, audition, length] {
        Bytes wav;
        std::exception_ptr failure;
        try {
            wav = render(selection, review, instrument, token);
        } catch (...) {
            failure = std::current_exception();
        }
        post(self, [wav, failure, player, audition, length](AudioScorePanel3& panel) {
            if (panel.audition_ != audition) return;  // stopped or replaced meanwhile
            if (failure) {
                // The error is set before stop(), whose touch() then announces both the message
                // and the end of the preview.
                panel.fail(failure);
                panel.stop();
                return;
            }
            panel.start(player, audition, wav, 0, length);
        });
    });
}

void AudioScorePanel3::start(ScorePlayer* player, std::uint64_t audition, Bytes data, double from, double length) {
    // Tested again because play() calls touch() just before, and a listener may have stopped or
    // replaced the preview in response.
    if (audition_ != audition || player_.get() != player) return;
    QPointer<AudioScorePanel3> self(this);
    player->run(std::move(data), from, length, previewLevel, desk_.device(),
                [self, audition, length](std::optional<std::string> message) {
                    if (self) self->ready(audition, length, std::move(message));
                });
}

// Without a message the playback counts as started, and the end timer runs from this report, not
// from the button press, so rendering and opening the device do not shorten it.
void AudioScorePanel3::ready(std::uint64_t audition, double length, std::optional<std::string> message) {
    if (audition_ != audition) return;  // a report of a stopped or replaced preview
    if (message) {
        error_ = *message;
        stop();
        return;
    }
    QPointer<AudioScorePanel3> self(this);
    services_.after(length, [self, audition] {
        // The number is compared once more, so the timer of an earlier preview cannot cut off a
        // later one.
        if (self && self->audition_ == audition) self->stop();
    });
}

// May be called at any time and repeatedly: when nothing was active no change is announced.
void AudioScorePanel3::stop() {
    render_.request_stop();
    const bool had = audition_ != 0 || player_ || playing_;
    // Reset before the player is stopped, so a report that arrives while it shuts down is already
    // out of date.
    audition_ = 0;
    if (player_) {
        player_->stop();
        player_.reset();
    }
    playing_.reset();
    if (had) touch();
}

// On failure the panel stays open with its notes and shows the message; it asks to be dismissed
// only when the insertion returns without an exception.
void AudioScorePanel3::add() {
    stop();
    try {
        selection_.insert(review_.events, instrument_, desk_);
    } catch (...) {
        fail(std::current_exception());
        touch();
        return;
    }
    emit dismissed();
}

void AudioScorePanel3::cancel() {
    disappear();
    emit dismissed();
}

// The exception is rethrown just to learn its type. A cancellation is no error for the user and
// leaves the text as it is; anything else is described in the interface language.
void AudioScorePanel3::fail(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const Failure& f) {
        if (f.isCancelled()) return;
    } catch (...) {
    }
    error_ = describeFailure(error, Lang::english());
}

// The rising number gives readers a value that differs after each change, next to the signal
// itself.
void AudioScorePanel3::touch() {
    ++revision_;
    emit changed();
}

}  // namespace quillmar::transcription
