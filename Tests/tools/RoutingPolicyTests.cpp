/*
 * Checks which studio requests are refused on a given surface and track state, where each tool
 * leads, and how requests and titles turn into text. The refusal tests build a StudioRouting3 with
 * at(), pass a StudioRequest3 to rejection() and compare the optional message; an empty one lets
 * the request through. Refusals and project titles follow the language held by Lang, which tests
 * in one process share, so a test that compares them holds an EnglishScope until its end.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/Lang.h"
#include "tools/StudioRouting3.h"

using namespace quillmar;
using namespace quillmar::tools;
using Surface = StudioRouting3::Surface;
using K = StudioRequest3::Kind;

namespace {

// Sets the language for one scope. The old value is saved by the member initializer, which runs
// before the constructor body overwrites it.
struct EnglishScope {
    bool before = Lang::english();
    explicit EnglishScope(bool english) { Lang::setEnglish(english); }
    // Also runs when a fatal assertion leaves the test early, so the next test finds the language
    // as it was.
    ~EnglishScope() { Lang::setEnglish(before); }
};

// The defaults describe the middle of three tracks with instrument 0, no take and practice ready,
// so a row spells out only what its rule depends on. The index counts from zero: with three
// tracks, 2 is the last.
StudioRouting3 at(Surface surface, int count = 3, int index = 1, int instrument = 0, bool take = false,
                  bool practice = true) {
    // Instrument goes before count and index here, unlike in the parameters. They are ints, so a
    // swap would still compile.
    return StudioRouting3{surface, instrument, count, index, take, practice};
}

const std::string finish = "Finish the current operation first";
const std::string submenu = "Choose a submenu action";
// Expected only where the practice flag is false on the arrangement; the performance desk refuses
// ear practice with the other message even when the flag is true.
const std::string practice = "Stop playback or recording and finish the current task first.";
const std::string limit = "Track limit reached";
const std::string unknown = "Unknown instrument";
const std::string track = "This track cannot perform that action";

}  // namespace

// Rows that break two rules at once fix the order: tracks on a blocked surface gets the blocked
// message, export_ on the performance desk gets the submenu one, and instrument -1 at 96 tracks is
// unknown rather than over the limit. Others sit on either side of a boundary: 95 tracks may grow
// and 96 may not, instrument 106 exists and 107 does not, and removal needs a second track.
TEST(RoutingPolicy, RefusesByTheRulesInTheirOrder) {
    EnglishScope english(true);
    using R = StudioRequest3;
    struct Case {
        const char* what;
        StudioRouting3 routing;
        StudioRequest3 request;
        // Empty when the request must be accepted.
        std::optional<std::string> refusal;
    } cases[] = {
        {"blocked refuses a project action", at(Surface::blocked), R::project(ProjectAction3::blank), finish},
        {"blocked refuses an export", at(Surface::blocked), R::exportAs("wav"), finish},
        {"blocked refuses a submenu tool", at(Surface::blocked), R::open(StudioTool3::tracks), finish},
        {"submenu tool", at(Surface::arrangement), R::open(StudioTool3::tracks), submenu},
        {"submenu tool in the directory", at(Surface::directory), R::open(StudioTool3::projects), submenu},
        {"submenu tool on the performance desk", at(Surface::performance), R::open(StudioTool3::export_), submenu},
        {"instruments on the performance desk", at(Surface::performance), R::open(StudioTool3::instruments), finish},
        {"ear practice on the performance desk", at(Surface::performance), R::open(StudioTool3::earPractice), finish},
        {"save on the performance desk", at(Surface::performance), R::open(StudioTool3::save), finish},
        {"notes on the performance desk", at(Surface::performance), R::open(StudioTool3::notes), std::nullopt},
        {"compare on a piano track, performance desk", at(Surface::performance), R::open(StudioTool3::compare),
         "Select a guitar or audio track"},
        {"non-tool on the performance desk", at(Surface::performance), R::of(K::rename), finish},
        {"export on the performance desk", at(Surface::performance), R::exportAs("json"), finish},
        {"ear practice not ready", at(Surface::arrangement, 3, 1, 0, false, false),
         R::open(StudioTool3::earPractice), practice},
        {"ear practice ready", at(Surface::arrangement), R::open(StudioTool3::earPractice), std::nullopt},
        {"compare on a guitar", at(Surface::arrangement, 3, 1, 1), R::open(StudioTool3::compare), std::nullopt},
        {"compare on audio", at(Surface::directory, 3, 1, 4), R::open(StudioTool3::compare), std::nullopt},
        {"take without a take", at(Surface::arrangement), R::open(StudioTool3::take), "Record a performance first"},
        {"take with a take", at(Surface::arrangement, 3, 1, 0, true), R::open(StudioTool3::take), std::nullopt},
        {"add at 95", at(Surface::arrangement, 95), R::add(3), std::nullopt},
        {"add at 96", at(Surface::arrangement, 96), R::add(3), limit},
        {"add of an unknown instrument at 96", at(Surface::arrangement, 96), R::add(-1), unknown},
        {"add past the catalogue", at(Surface::arrangement), R::add(107), unknown},
        {"add of the last instrument", at(Surface::arrangement), R::add(106), std::nullopt},
        {"duplicate at 95", at(Surface::arrangement, 95), R::of(K::duplicate), std::nullopt},
        {"duplicate at 96", at(Surface::arrangement, 96), R::of(K::duplicate), limit},
        {"rename", at(Surface::directory, 1, 0), R::of(K::rename), std::nullopt},
        {"up on the first track", at(Surface::arrangement, 3, 0), R::of(K::up), track},
        {"up on the second", at(Surface::arrangement, 3, 1), R::of(K::up), std::nullopt},
        {"down on the last", at(Surface::arrangement, 3, 2), R::of(K::down), track},
        {"down on the second", at(Surface::arrangement, 3, 1), R::of(K::down), std::nullopt},
        {"remove the only track", at(Surface::arrangement, 1, 0), R::of(K::remove), track},
        {"remove one of two", at(Surface::arrangement, 2, 0), R::of(K::remove), std::nullopt},
        {"project action", at(Surface::arrangement), R::project(ProjectAction3::jade), std::nullopt},
        {"export", at(Surface::directory), R::exportAs("mid"), std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(c.routing.rejection(c.request), c.refusal) << c.what;
}

TEST(RoutingPolicy, SpeaksTheLanguageOfTheMomentOfTheCall) {
    EnglishScope english(false);
    // Built once and asked in both languages below: the wording has to be picked inside
    // rejection(), not when the routing is made.
    const StudioRouting3 blocked = at(Surface::blocked);
    EXPECT_EQ(blocked.rejection(StudioRequest3::of(K::rename)), "请先结束当前操作");
    EXPECT_EQ(at(Surface::arrangement, 96).rejection(StudioRequest3::add(0)), "音轨已达上限");
    EXPECT_EQ(at(Surface::arrangement).rejection(StudioRequest3::add(-1)), "乐器不存在");
    EXPECT_EQ(at(Surface::arrangement, 1, 0).rejection(StudioRequest3::of(K::remove)), "当前音轨不能执行此操作");
    Lang::setEnglish(true);
    EXPECT_EQ(blocked.rejection(StudioRequest3::of(K::rename)), finish);
}

TEST(RoutingPolicy, DestinationsOfEveryTool) {
    using D = StudioDestination3::Kind;
    using desk::Sheet3;
    // The tab counts only in rows of kind D::tab, where 0 is the notes tab; in the other rows it
    // is a filler that is not compared.
    struct Case {
        StudioTool3 tool;
        D kind;
        std::optional<Sheet3> sheet;
        int tab;
    } cases[] = {
        {StudioTool3::learn, D::sheet, Sheet3::learn, 0},       {StudioTool3::earPractice, D::earPractice, {}, 0},
        {StudioTool3::instruments, D::instruments, {}, 0},     {StudioTool3::record, D::sheet, Sheet3::capture, 0},
        {StudioTool3::loop, D::sheet, Sheet3::loop, 0},         {StudioTool3::take, D::sheet, Sheet3::take, 0},
        {StudioTool3::notes, D::tab, {}, 0},                    {StudioTool3::meter, D::tab, {}, 3},
        {StudioTool3::automation, D::tab, {}, 1},               {StudioTool3::audio, D::tab, {}, 4},
        {StudioTool3::importAudio, D::importAudio, {}, 0},      {StudioTool3::tracks, D::submenu, {}, 0},
        {StudioTool3::mixer, D::tab, {}, 2},                    {StudioTool3::tone, D::tab, {}, 5},
        {StudioTool3::blueprint, D::sheet, Sheet3::rig, 0},     {StudioTool3::compare, D::sheet, Sheet3::rigCompare, 0},
        {StudioTool3::units, D::sheet, Sheet3::insert, 0},      {StudioTool3::space, D::tab, {}, 6},
        {StudioTool3::master, D::tab, {}, 7},                   {StudioTool3::projects, D::submenu, {}, 0},
        {StudioTool3::open, D::openProject, {}, 0},             {StudioTool3::save, D::saveVersion, {}, 0},
        {StudioTool3::versions, D::sheet, Sheet3::versions, 0}, {StudioTool3::export_, D::submenu, {}, 0},
        {StudioTool3::settings, D::settings, {}, 0},            {StudioTool3::strudel, D::patternWorkspace, {}, 0},
        {StudioTool3::script, D::sheet, Sheet3::script, 0},     {StudioTool3::arrange, D::sheet, Sheet3::assistant, 0},
    };
    // A tool added to allTools without a row here stops the test.
    ASSERT_EQ(std::size(cases), allTools.size());
    for (const Case& c : cases) {
        const StudioDestination3 d = destination(c.tool);
        EXPECT_EQ(d.kind, c.kind) << raw(c.tool);
        // Rows without a sheet leave the destination's sheet field unchecked.
        if (c.sheet) {
            EXPECT_EQ(d.sheet, *c.sheet) << raw(c.tool);
        }
        if (c.kind == D::tab) {
            EXPECT_EQ(d.tab, c.tab) << raw(c.tool);
        }
    }
}

TEST(RoutingPolicy, RequestsRoundTripThroughTheirText) {
    // Parsing checks form, not range: "add:-1" is a valid request here, and it is rejection() that
    // refuses the instrument.
    for (const char* text : {"project:blank", "project:jade", "tool:notes", "tool:export", "add:4", "add:-1",
                             "export:wav", "duplicate", "rename", "up", "down", "remove"}) {
        auto request = StudioRequest3::parse(text);
        // Fatal, because the next line dereferences the optional.
        ASSERT_TRUE(request) << text;
        EXPECT_EQ(request->text(), text);
    }
    // Names are case-sensitive, a prefix needs a value, a number may have nothing after it, and a
    // kind without an argument takes none, as "up:1" shows.
    for (const char* bad : {"", "tool:", "tool:Notes", "add:", "add:4x", "project:demo", "export:", "delete", "up:1"})
        EXPECT_FALSE(StudioRequest3::parse(bad)) << bad;
}

TEST(RoutingPolicy, ProjectActionTitles) {
    EnglishScope english(true);
    EXPECT_EQ(title(ProjectAction3::copyStage), "Copy current song from the performance desk");
    EXPECT_EQ(title(ProjectAction3::jade), "Jade Steps");
    // The scope above still restores the language from before the test, since it saved that value
    // at the start.
    Lang::setEnglish(false);
    EXPECT_EQ(title(ProjectAction3::jiangyue), "烟雨渡 · 江月");
}
