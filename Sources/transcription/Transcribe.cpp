/*
 * Takes the stage's input audio to notes in its song. A run decodes and analyses a copy of the
 * input on a worker thread, then posts the notes to the application's thread, where they become
 * the stage's analysis, ready to be previewed or merged. The generation number decides whether a
 * posted result may still land. target_ changes only when one does, so preview and merge use the
 * start of the run that made the notes, not the bar selected since.
 */
#include "transcription/Transcribe.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "devices/Playback3.h"
#include "engine/Audio.h"
#include "engine/Mixer.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/media/Media.h"
#include "stage/SongEdits.h"
#include "stage/Studio.h"
#include "transcription/Melody.h"

namespace quillmar::transcription {

namespace {

constexpr double outputRate = 44100;

// A chord entry stands for one bar of 16 steps, so 8 chords give 128.
std::int64_t songSteps(const Song& song) { return static_cast<std::int64_t>(song.chords.size()) * 16; }

}  // namespace

Transcribe::Transcribe(stage::Studio& studio, Services services, QObject* parent)
    : QObject(parent), studio_(studio), stage_(&studio), services_(std::move(services)) {
    // Each empty service is filled on its own, so a caller can hand in just one of them.
    if (!services_.decode)
        services_.decode = [](const Bytes& data, std::stop_token stop) { return platform::decode(data.span(), rate, stop); };
    if (!services_.player)
        services_.player = [](const Bytes& data) -> std::unique_ptr<platform::AudioPlayer> {
            try {
                return std::make_unique<platform::AudioPlayer>(devices::decodeSound(data.span()));
            } catch (const std::exception&) {
                return nullptr;  // data that does not play gives no sound and no message
            }
        };
    // The properties share one notify signal, so these stage signals are all passed on as changed.
    for (auto signal : {&stage::Studio::inputChanged, &stage::Studio::analysisChanged, &stage::Studio::songChanged,
                        &stage::Studio::offsetChanged, &stage::Studio::enModeChanged})
        connect(&studio_, signal, this, &Transcribe::changed);
}

// The jthreads join when workers_ is destroyed after this body, so destruction waits for a decoder
// still at work; asking all of them first lets them wind down side by side.
Transcribe::~Transcribe() {
    // Workers post back through a guarded pointer and stop on their own; their results are dropped, so
    // a run that never lands must not leave the stage busy.
    for (auto& w : workers_) w.request_stop();
    // Asked through the guarded pointer, since the reference studio_ dangles when the stage was
    // destroyed first.
    if (running_ && stage_) stage_->setBusy(false);
}

QObject* Transcribe::studioObject() const { return &studio_; }

bool Transcribe::hasInput() const { return studio_.input().has_value(); }
QString Transcribe::inputName() const { return QString::fromStdString(studio_.inputName()); }
bool Transcribe::hasVoice() const { return studio_.song().voice.has_value(); }
bool Transcribe::hasAnalysis() const { return !studio_.analysis().empty(); }
double Transcribe::offset() const { return studio_.offset(); }
void Transcribe::setOffset(double seconds) {
    if (std::isfinite(seconds)) studio_.setOffset(seconds);
}

QString Transcribe::resultLine(bool english) const {
    return QString::number(studio_.analysis().size()) + QStringLiteral("   ") +
           (english ? QStringLiteral("notes · bar ") : QStringLiteral("个音符 · 起始小节 ")) +
           QString::number(target_ / 16 + 1);
}

void Transcribe::analyze() {
    if (!studio_.input()) return;
    studio_.stop(true, false);
    studio_.setBusy(true);
    studio_.setAnalysis({});

    const Song& song = studio_.song();
    const std::int64_t target = static_cast<std::int64_t>(studio_.bar()) * 16;
    const double wanted = studio_.offset();
    // std::clamp would let NaN through, and the worker casts this value to an integer, so a
    // non-finite offset becomes 0.
    const double offset = std::isfinite(wanted) ? std::clamp(wanted, 0.0, latestOffset) : 0.0;
    // A sixteenth lasts 15 / bpm seconds, 0.125 at 120 bpm. Without a tempo step and count are 0,
    // and the run still lands, with no notes, which also ends the busy state.
    const double step = song.bpm > 0 ? 15.0 / static_cast<double>(song.bpm) : 0.0;
    const std::int64_t count = step > 0 ? songSteps(song) - target : 0;
    const std::uint64_t run = ++generation_;
    running_ = true;

    // Only the latest run can land, so the older ones stop.
    stopWorkers();
    QPointer<Transcribe> self(this);
    workers_.emplace_back([self, run, data = *studio_.input(), decode = services_.decode, offset, target, step,
                           count](std::stop_token stop) {
        std::vector<float> samples;
        try {
            samples = decode(data, stop);
        } catch (...) {
            samples.clear();  // audio that does not decode gives no notes
        }
        const auto skip = static_cast<std::size_t>(std::trunc(offset * rate));
        // An offset beyond the audio removes everything instead of reaching past the end; 1.5 s
        // drops 24,000 samples.
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(std::min(skip, samples.size())));
        std::vector<Note> notes = melody(samples, target, step, count, stop);
        if (stop.stop_requested()) return;  // stopped: nothing is posted
        // The steps the audio reaches, silent ones included, so that replacing also clears where
        // no note was found: 3.01 s at 0.125 s per step is 24.08, hence 25, capped at count.
        const double covered = step > 0 ? std::ceil(static_cast<double>(samples.size()) / rate / step) : 0;
        const auto span = static_cast<int>(std::max<double>(0, std::min<double>(static_cast<double>(count), covered)));
        // The application is the receiver because the view-model may be gone by now; self is
        // tested only once the call runs on the application's thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, run, target, span, notes = std::move(notes)]() mutable {
                // Only the latest run lands; it brings its own start and range.
                if (!self || run != self->generation_) return;
                stage::Studio& studio = self->studio_;
                self->running_ = false;
                self->target_ = target;
                studio.setBusy(false);
                // Read before the notes are moved away on the next line.
                const bool empty = notes.empty();
                studio.setAnalysis(std::move(notes));
                studio.setSpan(span);
                if (empty) studio.setAlert(studio.enMode() ? "No stable notes detected" : "未识别到稳定单音");
                emit self->changed();
            },
            Qt::QueuedConnection);
    });
}

// The new event list is built in full before the song is touched, so one above mostEvents leaves
// without a snapshot or a change to the song.
void Transcribe::apply(bool replace) {
    studio_.stop(true, false);
    const Song& song = studio_.song();
    const std::int64_t end = songSteps(song);
    std::vector<Note> events;
    events.reserve(song.events.size() + studio_.analysis().size());
    for (const Note& e : song.events) {
        if (replace && e.t == 0) {
            // Only track 0 is cut, over the range of the landed run: target 32 and span 24 give
            // steps 32 to 56.
            for (Note& kept : stage::cut(song, e, target_, target_ + studio_.span(), 0)) events.push_back(std::move(kept));
        } else {
            events.push_back(e);
        }
    }
    for (const Note& note : studio_.analysis()) {
        // A note that would pass the song's end is left out whole, not shortened: in 4 bars, start
        // 62 with length 3 ends at 65, beyond 64.
        if (note.s + note.d > end) continue;
        // A note already there with the same pitch and start wins and keeps its own length.
        const bool twin = std::any_of(events.begin(), events.end(),
                                      [&](const Note& e) { return e.t == 0 && e.n == note.n && e.s == note.s; });
        if (!twin) events.push_back(note);
    }
    if (events.size() > mostEvents) return;

    studio_.snapshot();
    Song changed = song;
    changed.events = std::move(events);
    studio_.setSong(std::move(changed));
    const std::int64_t bars = static_cast<std::int64_t>(studio_.song().chords.size());
    // The inner bound gives -1 for a song without chords, which the outer one lifts to 0.
    studio_.select(0, std::max<std::int64_t>(0, std::min(bars - 1, target_ / 16)));
    studio_.setPage(0);
    studio_.setMode(1);
}

void Transcribe::previewNotes() {
    studio_.stop(true, false);
    try {
        studio_.audio().start();
    } catch (...) {
        // No output: the notes are scheduled anyway and simply not heard.
    }
    engine::Mixer& mixer = studio_.audio().mix();
    std::int64_t now;
    {
        // The counter is read once, so all notes share one origin and keep their spacing; the lock
        // is released before they are added.
        std::lock_guard hold(mixer.lock);
        now = mixer.counter();
    }
    const Song& song = studio_.song();
    if (song.bpm <= 0) return;
    const double step = 15.0 / static_cast<double>(song.bpm);
    const auto& notes = studio_.analysis();
    for (std::size_t i = 0; i < std::min(previewedNotes, notes.size()); ++i) {
        const Note& n = notes[i];
        // Counted from target_, so the run's first step sounds at once: at 120 bpm a note 4 steps
        // later starts 22,050 frames after now.
        const std::int64_t frame = now + std::llround(step * static_cast<double>(n.s - target_) * outputRate);
        const std::int64_t length = std::llround(step * static_cast<double>(n.d) * outputRate);
        mixer.add(n, frame, length, song, engine::Take{}, 1.0f);
    }
}

void Transcribe::previewSource() {
    studio_.stop(true, false);
    if (!studio_.input()) return;
    std::unique_ptr<platform::AudioPlayer> player = services_.player(*studio_.input());
    // Taken before the move, which empties the local pointer.
    platform::AudioPlayer* p = player.get();
    studio_.setPreview(std::move(player));
    if (!p) return;
    p->setCurrentTime(studio_.offset());
    p->play();
}

void Transcribe::stopSource() { studio_.stop(true, false); }

void Transcribe::chooseFile() {
    studio_.setInputMode(true);
    studio_.setOpening(true);
}

void Transcribe::useVoice() {
    if (!studio_.song().voice) return;
    studio_.setInput(studio_.song().voice);
    // The notes found so far belong to the earlier input.
    studio_.setAnalysis({});
}

void Transcribe::disappear() {
    if (studio_.preview()) studio_.preview()->stop();
    // A run still going is stopped with the panel; its result would land on nothing.
    stopWorkers();
    if (running_) {
        running_ = false;
        // A worker may have posted its result before it saw the stop request; the raised number
        // makes that call return without effect.
        ++generation_;
        studio_.setBusy(false);
    }
    studio_.setAnalysis({});
}

// Only asks and does not wait: a worker may still be decoding when this returns.
void Transcribe::stopWorkers() {
    for (auto& w : workers_) w.request_stop();
}

}  // namespace quillmar::transcription
