/*
 * Tests LV2 plug-in hosting from listing to sound. The real host is compared with what `lv2ls` and
 * `lv2info` print, then opens installed plug-ins to check MIDI order and room, audio output and
 * latency. Fake hosts cover what real plug-ins cannot be made to do on demand: a load that
 * outlasts its limit, a configure step that throws, a load that yields nothing. The usual order is
 * `open`, `reserveMidi`, `midi` for the coming block, then `run`. The search path is set during
 * static initialisation, before any test asks for the host.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "core/Failure.h"
#include "platform/plugins/Plugins.h"
#include "platform/plugins/fake/FakePlugins.h"
#include "support/Tools.h"

namespace quillmar::platform {
namespace {

// The system's plug-ins and the test's own descriptions only: a developer's own ~/.lv2 must not change
// what the tests see.
const bool systemPath = (setenv("LV2_PATH", "/usr/lib/lv2:" QUILLMAR_FIXTURES "/lv2", 1), true);

// These plug-ins must be installed: where one is missing, the tests that use it fail, they do not
// skip.
constexpr const char* amp = "http://plugin.org.uk/swh-plugins/amp";
constexpr const char* nodelay = "http://gareus.org/oss/lv2/nodelay";
constexpr const char* thru = "http://gareus.org/oss/lv2/midifilter#passthru";
constexpr const char* piano = "http://drobilla.net/plugins/mda/Piano";
constexpr const char* jx10 = "http://drobilla.net/plugins/mda/JX10";
constexpr const char* organ = "http://gareus.org/oss/lv2/b_synth";

// The answer points into `all`, so it holds only while that vector lives unchanged; null means the
// URI is not listed.
const PluginInfo* find(const std::vector<PluginInfo>& all, std::string_view uri) {
    for (const auto& p : all)
        if (p.uri == uri) return &p;
    return nullptr;
}

// Takes the first line that contains the field name and a colon, and strips the blanks before the
// value: "Name:   Amp" gives "Amp". A field that is absent or blank gives an empty string.
std::string lv2infoField(const std::string& info, const std::string& field) {
    std::istringstream in(info);
    std::string line;
    while (std::getline(in, line)) {
        auto at = line.find(field + ":");
        if (at == std::string::npos) continue;
        std::string value = line.substr(at + field.size() + 1);
        value.erase(0, value.find_first_not_of(" \t"));
        return value;
    }
    return {};
}

TEST(PluginHost, ListsWhatLv2lsFindsWithNamesMakersAndSlots) {
    ASSERT_TRUE(systemPath);
    std::vector<PluginInfo> all = pluginHost().plugins();
    std::set<std::string> installed;
    std::istringstream lines(testing::mustRun({"lv2ls"}));
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) installed.insert(line);
    // Every listed plug-in is installed, and nothing is listed twice.
    std::set<std::string> listed;
    for (const auto& p : all) {
        EXPECT_TRUE(installed.count(p.uri)) << p.uri;
        EXPECT_TRUE(listed.insert(p.uri).second) << p.uri;
    }
    // The two answers are independent: the MIDI filter `thru` fits neither slot, yet it must be
    // listed.
    struct Case {
        const char* uri;
        bool instrument;
        bool effect;
    } cases[] = {{piano, true, false}, {jx10, true, false}, {organ, true, false},
                 {amp, false, true},   {nodelay, false, true}, {thru, false, false}};
    for (const auto& c : cases) {
        const PluginInfo* p = find(all, c.uri);
        ASSERT_NE(p, nullptr) << c.uri;
        EXPECT_EQ(p->fitsInstrument(), c.instrument) << c.uri;
        EXPECT_EQ(p->fitsEffect(), c.effect) << c.uri;
        std::string info = testing::mustRun({"lv2info", c.uri});
        EXPECT_EQ(p->name, lv2infoField(info, "Name")) << c.uri;
        EXPECT_EQ(p->maker, lv2infoField(info, "Author")) << c.uri;
    }
}

TEST(PluginHost, PresetsAreLv2infosNumberedByUri) {
    std::string info = testing::mustRun({"lv2info", piano});
    std::vector<std::string> expected;
    // Starts at the heading, which the first `getline` then discards; the names follow one to a
    // line until a blank line. Without a heading `find` gives `npos` and `substr` throws, so the
    // test fails rather than comparing nothing.
    std::istringstream in(info.substr(info.find("Presets:")));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos) break;
        expected.push_back(line.substr(start));
    }
    ASSERT_EQ(expected.size(), 8u);
    // The names lv2info prints, numbered in the order of their URIs, which stays the same from run to run.
    std::vector<std::string> names, uris;
    for (const auto& p : pluginHost().presets(piano)) {
        names.push_back(p.name);
        uris.push_back(p.uri);
    }
    EXPECT_TRUE(std::is_sorted(uris.begin(), uris.end()));
    // Sorted only after the URI order has been checked, so the comparison with lv2info does not
    // depend on the order it prints in.
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(pluginHost().presets(jx10).size(), 52u);
    // An unknown URI gives an empty list here, while `open` throws for one.
    EXPECT_TRUE(pluginHost().presets("http://example.org/none").empty());
}

TEST(PluginHost, UnknownUriIsNotFound) {
    try {
        pluginHost().open("http://example.org/not-installed", {});
        FAIL();
    } catch (const Failure& f) {
        EXPECT_EQ(f.message(), "找不到此 LV2 插件");
    }
}

// Two descriptions without a binary (Tests/fixtures/lv2): one requires a feature no host offers.
TEST(PluginHost, APluginRequiringAFeatureWeLackIsNeitherListedNorOpened) {
    ASSERT_TRUE(systemPath);
    const char* lacking = "urn:quillmar:test:needs-missing-feature";
    const char* mapOnly = "urn:quillmar:test:needs-urid-map";
    auto all = pluginHost().plugins();
    EXPECT_EQ(find(all, lacking), nullptr);
    // Asserted because without it the null result above would also come from a fixture folder that
    // was never searched.
    ASSERT_NE(find(all, mapOnly), nullptr) << "the fixture folder is on the plug-in path";
    EXPECT_TRUE(find(all, mapOnly)->fitsEffect());
    // Neither opens: one is unknown to the host, the other's library is missing.
    for (const char* uri : {lacking, mapOnly}) {
        try {
            pluginHost().open(uri, {});
            ADD_FAILURE() << uri << " opened";
        } catch (const Failure& f) {
            EXPECT_EQ(f.message(), "找不到此 LV2 插件") << uri;
        }
    }
}

TEST(PluginHost, MidiThruReturnsTheSameMessagesInOrderAcrossBlocks) {
    auto unit = pluginHost().open(thru, {});
    // Three blocks of messages, several at one offset, the last at the block's last frame.
    std::vector<std::vector<PluginMidi>> blocks = {
        {{0, {0x90, 60, 100}}, {0, {0xB0, 64, 127}}, {17, {0x80, 60, 0}}, {511, {0xE0, 0, 64}}},
        {},
        {{3, {0xC0, 40, 0}}, {300, {0x99, 42, 90}}, {300, {0x89, 42, 0}}, {301, {0xD3, 50, 0}}},
    };
    // Room for eight is more than any block here needs, the fullest having four messages, so a
    // refusal would not be for lack of room.
    unit->reserveMidi(8);
    for (const auto& events : blocks) {
        // Each event is a copy, so the stray third byte goes to the unit while `events` keeps the
        // 0 expected back. The mask 0xE0 catches both two-byte kinds: 0xC0 and 0xD3 become 0xC0,
        // while 0xE0 stays 0xE0.
        for (auto e : events) {
            // Program changes and channel pressure go out as two bytes: a third byte never reaches the plug-in.
            if ((e.data[0] & 0xE0) == 0xC0) e.data[2] = 0x55;
            ASSERT_TRUE(unit->midi(e));
        }
        unit->run(nullptr, nullptr, nullptr, nullptr, maxBlock);
        // For the empty second block the output must be empty too, so messages of the first may
        // not linger.
        EXPECT_EQ(unit->midiOutput(), events);
    }
}

TEST(PluginHost, MidiBeyondTheReservedRoomIsRefusedNotDropped) {
    auto unit = pluginHost().open(thru, {});
    unit->reserveMidi(2000);
    // `i / 4` puts four messages at each offset from 0 to 499, in rising order. The extra one
    // below also has offset 499, which is in order and inside the block, so only the lack of room
    // can refuse it.
    for (std::uint32_t i = 0; i < 2000; ++i)
        ASSERT_TRUE(unit->midi({i / 4, {0xB0, 1, static_cast<std::uint8_t>(i & 127)}})) << i;
    EXPECT_FALSE(unit->midi({499, {0xB0, 1, 0}}));
    unit->run(nullptr, nullptr, nullptr, nullptr, maxBlock);
    EXPECT_EQ(unit->midiOutput().size(), 2000u);
    // Out of order and past the block are refused.
    EXPECT_TRUE(unit->midi({10, {0x90, 1, 1}}));
    // The run has made room again, so these two are refused for their offset alone: 9 comes before
    // the 10 just accepted, and `maxBlock` is one past the last frame.
    EXPECT_FALSE(unit->midi({9, {0x90, 1, 1}}));
    EXPECT_FALSE(unit->midi({maxBlock, {0x90, 1, 1}}));
}

TEST(PluginHost, OrganThatSchedulesWorkSoundsOnTwoOutputs) {
    auto unit = pluginHost().open(organ, {});
    ASSERT_EQ(unit->info().audioOutputs, 2);
    unit->reserveMidi(1);
    ASSERT_TRUE(unit->midi({0, {0x90, 60, 100}}));
    std::vector<float> l(maxBlock), r(maxBlock);
    double sumL = 0, sumR = 0;
    // The note is never released and sounds through all the blocks. Energy is summed for each side
    // on its own, so a silent output cannot hide behind the other.
    for (int b = 0; b < 200; ++b) {
        unit->run(nullptr, nullptr, l.data(), r.data(), maxBlock);
        for (std::uint32_t i = 0; i < maxBlock; ++i) {
            ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i]));
            sumL += l[i] * l[i];
            sumR += r[i] * r[i];
        }
    }
    EXPECT_GT(sumL, 1.0);
    EXPECT_GT(sumR, 1.0);
}

TEST(PluginHost, LatencyIsReadAfterStartAndHostPortsAreNotSettable) {
    // The delay is set in the configure step, inside `open`, so the latency is already 441 when
    // the caller first asks.
    auto unit = pluginHost().open(nodelay, [](PluginInstance& u) { u.setControl(0, 441); });
    EXPECT_EQ(unit->latencyFrames(), 441);
    const auto& ports = unit->ports();
    ASSERT_GE(ports.size(), 3u);
    EXPECT_TRUE(ports[2].latency);
    EXPECT_TRUE(ports[2].hostOwned);
    // Port 2 reports the latency and belongs to the host, so the write must have no effect and the
    // value stays 441.
    unit->setControl(2, 5);
    EXPECT_EQ(unit->control(2), 441);
}

TEST(PluginHost, ASlowInstantiationTimesOutAndTheLateInstanceIsFreedByItsThread) {
    FakePluginHost host;
    host.setLoadLimit(std::chrono::milliseconds(100));
    std::mutex lock;
    std::condition_variable changed;
    bool release = false;
    FakePlugin slow;
    slow.info = {"urn:fake:slow", "Slow", "Fake", false, false, 2, 2};
    // Runs on the loading thread but uses this test's locals by reference, which is why the test
    // later waits for that thread before it ends. The predicate keeps a spurious wake-up from
    // releasing it early.
    slow.instantiating = [&] {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return release; });
    };
    host.add(slow);
    // The instantiation is held until after `open` returns, so `open` can only return by its time-out;
    // it waits the whole limit first.
    const auto started = std::chrono::steady_clock::now();
    try {
        host.open("urn:fake:slow", {});
        FAIL();
    } catch (const Failure& f) {
        EXPECT_EQ(f.message(), "LV2 插件载入超时");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, host.loadLimit());
    // `open` has given up, but its thread is still held in the instantiation: no instance made,
    // one load under way.
    EXPECT_EQ(host.made(), 0);
    EXPECT_EQ(host.loadsInFlight(), 1);
    {
        // Set under the lock, so the waiting thread cannot miss the change between testing the
        // predicate and going to sleep.
        std::lock_guard guard(lock);
        release = true;
    }
    changed.notify_all();
    // The loading thread's end is the event; the minute only keeps a thread that never ends from holding
    // the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (host.loadsInFlight() != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(host.loadsInFlight(), 0);
    // One made and none alive: the late instance did come into being, and was freed although no
    // caller ever received it.
    EXPECT_EQ(host.made(), 1);
    EXPECT_EQ(host.alive(), 0);
}

TEST(PluginHost, FailuresOfConfigureReachTheCaller) {
    FakePluginHost host;
    FakePlugin fx;
    fx.info = {"urn:fake:fx", "Fx", "Fake", false, false, 2, 2};
    host.add(fx);
    // The instance already exists when configure throws, so the count of 0 below shows that `open`
    // frees it on the way out. The last line shows that the same plug-in can still be opened
    // afterwards.
    EXPECT_THROW(host.open("urn:fake:fx", [](PluginInstance&) { throw Failure("nope"); }), Failure);
    EXPECT_EQ(host.alive(), 0);
    EXPECT_NE(host.open("urn:fake:fx", {}), nullptr);
}

// A host whose loading gives neither an instance nor an error.
class EmptyHost final : public PluginHost {
public:
    std::vector<PluginInfo> plugins() override { return {}; }
    std::vector<PluginPreset> presets(std::string_view) override { return {}; }
    // Counts calls of the configure step, which must stay at 0 because there is no instance to
    // hand it.
    int configured = 0;

protected:
    // Null without an exception: `open` has to turn this into the not-found failure itself.
    std::unique_ptr<PluginInstance> instantiate(std::string_view) override { return nullptr; }
};

TEST(PluginHost, ALoadingThatGivesNothingIsNotFound) {
    EmptyHost host;
    try {
        host.open("urn:fake:none", [&host](PluginInstance&) { ++host.configured; });
        FAIL();
    } catch (const Failure& f) {
        EXPECT_EQ(f.message(), "找不到此 LV2 插件");
    }
    EXPECT_EQ(host.configured, 0);
}

TEST(PluginHost, GeneralMidiInstrumentPlaysAndIsReused) {
    // The first instrument is destroyed at the end of its round, so the second `openGM` comes
    // after it has been given back.
    for (int round = 0; round < 2; ++round) {
        auto gm = openGM();
        EXPECT_EQ(gm->info().uri, gmIdentifier);
        EXPECT_TRUE(gm->ports().empty());
        EXPECT_TRUE(gm->presets().empty());
        std::vector<float> l(maxBlock), r(maxBlock);
        // After a reuse nothing of the last round may still sound.
        gm->run(nullptr, nullptr, l.data(), r.data(), maxBlock);
        EXPECT_LT(*std::max_element(l.begin(), l.end()), 1e-6f) << round;
        // No note off follows, so the first round ends with the note still held. That gives the
        // silence check at the start of the second round something to catch.
        ASSERT_TRUE(gm->midi({0, {0x90, 60, 110}}));
        float peak = 0;
        for (int b = 0; b < 40; ++b) {
            gm->run(nullptr, nullptr, l.data(), r.data(), maxBlock);
            for (float v : l) peak = std::max(peak, std::fabs(v));
        }
        EXPECT_GT(peak, 0.01f);
    }
}

}  // namespace
}  // namespace quillmar::platform
