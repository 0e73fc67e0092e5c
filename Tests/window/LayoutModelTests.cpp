/*
 * Pins the sizes, limits and texts that the layout model computes from plain numbers, without
 * opening a window. Most tests fill an Input through a small helper, change a field or two, and
 * compare what the model's static functions return with exact values. Many rows stand in pairs one
 * point apart, so a limit that moves by a single point fails on one side. No state passes between
 * the tests, so they can run in any order. The height tests build on each other's rules: a default
 * by window height, then stored heights, drags and the least height of the chosen editor.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "window/StudioLayoutModel.h"

using namespace quillmar::window;
using M = StudioLayoutModel;

namespace {

// Fields not set here keep Input's own defaults, and the expected numbers rest on them: the
// language is Chinese and the mixer slim unless a test says otherwise. Changing a default in the
// model therefore moves results in tests that never name that field.
M::Input sized(double w, double h, int tracks = 3) {
    M::Input in;
    in.width = w;
    in.height = h;
    in.tracks = tracks;
    return in;
}

}  // namespace

// Landscape needs both a width of at least 540 and a height below 560; missing either one by a
// point gives the standard arrangement.
TEST(LayoutModel, ArrangementAndWideClass) {
    EXPECT_EQ(M::arrangement(540, 559), M::Arrangement::landscape);
    EXPECT_EQ(M::arrangement(539, 559), M::Arrangement::standard);
    EXPECT_EQ(M::arrangement(540, 560), M::Arrangement::standard);
    EXPECT_EQ(M::arrangement(800, 500), M::Arrangement::landscape);
    EXPECT_EQ(M::arrangement(1380, 900), M::Arrangement::standard);

    // Wide starts at 1500 points but also depends on the height, and not through one fixed limit:
    // 1500 by 732 is not wide, while the tests below count 1800 by 800 and 2380 by 1000 as wide.
    EXPECT_TRUE(M::classes(sized(1500, 640)).wide);
    EXPECT_FALSE(M::classes(sized(1499, 640)).wide);
    EXPECT_FALSE(M::classes(sized(1500, 732)).wide);
}

// English needs more room, so its limits lie higher: small ends at 965 instead of 895, and the
// brand appears at 1190 instead of 1060. Brand and status row switch independently: in Chinese at
// 1060 the brand is already shown while the status row stays below until 1070.
TEST(LayoutModel, SizeClassesFollowTheLanguage) {
    struct Case { double w; bool english; bool small; bool brand; bool statusBelow; };
    for (const Case& c : std::vector<Case>{{964, true, true, false, true},   {965, true, false, false, true},
                                           {894, false, true, false, true},  {895, false, false, false, true},
                                           {1189, true, false, false, false}, {1190, true, false, true, false},
                                           {1059, false, false, false, true}, {1060, false, false, true, true},
                                           {1069, false, false, true, true}, {1070, false, false, true, false}}) {
        M::Input in = sized(c.w, 800);
        in.english = c.english;
        const M::Classes k = M::classes(in);
        EXPECT_EQ(k.small, c.small) << c.w;
        EXPECT_EQ(k.showBrand, c.brand) << c.w;
        EXPECT_EQ(k.statusBelow, c.statusBelow) << c.w;
    }
    EXPECT_TRUE(M::classes(sized(559, 800)).compact);
    EXPECT_FALSE(M::classes(sized(560, 800)).compact);
}

// Larger accessibility text takes away only the ultra class, not wide: at the same 2380 by 1000
// the toolbar leaves the header for a row of its own and the footer moves below again.
TEST(LayoutModel, UltraNeedsAnOrdinaryTextSize) {
    M::Input in = sized(2380, 1000);
    M::Standard s = M::standard(in);
    EXPECT_TRUE(s.classes.ultra);
    EXPECT_FALSE(s.toolbarRow);
    // This has to be an ASSERT: the next line dereferences the value, which is empty whenever the
    // toolbar is not in the header.
    ASSERT_TRUE(s.headerToolbarWidth);
    EXPECT_EQ(*s.headerToolbarWidth, 1200);
    EXPECT_FALSE(s.footerBelow);

    in.accessibilityText = true;
    s = M::standard(in);
    EXPECT_TRUE(s.classes.wide);
    EXPECT_FALSE(s.classes.ultra);
    EXPECT_TRUE(s.centered);
    EXPECT_TRUE(s.toolbarRow);
    EXPECT_FALSE(s.headerToolbarWidth);
    EXPECT_TRUE(s.footerBelow);
    // The editor height's chrome comes from the size-only wide test (152 points); with the toolbar row and
    // the footer back, the stack still leaves the lane overview its 78 points in 1000.
    const double header = 55, toolbar = 35, dock = 38, footer = 44, spacing = 4 * 5, padding = 8;
    // Everything but the editor adds up to 55 + 35 + 78 + 38 + 44 + 20 + 8 = 278, so the live
    // height may reach 722 at most before the stack outgrows the window.
    EXPECT_LE(header + toolbar + 78 + dock + s.liveHeight + footer + spacing + padding, 1000);
}

TEST(LayoutModel, EditorHeights) {
    EXPECT_EQ(M::standard(sized(1200, 800, 3)).editorHeight, 360);
    EXPECT_EQ(M::standard(sized(1200, 800, 7)).editorHeight, 244);
    // Many tracks whose lanes need less than they share with the editor: the editor takes the rest, up to
    // its upper bound; lanes that need more, a stored height or few tracks keep the rule above.
    const struct {
        int tracks;
        // The share is the height that lanes and editor divide between them, the need what the
        // lanes would fill. Row one gives 600 - 308 = 292; in row two 600 - 400 = 200 falls under
        // the floor of 244, so the floor holds.
        double share, need, stored, height;
    } lanes[] = {
        {8, 600, 308, 0, 292},    // the empty band goes to the editor
        {8, 600, 400, 0, 244},    // the lanes need their room: the floor
        {8, 900, 100, 0, 492},    // the lanes keep their least 78, the editor its upper bound
        {8, 600, 308, 300, 300},  // the person's height wins
        {3, 700, 150, 0, 360},    // few tracks: the default already shares out the height
        {8, 0, 308, 0, 244},      // nothing measured yet
    };
    for (const auto& c : lanes) {
        M::Input in = sized(1200, 800, c.tracks);
        in.laneShare = c.share;
        in.laneNeed = c.need;
        in.desktopHeight = c.stored;
        EXPECT_EQ(M::standard(in).editorHeight, c.height) << c.tracks << " tracks, " << c.share << " / " << c.need;
    }
    // A stored height is held between the editor's least height, 210 here, and the upper bound of
    // 492 for this window, then rounded to a whole point, 350.5 becoming 351.
    for (auto [stored, shown] : std::vector<std::pair<double, double>>{{600, 492}, {100, 210}, {350.5, 351}}) {
        M::Input in = sized(1200, 800, 3);
        in.desktopHeight = stored;
        EXPECT_EQ(M::standard(in).editorHeight, shown) << stored;
    }
    // Stored heights that are no preference.
    for (double stored : {0.0, -5.0, std::nan(""), std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()}) {
        // These must count as unset and give the default of 360. Merely clamping them would turn
        // -5 into 210 and infinity into 492, and NaN would slip through comparisons.
        M::Input in = sized(1200, 800, 3);
        in.desktopHeight = stored;
        EXPECT_EQ(M::standard(in).editorHeight, 360) << stored;
    }
    M::Input in = sized(1200, 800, 3);
    // A positive drag makes the editor lower: 360 - 100 = 260. The drag of -500 asks for 860 and
    // stops at the same 492 that bounds stored heights.
    in.drag = 100;
    EXPECT_EQ(M::standard(in).liveHeight, 260);
    in.drag = -500;
    EXPECT_EQ(M::standard(in).liveHeight, 492);
}

// The narrowest window is lower than its editor wants: each editor keeps its least height there (the
// window's column scrolls to it), and the window's own size gives the same heights as ever.
TEST(LayoutModel, EditorHeightsOfTheNarrowestAndTheOwnSize) {
    // At 454 points high the result is the least height of the tab: 210 for tab 0, 292 for 1 and
    // 4, 224 for 2, 3 and 7. At 900 the tab no longer matters, because 405, which is 45 percent of
    // 900 just as 360 is of 800, exceeds all of these.
    struct Case { double w, h; int tab; double height; };
    for (const Case c : {Case{410, 454, 0, 210}, Case{410, 454, 1, 292}, Case{410, 454, 2, 224}, Case{410, 454, 3, 224},
                         Case{410, 454, 4, 292}, Case{410, 454, 7, 224}, Case{1380, 900, 0, 405},
                         Case{1380, 900, 1, 405}, Case{1380, 900, 4, 405}}) {
        M::Input in = sized(c.w, c.h, 1);
        in.tab = c.tab;
        const M::Standard s = M::standard(in);
        EXPECT_EQ(s.editorHeight, c.height) << c.w << "x" << c.h << " tab " << c.tab;
        // With no drag under way the live height must equal the settled one, or the editor would
        // jump when a drag begins.
        EXPECT_EQ(s.liveHeight, c.height) << c.w << "x" << c.h << " tab " << c.tab;
    }
}

// Three heights are remembered separately, and the window class picks which one is read: narrow
// below 600 points, wide for the wide class, desktop otherwise.
TEST(LayoutModel, PreferenceKeyByWindowClass) {
    EXPECT_EQ(M::standard(sized(599, 800)).preference, M::Preference::narrow);
    EXPECT_EQ(M::standard(sized(600, 800)).preference, M::Preference::desktop);
    EXPECT_EQ(M::standard(sized(1600, 700)).preference, M::Preference::wide);
    M::Input in = sized(1600, 700);
    // Both heights are set to show that the wide one wins and the desktop one is ignored. 300 lies
    // above 292, the largest least height in these tests, so no clamping hides the result.
    in.wideHeight = 300;
    in.desktopHeight = 500;
    EXPECT_EQ(M::standard(in).editorHeight, 300);
}

// In a wide window tab 2, the mixer, stands beside an editor, so choosing it selects tab 0, or tab
// 4 when a voice is focused. The minimum must then suit both halves: the slim mixer's 224 beats
// tab 0's 210, tab 4's 292 beats the slim mixer, and the full mixer asks for 292 itself.
TEST(LayoutModel, MinimumTableAndSelectedEditor) {
    struct Case { double w; int tab; bool voice; bool slim; double minimum; int selected; };
    for (const Case& c : std::vector<Case>{{1200, 1, false, true, 292, 1}, {1200, 4, false, true, 292, 4},
                                           {1200, 0, false, true, 210, 0}, {1200, 2, false, true, 224, 2},
                                           {1200, 2, false, false, 292, 2}, {1200, 6, false, true, 224, 6},
                                           {1600, 2, false, true, 224, 0}, {1600, 2, true, true, 292, 4},
                                           {1600, 0, false, false, 292, 0}, {1600, 5, false, true, 224, 5}}) {
        M::Input in = sized(c.w, 700);
        in.tab = c.tab;
        in.focusedVoice = c.voice;
        in.slimMixer = c.slim;
        const M::Standard s = M::standard(in);
        EXPECT_EQ(s.minimum, c.minimum) << c.w << " tab " << c.tab;
        EXPECT_EQ(s.selected, c.selected) << c.w << " tab " << c.tab;
    }
}

// The editor gets the width that the mixer strips leave. Three tracks leave it 1202; ten tracks
// exceed the number of strips shown, which stops at 6 slim or 4 full ones, so the editor ends up
// nearly as wide either way, 857 or 855.
TEST(LayoutModel, PairedEditorWidth) {
    M::Input in = sized(1600, 700, 3);
    EXPECT_EQ(M::standard(in).pairedWidth, 1202);
    in.tracks = 10;
    EXPECT_EQ(M::standard(in).strips, 6);
    EXPECT_EQ(M::standard(in).pairedWidth, 857);
    in.slimMixer = false;
    EXPECT_EQ(M::standard(in).strips, 4);
    EXPECT_EQ(M::standard(in).pairedWidth, 855);
}

// The invitation needs a fresh start, a height of at least 545, an editor that is not maximized
// and an intro not yet dismissed. The height goes back to 800 before maximizing, so that only the
// maximized flag can be what hides it.
TEST(LayoutModel, StackChildren) {
    M::Input in = sized(1200, 545);
    in.startsFresh = true;
    EXPECT_TRUE(M::standard(in).invitation);
    in.height = 544;
    EXPECT_FALSE(M::standard(in).invitation);
    in.height = 800;
    in.maximized = true;
    EXPECT_FALSE(M::standard(in).invitation);
    EXPECT_FALSE(M::standard(in).laneOverview);
    in.folded = true;  // maximized while folded changes nothing
    EXPECT_TRUE(M::standard(in).laneOverview);
    EXPECT_FALSE(M::standard(in).editorArea);
    in.dismissedIntro = true;
    // Both flags are cleared so that the dismissed intro alone accounts for the missing
    // invitation.
    in.folded = in.maximized = false;
    EXPECT_FALSE(M::standard(in).invitation);
}

TEST(LayoutModel, NoNegativeSizesFromTheSmallestToTheLargestWindow) {
    for (double w : {410.0, 459.0, 460.0, 559.0, 560.0, 964.0, 965.0, 1499.0, 1500.0, 2379.0, 2380.0, 5000.0})
        for (double h : {395.0, 544.0, 545.0, 639.0, 640.0, 3000.0})
            for (int tracks : {1, 96}) {
                M::Input in = sized(w, h, tracks);
                // The drag exceeds even the tallest window, 3000, and so pushes the live height to
                // its floor of 1. The settled height must not follow it below the editor's
                // minimum.
                in.drag = 10000;
                const M::Standard s = M::standard(in);
                EXPECT_GE(s.liveHeight, 1) << w << "x" << h;
                EXPECT_GE(s.editorHeight, s.minimum) << w << "x" << h;
                // This holds at 410 points too, where the result is wider than the window itself,
                // so the paired width means something only when the window is wide enough to pair.
                EXPECT_GE(s.pairedWidth, 740);
                EXPECT_GE(s.strips, 0);
                const M::Landscape l = M::landscape(w, h, 0);
                EXPECT_GE(l.editorHeight, 252);
            }
}

// Between the least and the greatest height the editor gets the window height less 105: 386 gives
// 281 and 387 gives 282, the cap. At 330 that would be 225, so the least height of the tab applies
// instead: 252 for tab 0, 260 for tab 2, 282 for the others, including a number outside the eight
// tabs such as 9.
TEST(LayoutModel, Landscape) {
    EXPECT_EQ(M::landscapeEditorHeight(330, 0), 252);
    EXPECT_EQ(M::landscapeEditorHeight(330, 2), 260);
    for (int tab : {1, 3, 4, 5, 6, 7, 9}) EXPECT_EQ(M::landscapeEditorHeight(330, tab), 282);
    for (int tab = 0; tab < 8; ++tab) EXPECT_EQ(M::landscapeEditorHeight(387, tab), 282);
    EXPECT_EQ(M::landscapeEditorHeight(386, 0), 281);

    struct Case { double w; bool mixer, exports, title; };
    for (const Case& c : std::vector<Case>{{631, false, false, false}, {632, true, false, false},
                                           {746, true, false, false},  {747, true, true, false},
                                           {823, true, true, false},   {824, true, true, true}}) {
        const M::Landscape l = M::landscape(c.w, 500, 0);
        EXPECT_EQ(l.mixerSwitch, c.mixer) << c.w;
        EXPECT_EQ(l.exports, c.exports) << c.w;
        EXPECT_EQ(l.instrumentsTitle, c.title) << c.w;
    }
}

TEST(LayoutModel, DockTabTiers) {
    using V = std::vector<int>;
    // The arguments are the width budget, English, and whether the mixer is paired. English titles
    // raise the limit for showing all eight tabs from 775 to 940, and pairing drops tab 2 from
    // whichever tier applies.
    EXPECT_EQ(M::visibleTabs(299, false, false), V{0});
    EXPECT_EQ(M::visibleTabs(300, false, false), (V{0, 2}));
    EXPECT_EQ(M::visibleTabs(569, false, false), (V{0, 2}));
    EXPECT_EQ(M::visibleTabs(570, false, false), (V{0, 1, 2, 5}));
    EXPECT_EQ(M::visibleTabs(774, false, false), (V{0, 1, 2, 5}));
    EXPECT_EQ(M::visibleTabs(775, false, false).size(), 8u);
    EXPECT_EQ(M::visibleTabs(775, true, false), (V{0, 1, 2, 5}));
    EXPECT_EQ(M::visibleTabs(939, true, false), (V{0, 1, 2, 5}));
    EXPECT_EQ(M::visibleTabs(940, true, false).size(), 8u);
    EXPECT_EQ(M::visibleTabs(570, false, true), (V{0, 1, 5}));

    // 1200 wide, footer in the dock: budget 780, every tab, symbols, no candy mascot below 1100.
    M::Dock d = M::dock(sized(1200, 800), "candy");
    // With the footer in the dock the budget is the width less 420: 1200 gives 780, just past the
    // 775 that all eight tabs need.
    EXPECT_EQ(d.budget, 780);
    EXPECT_EQ(d.rowWidth, 780);
    EXPECT_TRUE(d.hidden.empty());
    EXPECT_FALSE(d.mascot);
    EXPECT_FALSE(d.pairSwitch);
    // Wide and paired: the mixer leaves the tab list; 1800 gives 1235 and the mascot in candy skins only.
    d = M::dock(sized(1800, 800), "candyBlue");
    EXPECT_EQ(d.budget, 1235);
    EXPECT_EQ(d.tabs, (V{0, 1, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(d.mascot);
    EXPECT_TRUE(d.pairSwitch);
    EXPECT_FALSE(M::dock(sized(1800, 800), "rose").mascot);
    // The status row's least width caps the budget: 1380 wide with 820 left for the tabs shows four of them
    // in English, every one in Chinese; with the footer below nothing caps it.
    d = M::dock(sized(1380, 800), "candy", 820);
    EXPECT_EQ(d.budget, 820);
    EXPECT_EQ(d.rowWidth, 820);
    EXPECT_EQ(d.visible.size(), 8u);
    M::Input english = sized(1380, 800);
    english.english = true;
    EXPECT_EQ(M::dock(english, "candy", 820).visible, (V{0, 1, 2, 5}));
    // Spare room does not widen the budget: 2000 points left still give 1380 - 420 = 960, so the
    // last argument acts only as a cap.
    EXPECT_EQ(M::dock(english, "candy", 2000).budget, 960);
    EXPECT_EQ(M::dock(sized(460, 800), "candy", 100).budget, 325);
    // Narrow: footer below, budget 325, two tabs, no symbols, the rest in the overflow menu.
    d = M::dock(sized(460, 800), "candy");
    EXPECT_EQ(d.budget, 325);
    // The row width is 0 here, not the budget, because the footer no longer shares the dock's row.
    EXPECT_EQ(d.rowWidth, 0);
    EXPECT_EQ(d.visible, (V{0, 2}));
    EXPECT_EQ(d.hidden, (V{1, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(d.symbols);
    EXPECT_TRUE(d.handle);
    EXPECT_FALSE(M::dock(sized(459, 800), "candy").handle);
    M::Input folded = sized(1200, 800);
    folded.folded = true;
    EXPECT_FALSE(M::dock(folded, "candy").handle);
    M::Input maximized = sized(1200, 800);
    maximized.maximized = true;
    // A maximized editor keeps its handle on display but disabled, whereas a folded one has none
    // at all.
    EXPECT_TRUE(M::dock(maximized, "candy").handle);
    EXPECT_FALSE(M::dock(maximized, "candy").handleEnabled);
}

// A finished drag is kept between 1 and the given height, and NaN leaves the starting height
// alone. Neither function applies the editor's least height; standard does that when it reads the
// stored value. Steps are 40 points, so 20 stepped down would be -20 and becomes 1.
TEST(LayoutModel, HandleStores) {
    EXPECT_EQ(M::dragEnd(360, 100, 800), 260);
    EXPECT_EQ(M::dragEnd(360, -1000, 800), 800);
    EXPECT_EQ(M::dragEnd(360, 1000, 800), 1);
    EXPECT_EQ(M::dragEnd(360, std::nan(""), 800), 360);
    EXPECT_EQ(M::stepped(360, true), 400);
    EXPECT_EQ(M::stepped(20, false), 1);
}

TEST(LayoutModel, ToolbarByWidth) {
    // Two columns stand for several controls: loopTitle also covers the blueprint title, and wide
    // covers both units and versions. Of the limits tried in both languages only the one for wide
    // moves, from 1040 to 1150 in English.
    struct Case { double w; bool english; bool loop, loopTitle, redo, overflow, learnTitle, track, zoom, import, wide; };
    for (const Case& c : std::vector<Case>{
             {459, false, false, false, false, true, false, false, false, false, false},
             {460, false, true, false, false, true, false, false, false, false, false},
             {559, false, true, false, false, true, false, false, false, false, false},
             {560, false, true, true, true, false, false, false, false, false, false},
             {679, false, true, true, true, false, false, false, false, false, false},
             {680, false, true, true, true, false, true, false, false, false, false},
             {719, false, true, true, true, false, true, false, false, false, false},
             {720, false, true, true, true, false, true, true, false, false, false},
             {820, false, true, true, true, false, true, true, true, false, false},
             {889, false, true, true, true, false, true, true, true, false, false},
             {890, false, true, true, true, false, true, true, true, true, false},
             {1040, false, true, true, true, false, true, true, true, true, true},
             {1040, true, true, true, true, false, true, true, true, true, false},
             {1149, true, true, true, true, false, true, true, true, true, false},
             {1150, true, true, true, true, false, true, true, true, true, true}}) {
        const M::Toolbar t = M::toolbar(c.w, c.english);
        EXPECT_EQ(t.loop, c.loop) << c.w;
        EXPECT_EQ(t.loopTitle, c.loopTitle) << c.w;
        EXPECT_EQ(t.blueprintTitle, c.loopTitle) << c.w;
        EXPECT_EQ(t.redo, c.redo) << c.w;
        EXPECT_EQ(t.overflow, c.overflow) << c.w;
        // The tighter spacing goes with the overflow menu, so both change together at 560.
        EXPECT_EQ(t.spacing, c.overflow ? 4 : 7) << c.w;
        EXPECT_EQ(t.learnTitle, c.learnTitle) << c.w;
        EXPECT_EQ(t.trackMenu, c.track) << c.w;
        EXPECT_EQ(t.zoom, c.zoom) << c.w;
        EXPECT_EQ(t.importAudio, c.import) << c.w;
        EXPECT_EQ(t.units, c.wide) << c.w << c.english;
        EXPECT_EQ(t.versions, c.wide) << c.w << c.english;
    }
}

// Zooming halves or doubles in whole numbers and stays within 1 and 64: 3 / 2 gives 1, and 48
// doubled is cut from 96 to 64.
TEST(LayoutModel, ZoomTracksAndRigs) {
    EXPECT_EQ(M::zoomOut(3), 1);
    EXPECT_EQ(M::zoomOut(1), 1);
    EXPECT_EQ(M::zoomOut(64), 32);
    EXPECT_FALSE(M::canZoomOut(1));
    EXPECT_EQ(M::zoomIn(48), 64);
    EXPECT_EQ(M::zoomIn(64), 64);
    // The second argument is a further limit, and the smaller of it and 64 counts. zoomIn does not
    // take it, so a caller has to ask canZoomIn first.
    EXPECT_TRUE(M::canZoomIn(11, 12));
    EXPECT_FALSE(M::canZoomIn(12, 12));
    EXPECT_FALSE(M::canZoomIn(64, 512));
    EXPECT_TRUE(M::canAddTrack(95));
    EXPECT_FALSE(M::canAddTrack(96));
    EXPECT_TRUE(M::comparesRigs(1));
    EXPECT_TRUE(M::comparesRigs(4));
    EXPECT_FALSE(M::comparesRigs(0));
    EXPECT_FALSE(M::comparesRigs(std::nullopt));
}

// Clock times drop the fraction, so 59.9 stays 00:59, and minutes run past 59 without turning into
// hours. Negative and non-finite times read as zero.
TEST(LayoutModel, Texts) {
    for (auto [seconds, text] : std::vector<std::pair<double, std::string>>{
             {59.9, "00:59"}, {61, "01:01"}, {3600, "60:00"}, {6000, "100:00"}, {0, "00:00"},
             {-3, "00:00"}, {std::nan(""), "00:00"}, {std::numeric_limits<double>::infinity(), "00:00"}})
        EXPECT_EQ(M::clockText(seconds), text) << seconds;
    EXPECT_EQ(M::studioLabel(""), "STUDIO");
    EXPECT_EQ(M::studioLabel("3.1.0"), "STUDIO   3.1.0");

    // The fourth argument picks the short form, which leaves out the time and narrows the
    // separators. English takes the plural from the count, Chinese has one form.
    EXPECT_EQ(M::summary(1, 1, 2, true, true), "1 track · 1 bar");
    EXPECT_EQ(M::summary(1, 1, 2, true, false), "1 轨 · 1 小节");
    EXPECT_EQ(M::summary(3, 12, 61, false, true), "3 tracks   ·   12 bars   ·   01:01");
    EXPECT_EQ(M::summary(96, 512, 6000, false, false), "96 轨   ·   512 小节   ·   100:00");

    // Bar numbers are padded to three digits but never cut, and anything below the first bar, or
    // NaN, reads as bar one.
    for (auto [bar, text] : std::vector<std::pair<double, std::string>>{
             {1, "001"}, {12, "012"}, {1234, "1234"}, {0, "001"}, {std::nan(""), "001"}})
        EXPECT_EQ(M::barText(bar), text) << bar;
    // Progress is cut down, not rounded, so 0.999 shows 99% and 100% appears only once the work
    // reaches 1. Values outside 0 to 1 are clamped, and NaN counts as 0.
    for (auto [p, text] : std::vector<std::pair<double, std::string>>{
             {0.999, "99%"}, {0, "0%"}, {1, "100%"}, {2, "100%"}, {-1, "0%"}, {std::nan(""), "0%"}})
        EXPECT_EQ(M::progressText(p), text) << p;
}
