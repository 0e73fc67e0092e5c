#include <gtest/gtest.h>

#include <functional>
#include <string>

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
        EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::score(), "", {}).eval(c.script); }), c.score);
        EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::production(), "", {}).eval(c.script); }),
                  c.production);
    }
}

TEST(ScriptHost, TheMessageBoxIsNeverCleared) {
    ScriptHost host(ScriptFlavour::score(), "", {});
    EXPECT_THROW(host.eval("throw 'first';"), scripts::ScoreError);
    EXPECT_EQ(messageOf([&] { host.eval("1"); }), "first · line undefined");
}

TEST(ScriptHost, BindLeavesPayloadUndefined) {
    ScriptHost host(ScriptFlavour::score(), "", {});
    host.bind("data", R"({"k":["乐",2]})");
    EXPECT_EQ(host.eval("('payload' in globalThis) + ',' + (payload === undefined) + ',' + data.k[0]"),
              "true,true,乐");
    EXPECT_EQ(messageOf([&] { host.bind("bad", "{nope"); }).substr(0, 11), "SyntaxError");
}

TEST(ScriptHost, ResultCaps) {
    EXPECT_EQ(messageOf([] { ScriptHost(ScriptFlavour::score(), "", {}).result("'x'.repeat(8388609)"); }),
              "Invalid song result");
    EXPECT_EQ(ScriptHost(ScriptFlavour::score(), "", {}).result("'x'.repeat(8388608)").size(), 8'388'608u);
    EXPECT_EQ(messageOf([] { ScriptHost(ScriptFlavour::score(), "", {}).result("42"); }), "Invalid song result");
    EXPECT_EQ(messageOf([] { ScriptHost(ScriptFlavour::production(), "", {}).result("undefined"); }), "(invalid)");
}

TEST(ScriptHost, MissingLibraries) {
    quillmar::testing::LibraryFolder libraries;
    libraries.remove("guard");
    EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::score(), "", libraries.settings).load("guard"); }),
              "Missing script library guard");
    EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::production(), "", libraries.settings).load("guard"); }),
              "缺少脚本资源 guard");
    // Names that would leave the folder are simply not found.
    EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::score(), "", libraries.settings).load("../notation"); }),
              "Missing script library ../notation");
}

TEST(ScriptHost, SizeCheckComesFirst) {
    std::string big(1'048'577, ' ');
    EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::score(), big, {}); }), "脚本过大或引擎不可用 / Max 1 MiB");
    EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::production(), big, {}); }), "(invalid)");
    big.pop_back();
    EXPECT_NO_THROW(ScriptHost(ScriptFlavour::score(), big, {}));
}

TEST(ScriptHost, TimeOutsByFlavour) {
    ScriptSettings quick;
    quick.allowance = std::chrono::milliseconds(200);
    EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::score(), "", quick).eval("for (;;) {}"); }),
              "脚本运行超时 / Script timed out");
    EXPECT_EQ(messageOf([&] { ScriptHost(ScriptFlavour::production(), "", quick).eval("for (;;) {}"); }),
              "脚本运行超时");
}
