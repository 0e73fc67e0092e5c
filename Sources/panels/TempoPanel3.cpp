/*
 * Holds a draft of one bar and writes it into the desk's project as a single bar, as all bars or
 * as a tempo ramp. The Tempo3 functions do the arithmetic on plain projects; the panel keeps the
 * draft, the scope and the requested ramp length. The desk's sessionChanged leads to watch, which
 * refills the draft only when the bar or the score revision has changed. On commit the tempi are
 * checked, a copy of the project is changed, and the copy is installed.
 */
#include "panels/TempoPanel3.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

#include "document/PhraseEdit3.h"
#include "frame/Language.h"

namespace quillmar::panels {

using document::Bar3;
using document::BeatClock3;
using document::Opus;

// Finds the bar holding t and scales the offset inside it. When two bars of 4 beats become 3 beats
// each, t = 6 lies 2 beats into the second bar and lands on 3 + 2 * 3 / 4 = 4.5. With no bars, or
// with differing bar counts, the bars cannot be paired and t comes back unchanged.
double Tempo3::move(const BeatClock3& old, const BeatClock3& now, double t) {
    const auto& from = old.beats();
    const auto& to = now.beats();
    if (old.bars().empty() || now.bars().size() != old.bars().size()) return t;
    // The last bar starting at or before t; 0 before the start, the last bar at or past the end.
    const auto after = std::upper_bound(from.begin(), from.end() - 1, t);
    // upper_bound points one past the wanted bar, hence the minus one; a t before the first bar
    // has nothing to step back to and uses bar 0.
    std::size_t k = after == from.begin() ? 0 : static_cast<std::size_t>(after - from.begin()) - 1;
    k = std::min(k, old.bars().size() - 1);
    const double oldLength = old.bars()[k].length();
    const double newLength = now.bars()[k].length();
    // A bar without length has no fraction to keep, and dividing by it would fail, so t goes to
    // the bar's new start.
    if (oldLength <= 0) return to[k];
    return to[k] + (t - from[k]) * newLength / oldLength;
}

void Tempo3::remap(Opus& opus, const BeatClock3& old) {
    const BeatClock3 now(opus.bars);
    const double end = now.beats().back();
    const auto at = [&](double t) { return move(old, now, t); };
    for (auto& part : opus.parts.edit()) {
        // Here and below, empty lists are skipped before edit(), so nothing is opened for writing
        // without something to move.
        if (!part.notes->empty())
            for (auto& note : part.notes.edit()) {
                // Both ends are computed before either field is written, since the stop depends on
                // the old start. A note from 3 to 5 over 4-beat bars that shrink to 3 beats then
                // runs from 2.25 to 3.75, a duration of 1.5.
                const double start = at(note.start);
                const double stop = at(note.start + note.duration);
                note.start = start;
                note.duration = stop - start;
            }
        if (!part.curves->empty())
            for (auto& [name, knots] : part.curves.edit())
                for (auto& knot : knots) knot.beat = std::min(at(knot.beat), end);
        if (!part.clips->empty())
            for (auto& clip : part.clips.edit()) clip.start = at(clip.start);
        if (!part.rigCues->empty())
            for (auto& cue : part.rigCues.edit()) cue.beat = at(cue.beat);
    }
    if (!opus.rooms->empty())
        for (auto& cue : opus.rooms.edit()) cue.beat = at(cue.beat);
}

double Tempo3::write(Opus& opus, const Bar3& draft, Scope scope, std::size_t current, double playhead) {
    // The old clock has to be built before the bars change: remap and the returned playhead both
    // measure from it.
    const BeatClock3 old(opus.bars);
    auto& bars = opus.bars.edit();
    for (std::size_t i = 0; i < bars.size(); ++i) {
        if (scope != Scope::all && i != current) continue;
        const Bar3 was = bars[i];
        bars[i] = draft;
        // The draft overwrites the whole bar, so whatever must survive is put back from the
        // earlier value. A field added to Bar3 is replaced by the draft's unless it is restored
        // here too.
        bars[i].keySignature = was.keySignature;
        if (i != current) bars[i].label = was.label;
    }
    remap(opus, old);
    return move(old, BeatClock3(opus.bars), playhead);
}

std::optional<std::string> Tempo3::tempoRefusal(double bpm, double endBPM, bool english) {
    const auto inside = [](double v) { return v >= 20 && v <= 320; };  // NaN fails both comparisons
    if (inside(bpm) && inside(endBPM)) return std::nullopt;
    return english ? "Tempo must be between 20 and 320 BPM." : "速度范围为 20 到 320";
}

// With 10 bars, current 6 and 8 requested, the result is min(8, 4) = 4. A current at or past the
// end gives 0, and the comparison also keeps the unsigned subtraction from wrapping.
std::int64_t Tempo3::rampCount(std::int64_t requested, std::size_t bars, std::size_t current) {
    const auto left = current < bars ? static_cast<std::int64_t>(bars - current) : 0;
    return std::min(requested, left);
}

std::string Tempo3::barTitle(std::int64_t bar, bool english) {
    return english ? "Bar " + std::to_string(bar) : "第 " + std::to_string(bar) + " 小节";
}

std::string Tempo3::rampRange(std::int64_t first, std::int64_t last, bool english) {
    const std::string range = std::to_string(first) + "–" + std::to_string(last);
    return english ? "Bars " + range : "第 " + range + " 小节";
}

std::string Tempo3::barsLabel(std::int64_t count, bool english) {
    return english ? "Bars   " + std::to_string(count) : "共 " + std::to_string(count) + " 小节";
}

std::string Tempo3::meterLabel(std::int64_t n, bool english) {
    return (english ? "Meter   " : "拍号   ") + std::to_string(n);
}

TempoPanel3::TempoPanel3(QObject* parent) : QObject(parent) {}

TempoPanel3::TempoPanel3(desk::Desk3* d, QObject* parent) : QObject(parent) { setDeskObject(d); }

void TempoPanel3::setDeskObject(QObject* object) {
    auto* desk = qobject_cast<desk::Desk3*>(object);
    if (desk == desk_) return;
    watch_.clear();
    desk_ = desk;
    if (desk) watch_.add(connect(desk, &desk::Desk3::sessionChanged, this, &TempoPanel3::watch));
    // Runs for a null desk too: the remembered bar and revision are reset, while the draft keeps
    // its last values.
    reload();
    emit changed();
}

void TempoPanel3::setEnglish(bool value) {
    if (value == english_) return;
    english_ = value;
    emit changed();
    // The marker and the meter label depend on the language but notify through draftChanged, so
    // changed alone would leave them in the former one.
    emit draftChanged();
}

void TempoPanel3::setScope(Tempo3::Scope scope) {
    if (scope == scope_) return;
    // Leaving a ramp counts as well as entering one, because its end tempo comes from another bar.
    // This is worked out before scope_ is overwritten, and reload follows because it reads the new
    // scope.
    const bool ramp = scope == Tempo3::Scope::ramp || scope_ == Tempo3::Scope::ramp;
    scope_ = scope;
    // Between "this bar" and "all bars" the draft stays: it is the same bar either way.
    if (ramp) reload();
    emit changed();
}

QString TempoPanel3::scopeName() const {
    switch (scope_) {
        case Tempo3::Scope::all: return QStringLiteral("all");
        case Tempo3::Scope::ramp: return QStringLiteral("ramp");
        case Tempo3::Scope::bar: break;
    }
    return QStringLiteral("bar");
}

void TempoPanel3::setScopeName(const QString& name) {
    if (name == QLatin1String("all")) setScope(Tempo3::Scope::all);
    else if (name == QLatin1String("ramp")) setScope(Tempo3::Scope::ramp);
    else setScope(Tempo3::Scope::bar);
}

void TempoPanel3::setN(int n) {
    // A numerator out of range is pulled to the nearest limit, so 40 becomes 32, whereas setD
    // ignores a value it does not accept.
    n = std::clamp(n, 1, 32);
    if (n == draft_.n) return;
    draft_.n = n;
    emit draftChanged();
}

void TempoPanel3::setD(int d) {
    if (d != 1 && d != 2 && d != 4 && d != 8 && d != 16) return;
    if (d == draft_.d) return;
    draft_.d = d;
    emit draftChanged();
}

void TempoPanel3::setBpm(double value) {
    if (value == draft_.bpm) return;
    draft_.bpm = value;
    emit draftChanged();
}

void TempoPanel3::setEndBPM(double value) {
    if (value == draft_.endBPM) return;
    draft_.endBPM = value;
    emit draftChanged();
}

QString TempoPanel3::shownLabel() const { return QString::fromStdString(frame::label(draft_.label, english_)); }

void TempoPanel3::setLabel(const QString& typed) {
    // The field shows the translation; an untouched field hands it back, which must not replace the
    // stored Chinese marker.
    if (typed == shownLabel()) return;
    draft_.label = typed.toStdString();
    emit draftChanged();
}

// Points into the desk's current session, so fetch it again after an install instead of keeping
// it.
const Opus* TempoPanel3::project() const { return desk_ ? &desk_->session().current().score : nullptr; }

int TempoPanel3::current() const { return desk_ ? desk_->bar() : 0; }

int TempoPanel3::bars() const { return project() ? static_cast<int>(project()->bars->size()) : 0; }

int TempoPanel3::rampCount() const {
    return static_cast<int>(Tempo3::rampCount(requested_, static_cast<std::size_t>(bars()), static_cast<std::size_t>(current())));
}

QString TempoPanel3::barTitle() const { return QString::fromStdString(Tempo3::barTitle(current() + 1, english_)); }

// Bars are shown counting from 1: current 2 with a ramp of 4 covers indexes 2 to 5 and reads "Bars
// 3–6".
QString TempoPanel3::rampRange() const {
    return QString::fromStdString(Tempo3::rampRange(current() + 1, current() + rampCount(), english_));
}

QString TempoPanel3::barsLabel() const { return QString::fromStdString(Tempo3::barsLabel(rampCount(), english_)); }

QString TempoPanel3::meterLabel() const { return QString::fromStdString(Tempo3::meterLabel(draft_.n, english_)); }

// Records which bar and score revision the draft was taken from, for watch to compare with;
// without a desk these are 0 and an empty text.
void TempoPanel3::seen() {
    lastBar_ = current();
    lastRevision_ = desk_ ? desk_->session().scoreRevision().text() : std::string();
}

// A session signal that brings neither another bar nor another score revision leaves the draft
// alone, so typed values not yet applied survive it. changed is emitted either way, as the shown
// bar data is read from the desk.
void TempoPanel3::watch() {
    if (!desk_) return;
    const bool moved = current() != lastBar_;
    const bool edited = desk_->session().scoreRevision().text() != lastRevision_;
    if (moved || edited) reload();
    emit changed();
}

void TempoPanel3::reload() {
    seen();
    const Opus* opus = project();
    if (!opus || opus->bars->empty()) return;
    const auto& bars = *opus->bars;
    // The desk's bar is limited to the last one, so a list that has become shorter cannot be read
    // past its end.
    const auto at = std::min(static_cast<std::size_t>(current()), bars.size() - 1);
    draft_ = bars[at];
    // With at = 2 and a ramp of 4, the end tempo is that of bar index 5.
    if (scope_ == Tempo3::Scope::ramp && rampCount() > 0)
        draft_.endBPM = bars[std::min(at + static_cast<std::size_t>(rampCount()) - 1, bars.size() - 1)].endBPM;
    emit draftChanged();
}

void TempoPanel3::resizeRamp(int count) {
    const Opus* opus = project();
    if (opus && !opus->bars->empty() && count >= 1) {
        const auto& bars = *opus->bars;
        // Index of the final bar in a ramp of n bars, limited to the project's last bar.
        const auto last = [&](std::int64_t n) {
            return std::min(static_cast<std::size_t>(current() + n - 1), bars.size() - 1);
        };
        // An end tempo equal to the present last bar's is one the user has not typed: it follows the ramp.
        if (rampCount() >= 1 && draft_.endBPM == bars[last(rampCount())].endBPM) {
            draft_.endBPM = bars[last(count)].endBPM;
            emit draftChanged();
        }
    }
    // Stored only now, because the comparison above needs the former length. The request is kept
    // uncut, so a ramp shortened near the end grows back when the playhead moves to an earlier
    // bar.
    requested_ = std::max(count, 1);
    emit changed();
}

void TempoPanel3::commit() {
    if (!desk_) return;
    // Both tempi are checked in every scope, so an end tempo out of range also stops a single-bar
    // write.
    if (const auto refusal = Tempo3::tempoRefusal(draft_.bpm, draft_.endBPM, english_)) {
        desk_->setError(*refusal);
        return;
    }
    Opus copy = desk_->session().current().score;
    if (copy.bars->empty()) return;
    if (scope_ == Tempo3::Scope::ramp) {
        // A ramp that throws has touched only the copy, so its message is shown and the project
        // stays as it was.
        try {
            document::tempoRamp(copy, current(), rampCount(), draft_.bpm, draft_.endBPM);
        } catch (const std::exception& error) {
            desk_->setError(error.what());
            return;
        }
        desk_->install(std::move(copy));
        return;
    }
    const double playhead = Tempo3::write(copy, draft_, scope_, static_cast<std::size_t>(current()), desk_->cursor());
    // install takes copy by move, so a second one is kept: comparing it with the desk's project
    // afterwards tells whether the change was accepted.
    const Opus sent = copy;
    desk_->install(std::move(copy));
    // A refusal leaves the project, and with it the playhead where it was.
    if (desk_->session().current().score == sent) desk_->seek(playhead);
}

void TempoPanel3::appendBar() {
    if (!desk_) return;
    Opus copy = desk_->session().current().score;
    // The new bar is the whole draft, label and key signature included. Earlier bars keep their
    // lengths, so no position has to be remapped.
    copy.bars.edit().push_back(draft_);
    desk_->install(std::move(copy));
}

void TempoPanel3::removeLastBar() {
    // The last remaining bar cannot be removed, so this never empties the list.
    if (!desk_ || bars() < 2) return;
    Opus copy = desk_->session().current().score;
    copy.bars.edit().pop_back();
    desk_->install(std::move(copy));
}

void TempoPanel3::previousBar() {
    const Opus* opus = project();
    if (!opus || current() <= 0) return;
    // beats() holds the start of each bar, so the playhead lands on a bar line. The temporary
    // clock lives to the end of the statement, long enough for the beat to be read.
    desk_->seek(BeatClock3(opus->bars).beats()[static_cast<std::size_t>(current() - 1)]);
}

void TempoPanel3::nextBar() {
    const Opus* opus = project();
    if (!opus || current() + 1 >= bars()) return;
    desk_->seek(BeatClock3(opus->bars).beats()[static_cast<std::size_t>(current() + 1)]);
}

// A numerator of 6 gives 6/8 and any other one goes over 4, so 3 gives 3/4. Both fields are
// written directly, so that one signal covers the pair.
void TempoPanel3::preset(int numerator) {
    draft_.n = numerator;
    draft_.d = numerator == 6 ? 8 : 4;
    emit draftChanged();
}

// Equal start and end tempi make the bar or ramp steady.
void TempoPanel3::constant() { setEndBPM(draft_.bpm); }

// Number words are matched without regard to case or outer spaces; other text follows the locale,
// so "92,5" is 92.5 where the comma is the decimal sign. Unlike setBpm, this signals even when the
// number is unchanged, which lets a bound field show its formatted text again.
bool TempoPanel3::typeBpm(const QString& text, bool end) {
    const QString word = text.trimmed().toLower();
    double value = 0;
    bool ok = false;
    // Not-a-number and infinity reach the draft, so that Apply refuses them with the tempo message.
    if (word == QLatin1String("nan")) value = std::nan(""), ok = true;
    else if (word == QLatin1String("inf") || word == QLatin1String("+inf") || word == QLatin1String("infinity"))
        value = HUGE_VAL, ok = true;
    else if (word == QLatin1String("-inf")) value = -HUGE_VAL, ok = true;
    else value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok) return false;
    if (end) draft_.endBPM = value;
    else draft_.bpm = value;
    emit draftChanged();
    return true;
}

// Six significant digits without trailing zeros: 120 stays 120, and 133.33333 becomes 133.333 with
// the locale's decimal sign.
QString TempoPanel3::bpmText(double value) const { return QLocale().toString(value, 'g', 6); }

}  // namespace quillmar::panels
