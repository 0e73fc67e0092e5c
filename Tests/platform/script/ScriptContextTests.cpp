#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <string>
#include <thread>

#include "platform/script/ScriptContext.h"

using namespace quillmar::platform::script;
using namespace std::chrono_literals;
using Status = Evaluation::Status;

TEST(ScriptContext, EvaluatesAndReportsExceptions) {
    ScriptContext context(5s);
    ASSERT_TRUE(context.ready());
    const Evaluation sum = context.evaluate("String(1 + 2)");
    EXPECT_EQ(sum.status, Status::value);
    EXPECT_EQ(sum.text, "3");
    EXPECT_FALSE(context.evaluate("42").text);

    const Evaluation thrown = context.evaluate("\n\nthrow new TypeError('bad');");
    EXPECT_EQ(thrown.status, Status::exception);
    EXPECT_EQ(thrown.exceptionText, "TypeError: bad");
    EXPECT_EQ(thrown.exceptionLine, "3");

    const Evaluation plain = context.evaluate("throw 'words';");
    EXPECT_EQ(plain.exceptionText, "words");
    EXPECT_EQ(plain.exceptionLine, "undefined");

    // An exception whose conversion itself throws has no text.
    const Evaluation opaque = context.evaluate("throw {toString() { throw 1; }, line: 7};");
    EXPECT_FALSE(opaque.exceptionText);
    EXPECT_EQ(opaque.exceptionLine, "7");
}

TEST(ScriptContext, TextsKeepEveryCharacter) {
    ScriptContext context(5s);
    const std::string title("a\0b 乐 \xF0\x9F\x8E\xB5", 12);
    ASSERT_TRUE(context.setString("title", title));
    EXPECT_EQ(context.evaluate("String(title.length)").text, "8");
    EXPECT_EQ(context.evaluate("title").text, title);
    // Broken sequences become U+FFFD, one each.
    ASSERT_TRUE(context.setString("broken", std::string("x\xC3\xff\xE4\xB8", 5)));
    EXPECT_EQ(context.evaluate("broken").text, "x\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
    // A lone surrogate made in JavaScript comes back as U+FFFD.
    EXPECT_EQ(context.evaluate("'\\uD800z'").text, "\xEF\xBF\xBDz");
    EXPECT_EQ(context.evaluate(std::string("'\0'.length + ''", 15)).text, "1");

    ASSERT_TRUE(context.setJson("data", R"({"a":[1,2,{"b":"乐"}]})"));
    EXPECT_EQ(context.evaluate("data.a[2].b").text, "乐");
    EXPECT_FALSE(context.setJson("bad", "{nope"));
}

TEST(ScriptContext, NothingReachesOutside) {
    ScriptContext context(5s);
    const Evaluation globals = context.evaluate(
        "[typeof print, typeof readFile, typeof load, typeof setTimeout, typeof fetch, typeof XMLHttpRequest,"
        " typeof require, typeof console.log].join(',')");
    EXPECT_EQ(globals.text, "undefined,undefined,undefined,undefined,undefined,undefined,undefined,function");
    EXPECT_TRUE(context.evaluate("console.log('quiet'); console.error('quiet');").ok());
}

TEST(ScriptContext, TheTimeLimitEndsLoopsAndTheContextGoesOn) {
    ScriptContext context(200ms);
    for (const char* loop : {"while (true) {}", "function f() { for (;;) {} } f();",
                             "try { while (true) {} } catch (e) {} 'escaped'"}) {
        const Evaluation e = context.evaluate(loop);
        EXPECT_EQ(e.status, Status::timedOut) << loop;
        EXPECT_FALSE(e.text);
        EXPECT_FALSE(e.exceptionText);
    }
    EXPECT_EQ(context.evaluate("'after'").text, "after");
    // An allowance of several watchdog slices is watched to its end too.
    ScriptContext longer(700ms);
    EXPECT_EQ(longer.evaluate("while (true) {}").status, Status::timedOut);
    // Each evaluation has its own allowance: three short ones in a row together outlast one allowance.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(context.evaluate("const end" + std::to_string(i) + " = Date.now() + 100; while (Date.now() < end" +
                                     std::to_string(i) + ") {}")
                        .ok());
}

TEST(ScriptContext, AStopRequestEndsTheEvaluation) {
    std::stop_source stop;
    ScriptContext context(60s, stop.get_token());
    std::jthread asker([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    EXPECT_EQ(context.evaluate("while (true) {}").status, Status::timedOut);
}

TEST(ScriptContext, ThreadsRunTheirOwnContexts) {
    Evaluation looping, normal;
    {
        std::jthread a([&] {
            ScriptContext context(300ms);
            looping = context.evaluate("for (;;) {}");
        });
        std::jthread b([&] {
            ScriptContext context(30s);
            normal = context.evaluate("let s = 0; for (let i = 0; i < 1000000; i++) s += i; String(s)");
        });
    }
    EXPECT_EQ(looping.status, Status::timedOut);
    EXPECT_EQ(normal.status, Status::value);
    EXPECT_EQ(normal.text, "499999500000");
}
