/*
 * Checks the texts shown for bus names and for the one-line summary of the audio window, in
 * English and Chinese. The summaries are built from a plain struct of facts, whose pane decides
 * whether the apps or the routing patch are described. Most tests are tables that run each row in
 * both languages; the last one takes the facts from a real session instead.
 */
#include <gtest/gtest.h>

#include "audiokit/AudioTexts3.h"

#include <filesystem>

#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopSession3.h"
#include "support/Tools.h"

using namespace quillmar::audiokit;
using quillmar::routing::LoopPatch3;
using quillmar::routing::LoopSource3;
using quillmar::routing::LoopBus3;

namespace {

TEST(AudioTexts, BusNames) {
    struct Case {
        std::string name, en, zh;
    };
    // Only "Mix" alone, or "Mix", one blank and a signed 64-bit whole number, is translated. The
    // number is written anew, so 007 becomes 7 and +3 becomes 3. One above the largest value no
    // longer fits, and the name then comes back unchanged in both languages, as does every other
    // name, byte for byte. The length given for the name with a zero byte keeps that byte in the
    // string.
    const Case cases[] = {
        {"Mix", "Main mix", "主混音"},
        {"Mix 2", "Mix 2", "混音 2"},
        {"Mix 007", "Mix 7", "混音 7"},
        {"Mix +3", "Mix 3", "混音 3"},
        {"Mix -4", "Mix -4", "混音 -4"},
        {"Mix 9223372036854775807", "Mix 9223372036854775807", "混音 9223372036854775807"},
        {"Mix -9223372036854775808", "Mix -9223372036854775808", "混音 -9223372036854775808"},
        {"Mix 9223372036854775808", "Mix 9223372036854775808", "Mix 9223372036854775808"},
        {"mix", "mix", "mix"},
        {"Mix  2", "Mix  2", "Mix  2"},
        {"Mix 2a", "Mix 2a", "Mix 2a"},
        {"Mix ", "Mix ", "Mix "},
        {"Mix +", "Mix +", "Mix +"},
        {"Mix -", "Mix -", "Mix -"},
        {"Mix +-1", "Mix +-1", "Mix +-1"},
        {"Mix ++1", "Mix ++1", "Mix ++1"},
        {"Mix 2 ", "Mix 2 ", "Mix 2 "},
        {"Mix \xEF\xBC\x92", "Mix \xEF\xBC\x92", "Mix \xEF\xBC\x92"},  // full-width digit two
        {"Mix\xff\xfe", "Mix\xff\xfe", "Mix\xff\xfe"},                  // not UTF-8
        {std::string("Mix 1\0", 6), std::string("Mix 1\0", 6), std::string("Mix 1\0", 6)},
        {"Drums", "Drums", "Drums"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(displayName(c.name, true), c.en) << c.name;
        EXPECT_EQ(displayName(c.name, false), c.zh) << c.name;
    }
    EXPECT_EQ(displayName(LoopBus3::make("Mix"), true), "Main mix");
}

TEST(AudioTexts, AppMixerSummary) {
    using Pane = AudioSummaryFacts3::Pane;
    struct Case {
        std::size_t apps, states;
        bool scanning, idle, takes;
        std::string en, zh;
    };
    // Scanning shows only while no app is known, and then it wins even over a session that is not
    // idle. With takes present, a session that is not idle reads as capturing and an idle one as
    // having takes ready; both hide the count of routed apps, which shows when there are no takes.
    const Case cases[] = {
        {0, 0, true, true, false, "Finding apps…", "正在查找应用…"},
        {2, 0, true, true, false, "2 apps", "2 个应用"},
        {1, 0, false, true, false, "1 app", "1 个应用"},
        {0, 0, false, true, false, "0 apps", "0 个应用"},
        {3, 2, false, true, false, "3 apps · 2 routed", "3 个应用 · 2 个已接管"},
        {3, 2, false, false, true, "3 apps · Capture active", "3 个应用 · 正在采集"},
        {3, 2, false, true, true, "3 apps · Takes ready", "3 个应用 · 录音待处理"},
        {0, 0, true, false, false, "Finding apps…", "正在查找应用…"},
    };
    const LoopPatch3 patch = LoopPatch3::standard();
    for (const auto& c : cases) {
        // The struct takes its facts in another order than the rows above, so they are passed one
        // by one.
        AudioSummaryFacts3 facts{Pane::playback, c.idle, c.takes, c.apps, c.states, c.scanning, &patch};
        EXPECT_EQ(audioSummary(facts, true), c.en);
        EXPECT_EQ(audioSummary(facts, false), c.zh);
    }
}

TEST(AudioTexts, RoutingSummary) {
    using Pane = AudioSummaryFacts3::Pane;
    const LoopPatch3 untouched = LoopPatch3::standard();

    LoopPatch3 twoBuses = LoopPatch3::standard();
    twoBuses.graph.buses.push_back(LoopBus3::make("Mix 2"));

    // Two sources on one bus; one of them has a cable but is missing from the list, the other is in both.
    LoopPatch3 two = LoopPatch3::standard();
    const auto bus = two.graph.buses.front().id;
    two.connect(LoopSource3::input(0), bus);
    two.connect(LoopSource3::application("org.example.Player", 0), bus);
    // The list held both sources; this drops the app and leaves its cable. The summary must count
    // the union of list and cables, which is 2, not 1 or 3.
    two.sources.erase(two.sources.begin() + 1);

    LoopPatch3 one = LoopPatch3::standard();
    // The reverse case: listed but without a cable, and still counted.
    one.sources.push_back(LoopSource3::system(0));

    // Counted as the canvas's cards: both sides of an application are one card, two input channels two.
    LoopPatch3 cards = LoopPatch3::standard();
    const auto main = cards.graph.buses.front().id;
    for (const char* app : {"org.example.ToneA", "org.example.ToneB"})
        for (int side : {0, 1}) cards.connect(LoopSource3::application(app, side), main);
    // Two apps with two sides each are four cables but two cards. Two input channels and the
    // system audio add three, which makes 5.
    LoopPatch3 channels = cards;
    channels.connect(LoopSource3::input(0), main);
    channels.connect(LoopSource3::input(1), main);
    channels.connect(LoopSource3::system(1), main);

    struct Case {
        const LoopPatch3* patch;
        std::size_t states;
        bool idle, takes;
        std::string en, zh;
    };
    // Any app state replaces the bus count with the app mixer's text, even for an untouched patch.
    // A missing patch counts as empty and does not read "Ready".
    const Case cases[] = {
        {&untouched, 0, true, false, "Ready", "准备就绪"},
        {&untouched, 0, false, true, "Ready", "准备就绪"},  // phase and takes are not read here
        {&twoBuses, 0, true, false, "0 sources · 2 buses", "0 个音源 · 2 条总线"},
        {&two, 0, true, false, "2 sources · 1 bus", "2 个音源 · 1 条总线"},
        {&one, 0, true, false, "1 source · 1 bus", "1 个音源 · 1 条总线"},
        {&cards, 0, true, false, "2 sources · 1 bus", "2 个音源 · 1 条总线"},
        {&channels, 0, true, false, "5 sources · 1 bus", "5 个音源 · 1 条总线"},
        {&twoBuses, 1, true, false, "0 sources · App mixer active", "0 个音源 · 应用混音中"},
        {&untouched, 2, true, false, "0 sources · App mixer active", "0 个音源 · 应用混音中"},
        {nullptr, 0, true, false, "0 sources · 0 buses", "0 个音源 · 0 条总线"},
    };
    for (const auto& c : cases) {
        AudioSummaryFacts3 facts{Pane::canvas, c.idle, c.takes, 4, c.states, true, c.patch};
        EXPECT_EQ(audioSummary(facts, true), c.en);
        EXPECT_EQ(audioSummary(facts, false), c.zh);
    }
}

// The session's own pane, phase, takes and app mixer feed the same summary.
TEST(AudioTexts, SummaryOfASession) {
    // The session is built on the preferences and the folder, so both are declared first and
    // outlive it.
    quillmar::platform::MemoryDefaults prefs;
    quillmar::testing::TempFolder leases;
    quillmar::routing::LoopSession3 session(prefs, leases.path());
    EXPECT_EQ(audioSummary(session, true), "Ready");
    EXPECT_EQ(audioSummary(session, false), "准备就绪");
    session.setPane(quillmar::routing::LoopSession3::Pane::playback);
    EXPECT_EQ(audioSummary(session, true), "0 apps");
    EXPECT_EQ(audioSummary(session, false), "0 个应用");
}

}  // namespace
