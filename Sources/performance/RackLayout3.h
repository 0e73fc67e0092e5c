#pragma once

#include <cstdint>
#include <vector>

#include "frame/StudioSkin.h"

// How the performance desk divides the window, as plain values: the desk's QML and the tests read the
// same rules.
namespace quillmar::performance {

// The stage model's and the window's inputs to one layout pass.
struct RackInputs3 {
    double width = 0;   // W: the whole desk area
    double height = 0;  // H
    bool full = false;  // the focus layout
    bool fold = false;  // track lanes hidden
    bool board = false;
    bool english = false;
    bool silent = false;
    bool practice = false;     // a practice game runs
    bool focusEnabled = false; // the stage's focus mode
    bool neck = false;         // the instrument stage shows the guitar's or the bass's neck
    std::int64_t tracks = 0;   // the song's track count
};

struct RackLayout3 {
    bool compactFocus = false;
    double t = 0;  // available width
    bool narrow = false;
    std::int64_t rows = 0;
    bool isShort = false;
    bool tight = false;
    double rowHeight = 0;
    double lanesHeight = 0;
    double topHeight = 0;
    double focusChrome = 0;
    double boardHeight = 0;
    double chrome = 0;
    double availableHeight = 0;
    double stageHeight = 0;
    bool shortFocus = false;
    // The pedals float over the stage from its toolbar instead of taking a band of the desk.
    bool floatingPedals = false;
    bool compactStage = false;
    bool fillHeight = false;
    // The workspace column's frame.
    double columnWidth = 0;
    double columnMinHeight = 0;  // 0: none
    double columnPadding = 0;    // above and below
};

// The stage height that leaves a neck its playable height (219 pt) under the stage's paddings, toolbar
// and hint line (54 to 56 pt together).
inline constexpr double neckStage = 276;

RackLayout3 rackLayout(const RackInputs3& in);

// The pedalboard shows on the instrument stage for the guitar when the song asks for it.
bool board(std::int64_t mode, std::int64_t track, bool showBoard);

// The desk's heading font by skin; the classic skin follows the song's genre.
frame::FontDesign heading(frame::StudioSkin skin, bool classical);

// The wooden side strips' gradient colours, leading to trailing.
std::vector<std::uint32_t> wood(bool classical);
inline constexpr double woodWidth = 7;

// The desk's text colour by skin.
std::uint32_t textColour(frame::StudioSkin skin);

}  // namespace quillmar::performance
