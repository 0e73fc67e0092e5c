/*
 * Edits one instrument track as a piano roll and turns touches, toolbar actions and detail edits
 * into changed copies of that track. The track, clock and playhead come in from the desk through
 * pull() or from the setters, and refresh() then brings the rows and scale page up to date before
 * the views are told. Edits go out through commit() or remove() to the apply_ closure; neither
 * writes part_, so the new track shows once it is given back. Auditions run beside this: sound()
 * starts a worker, a queued call brings its result to deliver(), and ticket_ decides whether that
 * result still counts.
 */
#include "editors/NoteEdit3.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <exception>
#include <thread>
#include <utility>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/FailureText.h"
#include "desk/Desk3.h"
#include "desk/DeskServices3.h"
#include "document/PhraseEdit3.h"
#include "editors/BarEditor3.h"
#include "frame/Language.h"
#include "frame/StudioLanguage.h"

namespace quillmar::editors {

using document::BeatClock3;
using document::Opus;
using document::Part3;
using document::Tone3;

namespace {

// On a drum track a pitch is an index into these names, 0 to 10. Both tables must keep the same
// order, and their length matches the 11 rows that rows() allows for drums.
constexpr std::array<std::string_view, 11> drumsZh{"底鼓", "军鼓", "闭镲", "中嗵鼓", "碎镲", "开镲",
                                                   "高嗵鼓", "地嗵鼓", "叮叮镲", "鼓边", "踏镲"};
constexpr std::array<std::string_view, 11> drumsEn{"Kick",   "Snare", "Closed", "Mid tom", "Crash", "Open",
                                                   "Hi tom", "Floor", "Ride",   "Rim",     "Pedal"};
constexpr double stillZone = 3;     // points a touch may wander and still be a tap
constexpr double minimumTouch = 4;  // points every note can be touched over
// In beats: the floor durationStep() uses for a length, and the least room copied() accepts before
// the project's end.
constexpr double tinyBeat = 1.0 / 3840;

// The new id matters: commit() finds no note with it in the track and therefore appends instead of
// replacing.
Tone3 freshNote(std::int64_t pitch, double start, double duration) {
    Tone3 note;
    note.id = Uuid::make();
    note.pitch = pitch;
    note.start = start;
    note.duration = duration;
    note.velocity = 88;
    note.style = "normal";
    note.bend = 0;
    note.lag = 0;
    return note;
}

// A queued call runs the task later on the thread that owns the application object, so a worker
// can hand over results without touching the editor itself. With no application object the task is
// dropped.
void toMain(std::function<void()> task) {
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

// An instrument number outside the table gives the fallback, so a track with an unknown instrument
// still gets a usable pitch range, 0 to 127 with the fallbacks below.
std::int64_t catalogueValue(const std::vector<std::int64_t>& table, std::int64_t instrument, std::int64_t fallback) {
    if (instrument < 0 || instrument >= static_cast<std::int64_t>(table.size())) return fallback;
    return table[static_cast<std::size_t>(instrument)];
}

}  // namespace

NoteEdit3::NoteEdit3(QObject* parent) : QObject(parent), makePreview_(NotePreview3::system()) {
    english_ = frame::StudioLanguage::shared().english();
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, [this](bool english) {
        english_ = english;
        refresh();
    });
}

// Asks a running render to stop but does not wait for it. The detached worker holds only a
// QPointer to the editor, which is null by the time a late result is looked at.
NoteEdit3::~NoteEdit3() { stop(); }

// ---- Given values ----

void NoteEdit3::setDesk(desk::Desk3* desk) {
    if (desk_ == desk) return;
    if (deskWatch_) disconnect(deskWatch_);
    desk_ = desk;
    if (desk) {
        deskWatch_ = connect(desk, &desk::Desk3::sessionChanged, this, [this] { pull(); });
        // The closure keeps a QPointer, not the bare pointer, so an edit made after the desk is
        // destroyed does nothing.
        apply_ = [target = QPointer<desk::Desk3>(desk)](const Part3& part) {
            if (target) target->apply(part);
        };
        pull();
    }
    emit deskChanged();
}

// Copies the desk's present score into the editor. With no parts in the score, the previous track
// stays in place and only the clock and playhead change.
void NoteEdit3::pull() {
    if (!desk_) return;
    const auto& current = desk_->session().current();
    const auto& parts = *current.score.parts;
    clock_ = BeatClock3(current.score.bars);
    at_ = current.at;
    if (!parts.empty()) {
        // The desk's index is clamped into the list, so an index of 5 with three parts picks the
        // last one.
        const auto i = static_cast<std::size_t>(std::clamp<int>(desk_->index(), 0, static_cast<int>(parts.size()) - 1));
        const bool other = parts[i].id != part_.id;
        part_ = parts[i];
        // Another track id means the chosen note, gesture and page belong to the old track, so all
        // are reset. Before appear() this is skipped, since appear() resets anyway. reset() ends
        // in refresh(), hence the early return.
        if (other && appeared_) {
            reset();
            return;
        }
    }
    refresh();
}

void NoteEdit3::setPart(Part3 part) {
    const bool other = part.id != part_.id;
    part_ = std::move(part);
    if (other && appeared_) {
        reset();
        return;
    }
    refresh();
}

void NoteEdit3::setClock(BeatClock3 clock) {
    clock_ = std::move(clock);
    refresh();
}

// While following, a playhead move changes start() only when it crosses into another page, and
// only then does refresh() centre the rows again.
void NoteEdit3::setAt(double at) {
    at_ = at;
    refresh();
}

void NoteEdit3::setApply(std::function<void(const Part3&)> apply) { apply_ = std::move(apply); }

// Height affects neither the page nor the scale request, so the views are told directly without
// refresh().
void NoteEdit3::setPianoHeight(double height) {
    if (height == pianoHeight_) return;
    pianoHeight_ = height;
    emit changed();
}

void NoteEdit3::setEnglish(bool english) {
    if (english == english_) return;
    english_ = english;
    refresh();
}

void NoteEdit3::setPreviewMaker(NotePreview3::Maker maker) { makePreview_ = std::move(maker); }

// ---- Editor state ----

void NoteEdit3::setScaleGuide(ScaleGuide3 guide) {
    scaleGuide_ = guide;
    refresh();
}

void NoteEdit3::setGrid(int grid) {
    // At least 1, because snapping, drawing and the step edits all divide by the grid. It counts
    // steps per beat: 4 gives steps of 0.25 beat.
    grid_ = std::max(grid, 1);
    refresh();
}

// An empty page means the window follows the playhead; a value holds the window at that beat,
// within the limits start() sets.
void NoteEdit3::setPage(std::optional<double> page) {
    page_ = page;
    refresh();
}

void NoteEdit3::setAudition(bool on) {
    audition_ = on;
    if (!on) stop();
    emit changed();
}

void NoteEdit3::setInfo(std::string text) {
    info_ = std::move(text);
    emit changed();
}

void NoteEdit3::setDrawLength(int steps) {
    drawLength_ = std::max(steps, 1);
    emit changed();
}

void NoteEdit3::setEraser(bool on) {
    eraser_ = on;
    emit changed();
}

// ---- Derived values ----

std::int64_t NoteEdit3::low() const { return catalogueValue(quillmar::low(), part_.instrument, 0); }
std::int64_t NoteEdit3::high() const { return catalogueValue(quillmar::high(), part_.instrument, 127); }

// As many rows as the instrument has pitches, but at least 1 and at most 9, or 11 for drums. A
// range of five pitches shows five rows.
std::int64_t NoteEdit3::rows() const {
    return std::min<std::int64_t>(std::max<std::int64_t>(high() - low() + 1, 1), drums() ? 11 : 9);
}

// bottom_ is only a wish and is clamped on each read, so a change of instrument needs no
// correction of it. With a range of 40 to 76 and 9 rows, the highest first row is 68, which puts
// 76 on top.
std::int64_t NoteEdit3::first() const {
    return std::clamp(bottom_, low(), std::max(low(), high() - rows() + 1));
}

// The last entry of the beat list is the end of the project, not the start of another bar.
double NoteEdit3::total() const { return clock_.beats().empty() ? 0 : clock_.beats().back(); }

double NoteEdit3::span() const { return std::min(window_, total()); }

// Left edge of the visible window, in beats. While following, pages are counted from the start of
// the playhead's bar: with a window of 4, a bar starting at 8 and the playhead at 13.5, the page
// starts at 8 + 1 × 4 = 12.
double NoteEdit3::start() const {
    double candidate = 0;
    if (page_) {
        candidate = *page_;
    } else {
        const auto& beats = clock_.beats();
        const double bar = beats.empty() ? 0 : beats[clock_.index(at_)];
        candidate = bar + std::floor(std::max(at_ - bar, 0.0) / window_) * window_;
    }
    // Keeps the window from running past the end of the project, so page_ may hold a value beyond
    // the last full page.
    return std::clamp(candidate, 0.0, std::max(total() - span(), 0.0));
}

// Looks the note up by id on each call instead of keeping a copy, so values follow the track and a
// chosen note that has left it gives none.
std::optional<Tone3> NoteEdit3::active() const {
    if (!chosen_) return std::nullopt;
    for (const Tone3& note : *part_.notes)
        if (note.id == *chosen_) return note;
    return std::nullopt;
}

std::string NoteEdit3::label(std::int64_t pitch) const {
    if (drums()) {
        if (pitch < 0 || pitch > 10) return std::to_string(pitch);
        return std::string(english_ ? drumsEn[static_cast<std::size_t>(pitch)] : drumsZh[static_cast<std::size_t>(pitch)]);
    }
    // Imported notes may lie anywhere; a number is the only honest name outside MIDI's range.
    if (pitch < 0 || pitch > 127) return std::to_string(pitch);
    return quillmar::pitch(pitch);
}

NoteGeometry3 NoteEdit3::geometry(double width) const {
    NoteGeometry3 g;
    g.width = width;
    g.height = pianoHeight_;
    g.keys = NoteGeometry3::keyWidth(drums());
    g.rows = rows();
    g.top = top();
    g.start = start();
    g.span = span();
    g.total = total();
    return g;
}

std::optional<ScaleGuide3::Request> NoteEdit3::scaleRequest() const {
    if (scaleGuide_.kind == ScaleGuide3::Kind::off || drums() || audioTrack()) return std::nullopt;
    ScaleGuide3::Request request;
    request.guide = scaleGuide_;
    // The revision makes the request differ after the score changes, even if window and selection
    // stay the same, so refresh() resolves the scale again.
    if (desk_) request.revision = desk_->session().scoreRevision();
    request.lower = start();
    request.upper = start() + span();
    request.selection = chosen_;
    request.english = english_;
    return request;
}

int NoteEdit3::barNumber() const { return static_cast<int>(clock_.index(start())) + 1; }

// ---- Operations ----

double NoteEdit3::snap(double x, bool nearest) const {
    const auto& beats = clock_.beats();
    const double bar = beats.empty() ? 0 : beats[clock_.index(x)];
    // Steps are counted from the start of the bar, not of the project, so the grid starts afresh
    // in a bar that begins off it.
    const double step = 1.0 / static_cast<double>(grid_);
    double k = std::max((x - bar) / step, 0.0);
    // Rounding down picks the cell under the touch, and the tiny addition keeps a beat already on
    // the grid from falling one step back through division error. With grid 4 in a bar starting at
    // 4, 5.4 lies 5.6 steps in: down gives 5.25, nearest gives 5.5.
    k = nearest ? std::round(k) : std::floor(k + 0.0000001);
    const double T = total();
    // The latest start still leaves one step before the end: 7.75 for 8 beats and grid 4. If the
    // last bar is shorter than a step, its own start is the limit.
    const double latest = std::max(T - std::min(T - bar, step), 0.0);
    return std::clamp(bar + k * step, 0.0, latest);
}

// Puts the pitch in the middle row where the range allows it: 60 with 9 rows gives a bottom of 56.
void NoteEdit3::center(std::int64_t pitch) {
    bottom_ = std::clamp(pitch - rows() / 2, low(), std::max(low(), high() - rows() + 1));
    emit changed();
}

void NoteEdit3::focus() {
    const auto& notes = *part_.notes;
    if (notes.empty()) {
        center(60);
        return;
    }
    const double from = start();
    const double to = from + span();
    // The first note in list order that overlaps the window decides the rows, not the lowest or
    // the earliest. If none overlaps, the track's first note is used.
    for (const Tone3& note : notes) {
        if (note.start < to && note.start + note.duration > from) {
            center(note.pitch);
            return;
        }
    }
    center(notes.front().pitch);
}

// Scrolls only as far as needed to show the note. Setting page_ here also ends following, so the
// playhead does not carry the view away from a note just edited.
void NoteEdit3::pin(const Tone3& note) {
    if (note.pitch < first() || note.pitch > top()) center(note.pitch);
    const double from = start();
    if (note.start < from || note.start >= from + span()) page_ = note.start;
    refresh();
}

// Clears what belongs to one track but keeps tools such as grid, zoom and scale guide. page_ must
// be cleared before start() is read, and lastStart_ is stored so that refresh() does not take the
// new page for a move and focus a second time.
void NoteEdit3::reset() {
    chosen_.reset();
    ghost_.reset();
    drag_.reset();
    page_.reset();
    eraser_ = false;
    lastStart_ = start();
    focus();
    stop();
    refresh();
}

// Cancelling is cooperative: the worker notices the request only where it checks, and its result
// may already be queued. The stop request saves the work, and the new ticket makes deliver() drop
// such a result.
void NoteEdit3::stop() {
    if (loadSound_) {
        loadSound_->request_stop();
        loadSound_.reset();
    }
    ++ticket_;  // a result still on its way belongs to no audition now
    if (preview_) {
        preview_->stop();
        preview_.reset();
    }
}

void NoteEdit3::hand(const Part3& copy) {
    if (apply_) apply_(copy);
}

// Replaces the note with the same id or appends a new one, then chooses it, scrolls to it and
// sounds it if auditioning is on. An unchanged note is not handed on, so a plain tap selects and
// sounds a note without recording an edit.
void NoteEdit3::commit(const Tone3& note, bool withAudition) {
    Part3 copy = part_;
    const auto& notes = *part_.notes;
    auto found = std::find_if(notes.begin(), notes.end(), [&](const Tone3& n) { return n.id == note.id; });
    if (found != notes.end()) {
        if (!(*found == note)) {
            copy.notes.edit()[static_cast<std::size_t>(found - notes.begin())] = note;
            hand(copy);
        }
    } else {
        // The limit holds for additions only; notes in a full track can still be edited. A refused
        // note is neither chosen nor sounded.
        if (static_cast<std::int64_t>(notes.size()) >= document::noteLimit) {
            setInfo(std::string(limitMessage));
            return;
        }
        copy.notes.edit().push_back(note);
        hand(copy);
    }
    chosen_ = note.id;
    pin(note);
    if (withAudition && audition_) sound(note);
    refresh();
}

void NoteEdit3::remove(const Uuid& id) {
    Part3 copy = part_;
    auto& notes = copy.notes.edit();
    std::erase_if(notes, [&](const Tone3& n) { return n.id == id; });
    // Cleared before the track is handed over, so a refresh set off by the hand-over no longer
    // asks for the scale at a deleted note.
    if (chosen_ == id) chosen_.reset();
    hand(copy);
    refresh();
}

struct NoteEdit3::Audition {
    // Runs on the worker: renders the one-bar project and encodes it, or says why not.
    static void run(std::shared_ptr<desk::DeskRenderer3> renderer, Opus project, std::stop_token stop,
                    QPointer<NoteEdit3> editor, std::uint64_t ticket) {
        std::optional<Bytes> wav;
        std::optional<std::string> failure;
        try {
            engine::Bounce3 bounce = renderer->bounce(project, std::nullopt, 0, {}, stop);
            if (stop.stop_requested()) throw Failure::cancelled();
            wav = bounce.wav(44100, 16, stop);
        } catch (const Failure& e) {
            // A cancelled render ends silently: whoever stopped it needs no message. Other
            // failures travel to the editor as text.
            if (e.isCancelled() || stop.stop_requested()) return;
            failure = describeFailure(e, false);
        } catch (const std::exception& e) {
            if (stop.stop_requested()) return;
            failure = describeFailure(e, false);
        }
        if (stop.stop_requested()) return;
        // The worker only carries the QPointer along; it is tested and used inside the task on the
        // main thread, where the editor lives and dies.
        toMain([editor, ticket, wav = std::move(wav), failure = std::move(failure)]() mutable {
            if (editor) editor->deliver(ticket, std::move(wav), std::move(failure));
        });
    }
};

Opus NoteEdit3::auditionProject(const Part3& part, const Tone3& note) {
    Part3 track = part;
    track.clips = {};
    track.mute = false;
    track.solo = false;
    track.sidechain.reset();
    track.au.reset();
    track.curves = {};
    track.rigCues = {};
    Tone3 one = note;
    one.start = 0;
    one.lag = 0;
    // At 150 BPM a beat lasts 0.4 s, so the note sounds for about 0.13 to 0.4 s. The bar has two
    // beats, which leaves at least one for the sound to die away.
    one.duration = std::clamp(note.duration, 0.33, 1.0);
    track.notes = std::vector<Tone3>{one};

    Opus project;
    document::Bar3 bar;
    bar.n = 2;
    bar.d = 4;
    bar.bpm = 150;
    bar.endBPM = 150;
    project.bars = std::vector<document::Bar3>{bar};
    project.parts = std::vector<Part3>{std::move(track)};
    return project;
}

// Ends the previous audition first, so at most one result can be accepted. It does not look at the
// audition_ switch; callers that should respect it, such as commit(), test it themselves.
void NoteEdit3::sound(const Tone3& note) {
    stop();
    Opus project = auditionProject(part_, note);
    std::shared_ptr<desk::DeskRenderer3> renderer;
    if (desk_) renderer = desk_->renderer();
    // The desk's renderer comes first, then the one given or kept from before, and only then the
    // system's, which is kept for the next audition.
    if (!renderer) renderer = renderer_;
    if (!renderer) renderer = renderer_ = desk::DeskServices3::system().renderer;
    std::stop_source source;
    // Copies of a stop source share one state, so a request made through loadSound_ reaches the
    // token given to the worker.
    loadSound_ = source;
    const std::uint64_t ticket = ++ticket_;
    ++renders_;
    std::jthread worker(
        [renderer, project = std::move(project), token = source.get_token(), editor = QPointer<NoteEdit3>(this),
         ticket]() mutable { Audition::run(std::move(renderer), std::move(project), token, editor, ticket); });
    // The worker owns all it needs; `stop()` reaches it through the stop source kept in `loadSound_`.
    worker.detach();
    emit changed();
}

void NoteEdit3::setRenderer(std::shared_ptr<desk::DeskRenderer3> renderer) { renderer_ = std::move(renderer); }

void NoteEdit3::deliver(std::uint64_t ticket, std::optional<Bytes> wav, std::optional<std::string> failure) {
    // Accepts only the result of the latest audition that has not been stopped. Clearing
    // loadSound_ afterwards marks the rendering as over before playback or a message begins.
    if (ticket != ticket_ || !loadSound_ || loadSound_->stop_requested()) return;
    loadSound_.reset();
    if (failure || !wav) {
        setInfo(failure.value_or(genericFailureText(false)));
        return;
    }
    preview_ = makePreview_();
    NotePreview3* player = preview_.get();
    player->run(std::move(*wav), 0, 1.0, 0.7f, std::string(),
                [editor = QPointer<NoteEdit3>(this), player](std::optional<std::string> message) {
                    // The player pointer is only compared, not used: a message from a player that
                    // has since been replaced is ignored.
                    if (!editor || editor->preview_.get() != player || !message) return;
                    editor->setInfo(*message);
                    editor->stop();
                });
    emit changed();
}

// Handles touch-down, movement and release in one path. The first usable event fixes the mode from
// the start point; later events rebuild ghost_ from the note stored in drag_, so rounding does not
// add up, and the track changes only on release.
void NoteEdit3::gesture(const Gesture3& value, double width, bool ended) {
    const NoteGeometry3 g = geometry(width);
    if (!g.usable()) return;
    const double P = g.perBeat();
    const double T = total();
    const double step = 1.0 / static_cast<double>(grid_);
    if (!drag_) {
        const double b = g.beat(value.startX);
        const std::int64_t p = g.pitch(value.startY);
        if (value.startY < NoteGeometry3::header) return;
        if (value.startX < g.keys) {
            drag_ = Key{p};
        } else {
            const auto& notes = *part_.notes;
            const Tone3* hit = nullptr;
            // Searched from the end, so where notes overlap the one later in the list is hit.
            for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
                // Short notes get a wider touch area: at 20 points per beat, 4 points are 0.2
                // beat, so a note of 0.0625 beat can be hit over 0.2.
                if (it->pitch == p && b >= it->start && b < it->start + std::max(it->duration, minimumTouch / P)) {
                    hit = &*it;
                    break;
                }
            }
            if (hit) {
                chosen_ = hit->id;
                if (eraser_) {
                    drag_ = Delete{hit->id};
                } else {
                    // The resize handle takes 28% of the note's width, at most 9 points, so short
                    // notes keep room for moving. At 40 points per beat, a one-beat note has 9
                    // points and a half-beat note 5.6.
                    const double handle = std::min(9.0, 0.28 * P * hit->duration);
                    if (P * (hit->start + hit->duration - b) < handle) drag_ = Resize{*hit};
                    else drag_ = Move{*hit};
                }
            } else if (!eraser_) {
                const double s = snap(b, false);
                drag_ = Draw{freshNote(p, s, std::min(static_cast<double>(drawLength_) * step, T - s))};
            }
        }
    }
    if (drag_) {
        const double tx = value.tx();
        const double ty = value.ty();
        const bool still = std::max(std::abs(tx), std::abs(ty)) <= stillZone;
        const double gridSteps = static_cast<double>(grid_);
        if (const auto* draw = std::get_if<Draw>(&*drag_)) {
            Tone3 note = draw->note;
            // Until the touch has moved sideways past the still zone, the note keeps the preset
            // length. After that it covers the cells from the first to the present one, in either
            // direction: with grid 4, pressing at 1.0 and dragging to 2.3 gives start 1 and length
            // 1.5; dragging back to 0.6 gives start 0.5 and length 0.75.
            if (std::abs(tx) > stillZone) {
                const double d = snap(g.beat(value.x), false);
                const double a = draw->note.start;
                note.start = std::min(d, a);
                note.duration = std::min(std::max(d, a) + step, T) - note.start;
            }
            ghost_ = note;
        } else if (const auto* move = std::get_if<Move>(&*drag_)) {
            Tone3 note = move->note;
            if (!still) {
                // Moves by whole steps from the old start rather than onto the grid, so an
                // off-grid note keeps its offset: start 0.1, 33 points at 40 per beat and grid 4
                // make 3 steps, giving 0.85.
                note.start = std::clamp(move->note.start + std::round(tx / P * gridSteps) / gridSteps, 0.0,
                                        std::max(T - note.duration, 0.0));
                // Canvas y grows downwards while pitch grows upwards, hence the subtraction.
                note.pitch = std::clamp(move->note.pitch - static_cast<std::int64_t>(std::round(ty / g.rowHeight())),
                                        low(), high());
            }
            ghost_ = note;
        } else if (const auto* resize = std::get_if<Resize>(&*drag_)) {
            Tone3 note = resize->note;
            if (!still)
                note.duration = std::min(std::max(resize->note.duration + std::round(tx / P * gridSteps) / gridSteps, step),
                                         T - note.start);
            ghost_ = note;
        }
    }
    if (ended) {
        if (drag_) {
            if (const auto* del = std::get_if<Delete>(&*drag_)) {
                // Copied first, because resetting drag_ destroys the value del points to while
                // remove() still needs the id. The ghost is copied below for the same reason.
                const Uuid id = del->id;
                drag_.reset();
                ghost_.reset();
                remove(id);
                return;
            }
            // A key sounds on release, even with the audition switch off.
            if (const auto* key = std::get_if<Key>(&*drag_)) sound(freshNote(key->pitch, 0, 0.6));
        }
        drag_.reset();
        if (ghost_) {
            const Tone3 note = *ghost_;
            ghost_.reset();
            commit(note, true);
            return;
        }
    }
    emit changed();
}

void NoteEdit3::cancelGesture() {
    drag_.reset();
    ghost_.reset();
    emit changed();
}

// ---- Hooks ----

void NoteEdit3::appear() {
    appeared_ = true;
    reset();
}

// Ends most state changes: a new page is focused only while following, so paging by hand keeps the
// rows where its caller put them. The scale is resolved only when the request differs from the
// last one, which keeps frequent playhead updates cheap.
void NoteEdit3::refresh() {
    const double now = start();
    if (now != lastStart_) {
        lastStart_ = now;
        if (!page_) focus();
    }
    const std::optional<ScaleGuide3::Request> request = scaleRequest();
    if (request != lastRequest_) {
        lastRequest_ = request;
        if (request) {
            std::optional<double> onset;
            if (auto note = active()) onset = note->start;
            reference_ = request->resolve(clock_, onset);
            ++pages_;
        } else if (!reference_.spans.empty()) {
            reference_ = ScaleGuide3::Page();
            ++pages_;
        }
    }
    emit changed();
}

// ---- Toolbar ----

void NoteEdit3::previousPage() {
    // Storing a page leaves follow mode, as the other paging and zoom actions do; followPlayhead()
    // returns to it.
    page_ = std::max(start() - span(), 0.0);
    focus();
    refresh();
}

void NoteEdit3::followPlayhead() {
    page_.reset();
    focus();
    refresh();
}

void NoteEdit3::nextPage() {
    page_ = std::min(total() - span(), start() + span());
    focus();
    refresh();
}

void NoteEdit3::openBarEdits() {
    if (!desk_) return;
    // Both the audition and the desk are silenced before the score is copied into the selection.
    // The sheet then works from that copy together with the revision it was taken at.
    stop();
    desk_->stop();
    BarSelection3 selection;
    selection.id = desk_->session().scoreRevision();
    selection.score = desk_->session().current().score;
    selection.bar = static_cast<std::int64_t>(clock_.index(start()));
    selection.track = desk_->index();
    selection.grid = grid_;
    rangeSheet_ = selection;
    delete sheet_;
    sheet_ = new BarEditor3(desk_, selection, this);
    connect(sheet_, &BarEditor3::dismissed, this, &NoteEdit3::closeBarEdits);
    emit sheetChanged();
}

void NoteEdit3::closeBarEdits() {
    rangeSheet_.reset();
    // This runs from the sheet's own dismissed signal, so the sheet must outlive the call;
    // deleteLater() destroys it once control is back in the event loop.
    if (sheet_) sheet_->deleteLater();
    sheet_ = nullptr;
    emit sheetChanged();
}

// center() takes off half the rows again, so the view moves by exactly 6 pitches until it meets
// the end of the range: a first row of 55 with 9 rows becomes 49.
void NoteEdit3::rowsDown() { center(first() + rows() / 2 - 6); }
void NoteEdit3::rowsUp() { center(first() + rows() / 2 + 6); }

void NoteEdit3::zoomOut() {
    // The left edge is stored before the window changes, so zooming keeps it in place unless the
    // wider window would pass the project's end. The width doubles or halves between 1 and 16
    // beats.
    page_ = start();
    window_ = std::min(window_ * 2, 16.0);
    refresh();
}

void NoteEdit3::zoomIn() {
    page_ = start();
    window_ = std::max(window_ * 0.5, 1.0);
    refresh();
}

void NoteEdit3::chooseScale(int kind, int tonic, int pattern) {
    if (kind == 1) setScaleGuide(ScaleGuide3::follow());
    else if (kind == 2)
        setScaleGuide(ScaleGuide3::manual(tonic, ScaleGuide3::patterns[static_cast<std::size_t>(std::clamp(pattern, 0, 3))]));
    else setScaleGuide(ScaleGuide3::off());
}

// Builds the guide the same way as chooseScale() and compares the whole value, so both must treat
// the arguments alike for the menu to mark the right entry.
bool NoteEdit3::scaleChosen(int kind, int tonic, int pattern) const {
    ScaleGuide3 entry = kind == 1   ? ScaleGuide3::follow()
                        : kind == 2 ? ScaleGuide3::manual(tonic, ScaleGuide3::patterns[static_cast<std::size_t>(
                                                                     std::clamp(pattern, 0, 3))])
                                    : ScaleGuide3::off();
    return entry == scaleGuide_;
}

QString NoteEdit3::gridLabel() const {
    // A grid without a row of its own, such as 5, gets the general word instead.
    for (const GridRow& row : grids)
        if (row.steps == grid_) return QString::fromUtf8(english_ ? row.en : row.zh);
    return english_ ? QStringLiteral("Grid") : QStringLiteral("网格");
}

QStringList NoteEdit3::gridLabels() const {
    QStringList labels;
    for (const GridRow& row : grids) labels << QString::fromUtf8(english_ ? row.en : row.zh);
    return labels;
}

QString NoteEdit3::drawLabel(int steps) const {
    if (!english_) return QStringLiteral("%1 格").arg(steps);
    return steps == 1 ? QStringLiteral("1 step") : QStringLiteral("%1 steps").arg(steps);
}

QString NoteEdit3::patternTitle(int pattern) const {
    return QString::fromUtf8(
        ScaleGuide3::title(ScaleGuide3::patterns[static_cast<std::size_t>(std::clamp(pattern, 0, 3))], english_));
}

QString NoteEdit3::tonicName(int pitchClass) const { return QString::fromUtf8(ScaleGuide3::tonicName(pitchClass)); }

QString NoteEdit3::scaleMenuValue() const {
    if (!reference_.spans.empty()) return QString::fromStdString(reference_.caption);
    return english_ ? QStringLiteral("Off") : QStringLiteral("关闭");
}

QString NoteEdit3::alertText() const {
    // Messages such as limitMessage are stored in Chinese and translated only here, so an open
    // alert follows a change of language.
    return QString::fromStdString(english_ ? frame::label(info_, true) : info_);
}

// ---- Note details ----

Tone3 NoteEdit3::pitchStep(Tone3 t, int d, std::int64_t low, std::int64_t high) {
    // A note outside the range is brought to its nearest end: pitch 90 with a high of 76 becomes
    // 76 even when stepped up.
    t.pitch = std::min(high, std::max(low, t.pitch + d));
    return t;
}

Tone3 NoteEdit3::startStep(Tone3 t, int d, double T, std::int64_t g) {
    // The length is kept and the start gives way at the end: with T 8, length 1, grid 4 and start
    // 6.9, a step up would give 7.15 and is held at 7.
    t.start = std::min(std::max(T - t.duration, 0.0), std::max(t.start + d / static_cast<double>(g), 0.0));
    return t;
}

Tone3 NoteEdit3::durationStep(Tone3 t, int d, double T, std::int64_t g) {
    const double room = T - t.start;
    // Stepping down stops at one grid step, but a note already shorter keeps its length: with grid
    // 4, 0.1 stays 0.1 going down and becomes 0.35 going up.
    const double floor = std::max(std::min(t.duration, 1.0 / static_cast<double>(g)), tinyBeat);
    t.duration = std::min(std::max(t.duration + d / static_cast<double>(g), floor), room);
    return t;
}

Tone3 NoteEdit3::bent(Tone3 t, double x) {
    t.bend = x;
    // Only a plain note changes style when bent; another style is kept, and returning the bend to
    // zero does not restore "normal".
    if (std::abs(x) > 0.001 && t.style == "normal") t.style = "bend";
    return t;
}

std::optional<Tone3> NoteEdit3::copied(const Tone3& t, double T) {
    const double s = t.start + t.duration;
    // The copy may be cut short but must have some room: with T 8, a one-beat note at 6.5 gives a
    // copy at 7.5 with length 0.5.
    if (!(s + tinyBeat <= T)) return std::nullopt;
    Tone3 copy = t;
    copy.id = Uuid::make();
    copy.start = s;
    copy.duration = std::min(T - s, t.duration);
    return copy;
}

Tone3 NoteEdit3::quantized(Tone3 t) const {
    const double g = static_cast<double>(grid_);
    // The start is snapped first because the length limit depends on it. With grid 4, start 1.1
    // and length 0.6 in a bar from 0 become 1.0 and 0.5.
    t.start = snap(t.start, true);
    t.duration = std::min(std::max(std::round(t.duration * g) / g, 1.0 / g), total() - t.start);
    return t;
}

// Works on a copy of the chosen note and commits the result, so an edit that changes nothing hands
// no track on. With no note chosen it does nothing.
void NoteEdit3::editActive(const std::function<Tone3(Tone3)>& edit, bool withAudition) {
    auto note = active();
    if (!note) return;
    commit(edit(*note), withAudition);
}

void NoteEdit3::deleteActive() {
    if (auto note = active()) remove(note->id);
}

void NoteEdit3::auditionActive() {
    if (auto note = active()) sound(*note);
}

void NoteEdit3::stepPitch(int d) {
    editActive([&](Tone3 t) { return pitchStep(std::move(t), d, low(), high()); }, true);
}

void NoteEdit3::stepStart(int d) {
    // Not sounded: an audition places the note at beat 0, so a new start would sound the same. The
    // same goes for lag, which an audition sets to 0.
    editActive([&](Tone3 t) { return startStep(std::move(t), d, total(), grid_); }, false);
}

void NoteEdit3::stepDuration(int d) {
    editActive([&](Tone3 t) { return durationStep(std::move(t), d, total(), grid_); }, false);
}

void NoteEdit3::setVelocity(double x) {
    editActive(
        [&](Tone3 t) {
            t.velocity = static_cast<std::int64_t>(std::round(std::clamp(x, 1.0, 127.0)));
            return t;
        },
        true);
}

void NoteEdit3::setStyle(const QString& key) {
    const std::string style = key.toStdString();
    // An unknown style key is ignored before it can reach the track.
    if (std::find(Tone3::styles.begin(), Tone3::styles.end(), style) == Tone3::styles.end()) return;
    editActive(
        [&](Tone3 t) {
            t.style = style;
            return t;
        },
        true);
}

void NoteEdit3::setBend(double x) {
    editActive([&](Tone3 t) { return bent(std::move(t), std::clamp(x, -24.0, 24.0)); }, true);
}

void NoteEdit3::setLagMs(double x) {
    editActive(
        [&](Tone3 t) {
            // The view works in milliseconds and the note stores seconds: 120 becomes 0.12.
            t.lag = std::clamp(x, 0.0, 300.0) / 1000;
            return t;
        },
        false);
}

void NoteEdit3::copyActive() {
    auto note = active();
    if (!note) return;
    auto copy = copied(*note, total());
    if (!copy) {
        setInfo(std::string(noRoomMessage));
        return;
    }
    // commit() chooses the copy, so repeated calls lay copies one after another.
    commit(*copy, true);
}

void NoteEdit3::quantizeActive() {
    editActive([&](Tone3 t) { return quantized(std::move(t)); }, false);
}

QString NoteEdit3::styleTitle(const QString& key) const {
    // An unknown key shows the title of the first style.
    std::string_view zh = styles.front().zh;
    for (const Style& style : styles)
        if (QString::fromUtf8(style.key) == key) zh = style.zh;
    return QString::fromStdString(frame::label(zh, english_));
}

QStringList NoteEdit3::styleKeys() const {
    QStringList keys;
    for (const Style& style : styles) keys << QString::fromUtf8(style.key);
    return keys;
}

QString NoteEdit3::detailsScale() const {
    auto note = active();
    if (!note) return {};
    auto text = reference_.details(note->start, english_);
    return text ? QString::fromStdString(*text) : QString();
}

// ---- QML faces ----

QObject* NoteEdit3::deskObject() const { return desk_.data(); }

// An object of another type casts to null and is treated like no desk.
void NoteEdit3::setDeskObject(QObject* desk) { setDesk(qobject_cast<desk::Desk3*>(desk)); }

QObject* NoteEdit3::sheetObject() const { return sheet_; }

QVariantMap NoteEdit3::activeValue() const {
    auto note = active();
    if (!note) return {};
    return {{QStringLiteral("id"), QString::fromStdString(note->id.text())},
            {QStringLiteral("pitch"), static_cast<int>(note->pitch)},
            {QStringLiteral("label"), QString::fromStdString(label(note->pitch))},
            {QStringLiteral("start"), note->start},
            {QStringLiteral("duration"), note->duration},
            {QStringLiteral("velocity"), static_cast<int>(note->velocity)},
            {QStringLiteral("style"), QString::fromStdString(note->style)},
            {QStringLiteral("bend"), note->bend},
            {QStringLiteral("lag"), note->lag}};
}

}  // namespace quillmar::editors
