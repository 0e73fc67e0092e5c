/*
 * Connects the phrase session, a MIDI keyboard and the on-screen key strip, and derives from them
 * the values QML displays. Input reaches the running recording by two paths: timed MIDI events
 * through the handler set in `appear`, and pointer contacts through `contact` and `lift`. Session
 * and keyboard signals are passed on as `changed` for the panel's state and `ticked` for the live
 * readouts, which a timer also emits during a recording. A finished take is held by the session
 * until it is discarded, or inserted through `insertPhrase`.
 */
#include "phrase/PhrasePanel3.h"

#include <QPointer>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

#include "core/Catalogue.h"
#include "core/FailureText.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "frame/Language.h"
#include "phrase/PhraseInsert3.h"
#include "platform/midi/MIDIInput3.h"

namespace quillmar::phrase {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// An error's words as the panel shows them: through the label table and fragments in English.
std::string shown(std::exception_ptr error) { return PhraseSession3::describe(error); }

}  // namespace

PhrasePanel3::PhrasePanel3(desk::Desk3& desk, PhraseSelection3 selection, PhraseServices3 services, QObject* parent)
    : QObject(parent), desk_(&desk), selection_(std::move(selection)) {
    // Session, keyboard and panel share this one clock, so key times, the recording's origin and
    // the readouts can be compared directly.
    clock_ = services.clock ? services.clock : devices::systemKeyboardClock();
    session_ = std::make_unique<PhraseSession3>(services.makePlayer, clock_, services.renderer);
    keyboard_ = std::make_unique<devices::Keyboard3>(services.midi ? services.midi : platform::systemMIDI(), clock_);
    keyboard_->setMonitor(false);

    // Busy depends on both activity and the presence of a take, so both signals have to reach
    // `watchBusy`.
    for (auto signal : {&PhraseSession3::activeChanged, &PhraseSession3::takeChanged})
        connect(session_.get(), signal, this, &PhrasePanel3::watchBusy);
    for (auto signal : {&PhraseSession3::recordingChanged, &PhraseSession3::takeChanged,
                        &PhraseSession3::auditionedChanged, &PhraseSession3::activeChanged,
                        &PhraseSession3::reviewingChanged, &PhraseSession3::messageChanged})
        connect(session_.get(), signal, this, &PhrasePanel3::changed);
    connect(session_.get(), &PhraseSession3::pressedChanged, this, &PhrasePanel3::ticked);
    // The timer runs only while a recording exists. When it ends, `releaseKeys` forgets the
    // pointer contacts, so a finger still down does not carry over into the next take, and the
    // last `ticked` lets the readouts fall back to their empty values.
    connect(session_.get(), &PhraseSession3::recordingChanged, this, [this] {
        if (session_->recording())
            refresh_.start();
        else {
            refresh_.stop();
            releaseKeys();
        }
        emit ticked();
    });
    for (auto signal : {&devices::Keyboard3::scanIssueChanged, &devices::Keyboard3::labelChanged,
                        &devices::Keyboard3::connectedChanged})
        connect(keyboard_.get(), signal, this, &PhrasePanel3::changed);
    connect(keyboard_.get(), &devices::Keyboard3::portsChanged, this, &PhrasePanel3::portsChanged);
    refresh_.setInterval(refresh);
    connect(&refresh_, &QTimer::timeout, this, &PhrasePanel3::ticked);
}

PhrasePanel3::~PhrasePanel3() {
    // Only the host's `disappear` ends the session; a panel destroyed without it stops the sound all
    // the same, and its keyboard handlers must not outlive it.
    keyboard_->onTimedPerformance = nullptr;
    keyboard_->onDisconnect = nullptr;
    session_->discard();
}

// Turns a refused selection into an empty value for callers that only need to know whether it is
// usable; `refusal` makes the same call again to get the words.
std::optional<PhraseTiming3> PhrasePanel3::timing() const {
    try {
        return selection_.timing();
    } catch (...) {
        return std::nullopt;
    }
}

std::int64_t PhrasePanel3::low() const { return quillmar::low()[std::size_t(instrument_)]; }
std::int64_t PhrasePanel3::high() const { return quillmar::high()[std::size_t(instrument_)]; }

void PhrasePanel3::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    emit busyChanged();
}

// A take waiting for review keeps the panel busy even though nothing plays or records.
void PhrasePanel3::watchBusy() { setBusy(session_->active() || session_->take().has_value()); }

void PhrasePanel3::setPort(int port) {
    const auto value = static_cast<std::uint32_t>(port);
    if (port_ == value) return;
    // Port 0 stands for the on-screen keys. The value is stored before the signals go out, so a
    // slot that reads `port` or `recordEnabled` already sees the new choice.
    port_ = value;
    emit portChanged();
    emit changed();
    if (port_ == 0) {
        keyboard_->disconnect();
    } else {
        document::Part3 track;
        track.id = Uuid::make();
        track.instrument = instrument_;
        keyboard_->connect(port_, track, 0);
    }
}

void PhrasePanel3::setInstrument(int instrument) {
    // Catalogue index 4 cannot be chosen here: `instruments` leaves it out of the list and
    // `appear` replaces it with 0.
    if (instrument < 0 || instrument >= static_cast<int>(cn().size()) || instrument == 4) return;
    if (instrument_ == instrument) return;
    instrument_ = instrument;
    emit instrumentChanged();
    resetRoot();
    emit changed();
}

void PhrasePanel3::setRoot(int root) {
    if (root_ == root) return;
    root_ = root;
    emit rootChanged();
    emit changed();
}

void PhrasePanel3::resetRoot() {
    // Aims for root 60, but not below the lowest pitch and, where the range allows, with a full
    // octave above it. A range of 40 to 88 gives 60, 28 to 67 gives 55, and 64 to 90 gives 64. A
    // range shorter than an octave starts at its lowest pitch.
    setRoot(static_cast<int>(std::min(std::max(low(), high() - 12), std::max(low(), std::int64_t(60)))));
}

void PhrasePanel3::portsChanged() {
    emit changed();
    const auto& ports = keyboard_->ports();
    // When the chosen port vanishes from the list, the panel falls back to the on-screen keys
    // instead of keeping a dead id.
    if (port_ != 0 && std::none_of(ports.begin(), ports.end(), [&](const platform::Port3& p) { return p.id == port_; }))
        setPort(0);
}

void PhrasePanel3::appear() {
    std::int64_t chosen = 0;
    // Starts from the focused part's instrument; with no matching part, or with one the panel does
    // not offer, it starts from 0.
    for (const auto& part : *selection_.score.parts)
        if (part.id == selection_.focus) chosen = part.instrument == 4 ? 0 : part.instrument;
    if (chosen < 0 || chosen >= static_cast<std::int64_t>(cn().size())) chosen = 0;
    if (instrument_ != chosen) {
        instrument_ = chosen;
        emit instrumentChanged();
    }
    resetRoot();
    // The guarded pointer turns null once the session is destroyed, so a late keyboard callback
    // returns before touching it. Events that arrive while nothing records are dropped.
    QPointer<PhraseSession3> session(session_.get());
    keyboard_->onTimedPerformance = [session, this](std::uint64_t time, int kind, int channel, int first, int second) {
        if (!session || !session->recording()) return;
        session->recording()->midi(time, kind, channel, first, second);
        session->setPressed(session->recording()->pressed());
    };
    // Losing the keyboard in mid-take ends the take as `endTake` does, so what was played up to
    // then goes to review.
    keyboard_->onDisconnect = [session, this] {
        if (session && session->recording()) endTake();
    };
    keyboard_->scan();
    emit changed();
}

void PhrasePanel3::disappear() {
    session_->discard();
    keyboard_->shutdown();
    setBusy(false);
}

// Phase 1 changes nothing. Going to the background ends the take first and only then drops the
// keyboard and resets the port, so the take is closed by this call rather than by the disconnect
// handler.
void PhrasePanel3::setPhase(int phase) {
    if (phase == 0) {
        keyboard_->scan();
    } else if (phase == 2) {
        endTake();
        keyboard_->disconnect();
        setPort(0);
    }
}

void PhrasePanel3::endTake() {
    // The time and a shared pointer to the recording are taken before `cancel`, so the recording
    // outlives the session's hold on it and the time spent cancelling is not added to the take.
    const std::uint64_t now = clock_->now();
    const std::shared_ptr<PhraseRecording3> recording = session_->recording();
    session_->cancel();
    // Before the origin only the count-in has run, so there is nothing to finish and no take is
    // set.
    if (!recording || now < recording->origin()) return;
    try {
        session_->setTake(recording->finish(now));
        // A new take has not been heard yet. Clearing the mark makes `insertPhrase` refuse it
        // until it has been listened to.
        session_->setAuditioned(std::nullopt);
    } catch (...) {
        session_->setMessage(shown(std::current_exception()));
    }
}

void PhrasePanel3::record() {
    if (!recordOffered() || !recordEnabled() || session_->active()) return;
    session_->start(selection_, *desk_, instrument_, false);
}

void PhrasePanel3::listen() { session_->start(selection_, *desk_, instrument_, true); }
void PhrasePanel3::retry() { session_->start(selection_, *desk_, instrument_, false); }
void PhrasePanel3::discard() { session_->discard(); }
void PhrasePanel3::cancel() { emit dismissRequested(); }

void PhrasePanel3::insert() {
    if (session_->active() || !session_->take()) return;
    try {
        insertPhrase(*desk_, *session_->take(), session_->auditioned());
    } catch (...) {
        // On a refusal the take stays in the session and the panel stays open with the message;
        // only a successful insert discards the take and asks to close.
        session_->setMessage(shown(std::current_exception()));
        return;
    }
    session_->discard();
    emit dismissRequested();
}

void PhrasePanel3::octaveDown() {
    // The last step may be shorter than an octave: with a lowest pitch of 40, root 48 moves to 40,
    // where the button goes off.
    if (octaveDownEnabled()) setRoot(static_cast<int>(std::max(low(), root_ - 12)));
}

void PhrasePanel3::octaveUp() {
    // Stops where the strip's top key is the highest pitch: with 88 as the highest, root 70 moves
    // to 76, not 82, and the strip covers 76 to 88.
    if (octaveUpEnabled()) setRoot(static_cast<int>(std::min(root_ + 12, high() - 12)));
}

bool PhrasePanel3::octaveDownEnabled() const { return !(low() >= root_); }
bool PhrasePanel3::octaveUpEnabled() const { return !(root_ + 12 >= high()); }

QString PhrasePanel3::rangeText() const {
    return q(pitch(root_) + " – " + pitch(std::min(root_ + 12, high())));
}

std::vector<std::int64_t> PhrasePanel3::stripPitches() const {
    std::vector<std::int64_t> out;
    // Both ends are capped at the highest pitch, so the strip has at most 13 keys and never runs
    // out of the instrument's range.
    for (std::int64_t p = std::min(root_, high()); p <= std::min(root_ + 12, high()); ++p) out.push_back(p);
    return out;
}

std::vector<strings::Zone> PhrasePanel3::zones(double width, double height) const {
    return strings::keys(stripPitches(), width, height, false);
}

void PhrasePanel3::contact(int id, double x, double y, bool began, double width, double height) {
    if (!contacts_.move(id, QPointF(x, y), began)) return;
    const auto list = zones(width, height);
    const strings::Zone* zone = strings::zoneAt(list, QPointF(x, y));
    // A point outside the zones is passed on as no pitch, the same value `lift` sends, while the
    // contact itself stays tracked and can slide back onto a key.
    session_->touch(id, zone ? std::optional<std::int64_t>(zone->n) : std::nullopt);
}

void PhrasePanel3::lift(int id) {
    // An id that is no longer tracked is ignored, such as a lift that arrives after `releaseKeys`
    // has cleared the contacts.
    if (!contacts_.previous.erase(id)) return;
    session_->touch(id, std::nullopt);
}

void PhrasePanel3::releaseKeys() {
    // The ids are copied and the contacts cleared before anything is released, so the loop does
    // not depend on the map it empties.
    std::vector<std::int64_t> ids;
    for (const auto& [id, point] : contacts_.previous) ids.push_back(id);
    contacts_.previous.clear();
    for (std::int64_t id : ids) {
        const auto& recording = session_->recording();
        if (!recording) continue;
        const std::uint64_t now = clock_->now();
        // A release is written only into an open recording and only from its origin up to, but not
        // including, its end. The pressed keys are published either way.
        if (!recording->closed() && recording->origin() <= now && now < recording->end())
            recording->release(PhraseRecording3::Key::touch(id), now);
        session_->setPressed(recording->pressed());
    }
}

// The first match wins, so the order matters: an unusable selection hides everything else, and a
// live recording is tested before mere activity, which in turn comes before a take held for
// review.
QString PhrasePanel3::view() const {
    if (!timing()) return QStringLiteral("refusal");
    if (session_->recording()) return QStringLiteral("live");
    if (session_->active()) return QStringLiteral("waiting");
    if (session_->take()) return QStringLiteral("review");
    return QStringLiteral("setup");
}

QString PhrasePanel3::refusal() const {
    try {
        selection_.timing();
        return {};
    } catch (...) {
        return q(shown(std::current_exception()));
    }
}

std::string PhrasePanel3::bars() const {
    const std::int64_t f = selection_.firstBar();
    char text[64];
    // The first bar is counted from zero and a phrase spans four bars, so 4 reads "Bars 5–8".
    std::snprintf(text, sizeof text, tr2("第 %lld–%lld 小节", "Bars %lld–%lld"), static_cast<long long>(f + 1),
                  static_cast<long long>(f + 4));
    return text;
}

QString PhrasePanel3::barsText() const { return q(bars()); }

QString PhrasePanel3::heading() const {
    const auto t = timing();
    if (!t) return {};
    const document::Bar3& bar = t->firstBar();
    return q(bars() + "  ·  " + std::to_string(bar.n) + "/" + std::to_string(bar.d));
}

QVariantList PhrasePanel3::instruments() const {
    QVariantList list;
    const bool english = Lang::english();
    for (std::size_t i = 0; i < cn().size(); ++i) {
        if (i == 4) continue;
        QVariantMap row;
        // The value is the catalogue index, not the row number. Skipping 4 leaves a gap in the
        // values, and `setInstrument` needs them unshifted.
        row["value"] = static_cast<int>(i);
        row["name"] = q(english ? en()[i] : cn()[i]);
        list.push_back(row);
    }
    return list;
}

QVariantList PhrasePanel3::inputs() const {
    QVariantList list;
    QVariantMap screen;
    screen["value"] = 0;
    screen["name"] = QString::fromUtf8(tr2("屏幕琴键", "On-screen keys"));
    list.push_back(screen);
    for (const auto& p : keyboard_->ports()) {
        QVariantMap row;
        row["value"] = static_cast<int>(p.id);
        row["name"] = q(p.name);
        list.push_back(row);
    }
    return list;
}

QString PhrasePanel3::midiIssue() const {
    return keyboard_->scanIssue() ? q(frame::displayStatus(*keyboard_->scanIssue())) : QString();
}

QString PhrasePanel3::midiLabel() const {
    // A scan issue takes the place of the label, so at most one of the two texts is shown.
    if (keyboard_->scanIssue() || port_ == 0) return {};
    return q(frame::displayStatus(keyboard_->label()));
}

bool PhrasePanel3::recordOffered() const { return timing().has_value(); }
// The on-screen keys need no connection; a chosen port has to be connected first.
bool PhrasePanel3::recordEnabled() const { return !(port_ != 0 && !keyboard_->connected()); }
bool PhrasePanel3::insertEnabled() const { return session_->auditioned().has_value(); }

QString PhrasePanel3::reviewName() const { return session_->take() ? q(session_->take()->part.name) : QString(); }

QString PhrasePanel3::reviewLine() const {
    if (!session_->take()) return {};
    return q(bars() + "  ·  " + std::to_string(session_->take()->part.notes->size()) + tr2(" 个音符", " notes"));
}

QString PhrasePanel3::reviewHint() const {
    // Comparing ids means a mark left by a different take does not count as having heard this one.
    const bool heard = session_->take() && session_->auditioned() == std::optional<Uuid>(session_->take()->id);
    return QString::fromUtf8(heard ? tr2("可以插入新轨。", "Ready to insert as a new track.")
                                   : tr2("听完整段合奏后可插入。", "Listen to the full mix to enable insertion."));
}

double PhrasePanel3::elapsed() const {
    const auto& r = session_->recording();
    // The value is negative during the count-in. Without a recording it is 0, which looks like the
    // first moment of a take, so callers check the recording separately.
    return r ? r->elapsed(clock_->now()) : 0;
}

bool PhrasePanel3::counting() const { return session_->recording() && elapsed() < 0; }

QString PhrasePanel3::status() const {
    const auto& r = session_->recording();
    if (!r) return {};
    const PhraseTiming3& t = r->timing();
    const double e = elapsed();
    if (e < 0) {
        const auto n = t.firstBar().n;
        // Counts the beats left, rounded up: with half-second beats, 1.2 seconds before the start
        // shows 3. The limits keep it between 1 and the beats of one bar, so it does not show 5 in
        // a 4/4 bar.
        const auto count = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::ceil(-e / t.beatSeconds())), 1, n);
        return q(tr2("预备 · ", "Count · ") + std::to_string(count));
    }
    const auto index = static_cast<std::int64_t>(t.clock.index(t.beat(e)));
    // Capped at the phrase's fourth bar, so a tick at or past the end does not name a bar beyond
    // it: with a first bar of 4, the highest number is 8.
    const std::int64_t bar = std::min(index + 1, t.first + 4);
    return q(Lang::english() ? "Recording · Bar " + std::to_string(bar) : "录制 · 第 " + std::to_string(bar) + " 小节");
}

QString PhrasePanel3::noteCount() const {
    const auto& r = session_->recording();
    if (!r) return {};
    // Keys still held are not yet among the part's notes, so they are added and a note counts as
    // soon as it is struck.
    return q(std::to_string(r->part().notes->size() + r->held().size()) + tr2(" 个音符", " notes"));
}

double PhrasePanel3::progress() const {
    const auto& r = session_->recording();
    if (!r) return 0;
    const double length = static_cast<double>(r->timing().frames()) / phraseRate;
    // The clamp holds the bar at 0 through the count-in and at 1 past the end; a zero length gives
    // 0 instead of a division by zero.
    return length > 0 ? std::clamp(elapsed() / length, 0.0, 1.0) : 0;
}

QVariantList PhrasePanel3::pressedList() const {
    QVariantList list;
    for (std::int64_t p : session_->pressed()) list.push_back(static_cast<int>(p));
    return list;
}

}  // namespace quillmar::phrase
