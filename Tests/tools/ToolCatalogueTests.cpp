/*
 * Checks the catalogue of studio tools: raw names, grouping, dock tabs, tips, availability and
 * search. The lists allTools, allGroups and editors are walked in order and compared with the
 * lookups built on them, so adding or moving a tool means changing the expected names and counts
 * here. Search results are gathered over the groups by listed(). Tests whose texts depend on the
 * shared language pin it with EnglishScope.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/Lang.h"
#include "tools/StudioTool3.h"

using namespace quillmar;
using namespace quillmar::tools;

namespace {

struct EnglishScope {
    // Initialized before the constructor body changes the language, so it holds the value to put
    // back.
    bool before = Lang::english();
    explicit EnglishScope(bool english) { Lang::setEnglish(english); }
    ~EnglishScope() { Lang::setEnglish(before); }
};

// Every tool any group lists for the query, group by group.
std::vector<std::string> listed(std::string_view query, bool expanded = false) {
    // Callers compare the whole vector, so order counts: groups first, then the order matches()
    // gives within one. A tool listed by two groups would appear twice.
    std::vector<std::string> out;
    for (ToolGroup3 g : allGroups)
        for (StudioTool3 t : matches(g, query, expanded)) out.emplace_back(raw(t));
    return out;
}

}  // namespace

TEST(ToolCatalogue, HoldsTwentyEightToolsInOrderWithRawValuesThatRoundTrip) {
    ASSERT_EQ(allTools.size(), 28u);
    EXPECT_EQ(raw(allTools.front()), "learn");
    EXPECT_EQ(raw(allTools.back()), "arrange");
    EXPECT_EQ(raw(StudioTool3::export_), "export");
    std::set<std::string_view> names;
    for (StudioTool3 t : allTools) {
        // Two tools sharing a name would leave fewer than 28 entries in the set.
        names.insert(raw(t));
        EXPECT_EQ(parseStudioTool3(raw(t)), t);
    }
    EXPECT_EQ(names.size(), 28u);
    for (std::string_view bad : {"", "Learn", "export_", "learn ", "tools"}) EXPECT_FALSE(parseStudioTool3(bad)) << bad;
    // Each tool is in exactly one group, and the groups together list all of them.
    std::multiset<StudioTool3> grouped;
    // A multiset keeps repeats, so a tool placed in two groups shows up in both the size and its
    // count.
    for (ToolGroup3 g : allGroups) grouped.insert(members(g).begin(), members(g).end());
    EXPECT_EQ(grouped.size(), 28u);
    for (StudioTool3 t : allTools) EXPECT_EQ(grouped.count(t), 1u) << raw(t);
}

TEST(ToolCatalogue, EditorsAreTheDockTabsAndOnlyTheyHaveTips) {
    EnglishScope english(true);
    const std::vector<std::string> tabs{"notes", "automation", "mixer", "meter", "audio", "tone", "space", "master"};
    for (std::size_t i = 0; i < editors.size(); ++i) {
        EXPECT_EQ(raw(editors[i]), tabs[i]);
        // The tab number is the position in editors: notes is 0 and master is 7.
        EXPECT_EQ(editorTab(editors[i]), static_cast<int>(i));
        EXPECT_FALSE(tip(editors[i]).empty());
    }
    EXPECT_EQ(tip(StudioTool3::meter), "Slow down the first bar and count along.");
    // The condition asks whether a tab exists, not whether it is nonzero: notes has tab 0 and
    // still has a tip.
    for (StudioTool3 t : allTools)
        if (!editorTab(t)) {
            EXPECT_EQ(tip(t), "") << raw(t);
        }
    Lang::setEnglish(false);
    EXPECT_EQ(tip(StudioTool3::meter), "降低第一小节的速度，跟着数四拍。");
}

// Compare looks only at the instrument (1 and 4 pass, 0 and 7 do not) and take only at the take
// flag. Notes depends on neither, so even instrument -3 gives no reason.
TEST(ToolCatalogue, UnavailableNeedsAGuitarOrAudioTrackAndATake) {
    EnglishScope english(true);
    struct Case {
        StudioTool3 tool;
        int instrument;
        bool take;
        std::optional<std::string> reason;
    } cases[] = {
        {StudioTool3::compare, 0, true, "Select a guitar or audio track"},
        {StudioTool3::compare, 1, false, std::nullopt},
        {StudioTool3::compare, 4, false, std::nullopt},
        {StudioTool3::compare, 7, true, "Select a guitar or audio track"},
        {StudioTool3::take, 1, false, "Record a performance first"},
        {StudioTool3::take, 1, true, std::nullopt},
        {StudioTool3::notes, -3, false, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(unavailable(c.tool, c.instrument, c.take), c.reason) << raw(c.tool);
    Lang::setEnglish(false);
    EXPECT_EQ(unavailable(StudioTool3::take, 0, false), "先在演奏台录一段");
}

// "mid" finds three tools, and adding "export" narrows them to one, because every word must match.
// Blanks and tabs separate words, and full-width letters fold to plain ones. The switch does not
// narrow a real query: "Advanced" finds the same three tools either way. No language is pinned, so
// Chinese and English words must both match whichever is current.
TEST(ToolCatalogue, SearchFoldsCaseAndNeedsEveryWord) {
    struct Case {
        std::string query;
        bool expanded;
        std::vector<std::string> tools;
    } cases[] = {
        {"mid", false, {"record", "open", "export"}},
        {"MIDI export", false, {"export"}},
        {"  midi\texport  ", false, {"export"}},
        {"Advanced", false, {"strudel", "script", "arrange"}},
        {"ADVANCED", true, {"strudel", "script", "arrange"}},
        {"高级", false, {"strudel", "script", "arrange"}},
        {"进阶工具", false, {"strudel", "script", "arrange"}},
        {"jade", false, {"earPractice", "projects"}},
        {"JADE steps", false, {"earPractice", "projects"}},
        {"混响", false, {"space"}},
        // Transcription lives on the stage (its Transcribe mode) and in the clip editor: found by a prefix.
        {"transcri", false, {"instruments", "audio"}},
        {"Transcription", true, {"instruments", "audio"}},
        {"转写", false, {"instruments", "audio"}},
        {"扒曲", false, {"instruments"}},
        {"ｍｉｘｅｒ", false, {"mixer"}},
        {"nothing-like-this", false, {}},
        {std::string(5000, 'a'), false, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(listed(c.query, c.expanded), c.tools) << c.query;
}

TEST(ToolCatalogue, EmptyAndBlankQueriesListByTheSwitch) {
    std::vector<std::string> everyday;
    for (ToolGroup3 g : {ToolGroup3::play, ToolGroup3::edit, ToolGroup3::sound, ToolGroup3::project})
        for (StudioTool3 t : members(g)) everyday.emplace_back(raw(t));
    EXPECT_EQ(listed("", false), everyday);
    // The outer parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(listed("", true), (std::vector<std::string>{"strudel", "script", "arrange"}));
    // One blank is a query: it matches everything, whatever the switch says.
    std::vector<std::string> all;
    for (ToolGroup3 g : allGroups)
        for (StudioTool3 t : members(g)) all.emplace_back(raw(t));
    EXPECT_EQ(listed(" ", false), all);
    EXPECT_EQ(listed(" ", true), all);
}

TEST(ToolCatalogue, GroupTitlesFollowTheLanguage) {
    EnglishScope english(false);
    EXPECT_EQ(title(ToolGroup3::sound), "声音与混音");
    Lang::setEnglish(true);
    EXPECT_EQ(title(ToolGroup3::sound), "Sound and mix");
    EXPECT_EQ(title(StudioTool3::meter, true), "Meter & Tempo");
    // The explicit argument wins over the current language, which is English at this point.
    EXPECT_EQ(title(StudioTool3::meter, false), "拍号与速度");
}
