#include <gtest/gtest.h>

#include "performance/RackLayout3.h"

using namespace quillmar::performance;
using quillmar::frame::FontDesign;
using quillmar::frame::StudioSkin;

namespace {
RackInputs3 sized(double w, double h, std::int64_t tracks = 5) {
    RackInputs3 in;
    in.width = w;
    in.height = h;
    in.tracks = tracks;
    return in;
}
}  // namespace

TEST(RackLayout, CompactFocusLayoutNeedsFullAndASmallWindow) {
    struct Case {
        double w, h;
        bool full, compact;
    } cases[] = {
        {1099, 800, true, true}, {1100, 499, true, true}, {1100, 500, true, false},
        {499, 300, true, false}, {1099, 800, false, false},
    };
    for (const auto& c : cases) {
        auto in = sized(c.w, c.h);
        in.full = c.full;
        EXPECT_EQ(rackLayout(in).compactFocus, c.compact) << c.w << "x" << c.h;
    }
}

TEST(RackLayout, NarrowWindowLowersTheStageAndSilentTakesItsLine) {
    auto in = sized(700, 1000, 12);
    const auto narrow = rackLayout(in);
    EXPECT_EQ(narrow.t, 668);
    EXPECT_TRUE(narrow.narrow);
    EXPECT_LE(narrow.rows, 5);
    EXPECT_EQ(narrow.rowHeight, 39);

    // The same chrome without the narrow row's 42 pt.
    auto wide = rackLayout(sized(1400, 1000, 12));
    EXPECT_FALSE(wide.narrow);
    EXPECT_EQ(wide.rows, 7);

    auto silentIn = in;
    silentIn.silent = true;
    EXPECT_EQ(narrow.availableHeight - rackLayout(silentIn).availableHeight, 26);
    EXPECT_EQ(narrow.availableHeight,
              1000 - (narrow.topHeight + narrow.lanesHeight + 88) - 42);
}

TEST(RackLayout, PracticeClampsTheStageAndTheColumn) {
    struct Case {
        double h, stage;
    } cases[] = {{400, 214}, {600, 265}, {900, 400}};
    for (const auto& c : cases) {
        auto in = sized(1500, c.h);
        in.practice = true;
        const auto l = rackLayout(in);
        EXPECT_EQ(l.stageHeight, c.stage) << c.h;
        EXPECT_EQ(l.columnWidth, 960);
        EXPECT_EQ(l.columnMinHeight, c.h);
        EXPECT_FALSE(l.compactStage);
    }
}

TEST(RackLayout, CompactFocusBelow540FillsTheWindowWithoutMinimum) {
    auto in = sized(900, 500);
    in.full = true;
    const auto l = rackLayout(in);
    EXPECT_TRUE(l.fillHeight);
    EXPECT_TRUE(l.shortFocus);
    EXPECT_TRUE(l.compactStage);
    EXPECT_EQ(l.columnPadding, 3);
    EXPECT_EQ(l.chrome, 100);
    EXPECT_EQ(l.t, 884);
    EXPECT_EQ(l.stageHeight, 400);
}

TEST(RackLayout, StageNeverShrinksBelowItsMinimum) {
    // The 410×395 minimum window, with 96 extra tracks and the pedalboard.
    auto in = sized(410, 395, 101);
    EXPECT_EQ(rackLayout(in).stageHeight, 292);
    in.board = true;
    in.neck = true;
    const auto b = rackLayout(in);
    EXPECT_EQ(b.stageHeight, neckStage);
    EXPECT_EQ(b.boardHeight, 0);
    EXPECT_TRUE(b.floatingPedals);
    EXPECT_EQ(b.rowHeight, 39);
    in.full = true;
    EXPECT_EQ(rackLayout(in).boardHeight, 0);  // focus layout under 540 pt drops the board
    EXPECT_EQ(rackLayout(in).stageHeight, neckStage);
    in.board = false;
    in.neck = false;
    // The narrow focus chrome (82) and the narrow row (42) leave 271 pt, above the focus minimum of 210.
    EXPECT_EQ(rackLayout(in).stageHeight, 271);
    in.silent = true;
    in.height = 300;
    EXPECT_EQ(rackLayout(in).stageHeight, 210);
}

TEST(RackLayout, TopHeightTable) {
    struct Case {
        double w, h;
        bool english;
        double top;
    } cases[] = {
        {800, 600, false, 260},  {800, 900, false, 260}, {900, 600, false, 220}, {900, 900, false, 179},
        {1100, 900, false, 132}, {1100, 600, false, 173}, {1100, 900, true, 179},
    };
    for (const auto& c : cases) {
        auto in = sized(c.w, c.h);
        in.english = c.english;
        EXPECT_EQ(rackLayout(in).topHeight, c.top) << c.w << "x" << c.h << " en " << c.english;
    }
}

TEST(RackLayout, FocusChrome) {
    auto in = sized(1400, 900);
    in.full = true;
    EXPECT_EQ(rackLayout(in).chrome, 132);
    in.focusEnabled = true;
    EXPECT_EQ(rackLayout(in).chrome, 49);
    in.fold = true;
    in.full = false;
    const auto l = rackLayout(in);
    EXPECT_EQ(l.lanesHeight, 0);
    EXPECT_EQ(l.chrome, l.topHeight + 88);
}

TEST(RackLayout, BoardHeadingWoodAndInk) {
    EXPECT_TRUE(board(0, 1, true));
    EXPECT_FALSE(board(1, 1, true));
    EXPECT_FALSE(board(0, 2, true));
    EXPECT_FALSE(board(0, 1, false));
    EXPECT_EQ(heading(StudioSkin::classic, true), FontDesign::serif);
    EXPECT_EQ(heading(StudioSkin::classic, false), FontDesign::standard);
    EXPECT_EQ(heading(StudioSkin::celadon, false), FontDesign::serif);
    EXPECT_EQ(heading(StudioSkin::mint, true), FontDesign::rounded);
    EXPECT_EQ(wood(false).size(), 5u);
    EXPECT_EQ(wood(true).front(), 0x351804u);
    EXPECT_EQ(textColour(StudioSkin::classic), 0xFFEFD5u);
    EXPECT_EQ(textColour(StudioSkin::sky), 0x202739u);
    EXPECT_EQ(textColour(StudioSkin::candy), 0xFFFFFFu);
}

// The pedalboard takes its band of the desk only while the neck beneath it keeps its playable floor;
// otherwise the pedals float from the stage's toolbar and the stage keeps the whole height.
TEST(RackLayout, ThePedalboardLeavesTheNeckItsFloor) {
    struct Case {
        double w, h;
        bool full, board;
        double boardHeight;
        bool floating;
        double stage;
    } cases[] = {
        // The default window's desk (1380×900 less the title and menu bars), focus layout: room for both.
        {1380, 840, true, true, 189, false, 840 - 132 - 189},
        // The same desk with the track lanes shown: the board would leave the neck 91 pt, so it floats.
        {1380, 840, false, true, 0, true, 840 - 560},
        // A tall desk keeps the board with the lanes.
        {1380, 1100, false, true, 189, false, 1100 - (132 + 299 + 88) - 189},
        // The bass has a neck but no pedalboard: nothing floats.
        {1380, 900, false, false, 0, false, 900 - (132 + 5 * 41 + 129 + 88)},
        // The narrowest desk in the focus layout: pedals float there anyway, the neck keeps its floor.
        {410, 395, true, true, 0, true, neckStage},
    };
    for (const auto& c : cases) {
        auto in = sized(c.w, c.h);
        in.full = c.full;
        in.board = c.board;
        in.neck = true;
        const auto l = rackLayout(in);
        EXPECT_EQ(l.boardHeight, c.boardHeight) << c.w << "x" << c.h << " full " << c.full;
        EXPECT_EQ(l.floatingPedals, c.floating) << c.w << "x" << c.h << " full " << c.full;
        EXPECT_EQ(l.stageHeight, c.stage) << c.w << "x" << c.h << " full " << c.full;
    }
}
