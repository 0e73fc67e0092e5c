/*
 * Drives the insert panel in three surroundings: a fake plug-in host whose openings can be held,
 * the LV2 plug-ins installed on the machine, and a real desk that receives what is applied. Scans,
 * loads and test renders answer later, so the helpers start a step and then spin the Qt event loop
 * until the panel's flags and status text say it has ended. Language, locale, plug-in host and LV2
 * path belong to the whole process; a test that changes one of them puts a known value back for
 * the tests after it. Settings travel as text behind the plug-in's id, such as "?0=-6.0" for
 * control 0.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "engine/PluginSupport.h"
#include "engine/Plugins3.h"
#include "frame/StudioLanguage.h"
#include "platform/plugins/fake/FakePlugins.h"
#include "platform/plugins/linux/LilvHost.h"
#include "recording/InsertPanel3.h"

namespace quillmar::recording {
namespace {

using document::Part3;
using namespace std::chrono_literals;
namespace Plugins3 = engine::Plugins3;

// The panel lists and stores plug-ins by the encoded form of their URI, so the tests compare
// encoded ids. gm comes from the engine as a ready id and is not encoded again.
const std::string amp = Plugins3::encode("http://plugin.org.uk/swh-plugins/amp");
const std::string nodelay = Plugins3::encode("http://gareus.org/oss/lv2/nodelay");
const std::string piano = Plugins3::encode(testing::mdaPiano);
const std::string jx10 = Plugins3::encode("http://drobilla.net/plugins/mda/JX10");
const std::string gm = std::string(Plugins3::gm);

// Keeps the Qt event loop running while it polls, so answers queued for this thread can reach the
// panel; a plain sleep would hold them back. The result is false if the condition is still unmet
// after ms, one minute by default.
bool waitFor(const std::function<bool()>& done, int ms = 60000) { return QTest::qWaitFor(done, ms); }

// Sets the language of the whole process, not of one panel, so a test that turns English on has to
// turn it off again.
void english(bool on) { frame::StudioLanguage::shared().setEnglish(on); }

// Makes a track under a fresh id. au fills the effect slot and auInstrument the instrument slot;
// an empty optional leaves its slot without a plug-in.
Part3 track(std::int64_t instrument = 0, std::optional<std::string> au = {},
            std::optional<std::string> source = {}) {
    Part3 part;
    part.id = Uuid::make();
    part.name = "Lead";
    part.instrument = instrument;
    part.au = std::move(au);
    part.auInstrument = std::move(source);
    return part;
}

// A panel that records what it applied and whether it closed.
struct Panel {
    // Stays empty until the panel calls its apply callback, so an empty value proves that nothing
    // was written to the track.
    std::optional<Part3> applied;
    int dismissed = 0;
    std::unique_ptr<InsertPanel3> panel;

    // Both callbacks keep the address of this Panel, so it must stay where it was built: after a
    // move they would write into the old object.
    explicit Panel(Part3 part) {
        panel = std::make_unique<InsertPanel3>(std::move(part), [this](const Part3& p) { applied = p; });
        panel->dismiss = [this] { ++dismissed; };
    }
    InsertPanel3* operator->() { return panel.get(); }
    // A load is told by its flag, but a scan by the start of its status text. Both languages are
    // tried because a test may run in either, or switch between them. A failed or timed-out step
    // counts as settled too.
    bool settled() { return waitFor([&] { return !panel->loading() && !panel->status().starts_with("正在扫描") && !panel->status().starts_with("Scanning"); }); }
    // The fatal check leaves only this helper, not the test that called it; a panel that does not
    // settle is reported here and the test runs on. The same holds for choose and test below.
    void open() {
        panel->appear();
        ASSERT_TRUE(settled()) << panel->status();
    }
    void choose(const std::string& id) {
        panel->choose(id);
        ASSERT_TRUE(settled()) << panel->status();
    }
    // Waits on testing() and not on settled(), which looks at scans and loads and would be
    // satisfied while a render still runs.
    void test() {
        panel->test();
        ASSERT_TRUE(waitFor([&] { return !panel->testing(); })) << panel->status();
    }
};

// ---- Fake plug-ins: tokens and time-outs -----------------------------------------------------------------

// The fake host outlives every detached worker that may still call it.
struct Fakes {
    platform::FakePluginHost host;
    // While true, any thread opening the slow plug-in stays blocked. It is atomic because the
    // test's thread sets it and the opening threads read it.
    std::atomic<bool> hold{false};
    // Counts entries into the slow plug-in's opening over the whole program run and is not set
    // back between tests. The render test therefore compares it with a reading it took beforehand.
    std::atomic<int> held{0};
    Fakes() {
        platform::FakePlugin gain;
        gain.info = {"urn:fake:gain", "Gain", "Fake", false, false, 1, 1};
        // A factor of 0 lets the plug-in load normally and yet render silence, which the test of
        // render results needs.
        gain.gain = 0;
        platform::PluginPort level;
        level.index = 0;
        level.name = "Level";
        level.kind = platform::PortKind::control;
        level.input = true;
        // The range 0 to 1 with the start value 0.5 is what the clamping test counts on: 7 is
        // stored as 1 and -3 as 0.
        level.low = 0;
        level.high = 1;
        level.initial = 0.5f;
        gain.ports = {level};
        host.add(gain);
        platform::FakePlugin slow = gain;
        slow.info = {"urn:fake:slow", "Slow", "Fake", false, false, 1, 1};
        // Set on the copy after gain was added, so only the slow plug-in blocks. The hook keeps
        // the address of this object, which holds because the shared instance is never destroyed.
        // It first counts itself in and then looks at hold every 5 ms, so a test can see that a
        // thread has arrived before letting it go.
        slow.instantiating = [this] {
            ++held;
            while (hold.load()) std::this_thread::sleep_for(5ms);
        };
        host.add(slow);
        // An instrument without sound: it belongs to the other slot, so the effect list counts
        // just Gain and Slow.
        platform::FakePlugin mute;
        mute.info = {"urn:fake:mute", "Mute", "Fake", true, true, 0, 2};
        mute.sound = platform::FakeSound::silent;
        host.add(mute);
    }
    // Created at first use and left undeleted on purpose: a worker that outlasts its test, or even
    // the end of main, still finds the host and the flags.
    static Fakes& shared() {
        static auto* fakes = new Fakes;
        return *fakes;
    }
};

struct FakeHost {
    Fakes& fakes = Fakes::shared();
    // Puts the fake host in use for the life of one test. It must be declared before the panel, so
    // that the panel is destroyed first and does not outlive the host it talks to.
    FakeHost() {
        english(false);
        fakes.hold = false;
        platform::usePluginHost(&fakes.host);
    }
    // Runs also when a fatal check ends the test early. Clearing hold comes first, so threads
    // blocked in the slow plug-in can finish; dropping the fake host then gives the later tests
    // the installed plug-ins.
    ~FakeHost() {
        fakes.hold = false;
        platform::usePluginHost(nullptr);
        english(false);
    }
};

const std::string gainID = Plugins3::encode("urn:fake:gain");
const std::string slowID = Plugins3::encode("urn:fake:slow");
const std::string muteID = Plugins3::encode("urn:fake:mute");

TEST(InsertPanel, ALateScanAnswerIsDroppedAfterItsTimeOut) {
    FakeHost fake;
    Panel p(track(0, gainID));
    EXPECT_EQ(p->status(), "正在扫描已安装的效果器…");
    // With a limit of 0 ms the time-out comes before the scan's answer, however quick the scan is.
    p->scanLimit = 0ms;
    p->appear();
    ASSERT_TRUE(waitFor([&] { return p->status() == "扫描超时，可重新扫描或移除效果"; }));
    QTest::qWait(300);  // the scan's answer comes and is dropped
    EXPECT_EQ(p->status(), "扫描超时，可重新扫描或移除效果");
    EXPECT_TRUE(p->plugins().empty());
    EXPECT_FALSE(p->valid());  // something is chosen, so it may not be applied yet
    // The empty value stands for no effect. It needs no load, so the panel becomes valid although
    // no scan result was ever taken in.
    p->chooseValue("");
    EXPECT_TRUE(p->valid());
}

TEST(InsertPanel, LoadsOffTheMainThreadAndANewPickVoidsTheFirst) {
    FakeHost fake;
    Panel p(track());
    p.open();
    // Gain and Slow are counted; Mute is an instrument and belongs to the other slot.
    EXPECT_EQ(p->status(), "已发现 2 个效果器");
    fake.fakes.hold = true;
    // Shorter than the 400 ms wait further down, so within this test both the first load's
    // time-out and its late answer have had their turn.
    p->loadLimit = 200ms;
    p->choose(slowID);
    // The second pick has to come while the first load is already inside the plug-in; otherwise
    // there would be no late answer to drop.
    ASSERT_TRUE(waitFor([&] { return fake.fakes.held.load() > 0; }));
    p->choose(gainID);
    ASSERT_TRUE(p.settled());
    EXPECT_EQ(p->status(), "已载入 · 1 个可调参数");
    EXPECT_TRUE(p->valid());
    fake.fakes.hold = false;  // the first load answers late
    QTest::qWait(400);       // and after its time-out
    EXPECT_EQ(p->status(), "已载入 · 1 个可调参数");
    EXPECT_EQ(p->selected(), gainID);
    ASSERT_EQ(p->knobs().size(), 1u);
}

TEST(InsertPanel, AHangingLoadTimesOutWhateverTheLanguageBecame) {
    FakeHost fake;
    // The second pass changes the language while the load hangs. The message must then come in the
    // language of that moment, and the time-out must not depend on finding the old status text.
    for (bool switchLanguage : {false, true}) {
        Panel p(track());
        p.open();
        fake.fakes.hold = true;
        p->loadLimit = 300ms;
        p->choose(slowID);
        EXPECT_EQ(p->status(), "正在载入插件…");
        if (switchLanguage) english(true);
        ASSERT_TRUE(waitFor([&] { return !p->loading(); }, 30'000));
        EXPECT_EQ(p->status(), switchLanguage ? "Loading timed out. Try another plug-in." : "插件载入超时，请更换插件");
        EXPECT_FALSE(p->valid());
        EXPECT_FALSE(p->canApply());
        // Lets the held load finish after its time-out. The 200 ms wait gives its answer the
        // chance to arrive, and the panel must still be invalid then.
        fake.fakes.hold = false;
        QTest::qWait(200);
        EXPECT_FALSE(p->valid()) << "a late load after its time-out is dropped";
        english(false);
    }
}

TEST(InsertPanel, ClosingDuringALoadChangesNothingLater) {
    FakeHost fake;
    Panel p(track(0, slowID));
    // Set before appear, because appearing scans and then loads the stored plug-in without a
    // further call from the test.
    fake.fakes.hold = true;
    p->appear();
    ASSERT_TRUE(waitFor([&] { return p->status() == "正在载入插件…"; }));
    // Closing voids the running load. The status stays at the loading text, and the answer
    // released below may neither change it nor make the panel valid.
    p->disappear();
    const auto before = p->status();
    fake.fakes.hold = false;
    QTest::qWait(400);
    EXPECT_EQ(p->status(), before);
    EXPECT_FALSE(p->valid());
    EXPECT_FALSE(p.applied);
}

TEST(InsertPanel, TestResultsOfFakesAndTheTestTimeOut) {
    FakeHost fake;
    Panel p(track());
    p.open();
    p.choose(gainID);
    p.test();
    // For an effect silence is a hint to look at the settings, not a failure, and the plug-in may
    // still be applied. The silent instrument below is reported as a failed render.
    EXPECT_EQ(p->status(), "测试结果静音，请检查参数");  // gain 0
    EXPECT_TRUE(p->valid());

    p->setInstrument(true);
    ASSERT_TRUE(p.settled());
    p.choose(muteID);
    p.test();
    EXPECT_TRUE(p->status().starts_with("渲染失败 · ")) << p->status();
    EXPECT_NE(p->status().find("LV2 乐器没有声音"), std::string::npos) << p->status();

    // A test that never answers: the slow plug-in's render is held at its opening, so the time limit
    // always comes first however loaded the machine is.
    p->setInstrument(false);
    ASSERT_TRUE(p.settled());
    p.choose(slowID);
    auto& host = fake.fakes.host;
    // The host's counters run on through the whole program, so the waits below compare with these
    // readings and not with fixed numbers.
    const int held = fake.fakes.held.load(), made = host.made(), alive = host.alive();
    // Held only after the slow plug-in was chosen and loaded, so it is the render's own opening
    // that blocks and not the load.
    fake.fakes.hold = true;
    p->testLimit = 0ms;
    p->test();
    EXPECT_TRUE(p->testing());
    EXPECT_FALSE(p->canApply());
    ASSERT_TRUE(waitFor([&] { return !p->testing(); }));
    EXPECT_EQ(p->status(), "插件未及时响应");
    // A render that timed out says nothing against the load, so the plug-in stays chosen and can
    // be applied.
    EXPECT_TRUE(p->canApply());
    // The abandoned render goes on in its own thread: it must have taken the fake host before the host
    // is put back, and be done with its instance before the program ends.
    ASSERT_TRUE(waitFor([&] { return fake.fakes.held.load() > held; }));
    fake.fakes.hold = false;
    // Three signs together show that the abandoned render is over: it made an instance, no opening
    // is under way, and the number of living instances is back at its earlier value.
    ASSERT_TRUE(waitFor([&] { return host.made() > made && host.loadsInFlight() == 0 && host.alive() == alive; }));
}

TEST(InsertPanel, ParameterEditsAreClampedAndNonFiniteOnesIgnored) {
    FakeHost fake;
    Panel p(track());
    p.open();
    p.choose(gainID);
    ASSERT_EQ(p->rows().size(), 1);
    struct Case {
        QString typed;
        std::optional<float> stored;
    };
    // Numbers outside the range are brought to its nearer end, while "nan", "inf" and text that is
    // no number leave the settings as they were.
    for (const auto& c : {Case{"0.25", 0.25f}, Case{"7", 1.0f}, Case{"-3", 0.0f}, Case{"nan", std::nullopt},
                          Case{"inf", std::nullopt}, Case{"loud", std::nullopt}}) {
        // Choosing the plug-in again clears the value stored by the case before. An empty map
        // after "nan" then shows that the input was ignored, and not that an old value was kept.
        p->choose(gainID);
        ASSERT_TRUE(p.settled());
        p->typeKnob("0", c.typed);
        if (c.stored) {
            EXPECT_EQ(p->values().at(0), *c.stored) << c.typed.toStdString();
            EXPECT_EQ(p->status(), "参数已修改 · 可验证渲染");
        } else {
            // The map holds changed controls only, so an ignored input leaves it empty and does
            // not put the start value 0.5 into it.
            EXPECT_TRUE(p->values().empty()) << c.typed.toStdString();
        }
        EXPECT_TRUE(p->valid());
    }
    // The field reads and writes the user's locale.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // With the German locale the comma is the decimal sign both ways: "0,5" is read as 0.5, and
    // 0.123456 is shown as 0,12346, rounded at its fifth digit. A whole number such as 2.0 appears
    // without decimals.
    p->typeKnob("0", "0,5");
    EXPECT_EQ(p->values().at(0), 0.5f);
    EXPECT_EQ(InsertPanel3::fieldText(0.5f), "0,5");
    EXPECT_EQ(InsertPanel3::fieldText(0.123456f), "0,12346");
    EXPECT_EQ(InsertPanel3::fieldText(2.0f), "2");
    // The default locale counts for the whole process, so it goes back to C before the tests that
    // follow.
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(InsertPanel3::fieldText(-70.0f), "-70");
}

TEST(InsertPanel, PickerEntriesKeepTheStoredChoiceAndFilterByQuery) {
    FakeHost fake;
    english(true);
    // A stored plug-in that the host does not have, with one setting behind the question mark. The
    // picker must go on offering it, named by its base without the setting, so that opening the
    // panel does not lose the track's choice.
    Panel p(track(0, "urn:fake:gone?0=1.0"));
    p.open();
    auto labels = [&] {
        std::vector<std::string> all;
        for (const auto& e : p->pickerEntries()) all.push_back(e.label);
        return all;
    };
    EXPECT_EQ(p->status(), "Could not load · LV2 plug-in not found.");
    EXPECT_FALSE(p->canApply());
    EXPECT_EQ(labels(), (std::vector<std::string>{"No insert effect", "Current plug-in · " + Plugins3::base("urn:fake:gone"),
                                                  "Gain  ·  Fake", "Slow  ·  Fake"}));
    // The filter ignores case: "SLOW" finds "Slow". The entry for no effect and the current choice
    // stay whatever the query is.
    p->setQuery("SLOW");
    EXPECT_EQ(labels(), (std::vector<std::string>{"No insert effect", "Current plug-in · " + Plugins3::base("urn:fake:gone"),
                                                  "Slow  ·  Fake"}));
    // Matches no plug-in at all. Once Gain is chosen it is kept in spite of the query, and the
    // entry for the missing plug-in goes, since it is no longer the choice.
    p->setQuery("nothing");
    p.choose(gainID);
    EXPECT_EQ(labels(), (std::vector<std::string>{"No insert effect", "Gain  ·  Fake"})) << "the chosen one stays";
    p->cancel();
    EXPECT_EQ(p.dismissed, 1);
    EXPECT_FALSE(p.applied);
}

TEST(InsertPanel, BadStoredConfigurationsFailToLoadAndLeaveTheTrack) {
    FakeHost fake;
    // Text that is no URI, groups of digits, a known plug-in with a setting whose key is no
    // number, and a text of 70,000 letters. The panel must settle on each of them, and loading
    // alone must not reach the apply callback.
    for (const std::string& stored : {std::string("not a uri"), std::string("00000000-00000000-00000001"),
                                      gainID + "?x=1", std::string(70000, 'a')}) {
        Panel p(track(0, stored));
        p.open();
        EXPECT_TRUE(p->status().starts_with("载入失败 · ") || (stored.find('?') != std::string::npos && p->valid()))
            << stored.substr(0, 40) << ": " << p->status();
        if (stored.find('?') != std::string::npos) {
            // Settings that do not decode still load their base, with no settings.
            EXPECT_TRUE(p->values().empty());
        } else {
            EXPECT_FALSE(p->canApply());
        }
        EXPECT_FALSE(p.applied);
    }
}

// ---- Real plug-ins -----------------------------------------------------------------------------------------

std::set<std::string> lv2ls() {
    // Asks the lv2ls program for a list made apart from the panel's. If the program cannot be
    // started the set is empty, and the containment check in the next test then fails for each
    // listed effect.
    QProcess ls;
    ls.start("lv2ls", {});
    ls.waitForFinished();
    std::set<std::string> uris;
    for (const auto& line : QString::fromUtf8(ls.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        uris.insert(Plugins3::encode(line.trimmed().toStdString()));
    return uris;
}

TEST(InsertPanelReal, ListsAreTheInstalledPluginsOfEachSlotSortedByMakerThenName) {
    (void)testing::lv2SystemPath;
    english(false);
    const auto installed = lv2ls();
    Panel p(track());
    p.open();
    auto ids = [&] {
        std::set<std::string> all;
        for (const auto& item : p->plugins()) all.insert(item.id);
        return all;
    };
    // Compares the maker first and the name only between equal makers, which is the order the
    // panel promises.
    auto sorted = [&] {
        return std::is_sorted(p->plugins().begin(), p->plugins().end(), [](const auto& a, const auto& b) {
            return std::tie(a.maker, a.name) < std::tie(b.maker, b.name);
        });
    };
    EXPECT_TRUE(ids().contains(amp));
    EXPECT_TRUE(ids().contains(nodelay));
    EXPECT_FALSE(ids().contains(piano));
    EXPECT_TRUE(sorted());
    // Checked in one direction: whatever the panel lists must be installed, but an installed
    // plug-in may be absent, as the piano is from the effect slot.
    for (const auto& id : ids()) EXPECT_TRUE(installed.contains(id)) << id;
    p->setInstrument(true);
    ASSERT_TRUE(p.settled());
    EXPECT_TRUE(ids().contains(piano));
    EXPECT_TRUE(ids().contains(jx10));
    EXPECT_TRUE(ids().contains(gm));
    EXPECT_TRUE(sorted());
}

TEST(InsertPanelReal, ImpulsePeaksThroughRealEffects) {
    (void)testing::lv2SystemPath;
    english(true);
    struct Case {
        std::string id;
        std::string status;
    };
    // A peak of 0.5 is 20 * log10(0.5) = -6.02 dBFS, shown as -6.0. Another -6.0206 dB halves it
    // to 0.25, or -12.04. At +70 dB the factor is about 3162, and the panel reports such output as
    // invalid. That plug-in did load, so the panel stays valid after the failed render.
    for (const auto& c : {Case{amp, "Rendered · peak -6.0 dBFS"}, Case{amp + "?0=-6.0206", "Rendered · peak -12.0 dBFS"},
                          Case{nodelay + "?0=441.0", "Rendered · peak -6.0 dBFS"},
                          Case{amp + "?0=70.0", "Render failed · Invalid LV2 plug-in output."}}) {
        Panel p(track(0, c.id));
        p.open();
        ASSERT_TRUE(p->valid()) << p->status();
        EXPECT_TRUE(p->status().starts_with("Loaded · ")) << c.id << ": " << p->status();
        p.test();
        EXPECT_EQ(p->status(), c.status) << c.id;
        EXPECT_TRUE(p->valid());
    }
    // The latency is compensated: the returned mix peaks at the impulse's own frame.
    std::vector<float> impulse(132300, 0.0f);
    // The peak is placed at 441 and the plug-in is set to delay by 441 frames as well, so an
    // uncompensated mix would peak later than this index.
    impulse[441] = 0.5f;
    std::vector<float> mix;
    // The next line reads mix, so the helper has to return after the render is done and not merely
    // started.
    testing::background([&] { mix = Plugins3::render(impulse, std::nullopt, nodelay + "?0=441.0").first; });
    ASSERT_EQ(mix.size(), impulse.size());
    EXPECT_EQ(std::max_element(mix.begin(), mix.end()) - mix.begin(), 441);
    english(false);
}

TEST(InsertPanelReal, KnobsOfRealPlugins) {
    (void)testing::lv2SystemPath;
    english(false);
    Panel p(track(0, amp));
    p.open();
    ASSERT_EQ(p->knobs().size(), 1u);
    EXPECT_EQ(p->knobs()[0].low, -70.0f);
    EXPECT_EQ(p->knobs()[0].high, 70.0f);
    // The search field depends on the number of controls: hidden for the single one here, shown
    // for the piano with more than 8.
    EXPECT_FALSE(p->showFilter());

    p->setInstrument(true);
    ASSERT_TRUE(p.settled());
    p.choose(piano);
    ASSERT_TRUE(p->valid()) << p->status();
    EXPECT_EQ(p->status(), "已载入 · " + std::to_string(p->knobs().size()) + " 个可调参数 · 离线回放及导出生效");
    EXPECT_GT(p->knobs().size(), 8u);
    EXPECT_TRUE(p->showFilter());
    EXPECT_TRUE(p->showPresets());
    EXPECT_FALSE(p->showGM());
    // A search narrows the shown rows and nothing else. The values stay empty, and clearing the
    // text brings all rows back.
    p->setSearch("zzzz-no-such");
    EXPECT_TRUE(p->shownKnobs().empty());
    EXPECT_TRUE(p->values().empty());
    p->setSearch("");
    EXPECT_EQ(p->shownKnobs().size(), p->knobs().size());

    ASSERT_EQ(p->presets().size(), 8u);
    const auto initial = p->knobs();
    p->choosePreset(2);
    ASSERT_TRUE(p.settled());
    ASSERT_TRUE(p->valid()) << p->status();
    // The preset is kept among the settings under the key 2^64 - 1, the greatest unsigned 64-bit
    // number, beside ordinary control keys such as 0. Choosing -1 means no preset and removes the
    // key again, so the bare id is left.
    EXPECT_EQ(p->encoded(), piano + "?18446744073709551615=2.0");
    EXPECT_EQ(p->preset(), 2);
    EXPECT_NE(p->knobs(), initial) << "the rows show the preset's values";
    p->choosePreset(-1);
    ASSERT_TRUE(p.settled());
    EXPECT_EQ(p->encoded(), piano);
    EXPECT_EQ(p->preset(), -1);
    // The piano has 8 presets. A number beyond them makes the load fail and is not brought back
    // into range.
    p->choosePreset(99);
    ASSERT_TRUE(p.settled());
    EXPECT_EQ(p->status(), "载入失败 · 音源没有该原厂预设");
}

TEST(InsertPanelReal, InstrumentsAuditionWithAFiniteLevel) {
    (void)testing::lv2SystemPath;
    english(true);
    for (const auto& id : {piano, gm}) {
        Panel p(track(0, {}, id));
        p.open();
        p->setInstrument(true);
        ASSERT_TRUE(p.settled());
        ASSERT_TRUE(p->valid()) << p->status();
        p.test();
        // The level depends on the instrument, so only the form of the message is checked: a
        // number of dBFS and not a failure or silence.
        EXPECT_TRUE(p->status().starts_with("Rendered · peak ")) << id << ": " << p->status();
        EXPECT_TRUE(p->status().ends_with(" dBFS")) << p->status();
    }
    english(false);
}

// ---- Through a real desk --------------------------------------------------------------------------------

struct Desking {
    // The order of these members matters: they are destroyed from the last to the first, so the
    // panel goes before the desk it edits, and the desk before the services it was given.
    desk::testing::FakeDeskServices3 fakes;
    std::unique_ptr<desk::Desk3> desk;
    std::unique_ptr<InsertPanel3> panel;
    int closed = 0;

    // The part takes over the id of the new project's first track and then replaces the track
    // list, so the project has exactly this track. The panel gets its desk before appear, which
    // starts from what the track has stored.
    explicit Desking(Part3 part) {
        document::Opus opus;
        part.id = opus.parts->front().id;
        opus.parts.set({part});
        desk = std::make_unique<desk::Desk3>(std::move(opus), fakes.services());
        panel = std::make_unique<InsertPanel3>();
        panel->setDeskObject(desk.get());
        panel->dismiss = [this] { ++closed; };
        panel->appear();
        settle();
    }
    void settle() {
        ASSERT_TRUE(waitFor([&] {
            return !panel->loading() && !panel->status().starts_with("正在扫描") && !panel->status().starts_with("Scanning");
        }))
            << panel->status();
    }
    // Asks the session again at each call, so a check after apply sees the edited score and not
    // the one from before.
    const Part3& part() const { return desk->session().current().score.parts->front(); }
    // The number of steps that can be undone; its difference across apply shows how many edits
    // were made.
    std::size_t undos() const { return desk->session().commands().ledger.past.size(); }
};

TEST(InsertPanelDesk, ApplyWritesBothSlotsInOneStepAndCancelNothing) {
    (void)testing::lv2SystemPath;
    english(false);
    {
        const std::string stored = nodelay + "?0=441.0";
        Desking d(track(0, stored));
        ASSERT_TRUE(d.panel->valid()) << d.panel->status();
        EXPECT_EQ(d.panel->values().at(0), 441.0f);
        d.panel->apply();
        EXPECT_EQ(d.part().au, stored);
        EXPECT_EQ(d.closed, 1);
    }
    {
        Desking d(track());
        d.panel->choose(amp);
        d.settle();
        d.panel->setValue(0, -6.0f);
        d.panel->setInstrument(true);
        d.settle();
        d.panel->choose(piano);
        d.settle();
        ASSERT_TRUE(d.panel->valid()) << d.panel->status();
        // Effect and instrument were both changed, yet apply must add a single step, so one undo
        // takes both back.
        const auto before = d.undos();
        d.panel->apply();
        EXPECT_EQ(d.part().au, amp + "?0=-6.0");
        EXPECT_EQ(d.part().auInstrument, piano);
        EXPECT_EQ(d.undos(), before + 1);
    }
    {
        // Switching while the effect still loads keeps the track's effect.
        Desking d(track(0, amp));
        d.panel->choose(nodelay);
        d.panel->setInstrument(true);
        d.settle();
        d.panel->choose(gm);
        d.settle();
        // The GM sound has its own key, 2^64 - 2, next to the preset's. Program 0 is written out
        // as 0.0 and not left away as a default.
        d.panel->setProgram(0);
        EXPECT_EQ(d.panel->status(), "已修改 GM 音色");
        d.panel->apply();
        EXPECT_EQ(d.part().au, amp);
        EXPECT_EQ(d.part().auInstrument, gm + "?18446744073709551614=0.0");
    }
    {
        Desking d(track(0, amp));
        // The empty value clears the slot: after apply the track has no effect at all, not an
        // effect with an empty id.
        d.panel->chooseValue("");
        EXPECT_TRUE(d.panel->canApply());
        d.panel->apply();
        EXPECT_FALSE(d.part().au);
    }
    {
        Desking d(track(0, amp));
        const auto before = d.undos();
        d.panel->choose(nodelay);
        d.settle();
        d.panel->cancel();
        EXPECT_EQ(d.part().au, amp);
        EXPECT_EQ(d.undos(), before);
        EXPECT_EQ(d.closed, 1);
    }
}

TEST(InsertPanelDesk, SlotsAndTheGMSoundByTrackKind) {
    (void)testing::lv2SystemPath;
    english(true);
    {
        // The stored program 300 lies above the last one, so the panel shows 127.
        Desking d(track(0, {}, gm + "?18446744073709551614=300.0"));
        d.panel->setInstrument(true);
        d.settle();
        EXPECT_TRUE(d.panel->showSwitch());
        EXPECT_TRUE(d.panel->showGM());
        EXPECT_EQ(d.panel->program(), 127);
        // Labels count from 1 while programs count from 0, so program 0 is shown as number 1.
        EXPECT_EQ(d.panel->gmEntries().front().toMap().value("label").toString(), "1  Acoustic Grand Piano");
    }
    {
        // A track of this kind can hold the same instrument, but is offered no GM sound.
        Desking d(track(3, {}, gm));
        d.panel->setInstrument(true);
        d.settle();
        EXPECT_TRUE(d.panel->valid());
        EXPECT_FALSE(d.panel->showGM());
    }
    {
        Desking d(track(4));
        EXPECT_FALSE(d.panel->showSwitch());
    }
    const auto& names = InsertPanel3::gmEnglish();
    // One name for each program from 0 to 127. Checking both ends and one in the middle would show
    // a missing or doubled name as a shift.
    ASSERT_EQ(names.size(), 128u);
    EXPECT_EQ(names[0], "Acoustic Grand Piano");
    EXPECT_EQ(names[40], "Violin");
    EXPECT_EQ(names[127], "Gunshot");
    english(false);
}

}  // namespace
}  // namespace quillmar::recording

namespace quillmar::recording {
namespace {

// Rescan reads the installed plug-ins again: a bundle copied in after the first listing appears, and a
// plug-in opened before the rescan keeps working after it.
TEST(InsertPanelReal, RescanFindsABundleInstalledAfterTheFirstListing) {
    (void)testing::lv2SystemPath;
    english(false);
    // The process id keeps test programs running side by side out of each other's folder;
    // leftovers under the same name are removed first.
    const QString folder = QDir::temp().filePath(QStringLiteral("quillmar-lv2-%1").arg(QCoreApplication::applicationPid()));
    QDir(folder).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The path must be set before the first rescan, which reads it. The system folder stays in it
    // because amp is opened from there.
    setenv("LV2_PATH", (folder.toStdString() + ":/usr/lib/lv2").c_str(), 1);
    const std::string copy = Plugins3::encode("http://example.org/quillmar/amp-copy");
    std::unique_ptr<platform::PluginInstance> before;
    testing::background([&] {
        Plugins3::rescan();
        before = Plugins3::open(amp, false);
    });
    Panel p(track());
    p.open();
    auto listed = [&] {
        return std::any_of(p->plugins().begin(), p->plugins().end(), [&](const auto& item) { return item.id == copy; });
    };
    ASSERT_FALSE(listed());
    ASSERT_FALSE(p->plugins().empty());

    const QString bundle = folder + QStringLiteral("/amp-copy.lv2");
    ASSERT_TRUE(QDir().mkpath(bundle));
    // Both descriptions are rewritten to a new URI and name. With the old URI the copy could not
    // be told from the original in the list.
    for (const char* name : {"manifest.ttl", "plugin.ttl"}) {
        QFile from(QStringLiteral("/usr/lib/lv2/amp-swh.lv2/") + QString::fromLatin1(name));
        ASSERT_TRUE(from.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(from.readAll());
        text.replace(QStringLiteral("swh:amp a"), QStringLiteral("<http://example.org/quillmar/amp-copy> a"));
        text.replace(QStringLiteral("\"Simple amplifier\""), QStringLiteral("\"Copied amplifier\""));
        // Closed at the end of each round, which writes the text out before the panel reads the
        // bundle.
        QFile to(bundle + QStringLiteral("/") + QString::fromLatin1(name));
        ASSERT_TRUE(to.open(QIODevice::WriteOnly));
        to.write(text.toUtf8());
    }
    ASSERT_TRUE(QFile::copy(QStringLiteral("/usr/lib/lv2/amp-swh.lv2/plugin-linux.so"), bundle + QStringLiteral("/plugin-linux.so")));

    // Shows that the new bundle is found because of rescan: a plain scan after the copy must still
    // give the old list.
    p->scan();
    ASSERT_TRUE(p.settled());
    EXPECT_FALSE(listed()) << "a plain scan reads the listing it had";
    p->rescan();
    ASSERT_TRUE(p.settled());
    EXPECT_TRUE(listed()) << p->status();

    // The instance opened from the old world closes after its world was replaced.
    testing::background([&] {
        ASSERT_NE(before, nullptr);
        before.reset();
    });
    // First the path, then the rescan, so that the listing left for later tests no longer includes
    // the copy when its folder is deleted.
    setenv("LV2_PATH", "/usr/lib/lv2", 1);
    testing::background([] { Plugins3::rescan(); });
    QDir(folder).removeRecursively();
}

// A plug-in hanging in its loading holds its world's lock; a rescan and the listings after it do not wait.
TEST(InsertPanelReal, RescanAnswersWhileAPluginHoldsTheWorld) {
    (void)testing::lv2SystemPath;
    english(false);
    // Takes the lock that a plug-in hanging in its loading would hold. The pointer allows it to be
    // given back at a chosen moment, after the checks and on the thread that took it.
    auto held = std::make_unique<std::unique_lock<std::mutex>>(platform::LilvHost::holdWorld());
    Panel p(track());
    // Below the one minute the test itself waits, so a scan stuck on the lock would end in the
    // panel's own time-out and fail the status check.
    p->scanLimit = 20000ms;
    p.open();
    p->rescan();
    ASSERT_TRUE(p.settled());
    EXPECT_TRUE(p->status().starts_with("已发现 ")) << p->status();
    held.reset();
}

}  // namespace
}  // namespace quillmar::recording
