/*
 * Binds the classic song panel, piano roll and timeline to a stage Studio, so that QML pages can
 * show a song and turn taps into edits. The view models share a base that relays the studio's
 * notify signals as one changed signal, and the painted items redraw on it. A typical song edit
 * stops playback where bars move, takes a snapshot for undo, passes the current song through a
 * plain function of the classic namespace and writes the result with setSong. The snapshot has to
 * come before the write, or undo would record the edited song. Notes and texts are edited as
 * drafts on the studio and reach the song only when confirmed. Drawing sits in static functions
 * fed with plain values, which the painted items collect at paint time.
 */
#include "performance/ClassicViews3.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <mutex>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "frame/Language.h"
#include "frame/ViewRegistry3.h"
#include "performance/ClassicSong.h"
#include "stage/DemoSongs.h"
#include "stage/SongEdits.h"
#include "stage/SongJson.h"
#include "stage/Studio.h"

namespace quillmar::performance {

using document::StudioAction3;
namespace c = classic;

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
// The literals hold Chinese text and middle dots, so they must be decoded as UTF-8; a Latin-1
// conversion would garble them.
QString pick(bool english, const char* en, const char* zh) { return QString::fromUtf8(english ? en : zh); }

// Takes the colour as 0xRRGGBB and the opacity apart from it, as a fraction from 0 to 1: 0x202739
// with the default opacity is an opaque (32, 39, 57).
QColor colour(std::uint32_t rgb, double opacity = 1) {
    QColor out(QRgb(0xFF000000u | rgb));
    out.setAlphaF(float(opacity));
    return out;
}

bool candySkin(frame::StudioSkin skin) { return frame::isCandy(skin); }
// On these skins the roll writes its off-beat step labels in dark ink and its note names in white;
// the other skins get white step labels and black note names.
bool inkSkin(frame::StudioSkin skin) {
    return skin == frame::StudioSkin::rose || skin == frame::StudioSkin::sky || skin == frame::StudioSkin::mint;
}
// An unknown skin word falls back to the default skin, so painting always has a style to work
// with.
frame::StudioSkin skinOf(const QString& raw) {
    return frame::parseSkin(raw.toStdString()).value_or(frame::defaultSkin);
}

constexpr std::uint32_t darkInk = 0x202739;  // (32, 39, 57)

}  // namespace

// ---- ClassicFace3 -----------------------------------------------------------------------------------

ClassicFace3::ClassicFace3(QObject* parent) : QObject(parent) {
    // Connected in the constructor and so ahead of outside listeners. Qt runs direct connections
    // in the order they were made, so a listener that reacts to changed already finds the count
    // raised.
    connect(this, &ClassicFace3::changed, this, [this] { ++tick_; });
}

QObject* ClassicFace3::studioObject() const { return studio_; }
stage::Studio* ClassicFace3::studio() const { return studio_; }

// An object that is not a Studio casts to null and therefore detaches the view model, just as
// passing null does. The old connections are cut before the new studio is stored; otherwise the
// former stage would keep raising changed here. Setting the same studio again emits nothing.
void ClassicFace3::setStudioObject(QObject* object) {
    auto* studio = qobject_cast<stage::Studio*>(object);
    if (studio == studio_) return;
    for (auto& c : watching_) disconnect(c);
    watching_.clear();
    studio_ = studio;
    if (studio_) {
        // Every published change may show: the views read the stage afresh each time they draw.
        const QMetaObject* meta = studio_->metaObject();
        // The notify signals are known only at run time as QMetaMethod values, and connect pairs
        // such a value only with another QMetaMethod, so the target is looked up by its signature
        // text. Renaming the signal or giving it a parameter would break this lookup without a
        // compile error.
        const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSignal("changed()"));
        // Starting at propertyOffset leaves out inherited properties such as objectName and covers
        // those the stage's own class declares. A property without a notify signal has nothing to
        // connect to and is passed over.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty p = meta->property(i);
            if (p.hasNotifySignal()) watching_.push_back(connect(studio_, p.notifySignal(), this, slot));
        }
    }
    // The order matters to the timeline: it empties its lane cache on studioChanged, so that
    // handlers of the changed signal that follows no longer find notes of the previous studio.
    emit studioChanged();
    emit changed();
}

// ---- ClassicPanel3 ----------------------------------------------------------------------------------

ClassicPanel3::ClassicPanel3(QObject* parent) : ClassicFace3(parent) {}

// Folds the panel modes into the words the QML page switches on. Title, section, chord and tempo
// share the face "text" and are told apart later by textLabel and confirmText, which parse the
// sheet word again. The switch has no default, so a compiler can warn when a new mode is not
// handled here.
QString ClassicPanel3::face() const {
    if (!studio_) return QStringLiteral("none");
    switch (c::panelMode(studio_->sheet())) {
    case c::PanelMode::none: return QStringLiteral("none");
    case c::PanelMode::script:
    case c::PanelMode::reverb:
    case c::PanelMode::scenes:
    case c::PanelMode::library: return QStringLiteral("full");
    case c::PanelMode::tone: return QStringLiteral("tone");
    case c::PanelMode::note: return QStringLiteral("note");
    case c::PanelMode::loop: return QStringLiteral("loop");
    case c::PanelMode::bars: return QStringLiteral("bars");
    case c::PanelMode::title:
    case c::PanelMode::section:
    case c::PanelMode::chord:
    case c::PanelMode::bpm: return QStringLiteral("text");
    case c::PanelMode::load: return QStringLiteral("load");
    }
    return QStringLiteral("none");
}

bool ClassicPanel3::english() const { return studio_ && studio_->enMode(); }
// The chord list holds one entry per bar, so its length serves as the song's bar count here and in
// the other view models.
int ClassicPanel3::barCount() const { return studio_ ? int(studio_->song().chords.size()) : 0; }
int ClassicPanel3::lo() const { return studio_ ? int(studio_->song().lo) : 0; }
int ClassicPanel3::hi() const { return studio_ ? int(studio_->song().hi) : 0; }

QString ClassicPanel3::textLabel() const {
    if (!studio_) return {};
    const bool en = english();
    switch (c::panelMode(studio_->sheet())) {
    case c::PanelMode::title: return pick(en, "Title", "作品名");
    case c::PanelMode::section: return pick(en, "Section", "段落命名");
    case c::PanelMode::chord: return pick(en, "Chord", "和弦标记");
    case c::PanelMode::bpm: return QStringLiteral("BPM  50 – 210");
    default: return {};
    }
}

QString ClassicPanel3::question() const {
    return studio_ ? qs(c::loadQuestion(studio_->sheet(), english())) : QString();
}

// Only the English form passes the title through frame::label; the Chinese form shows the stored
// title as it is.
QString ClassicPanel3::current() const {
    if (!studio_) return {};
    const std::string& title = studio_->song().title;
    if (english()) return QStringLiteral("Current project · ") + qs(frame::label(title, Lang::english()));
    return QStringLiteral("当前作品《") + qs(title) + QStringLiteral("》");
}

QString ClassicPanel3::noteTitle() const { return studio_ ? qs(c::noteTitle(studio_->edit(), english())) : QString(); }
// The edited note is a draft apart from the song. A tap on a free spot of the roll creates one
// whose id the song does not hold yet, and this is how the panel tells a new note from an existing
// one.
bool ClassicPanel3::noteInSong() const { return studio_ && c::holdsNote(studio_->song(), studio_->edit().id); }

// The order is a contract: entry i here, pair i of noteRanges and field number i of setNoteValue
// all mean the same value, so the three must change together.
QVariantList ClassicPanel3::noteValues() const {
    if (!studio_) return {};
    const Note& n = studio_->edit();
    return {qint64(n.n), qint64(n.s), qint64(n.d), qint64(n.v)};
}

QVariantList ClassicPanel3::noteRanges() const {
    if (!studio_) return {};
    // The total is in steps: a song of 8 bars gives 16 × 8 = 128.
    const auto b = c::noteBounds(studio_->edit(), c::stepsPerBar * std::int64_t(studio_->song().chords.size()));
    QVariantList out;
    for (const c::Bounds& r : {b.pitch, b.start, b.duration, b.velocity})
        out.push_back(QVariantList{qint64(r.lo), qint64(r.hi)});
    return out;
}

void ClassicPanel3::setWarning(const QString& value) {
    if (value == warning_) return;
    warning_ = value;
    emit warningChanged();
}

void ClassicPanel3::close() {
    if (studio_) studio_->setSheet({});
}

// Needs a studio: this and finish use the pointer directly, and their callers return early when
// none is set.
void ClassicPanel3::stopForEdit() { studio_->stop(true, false); }

// An empty sheet word is the closed state, so clearing it is what dismisses the panel.
void ClassicPanel3::finish() { studio_->setSheet({}); }

// Both arguments count bars from 1, as people read them, while the song counts from 0: a loop from
// 3 to 6 is stored as lo 2 and hi 5, and bar 2 becomes the selected one. The single snapshot
// before the three writes makes them one undo step.
void ClassicPanel3::confirmLoop(int from, int to) {
    if (!studio_) return;
    stopForEdit();
    studio_->snapshot();
    // Three writes in a fixed order: observers of each field see it change on its own.
    Song song = studio_->song();
    song.lo = from - 1;
    studio_->setSong(song);
    song.hi = to - 1;
    studio_->setSong(song);
    song.loop = true;
    studio_->setSong(song);
    studio_->select(studio_->track(), from - 1);
    finish();
}

// Splicing with nothing removed puts the empty bar in front of the current one. With bar 3
// selected, the new bar becomes index 3, the old one moves to 4, and the selection stays on 3, the
// new bar. The index is read before the stop so that the splice and the selection refer to the
// same bar.
void ClassicPanel3::insertBar() {
    if (!studio_) return;
    const std::int64_t bar = studio_->bar();
    stopForEdit();
    studio_->snapshot(StudioAction3::timeline);
    studio_->setSong(c::spliced(studio_->song(), bar, 0, 1, false));
    studio_->select(studio_->track(), std::min<std::int64_t>(bar, std::int64_t(studio_->song().chords.size()) - 1));
    finish();
}

void ClassicPanel3::deleteBar() {
    if (!studio_) return;
    const std::int64_t bar = studio_->bar();
    stopForEdit();
    studio_->snapshot(StudioAction3::timeline);
    studio_->setSong(c::spliced(studio_->song(), bar, 1, 0, false));
    // The count is taken after the write, because deleting the last bar leaves the old index past
    // the end: bar 7 of 8 gives min(7, 6) = 6.
    studio_->select(studio_->track(), std::min<std::int64_t>(bar, std::int64_t(studio_->song().chords.size()) - 1));
    finish();
}

// Shrinking can cut away the selected bar, so the selection is held to the new last one: going
// from 12 bars to 8 with bar 10 selected gives min(10, 7) = 7. When the song grows, the selection
// stays where it was.
void ClassicPanel3::confirmBars(int amount) {
    if (!studio_) return;
    stopForEdit();
    studio_->snapshot(StudioAction3::timeline);
    studio_->setSong(c::withBarCount(studio_->song(), amount));
    studio_->select(studio_->track(),
                    std::min<std::int64_t>(studio_->bar(), std::int64_t(studio_->song().chords.size()) - 1));
    finish();
}

// Confirms each of the four text cards; the sheet word decides which field the draft goes to. A
// tempo needs no error path, since typedTempo falls back to the current value and holds the result
// to its range: "72" gives 72, "300" gives 210 and "fast" keeps the present tempo.
void ClassicPanel3::confirmText() {
    if (!studio_) return;
    const c::PanelMode mode = c::panelMode(studio_->sheet());
    const std::string& draft = studio_->draft();
    // A title or a section name confirmed as the card showed it keeps the stored one, which may be the
    // Chinese behind an English label.
    const Song& stored = studio_->song();
    // The draft is compared with the label as shown, not with the stored text, because the draft
    // was filled from the label. Leaving here also means that an untouched card neither stops
    // playback nor adds an undo step.
    if ((mode == c::PanelMode::title && draft == frame::label(stored.title, english())) ||
        (mode == c::PanelMode::section && draft == studio_->sectionName(c::sectionAt(stored, studio_->bar())))) {
        finish();
        return;
    }
    stopForEdit();
    studio_->snapshot();
    Song song = studio_->song();
    switch (mode) {
    case c::PanelMode::title: song.title = draft; break;
    case c::PanelMode::section: song = c::renamedSection(std::move(song), studio_->bar(), draft); break;
    case c::PanelMode::chord: song = c::markedChord(std::move(song), studio_->bar(), draft); break;
    case c::PanelMode::bpm: song.bpm = c::typedTempo(draft, song.bpm); break;
    default: break;
    }
    studio_->setSong(std::move(song));
    finish();
}

void ClassicPanel3::confirmLoad() {
    if (!studio_) return;
    // Held as a copy, so the branch taken does not depend on what the calls below do to the sheet
    // word.
    const std::string word = studio_->sheet();
    if (word == "open") {
        studio_->setInputMode(false);
        QPointer<stage::Studio> stage = studio_;
        // The timer returns at once, so finish closes this panel before the opening flag is raised
        // 400 ms later. With the studio as its context object, the callback is dropped if the
        // studio is destroyed in the meantime.
        QTimer::singleShot(400, studio_, [stage] {
            if (stage) stage->setOpening(true);
        });
    } else if (word == "jade") {
        const engine::Resources& where = resources_ ? *resources_ : engine::Resources::main();
        try {
            const auto file = where.find("Jade", "json");
            // A missing file is turned into an exception so that it reaches the user through the
            // same alert as a failure while reading or parsing.
            if (!file) throw Failure::invalid();
            const Bytes data = Files3::read(*file, stage::maxSongBytes);
            studio_->replacePerformance(
                stage::read(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())));
        } catch (const std::exception& error) {
            studio_->setAlert(describeFailure(error, studio_->enMode()));
        }
    } else {
        try {
            // A new song keeps the genre of the current one. The last branch takes any word not
            // named before it, in step with loadQuestion, which asks about the same default song
            // for such words.
            Song song = word == "new"         ? stage::blank(studio_->song().genre)
                        : word == "classical" ? stage::classical()
                        : word == "canon"     ? stage::canon()
                        : word == "stars"     ? stage::demo(true)
                                              : stage::demo(false);
            studio_->replacePerformance(std::move(song));
        } catch (const std::exception&) {
            // A built-in song that cannot be installed leaves the stage as it was, without a word.
        }
    }
    finish();
}

// Changes only the draft note; the song stays as it is until apply. A field number outside 0 to 3
// returns before the write, so observers are not told of a change that did not happen.
void ClassicPanel3::setNoteValue(int field, int value) {
    if (!studio_) return;
    Note note = studio_->edit();
    switch (field) {
    case 0: note.n = value; break;
    case 1: note.s = value; break;
    case 2: note.d = value; break;
    case 3: note.v = value; break;
    default: return;
    }
    studio_->setEdit(note);
}

// The note is found by id rather than by its values, so it is removed even if the draft has since
// been moved or changed with the steppers.
void ClassicPanel3::deleteNote() {
    if (!studio_) return;
    studio_->snapshot();
    studio_->setSong(c::withoutNote(studio_->song(), studio_->edit().id));
    finish();
}

// Plays the draft as it stands, before it is applied, so a change can be heard without touching
// the song or the undo history.
void ClassicPanel3::listen() {
    if (!studio_) return;
    auto& audio = studio_->audio();
    try {
        audio.start();
    } catch (const std::exception&) {
        // No device: the note is still handed to the mixer, which the silent clock runs.
    }
    auto& mix = audio.mix();
    std::int64_t start = 0;
    {
        // The counter is read under the mixer's lock, and the inner block frees that lock again
        // before add is called.
        std::lock_guard guard(mix.lock);
        start = mix.counter();
    }
    const Note& note = studio_->edit();
    // The length is converted from steps to frames at the song's tempo: at 100 bpm a step lasts
    // 0.15 s or 6,615 frames, so a note of 4 steps gets 26,460.
    mix.add(note, start, c::noteFrames(studio_->song(), note.d), studio_->song(),
            std::make_shared<const std::vector<float>>(), 1);
}

// withNote decides before anything is recorded. A refused note leaves the song and the undo
// history alone and keeps the panel open with the draft intact, so the user can shorten or move it
// and try again.
void ClassicPanel3::apply() {
    if (!studio_) return;
    auto song = c::withNote(studio_->song(), studio_->edit());
    if (!song) {
        setWarning(pick(english(), "Overlap or limit exceeded", "音符重叠或超出范围，请缩短或移动"));
        return;
    }
    studio_->snapshot();
    studio_->setSong(std::move(*song));
    finish();
}

// ---- ClassicRoll3 -----------------------------------------------------------------------------------

ClassicRoll3::ClassicRoll3(QObject* parent) : ClassicFace3(parent) {}

// The value is clamped before it is compared, so zooming in at the upper limit changes nothing and
// emits nothing.
void ClassicRoll3::setZoom(double value) {
    value = std::clamp(value, c::roll::minZoom, c::roll::maxZoom);
    if (value == zoom_) return;
    zoom_ = value;
    emit zoomChanged();
}

// Emits the zoom signal because the step width is worked out from the area width and the zoom
// together; whoever shows it has to read it again after either changes.
void ClassicRoll3::setAreaWidth(double value) {
    if (value == width_) return;
    width_ = value;
    emit zoomChanged();
}

double ClassicRoll3::step() const { return c::rollStep(width_, zoom_); }
int ClassicRoll3::track() const { return studio_ ? studio_->track() : 0; }
int ClassicRoll3::bar() const { return studio_ ? studio_->bar() : 0; }
int ClassicRoll3::barCount() const { return studio_ ? int(studio_->song().chords.size()) : 0; }
int ClassicRoll3::low() const { return int(c::trackLow(track())); }
int ClassicRoll3::high() const { return int(c::trackHigh(track())); }
double ClassicRoll3::gridHeight() const { return c::gridHeight(track()); }
QString ClassicRoll3::position() const { return QStringLiteral("%1 / %2").arg(bar() + 1).arg(barCount()); }

QString ClassicRoll3::hint() const {
    return pick(studio_ && studio_->enMode(), "Use Transcribe for voice", "人声使用原声片段，可切换至扒曲识别音符");
}

QString ClassicRoll3::keyTitle() const { return pick(studio_ && studio_->enMode(), "Bar", "小节 · 格"); }
QString ClassicRoll3::keyLabel(int pitch) const { return qs(labelNote(track(), pitch)); }
bool ClassicRoll3::blackKey(int pitch) const {
    // The remainder of a negative number is negative in C++, so 12 is added and the remainder
    // taken again to stay within 0 to 11: pitch 61 gives 1, a black key, and pitch -1 gives 11, a
    // white one.
    const int pc = ((pitch % 12) + 12) % 12;
    return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
}

QColor ClassicRoll3::keyColor(int pitch, const QString& skin) const {
    const auto s = skinOf(skin);
    // Track 3 is left out of the pitch colours here and in draw, so its keys and notes stay
    // consistent; the two tests must be kept alike.
    if (candySkin(s) && track() != 3) return colour(frame::CandyScale.hue(pitch));
    if (s == frame::StudioSkin::classic) return QColor(239, 232, 218);
    return QColor(Qt::white);
}

// The middle of the row to scroll to, measured from the top of the grid. Rows run downwards from
// the highest pitch, below the label band: with a top pitch of 84, pitch 60 lies at 24 × 40 + 32 +
// 20 = 1012.
double ClassicRoll3::centreY() const {
    if (!studio_) return 0;
    const auto p = c::centrePitch(studio_->song(), track(), bar());
    return double(high() - p) * c::roll::rowHeight + c::roll::band + c::roll::rowHeight / 2;
}

void ClassicRoll3::previous() {
    if (studio_) studio_->select(studio_->track(), std::max(studio_->bar() - 1, 0));
}

void ClassicRoll3::next() {
    if (studio_) studio_->select(studio_->track(), std::min(studio_->bar() + 1, barCount() - 1));
}

void ClassicRoll3::zoomIn() { setZoom(c::zoomedIn(zoom_)); }
void ClassicRoll3::zoomOut() { setZoom(c::zoomedOut(zoom_)); }

// The release passes the same first argument as the hit, so it ends the very sound just started; a
// key press here has no held state.
void ClassicRoll3::press(int pitch) {
    if (!studio_) return;
    studio_->hit(999, pitch, 0.5, std::nullopt, std::nullopt, std::nullopt);
    studio_->release(999);
}

// A tap in the label band only selects the bar and lets playback go on. Below it, rollTap picks
// the note under the finger or makes up a new one. The draft is set before the sheet word, so the
// note panel opens with the right note; the song itself is not changed yet.
void ClassicRoll3::tap(int bar, double x, double y) {
    if (!studio_) return;
    if (y < c::roll::band) {
        studio_->select(studio_->track(), bar);
        return;
    }
    studio_->stop(true, false);
    const auto tap = c::rollTap(studio_->song(), track(), bar, step(), x, y, studio_->velocity());
    studio_->setEdit(tap.note);
    studio_->setSheet("note");
}

// Paints one bar in its own coordinates, with x = 0 at the bar's first step and the highest pitch
// on top. The order is the stacking order: row bands, step lines, notes, then the playhead over
// everything.
void ClassicRoll3::draw(QPainter& p, const Song& song, std::int64_t track, std::int64_t bar, double u, bool running,
                        double pos, frame::StudioSkin skin) {
    const auto& st = frame::style(skin);
    const bool classicSkin = skin == frame::StudioSkin::classic;
    const std::int64_t lo = c::trackLow(track), hi = c::trackHigh(track);
    const double width = 16 * u, height = c::gridHeight(track);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Row bands.
    for (std::int64_t pitch = lo; pitch <= hi; ++pitch) {
        const int pc = int(((pitch % 12) + 12) % 12);
        const bool blackRow = pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
        const QColor fill = classicSkin ? (blackRow ? QColor(33, 33, 33) : QColor(51, 51, 51))
                                        : colour(blackRow ? st.surface : st.panel);
        // A fill of 39 in a row of 40 leaves a gap of one unit that separates the rows.
        p.fillRect(QRectF(0, double(hi - pitch) * c::roll::rowHeight + c::roll::band, width, 39), fill);
    }
    // Step lines and their labels.
    QFont caption = p.font();
    caption.setPixelSize(9);
    p.setFont(caption);
    const QColor line = classicSkin ? QColor(0, 0, 0, 168) : colour(st.outline, 0.55);
    for (int k = 0; k < 16; ++k) {
        // Every fourth step, a beat, gets a line twice as wide, centred on the step boundary.
        // Labels count from 1, so step 4 of bar 2 reads "3.5".
        const double lw = k % 4 == 0 ? 2 : 1;
        p.fillRect(QRectF(u * k - lw / 2, c::roll::band, lw, height - c::roll::band), line);
        p.setPen(k % 4 == 0 ? colour(st.accent) : inkSkin(skin) ? colour(darkInk) : QColor(Qt::white));
        p.drawText(QRectF(u * k, 0, u, 32), Qt::AlignCenter, QStringLiteral("%1.%2").arg(bar + 1).arg(k + 1));
    }
    // Notes, piece by piece in each bar they cross.
    QFont bold = caption;
    bold.setBold(true);
    p.setFont(bold);
    const double radius = candySkin(skin) ? 9 : 3;
    for (const Note* n : c::notesInBar(song, track, bar)) {
        const c::Box box = c::noteBox(*n, bar, u, hi);
        // A negative width would make an invalid rectangle, so it is held at zero.
        const QRectF rect(box.x, box.y, std::max(box.width, 0.0), box.height);
        const QColor fill = candySkin(skin) && track != 3 ? colour(frame::CandyScale.hue(n->n)) : colour(st.accent);
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        p.fillPath(path, fill);
        p.setPen(inkSkin(skin) ? QColor(Qt::white) : QColor(Qt::black));
        p.drawText(rect, Qt::AlignCenter, qs(labelNote(track, n->n)));
    }
    if (running) {
        // The position counts steps from the start of the song, so the bar's own start is taken
        // off: at position 36 in bar 2 the line stands at 4 × u. For bars that are not playing, x
        // falls outside the grid.
        const double x = u * (pos - double(16 * bar));
        p.fillRect(QRectF(x, 0, 2, height), frame::isLight(skin) ? colour(darkInk) : QColor(Qt::white));
    }
}

// ---- ClassicTimeline3 -------------------------------------------------------------------------------

ClassicTimeline3::ClassicTimeline3(QObject* parent) : ClassicFace3(parent) {
    // The lanes' notes are filtered again only when the song itself changes, not on every playhead move.
    connect(this, &ClassicFace3::studioChanged, this, [this] {
        lanes_.clear();
        disconnect(songWatch_);
        // The watch on the former studio is dropped first, so only the current song can empty the
        // cache. The base may relay changed before this clearing runs; painting is not affected,
        // as update only schedules a paint for later.
        if (studio_) songWatch_ = connect(studio_, &stage::Studio::songChanged, this, [this] { lanes_.clear(); });
    });
}

// Both signals are needed: the painted lane chunks listen to changed alone and would otherwise
// keep the drawing made for the old width.
void ClassicTimeline3::setWidth(double value) {
    if (value == width_) return;
    width_ = value;
    emit layoutChanged();
    emit changed();
}

void ClassicTimeline3::setSmall(bool value) {
    if (value == small_) return;
    small_ = value;
    emit layoutChanged();
    emit changed();
}

void ClassicTimeline3::setRows(int value) {
    if (value == rows_) return;
    rows_ = value;
    emit layoutChanged();
    emit changed();
}

// Without a studio this and the bar width return fixed sizes, so a layout bound to them does not
// collapse to zero.
double ClassicTimeline3::h() const {
    return studio_ ? c::laneHeight(small_, studio_->showBoard(), studio_->mode(), studio_->track()) : 41;
}

double ClassicTimeline3::w() const {
    return studio_ ? c::barWidth(width_, small_, std::int64_t(studio_->song().chords.size()), studio_->zoom()) : 58;
}

double ClassicTimeline3::headWidth() const { return c::headWidth(small_); }
int ClassicTimeline3::barCount() const { return studio_ ? int(studio_->song().chords.size()) : 0; }
int ClassicTimeline3::chunkCount() const { return int(c::chunkCount(barCount())); }

QVariantList ClassicTimeline3::tracks() const {
    QVariantList out;
    if (!studio_) return out;
    for (auto t : c::visibleTracks(studio_->song(), rows_, studio_->page())) out.push_back(qint64(t));
    return out;
}

// The ranges are half open, so the width is simply the bar width times end minus start: a section
// of bars 4 ..< 8 at 58 per bar is 232 wide and lines up with the lanes below.
QVariantList ClassicTimeline3::sections() const {
    QVariantList out;
    if (!studio_) return out;
    const Song& song = studio_->song();
    const double bw = w();
    for (std::size_t i = 0; i < song.markers.size(); ++i) {
        const auto b = c::sectionBars(song, i);
        out.push_back(QVariantMap{{"number", QString::asprintf("%02d", int(i + 1))},
                                  {"name", qs(studio_->sectionName(i))},
                                  {"start", qint64(b.lo)},
                                  {"end", qint64(b.hi)},
                                  {"width", bw * double(b.hi - b.lo)}});
    }
    return out;
}

QStringList ClassicTimeline3::ruler() const {
    QStringList out;
    if (!studio_) return out;
    const auto& chords = studio_->song().chords;
    for (std::size_t b = 0; b < chords.size(); ++b) out.push_back(QString::number(b + 1) + QLatin1Char(' ') + qs(chords[b]));
    return out;
}

bool ClassicTimeline3::paging() const { return studio_ && rows_ < int(studio_->song().tracks().size()); }

QString ClassicTimeline3::pageText() const {
    if (!studio_) return {};
    if (!paging()) return pick(studio_->enMode(), "Section · Loop", "段落 · 点击循环");
    const auto n = std::int64_t(studio_->song().tracks().size());
    // The page is counted in single tracks, not screenfuls, and is held here so that the window
    // ends at the last track: 9 tracks, 4 rows and page 7 give min(5, 7) + 1, shown as "6 / 9".
    // The paging test above ensures that n - rows_ is positive.
    return QStringLiteral("%1 / %2").arg(std::min<std::int64_t>(n - rows_, studio_->page()) + 1).arg(n);
}

QString ClassicTimeline3::percentText() const {
    return studio_ ? qs(c::percent(c::volumeOf(studio_->song(), studio_->track()))) : QString();
}

QString ClassicTimeline3::position() const {
    return studio_ ? QStringLiteral("%1/%2").arg(studio_->bar() + 1).arg(barCount()) : QString();
}

bool ClassicTimeline3::mergeHere() const { return studio_ && c::merges(studio_->song(), studio_->bar()); }
bool ClassicTimeline3::classical() const { return studio_ && studio_->song().genre == Genre::classical; }
double ClassicTimeline3::zoomPosition() const { return studio_ ? c::zoomPosition(studio_->zoom()) : 0; }

// An index outside the name table shows as its number, so an unusual track still has a label.
QString ClassicTimeline3::trackName(int track) const {
    const auto& names = studio_ && studio_->enMode() ? en() : cn();
    return track >= 0 && track < int(names.size()) ? qs(names[std::size_t(track)]) : QString::number(track);
}

QString ClassicTimeline3::icon(int track) const {
    static const char* icons[] = {"pianokeys", "guitars", "waveform", "music.note.list", "mic.fill"};
    return QString::fromLatin1(track >= 0 && track < 5 ? icons[track] : "music.note");
}

bool ClassicTimeline3::muted(int track) const {
    // Mixing a member with a temporary makes the conditional yield a copy, whose life the
    // reference extends, so this is not a view into the song. A track past the end of the list
    // counts as not muted.
    const auto& m = studio_ ? studio_->song().mute : std::vector<bool>{};
    return track >= 0 && track < int(m.size()) && m[std::size_t(track)];
}

bool ClassicTimeline3::soloed(int track) const {
    const auto& m = studio_ ? studio_->song().solo : std::vector<bool>{};
    return track >= 0 && track < int(m.size()) && m[std::size_t(track)];
}

double ClassicTimeline3::volume(int track) const { return studio_ ? c::volumeOf(studio_->song(), track) : 0; }

// To be called once when a fader drag begins. setVolume takes no snapshot of its own, so the many
// small writes of one drag are undone together.
void ClassicTimeline3::beginVolume() {
    if (studio_) studio_->snapshot(StudioAction3::mix);
}

void ClassicTimeline3::setVolume(int track, double value) {
    if (!studio_ || track < 0 || track >= int(studio_->song().volume.size())) return;
    studio_->setSong(c::withVolume(studio_->song(), track, value));
}

// A tap is a complete edit, so unlike the fader this records its undo step itself.
void ClassicTimeline3::toggleMute(int track) {
    if (!studio_) return;
    studio_->snapshot(StudioAction3::mix);
    studio_->setSong(c::flippedMute(studio_->song(), track));
}

void ClassicTimeline3::toggleSolo(int track) {
    if (!studio_) return;
    studio_->snapshot(StudioAction3::mix);
    studio_->setSong(c::flippedSolo(studio_->song(), track));
}

void ClassicTimeline3::selectTrack(int track) {
    if (studio_) studio_->select(track, studio_->bar());
}

// Loops the tapped section and jumps to its start. The section range excludes its end while the
// loop includes it, hence the minus one: a section of bars 4 ..< 8 loops bars 4 to 7. An empty
// section is ignored, as it would give a loop ending before it begins.
void ClassicTimeline3::tapSection(int index) {
    if (!studio_ || index < 0 || std::size_t(index) >= studio_->song().markers.size()) return;
    const auto b = c::sectionBars(studio_->song(), std::size_t(index));
    if (b.hi <= b.lo) return;
    studio_->stop(true, false);
    studio_->setStageLoop(true, std::pair{b.lo, b.hi - 1});
    studio_->select(studio_->track(), b.lo);
}

void ClassicTimeline3::tapRuler(int bar) {
    if (studio_) studio_->select(studio_->track(), bar);
}

// The x is local to the chunk, so the chunk number is needed to turn it into a bar of the song;
// one tap selects the track and the bar together.
void ClassicTimeline3::tapLane(int track, int chunk, double x) {
    if (studio_) studio_->select(track, c::chunkBar(chunk, barCount(), w(), x));
}

void ClassicTimeline3::pageUp() {
    if (studio_) studio_->setPage(int(c::pageUp(studio_->page())));
}

void ClassicTimeline3::pageDown() {
    if (studio_) studio_->setPage(int(c::pageDown(studio_->page(), std::int64_t(studio_->song().tracks().size()), rows_)));
}

void ClassicTimeline3::openBars() {
    if (studio_) studio_->setSheet("bars");
}

void ClassicTimeline3::previous() {
    if (studio_) studio_->select(studio_->track(), std::max(studio_->bar() - 1, 0));
}

void ClassicTimeline3::next() {
    if (studio_) studio_->select(studio_->track(), std::min(studio_->bar() + 1, barCount() - 1));
}

void ClassicTimeline3::toggleFollow() {
    if (studio_) studio_->setFollow(!studio_->follow());
}

// The fader runs from 0 to 1; values beyond its ends are held there before being mapped to a zoom.
void ClassicTimeline3::setZoomPosition(double value) {
    if (studio_) studio_->setZoom(c::zoomAt(std::clamp(value, 0.0, 1.0)));
}

// The first bar already starts the first section, so there is nothing to split or merge. Returning
// before the snapshot keeps an undo step without effect out of the history.
void ClassicTimeline3::splitOrMerge() {
    if (!studio_ || studio_->bar() <= 0) return;
    studio_->snapshot();
    studio_->setSong(c::splitOrMerged(studio_->song(), studio_->bar()));
}

// The draft must come from sectionName, because confirmText compares it with that same function to
// see whether the name was touched. It is set before the sheet word, so the card opens already
// filled.
void ClassicTimeline3::openSection() {
    if (!studio_) return;
    const Song& song = studio_->song();
    const std::size_t k = c::sectionAt(song, studio_->bar());
    // The name as the timeline shows it: a stored Chinese name in English, in an English window.
    studio_->setDraft(studio_->sectionName(k));
    studio_->setSheet("section");
}

void ClassicTimeline3::openChord() {
    if (!studio_) return;
    const auto& chords = studio_->song().chords;
    const int bar = studio_->bar();
    // A selected bar outside the chord list opens the card with an empty text instead of reading
    // past the end.
    studio_->setDraft(bar >= 0 && bar < int(chords.size()) ? chords[std::size_t(bar)] : std::string());
    studio_->setSheet("chord");
}

void ClassicTimeline3::duplicate() {
    if (!studio_) return;
    const int bar = studio_->bar();
    studio_->stop(true, false);
    studio_->snapshot(StudioAction3::timeline);
    studio_->setSong(c::duplicatedBar(studio_->song(), bar));
    // Moves on to the copy, with the count read after the write. Duplicating bar 7 of 8 gives 9
    // bars and selects min(8, 8) = 8; had the song not grown, min(8, 7) would keep bar 7.
    studio_->select(studio_->track(), std::min(bar + 1, barCount() - 1));
}

// Cutting a bar out of a long note can leave a piece on each side, so clearing may raise the
// number of notes and run into the limit. In that case an alert is shown and neither the song nor
// the undo history changes, though playback has already been stopped.
void ClassicTimeline3::clearCell() {
    if (!studio_) return;
    studio_->stop(true, false);
    auto song = c::clearedCell(studio_->song(), studio_->track(), studio_->bar());
    if (!song) {
        studio_->setAlert(pick(studio_->enMode(), "Splitting would exceed the event limit", "分割后将超过音符上限")
                              .toStdString());
        return;
    }
    studio_->snapshot();
    studio_->setSong(std::move(*song));
}

// Filters the song once per track and keeps the result, also for tracks without notes, so repaints
// during playback do not walk all events again. The returned reference holds only until the cache
// is next cleared, which a change of song or studio does.
const std::vector<Note>& ClassicTimeline3::laneNotes(std::int64_t track) const {
    auto found = lanes_.find(track);
    if (found != lanes_.end()) return found->second;
    std::vector<Note> notes;
    if (studio_)
        for (const Note& n : studio_->song().events)
            if (n.t == track) notes.push_back(n);
    return lanes_.emplace(track, std::move(notes)).first->second;
}

void ClassicTimeline3::draw(QPainter& p, const Chunk& k) {
    const Song& song = *k.song;
    const auto& st = frame::style(k.skin);
    const bool classicSkin = k.skin == frame::StudioSkin::classic;
    const bool classical = song.genre == Genre::classical;
    const auto bars = std::int64_t(song.chords.size());
    const auto range = c::chunkBars(k.chunk, bars);
    const QColor trackColour = colour(frame::track(k.skin, k.track));
    const double radius = candySkin(k.skin) ? 10 : 5;
    // The pitch span is taken from the whole track rather than from this chunk, so a pitch sits at
    // the same height in every chunk of the lane.
    std::int64_t lo = 0, hi = 1;
    if (!k.notes.empty()) {
        lo = hi = k.notes.front().n;
        for (const Note& n : k.notes) {
            lo = std::min(lo, n.n);
            hi = std::max(hi, n.n);
        }
    }
    const bool audible = song.audible(k.track);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (std::int64_t b = range.lo; b < range.hi; ++b) {
        const double x0 = double(b - range.lo) * k.w;
        QPainterPath cell;
        cell.addRoundedRect(QRectF(x0 + 1, 1, k.w - 3, k.h - 3), radius, radius);
        p.fillPath(cell, classicSkin ? (classical ? QColor(29, 41, 35) : QColor(39, 31, 29)) : colour(st.panel));
        // Both ends are half open: a note at step 12 with length 4 ends at step 16 and does not
        // count as sounding in bar 1, while one with length 5 does.
        const auto sounding = [&](const Note& n) { return n.s < 16 * b + 16 && n.s + n.d > 16 * b; };
        if (std::any_of(k.notes.begin(), k.notes.end(), sounding)) {
            QColor tint = trackColour;
            tint.setAlphaF(0.11f);
            p.fillPath(cell, tint);
        }
        if (b == k.bar) {
            QColor edge = trackColour;
            // The current bar is outlined on every track, with a stronger edge on the selected
            // track, so one cell stands out within the marked column.
            const bool mine = k.track == k.selected;
            edge.setAlphaF(mine ? 1.0f : 0.38f);
            p.strokePath(cell, QPen(edge, mine ? 2 : 1));
        }
        QColor ink = trackColour;
        // A track that cannot be heard is drawn faint rather than hidden, so its notes can still
        // be seen.
        ink.setAlphaF(audible ? 0.9f : 0.3f);
        for (const Note& n : k.notes) {
            if (!sounding(n)) continue;
            // The note is clipped to this bar: one at step 12 with length 8 covers 12 to 16 in bar
            // 0 and 0 to 4 in bar 1.
            const double from = double(std::max(n.s - 16 * b, std::int64_t(0)));
            const double to = double(std::min(n.s + n.d - 16 * b, std::int64_t(16)));
            // A track with a single pitch has no span to divide by, so its notes go to the bottom
            // line. Otherwise the height runs from the lowest to the highest pitch: in a lane 41
            // high, the top edge of the bars lies between 31 and 8.
            const double frac = hi > lo ? double(n.n - lo) / double(hi - lo) : 0;
            QPainterPath bar;
            // Four units are taken off as a margin between neighbours, and the minimum keeps short
            // notes visible: at 58 per bar one step is 3.625 wide, which would turn negative, so
            // 1.5 is drawn.
            bar.addRoundedRect(QRectF(x0 + from * k.w / 16 + 2, (k.h - 10) - (k.h - 18) * frac,
                                      std::max(to * k.w / 16 - from * k.w / 16 - 4, 1.5), 3.4),
                               1.5, 1.5);
            p.fillPath(bar, ink);
        }
    }
    if (k.running)
        p.fillRect(QRectF((k.pos / 16 - double(range.lo)) * k.w, 0, 2, k.h),
                   frame::isLight(k.skin) ? colour(darkInk) : QColor(Qt::white));
}

// ---- Painted items ----------------------------------------------------------------------------------

ClassicRollBar3::ClassicRollBar3(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // A QQuickItem accepts no mouse buttons by default, so without this neither handler below
    // would be called.
    setAcceptedMouseButtons(Qt::LeftButton);
    connect(this, &ClassicRollBar3::rollChanged, this, [this] { update(); });
}

void ClassicRollBar3::setRollObject(QObject* roll) {
    auto* r = qobject_cast<ClassicRoll3*>(roll);
    if (r == roll_) return;
    disconnect(watch_);
    roll_ = r;
    if (roll_) watch_ = connect(roll_, &ClassicFace3::changed, this, [this] { update(); });
    emit rollChanged();
}

void ClassicRollBar3::paint(QPainter* painter) {
    if (!roll_ || !roll_->studio()) return;
    const stage::Studio& s = *roll_->studio();
    ClassicRoll3::draw(*painter, s.song(), s.track(), bar_, roll_->step(), s.running(), s.pos(), skinOf(skin_));
}

// Accepting the press makes this item the grabber; if it were ignored, the release that carries
// out the tap would not arrive here.
void ClassicRollBar3::mousePressEvent(QMouseEvent* event) { event->accept(); }

// The tap counts on release and only if the pointer is still over the item, so sliding off cancels
// it. The position is local to the item and matches the coordinates used by draw.
void ClassicRollBar3::mouseReleaseEvent(QMouseEvent* event) {
    if (roll_ && contains(event->position())) roll_->tap(bar_, event->position().x(), event->position().y());
}

ClassicLaneChunk3::ClassicLaneChunk3(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::LeftButton);
    connect(this, &ClassicLaneChunk3::timelineChanged, this, [this] { update(); });
}

void ClassicLaneChunk3::setTimelineObject(QObject* timeline) {
    auto* t = qobject_cast<ClassicTimeline3*>(timeline);
    if (t == timeline_) return;
    disconnect(watch_);
    timeline_ = t;
    if (timeline_) watch_ = connect(timeline_, &ClassicFace3::changed, this, [this] { update(); });
    emit timelineChanged();
}

// Collects everything draw needs at the moment of painting. The song is passed as a pointer into
// the stage and is meant for this one call only.
void ClassicLaneChunk3::paint(QPainter* painter) {
    if (!timeline_ || !timeline_->studio()) return;
    const stage::Studio& s = *timeline_->studio();
    ClassicTimeline3::Chunk k;
    k.song = &s.song();
    k.notes = timeline_->laneNotes(track_);
    k.track = track_;
    k.chunk = chunk_;
    k.w = timeline_->w();
    k.h = timeline_->h();
    k.bar = s.bar();
    k.selected = s.track();
    k.running = s.running();
    k.pos = s.pos();
    k.skin = skinOf(skin_);
    ClassicTimeline3::draw(*painter, k);
}

void ClassicLaneChunk3::mousePressEvent(QMouseEvent* event) { event->accept(); }

// Only x is passed on, since a lane shows a single track and the height of the tap decides
// nothing.
void ClassicLaneChunk3::mouseReleaseEvent(QMouseEvent* event) {
    if (timeline_ && contains(event->position())) timeline_->tapLane(track_, chunk_, event->position().x());
}

// Makes the three pages known to the view registry by name; the name is also the end of the file
// name, so "Roll" leads to ClassicRoll.qml. The lists state which properties a page takes and
// their QML types, so they have to be kept in step with the QML files.
void registerClassicViews() {
    auto& registry = frame::ViewRegistry3::shared();
    const auto url = [](const char* name) {
        return QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Performance/Classic%1.qml").arg(QLatin1String(name)));
    };
    registry.add(QStringLiteral("Panel"), url("Panel"),
                 {{"studio", "QtObject"}, {"amount", "int"}, {"from", "int"}, {"to", "int"}});
    registry.add(QStringLiteral("Roll"), url("Roll"), {{"studio", "QtObject"}, {"zoom", "real"}});
    registry.add(QStringLiteral("Timeline"), url("Timeline"),
                 {{"studio", "QtObject"}, {"small", "bool"}, {"rows", "int"}});
}

}  // namespace quillmar::performance
