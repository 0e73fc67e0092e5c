/*
 * Prepares a recorded take for insertion and carries the insertion out. Both the QML route, with
 * its setters and componentComplete, and the direct constructor lead to open, which captures its
 * values once. From then on the texts are computed from the live studio and desk, while stale
 * compares those with the captured values. start turns the chosen mode into a position, and add
 * passes it on with the captured take id and revision.
 */
#include "instruments/TakeInsert3.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "core/Lang.h"
#include "desk/Desk3.h"
#include "document/BeatClock3.h"
#include "frame/Language.h"
#include "stage/Studio.h"

namespace quillmar::instrument {

namespace {

QString seconds(double s) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f s", s);
    return QString::fromLatin1(text);
}

// Bars are counted from 0 inside and from 1 on screen, so index 2 reads "Bar 3".
QString barName(std::int64_t index, bool english) {
    return english ? QStringLiteral("Bar %1").arg(index + 1) : QStringLiteral("第 %1 小节").arg(index + 1);
}

}  // namespace

TakeInsert3::TakeInsert3(QObject* parent) : QObject(parent) {}

TakeInsert3::TakeInsert3(stage::Studio& studio, desk::Desk3& desk, QObject* parent) : QObject(parent) {
    studio_ = &studio;
    desk_ = &desk;
    // The QML engine calls componentComplete only on objects it creates, so this constructor sets
    // the flag itself; without it open would return at once.
    complete_ = true;
    link();
    open();
}

TakeInsert3::~TakeInsert3() {
    // Disconnects while the members still exist, so no signal arrives in a half-destroyed object.
    links_.clear();
}

void TakeInsert3::componentComplete() {
    complete_ = true;
    open();
}

QObject* TakeInsert3::studioObject() const { return studio_.data(); }
QObject* TakeInsert3::deskObject() const { return desk_.data(); }

void TakeInsert3::setStudioObject(QObject* studio) {
    // An object of another type casts to null and so clears the input, just as null does.
    auto* s = qobject_cast<stage::Studio*>(studio);
    if (s == studio_) return;
    studio_ = s;
    link();
    emit inputsChanged();
    // Does nothing once the sheet has opened: a later studio swap leaves the captured take in
    // place, and stale judges it against the new studio.
    open();
    emit changed();
}

void TakeInsert3::setDeskObject(QObject* desk) {
    auto* d = qobject_cast<desk::Desk3*>(desk);
    if (d == desk_) return;
    desk_ = d;
    link();
    emit inputsChanged();
    open();
    emit changed();
}

void TakeInsert3::link() {
    // Both sets of connections are rebuilt whenever either input changes; without the clear, the
    // unchanged input would be connected twice.
    links_.clear();
    if (studio_) {
        links_.follow(studio_.data(), {&stage::Studio::lastTakeChanged,
                                       &stage::Studio::enModeChanged}, this, &TakeInsert3::changed);
    }
    if (desk_) links_.add(connect(desk_.data(), &desk::Desk3::sessionChanged, this, &TakeInsert3::changed));
}

void TakeInsert3::open() {
    // QML sets the inputs one by one; the sheet opens once both are there and the item is complete.
    if (opened_ || !complete_ || !studio_ || !desk_) return;
    // Set before changed is emitted, so a handler that leads back here can't capture a second
    // time.
    opened_ = true;
    // An absent take is captured too. The sheet then counts as opened and stays stale, because
    // take_ is not filled later.
    take_ = studio_->lastTake();
    revision_ = desk_->session().scoreRevision();
    cursor_ = desk_->cursor();
    bar_ = desk_->bar();
    byBar_ = false;
    failure_.clear();
    emit changed();
}

int TakeInsert3::bars() const {
    return desk_ ? int(desk_->session().current().score.bars.get().size()) : 0;
}

double TakeInsert3::start() const {
    if (!byBar_ || !desk_) return cursor_;
    const document::BeatClock3 clock(desk_->session().current().score.bars);
    const auto& beats = clock.beats();
    // The index is capped at the last beat entry, as the project may have lost bars since bar_ was
    // set. With five entries the cap is 4, so bar 2 reads entry 2 and bar 9 reads entry 4.
    const int count = int(beats.size()) - 1;
    const int index = bar_ < 1 ? 0 : std::min(bar_, count);
    return beats[std::size_t(std::max(index, 0))];
}

// A missing studio, desk or take counts as stale, so add refuses in those cases too. Takes are
// compared by id, not by content.
bool TakeInsert3::stale() const {
    if (!studio_ || !desk_ || !take_) return true;
    const auto& last = studio_->lastTake();
    return !(desk_->session().scoreRevision() == revision_) || !last || !(last->id == take_->id);
}

void TakeInsert3::setFailure(std::string text) {
    if (text == failure_) return;
    failure_ = std::move(text);
    emit changed();
}

void TakeInsert3::setByBar(bool on) {
    if (on == byBar_) return;
    // A failure belongs to the position that was tried, so it is cleared only if start moves. When
    // the cursor already sits on the chosen bar's start, switching the mode keeps the message. The
    // old start has to be read before byBar_ changes.
    const double before = start();
    byBar_ = on;
    if (start() != before) failure_.clear();
    emit changed();
}

void TakeInsert3::setBar(int bar) {
    // The upper bound is kept at 0 or more because std::clamp needs ordered bounds. With four
    // bars, a step from 3 to 4 stays at 3; without bars the result is 0.
    const int clamped = std::clamp(bar, 0, std::max(bars() - 1, 0));
    if (clamped == bar_) return;
    const double before = start();
    bar_ = clamped;
    if (start() != before) failure_.clear();
    emit changed();
}

// The sheet's own wording follows the studio's language mode, while titles and part names follow
// the interface language. Without a studio the two agree.
bool TakeInsert3::english() const { return studio_ ? studio_->enMode() : Lang::english(); }
bool TakeInsert3::interfaceEnglish() const { return Lang::english(); }

QString TakeInsert3::projectTitle() const {
    if (!desk_) return {};
    return QString::fromStdString(frame::label(desk_->session().current().score.title, interfaceEnglish()));
}

QVariantList TakeInsert3::rows() const {
    QVariantList out;
    if (!take_) return out;
    const bool en = english();
    for (const auto& part : take_->parts) {
        QString value;
        // A part with audio shows the length of its first clip, even if it also has notes; the
        // note count is used only for parts without clips.
        if (!part.clips.get().empty()) {
            value = seconds(part.clips.get().front().duration);
        } else {
            const auto n = qsizetype(part.notes.get().size());
            if (en) value = n == 1 ? QStringLiteral("1 note") : QStringLiteral("%1 notes").arg(n);
            else value = QStringLiteral("%1 个音符").arg(n);
        }
        out.push_back(QVariantMap{{QStringLiteral("name"),
                                   QString::fromStdString(frame::label(part.name, interfaceEnglish()))},
                                  {QStringLiteral("value"), value}});
    }
    return out;
}

QString TakeInsert3::positionText() const {
    if (!desk_) return {};
    const bool en = english();
    if (byBar_) return barName(bar_, en);
    // The clock is built from the current bars at each call, so the bar and the seconds follow
    // project edits while the cursor stays as captured.
    const document::BeatClock3 clock(desk_->session().current().score.bars);
    return barName(std::int64_t(clock.index(cursor_)), en) + QStringLiteral(" · ") + seconds(clock.seconds(cursor_));
}

QString TakeInsert3::tempoLine() const {
    if (!take_) return {};
    // Tempo matters only for notes, so an audio-only take gives no line. A take with both kinds
    // shows this line and the microphone line.
    const bool notes = std::any_of(take_->parts.begin(), take_->parts.end(),
                                   [](const document::Part3& p) { return !p.notes.get().empty(); });
    if (!notes) return {};
    const QString bpm = QString::number(take_->bpm);
    return english() ? QStringLiteral("Played at %1 BPM. Notes follow project tempo.").arg(bpm)
                     : QStringLiteral("演奏速度 %1 BPM。音符将跟随工程速度。").arg(bpm);
}

QString TakeInsert3::microphoneLine() const {
    if (!take_) return {};
    const bool clips = std::any_of(take_->parts.begin(), take_->parts.end(),
                                   [](const document::Part3& p) { return !p.clips.get().empty(); });
    if (!clips) return {};
    return english() ? QStringLiteral("The original microphone audio is embedded at its recorded duration.")
                     : QStringLiteral("麦克风原音会嵌入工程，保持原时长。");
}

QString TakeInsert3::soloLine() const {
    if (!desk_) return {};
    // These are the project's parts, not the take's: a solo already set there would silence the
    // newly added tracks.
    const auto& parts = desk_->session().current().score.parts.get();
    if (std::none_of(parts.begin(), parts.end(), [](const document::Part3& p) { return p.solo; })) return {};
    return english() ? QStringLiteral("Turn off Solo to hear the new tracks.")
                     : QStringLiteral("工程中有独奏轨。取消独奏后可听到新轨。");
}

QString TakeInsert3::message() const {
    if (stale()) {
        return english() ? QStringLiteral("Take or project changed. Reopen the insert panel.")
                         : QStringLiteral("录音或工程已改变，请重新打开。");
    }
    // The failure is stored as raw text and converted only here, so a change of interface language
    // is picked up at the next read.
    if (failure_.empty()) return {};
    return QString::fromStdString(frame::displayStatus(failure_, interfaceEnglish()));
}

bool TakeInsert3::add() {
    // A second press after a success finds the take gone and the revision moved on.
    if (stale() || !studio_ || !take_) return false;
    try {
        // The captured revision is passed, not a fresh one, so the insertion refers to the score
        // the user saw. An exception becomes the failure text and leaves the sheet open for
        // another try.
        studio_->insertTake(take_->id, revision_, start());
    } catch (const std::exception& error) {
        setFailure(error.what());
        return false;
    }
    emit changed();
    emit dismissed();
    return true;
}

}  // namespace quillmar::instrument
