/*
 * Checks the rules behind the studio window by calling its layout, sheet, option and menu
 * functions directly and comparing their results with worked values, without opening a window.
 * Small helpers place a grid, flatten a menu into titles and look an entry up by its request, so
 * that the tests can compare plain values. Two pieces of state outlive a single call: the language
 * held by Lang, which a scope object puts back, and the ready flag of the glyph warm-up, which its
 * test resets before and after use. That last test also needs a running event loop, since the
 * glyphs are drawn while it waits.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTest>
#include <QString>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Lang.h"
#include "tools/StudioTool3.h"
#include "window/OptionLists3.h"
#include "window/Presentation3.h"
#include "window/StudioMenuTarget3.h"
#include "support/EventLoop.h"
#include "window/ToolRows3.h"

using namespace quillmar;
using namespace quillmar::window;
using desk::Sheet3;

namespace {

// Switches the shared language for the length of a block. The member initializer reads the old
// value before the constructor body sets the new one, so the destructor can restore it even when
// an ASSERT leaves the test early.
struct EnglishScope {
    bool before = Lang::english();
    explicit EnglishScope(bool english) { Lang::setEnglish(english); }
    ~EnglishScope() { Lang::setEnglish(before); }
};

// Runs arrange with a gap of 8 and returns the placed cells. With no heights given each cell is 48
// tall; otherwise the list needs an entry for each of the n cells, because it is indexed without a
// check. The total height is written only when a pointer is passed.
std::vector<Cell3> grid(int n, double width, double minimum, std::vector<double> heights = {}, double* height = nullptr) {
    std::vector<Cell3> placed;
    const double h = arrange(n, width, minimum, 8,
                             [&](int i, double) { return heights.empty() ? 48.0 : heights[static_cast<std::size_t>(i)]; },
                             0, 0, &placed);
    if (height) *height = h;
    return placed;
}

}  // namespace

TEST(ToolRows, ColumnsFollowTheWidthAndTheMinimum) {
    // Three columns of 156 with two gaps need 484, which fits in 500, so each gets (500 - 16) / 3
    // = 161.33, and the next cell starts one width plus 8 further on. By the same sum a width of
    // 1000 holds six columns of (1000 - 40) / 6 = 160.
    auto three = grid(3, 500, 156);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_NEAR(three[0].width, 161.33, 0.01);
    EXPECT_NEAR(three[0].x, 0, 1e-9);
    EXPECT_NEAR(three[1].x, 169.33, 0.01);
    EXPECT_NEAR(three[2].x, 338.67, 0.01);

    // Two columns of 260 and a gap would need 528, more than 500, so the cells stack in one
    // full-width column and the second also starts at x 0.
    auto one = grid(2, 500, 260);
    EXPECT_DOUBLE_EQ(one[0].width, 500);
    EXPECT_DOUBLE_EQ(one[1].x, 0);

    // One child in a wide grid keeps the column width, not the whole width.
    EXPECT_DOUBLE_EQ(grid(1, 1000, 156)[0].width, 160);
    // Narrower than the minimum: one column as wide as the grid.
    EXPECT_DOUBLE_EQ(grid(1, 100, 156)[0].width, 100);

    // Starts at -1 so that the 0 checked below must have been written by the call.
    double empty = -1;
    EXPECT_TRUE(grid(0, 500, 156, {}, &empty).empty());
    EXPECT_EQ(empty, 0);
}

TEST(ToolRows, ARowIsAsTallAsItsTallestCell) {
    double height = 0;
    // At this width three cells fill the first row, so the fourth, index 3, opens the second. The
    // total is 70 + 8 + 48 = 126, with no gap after the last row.
    auto cells = grid(4, 500, 156, {48, 70, 50, 48}, &height);
    EXPECT_EQ(cells[3].y, 70 + 8);  // the second row starts 8 below the tallest of the first
    EXPECT_EQ(height, 70 + 8 + 48);
}

TEST(DirectoryBar, ShowsOnlyWhenTheContentIsMoreThanHalfAPointTaller) {
    EXPECT_FALSE(railShowsBar(400.5, 400));
    EXPECT_TRUE(railShowsBar(400.6, 400));
    EXPECT_FALSE(railShowsBar(300, 400));
}

TEST(DirectoryBar, KnobAndPageSteps) {
    // The proportion is the visible height over the content height, 400 / 1000, and is capped at 1
    // when the content is shorter than the view.
    EXPECT_DOUBLE_EQ(knobProportion(1000, 400), 0.4);
    EXPECT_DOUBLE_EQ(knobProportion(0.5, 400), 1);
    EXPECT_DOUBLE_EQ(knobValue(1000, 400, 0), 0);
    // The offset is negative when scrolled down. The full travel is 1000 - 400 = 600, so -600
    // gives 1, and an overshoot to -900 is held there.
    EXPECT_DOUBLE_EQ(knobValue(1000, 400, -600), 1);
    EXPECT_DOUBLE_EQ(knobValue(1000, 400, -900), 1);
    // A page step is the visible height less 40, here 360, and the target stays within 0 and 600.
    // From 500 a step down would reach 860 and stops at 600; from 400 a step up lands on 40, while
    // from 100 it stops at 0.
    struct Case {
        double top;
        bool down;
        double expected;
    } cases[] = {
        {0, true, 360}, {500, true, 600}, {600, true, 600}, {100, false, 0}, {0, false, 0}, {400, false, 40},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(pageTarget(c.top, 1000, 400, c.down), c.expected) << c.top;
}

// The sheets fall into three groups: cards, which cover the desk; the two workspaces, which cover
// it without being cards; and modal sheets, which leave it uncovered. An empty optional means that
// no sheet is open, so writing it over a modal sheet closes that sheet.
TEST(Presentation, CardsWorkspacesAndTheModalBinding) {
    for (Sheet3 s : {Sheet3::script, Sheet3::versions, Sheet3::loop, Sheet3::learn, Sheet3::tools}) {
        EXPECT_EQ(card(s), s);
        EXPECT_TRUE(coversDesk(s));
        EXPECT_EQ(modalSheet(s), std::nullopt);
        // A write through the modal binding is ignored while the desk is covered.
        EXPECT_EQ(modalWrite(s, Sheet3::capture), s);
    }
    for (Sheet3 s : {Sheet3::rig, Sheet3::strudel}) {
        EXPECT_EQ(card(s), std::nullopt);
        EXPECT_TRUE(coversDesk(s));
    }
    for (Sheet3 s : {Sheet3::capture, Sheet3::take, Sheet3::insert, Sheet3::assistant, Sheet3::rigCompare,
                     Sheet3::preferences}) {
        EXPECT_FALSE(coversDesk(s));
        EXPECT_EQ(modalSheet(s), s);
        EXPECT_EQ(modalWrite(s, std::nullopt), std::nullopt);
    }
    EXPECT_EQ(modalWrite(std::nullopt, Sheet3::take), Sheet3::take);
    // A tap on the scrim closes the tools card but leaves the versions card open.
    EXPECT_EQ(scrimTap(Sheet3::tools), std::nullopt);
    EXPECT_EQ(scrimTap(Sheet3::versions), Sheet3::versions);
    // Landscape needs a first value of at least 540 and a second below 560; the three cases stand
    // on either side of both limits.
    EXPECT_TRUE(landscape({540, 559}));
    EXPECT_FALSE(landscape({539, 559}));
    EXPECT_FALSE(landscape({540, 560}));
}

// Each call takes the previous state, the sheet being left, the sheet being entered, the current
// size, the editor tab and the project's revision, and returns the new state. The start state is
// folded, so that the last two checks can tell unfolding from no change.
TEST(Presentation, SheetChangesFreezeTheSizeAndFollowTheLearningCard) {
    SheetState3 start;
    start.folded = true;
    // The pattern workspace freezes the size it opened at; the next change clears it.
    SheetState3 s = sheetChanged(start, std::nullopt, Sheet3::strudel, {800, 600}, 0, "r1");
    ASSERT_TRUE(s.coveredSize);
    EXPECT_EQ(*s.coveredSize, (Size3{800, 600}));
    s = sheetChanged(s, Sheet3::strudel, std::nullopt, {1000, 700}, 0, "r1");
    EXPECT_FALSE(s.coveredSize);

    // Opening the learning card stores the intro as dismissed and remembers the project; closing forgets.
    s = sheetChanged(start, std::nullopt, Sheet3::learn, {}, 0, "rev");
    EXPECT_TRUE(s.dismissedIntro);
    EXPECT_EQ(s.learningBase, "rev");
    // Set by hand so that the check after closing shows the flag being cleared, not merely unset
    // from the beginning.
    s.firstDuet = true;
    s = sheetChanged(s, Sheet3::learn, std::nullopt, {}, 0, "rev");
    EXPECT_FALSE(s.firstDuet);
    EXPECT_FALSE(s.learningBase);

    // Closing the capture sheet unfolds the editor area only over the clip editor.
    EXPECT_FALSE(sheetChanged(start, Sheet3::capture, std::nullopt, {}, 4, "").folded);
    EXPECT_TRUE(sheetChanged(start, Sheet3::capture, std::nullopt, {}, 3, "").folded);
}

TEST(OptionLists, TrackChangesFollowCountAndPosition) {
    EnglishScope english(true);
    // The cases sit on the limits: duplicating is allowed at 95 tracks but not at 96, index 0
    // cannot move up, the last index cannot move down, and a single track cannot be removed.
    struct Case {
        int count, index;
        std::vector<bool> enabled;  // duplicate, rename, up, down, remove
    } cases[] = {
        {96, 3, {false, true, true, true, true}},
        {95, 0, {true, true, false, true, true}},
        {1, 0, {true, true, false, false, false}},
        {4, 3, {true, true, true, false, true}},
    };
    for (const Case& c : cases) {
        const auto options = trackChanges3(c.count, c.index);
        ASSERT_EQ(options.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(options[i].enabled, c.enabled[i]) << c.count << "/" << i;
    }
    EXPECT_EQ(trackChanges3(3, 1)[0].title, "Duplicate track");
    EXPECT_TRUE(trackChanges3(3, 1)[4].destructive);
}

TEST(OptionLists, FamiliesAreSortedByCodePointsAndHoldEveryInstrumentOnce) {
    for (bool english : {false, true}) {
        EnglishScope scope(english);
        const auto families = trackFamilies3(english);
        std::set<std::string> requests;
        for (std::size_t i = 0; i < families.size(); ++i) {
            // The strict comparison also rules out two families with the same title. Comparing
            // UTF-8 strings byte by byte gives the same order as comparing their code points.
            if (i > 0) { EXPECT_LT(families[i - 1].title, families[i].title); }
            EXPECT_FALSE(families[i].instruments.empty());
            for (const auto& o : families[i].instruments) requests.insert(o.request);
        }
        EXPECT_EQ(requests.size(), cn().size());
    }
    EnglishScope english(true);
    bool sampled = false;
    // The number in an add request is the instrument's index in the catalogue, so add:7 must carry
    // the English name at index 7 with the sampled mark after it.
    for (const auto& f : trackFamilies3(true))
        for (const auto& o : f.instruments)
            if (o.request == "add:7") sampled = o.title == en()[7] + " · sampled";
    EXPECT_TRUE(sampled);
}

TEST(OptionLists, ExportTitleFollowsRateAndBitsAndTailsStopAtFifteenMinutes) {
    EnglishScope english(true);
    EXPECT_EQ(exportOptions3(44100, 16)[1].title, "Stereo WAV · 44100 Hz / 16 bit");
    EXPECT_EQ(exportOptions3(48000, 24)[1].title, "Stereo WAV · 48000 Hz / 24 bit");

    // The song lasts 890 seconds and the limit is 900. An entry's index is its tail in seconds,
    // with 0 as off, so the tail of 10 just fits and the tail of 11 does not.
    const auto tails = wavTails3(14 * 60 + 50, true);
    ASSERT_EQ(tails.size(), 13u);
    EXPECT_EQ(tails[0].title, "Off");
    EXPECT_EQ(tails[1].title, "1 s");
    EXPECT_TRUE(tails[10].enabled);
    EXPECT_FALSE(tails[11].enabled);
    // A song already at 900 seconds has no room left, so only the zero tail stays enabled.
    for (const auto& t : wavTails3(900, false)) EXPECT_EQ(t.enabled, t.request == "0") << t.title;
    EXPECT_EQ(wavTails3(0, false)[0].title, "关闭");
    EXPECT_EQ(wavTails3(0, false)[12].title, "12 秒");
}

// The layout filters the offered tools through its policy. Without a policy, or with a default
// one, nothing is listed. The policy is assigned to the layout again after each change, so that
// the layout sees the new values.
TEST(StudioMenuLayout, ListsOnlyWhatThePolicyAllows) {
    using tools::StudioTool3;
    const std::vector<StudioTool3> effects{StudioTool3::blueprint, StudioTool3::compare, StudioTool3::units};
    StudioMenuLayout3 layout;
    EXPECT_TRUE(layout.available(effects).empty());  // no target, no entries
    tools::StudioRouting3 policy;
    layout.policy = policy;  // blocked
    EXPECT_TRUE(layout.available(effects).empty());
    policy.surface = tools::StudioRouting3::Surface::arrangement;
    for (int instrument : {0, 1, 2, 4}) {
        policy.instrument = instrument;
        layout.policy = policy;
        const auto listed = layout.available(effects);
        const bool compare = std::find(listed.begin(), listed.end(), StudioTool3::compare) != listed.end();
        EXPECT_EQ(compare, instrument == 1 || instrument == 4) << instrument;
    }
    policy.surface = tools::StudioRouting3::Surface::performance;
    layout.policy = policy;
    EXPECT_TRUE(layout.available(std::vector<StudioTool3>{StudioTool3::instruments}).empty());
}

TEST(ToolSymbols, EveryCatalogueIconIsARowOfTheSymbolTable) {
    // The table is tab-separated with the symbol name in the first column; blank lines and lines
    // starting with # are not rows.
    QFile table(QStringLiteral(QUILLMAR_SOURCE "/Sources/frame/SymbolTable.tsv"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    std::set<std::string> names;
    for (const QByteArray& line : table.readAll().split('\n'))
        if (!line.isEmpty() && !line.startsWith('#')) names.insert(line.split('\t').front().toStdString());
    for (tools::StudioTool3 t : tools::allTools)
        EXPECT_TRUE(names.count(std::string(tools::copy(t).icon))) << tools::copy(t).icon;
}

namespace {

std::vector<std::string> titles(const std::vector<Option3>& menu) {
    std::vector<std::string> out;
    // The order of the tests matters: a submenu is recognised first, so it keeps its title
    // whatever its request, and an empty request means a separator only when the entry is not a
    // heading.
    for (const Option3& o : menu) out.push_back(o.submenu ? o.title + " >" : o.request.empty() && !o.heading ? "--" : o.title);
    return out;
}

// Searches the top level and one level of submenu entries. The result refers into the menu passed
// in, so with a temporary menu it may be used only within the same expression.
const Option3& find(const std::vector<Option3>& menu, std::string_view request) {
    for (const Option3& o : menu) {
        if (o.request == request) return o;
        for (const Option3& e : o.entries)
            if (e.request == request) return e;
    }
    // Static, so that the returned reference stays valid. Its request matches none that the tests
    // look for, so a missing entry shows up in a comparison of requests or titles.
    static const Option3 none{"<none>", "<none>"};
    return none;
}

}  // namespace

TEST(ProjectMenu, SeventeenItemsInOrderInBothLanguages) {
    ProjectMenu3 full;
    full.english = true;
    EXPECT_EQ(titles(projectMenu3(full)),
              (std::vector<std::string>{"Learning center", "--", "New blank project",
                                        "Open project · JSON / MIDI / MusicXML / ABC", "Demos >", "--",
                                        "Insert take on new tracks", "Copy current song from the performance desk", "--",
                                        "Save current version", "Versions and comparison", "Rename project", "--",
                                        "Settings", "Advanced >"}));
    // In this state the project's title leads the menu as a heading, and the effects comparison
    // stands before the learning center.
    ProjectMenu3 compact{true, "玉阶听泉 · D 大调卡农", true, true, false, false};
    const auto zh = projectMenu3(compact);
    EXPECT_EQ(titles(zh),
              (std::vector<std::string>{"玉阶听泉 · D 大调卡农", "--", "效果器对比", "学习中心", "--", "新建空白工程",
                                        "打开工程 · JSON / MIDI / MusicXML / ABC", "示范作品 >", "--", "插入演奏到新轨",
                                        "从演奏台复制当前作品", "--", "保存当前版本", "版本库和比较", "工程改名", "--", "设置",
                                        "进阶工具 >"}));
    EXPECT_TRUE(zh[0].heading);
    EXPECT_EQ(find(zh, "tool:learn").symbol, "book");
    EXPECT_EQ(find(zh, "tool:settings").symbol, "gearshape");
    // Every item but the agent switch is a request the dispatcher reads.
    for (const char* request : {"tool:compare", "tool:learn", "project:blank", "tool:open", "project:jiangyue", "tool:take",
                                "project:copyStage", "tool:save", "tool:versions", "project:rename", "tool:settings",
                                "tool:strudel", "tool:script", "tool:arrange"}) {
        SCOPED_TRACE(request);
        // Confirms that the entry is in the menu, since a failed lookup returns the placeholder
        // instead of stopping the test.
        EXPECT_EQ(find(zh, request).request, request);
        EXPECT_TRUE(tools::StudioRequest3::parse(request).has_value());
    }
}

TEST(ProjectMenu, TakeAgentAndAdvancedTools) {
    ProjectMenu3 state;
    state.english = true;
    EXPECT_FALSE(find(projectMenu3(state), "tool:take").enabled);
    // The label names what choosing the entry will do, so it offers to enable the agent while it
    // is off and to disable it while it is on.
    EXPECT_EQ(find(projectMenu3(state), "agent").title, "Enable local agent");
    state.hasTake = true;
    state.agentEnabled = true;
    EXPECT_TRUE(find(projectMenu3(state), "tool:take").enabled);
    EXPECT_EQ(find(projectMenu3(state), "agent").title, "Disable local agent");
    state.english = false;
    EXPECT_EQ(find(projectMenu3(state), "agent").title, "关闭本机 Agent 控制");
    state.agentEnabled = false;
    EXPECT_EQ(find(projectMenu3(state), "agent").title, "开启本机 Agent 控制");

    // Kept in a local because the reference to its last entry must not outlive the menu.
    const auto menu = projectMenu3(state);
    const Option3& advanced = menu.back();
    ASSERT_EQ(advanced.entries.size(), 4u);
    EXPECT_EQ(advanced.entries[0].title, tools::title(tools::StudioTool3::strudel, false));
    EXPECT_EQ(advanced.entries[0].symbol, tools::copy(tools::StudioTool3::strudel).icon);
    EXPECT_EQ(advanced.entries[2].request, "tool:arrange");
    EXPECT_EQ(advanced.entries[3].request, agentRequest3);
}

TEST(DirectoryGlyphs, ACancelledWarmUpLeavesReadyFalseAndACompleteOneEndsEveryLaterCall) {
    // The ready flag is shared between instances; left true by an earlier complete warm-up, it
    // would break the check that a cancelled one is not ready.
    DirectoryGlyphs3::resetForTesting();
    {
        DirectoryGlyphs3 glyphs;
        glyphs.prepare();
        // Waiting runs the event loop, so some glyphs may be drawn, but the time is meant to be
        // too short for the whole set.
        QTest::qWait(60);
        glyphs.cancel();
        const int drawn = glyphs.drawn();
        EXPECT_LT(drawn, tools::toolCount);
        QTest::qWait(100);  // nothing already posted is drawn after the cancel
        EXPECT_EQ(glyphs.drawn(), drawn);
        EXPECT_FALSE(DirectoryGlyphs3::ready());
    }
    DirectoryGlyphs3 glyphs;
    // The pauses are waited away from the main thread, which stays free meanwhile.
    glyphs.prepare();
    // Still zero straight after the call, because prepare draws nothing itself and the event loop
    // has not run yet.
    EXPECT_EQ(glyphs.drawn(), 0);
    EXPECT_TRUE(quillmar::testing::spin([&] { return DirectoryGlyphs3::ready(); }, std::chrono::milliseconds(quillmar::testing::patience)));
    EXPECT_EQ(glyphs.drawn(), tools::toolCount);
    // Once the flag is ready another prepare adds nothing, so the count stays at toolCount instead
    // of growing.
    glyphs.prepare();
    QTest::qWait(60);
    EXPECT_EQ(glyphs.drawn(), tools::toolCount);
    // Destroyed in the middle of a warm-up: the worker stops with it.
    DirectoryGlyphs3::resetForTesting();
    // Held by pointer so that the object can be destroyed at a chosen moment. The flag was reset
    // just before, as prepare would otherwise have no work to interrupt.
    auto early = std::make_unique<DirectoryGlyphs3>();
    early->prepare();
    QTest::qWait(30);
    early.reset();
    // Runs the event loop after the destruction, so that anything still posted for the destroyed
    // object would surface here. The reset that follows leaves the shared flag clear for later
    // tests.
    QTest::qWait(60);
    DirectoryGlyphs3::resetForTesting();
}
