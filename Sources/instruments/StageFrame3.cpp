/*
 * Turns plain stage inputs and a W × H size into layout values, keeping no state between calls.
 * stageFrame settles the row count first, because the large-key choice reads it, the dials read
 * that choice, and the surface width depends on the dials. keyboardLayout is told the row count by
 * its caller, gets its pitches from notes, and passes the finished sizes to strings::keys.
 * followZone works on that result to find where a scrolling keyboard should move.
 */
#include "instruments/StageFrame3.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "core/Catalogue.h"

namespace quillmar::instrument {

namespace {

bool inCatalogue(std::int64_t track) { return track >= 0 && track < catalogueSize; }

// The remainder keeps the sign of p in C++, so 12 is added before the second remainder: −1 gives
// −1, then 11, and not a negative class.
std::int64_t pitchClass(std::int64_t p) { return ((p % 12) + 12) % 12; }

// Both ends are included, so range(60, 84) holds 25 pitches. A lo above hi gives an empty list.
std::vector<std::int64_t> range(std::int64_t lo, std::int64_t hi) {
    std::vector<std::int64_t> out;
    for (auto p = lo; p <= hi; ++p) out.push_back(p);
    return out;
}

}  // namespace

std::vector<std::int64_t> PianoWindow3::notes(std::int64_t octave, std::int64_t window, bool large, double width) {
    if (large) {
        // The start is held to 21 … 84 so that the 25 pitches stay within 21 … 108. Octave 4 gives
        // 48 … 72, octave 1 starts at 21 instead of 12, and octave 8 at 84 instead of 96.
        const auto start = std::min<std::int64_t>(std::max<std::int64_t>(12 * octave, 21), 84);
        return range(start, start + 24);
    }
    if (width >= 1716) return range(21, 108);
    static constexpr std::int64_t starts[] = {21, 24, 36, 48, 60, 61};
    // The clamp keeps the index inside the six-entry table, so a window of 9 reads the last start
    // and −1 the first. Window 2 gives 36 … 84.
    const auto start = starts[std::clamp<std::int64_t>(window, 0, 5)];
    return range(start, start + 48);
}

bool hasBoard(std::int64_t track) { return track == 6 || track == 7 || track == strings::guqinIndex3; }

// Tracks other than 6 and the guqin fall through to the last text, so callers check hasBoard
// first, as stageFrame does through the board kind.
std::string boardHint(std::int64_t track, bool english) {
    if (track == 6)
        return english ? "Red C · Blue F · Sweep across the strings for a glissando" : "红弦 C · 蓝弦 F · 横向滑过琴弦琶奏";
    if (track == strings::guqinIndex3)
        return english ? "Pluck open strings on the right · Play stopped notes at the marked positions"
                       : "右侧弹散音 · 左侧徽位按音";
    return english ? "Green A · Brush up or down near the right bridge" : "绿弦 A · 沿右侧上下刮奏";
}

bool electric(std::int64_t track, std::string_view guitarSource) {
    return track == 1 && (guitarSource == "electric" || guitarSource == "muted");
}

StageFrame3 stageFrame(const StageInputs3& in, double W, double H) {
    StageFrame3 f;
    f.padding = in.compactStage ? 3 : 8;
    f.spacing = in.focusedKeys ? 0 : in.compactStage ? 2 : 6;
    const bool practising = in.practice.has_value();
    // A forced split wins over the width. Without one, a 900 wide piano has two rows only with
    // floating pedals, where the limit is 1100 instead of 750.
    f.twoRows = !practising && in.track == 0 &&
                (in.split ? *in.split : W < (in.floatingPedals ? 1100 : 750));
    f.large = f.twoRows ? in.doubleLarge : in.singleLarge;
    // The width tests matter only for a piano with small, unpinned dials. At W 1800 the dials
    // would leave 1602, below the 1716 at which PianoWindow3::notes gives the full range, so they
    // stay hidden; from 1914 on both fit.
    f.dials = !practising && W > 970 && H >= 336 && !in.focusedKeys &&
              (in.track != 0 || f.large || in.pinDials || W < 1716 || W - 198 >= 1716);
    f.surfaceWidth = std::max(f.dials ? W - 198 : W, 1.0);

    // The order decides: tracks 1 to 4 get their own surface whatever the strings flag says, and a
    // board track without that flag falls back to keys.
    if (in.track == 3) f.kind = SurfaceKind3::drums;
    else if (in.track == 1 || in.track == 2) f.kind = SurfaceKind3::neck;
    else if (in.track == 4) f.kind = SurfaceKind3::voice;
    else if (in.strings && hasBoard(in.track)) f.kind = SurfaceKind3::board;
    else f.kind = SurfaceKind3::keys;

    // The piano shows its hint only when key hints are switched on; other tracks need just the
    // height and the absence of the competing modes.
    if (!in.focusedKeys && !in.floatingPedals && H > 310 && in.track != 4 && !practising &&
        (in.track != 0 || in.showKeyHints)) {
        if (in.track == 3) f.hint = in.english ? "Kit · A S D F G H J K Q W E" : "鼓组 · A S D F G H J K Q W E";
        else if (f.kind == SurfaceKind3::board) f.hint = boardHint(in.track, in.english);
        else
            f.hint = in.english ? "White A–K / Q–I   ·   Black C V B N M / 2 3 5 6 7   ·   Shift for sharps   ·   Z / X octave"
                                : "白键 A–K / Q–I  ·  黑键 C V B N M / 2 3 5 6 7  ·  Shift 升半音  ·  Z / X 换八度";
    }
    return f;
}

std::vector<std::int64_t> notes(const StageInputs3& in, bool twoRows, double width) {
    // A practice game fixes the piano range and ignores the octave, window and width: length 5
    // without the high flag gives 48 … 72, anything else 60 … 84.
    if (in.practice && in.track == 0) {
        const std::int64_t lo = in.practice->length == 5 && !in.practice->high ? 48 : 60;
        return range(lo, lo + 24);
    }
    if (in.track == 0)
        return PianoWindow3::notes(in.computerOctave, in.oct, twoRows ? in.doubleLarge : in.singleLarge, width);
    // This has to precede the low and high lookups, which use the track as an index.
    if (!inCatalogue(in.track)) return {};
    const auto lo = low()[std::size_t(in.track)];
    const auto hi = high()[std::size_t(in.track)];
    if (in.strings && in.track == 6) {
        std::vector<std::int64_t> all;
        for (auto p = lo; p <= hi; ++p) {
            const auto pc = pitchClass(p);
            if (pc != 1 && pc != 3 && pc != 6 && pc != 8 && pc != 10) all.push_back(p);
        }
        if (!in.magnify) return all;
        const auto count = std::int64_t(all.size());
        std::int64_t start = 0;
        for (std::int64_t i = 0; i < count; ++i)
            if (all[std::size_t(i)] >= in.computerOctave * 12) {
                start = i;
                break;
            }
        // The window holds up to 15 strings and is pulled back from the top end: with 20 strings
        // and a match at index 12, it starts at 5 and ends at 19. With 15 or fewer, start becomes
        // 0 and all are returned.
        start = std::max<std::int64_t>(0, std::min(start, count - 15));
        return {all.begin() + start, all.begin() + std::min(count, start + 15)};
    }
    if (in.strings && in.track == 7) {
        std::vector<std::int64_t> out;
        for (auto p = lo; p <= hi; ++p) {
            // Only these five pitch classes have an open string here, so each octave adds five
            // zones and not seven.
            const auto pc = pitchClass(p);
            if (pc == 2 || pc == 4 || pc == 6 || pc == 9 || pc == 11) out.push_back(p);
        }
        return out;
    }
    return range(lo, hi);
}

KeyboardLayout3 keyboardLayout(const StageInputs3& in, double W, double H, bool twoRows) {
    KeyboardLayout3 k;
    k.pitches = notes(in, twoRows, W);
    k.band = in.focusedKeys || H < 360 || in.floatingPedals ? 0 : twoRows ? 32 : 56;
    k.minWhite = in.practice ? 20 : in.track == 0 ? 23 : in.magnify ? 51 : 23;
    const auto whites = std::count_if(k.pitches.begin(), k.pitches.end(), [](auto p) { return !black(p); });
    k.perRow = std::max<std::int64_t>(1, std::int64_t(whites) / (twoRows ? 2 : 1));
    // Keys are never squeezed below minWhite; the content grows past W instead. The pitches 48 …
    // 96 have 29 white keys, so one row at 23 needs 667, and a 600 wide area has to scroll. The
    // 1.0 keeps the width positive for an empty stage.
    k.contentWidth = std::max({W, k.minWhite * double(k.perRow), 1.0});
    k.keyHeight = std::max(H - k.band, 0.0);
    k.showHints = in.track == 0 && (in.practice ? in.practice->showKeys : in.showKeyHints);
    k.zones = strings::keys(k.pitches, k.contentWidth, k.keyHeight, twoRows);
    return k;
}

std::optional<std::size_t> followZone(const KeyboardLayout3& keys, std::int64_t track, std::int64_t computerOctave,
                                      double W) {
    if (keys.contentWidth <= W || keys.zones.empty() || !inCatalogue(track)) return std::nullopt;
    // The target is pulled into the track's own range, so an octave beyond it leads to the nearest
    // end. Octave 4 aims at 58 when the range includes it.
    const auto target = std::min(high()[std::size_t(track)], std::max(low()[std::size_t(track)], 12 * computerOctave + 10));
    std::size_t best = 0;
    auto distance = std::numeric_limits<std::int64_t>::max();
    for (std::size_t i = 0; i < keys.zones.size(); ++i) {
        const auto d = std::llabs(keys.zones[i].n - target);
        if (d < distance) {
            distance = d;
            best = i;
        }
    }
    return best;
}

}  // namespace quillmar::instrument
