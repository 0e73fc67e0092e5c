/*
 * Turns a track's written notes into timed attacks, using the tempo clock to convert beats to
 * frames. The pedal curve is first reduced to the beats where it falls. A note then becomes either
 * one attack, shaped by articulation and pedal, or a run of strokes. The caller's budget is
 * charged before a note's attacks are added, and a final sort interleaves the strokes of
 * overlapping notes.
 */
#include "engine/Attack3.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/Failure.h"

namespace quillmar::engine {

namespace {

constexpr double rate = 44100;
constexpr int pedalHalvings = 25;
constexpr double pedalDown = 0.5;
constexpr std::int64_t fixedLength = 176'400;  // drums and timpani ring four seconds whatever is written
constexpr std::int64_t staccatoCap = 7800;
constexpr std::int64_t pizzicatoCap = 6300;
constexpr std::int64_t legatoExtra = 1800;
constexpr std::int64_t strokeOverlap = 500;
constexpr std::array<double, 5> strokeAccents{1.0, 0.77, 0.88, 0.8, 0.94};

std::int64_t frame(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * rate)); }

GuitarSource sourceAt(const document::Part3& part, double beat) {
    const auto& cues = *part.rigCues;
    // Scanning backwards finds the latest cue at or before the beat, provided the cues are stored
    // in beat order.
    for (auto cue = cues.rbegin(); cue != cues.rend(); ++cue)
        if (cue->beat <= beat) return cue->rig.source;
    return part.rig.source;
}

}  // namespace

std::vector<double> Attack3::releases(const document::Part3& part) {
    std::vector<double> out;
    const auto found = part.curves->find("sustain");
    if (found == part.curves->end()) return out;
    const auto& knots = found->second;
    for (std::size_t k = 0; k + 1 < knots.size(); ++k) {
        if (!(knots[k].value >= pedalDown && knots[k + 1].value < pedalDown)) continue;
        double lo = knots[k].beat;
        double hi = knots[k + 1].beat;
        // The crossing stays between lo and hi, so hi ends just past it. Across 4 beats, 25
        // halvings narrow the gap to about 0.0000001 beat.
        for (int step = 0; step < pedalHalvings; ++step) {
            const double mid = (lo + hi) * 0.5;
            if (part.value("sustain", mid) >= pedalDown) lo = mid;
            else hi = mid;
        }
        out.push_back(hi);
    }
    return out;
}

std::vector<Attack3> Attack3::list(const document::Part3& part, const document::BeatClock3& clock,
                                   std::int64_t& budget, std::int64_t until) {
    const std::vector<double> ups = releases(part);
    const bool rings = part.instrument == 3 || part.instrument == 21;
    const double lastBeat = clock.beats().back();

    std::vector<Attack3> out;
    out.reserve(part.notes->size());
    for (const document::Tone3& note : *part.notes) {
        const std::int64_t onset = frame(clock.seconds(note.start) + note.lag);
        const std::int64_t off = frame(clock.seconds(note.start + note.duration) + note.lag);
        std::int64_t length = std::max<std::int64_t>(off - onset, 1);
        const GuitarSource source = sourceAt(part, note.start);

        const bool repeats = note.style == "roll" || note.style == "tremolo";
        const std::int64_t period = note.style == "roll" ? rollPeriod : tremoloPeriod;
        // Rounds to the nearest whole stroke: a roll of 8000 frames gives (8000 + 1470) / 2940 =
        // 3.
        const std::int64_t count = repeats ? std::max<std::int64_t>((length + period / 2) / period, 1) : 1;
        // The full count is charged, including strokes that `until` cuts off below.
        budget -= count;
        if (budget < 0) throw OpusError(overBudget);

        if (!repeats) {
            if (rings) length = fixedLength;
            // The cap also overrides the fixed ring: 176400 * 2 / 5 = 70560 becomes 7800.
            if (note.style == "staccato") length = std::min(length * 2 / 5, staccatoCap);
            else if (note.style == "pizzicato") length = std::min(length, pizzicatoCap);
            else if (note.style == "legato") length += legatoExtra;
            const double endBeat = note.start + note.duration;
            if (!rings && part.value("sustain", endBeat) >= pedalDown) {
                const auto up = std::upper_bound(ups.begin(), ups.end(), endBeat);
                const double pedalEnd = up == ups.end() ? lastBeat : *up;
                // The pedal can only lengthen a note, so even a staccato rings on until the pedal
                // rises.
                length = std::max(length, frame(clock.seconds(pedalEnd)) - onset);
            }
        }

        for (std::int64_t k = 0; k < count; ++k) {
            const std::int64_t t = onset + (repeats ? period * k : 0);
            if (t >= until) break;
            Attack3 attack{note, t, 0, source};
            std::int64_t stroke = length;
            if (repeats) {
                // Accents repeat every five strokes: velocity 90 gives 90, 69, 79, 72, 84. The
                // floor of 1 keeps a quiet stroke from truncating to 0.
                attack.note.velocity = std::max<std::int64_t>(
                    static_cast<std::int64_t>(strokeAccents[static_cast<std::size_t>(k % 5)] *
                                              static_cast<double>(note.velocity)),
                    1);
                // Each stroke runs 500 frames into the next but ends with the note: the 8000-frame
                // roll gets 3440, 3440 and 2120.
                stroke = std::min(period + strokeOverlap, length - period * k);
            }
            attack.stop = std::min(t + std::max<std::int64_t>(stroke, 1), until);
            out.push_back(std::move(attack));
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Attack3& a, const Attack3& b) { return a.start < b.start; });
    return out;
}

}  // namespace quillmar::engine
