/*
 * Turns playhead, track, note and window values into the text, numbers and control lists the desk
 * shows. The functions keep no state and none calls another, so each result follows from its
 * arguments alone.
 */
#include "performance/RackRules3.h"

#include <algorithm>
#include <cstdio>

namespace quillmar::performance {

// `queueStart` counts bars of 16 steps and `pos` counts steps, four to a beat. While recording
// with `queueStart` 2 and `pos` 25, the 7 steps left round up to "− 2"; `pos` 37 outside a
// count-in gives "03.2.2". A negative `pos` reads as 01.1.1.
std::string clockText(double pos, bool rec, std::int64_t queueStart) {
    const double start = static_cast<double>(queueStart) * 16;
    if (rec && pos < start) {
        const auto beats = static_cast<long long>(std::ceil((start - pos) * 0.25));
        return "\u2212 " + std::to_string(beats);
    }
    const auto s = std::max<long long>(static_cast<long long>(pos), 0);
    char text[48];
    std::snprintf(text, sizeof text, "%02lld.%lld.%lld", s / 16 + 1, (s / 4) % 4 + 1, s % 4 + 1);
    return text;
}

std::string tempoText(std::int64_t bpm) { return std::to_string(static_cast<long long>(bpm)) + " BPM"; }

std::string loopText(std::int64_t lo, std::int64_t hi) {
    return std::to_string(static_cast<long long>(lo + 1)) + " \u2013 " + std::to_string(static_cast<long long>(hi + 1));
}

bool canFocus(const FocusState3& state) {
    return state.full && (state.track == 0 || state.track >= 5) && state.mode == 0 && !state.practice &&
           !state.running && !state.rec;
}

std::int64_t trackPage(const std::vector<std::int64_t>& tracks, std::int64_t k, std::int64_t rows) {
    const auto found = std::find(tracks.begin(), tracks.end(), k);
    // An unlisted track counts as index 0. Index 6 with 4 rows gives 3, which puts the chosen lane
    // last of lanes 3 to 6.
    const std::int64_t p = found == tracks.end() ? 0 : static_cast<std::int64_t>(found - tracks.begin());
    return std::max<std::int64_t>(0, p - rows + 1);
}

double activityLevel(const std::map<std::int64_t, Note>& held, bool running, double pos, const Song& song) {
    double sum = 0;
    for (const auto& [key, note] : held) sum += static_cast<double>(note.v) / 127;
    if (running) {
        for (const auto& note : song.events) {
            const auto s = static_cast<double>(note.s);
            // The end is exclusive, so of two notes that touch, only the later one counts at the
            // shared step.
            if (pos < s || pos >= s + static_cast<double>(note.d)) continue;
            // A note whose track has no mixer entry is not heard, so it does not count either.
            if (note.t < 0 || static_cast<std::uint64_t>(note.t) >= song.volume.size() || !song.audible(note.t))
                continue;
            sum += static_cast<double>(note.v) / 127 * song.volume[static_cast<std::size_t>(note.t)];
        }
    }
    // The exponent lifts low sums: one note at velocity 127 gives about 0.36, and the level
    // reaches 1 at a sum of 5.2.
    return std::min(std::pow(sum / 5.2, 0.62), 1.0);
}

MeterGeometry3 meterGeometry(double w, double h) {
    MeterGeometry3 g;
    g.pivot = h + std::max(0.29 * w, 14.0);
    g.swing = std::atan2(0.45 * w, g.pivot - 21);
    // The pivot lies at least 14 below the dial, and this radius leaves the arc's top 8 below the
    // upper edge.
    g.radius = g.pivot - 8;
    g.labels = w > 161;
    return g;
}

std::string meterLabel(int i) {
    static const char* const scale[] = {"\u221220", "\u221210", "\u22125", "\u22123", "\u22121", "0", "+3"};
    // The guard keeps the index inside the seven labels: 40 gives "0", 48 the last one.
    if (i < 0 || i > 48 || i % 8 != 0) return {};
    return scale[i / 8];
}

}  // namespace quillmar::performance

namespace quillmar::performance {

CompactControls3 compactControls(double width, bool canFocus, bool focusedKeys) {
    CompactControls3 c;
    if (focusedKeys) {
        c.strip = {"stage.studio", "stage.focus", "stage.allNotesOff"};
        return c;
    }
    c.clock = width >= 620;
    c.shortTransport = width < 800;
    c.trackMenuWidth = width < 900 ? 95 : 125;
    c.focusIcon = width < 900;
    // Push order is display order. The width tests here mirror those for the menu below, so a
    // control that leaves the strip turns up there; at 870 skin is in the strip and language in
    // the menu. The clock has no menu entry and is dropped below 620.
    c.strip = {"stage.studio", "stage.showTracks", "stage.track", "stage.library"};
    if (canFocus) c.strip.push_back("stage.focus");
    if (width >= 960) c.strip.push_back("stage.language");
    if (width >= 870) c.strip.push_back("stage.skin");
    if (!c.shortTransport) c.strip.push_back("stage.rewind");
    c.strip.push_back("stage.play");
    c.strip.push_back("stage.record");
    if (!c.shortTransport) {
        c.strip.push_back("stage.loop");
        c.strip.push_back("stage.metronome");
    }
    if (c.clock) c.strip.push_back("stage.clock");
    c.menu = {"stage.undo", "stage.redo"};
    if (c.shortTransport) {
        c.menu.push_back("stage.rewind");
        c.menu.push_back("stage.loop");
        c.menu.push_back("stage.metronome");
    }
    c.menu.push_back("stage.rock");
    c.menu.push_back("stage.classical");
    if (width < 960) c.menu.push_back("stage.language");
    if (width < 870) c.menu.push_back("stage.skin");
    c.menu.push_back("stage.allNotesOff");
    return c;
}

}  // namespace quillmar::performance
