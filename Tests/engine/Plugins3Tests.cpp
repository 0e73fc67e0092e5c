/*
 * Follows a plug-in configuration from text to sound: it is decoded and written back, matched
 * against the installed plug-ins, opened, and run over audio buffers. Refusals are checked by
 * their exact message, so a changed wording fails here. Most of the tests need real LV2 plug-ins
 * on the machine and open them on a second thread, because the main thread is refused third-party
 * ones. The last two tests touch state shared by the whole process, namely the load limit and the
 * plug-in host in use, and must put it back before they return.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "PluginSupport.h"
#include "engine/Plugins3.h"
#include "platform/plugins/fake/FakePlugins.h"
#include "platform/plugins/linux/LilvHost.h"
#include "support/Tools.h"

namespace quillmar::engine {
namespace {

using testing::background;

const std::string amp = "http://plugin.org.uk/swh-plugins/amp";
const std::string nodelay = "http://gareus.org/oss/lv2/nodelay";
const std::string& piano = testing::mdaPiano;

// Turns the outcome into text so that one EXPECT_EQ covers it. The wrong kind of Failure gets a
// prefix and success gives "no error", so neither can match an expected message. Other exceptions
// pass through to the test framework.
std::string problem(const std::function<void()>& work) {
    try {
        background(work);
    } catch (const Plugins3::Problem& p) {
        return p.message();
    } catch (const Failure& f) {
        return "not a Problem: " + f.message();
    }
    return "no error";
}

TEST(Plugins3, DecodeAndConfigurationAgree) {
    struct Case {
        std::string text;
        std::string uri;                 // empty: refused
        Plugins3::Settings settings;
        std::string error;
    };
    const std::string bad = "无效的 LV2 插件标识";
    const std::string badSetting = "无效的 LV2 插件参数";
    // The accepted rows fix the lenient parts of the syntax: a bare "?" means no settings, an
    // empty piece between two "&" is skipped, and of two values for address 0 the later one, 2.0,
    // wins. Addresses reach the largest unsigned 64-bit number, 18446744073709551615, which is
    // presetAddress; one more is refused. The value 1e50 is refused because a float cannot hold
    // it.
    const Case cases[] = {
        {amp, amp, {}, ""},
        {"http://gareus.org/oss/lv2/nodelay#micro", "http://gareus.org/oss/lv2/nodelay#micro", {}, ""},
        {"urn:x:a%20b%3Fc%26d%3De%25f%C3%A9", "urn:x:a b?c&d=e%f\xC3\xA9", {}, ""},
        {amp + "?", amp, {}, ""},
        {amp + "?0=1.5&&3=-2.0", amp, {{0, 1.5f}, {3, -2.0f}}, ""},
        {amp + "?0=1.0&0=2.0", amp, {{0, 2.0f}}, ""},
        {amp + "?18446744073709551615=3.0", amp, {{Plugins3::presetAddress, 3.0f}}, ""},
        {std::string(Plugins3::gm) + "?18446744073709551614=40.0", std::string(Plugins3::gm),
         {{Plugins3::programAddress, 40.0f}}, ""},
        // Refused identifiers.
        {"", "", {}, bad},
        {"?0=1.0", "", {}, bad},
        {"relative/path", "", {}, bad},
        {"/usr/lib/lv2/amp.lv2", "", {}, bad},
        {"http:", "", {}, bad},
        {"1http://x", "", {}, bad},
        {"urn:x:a b", "", {}, bad},          // raw space
        {"urn:x:%c3%a9", "", {}, bad},       // lower-case hex
        {"urn:x:%41", "", {}, bad},          // an unreserved letter encoded
        {"urn:x:%4", "", {}, bad},
        {"urn:x:%zz", "", {}, bad},
        {"urn:x:a%00b", "", {}, bad},
        {"urn:x:\xC3\xA9", "", {}, bad},     // raw non-ASCII
        {"6170706c-61756d75-646c7321", "", {}, bad},
        {"6170706c-61756d75-646c7320-0", "", {}, bad},
        {"6170706C-61756D75-646C7320", "", {}, bad},
        // Refused settings.
        {amp + "?0=inf", "", {}, badSetting},
        {amp + "?0=nan", "", {}, badSetting},
        {amp + "?0=1e50", "", {}, badSetting},
        {amp + "?x=1.0", "", {}, badSetting},
        {amp + "?-1=1.0", "", {}, badSetting},
        {amp + "?0x1=1.0", "", {}, badSetting},
        {amp + "?18446744073709551616=1.0", "", {}, badSetting},
        {amp + "?1=2=3", "", {}, badSetting},
        {amp + "?1", "", {}, badSetting},
        {amp + "?=1", "", {}, badSetting},
        {amp + "?1=abc", "", {}, badSetting},
        {amp + "?1=1.0?2=2.0", "", {}, badSetting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.uri.empty()) {
            try {
                // Has to throw. If it returns, ADD_FAILURE records that without leaving the loop,
                // so the remaining rows still run.
                Plugins3::decode(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const Plugins3::Problem& p) {
                EXPECT_EQ(p.message(), c.error);
            }
            continue;
        }
        auto [description, settings] = Plugins3::decode(c.text);
        EXPECT_EQ(description.uri, c.uri);
        EXPECT_EQ(settings, c.settings);
        // Writing it again and reading that back gives the same.
        std::string written = Plugins3::configuration(c.text, settings);
        // Compares decoded values rather than text, since the written form may differ from the
        // input: "?0=1.0&0=2.0" comes back with the single setting 0=2.0.
        auto again = Plugins3::decode(written);
        EXPECT_EQ(again.first, description);
        EXPECT_EQ(again.second, settings);
        // The GM identifier is left out of this comparison; its round trip rests on the two checks
        // above.
        if (description.uri != Plugins3::gm) {
            EXPECT_EQ(Plugins3::base(written), Plugins3::encode(c.uri));
        }
    }
}

TEST(Plugins3, ConfigurationWritesAscendingFiniteSettings) {
    EXPECT_EQ(Plugins3::configuration(amp, {{5, 0.25f}, {2, 1.0f}}), amp + "?2=1.0&5=0.25");
    // The settings passed in replace those already in the text and are not merged with them. With
    // none left, the "?" goes as well.
    EXPECT_EQ(Plugins3::configuration(amp + "?9=9.0", {}), amp);
    // Infinity and NaN are dropped without an error. Written out, they would give text that decode
    // refuses.
    EXPECT_EQ(Plugins3::configuration(amp, {{1, INFINITY}, {2, NAN}, {3, 0.5f}}), amp + "?3=0.5");
    // "urn:" takes the four characters subtracted here, so the first text is exactly
    // maxConfiguration long and passes, while one more "a" is too long.
    std::string longest(Plugins3::maxConfiguration - 4, 'a');
    EXPECT_NO_THROW(Plugins3::decode("urn:" + longest));
    try {
        Plugins3::decode("urn:" + longest + "a");
        FAIL();
    } catch (const Plugins3::Problem& p) {
        EXPECT_EQ(p.message(), "LV2 插件参数过长");
    }
}

TEST(Plugins3, ValueTextIsShortestAndReadsBackExactly) {
    // Whole numbers keep a ".0". The exponent form appears for 1e-05 but not yet for 0.0001, and
    // again at 16777216. The literal 1.5e-45f is stored as the smallest positive float, about
    // 1.4e-45, for which "1e-45" is enough to read back the same value.
    const std::pair<float, const char*> cases[] = {
        {0.5f, "0.5"}, {1.0f, "1.0"}, {1e-05f, "1e-05"}, {0.25f, "0.25"}, {-6.0206f, "-6.0206"},
        {100.0f, "100.0"}, {0.0001f, "0.0001"}, {0.1f, "0.1"}, {0.0f, "0.0"}, {441.0f, "441.0"},
        {16777216.0f, "1.6777216e+07"}, {3e38f, "3e+38"}, {1.5e-45f, "1e-45"},
    };
    for (auto [value, text] : cases) EXPECT_EQ(Plugins3::valueText(value), text);
    // Every text reads back to the same bits.
    for (float v : {0.1f, 1.0f / 3, 123456.79f, 7e-5f, 9.99e-5f, 1e10f, -0.0f, 3.4028235e38f}) {
        std::string t = Plugins3::valueText(v);
        auto [d, s] = Plugins3::decode(amp + "?0=" + t);
        // The sign is compared separately because -0.0f == 0.0f holds, so the next check alone
        // would miss a lost minus.
        EXPECT_EQ(std::signbit(s[0]), std::signbit(v)) << t;
        EXPECT_EQ(s[0], v) << t;
    }
}

TEST(Plugins3, ListsInstrumentsAndEffectsSortedByMakerThenName) {
    // What matters is the initialiser behind this flag: it sets LV2_PATH before the list is asked
    // for. The flag itself is true whatever setenv returns.
    ASSERT_TRUE(testing::lv2SystemPath);
    for (bool instrument : {true, false}) {
        auto items = Plugins3::list(instrument);
        // Items with the same maker and name may stand in either order, as neither sorts before
        // the other.
        EXPECT_TRUE(std::is_sorted(items.begin(), items.end(), [](const auto& a, const auto& b) {
            return a.maker != b.maker ? a.maker < b.maker : a.name < b.name;
        }));
        auto has = [&](const std::string& id) {
            return std::any_of(items.begin(), items.end(), [&](const auto& i) { return i.id == id; });
        };
        // One comparison checks both lists: on the pass for instruments the piano must be present,
        // on the pass for effects it must be absent.
        EXPECT_EQ(has(piano), instrument);
        EXPECT_EQ(has("http://drobilla.net/plugins/mda/JX10"), instrument);
        EXPECT_EQ(has(std::string(Plugins3::gm)), instrument);
        EXPECT_EQ(has(amp), !instrument);
        EXPECT_EQ(has(nodelay), !instrument);
        // Belongs in neither list, since it has no audio input or output; opening it by name is
        // refused for that reason in the next test.
        EXPECT_EQ(has(Plugins3::encode("http://gareus.org/oss/lv2/midifilter#passthru")), false);
        // A listed id must serve as a configuration just as it stands, without further encoding.
        for (const auto& item : items) EXPECT_NO_THROW(Plugins3::decode(item.id)) << item.id;
    }
}

TEST(Plugins3, OpenRefusesWhatDoesNotFit) {
    struct Case {
        std::string configuration;
        bool instrument;
        std::string message;
    } cases[] = {
        {piano, false, "LV2 插件类型与插槽不符"},
        {amp, true, "LV2 插件类型与插槽不符"},
        {std::string(Plugins3::gm), false, "LV2 插件类型与插槽不符"},
        {"http://example.org/not-installed", false, "找不到此 LV2 插件"},
        {"http://gareus.org/oss/lv2/midifilter#passthru", false, "此插件没有音频输入或输出"},
        {piano + "?18446744073709551615=8.0", true, "音源没有该原厂预设"},
        {piano + "?18446744073709551615=-1.0", true, "音源没有该原厂预设"},
        {piano + "?18446744073709551615=2.5", true, "音源没有该原厂预设"},
        {"bad id", true, "无效的 LV2 插件标识"},
    };
    // The piano has eight presets, numbered 0 to 7, so 8.0 is the first number past the end. A
    // negative or fractional number is refused too, not rounded to a neighbour.
    for (const auto& c : cases)
        EXPECT_EQ(problem([&] { Plugins3::open(c.configuration, c.instrument); }), c.message) << c.configuration;
    // On the main thread only the GM instrument opens.
    try {
        // Called directly, because problem() would move the call to another thread, where this
        // effect opens normally.
        Plugins3::open(amp, false);
        FAIL();
    } catch (const Plugins3::Problem& p) {
        EXPECT_EQ(p.message(), "请在后台渲染第三方 LV2 插件");
    }
    EXPECT_NE(Plugins3::open(std::string(Plugins3::gm), true), nullptr);
}

TEST(Plugins3, SettingsAreClampedAndHostPortsAreNoKnobs) {
    background([] {
        auto unit = Plugins3::open(amp + "?0=100.0", false);
        auto knobs = Plugins3::knobs(*unit);
        ASSERT_EQ(knobs.size(), 1u);
        EXPECT_EQ(knobs[0].id, 0u);
        EXPECT_EQ(knobs[0].low, -70.0f);
        EXPECT_EQ(knobs[0].high, 70.0f);
        // The initial value is the one the unit was opened with, after clamping: 100.0 was asked
        // for and 70.0, the top of the range, is in force.
        EXPECT_EQ(knobs[0].initial, 70.0f);
        EXPECT_EQ(knobs[0].unit, "");  // the amplifier states no unit
        auto balance = Plugins3::knobs(*Plugins3::open("http://gareus.org/oss/lv2/balance", false));
        ASSERT_FALSE(balance.empty());
        EXPECT_EQ(balance[0].unit, "dB");
        // Address 2 is the latency output. A setting for it does not stop the opening, and the
        // port still does not show up among the knobs. The -3.0 for address 0 is raised to 0.0.
        auto delay = Plugins3::knobs(*Plugins3::open(nodelay + "?2=5.0&0=-3.0", false));
        std::vector<std::uint64_t> ids;
        for (const auto& k : delay) ids.push_back(k.id);
        EXPECT_EQ(ids, (std::vector<std::uint64_t>{0, 1}));  // the latency output is no knob
        EXPECT_EQ(delay[0].initial, 0.0f);
    });
}

// The values a preset sets, read from the plug-in's own preset file.
std::map<std::string, float> presetValues(const std::string& label) {
    std::ifstream in("/usr/lib/lv2/mda.lv2/Piano-presets.ttl");
    std::stringstream text;
    text << in.rdbuf();
    std::string all = text.str();
    // If the label is not found, or the file could not be read, this is npos and the substr below
    // throws std::out_of_range, which fails the test.
    auto at = all.find("rdfs:label \"" + label + "\"");
    // A line starting with "<" opens the next entry. For the last preset there is none, and the
    // block runs to the end of the file.
    auto end = all.find("\n<", at);
    std::string block = all.substr(at, end - at);
    std::map<std::string, float> values;
    for (std::size_t p = block.find("lv2:symbol \""); p != std::string::npos; p = block.find("lv2:symbol \"", p + 1)) {
        // 12 is the length of the search text including its opening quote, so s points at the
        // first letter of the symbol.
        auto s = p + 12;
        std::string symbol = block.substr(s, block.find('"', s) - s);
        auto v = block.find("pset:value", s) + 10;
        // stof skips leading spaces and stops at the first character that is not part of the
        // number, so the rest of the block does no harm.
        values[symbol] = std::stof(block.substr(v));
    }
    return values;
}

TEST(Plugins3, PresetsAreRestoredBeforeTheSettings) {
    background([] {
        auto presets = platform::pluginHost().presets(piano);
        ASSERT_EQ(presets.size(), 8u);
        for (std::size_t k = 0; k < presets.size(); ++k) {
            // For k = 2 this asks for preset 2.0 and 0=0.125. In ascending order the preset's
            // address would come last, yet it has to be applied first, or it would overwrite the
            // 0.125.
            auto unit = Plugins3::open(piano + "?18446744073709551615=" + std::to_string(k) + ".0&0=0.125", true);
            auto expected = presetValues(presets[k].name);
            ASSERT_FALSE(expected.empty()) << presets[k].name;
            for (const auto& port : unit->ports()) {
                // Skips ports for which the preset file gives no value.
                if (!expected.count(port.symbol)) continue;
                float want = port.index == 0 ? 0.125f : expected[port.symbol];
                EXPECT_FLOAT_EQ(unit->control(port.index), want) << presets[k].name << " " << port.symbol;
            }
        }
    });
}

TEST(Plugins3, AmplifierHalvesAndAMonoEffectTakesTheMean) {
    background([] {
        // -6.0206 dB is a factor of 10^(-6.0206/20), or 0.5.
        Plugins3::Insert insert(amp + "?0=-6.0206");
        EXPECT_FALSE(insert.stereo());
        EXPECT_EQ(insert.latencyFrames(), 0);
        // 1,500 frames need at least three runs of the plug-in at 512 frames or fewer, so the
        // seams between runs are covered.
        std::vector<float> l(1500), r(1500);
        for (std::size_t i = 0; i < l.size(); ++i) {
            l[i] = 0.8f * std::sin(0.01f * static_cast<float>(i));
            r[i] = 0.2f;
        }
        auto wantL = l, wantR = r;
        insert.run(l, r);
        for (std::size_t i = 0; i < l.size(); ++i) {
            // The mono plug-in is fed the mean of both sides. At frame 0 that is (0 + 0.2) / 2,
            // halved to 0.05, and both sides receive the same result.
            float expected = (wantL[i] + wantR[i]) / 2 * 0.5f;
            ASSERT_NEAR(l[i], expected, 1e-5f) << i;
            ASSERT_EQ(l[i], r[i]) << i;
        }
        EXPECT_EQ(insert.origin(), 1500);
        std::vector<float> shorter(3);
        EXPECT_THROW(insert.run(l, shorter), Plugins3::Problem);

        // Without a right side the left is processed alone, with no averaging, and the second
        // result stays empty.
        auto [mono, empty] = Plugins3::render(wantL, std::nullopt, amp + "?0=-6.0206");
        EXPECT_TRUE(empty.empty());
        ASSERT_EQ(mono.size(), wantL.size());
        EXPECT_NEAR(mono[100], wantL[100] * 0.5f, 1e-5f);
        // Empty input must return before the plug-in is looked up; opening this identifier would
        // throw.
        auto [a, b] = Plugins3::render({}, std::nullopt, "http://example.org/never-opened");
        EXPECT_TRUE(a.empty() && b.empty());
    });
}

TEST(Plugins3, OutputBeyondTheLimitIsRefused) {
    EXPECT_EQ(problem([] {
                  // 70 dB is a factor of about 3,162, which lifts 0.5 to roughly 1,581.
                  Plugins3::Insert insert(amp + "?0=70.0");
                  std::vector<float> l(600, 0.5f), r(600, 0.5f);
                  insert.run(l, r);
              }),
              "LV2 插件输出异常");
}

TEST(Plugins3, LatencyIsCompensatedByRenderAndRunsStayWithin512Frames) {
    background([] {
        // One delay is shorter than a run of 512 frames and one is longer, so the first delayed
        // sample comes out in the first run or in a later one.
        for (int delay : {441, 700}) {
            SCOPED_TRACE(delay);
            std::string id = nodelay + "?0=" + std::to_string(delay) + ".0";
            Plugins3::Insert insert(id);
            EXPECT_EQ(insert.latencyFrames(), delay);
            // Without compensation the input comes out `delay` frames later, across chunk boundaries.
            std::vector<float> l(5000), r(5000);
            // The pattern repeats after 997 frames, which does not line up with 512, so a chunk
            // read from the wrong place shows.
            for (std::size_t i = 0; i < l.size(); ++i) l[i] = r[i] = static_cast<float>(i % 997) / 997.0f;
            auto input = l;
            // The largest run is remembered across calls, so runs from before this point must be
            // cleared first.
            platform::resetLargestPluginRun();
            insert.run(l, r);
            EXPECT_LE(platform::largestPluginRun(), 512u);
            for (std::size_t i = 0; i < l.size(); ++i)
                ASSERT_EQ(l[i], i < static_cast<std::size_t>(delay) ? 0.0f : input[i - delay]) << i;
            // The test render lines it up again, sample for sample.
            auto [out, none] = Plugins3::render(input, std::nullopt, id);
            // Equal length and content mean that render drops the first `delay` frames and runs
            // the plug-in past the end of the input to fetch the last ones.
            EXPECT_EQ(out, input);
            EXPECT_LE(platform::largestPluginRun(), 512u);
        }
    });
}

TEST(Plugins3, APluginStuckInItsLoadingHoldsUpNeitherTheListNorTheNextOpening) {
    ASSERT_FALSE(Plugins3::list(false).empty());  // the plug-in world is loaded
    platform::PluginHost& host = platform::pluginHost();
    host.setLoadLimit(std::chrono::milliseconds(200));
    auto stuck = platform::LilvHost::holdWorld();  // what a plug-in hanging in its instantiation holds
    // Runs on its own thread so that the test can stop waiting if a caller hangs, and because
    // these plug-ins may not open on the main thread.
    auto work = std::async(std::launch::async, [] {
        std::vector<std::string> outcomes{Plugins3::list(false).empty() ? "no effects" : "effects"};
        const std::pair<std::string, bool> opens[] = {{amp, false},
                                                      {piano + "?18446744073709551615=1.0", true}};
        for (const auto& [id, instrument] : opens) {
            try {
                Plugins3::open(id, instrument);
                outcomes.push_back("opened");
            } catch (const Plugins3::Problem& p) {
                outcomes.push_back(p.message());
            }
        }
        return outcomes;
    });
    const bool answered = work.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    // Must come before get(): if a caller is still waiting for this lock, get() would otherwise
    // never return.
    stuck.unlock();
    const auto outcomes = work.get();
    host.setLoadLimit(std::chrono::seconds(10));
    // The abandoned loads now finish and free their instances; the process must not end under them.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (host.loadsInFlight() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(host.loadsInFlight(), 0);
    EXPECT_TRUE(answered) << "a caller waited for the stuck plug-in beyond the load limit";
    EXPECT_EQ(outcomes, (std::vector<std::string>{"effects", "LV2 插件载入超时", "LV2 插件载入超时"}));
}

TEST(Plugins3, ASlowPluginTimesOutAndBadLatencyIsRefused) {
    platform::FakePluginHost host;
    host.setLoadLimit(std::chrono::milliseconds(50));
    std::atomic<bool> release{false};
    platform::FakePlugin slow;
    slow.info = {"urn:fake:slow", "Slow", "Fake", false, false, 2, 2};
    slow.instantiating = [&release] {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    host.add(slow);
    // Not a number, negative, and 1,323,001 frames, one more than 30 seconds at 44,100 frames a
    // second.
    for (double latency : {std::nan(""), -1.0, 30 * 44100.0 + 1}) {
        platform::FakePlugin bad;
        // The slow plug-in is already in the host, so the size is 1, 2 and 3 in turn, giving the
        // names late1 to late3 used below.
        bad.info = {"urn:fake:late" + std::to_string(host.plugins().size()), "Late", "Fake", false, false, 2, 2};
        bad.latency = latency;
        host.add(bad);
    }
    platform::usePluginHost(&host);
    EXPECT_EQ(problem([] { Plugins3::Insert("urn:fake:slow"); }), "LV2 插件载入超时");
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(problem([&] { Plugins3::Insert("urn:fake:late" + std::to_string(k)); }), "LV2 插件延迟无效");
    // Takes back the pointer to the local host before that host is destroyed.
    platform::usePluginHost(nullptr);
    // The load that timed out is still running and reads `release`, a local. The loop below
    // therefore waits until the four instances, one slow and three late, have been made and freed;
    // returning earlier would destroy what that thread uses.
    release = true;
    while (host.made() < 4 || host.alive() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

}  // namespace
}  // namespace quillmar::engine
