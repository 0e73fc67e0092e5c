// Notation systems in SVG and the printable page around them. Every coordinate is an integer, so the
// element texts are exact and stable from run to run.
#include "notation/Notation3.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "core/Catalogue.h"

namespace quillmar::Notation3 {

using Exchange3::Fragment;
using Exchange3::Group;
using Exchange3::Value;
using notation::ExchangeError3;
namespace messages = notation::messages;

namespace {

// Maps a pitch class to its scale step, counted from C = 0. A sharp shares the step of the natural
// below it, so C and C♯ land on the same staff height.
constexpr std::int64_t diatonic[12] = {0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};
constexpr const char* digits[12] = {"1", "♯1", "2", "♯2", "3", "4", "♯4", "5", "♯5", "6", "♯6", "7"};
// Open-string pitches from the top tab line down, E4 to E2; tab subtracts them to get frets.
constexpr std::int64_t strings[6] = {64, 59, 55, 50, 45, 40};
// Upper bound in bytes for the page, tested in html after each figure.
constexpr std::int64_t pageLimit = 48'000'000;

bool blackKey(std::int64_t pc) { return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10; }
// Takes the pad index of a drum note, not the pitch it is displayed at.
bool crossHead(std::int64_t pad) { return pad == 2 || pad == 4 || pad == 5 || pad == 8 || pad == 10; }

std::string num(std::int64_t v) { return std::to_string(v); }

std::string path(const std::string& d) { return "<path d=\"" + d + "\" class=\"rule\"/>"; }

// The content goes in without escaping, so callers must pass text free of markup characters. The x
// given is the centre of the text.
std::string text(std::int64_t x, std::int64_t y, std::int64_t size, std::string_view cls, std::string_view content) {
    std::string out = "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"middle\" font-size=\"" + num(size) + "\"";
    if (!cls.empty()) out += " class=\"" + std::string(cls) + "\"";
    return out + ">" + std::string(content) + "</text>";
}

std::string tabLabel(const std::string& type, bool english) {
    if (type == "whole") return english ? "1" : "全";
    if (type == "half") return english ? "2" : "二分";
    if (type == "quarter") return english ? "4" : "四分";
    if (type == "eighth") return english ? "8" : "八分";
    if (type == "16th") return "16";
    if (type == "32nd") return "32";
    // Any type not named above is labelled 64.
    return "64";
}

// An empty result means the style gets no label, and render then adds none.
std::string styleLabel(const std::string& style) {
    if (style == "pizzicato") return "pizz.";
    if (style == "tremolo") return "trem.";
    if (style == "staccato") return "•";
    if (style == "legato") return "leg.";
    if (style == "vibrato") return "~";
    if (style == "roll") return "roll";
    if (style == "slide" || style == "bend") return "↗";
    return {};
}

// Keeps the result in 0..b-1 for negative a too: -5 and 10 give 5, where % alone gives -5. Notes
// far above the staff can have a negative y.
std::int64_t floorMod(std::int64_t a, std::int64_t b) { return ((a % b) + b) % b; }

// Our own treble clef: one outline of cubic curves from the top of the stem, round the second line,
// and down to the tail's end at (23, 94).
constexpr const char* trebleClef =
    "M23 94C31 99 39 92 36 80L27 36C25 27 34 25 38 31C43 39 33 49 22 57C10 66 4 76 10 87C16 97 36 97 45 88"
    "C53 79 48 64 35 63C23 62 17 72 22 79C26 84 33 83 34 78";

}  // namespace

// Whole numbers are printed without decimals and others with one: 120 gives "120", 92.5 gives
// "92.5", and 92.96 rounds to "93.0". The bound of 1e15 keeps the cast to an integer in range.
std::string rate(double v) {
    char buffer[64];
    if (std::isfinite(v) && v == std::floor(v) && std::abs(v) < 1e15) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(v));
        return std::string(buffer, r.ptr);
    }
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 1);
    return std::string(buffer, r.ptr);
}

std::string System::dot(std::int64_t cx, std::int64_t cy, std::int64_t r) const {
    return "<circle cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\" r=\"" + num(r) + "\"/>";
}

// Draws what stands in every system before any note: both barlines, the lines of the mode and the
// clef or its substitute. With bottom at 85, staff lines run from 45 to 85 and tab lines from 35
// to 85; numbered notation has no lines and its barlines start at 41.
std::string System::frame() const {
    const std::int64_t lines = mode == "staff" ? 5 : mode == "tab" ? 6 : 0;
    const std::int64_t top = lines ? bottom - 10 * lines + 10 : 41;
    std::string out = path("M4 " + num(top) + "L4 " + num(bottom)) +
                      path("M" + num(width - 4) + " " + num(top) + "L" + num(width - 4) + " " + num(bottom));
    for (std::int64_t i = 0; i < lines; ++i) {
        const std::int64_t y = bottom - 10 * i;
        out += "<path d=\"M4 " + num(y) + "L" + num(width - 4) + " " + num(y) + "\" class=\"rule thin\"/>";
    }
    if (mode == "tab") {
        out += text(26, 50, 16, "paper", "T") + text(26, 66, 16, "paper", "A") + text(26, 82, 16, "paper", "B");
    } else if (mode == "number") {
        // The order of these tests matters: drum and bass are looked at only once tab and number
        // are ruled out.
        out += text(28, 66, 12, "label", "1=C");
    } else if (drum) {
        out += "<path d=\"M21 55h4v20h-4zM29 55h4v20h-4z\"/>";
    } else if (bass) {
        out += path("M22 55C22 48 30 46 35 51C41 57 37 71 17 78") + dot(21, 55, 4) + dot(41, 50, 2) + dot(41, 60, 2);
    } else {
        out += std::string("<path d=\"") + trebleClef + "\" fill=\"none\" stroke=\"#172c38\" stroke-width=\"2.6\"/>" +
               dot(23, 94, 3);
    }
    return out;
}

// Draws one rest for the ticks a to b. `whole` centres it between the two positions as a full-bar
// rest; otherwise it stands at a. The position a must be in x, and b too for a whole-bar rest or
// in numbered notation.
std::string System::rest(std::int64_t a, std::int64_t b, bool whole) const {
    std::int64_t fx = x.at(a);
    if (whole) fx = (x.at(a) + x.at(b)) / 2;
    const Value& v = Exchange3::value(b - a);
    if (mode == "number") {
        std::string out = text(fx, 66, 19, "", "0");
        // A full-bar rest in numbered notation is a lone 0, without the dashes or underlines that
        // rhythm adds.
        if (!whole) out += rhythm(fx, x.at(b), 66, v);
        return out;
    }
    // With the staff's bottom at 85, 65 is the middle line. The whole rest then covers 55 to 60
    // and hangs from the line above it, while the half rest covers 60 to 65 and sits on the middle
    // line.
    const std::int64_t t = mode == "staff" ? 65 : 55;
    if (whole || v.type == "whole")
        return "<rect x=\"" + num(fx - 5) + "\" y=\"" + num(t - 10) + "\" width=\"10\" height=\"5\"/>";
    if (v.type == "half") return "<rect x=\"" + num(fx - 5) + "\" y=\"" + num(t - 5) + "\" width=\"10\" height=\"5\"/>";
    std::string out;
    if (v.flags >= 1) {
        out += path("M" + num(fx + 4) + " " + num(t - 9) + "l-7 21");
        // Each further flag sits 6 lower and 2 further left, which follows the slant of the stem,
        // 7 left over 21 down.
        for (std::int64_t k = 0; k < v.flags; ++k) {
            out += dot(fx - 2 - 2 * k, t - 7 + 6 * k, 2);
            out += path("M" + num(fx - 2 - 2 * k) + " " + num(t - 7 + 6 * k) + "q3 3 6 -2");
        }
    } else {
        out += "<path d=\"M" + num(fx - 3) + " " + num(t - 14) + "l8 9 -5 6 5 8q-11 -5 -6 5q-9 -11 1 -8l-6 -6 6 -6z\"/>";
    }
    if (v.dot) out += dot(fx + 8, t - 5, 2);
    if (v.triplet) out += text(fx, t - 23, 11, "label", "3");
    return out;
}

// Draws one chord: ledger lines, heads with accidentals and dots, then stem and flags. `pitches`
// and `ys` run parallel to group.notes and must not be empty. For drums, `pitches` holds display
// pitches, so the head shape is taken from the note itself.
std::string System::staff(const Group& group, std::int64_t x1, const std::vector<std::int64_t>& pitches,
                          const std::vector<std::int64_t>& ys, const Value& value) const {
    const std::int64_t top = *std::min_element(ys.begin(), ys.end());
    const std::int64_t low = *std::max_element(ys.begin(), ys.end());
    // The chord's middle lies above the middle line at 65, so the stem points down. render repeats
    // this test to place labels and ties and must stay in step with it.
    const bool high = top + low < 130;
    std::string out;
    // The top staff line is at 45, so ledger lines start at 35 and go on every 10 as far as the
    // highest head. Below the staff they start at 95: middle C in the treble clef lies at 95 and
    // gets exactly one.
    if (top <= 35)
        for (std::int64_t y = 35; y >= top; y -= 10) out += path("M" + num(x1 - 9) + " " + num(y) + "L" + num(x1 + 9) + " " + num(y));
    if (low >= 95)
        for (std::int64_t y = 95; y <= low; y += 10) out += path("M" + num(x1 - 9) + " " + num(y) + "L" + num(x1 + 9) + " " + num(y));
    // Far from any real y, so the first head is never taken for a neighbour of an earlier one.
    std::int64_t previous = 1000;
    bool previousMoved = false;
    const bool hollow = value.type == "whole" || value.type == "half";
    for (std::size_t i = 0; i < ys.size(); ++i) {
        const std::int64_t y = ys[i];
        // Steps are 5 apart and thirds 10, so a difference of at most 8 means heads that would
        // overlap. After a moved head the next one stays in place: heads at 95, 90 and 85 come out
        // normal, moved, normal. Only neighbours in the list are compared, so the notes must be in
        // pitch order.
        const bool moved = std::abs(y - previous) <= 8 && !previousMoved;
        const std::int64_t hx = moved ? (high ? x1 - 10 : x1 + 10) : x1;
        previous = y;
        previousMoved = moved;
        if (!drum && blackKey(pitches[i] % 12)) out += text(hx - 12, y + 5, 16, "", "♯");
        if (drum && crossHead(group.notes[i].note.pitch)) {
            out += path("M" + num(hx - 4) + " " + num(y - 4) + "l8 8m0 -8l-8 8");
        } else {
            out += "<ellipse cx=\"" + num(hx) + "\" cy=\"" + num(y) + "\" rx=\"5.6\" ry=\"3.9\" transform=\"rotate(-21 " +
                   num(hx) + " " + num(y) + ")\"" + (hollow ? " class=\"light\"" : "") + "/>";
        }
        // Staff lines and ledger lines lie where y ends in 5. A dot there would vanish in the
        // line, so it moves up into the space: 65 becomes 60.
        if (value.dot) out += dot(hx + 10, floorMod(y, 10) == 5 ? y - 5 : y, 2);
    }
    if (value.type != "whole") {
        // A stem going down hangs on the left of the heads and one going up stands on the right.
        // Either reaches 30 past the outermost head.
        if (high) out += path("M" + num(x1 - 5) + " " + num(top) + "L" + num(x1 - 5) + " " + num(low + 30));
        else out += path("M" + num(x1 + 5) + " " + num(low) + "L" + num(x1 + 5) + " " + num(top - 30));
    }
    for (std::int64_t k = 0; k < value.flags; ++k) {
        // Flags start at the free end of the stem and stack towards the heads, 6 apart.
        if (high) out += path("M" + num(x1 - 5) + " " + num(low + 30 - 6 * k) + "q11 -8 6 -16");
        else out += path("M" + num(x1 + 5) + " " + num(top - 30 + 6 * k) + "q11 8 6 16");
    }
    return out;
}

// Adds the length marks of numbered notation to a digit at (x1, y): one underline for each flag, a
// dot, and dashes spread evenly towards xe.
std::string System::rhythm(std::int64_t x1, std::int64_t xe, std::int64_t y, const Value& value) const {
    std::string out;
    for (std::int64_t k = 0; k < value.flags; ++k)
        out += path("M" + num(x1 - 6) + " " + num(y + 4 + 3 * k) + "L" + num(x1 + 6) + " " + num(y + 4 + 3 * k));
    if (value.dot) out += dot(x1 + 10, y - 4, 2);
    // The digit stands for the first beat and each dash for one more: a half of 1920 ticks has 2
    // beats and one dash midway, a whole of 3840 has three.
    if (value.ticks >= 1920) {
        const std::int64_t beats = value.ticks / 960;
        for (std::int64_t i = 1; i < beats; ++i) {
            const std::int64_t o = x1 + (xe - x1) * i / beats;
            out += path("M" + num(o - 5) + " " + num(y - 5) + "L" + num(o + 5) + " " + num(y - 5));
        }
    }
    return out;
}

std::string System::numbers(const Group& group, std::int64_t x1, std::int64_t xe, const Value& value) const {
    std::string out;
    for (std::size_t k = 0; k < group.notes.size(); ++k) {
        const std::int64_t p = group.notes[k].note.pitch;
        // Chord notes stack upwards from 66 in steps of 40; render computes the top of the group
        // from the same step.
        const std::int64_t y = 66 - 40 * static_cast<std::int64_t>(k);
        out += text(x1, y, 19, "", digits[p % 12]);
        out += rhythm(x1, xe, y, value);
        // Pitches 60 to 71 have no octave dot. 72 has one above (72 / 12 - 5 = 1), 59 one below (5
        // - 4 = 1) and 47 two below.
        const std::int64_t count = p < 60 ? 5 - p / 12 : p / 12 - 5;
        // Dots below the digit start lower by 3 for each flag, to clear the underlines drawn by
        // rhythm.
        for (std::int64_t i = 0; i < count; ++i)
            out += dot(x1, p < 72 ? y + 3 * value.flags + 6 + 5 * i : y - 19 - 5 * i, 2);
    }
    return out;
}

// Walks the chord from its last note to its first and gives each the first free string, from the
// top, on which its fret is 0 to 24. For 55, 60, 64 in that order, 64 takes the first string at
// fret 0, 60 the second at fret 1 and 55 the third at fret 0.
std::string System::tab(const Group& group, std::int64_t x1, const Value& value) const {
    std::string out;
    bool taken[6] = {};
    std::vector<std::string> aside;
    for (auto it = group.notes.rbegin(); it != group.notes.rend(); ++it) {
        const std::int64_t p = it->note.pitch;
        bool placed = false;
        for (std::int64_t s = 0; s < 6 && !placed; ++s) {
            const std::int64_t fret = p - strings[s];
            if (taken[s] || fret < 0 || fret > 24) continue;
            taken[s] = true;
            placed = true;
            out += text(x1, 39 + 10 * s, 12, "paper", num(fret));
        }
        // A pitch that no free string can reach is named above the system instead of being
        // dropped.
        if (!placed) aside.push_back(pitch(p));
    }
    if (!aside.empty()) {
        std::string names = "×";
        for (std::size_t i = 0; i < aside.size(); ++i) names += (i ? "/" : "") + aside[i];
        out += text(x1, 26, 10, "", names);
    }
    out += text(x1, 105, 10, "label", tabLabel(value.type, english) + (value.dot ? "·" : ""));
    return out;
}

// Draws a gap as the values it spells, but only if x knows the end of every piece, since rest
// looks those positions up. Otherwise, or if nothing is spelled, one rest covers the whole gap.
std::string System::rests(std::int64_t from, std::int64_t to) const {
    const std::vector<std::int64_t> pieces = Exchange3::spelled(to - from);
    std::int64_t at = from;
    for (const std::int64_t piece : pieces) {
        at += piece;
        if (!x.contains(at)) return rest(from, to, false);
    }
    std::string out;
    at = from;
    for (const std::int64_t piece : pieces) {
        out += rest(at, at + piece, false);
        at += piece;
    }
    return pieces.empty() ? rest(from, to, false) : out;
}

// Lists the ticks where the rest pieces of a voice end, so that layout gives them an x before
// render asks for it. The gaps must be found just as render finds them.
std::vector<std::int64_t> restPositions(const Exchange3::Voice& voice, std::int64_t length) {
    std::vector<std::int64_t> result;
    std::int64_t cursor = 0;
    const auto gap = [&](std::int64_t to) {
        // The gap is spelled once, before the loop, so advancing the cursor inside it does not
        // change the pieces. The assignment after the loop covers a gap that spells into nothing.
        for (const std::int64_t piece : Exchange3::spelled(to - cursor)) result.push_back(cursor += piece);
        cursor = to;
    };
    // An empty voice is drawn as one centred rest and needs no positions beyond the bar's two
    // ends.
    if (voice.empty()) return result;
    for (const Group& group : voice) {
        if (cursor < group.start) gap(group.start);
        cursor = group.end;
    }
    if (cursor < length) gap(length);
    return result;
}

// Draws one voice of one bar as a complete SVG. A cursor moves through the ticks, filling gaps
// with rests, and the view box grows from its default of 7 to 118 to take in high labels and low
// notes. The start and end of every group must be in x.
std::string System::render(const std::vector<Group>& groups, std::int64_t length) const {
    std::string content = frame();
    std::int64_t viewTop = 7;
    std::int64_t viewBottom = 118;
    if (groups.empty()) {
        if (length > 0) content += rest(0, length, true);
    } else {
        std::int64_t cursor = 0;
        for (const Group& group : groups) {
            if (cursor < group.start) content += rests(cursor, group.start);
            const std::int64_t x1 = x.at(group.start);
            const std::int64_t x2 = x.at(group.end);
            const Value& v = Exchange3::value(group.end - group.start);
            std::int64_t top = 0;
            std::int64_t low = 0;
            if (mode == "staff") {
                std::vector<std::int64_t> pitches;
                std::vector<std::int64_t> ys;
                // The staff index of the note on the bottom line: G2 (43) gives 4 + 7 × 3 = 25 in
                // the bass clef, E4 (64) gives 2 + 7 × 5 = 37 in the treble.
                const std::int64_t reference = bass ? 25 : 37;
                for (const Fragment& f : group.notes) {
                    const std::int64_t p = drum ? Exchange3::drumDisplay[static_cast<std::size_t>(f.note.pitch)] : f.note.pitch;
                    const std::int64_t index = diatonic[p % 12] + 7 * (p / 12);
                    pitches.push_back(p);
                    // One staff step is 5 units and y grows downwards, so middle C with index 35
                    // lands at 85 + 10 = 95.
                    ys.push_back(bottom - (index - reference) * 5);
                }
                content += staff(group, x1, pitches, ys, v);
                top = *std::min_element(ys.begin(), ys.end());
                low = *std::max_element(ys.begin(), ys.end());
            } else if (mode == "number") {
                content += numbers(group, x1, x2, v);
                top = 60 - 40 * (static_cast<std::int64_t>(group.notes.size()) - 1);
                low = 64;
            } else {
                content += tab(group, x1, v);
                top = 28;
                low = 94;
            }
            // Only a staff can fail this test: numbered notation gives at most 60 + 64 = 124 and
            // tab 28 + 94 = 122.
            const bool high = top + low < 130;
            // An upward stem ends 30 above the top head, so the label goes 41 above it to stay
            // clear.
            const std::int64_t labelY = mode == "staff" && !high ? top - 41 : top - 18;
            std::vector<std::string> labels;
            if (v.triplet) labels.emplace_back("3");
            // The first note speaks for the whole chord, and a bend displaces the style label.
            const auto& first = group.notes.front().note;
            if (first.bend != 0) labels.push_back("↗" + rate(first.bend));
            else if (auto mark = styleLabel(first.style); !mark.empty()) labels.push_back(mark);
            if (!labels.empty()) {
                std::string joined;
                for (std::size_t i = 0; i < labels.size(); ++i) joined += (i ? " " : "") + labels[i];
                content += text(x1, labelY, 11, "label", joined);
            }
            // A downward stem reaches 30 below the lowest head, so more room is kept under a high
            // chord than under a low one.
            viewBottom = std::max(viewBottom, low + (high ? 44 : 25));
            const std::int64_t tieY = low + (high ? 16 : 12);
            const bool in = std::any_of(group.notes.begin(), group.notes.end(), [](const Fragment& f) { return f.inTie; });
            const bool out = std::any_of(group.notes.begin(), group.notes.end(), [](const Fragment& f) { return f.outTie; });
            // An incoming tie is a short arc just left of the head, because its origin may lie in
            // another bar's drawing; the outgoing arc below runs to the end of the group.
            if (in) content += path("M" + num(x1 - 19) + " " + num(tieY) + "q8 7 16 0");
            if (out)
                content += path("M" + num(x1 + 4) + " " + num(tieY) + "Q" + num((x1 + x2) / 2) + " " + num(tieY + 12) + " " +
                                num(x2) + " " + num(tieY));
            viewTop = std::min(viewTop, labelY - 12);
            cursor = group.end;
        }
        if (cursor < length) content += rests(cursor, length);
    }
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 " + num(viewTop) + " " + num(width) + " " +
           num(viewBottom - viewTop) + "\" style=\"min-width:" + num(width * 4 / 5) + "px\">" + content + "</svg>";
}

// Gives every tick position of a bar an x shared by all its systems. The bar's start and end are
// added first, so they can always be looked up, and duplicates collapse into one column.
BarLayout layout(std::vector<std::int64_t> positions, std::int64_t length) {
    positions.push_back(0);
    positions.push_back(length);
    std::sort(positions.begin(), positions.end());
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
    const auto count = static_cast<std::int64_t>(positions.size());
    BarLayout result;
    // Width grows by 24 for each column within limits: 2 columns would need 158 and get 660, while
    // 40 get 1070.
    result.width = std::clamp<std::int64_t>(24 * count + 110, 660, 4000);
    const double span = static_cast<double>(result.width - 96);
    for (std::int64_t k = 0; k < count; ++k) {
        // The two guards avoid division by zero in a bar of length 0, where a single position may
        // remain.
        const double rank = count > 1 ? static_cast<double>(k) / static_cast<double>(count - 1) : 0.0;
        const double time = length > 0 ? static_cast<double>(positions[static_cast<std::size_t>(k)]) / static_cast<double>(length) : 0.0;
        // Blends even spacing with true time, so that short notes get room and long ones still
        // look longer. In a bar of 3840 ticks with columns 0, 480 and 3840 and width 660, tick 480
        // gets 0.5 × 0.68 + 0.125 × 0.32 = 0.38 of 564 and lands at 280; time alone would give
        // 136.
        result.x[positions[static_cast<std::size_t>(k)]] = 66 + static_cast<std::int64_t>((rank * 0.68 + time * 0.32) * span);
    }
    return result;
}

namespace {

// The classes rule, thin, light, label and paper are named in the drawing code above and must keep
// those names. In print, the !important on min-width is needed to override the inline style render
// puts on every svg.
constexpr const char* styleSheet = R"(*{box-sizing:border-box}
body{color:#182935;background:#eeefeb;margin:0;font-family:system-ui,-apple-system,"PingFang SC","Noto Sans CJK SC",sans-serif}
main{max-width:980px;margin:0 auto;padding:32px 5%;background:#fff}
nav{background:#183144;color:#fff;position:sticky;top:0;z-index:1;display:flex;justify-content:center;align-items:center;gap:12px;padding:12px}
button,select{font:inherit;border:1px solid #aab5ba;background:#fff;color:#183144;border-radius:7px;padding:6px 10px;max-width:50%}
button{cursor:pointer;background:#d9f7ed;border-color:#d9f7ed}
h1{font-weight:600;font-size:34px;line-height:1.3;font-family:Georgia,"Songti SC","Noto Serif CJK SC",serif;margin:12px 0;overflow-wrap:anywhere}
small{letter-spacing:.12em;color:#397366;font-weight:bold}
p{font-size:13px;color:#44555d;line-height:1.6}
h2{font-size:14px;display:flex;gap:14px;align-items:baseline;background:#f1f5f2;border-top:2px solid #305d57;padding:6px 10px;margin:18px 0 6px;break-after:avoid;page-break-after:avoid}
h2 span{margin-left:auto;font-weight:normal}
section,figure{break-inside:avoid;page-break-inside:avoid}
figure{margin:0;overflow-x:auto}
figcaption{font-weight:600;font-size:12px;line-height:1.5;font-family:system-ui,-apple-system,"PingFang SC",sans-serif;color:#334f5e;break-after:avoid;page-break-after:avoid}
svg{display:block;width:100%;height:auto;overflow:visible;fill:#182935;font-family:Georgia,"PingFang SC","Noto Serif CJK SC",serif}
.rule{fill:none;stroke:#192d3b;stroke-width:1.25;stroke-linecap:round;stroke-linejoin:round}
.thin{stroke:#56656b;stroke-width:.75}
.light{fill:#fff;stroke:#172c38;stroke-width:1.65}
.label{font-family:system-ui,sans-serif;fill:#27695c;font-size:11px;font-weight:600}
.paper{paint-order:stroke;stroke:#fff;stroke-width:4;stroke-linejoin:round;font-weight:bold;font-family:Arial,sans-serif}
@page{size:A4;margin:14mm}
@media print{nav{display:none}body,main{margin:0;padding:0;background:none}svg{min-width:0!important}h1{font-size:25px}h2{background:none}figure{overflow:visible}section{orphans:2;widows:2}})";

// Depends on the ids which, part and print and on the data-part attribute, all written by html.
// Choosing a part hides the figures of the others and changes the heading.
constexpr const char* script =
    R"(const which=document.getElementById("which"),heading=document.getElementById("part");)"
    R"(which.addEventListener("change",()=>{heading.textContent=which.options[which.selectedIndex].text;)"
    R"(for(const f of document.querySelectorAll("figure"))f.style.display=which.value==="all"||which.value===f.dataset.part?"":"none";});)"
    R"(document.getElementById("print").addEventListener("click",()=>window.print());)";

}  // namespace

// Builds the whole page: navigation, heading and reading notes, then one section for each bar with
// a figure for each voice of each part. An unknown mode is refused before any other work.
Bytes html(const document::Opus& opus, std::string_view mode, bool english) {
    const auto say = [english](const char* zh, const char* en) { return std::string(english ? en : zh); };
    std::string modeName;
    if (mode == "staff") modeName = say("五线谱", "Staff notation");
    else if (mode == "number") modeName = say("简谱", "Numbered notation");
    else if (mode == "tab") modeName = say("吉他六线谱", "Guitar tablature");
    else throw ExchangeError3(messages::pageMode);
    const std::vector<std::int64_t> bounds = Exchange3::starts(opus);
    const auto& parts = *opus.parts;
    const auto& bars = *opus.bars;
    const std::string title = Exchange3::escaped(opus.title);
    const std::string dot = say("　·　", " · ");
    const std::string fullScore = say("总谱", "Full score");

    std::string out = "<!doctype html><html lang=\"" + say("zh-CN", "en") +
                      "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                      "content=\"width=device-width,initial-scale=1\">\n<title>" +
                      title + " · " + modeName + "</title>\n<style>\n" + styleSheet + "\n</style></head><body>";
    out += "<nav><select id=\"which\" aria-label=\"" + say("选择声部", "Choose a part") + "\"><option value=\"all\">" +
           fullScore + "</option>";
    for (std::size_t i = 0; i < parts.size(); ++i)
        out += "<option value=\"" + std::to_string(i) + "\">" + std::to_string(i + 1) + " · " +
               Exchange3::escaped(parts[i].name) + "</option>";
    out += "</select><button id=\"print\">" + say("打印 / 存为 PDF", "Print / Save as PDF") + "</button></nav>";
    out += "<main><small>VELUN" + say("　/　", " / ") + modeName + "</small><h1>" + title + "</h1><p><strong id=\"part\">" +
           fullScore + "</strong>" + dot + std::to_string(bars.size()) + say(" 小节", " bars") + dot +
           std::to_string(parts.size()) + say(" 声部", " parts") + dot + say("实音记谱", "Concert pitch") + "</p>";
    std::string notes;
    if (mode == "number") notes += say("1 = C4。圆点标示八度，横线标示延长，0 表示休止。",
                                       "1 = C4. Dots mark the octave, dashes lengthen a note, 0 is a rest. ");
    if (mode == "tab")
        notes += say("标准定弦，自上至下 E4 / B3 / G3 / D3 / A2 / E2。品位 0–24，× 后列出无法分配到琴弦的实音。",
                     "Standard tuning, top to bottom E4 / B3 / G3 / D3 / A2 / E2. Frets 0–24; pitches no string can "
                     "take are listed after ×. ");
    notes += say("上方的 3 表示三连音，弧线连接跨小节延音。", "A 3 above marks a triplet; arcs tie notes across bars.");
    if (std::any_of(parts.begin(), parts.end(), [](const auto& p) { return p.instrument == 3; }))
        notes += say(" 鼓组使用打击乐谱。", " Drums use percussion notation.");
    if (std::any_of(parts.begin(), parts.end(), [](const auto& p) { return !p.clips->empty(); }))
        notes += say(" 录音片段不转写为音符。", " Recorded clips are not written as notes.");
    out += "<p>" + notes + "</p>";

    std::int64_t budget = Exchange3::fragmentBudget;
    std::vector<std::vector<std::vector<Fragment>>> measures;
    measures.reserve(parts.size());
    // Every part is cut into measures before the first bar is drawn, because the columns of a bar
    // depend on the notes of all parts.
    for (const auto& part : parts) measures.push_back(Exchange3::partition(part, bounds, budget));
    std::vector<bool> basses;
    for (const auto& part : parts) basses.push_back(Exchange3::bass(part));

    for (std::size_t j = 0; j < bars.size(); ++j) {
        const auto& bar = bars[j];
        const std::int64_t length = bounds[j + 1] - bounds[j];
        std::string tempo = rate(bar.bpm);
        if (bar.endBPM != bar.bpm) tempo += " → " + rate(bar.endBPM);
        out += "<section><h2>" + std::to_string(j + 1) + "　" + Exchange3::escaped(bar.label) + "<span>" +
               std::to_string(bar.n) + "/" + std::to_string(bar.d) + "　 ♩ = " + tempo + "</span></h2>";
        // Collects the note edges and rest edges of every voice in every part. One layout made
        // from them puts equal ticks at equal x in all systems of the bar.
        std::vector<std::int64_t> positions;
        std::vector<std::vector<Exchange3::Voice>> layouts;
        for (const auto& track : measures) {
            for (const Fragment& f : track[j]) {
                positions.push_back(f.start);
                positions.push_back(f.end);
            }
            layouts.push_back(Exchange3::voices(track[j]));
            for (const auto& voice : layouts.back())
                for (const std::int64_t at : restPositions(voice, length)) positions.push_back(at);
        }
        // The move is fine because positions is created anew for each bar.
        const BarLayout shared = layout(std::move(positions), length);
        for (std::size_t z = 0; z < parts.size(); ++z) {
            const auto& part = parts[z];
            const auto& voiceList = layouts[z];
            System system;
            system.drum = part.instrument == 3;
            // Drums are drawn on a staff in every mode, as their pads have neither a scale digit
            // nor a string.
            system.mode = system.drum ? "staff" : std::string(mode);
            system.bass = basses[z];
            system.width = shared.width;
            system.x = shared.x;
            // The drawing code has fixed heights for clefs, rests and ledger lines that presume
            // this value, so it cannot change alone.
            system.bottom = 85;
            system.english = english;
            for (std::size_t v = 0; v < voiceList.size(); ++v) {
                const std::string suffix = voiceList.size() > 1 ? say(" · 声部 ", " · voice ") + std::to_string(v + 1) : "";
                // data-part must equal the option value written in the navigation, the part's
                // index from 0, while the caption counts from 1.
                out += "<figure data-part=\"" + std::to_string(z) + "\"><figcaption>" + std::to_string(z + 1) + "　" +
                       Exchange3::escaped(part.name) + suffix + "</figcaption>" + system.render(voiceList[v], length) +
                       "</figure>";
                // Reaching the limit exactly is already refused. The test follows each figure, so
                // the text can pass the limit by one figure at most before this throws.
                if (static_cast<std::int64_t>(out.size()) >= pageLimit) throw ExchangeError3(messages::pageTooLong);
            }
        }
        out += "</section>";
    }
    out += "</main><script>\n" + std::string(script) + "\n</script></body></html>";
    return Bytes(std::move(out));
}

}  // namespace quillmar::Notation3
