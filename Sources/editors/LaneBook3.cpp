/*
 * Computes what the lane overview shows from plain arguments, keeping no state between calls. The
 * list of bar start beats, closed by the song's end, gives the page around a bar; the page's span
 * in beats then sets the horizontal scale in LaneMetrics3. Paging functions answer with a beat to
 * seek to, not with a page, so the next page comes from running make again with the new bar. The
 * remaining functions place ruler and note marks and build the track texts.
 */
#include "editors/LaneBook3.h"

#include <algorithm>
#include <limits>

#include <QString>

#include "core/Catalogue.h"
#include "frame/Language.h"

namespace quillmar::editors {

namespace {

// Clamps the index, so callers may step past either end: with beats {0, 4, 8}, index −1 gives 0
// and index 5 gives 8.
double beatAt(const std::vector<double>& beats, std::int64_t i) {
    if (beats.empty()) return 0;
    const auto last = static_cast<std::int64_t>(beats.size()) - 1;
    return beats[static_cast<std::size_t>(std::clamp<std::int64_t>(i, 0, last))];
}

// The last entry is the song's end and not a bar; the max keeps an empty list from counting −1
// bars.
std::int64_t countOf(const std::vector<double>& beats) {
    return std::max<std::int64_t>(static_cast<std::int64_t>(beats.size()) - 1, 0);
}

}  // namespace

LanePage3 LanePage3::make(const std::vector<double>& beats, std::int64_t bar, std::int64_t zoom) {
    LanePage3 page;
    page.barCount = countOf(beats);
    zoom = std::max<std::int64_t>(zoom, 1);
    // Rounds up: 10 bars at zoom 4 give (10 + 3) / 4 = 3 bars a page. The outer max covers a song
    // without bars, where 0 would break the division below.
    page.barsPerPage = std::max<std::int64_t>(1, (page.barCount + zoom - 1) / zoom);
    bar = std::max<std::int64_t>(bar, 0);
    // The last page is pulled back to stay full, so pageStart need not be a multiple of
    // barsPerPage: with 10 bars and 3 a page, bar 9 gives min(9, 7) = 7.
    page.pageStart = std::min(bar / page.barsPerPage * page.barsPerPage,
                              std::max<std::int64_t>(0, page.barCount - page.barsPerPage));
    page.startBeat = beatAt(beats, page.pageStart);
    page.spanBeats = beatAt(beats, page.pageStart + page.barsPerPage) - page.startBeat;
    return page;
}

// From a pulled-back page at 7 with 3 bars a page this is the beat of bar 4, for which make then
// picks the page starting at 3.
double LanePage3::previousTarget(const std::vector<double>& beats) const {
    return beatAt(beats, pageStart - barsPerPage);
}

double LanePage3::nextTarget(const std::vector<double>& beats) const {
    return beatAt(beats, std::max<std::int64_t>(0, std::min(barCount - 1, pageStart + barsPerPage)));
}

// Works from the playhead's page before any pulling back. barsPerPage must be at least 1, which
// make ensures.
bool LanePage3::popoverHasNext(std::int64_t bar, std::int64_t barsPerPage, std::int64_t barCount) {
    return barsPerPage * (bar / barsPerPage + 1) >= barCount ? false : true;
}

double LanePage3::popoverPrevious(const std::vector<double>& beats, std::int64_t bar, std::int64_t barsPerPage) {
    return beatAt(beats, barsPerPage * (bar / barsPerPage - 1));
}

double LanePage3::popoverNext(const std::vector<double>& beats, std::int64_t bar, std::int64_t barsPerPage) {
    return beatAt(beats, std::min(barsPerPage * (bar / barsPerPage + 1), countOf(beats) - 1));
}

LaneMetrics3 LaneMetrics3::make(double width, bool landscape, bool compactRows, double spanBeats) {
    LaneMetrics3 m;
    m.narrow = width < 600 || (landscape && width < 900);
    m.headerWidth = m.narrow ? 140 : (width >= 1476 ? 208 : 176);
    m.rowHeight = compactRows ? 32 : 39;
    // The floor of 20 keeps the lane positive when the item is narrower than its header, and the
    // one below avoids dividing by an empty span. pointsPerBeat thus stays above zero, and callers
    // can divide by it.
    m.laneWidth = std::max(width - m.headerWidth, 20.0);
    m.pointsPerBeat = m.laneWidth / std::max(spanBeats, 0.001);
    return m;
}

// Doubling may overshoot the bar count once: with 10 bars, 8 may still go to 16, where a page is
// already one bar.
bool LaneZoom3::canIncrease(std::int64_t zoom, std::int64_t barCount) {
    return zoom < std::min<std::int64_t>(barCount, 64);
}

std::optional<std::int64_t> Ruler3::bar(std::string_view text, std::int64_t count) {
    // QString::trimmed drops every Unicode space and line break, U+3000 included.
    const QString trimmed = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-')) {
        negative = trimmed[i] == u'-';
        ++i;
    }
    if (i == trimmed.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < trimmed.size(); ++i) {
        const char16_t c = trimmed[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        // Tests before multiplying, since signed overflow is undefined: a long run of digits gives
        // none.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (negative) value = -value;
    if (value < 1 || value > count) return std::nullopt;
    return value - 1;
}

// Faster is higher: 74 gives 27 and 130 gives 23, while the clamp holds the line between 22 and
// 31.
double Ruler3::tempoY(double bpm) { return 27 - std::clamp((bpm - 74) / 14, -4.0, 5.0); }

std::vector<bool> Ruler3::numbered(const std::vector<double>& lefts, double width) {
    std::vector<bool> out;
    // Starting at −36 lets a bar at 0 pass the spacing test. Distance counts from the last number
    // shown, so lefts 0, 20, 40 show the first and third.
    double last = -36;
    for (double l : lefts) {
        const bool shown = l - last >= 35 && l + 30 <= width;
        if (shown) last = l;
        out.push_back(shown);
    }
    return out;
}

// The lowest pitch lands at h − 8 and the highest at 6. A track with a single pitch would divide
// by zero without the max; its notes sit at h − 8.
double laneNoteTop(double h, std::int64_t pitch, std::int64_t low, std::int64_t high) {
    const double range = static_cast<double>(std::max<std::int64_t>(1, high - low));
    return (h - 8) - (h - 14) * static_cast<double>(pitch - low) / range;
}

std::string trackSubtitle(const document::Part3& track, bool english) {
    std::string text;
    const auto i = track.instrument;
    if (i == 0) {
        text = std::string(title(track.piano, english));
    } else if (i == 4) {
        text = english ? "Audio" : "音频";
    } else {
        const auto& cn = quillmar::cn();
        const auto& en = quillmar::en();
        const bool inside = i >= 0 && static_cast<std::size_t>(i) < cn.size();
        // A track still named after its instrument gets the family instead, so the line doesn't
        // repeat the name above it.
        if (inside && track.name == cn[static_cast<std::size_t>(i)]) {
            text = family(i, english);
        } else if (inside) {
            text = english ? en[static_cast<std::size_t>(i)] : cn[static_cast<std::size_t>(i)];
        }
    }
    if (!track.zones->empty()) text += english ? " · Sampled" : " · 实录";
    if (!track.rig.pedals.empty()) text += " · FX";
    if (track.au || track.auInstrument) text += " · LV2";
    return text;
}

std::string trackNumber(std::size_t index) {
    std::string text = std::to_string(index + 1);
    if (text.size() < 2) text.insert(text.begin(), '0');
    return text;
}

std::string trackAccessibility(const document::Part3& track, std::size_t index, bool english) {
    const std::string n = std::to_string(index + 1);
    if (english) return "Track " + n + ", " + frame::label(track.name, true);
    return "第 " + n + " 轨，" + track.name;
}

}  // namespace quillmar::editors
