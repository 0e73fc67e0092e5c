/*
 * Turns one set of window and stage inputs into the desk's sizes and flags. The pass keeps no
 * state, so equal inputs give equal layouts, and it runs from width to height: the usable width
 * sets the narrow and tight steps, those set the header and lane heights, and what the chrome
 * leaves goes to the pedalboard and then the stage. The short functions after it pick fonts and
 * colours from the skin or genre.
 */
#include "performance/RackLayout3.h"

#include <algorithm>

namespace quillmar::performance {

RackLayout3 rackLayout(const RackInputs3& in) {
    const double W = in.width;
    const double H = in.height;
    RackLayout3 l;
    l.compactFocus = in.full && W >= 500 && (W < 1100 || H < 500);
    l.t = (W < 700 || l.compactFocus) ? W - 16 : W - 32;
    l.narrow = l.t < 700;
    l.rows = std::min<std::int64_t>(in.tracks, (l.narrow || in.board) ? 5 : 7);
    l.isShort = l.t < 780 || (in.board ? H < 860 : H < 680);
    l.tight = in.english ? l.t < 1110 : l.t < 1020;
    l.rowHeight = l.narrow ? 39 : (in.board ? 34 : 41);
    // Six tracks on a wide desk without the pedalboard take 6 * 41 + 129 = 375.
    l.lanesHeight = in.fold ? 0 : static_cast<double>(l.rows) * l.rowHeight + (l.narrow ? 163 : 129);
    if (l.tight)
        l.topHeight = l.t <= 810 ? (l.isShort ? 260 : 219) : (l.isShort ? 220 : 179);
    else
        l.topHeight = l.t <= 810 ? (l.isShort ? 213 : 172) : (l.isShort ? 173 : 132);
    if (l.narrow || l.compactFocus)
        l.focusChrome = l.compactFocus ? 100 : 82;
    else
        l.focusChrome = in.focusEnabled ? 49 : 132;
    l.shortFocus = in.full && H < 540;
    l.chrome = in.full ? l.focusChrome : l.topHeight + l.lanesHeight + 88;
    // This may fall below zero on a low window; the floor applied to stageHeight then takes over.
    l.availableHeight = H - l.chrome - ((l.narrow && !l.compactFocus) ? 42 : 0) - (in.silent ? 26 : 0);
    // A neck lower than its floor cannot be played string by string: the pedalboard keeps its band only
    // while the stage keeps that floor beneath it, and floats from the stage's toolbar otherwise.
    const bool boardOnDesk = in.board && !l.shortFocus && l.availableHeight - 189 >= neckStage;
    // Docking needs 189 + 276 = 465 of available height; at 464 the pedals float and the stage
    // keeps the whole 464.
    l.boardHeight = boardOnDesk ? 189 : 0;
    l.floatingPedals = l.shortFocus || (in.board && !boardOnDesk);
    l.availableHeight -= l.boardHeight;
    const double minimum = in.neck ? neckStage : (in.full ? 210 : 292);
    // Practice ignores the chrome and goes by the window alone: a height of 700 gives 365, while
    // 500 would give 165 and is raised to 214.
    l.stageHeight = in.practice ? std::clamp(H - 335, 214.0, 400.0) : std::max(l.availableHeight, minimum);
    l.compactStage = in.full && !in.practice && (l.narrow || (W >= 500 && (W < 1100 || H < 500) && H < 540));
    l.fillHeight = l.compactFocus && H < 540 && !in.practice;
    l.columnWidth = in.practice ? std::min(l.t, 960.0) : l.t;
    l.columnMinHeight = in.practice ? H : 0;
    l.columnPadding = l.fillHeight ? 3 : 11;
    return l;
}

bool board(std::int64_t mode, std::int64_t track, bool showBoard) { return mode == 0 && track == 1 && showBoard; }

frame::FontDesign heading(frame::StudioSkin skin, bool classical) {
    using frame::StudioSkin;
    switch (skin) {
    case StudioSkin::classic: return classical ? frame::FontDesign::serif : frame::FontDesign::standard;
    case StudioSkin::celadon: return frame::FontDesign::serif;
    default: return frame::FontDesign::rounded;
    }
}

std::vector<std::uint32_t> wood(bool classical) {
    // The classical strip has six colours and the other one five, so a gradient must take its
    // stops from the list's size.
    if (classical) return {0x351804, 0x7B4221, 0xB6753D, 0x512714, 0x764221, 0x291308};
    return {0x331212, 0x8F3829, 0x571816, 0x311214, 0xB48A53};
}

std::uint32_t textColour(frame::StudioSkin skin) {
    using frame::StudioSkin;
    switch (skin) {
    case StudioSkin::classic: return 0xFFEFD5;
    case StudioSkin::rose:
    case StudioSkin::sky:
    case StudioSkin::mint: return 0x202739;
    default: return 0xFFFFFF;
    }
}

}  // namespace quillmar::performance
