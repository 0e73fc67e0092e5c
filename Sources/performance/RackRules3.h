#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/Song.h"

// The desk's transport, focus, track-menu and meter rules as plain values, so the desk's QML and the
// tests read the same arithmetic.
namespace quillmar::performance {

// The position clock: "− n" (beats left) during a recording's count-in, else bar.beat.step from 01.1.1.
std::string clockText(double pos, bool rec, std::int64_t queueStart);
// "120 BPM".
std::string tempoText(std::int64_t bpm);
// The loop range shown one-based: "1 – 4".
std::string loopText(std::int64_t lo, std::int64_t hi);
// The stage undo pair stands in a transport row only in the focus layout and below the compact strip's size.
inline bool undoPairShown(bool full, double size) { return full && size < 44; }

// What the focus mode depends on.
struct FocusState3 {
    bool full = false;
    std::int64_t track = 0;
    std::int64_t mode = 0;
    bool practice = false;
    bool running = false;
    bool rec = false;
};
// Focus mode is offered on the piano and the extra instruments, on the instrument stage in the focus layout,
// while nothing plays, records or practises.
bool canFocus(const FocusState3& state);
// The stored flag that belongs to the track: the piano's own, or the one all other instruments share.
inline bool focusFlag(std::int64_t track, bool keysOnly, bool stringsOnly) { return track == 0 ? keysOnly : stringsOnly; }
inline bool focusEnabled(const FocusState3& state, bool keysOnly, bool stringsOnly) {
    return canFocus(state) && focusFlag(state.track, keysOnly, stringsOnly);
}

// The first track lane shown once track `k` is chosen, so that it is among the `rows` lanes.
std::int64_t trackPage(const std::vector<std::int64_t>& tracks, std::int64_t k, std::int64_t rows);

// How much sounds now, 0 … 1: the live notes and, while the transport runs, the audible notes of the song
// at the playhead, weighted by velocity (and the track's volume).
double activityLevel(const std::map<std::int64_t, Note>& held, bool running, double pos, const Song& song);

// The drawn VU meter's geometry for a dial w × h.
struct MeterGeometry3 {
    double pivot = 0;  // p: the pivot's distance below the top edge
    double swing = 0;  // g: half the swing angle, radians
    double radius = 0; // R: the scale's radius
    bool labels = false;

    // Angle from straight up of tick i (0 … 48), positive to the right.
    double tick(int i) const { return swing * (i / 24.0 - 1); }
    // The needle's rotation for a level: 0 at the left end, 0.5 upright, 1 at the right end.
    double needle(double level) const { return (2 * level - 1) * swing; }
};
MeterGeometry3 meterGeometry(double w, double h);
// The scale label at major tick i (a multiple of 8), minus as U+2212; empty elsewhere.
std::string meterLabel(int i);

}  // namespace quillmar::performance

namespace quillmar::performance {

// The top bar's header and transport row by the available width t.
inline bool demoCardShown(double t, bool tight, bool narrow, bool english) {
    if (tight) return !narrow;
    return english ? t > 1230 : t > 1130;
}
inline bool transportStacked(double t) { return t <= 810; }
inline bool meterShown(double t) { return t > 945; }

// Where each control of the compact strip goes at a window width: in the strip or in its overflow menu.
// Names are the controls' accessibility identifiers, in the Part's order.
struct CompactControls3 {
    std::vector<std::string> strip;
    std::vector<std::string> menu;
    bool clock = false;
    bool shortTransport = false;
    double trackMenuWidth = 125;
    bool focusIcon = false;
};
CompactControls3 compactControls(double width, bool canFocus, bool focusedKeys);

}  // namespace quillmar::performance
