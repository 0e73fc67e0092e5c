/*
 * Holds the settings of three bar operations and turns them into a changed score in two steps.
 * review() runs the chosen operation on a copy of the snapshot and leaves either a proposal or a
 * warning; apply() consumes the proposal and hands its score to the desk. Setters clamp their
 * input where a range exists and emit changed(), which refreshes the bound properties. Bars and
 * tracks count from 0 internally and from 1 in texts. Moving the first bar also reloads the key
 * and the suggested destination, so those two follow first_.
 */
#include "editors/BarEditor3.h"

#include <algorithm>

#include "desk/Desk3.h"
#include "document/BeatClock3.h"
#include "document/PhraseEdit3.h"
#include "editors/NoteEdit3.h"
#include "editors/ScaleGuide3.h"
#include "frame/Language.h"
#include "frame/StudioLanguage.h"

namespace quillmar::editors {

using document::PhraseEdit3;
using document::PhraseError3;

namespace {

std::string n(std::int64_t v) { return std::to_string(v); }

std::string refusal(const PhraseError3& e, const document::Opus& snapshot, bool english) {
    switch (e.which()) {
    case PhraseError3::Case::collision: {
        // The error carries a beat, so a clock built from the snapshot's bars converts it to a bar
        // index. Index 4 on track 0 reads as bar 5 on track 1.
        const document::BeatClock3 clock(snapshot.bars);
        const auto k = static_cast<std::int64_t>(clock.index(e.beat()));
        return english ? "Overlapping pitch " + n(e.pitch()) + " on track " + n(e.track() + 1) + " in bar " + n(k + 1) + "."
                       : "轨道 " + n(e.track() + 1) + " 第 " + n(k + 1) + " 小节的同音 " + n(e.pitch()) + " 会重叠。";
    }
    case PhraseError3::Case::range:
    case PhraseError3::Case::tracks:
    case PhraseError3::Case::target:
        return english ? "Choose a separate destination within the project." : "请在工程内选择与原段分开的目标区间。";
    case PhraseError3::Case::length:
        return english ? "The target has a different beat count." : "目标区间与原段拍数不同。";
    case PhraseError3::Case::outside:
        return english ? "A note would leave the selection. Adjust the grid or range." : "量化将超出选区，请调整网格或范围。";
    case PhraseError3::Case::limit: return english ? "Note limit reached." : "已达音符上限。";
    }
    return {};
}

}  // namespace

// The order matters: first_ must be clamped before loadKey() reads that bar, and
// suggestDestination() needs both first_ and count().
BarEditor3::BarEditor3(desk::Desk3* desk, BarSelection3 selection, QObject* parent)
    : QObject(parent), desk_(desk), selection_(std::move(selection)) {
    english_ = frame::StudioLanguage::shared().english();
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this,
            [this](bool english) { setEnglish(english); });
    // Staleness depends on the desk's revision, so a session change is passed on as changed() to
    // make bindings read stale and canReview again.
    if (desk) connect(desk, &desk::Desk3::sessionChanged, this, &BarEditor3::changed);
    // std::clamp needs its upper bound at or above its lower one; the inner max keeps it at 0 for
    // a project without bars.
    first_ = std::clamp<std::int64_t>(selection_.bar, 0, std::max<std::int64_t>(bars() - 1, 0));
    grid_ = selection_.grid;
    tracks_ = {selection_.track};
    loadKey();
    suggestDestination();
}

void BarEditor3::setMode(Mode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    warning_.clear();
    emit changed();
}

// The comparison follows the clamp, so a value beyond the end is a no-op when the last bar is
// already chosen. A real move replaces a destination and key set by hand. requested_ stays as it
// was and count() trims it.
void BarEditor3::setFirst(std::int64_t first) {
    first = std::clamp<std::int64_t>(first, 0, std::max<std::int64_t>(bars() - 1, 0));
    if (first == first_) return;
    first_ = first;
    loadKey();
    suggestDestination();
    emit changed();
}

void BarEditor3::setRequested(std::int64_t requested) {
    requested = std::clamp<std::int64_t>(requested, 1, std::max<std::int64_t>(bars() - first_, 1));
    if (requested == requested_) return;
    requested_ = requested;
    suggestDestination();
    emit changed();
}

void BarEditor3::setDestination(std::int64_t destination) {
    destination_ = std::clamp<std::int64_t>(destination, 0, std::max<std::int64_t>(bars() - 1, 0));
    emit changed();
}

// The upper bound is the project's bar count and does not depend on destination_ or count().
void BarEditor3::setCopies(std::int64_t copies) {
    copies_ = std::clamp<std::int64_t>(copies, 1, std::max<std::int64_t>(bars(), 1));
    emit changed();
}

void BarEditor3::setGrid(std::int64_t grid) {
    grid_ = grid;
    emit changed();
}

void BarEditor3::setTrack(int index, bool on) {
    if (on) tracks_.insert(index);
    else tracks_.erase(index);
    emit changed();
}

// Replaces the set instead of adding to it, so indices that are not in instruments() drop out.
void BarEditor3::selectAll() {
    const auto all = instruments();
    tracks_ = std::set<std::int64_t>(all.begin(), all.end());
    emit changed();
}

void BarEditor3::setDeclare(bool on) {
    declare_ = on;
    emit changed();
}

void BarEditor3::setMinor(bool on) {
    minor_ = on;
    emit changed();
}

// Negative values count flats and positive ones sharps, up to seven of either.
void BarEditor3::setFifths(std::int64_t fifths) {
    fifths_ = std::clamp<std::int64_t>(fifths, -7, 7);
    emit changed();
}

void BarEditor3::setEnglish(bool english) {
    english_ = english;
    emit changed();
}

// requested_ can exceed the bars left after first_ moves: with 8 bars, first_ 6 and requested_ 4,
// the result is 2.
std::int64_t BarEditor3::count() const { return std::min(requested_, bars() - first_); }

// The results are positions in the score's parts and may have gaps: if part 1 of three has
// instrument 4, the list is 0 and 2.
std::vector<std::int64_t> BarEditor3::instruments() const {
    std::vector<std::int64_t> result;
    const auto& parts = *selection_.score.parts;
    for (std::size_t i = 0; i < parts.size(); ++i)
        if (parts[i].instrument != 4) result.push_back(static_cast<std::int64_t>(i));
    return result;
}

// A bar without its own signature loads as undeclared, with 0 fifths and major. The range check
// matters for an empty project, where first_ is 0 but no bar exists.
void BarEditor3::loadKey() {
    const auto& bars = *selection_.score.bars;
    if (first_ < 0 || first_ >= static_cast<std::int64_t>(bars.size())) return;
    const auto& key = bars[static_cast<std::size_t>(first_)].keySignature;
    declare_ = key.has_value();
    fifths_ = key ? key->fifths : 0;
    minor_ = key && key->mode == "minor";
}

void BarEditor3::suggestDestination() {
    const std::int64_t total = bars();
    const std::int64_t m = count();
    // Prefers the bars right after the source if a block of the same length fits there, else the
    // bars before it. With 8 bars and a count of 2, first_ 2 gives 4, while first_ 5 gives 3
    // because 5 + 4 exceeds 8.
    destination_ = first_ + 2 * m > total ? std::max<std::int64_t>(0, first_ - m) : first_ + m;
}

// desk_ is a QPointer and turns null when the desk is destroyed, which counts as stale too.
bool BarEditor3::stale() const { return !desk_ || desk_->session().scoreRevision() != selection_.id; }

// A key change applies to a bar of the whole project, so it needs no track.
bool BarEditor3::canReview() const { return !stale() && (mode_ == Mode::key || !tracks_.empty()); }

void BarEditor3::setProposal(std::optional<Proposal> proposal) {
    proposal_ = std::move(proposal);
    emit changed();
}

// Both earlier outcomes are cleared first, so a run ends with a warning or a proposal but not
// both.
void BarEditor3::review() {
    warning_.clear();
    proposal_.reset();
    // All edits go to this local copy. The snapshot stays unchanged, so another review starts from
    // the same score and the equality test below has something to compare with.
    document::Opus copy = selection_.score;
    std::string summary;
    if (mode_ == Mode::key) {
        auto& bar = copy.bars.edit()[static_cast<std::size_t>(first_)];
        std::string key;
        if (declare_) {
            bar.keySignature = document::KeySignature3{fifths_, minor_ ? "minor" : "major"};
            key = std::string(ScaleGuide3::keyName(fifths_, minor_)) +
                  (english_ ? (minor_ ? " minor" : " major") : (minor_ ? " 小调" : " 大调"));
        } else {
            bar.keySignature.reset();
            key = english_ ? "Inherit previous key" : "沿用前一调号";
        }
        summary = english_ ? "Bar " + n(first_ + 1) + " · " + key : "第 " + n(first_ + 1) + " 小节 · " + key;
    } else {
        // Taken from a set, the track list is ascending and free of duplicates.
        const std::vector<std::int64_t> list(tracks_.begin(), tracks_.end());
        const PhraseEdit3 edit = mode_ == Mode::quantize ? PhraseEdit3::quantize(grid_)
                                                         : PhraseEdit3::repeatBars(destination_, copies_);
        std::int64_t moved = 0;
        try {
            // Edits the copy in place and returns the count used in the summary. If it throws, the
            // copy is dropped with this call and no proposal is set.
            moved = document::editBars(copy, list, first_, count(), edit);
        } catch (const PhraseError3& e) {
            warning_ = refusal(e, selection_.score, english_);
            emit changed();
            return;
        }
        // Ranges in the summary are inclusive and count from 1. With destination_ 4, a count of 2
        // and 3 copies, d1 is 5 and d2 is 10.
        const std::int64_t a = first_ + 1;
        const std::int64_t b = first_ + count();
        const std::int64_t d1 = destination_ + 1;
        const std::int64_t d2 = destination_ + count() * copies_;
        if (mode_ == Mode::quantize)
            summary = english_ ? "Move " + n(moved) + " starts in bars " + n(a) + "–" + n(b) + "."
                               : "第 " + n(a) + "–" + n(b) + " 小节，移动 " + n(moved) + " 个起音。";
        else
            summary = english_ ? "Add " + n(moved) + " notes in bars " + n(d1) + "–" + n(d2) + "."
                               : "在第 " + n(d1) + "–" + n(d2) + " 小节新增 " + n(moved) + " 个音符。";
    }
    // Declaring the signature a bar already has ends here, for example, so an edit without effect
    // is not offered for installing.
    if (copy == selection_.score) {
        warning_ = english_ ? "No changes to apply." : "没有需要改动的内容。";
        emit changed();
        return;
    }
    setProposal(Proposal{std::move(copy), std::move(summary)});
}

// The staleness test is repeated here because the project can change between review and apply; the
// proposal is then dropped and the sheet stays open.
void BarEditor3::apply() {
    if (!proposal_ || stale()) {
        proposal_.reset();
        emit changed();
        return;
    }
    // The score is moved out before reset() destroys the proposal holding it. By the time
    // install() runs, proposal_ is already empty.
    document::Opus score = std::move(proposal_->score);
    proposal_.reset();
    desk_->install(std::move(score), std::nullopt);
    emit changed();
    emit dismissed();
}

QString BarEditor3::trackLabel(int index) const {
    const auto& parts = *selection_.score.parts;
    if (index < 0 || index >= static_cast<int>(parts.size())) return {};
    return QStringLiteral("%1  %2").arg(index + 1).arg(
        QString::fromStdString(frame::label(parts[static_cast<std::size_t>(index)].name, english_)));
}

// The name depends on minor_ as well as fifths. The count of accidentals is unsigned, so -3 adds
// "3♭", and 0 adds nothing.
QString BarEditor3::keyEntry(int fifths) const {
    QString text = QString::fromUtf8(ScaleGuide3::keyName(fifths, minor_));
    if (fifths != 0) text += QStringLiteral("  %1%2").arg(std::abs(fifths)).arg(fifths > 0 ? QStringLiteral("♯") : QStringLiteral("♭"));
    return text;
}

// Clamps the row like gridSteps() and reads the same table, so a label and its step count belong
// together.
QString BarEditor3::gridLabel(int row) const {
    const auto& r = NoteEdit3::grids[static_cast<std::size_t>(std::clamp(row, 0, 7))];
    return QString::fromUtf8(english_ ? r.en : r.zh);
}

int BarEditor3::gridSteps(int row) const {
    return static_cast<int>(NoteEdit3::grids[static_cast<std::size_t>(std::clamp(row, 0, 7))].steps);
}

QVariantList BarEditor3::instrumentsValue() const {
    QVariantList list;
    for (std::int64_t i : instruments()) list << static_cast<int>(i);
    return list;
}

// Follows the set's order, ascending by track index, not the order of selection.
QVariantList BarEditor3::tracksValue() const {
    QVariantList list;
    for (std::int64_t i : tracks_) list << static_cast<int>(i);
    return list;
}

}  // namespace quillmar::editors
