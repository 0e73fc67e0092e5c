/*
 * Edits a range of bars in place: `editBars` quantizes or repeats the notes of chosen tracks, and
 * `tempoRamp` spreads a tempo change over the bars. Both work on copies and store them as the last
 * step, so an exception on the way leaves the document as it was. In `editBars` each track's notes
 * go into a `Rewrite`, `settle` sorts them and refuses collisions, and only when all tracks have
 * passed are the results moved into the document.
 */
#include "document/PhraseEdit3.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "document/BeatClock3.h"

namespace quillmar::document {

namespace {

// Tolerance in beats for comparing starts and ends, so that notes which merely touch do not count
// as overlapping because of rounding.
constexpr double epsilon = 1e-9;
// `editBars` refuses a part with this instrument, whichever edit is asked for.
constexpr std::int64_t voiceInstrument = 4;

using E = PhraseError3::Case;

// A track's notes after the edit, with which of them were added or moved.
struct Rewrite {
    // `changed` runs parallel to `notes`: whatever appends to or reorders one must do the same to
    // the other. `count` is the number of true flags.
    std::size_t track = 0;
    std::vector<Tone3> notes;
    std::vector<bool> changed;
    std::int64_t count = 0;
};

// Sorts the notes stably by start and checks that no added or moved note overlaps another of its pitch.
// Overlaps between two untouched notes were there before and are left alone.
void settle(Rewrite& r) {
    // Sorting indexes instead of notes lets both vectors be rearranged by one order. Stability
    // keeps notes with equal starts in their earlier order, stored ones before new copies.
    std::vector<std::size_t> order(r.notes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return r.notes[a].start < r.notes[b].start; });

    struct Ends {
        double latest = -INFINITY;       // the latest end of any note seen so far
        double lastChanged = -INFINITY;  // the end of the last changed note seen so far
    };
    std::unordered_map<std::int64_t, Ends> ends;
    for (std::size_t i : order) {
        const Tone3& note = r.notes[i];
        Ends& e = ends[note.pitch];
        // A changed note is held against everything before it, an untouched one only against
        // changed notes. With untouched notes of one pitch at 0–4 and 1–2, a moved note at 3
        // collides because `latest` is 4, though the two old ones pass. The initial -INFINITY lets
        // the first note of a pitch through.
        const double limit = r.changed[i] ? e.latest : e.lastChanged;
        if (limit - note.start > epsilon)
            throw PhraseError3::collision(static_cast<std::int64_t>(r.track), note.pitch, note.start);
        const double end = note.start + note.duration;
        e.latest = std::max(e.latest, end);
        // No maximum is needed: a changed note that passed the test starts no earlier than
        // `latest`, within the tolerance, so its end is the furthest so far.
        if (r.changed[i]) e.lastChanged = end;
    }

    std::vector<Tone3> sorted;
    std::vector<bool> changed;
    sorted.reserve(order.size());
    changed.reserve(order.size());
    for (std::size_t i : order) {
        sorted.push_back(std::move(r.notes[i]));
        changed.push_back(r.changed[i]);
    }
    r.notes = std::move(sorted);
    r.changed = std::move(changed);
}

}  // namespace

std::string_view PhraseError3::raw(Case c) {
    switch (c) {
        case Case::collision: return "collision";
        case Case::range: return "range";
        case Case::tracks: return "tracks";
        case Case::target: return "target";
        case Case::length: return "length";
        case Case::outside: return "outside";
        case Case::limit: return "limit";
    }
    return "range";
}

std::int64_t editBars(Opus& opus, const std::vector<std::int64_t>& tracks, std::int64_t firstBar,
                      std::int64_t count, const PhraseEdit3& edit) {
    const std::int64_t barCount = static_cast<std::int64_t>(opus.bars->size());
    // Comparisons are arranged so that no sum or product can overflow, whatever the input.
    if (firstBar < 0 || firstBar >= barCount || count < 1 || count > barCount - firstBar) throw PhraseError3(E::range);

    const std::vector<Part3>& parts = *opus.parts;
    if (tracks.empty()) throw PhraseError3(E::tracks);
    std::unordered_set<std::int64_t> seen;
    for (std::int64_t t : tracks) {
        // The order matters: the bounds are tested before `parts` is indexed. The failed insert
        // catches a track listed twice, which would otherwise be rewritten twice from the same
        // stored notes.
        if (t < 0 || t >= static_cast<std::int64_t>(parts.size()) || !seen.insert(t).second ||
            parts[static_cast<std::size_t>(t)].instrument == voiceInstrument)
            throw PhraseError3(E::tracks);
    }

    const BeatClock3 clock(opus.bars);
    const std::vector<double>& beats = clock.beats();
    const double S = beats[static_cast<std::size_t>(firstBar)];
    // `beats` holds the bar starts plus the end of the last bar, so the index may equal
    // `barCount`. The range covers S up to but not including E_.
    const double E_ = beats[static_cast<std::size_t>(firstBar + count)];

    std::vector<double> offsets;
    if (edit.kind == PhraseEdit3::Kind::repeatBars) {
        const std::int64_t destination = edit.destination;
        const std::int64_t copies = edit.copies;
        // Division rounds down, so only whole copies count: with 16 bars, destination 10 and count
        // 4, 6 / 4 = 1 copy fits. The next test refuses a destination overlapping the source;
        // copying bars 4 to 7 to bar 8 is fine.
        if (destination < 0 || destination >= barCount || copies <= 0 || copies > (barCount - destination) / count)
            throw PhraseError3(E::target);
        // From here count × copies ≤ barCount − destination, so it cannot overflow.
        if (destination < firstBar + count && destination + count * copies > firstBar) throw PhraseError3(E::target);
        for (std::int64_t k = 0; k < copies; ++k) {
            const auto b = static_cast<std::size_t>(destination + count * k);
            // Each target block must span exactly as many beats as the source, or copied notes
            // would cross its end: a 16-beat source does not fit 12 beats.
            if (beats[b + static_cast<std::size_t>(count)] - beats[b] != E_ - S) throw PhraseError3(E::length);
            offsets.push_back(beats[b] - S);
        }
    } else {
        const auto& g = PhraseEdit3::grids;
        if (std::find(g.begin(), g.end(), edit.grid) == g.end()) throw PhraseError3(E::range);
    }

    const std::int64_t room = noteLimit - opus.noteCount();
    std::int64_t added = 0;
    std::vector<Rewrite> rewrites;
    std::int64_t total = 0;
    for (std::int64_t t : tracks) {
        const Part3& part = parts[static_cast<std::size_t>(t)];
        Rewrite r;
        r.track = static_cast<std::size_t>(t);
        r.notes = *part.notes;
        r.changed.assign(r.notes.size(), false);
        // Fixed before copies are appended, so the loop does not copy its own copies. The note
        // below is taken by value because `push_back` may move the vector's storage.
        const std::size_t stored = r.notes.size();
        for (std::size_t i = 0; i < stored; ++i) {
            const Tone3 note = r.notes[i];
            // Notes that start before the range or ring past its end stay untouched. The negated
            // form also skips a note whose start is NaN.
            if (!(S <= note.start && note.start < E_ && note.start + note.duration <= E_ + epsilon)) continue;
            if (edit.kind == PhraseEdit3::Kind::repeatBars) {
                // Tested before appending, across all tracks: with room for 10 and 4 copies per
                // note, two notes use 8 and the third is refused.
                if (room - added < static_cast<std::int64_t>(offsets.size())) throw PhraseError3(E::limit);
                for (double offset : offsets) {
                    Tone3 copy = note;
                    copy.id = Uuid::make();
                    copy.start = note.start + offset;
                    r.notes.push_back(std::move(copy));
                    r.changed.push_back(true);
                }
                added += static_cast<std::int64_t>(offsets.size());
                r.count += static_cast<std::int64_t>(offsets.size());
            } else {
                // Finds the last bar starting at or before the note. With beats 0, 4, 8 and two
                // bars, a note at 4 gives index 2 - 1 = 1, so a note on a bar line belongs to the
                // bar it opens.
                const auto bar = static_cast<std::size_t>(std::max<std::ptrdiff_t>(
                    0, std::upper_bound(beats.begin(), beats.begin() + barCount, note.start) - beats.begin() - 1));
                const double barStart = beats[bar];
                // Steps are counted from the bar line, not from beat 0. In a bar starting at 4
                // with grid 4, a note at 5.3 gives round(5.2) / 4 = 1.25 and moves to 5.25.
                const double grid = static_cast<double>(edit.grid);
                // std::round rounds halves away from zero.
                const double start = barStart + std::round((note.start - barStart) * grid) / grid;
                // Rounding can push a note out of the range: with the range 0 to 4 and grid 1, a
                // start of 3.6 becomes 4 and the whole edit is refused.
                if (!(start < E_ && start + note.duration <= E_ + epsilon)) throw PhraseError3(E::outside);
                // A note already on the grid keeps its exact start and is not counted, so
                // quantizing twice returns 0 the second time.
                if (std::abs(start - note.start) > epsilon) {
                    r.notes[i].start = start;
                    r.changed[i] = true;
                    ++r.count;
                }
            }
        }
        if (r.count == 0) continue;
        settle(r);
        total += r.count;
        rewrites.push_back(std::move(r));
    }
    if (total == 0) return 0;

    std::vector<Part3>& edited = opus.parts.edit();
    for (Rewrite& r : rewrites) edited[r.track].notes = std::move(r.notes);
    return total;
}

void tempoRamp(Opus& opus, std::int64_t firstBar, std::int64_t count, double bpm, double endBPM) {
    static const char* const refused = "拍号或速度超出支持范围";
    const std::int64_t barCount = static_cast<std::int64_t>(opus.bars->size());
    auto tempo = [](double v) { return v >= 20 && v <= 320; };  // false for NaN
    if (firstBar < 0 || firstBar >= barCount || count < 1 || count > barCount - firstBar || !tempo(bpm) ||
        !tempo(endBPM))
        throw OpusError(refused);
    // A working copy, so a bar refused halfway through the check leaves the document unchanged.
    std::vector<Bar3> bars = *opus.bars;
    const auto first = static_cast<std::size_t>(firstBar);
    const auto last = first + static_cast<std::size_t>(count);
    double L = 0;
    for (std::size_t i = first; i < last; ++i) {
        const Bar3& bar = bars[i];
        const bool meter = bar.n >= 1 && bar.n <= 32 &&
                           (bar.d == 1 || bar.d == 2 || bar.d == 4 || bar.d == 8 || bar.d == 16);
        if (!meter) throw OpusError(refused);
        L += bar.length();
    }
    double p = 0;
    double t = bpm;
    for (std::size_t i = first; i < last; ++i) {
        bars[i].bpm = t;
        p += bars[i].length();
        // Two bars of 4 and 2 beats ramped from 120 to 180 get 120 to 160, then 160 to 180: each
        // bar starts at the tempo the previous one ended with. Both loops add the lengths in the
        // same order, so `p` meets `L` on the last bar and `endBPM` is stored without rounding.
        t = p == L ? endBPM : bpm + (endBPM - bpm) * p / L;
        bars[i].endBPM = t;
    }
    opus.bars = std::move(bars);
}

}  // namespace quillmar::document
