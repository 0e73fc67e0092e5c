/*
 * Pins down what callers of the script host get back when a script fails, returns an unusable
 * result, overruns its time or names a library that cannot be found. Most checks build a throwaway
 * host inside messageOf, which turns the outcome into one string that can be compared. The score
 * flavour reports details where the production flavour often gives only the plain failure. The
 * interface language is shared through Lang, so the tests that switch it put the old value back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/Lang.h"
#include "scripts/ScoreScript.h"
#include "scripts/ScriptHost.h"
#include "ScriptSupport.h"

using namespace quillmar;
using quillmar::testing::messageOf;
using scripts::ScriptFlavour;
using scripts::ScriptHost;
using scripts::ScriptSettings;

TEST(ScriptHost, ExceptionTextsByFlavour) {
    struct Case {
        std::string script;
        std::string score;
        std::string production;
    };
    const std::vector<Case> cases = {
        {"throw {toString() { return 'E'; }, line: 3};", "E · line 3", "E"},
        {"throw 'words';", "words · line undefined", "words"},
        {"throw {toString() { throw 1; }};", "JavaScript error · line undefined", "JavaScript error"},
        {"throw {toString() { throw 1; }, get line() { throw 2; }};", "JavaScript error · line ?", "JavaScript error"},
        {"\nnull.x;", "TypeError: null is not an object (evaluating 'null.x') · line 2",
         "TypeError: null is not an object (evaluating 'null.x')"},
    };
    for (const Case& c : cases) {
        // Each script needs a fresh host, since a message left by one failure would surface in the
        // next run.
        EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::score(), "", {}).eval(c.script); }), c.score);
        EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::production(), "", {}).eval(c.script); }),
                  c.production);
    }
}

TEST(ScriptHost, TheMessageBoxIsNeverCleared) {
    ScriptHost host(ScriptFlavour::score(), "", {});
    EXPECT_THROW(host.eval("throw 'first';"), scripts::ScoreError);
    // The script "1" is harmless, yet the earlier message is thrown again, so a host that has
    // failed once cannot be reused.
    EXPECT_EQ(messageOf([&] { host.eval("1"); }), "first · line undefined");
}

TEST(ScriptHost, BindLeavesPayloadUndefined) {
    ScriptHost host(ScriptFlavour::score(), "", {});
    host.bind("data", R"({"k":["乐",2]})");
    // The key must exist as well as be undefined: reading an undeclared payload would throw a
    // ReferenceError instead.
    EXPECT_EQ(host.eval("('payload' in globalThis) + ',' + (payload === undefined) + ',' + data.k[0]"),
              "true,true,乐");
    // Only the 11 letters of the error's name are compared, leaving the engine's wording free.
    EXPECT_EQ(messageOf([&] { host.bind("bad", "{nope"); }).substr(0, 11), "SyntaxError");
}

TEST(ScriptHost, ResultCaps) {
    // The cap is 8 × 1024 × 1024 = 8388608; one character more is refused, exactly that many pass.
    EXPECT_EQ(messageOf([] { ScriptHost(ScriptFlavour::score(), "", {}).result("'x'.repeat(8388609)"); }),
              "歌曲结果无效");
    EXPECT_EQ(ScriptHost(ScriptFlavour::score(), "", {}).result("'x'.repeat(8388608)").size(), 8'388'608u);
    // A number is refused rather than converted to text.
    EXPECT_EQ(messageOf([] { ScriptHost(ScriptFlavour::score(), "", {}).result("42"); }), "歌曲结果无效");
    EXPECT_EQ(messageOf([] { ScriptHost(ScriptFlavour::production(), "", {}).result("undefined"); }), "(invalid)");
}

// Every refusal of the host reads in the interface language alone, never both joined.
TEST(ScriptHost, MissingLibrariesInEitherLanguage) {
    quillmar::testing::LibraryFolder libraries;
    libraries.remove("guard");
    const bool was = quillmar::Lang::english();
    struct Case {
        const ScriptFlavour& flavour;
        std::string name, zh, en;
    };
    const Case cases[] = {
        {ScriptFlavour::score(), "guard", "缺少脚本库 guard", "Missing script library guard"},
        {ScriptFlavour::production(), "guard", "缺少脚本资源 guard", "Missing script resource guard"},
        // Names that would leave the folder are simply not found.
        {ScriptFlavour::score(), "../notation", "缺少脚本库 ../notation", "Missing script library ../notation"},
    };
    for (const Case& c : cases)
        for (bool english : {false, true}) {
            quillmar::Lang::setEnglish(english);
            EXPECT_EQ(messageOf([&] { ScriptHost(c.flavour, "", libraries.settings).load(c.name); }),
                      english ? c.en : c.zh);
        }
    // Other tests expect Chinese texts without setting the language, so a leftover English setting
    // would break them.
    quillmar::Lang::setEnglish(was);
}

TEST(ScriptHost, SizeCheckComesFirst) {
    // One byte over 1 MiB (1048576); the pop_back below lands exactly on the limit, which is
    // accepted.
    std::string big(1'048'577, ' ');
    EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::score(), big, {}); }), "脚本过大（最多 1 MiB）或引擎不可用");
    EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::production(), big, {}); }), "(invalid)");
    big.pop_back();
    EXPECT_NO_THROW(ScriptHost(ScriptFlavour::score(), big, {}));
}

TEST(ScriptHost, TimeOutsByFlavourInEitherLanguage) {
    ScriptSettings quick;
    quick.allowance = std::chrono::milliseconds(200);
    const bool was = quillmar::Lang::english();
    for (bool english : {false, true}) {
        quillmar::Lang::setEnglish(english);
        const std::string expected = english ? "Script timed out" : "脚本运行超时";
        EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::score(), "", quick).eval("for (;;) {}"); }), expected);
        // A timeout keeps its full text in the production flavour too, unlike the size refusal.
        EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::production(), "", quick).eval("for (;;) {}"); }), expected);
    }
    quillmar::Lang::setEnglish(was);
}
