/*
 * Holds the score's own logic: automation curves on a part, copying and naming parts, the contents
 * of a new piece, and its totals. point keeps each curve sorted by beat, and value depends on that
 * order for its binary search. Lengths in beats are summed directly, while duration in seconds
 * goes through BeatClock3 because tempo may ramp within a bar.
 */
#include "document/Opus.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "core/Text.h"
#include "document/BeatClock3.h"

namespace quillmar::document {

bool KeySignature3::valid() const { return fifths >= -7 && fifths <= 7 && (mode == "major" || mode == "minor"); }

double Part3::base(std::string_view name) const {
    if (name == "volume") return volume;
    if (name == "pan") return pan;
    if (name == "sendA") return sendA;
    if (name == "sendB") return sendB;
    // Expression rests at 1, while a name not listed here gives 0.
    if (name == "expression") return 1;
    return 0;
}

double Part3::value(std::string_view name, double x) const {
    auto found = curves->find(name);
    if (found == curves->end() || found->second.empty()) return base(name);
    const std::vector<Knot3>& p = found->second;
    std::size_t k = p.size() - 1;
    if (x <= p[0].beat) return p[0].value;
    if (x >= p[k].beat) return p[k].value;
    // The last point at or before x starts the segment, so at an inner point's own beat its value holds.
    std::size_t lo = 0;
    std::size_t hi = k;
    // x lies strictly between the first and last points here. The loop keeps p[lo].beat <= x <
    // p[hi].beat, so the division below never meets a zero span.
    while (hi - lo > 1) {
        std::size_t mid = (lo + hi) / 2;
        if (x < p[mid].beat) hi = mid;
        else lo = mid;
    }
    double a = p[lo].value;
    if (p[lo].shape == "hold") return a;
    double b = p[hi].value;
    double t = (x - p[lo].beat) / (p[hi].beat - p[lo].beat);
    // Eases in and out with zero slope at both ends: from 0 to 1, a quarter of the way gives
    // 0.0625 * 2.5 = 0.15625.
    if (p[lo].shape == "smooth") return a + (b - a) * t * t * (3 - 2 * t);
    return a + (b - a) * t;
}

void Part3::point(std::string_view name, const Knot3& knot) {
    std::vector<Knot3>& list = curves.edit()[std::string(name)];
    // A point within a millionth of a beat counts as the same place, so the new one replaces it
    // instead of standing beside it.
    std::erase_if(list, [&](const Knot3& p) { return std::abs(p.beat - knot.beat) < 1e-6; });
    list.push_back(knot);
    std::stable_sort(list.begin(), list.end(), [](const Knot3& a, const Knot3& b) { return a.beat < b.beat; });
}

Part3 Part3::duplicate() const {
    static constexpr std::string_view suffix = " · 2";
    static constexpr std::size_t nameLimit = 1024;
    Part3 copy = *this;
    // The part, its notes and its clips all get fresh ids, so none is shared with the original.
    copy.id = Uuid::make();
    // 74 characters, and never so many bytes that the suffix would push a valid name past its limit.
    std::string name(text::graphemePrefix(this->name, 74, nameLimit - suffix.size()));
    name += suffix;
    copy.name = std::move(name);
    copy.solo = false;
    if (!notes->empty())
        for (Tone3& note : copy.notes.edit()) note.id = Uuid::make();
    if (!clips->empty())
        for (Clip3& clip : copy.clips.edit()) clip.id = Uuid::make();
    return copy;
}

std::string copyName(std::string_view shown, const std::vector<std::string>& taken) {
    static constexpr std::size_t nameLimit = 1024;
    static constexpr std::string_view dot = " · ";
    std::string_view base = shown;
    // A trailing number after a space (or after the older middle dot) is the number of an earlier copy.
    while (true) {
        std::size_t digits = 0;
        while (digits < base.size() && std::isdigit(static_cast<unsigned char>(base[base.size() - 1 - digits])))
            ++digits;
        // A name made only of digits is kept whole: "808" becomes "808 2".
        if (digits == 0 || digits == base.size()) break;
        std::string_view rest = base.substr(0, base.size() - digits);
        if (rest.ends_with(dot)) rest.remove_suffix(dot.size());
        else if (rest.ends_with(' ')) rest.remove_suffix(1);
        else break;
        if (rest.empty()) break;
        // Goes round again, so stacked numbers all come off: "Piano 2 3" is reduced to "Piano".
        // "Studio54" has no separator and stays as it is.
        base = rest;
    }
    // Counts from 2 and takes the first free number, so gaps are filled. Each number gives a
    // different name, so the search ends after at most taken.size() + 1 tries.
    for (std::size_t n = 2;; ++n) {
        const std::string number = " " + std::to_string(n);
        std::string name(text::graphemePrefix(base, 74, nameLimit - number.size()));
        name += number;
        if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
    }
}

Opus::Opus() : id(Uuid::make()), title("未命名作品") {
    // A new piece starts with eight default bars, one piano part, and two halls with an empty
    // impulse for each.
    bars = std::vector<Bar3>(8, Bar3{});
    Part3 piano;
    piano.id = Uuid::make();
    piano.name = "三角钢琴";
    parts = std::vector<Part3>{std::move(piano)};
    Hall a;
    a.enabled = true;
    a.mix = 0.46;
    a.decay = 0.24;
    a.damping = 0.51;
    a.predelay = 0.135;
    a.legacy = false;
    Hall b;
    b.enabled = true;
    b.mix = 0.52;
    b.decay = 0.66;
    b.damping = 0.64;
    b.predelay = 0.39;
    b.legacy = false;
    halls = {a, b};
    impulses = {Bytes(), Bytes()};
    master = Master3{};
}

double Opus::length() const {
    double beats = 0;
    for (const Bar3& bar : *bars) beats += bar.length();
    return beats;
}

// Builds a whole clock on each call; code that converts many positions should keep one BeatClock3
// instead. The table starts with 0, so back() is valid even without bars.
double Opus::duration() const { return BeatClock3(bars).times().back(); }

std::int64_t Opus::noteCount() const {
    std::int64_t count = 0;
    for (const Part3& part : *parts) count += static_cast<std::int64_t>(part.notes->size());
    return count;
}

}  // namespace quillmar::document
