// The workspace's read-outs, naming and monitor texts as tables, in both languages and under a locale
// that writes decimal commas.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/CommaLocale.h"
#include "workspace/WorkspaceTexts3.h"

using namespace quillmar;
using namespace quillmar::workspace;
using routing::LoopBus3;
using routing::LoopSource3;

// clock() drops the fraction instead of rounding, so 59.9 stays at 00:59, and minutes run past 59
// without an hours field: 6000 s is 100 minutes. Negative, non-finite and absurdly large inputs
// such as 1e300 all fall back to 00:00. elapsedTip() likewise prints 0.0 for NaN and minus
// infinity.
TEST(WorkspaceTexts, Clock) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "00:00"},   {59.9, "00:59"}, {61, "01:01"}, {6000, "100:00"},
                 {-1, "00:00"},  {nan, "00:00"},  {inf, "00:00"}, {1e300, "00:00"}};
    for (const auto& c : cases) EXPECT_EQ(clock(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(elapsedTip(12.3, 900), "12.3 / 900.0 s");
    EXPECT_EQ(elapsedTip(nan, -inf), "0.0 / 0.0 s");
}

TEST(WorkspaceTexts, PanReadouts) {
    const struct {
        double pan;
        const char* text;
    } cases[] = {{0, "C"},      {-0.005, "C"}, {0.009, "C"},  {0.01, "R1"},  {0.019, "R1"},
                 {-0.333, "L33"}, {0.5, "R50"}, {1, "R100"}, {-1, "L100"}, {std::nan(""), "C"}};
    for (const auto& c : cases) EXPECT_EQ(panReadout(c.pan), c.text) << c.pan;
}

// The sign is printed even for zero. -0.04 rounds to zero at one decimal but keeps its minus, so
// the expected text is "-0.0 dB".
TEST(WorkspaceTexts, GainReadoutsKeepAFullStopInEveryLocale) {
    const struct {
        double db;
        const char* text;
    } cases[] = {{0, "+0.0 dB"}, {-60, "-60.0 dB"}, {12, "+12.0 dB"}, {-0.04, "-0.0 dB"}, {-6.5, "-6.5 dB"}};
    for (const auto& c : cases) EXPECT_EQ(gainReadout(c.db), c.text) << c.db;
    quillmar::testing::CommaLocale comma;
    // Without this assertion, a machine where the comma locale does not take effect would run the
    // loop below under the ordinary locale and prove nothing.
    ASSERT_TRUE(comma.active());
    for (const auto& c : cases) EXPECT_EQ(gainReadout(c.db), c.text) << c.db;
    EXPECT_EQ(elapsedTip(12.3, 900), "12.3 / 900.0 s");
}

// For applications and system audio the side decides: 0 goes hard left and 1 hard right. Inputs
// and interface channels start in the centre whatever their channel number, as channel 1 of "desk"
// shows.
TEST(WorkspaceTexts, DefaultPanBySideAndKind) {
    EXPECT_EQ(defaultPan(LoopSource3::input(3)), 0);
    EXPECT_EQ(defaultPan(LoopSource3::interface("desk", 1)), 0);
    EXPECT_EQ(defaultPan(LoopSource3::application("org.example.Player", 0)), -1);
    EXPECT_EQ(defaultPan(LoopSource3::application("org.example.Player", 1)), 1);
    EXPECT_EQ(defaultPan(LoopSource3::system(0)), -1);
    EXPECT_EQ(defaultPan(LoopSource3::system(1)), 1);
}

TEST(WorkspaceTexts, NextBusName) {
    auto buses = [](std::initializer_list<const char*> names) {
        std::vector<LoopBus3> out;
        for (const char* n : names) out.push_back(LoopBus3::make(n));
        return out;
    };
    // The number offered is the lowest free one, not the count or the highest plus one: with 2 and
    // 4 taken the answer is 3.
    EXPECT_EQ(nextBusName(buses({"Mix", "Mix 2"})), "Mix 3");
    EXPECT_EQ(nextBusName(buses({"Mix", "Mix 3"})), "Mix 2");
    EXPECT_EQ(nextBusName(buses({"Mix", "Mix 2", "Mix 4"})), "Mix 3");
    // Exact equality: a name that only looks like a generated one does not take its place.
    EXPECT_EQ(nextBusName(buses({"Mix", "Mix 02", "mix 2", "Mix 2 "})), "Mix 2");
    EXPECT_EQ(nextBusName(buses({"Mix", "Mix 2", "Mix 3", "Mix 4", "Mix 5", "Mix 6", "Mix 7"})), "Mix 8");
    // Plain "Mix" is unused here and so is "Mix 10", yet neither is offered. Callers must handle
    // the empty optional.
    EXPECT_EQ(nextBusName(buses({"Mix 2", "Mix 3", "Mix 4", "Mix 5", "Mix 6", "Mix 7", "Mix 8", "Mix 9"})),
              std::nullopt);
}

// The output is matched by its id and shown by its name. Generated bus names are translated for
// display, so "Mix" becomes "Main mix" or "主混音" and "Mix 2" becomes "混音 2", while a name such as
// "Vocals" passes through unchanged.
TEST(WorkspaceTexts, MonitorTexts) {
    routing::LoopGraph3 graph;
    graph.buses = {LoopBus3::make("Mix"), LoopBus3::make("Mix 2"), LoopBus3::make("Vocals")};
    graph.buses[0].monitor = true;
    std::vector<devices::AudioPort3> outputs{{"speakers", "Speakers", 2}, {"phones", "Phones", 2}};
    graph.output = "phones";

    auto one = monitorTexts(graph, outputs, true);
    EXPECT_EQ(one.caption, "Monitor output");
    EXPECT_EQ(one.summary, "Phones · Main mix");
    EXPECT_FALSE(one.offline);
    EXPECT_EQ(monitorTexts(graph, outputs, false).summary, "Phones · 主混音");
    EXPECT_EQ(monitorTexts(graph, outputs, false).caption, "监听输出");

    // More than one monitored bus switches the caption to the shared form and joins the names in
    // graph order.
    graph.buses[1].monitor = true;
    graph.buses[2].monitor = true;
    auto three = monitorTexts(graph, outputs, true);
    EXPECT_EQ(three.caption, "Shared monitor");
    EXPECT_EQ(three.buses, "Main mix, Mix 2, Vocals");
    EXPECT_EQ(monitorTexts(graph, outputs, false).buses, "主混音, 混音 2, Vocals");

    // An empty output id and an id that matches no listed port must give the same offline texts.
    for (const char* output : {"", "gone"}) {
        graph.output = output;
        auto offline = monitorTexts(graph, outputs, true);
        EXPECT_TRUE(offline.offline);
        EXPECT_EQ(offline.device, "Device offline");
        EXPECT_EQ(monitorTexts(graph, outputs, false).device, "设备离线");
    }
}

TEST(WorkspaceTexts, ScopeAndWindowStatusFollowTheirRulesInOrder) {
    // The texts alternate scope and status within a language, English first. A new row has to keep
    // that order, since all four are plain strings and a swap would still compile.
    struct Case {
        TransportFacts3 facts;
        const char* scopeEn;
        const char* statusEn;
        const char* scopeZh;
        const char* statusZh;
    };
    // The aggregate is filled by position, so the parameters must follow the member order of
    // TransportFacts3. Swapping two of the flags would compile and quietly test another state.
    auto f = [](bool armed, bool monitored, bool whole, bool waiting, bool running, bool shared,
                std::optional<std::string> name) {
        return TransportFacts3{armed, monitored, whole, waiting, running, shared, std::move(name)};
    };
    // Running changes the status but not the scope: an armed row goes from "Ready to record" to
    // "Local recording" while its scope stays the same. Switching devices replaces both lines,
    // even when armed and monitored.
    const Case cases[] = {
        {f(false, false, false, false, false, false, {}), "Monitor only", "Choose Record or Monitor", "仅监听",
         "请选择录音或监听"},
        {f(true, false, false, false, false, false, {}), "Local recording", "Ready to record", "本地录音", "准备录音"},
        {f(true, false, false, false, true, false, {}), "Local recording", "Local recording", "本地录音", "本地录音"},
        {f(true, true, false, false, false, false, {}), "Local recording · Use headphones. Approx. 80 ms monitor buffer.",
         "Use headphones · ~80 ms", "本地录音 · 用耳机监听，约 80 毫秒缓冲。", "建议用耳机 · 约 80 毫秒"},
        {f(true, true, false, false, true, false, {}), "Local recording · Use headphones. Approx. 80 ms monitor buffer.",
         "Recording · Use headphones · ~80 ms", "本地录音 · 用耳机监听，约 80 毫秒缓冲。", "正在录音 · 建议用耳机 · 约 80 毫秒"},
        {f(false, true, false, false, false, false, {}), "Monitor only · Use headphones. Approx. 80 ms monitor buffer.",
         "Monitor only · Use headphones · ~80 ms", "仅监听 · 用耳机监听，约 80 毫秒缓冲。", "仅监听 · 建议用耳机 · 约 80 毫秒"},
        // Whole-system audio wins over monitoring, in both lines.
        {f(true, true, true, false, false, false, {}), "Local recording · All system audio, including alerts and calls.",
         "Local recording · All system audio, including alerts and calls.", "本地录音 · 包括全系统声音、通知和通话。",
         "本地录音 · 包括全系统声音、通知和通话。"},
        {f(true, true, false, true, false, false, {}), "Switching audio devices…", "Switching audio devices…",
         "正在切换设备…", "正在切换设备…"},
        // A published bus: with the base phrase only when armed.
        {f(true, false, false, false, true, true, "Main mix"), "Local recording · Main mix → Velun Virtual Bus",
         "Local recording · Main mix → Velun Virtual Bus", "本地录音 · Main mix → Velun Virtual Bus",
         "本地录音 · Main mix → Velun Virtual Bus"},
        {f(false, false, false, false, false, true, "Mix 2"), "Mix 2 → Velun Virtual Bus", "Mix 2 → Velun Virtual Bus",
         "Mix 2 → Velun Virtual Bus", "Mix 2 → Velun Virtual Bus"},
        // A published id no bus has: the status is the scope, which falls through.
        {f(false, true, false, false, false, true, {}), "Monitor only · Use headphones. Approx. 80 ms monitor buffer.",
         "Monitor only · Use headphones. Approx. 80 ms monitor buffer.", "仅监听 · 用耳机监听，约 80 毫秒缓冲。",
         "仅监听 · 用耳机监听，约 80 毫秒缓冲。"},
    };
    // The row number, counted from 0, is what identifies a failing case, because several rows
    // share the same texts.
    int row = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(scope(c.facts, true), c.scopeEn) << row;
        EXPECT_EQ(windowStatus(c.facts, true), c.statusEn) << row;
        EXPECT_EQ(scope(c.facts, false), c.scopeZh) << row;
        EXPECT_EQ(windowStatus(c.facts, false), c.statusZh) << row;
        ++row;
    }
}

// With the first bus no longer recording, the patch counts as unarmed. The shared name is looked
// up by bus id and comes out in the display language, so the stored "Mix 2" is reported as "混音 2".
TEST(WorkspaceTexts, TransportFactsReadThePatch) {
    auto patch = routing::LoopPatch3::standard();
    patch.graph.buses[0].record = false;
    patch.graph.buses[0].name = "Mix 2";
    const auto id = patch.graph.buses[0].id;
    auto facts = transportFacts(patch, id, false, false, false);
    EXPECT_FALSE(facts.armed);
    EXPECT_EQ(facts.sharedName, "混音 2");
    // An id no bus carries still counts as shared but has no name. This is the state behind the
    // last row of the scope and status table.
    facts = transportFacts(patch, Uuid::make(), false, false, true);
    EXPECT_TRUE(facts.shared);
    EXPECT_EQ(facts.sharedName, std::nullopt);
}

// A single take gets its own wording without a ratio, ready or exported. From two takes on, the
// text gives saved before total, so 3 takes with 1 saved reads "1 of 3", and the ratio stays even
// when all are saved.
TEST(WorkspaceTexts, TakeStatus) {
    const struct {
        std::size_t takes, saved;
        bool all;
        const char* en;
        const char* zh;
    } cases[] = {{1, 1, true, "1 take exported", "已导出 1 段录音"},
                 {1, 0, false, "1 take ready", "1 段录音待导出"},
                 {3, 1, false, "1 of 3 takes exported", "已导出 1 / 3 段录音"},
                 {2, 2, true, "2 of 2 takes exported", "已导出 2 / 2 段录音"}};
    for (const auto& c : cases) {
        EXPECT_EQ(takeStatus(c.takes, c.saved, c.all, true), c.en);
        EXPECT_EQ(takeStatus(c.takes, c.saved, c.all, false), c.zh);
    }
}
