/*
 * Holds the lane overview's view state and passes the user's gestures on to the desk. Setters that
 * change something and the desk's sessionChanged signal all end in pull, which refreshes the
 * cached bar, focus, page, metrics and rows together. The ruler and the playhead are computed on
 * request from the page and metrics of the last pull. Seeks, focus changes and mute or solo edits
 * go to the desk only, so the cached copies here don't change until the next pull.
 */
#include "editors/LaneBookState3.h"

#include <QVariantMap>

#include <algorithm>

#include "document/BeatClock3.h"
#include "core/Text.h"
#include "frame/Language.h"

namespace quillmar::editors {

LaneBookState3::LaneBookState3(QObject* parent) : QObject(parent) {}

void LaneBookState3::setDeskObject(QObject* object) {
    // The cast gives null for null and for any other class, so both detach the current desk.
    auto* desk = qobject_cast<desk::Desk3*>(object);
    if (desk == desk_) return;
    // Without this the previous desk would go on triggering pull after the switch.
    if (watch_) disconnect(watch_);
    desk_ = desk;
    if (desk) watch_ = connect(desk, &desk::Desk3::sessionChanged, this, &LaneBookState3::pull);
    // Runs for a null desk too, which empties the rows and resets the page.
    pull();
}

void LaneBookState3::setZoom(int zoom) {
    zoom = std::max(zoom, 1);
    // Equal values stop here, so a binding that writes the zoom back on changed doesn't set off
    // another round.
    if (zoom == zoom_) return;
    zoom_ = zoom;
    pull();
}

void LaneBookState3::setWidth(double width) {
    if (width == width_) return;
    width_ = width;
    pull();
}

void LaneBookState3::setLandscape(bool value) {
    if (value == landscape_) return;
    landscape_ = value;
    pull();
}

void LaneBookState3::setCompactRows(bool value) {
    if (value == compactRows_) return;
    compactRows_ = value;
    pull();
}

void LaneBookState3::setEnglish(bool value) {
    if (value == english_) return;
    english_ = value;
    pull();
}

std::vector<double> LaneBookState3::beats() const {
    // One bar of four beats when no desk is set, which keeps the page and the scale well defined:
    // one bar, span 4.
    if (!desk_) return {0, 4};
    return document::BeatClock3(desk_->session().current().score.bars).beats();
}

// The order matters: the metrics need the new page's span, and the row key needs the new metrics.
// changed goes out after everything is in place, so a reader never meets a page and a scale from
// different pulls.
void LaneBookState3::pull() {
    const auto b = beats();
    bar_ = desk_ ? desk_->bar() : 0;
    focus_ = desk_ ? desk_->index() : 0;
    page_ = LanePage3::make(b, bar_, zoom_);
    metrics_ = LaneMetrics3::make(width_, landscape_, compactRows_, page_.spanBeats);
    buildRows();
    emit changed();
}

// Rows are rebuilt only on a new revision, layout or language. The focus is not part of them (rows
// compare their index with `focusIndex`), so selecting a track keeps every lane picture.
void LaneBookState3::buildRows() {
    std::string key;
    if (desk_) key = desk_->session().scoreRevision().text();
    // For a wide, regular, Chinese layout without a desk the key is "|wrz". Anything new that the
    // rows come to depend on has to join the key, or the old rows stay on screen.
    key += std::string("|") + (metrics_.narrow ? "n" : "w") + (compactRows_ ? "c" : "r") +
           (english_ ? "e" : "z");
    if (key == rowsKey_) return;
    rowsKey_ = key;
    // Counts real rebuilds, as calls with an unchanged key have returned already.
    ++builds_;
    rows_.clear();
    if (desk_) {
        const auto& parts = *desk_->session().current().score.parts;
        // While any track is soloed only the soloed ones are heard; mute wins over solo.
        const bool anySolo = std::any_of(parts.begin(), parts.end(), [](const auto& p) { return p.solo; });
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto& part = parts[i];
            const std::string name = english_ ? frame::label(part.name, true) : part.name;
            const std::string subtitle = trackSubtitle(part, english_);
            rows_.push_back(QVariantMap{
                {QStringLiteral("index"), static_cast<int>(i)},
                {QStringLiteral("name"), QString::fromStdString(name)},
                {QStringLiteral("subtitle"), QString::fromStdString(subtitle)},
                {QStringLiteral("number"), QString::fromStdString(trackNumber(i))},
                {QStringLiteral("label"), QString::fromStdString(trackAccessibility(part, i, english_))},
                {QStringLiteral("tip"), QString::fromStdString(name + " · " + subtitle)},
                {QStringLiteral("instrument"), static_cast<int>(part.instrument)},
                {QStringLiteral("mute"), part.mute},
                {QStringLiteral("solo"), part.solo},
                {QStringLiteral("heard"), !part.mute && (!anySolo || part.solo)},
            });
        }
    }
    emit rowsChanged();
}

// Not clamped: a cursor before the page gives a negative x and one after it lies beyond the lane's
// right edge.
double LaneBookState3::playheadX() const {
    const double at = desk_ ? desk_->cursor() : 0;
    return (at - page_.startBeat) * metrics_.pointsPerBeat;
}

QVariantList LaneBookState3::ruler() const {
    QVariantList out;
    if (!desk_) return out;
    const auto& bars = *desk_->session().current().score.bars;
    const auto b = beats();
    std::vector<double> lefts;
    // Stops at the page's end or the song's end, whichever comes first.
    for (std::int64_t c = page_.pageStart; c < page_.pageStart + page_.barsPerPage && c < page_.barCount; ++c)
        lefts.push_back((b[static_cast<std::size_t>(c)] - page_.startBeat) * metrics_.pointsPerBeat);
    const auto shown = Ruler3::numbered(lefts, metrics_.laneWidth);
    for (std::size_t k = 0; k < lefts.size(); ++k) {
        const auto c = static_cast<std::size_t>(page_.pageStart) + k;
        const double l = lefts[k];
        // c + 1 reaches at most barCount, the song's end entry, so each bar has a right edge. This
        // holds while page_ was pulled from the same bars that beats() reads now.
        const double r = (b[c + 1] - page_.startBeat) * metrics_.pointsPerBeat;
        const auto& barValue = bars[c];
        QString label;
        // A label needs a bar that shows its number and is wider than 96. It is cut by graphemes
        // and not by bytes, so a multi-byte character stays whole.
        if (shown[k] && r - l > 96 && !barValue.label.empty()) {
            const std::string text = english_ ? frame::label(barValue.label, true) : barValue.label;
            label = QString::fromStdString(std::string(text::graphemePrefix(text, 4)));
        }
        out.push_back(QVariantMap{
            {QStringLiteral("l"), l},
            {QStringLiteral("r"), r},
            {QStringLiteral("number"), shown[k] ? QString::number(c + 1) : QString()},
            {QStringLiteral("label"), label},
            {QStringLiteral("y0"), Ruler3::tempoY(barValue.bpm)},
            {QStringLiteral("y1"), Ruler3::tempoY(barValue.endBPM)},
            {QStringLiteral("current"), static_cast<int>(c) == bar_},
        });
    }
    return out;
}

void LaneBookState3::previousPage() {
    // The ruler's buttons start from the shown page and the popover's from the playhead's bar, and
    // the two can differ on the last page. With 10 bars, 3 a page and the playhead in bar 9, this
    // goes to bar 4 and popoverPrevious to bar 6.
    if (desk_ && hasPrevious()) desk_->seek(page_.previousTarget(beats()));
}

void LaneBookState3::nextPage() {
    if (desk_ && hasNext()) desk_->seek(page_.nextTarget(beats()));
}

bool LaneBookState3::popoverHasPrevious() const { return LanePage3::popoverHasPrevious(bar_, page_.barsPerPage); }

bool LaneBookState3::popoverHasNext() const {
    return LanePage3::popoverHasNext(bar_, page_.barsPerPage, page_.barCount);
}

void LaneBookState3::popoverPrevious() {
    if (desk_ && popoverHasPrevious()) desk_->seek(LanePage3::popoverPrevious(beats(), bar_, page_.barsPerPage));
}

void LaneBookState3::popoverNext() {
    if (desk_ && popoverHasNext()) desk_->seek(LanePage3::popoverNext(beats(), bar_, page_.barsPerPage));
}

void LaneBookState3::seekX(double x) {
    // The reverse of playheadX. The division is sound because LaneMetrics3::make keeps
    // pointsPerBeat above zero.
    if (desk_) desk_->seek(page_.startBeat + x / metrics_.pointsPerBeat);
}

// An index outside the track list leaves the focus alone, yet the seek still happens.
void LaneBookState3::tapLane(int index, double x) {
    select(index);
    seekX(x);
}

void LaneBookState3::select(int index) {
    if (!desk_) return;
    const auto& parts = *desk_->session().current().score.parts;
    // The sign is tested first, because a negative index cast to size_t would turn into a huge
    // one. toggleMute and toggleSolo keep the same order.
    if (index < 0 || static_cast<std::size_t>(index) >= parts.size()) return;
    desk_->setFocus(parts[static_cast<std::size_t>(index)].id);
}

void LaneBookState3::toggleMute(int index) {
    if (!desk_) return;
    const auto& parts = *desk_->session().current().score.parts;
    if (index < 0 || static_cast<std::size_t>(index) >= parts.size()) return;
    // A copy, so the session's score stays as it is until apply hands the changed track to the
    // desk. toggleSolo works the same way.
    auto part = parts[static_cast<std::size_t>(index)];
    part.mute = !part.mute;
    desk_->apply(part);
}

void LaneBookState3::toggleSolo(int index) {
    if (!desk_) return;
    const auto& parts = *desk_->session().current().score.parts;
    if (index < 0 || static_cast<std::size_t>(index) >= parts.size()) return;
    auto part = parts[static_cast<std::size_t>(index)];
    part.solo = !part.solo;
    desk_->apply(part);
}

// Gives a zero-based index, so "1" becomes 0, and −1 stands for text that names no bar.
int LaneBookState3::parse(const QString& text) const {
    const auto n = Ruler3::bar(text.toStdString(), page_.barCount);
    return n ? static_cast<int>(*n) : -1;
}

bool LaneBookState3::jump(const QString& text) {
    const int n = parse(text);
    if (n < 0 || !desk_) return false;
    const auto b = beats();
    // parse checked against the bar count of the last pull, while b is read afresh; the clamp
    // keeps the index inside b should the two differ.
    desk_->seek(b[static_cast<std::size_t>(std::clamp<int>(n, 0, static_cast<int>(b.size()) - 1))]);
    return true;
}

void LaneBookState3::zoomIn() {
    // Doubling and halving from 1 stay on powers of two, though setZoom itself accepts any value
    // from 1 up.
    if (canZoomIn()) setZoom(zoom_ * 2);
}

void LaneBookState3::zoomOut() {
    if (canZoomOut()) setZoom(zoom_ / 2);
}

}  // namespace quillmar::editors
