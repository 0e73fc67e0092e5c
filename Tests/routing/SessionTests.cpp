// The routing session over a fake sound server and fake application folders, with the real leases in a
// folder of the test's own: opening and closing, the lists, monitoring, app routes, the edit gate, undo
// targets, input mapping and presets.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "appaudio/PlaybackRack3.h"
#include "core/Failure.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "document/Opus.h"
#include "core/Json.h"
#include "core/Lang.h"
#include "devices/CaptureLease3.h"
#include "frame/StudioLanguage.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "quillmar/AppIds.h"
#include "routing/LoopPresets3.h"
#include "routing/LoopSession3.h"
#include "support/RoutingGraph.h"

using namespace quillmar;
using namespace quillmar::routing;
namespace fs = std::filesystem;

namespace {

using quillmar::test::TestSession;
using quillmar::test::waitFor;

// Used where a test expects nothing to happen. There is no condition to wait for then, so a fixed
// time has to pass for a wrong scan or update to show itself.
void settle(int ms = 150) { quillmar::testing::spin({}, std::chrono::milliseconds(ms)); }

// A fresh graph, preferences and session for each test. Members are destroyed in reverse order and
// before the base, so the session goes before the preferences and lease folder it was built with.
struct Session : ::testing::Test, test::RoutingGraph {
    platform::MemoryDefaults prefs;
    std::unique_ptr<TestSession> session;

    // English is set first because the tests compare messages word for word. The graph is
    // published before the session is made, so the first scan already finds these devices: one
    // source with four channels, a stereo pair of sinks that can monitor, and a mono sink that
    // cannot.
    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        device(1, "desk", "Desk", "Audio/Source", {"FL", "FR", "AUX2", "AUX3"});
        device(2, "speakers", "Speakers", "Audio/Sink", {"FL", "FR"});
        device(3, "mono", "Mono", "Audio/Sink", {"MONO"});
        device(4, "desk-out", "Desk Out", "Audio/Sink", {"FL", "FR"});
        virtualBus();
        publish();
        session = make();
    }
    // Routes are stopped while the session that holds them still exists. The null check is needed
    // because a test may have reset the session itself. The language goes back to Chinese, as it
    // is shared by the whole process.
    void TearDown() override {
        if (session) test::stopRoutes(session->playback());
        session.reset();
        frame::StudioLanguage::shared().setEnglish(false);
    }

    // Each call gives another session on the same preferences and lease folder, so two of them
    // compete for the same workspace lock.
    std::unique_ptr<TestSession> make() { return test::quietSession(prefs, leases); }
    std::vector<std::string> routed() {
        std::vector<std::string> out;
        for (const auto& r : session->playback().routes()) out.push_back(r.first);
        return out;
    }
    // Opening takes the workspace at once, but the device scan ends later. Tests that use device
    // lists, monitoring or input mapping rely on the wait for the outputs here.
    void opened() {
        session->open();
        ASSERT_TRUE(session->ownsWorkspace()) << session->message();
        ASSERT_TRUE(waitFor([&] { return !session->outputs().empty(); }));
    }
    // The first bus is looked up on each call, because a new patch brings a bus with another id. A
    // test that needs the old id keeps a copy.
    Uuid mix() const { return session->edits().patch.graph.buses[0].id; }
    // Counts the steps that can be undone. An undo lowers it by one, and an edit that is refused
    // or changes nothing leaves it as it was.
    std::size_t steps() const { return session->edits().history.ledger.past.size(); }
    // Tries the lock from a separate process without waiting: 0 means the lock was free and `true`
    // ran, 1 means someone holds it. The quotes keep a path with spaces in one piece.
    static int flockExit(const fs::path& file) {
        const std::string command = "flock -n '" + file.string() + "' true";
        return WEXITSTATUS(std::system(command.c_str()));
    }
};

}  // namespace

// The presets are written before the session opens, as opening is what reads them. They go in as
// B, A and are listed as A, B, so the order is by name.
TEST_F(Session, OpensOnceScansAndReadsThePresets) {
    LoopPresets3::write({{"B", LoopPatch3::standard()}, {"A", LoopPatch3::standard()}});
    EXPECT_FALSE(session->readyToEdit());
    session->open();
    EXPECT_TRUE(session->ownsWorkspace());
    EXPECT_TRUE(session->readyToEdit());
    EXPECT_EQ(session->presetNames(), (std::vector<std::string>{"A", "B"}));
    // The workspace and presets are there as soon as `open` returns, while the bus and the device
    // lists come with the scan and have to be waited for.
    ASSERT_TRUE(waitFor([&] { return session->busInstalled(); }));
    ASSERT_EQ(session->inputs().size(), 1u);
    EXPECT_EQ(session->inputs()[0].id, "desk");
    EXPECT_EQ(session->inputs()[0].labels[2], "AUX2");
    // The virtual bus is ours and never listed as a device.
    std::vector<std::string> outs;
    for (const auto& p : session->outputs()) outs.push_back(p.id);
    EXPECT_EQ(outs, (std::vector<std::string>{"speakers", "mono", "desk-out"}));

    // Opening again rereads nothing and scans nothing.
    LoopPresets3::write({{"C", LoopPatch3::standard()}});
    // The first node is the "desk" source, the only input. A new scan would leave the input list
    // empty, so a count of 1 shows that none took place.
    graph.nodes.erase(graph.nodes.begin());
    audio->setGraph(graph);
    session->open();
    settle();
    EXPECT_EQ(session->presetNames(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(session->inputs().size(), 1u);
    // A refresh does.
    session->refresh();
    ASSERT_TRUE(waitFor([&] { return session->inputs().empty(); }));
}


TEST_F(Session, AFileOfMorePresetsThanItsLimitListsTheFirstAndSaysSo) {
    LoopPresets3::Map many;
    // The names run from P100 to P131. With three digits each, the order of the text is also the
    // order of the numbers, so P131 is surely the last.
    for (std::size_t i = 0; i < LoopPresets3::maxPresets; ++i) many.emplace("P" + std::to_string(100 + i), LoopPatch3::standard());
    LoopPresets3::write(many);
    // A newer or hand-made file holds more than this build lists.
    std::string text;
    {
        std::ifstream in(LoopPresets3::file(), std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Drops the closing brace so that two more members can be added to the object as text. This
    // relies on `write` leaving nothing after the brace.
    text.pop_back();
    // Q1 and Q2 sort after every P name. The file then holds 34 presets: the 32 P names are listed
    // and these two are the "2 more" of the message.
    text += ",\"Q1\":" + json::write(LoopPatch3::standard().toJson()) + ",\"Q2\":" +
            json::write(LoopPatch3::standard().toJson()) + "}";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the session reads it.
    std::ofstream(LoopPresets3::file(), std::ios::binary | std::ios::trunc) << text;

    Lang::setEnglish(true);
    session->open();
    EXPECT_EQ(session->presetNames().size(), LoopPresets3::maxPresets);
    EXPECT_EQ(session->presetNames().back(), "P131");
    EXPECT_EQ(session->message(), "Only the first 32 routing presets are listed; 2 more are kept as they are.");
    Lang::setEnglish(false);
}
TEST_F(Session, OneRoutingWindowPerUser) {
    opened();
    EXPECT_EQ(flockExit(leases / "workspace.lock"), 1);
    // Both sessions live in this one process, so the lock has to keep sessions apart and not only
    // processes.
    auto second = make();
    second->open();
    EXPECT_FALSE(second->ownsWorkspace());
    EXPECT_EQ(second->message(), "Audio routing is already open. Close the other routing window first.");
    frame::StudioLanguage::shared().setEnglish(false);
    // A refused `open` can simply be tried again. The refusal is worded anew each time, here in
    // the language just chosen.
    second->open();
    EXPECT_EQ(second->message(), "音频路由已打开，请先关闭另一个路由窗口。");

    session->close();
    EXPECT_FALSE(session->ownsWorkspace());
    EXPECT_EQ(flockExit(leases / "workspace.lock"), 0);
    // The lock was freed by the close above, so the same session that was refused twice now gets
    // the workspace, and its old refusal is cleared.
    second->open();
    EXPECT_TRUE(second->ownsWorkspace());
    EXPECT_EQ(second->message(), "");
    second->close();

    // Another process holding the lock keeps every session closed.
    frame::StudioLanguage::shared().setEnglish(true);
    QProcess holder;
    // -o: only flock holds the lock, so ending it frees the lock at once.
    holder.start("flock", {"-o", QString::fromStdString((leases / "workspace.lock").string()), "sleep", "5"});
    ASSERT_TRUE(holder.waitForStarted());
    // `waitForStarted` only tells that the process runs, not that it has the lock yet. Without
    // this wait the session could take the lock first.
    ASSERT_TRUE(waitFor([&] { return flockExit(leases / "workspace.lock") == 1; }));
    session->open();
    EXPECT_FALSE(session->ownsWorkspace());
    EXPECT_EQ(session->message(), "Audio routing is already open. Close the other routing window first.");
    holder.kill();
    // Waiting for the process to end makes sure its lock is gone before the session tries again.
    holder.waitForFinished();
    session->open();
    EXPECT_TRUE(session->ownsWorkspace());
}

TEST_F(Session, UnreadablePresetsStillOpen) {
    // A folder in place of the preset file makes reading it fail. Presets are not needed for
    // routing, so the session opens with an empty list and a message.
    fs::create_directories(LoopPresets3::file());
    session->open();
    EXPECT_TRUE(session->ownsWorkspace());
    EXPECT_NE(session->message(), "");
    EXPECT_TRUE(session->presetNames().empty());
    // The folder is empty, so a plain remove is enough. Left in place it would stand in the way of
    // any later use of that path.
    fs::remove(LoopPresets3::file());
}

// A scan ends some time after it was asked for, and the session may have closed or started running
// meanwhile. Its result is then dropped, not applied late.
TEST_F(Session, LateScansChangeNothing) {
    session->open();
    session->close();  // the scan of `open` is still in flight
    settle(300);
    EXPECT_TRUE(session->inputs().empty());
    EXPECT_TRUE(session->outputs().empty());
    EXPECT_FALSE(session->busInstalled());

    session->open();
    ASSERT_TRUE(waitFor([&] { return !session->outputs().empty(); }));
    // With the only input gone from the graph, an applied scan would show 0 inputs. The count of 1
    // below therefore proves that the result was ignored.
    graph.nodes.erase(graph.nodes.begin());
    audio->setGraph(graph);
    session->refresh();
    session->setPhase(LoopSession3::Phase::running);  // the result arrives during a run
    settle(300);
    EXPECT_EQ(session->inputs().size(), 1u);
    session->refresh();  // and no scan starts during one
    // Back to idle before the wait: had the refresh above started a scan, its result would now be
    // accepted and the input would vanish.
    session->setPhase(LoopSession3::Phase::idle);
    settle(300);
    EXPECT_EQ(session->inputs().size(), 1u);
}

TEST_F(Session, ListsOtherAppsOnly) {
    opened();
    session->listApps();
    EXPECT_TRUE(session->apps().empty());
    EXPECT_EQ(session->message(), "Open the source app first.");

    app(4242, "org.example.Player", "Player");
    // An id that begins with the studio's own id followed by a dot belongs to the studio and is
    // left out of the list. Only the player remains.
    app(4243, std::string(appIds::studio) + ".Helper", "Helper");
    session->listApps();
    ASSERT_EQ(session->apps().size(), 1u);
    EXPECT_EQ(session->apps()[0], (appaudio::AppEntry3{"org.example.Player", "Player"}));
    // The name comes from the list just read and the letter from the channel: index 0 is L and
    // index 1 is R.
    EXPECT_EQ(session->label(LoopSource3::application("org.example.Player", 1)), "Player · R");
    EXPECT_EQ(session->message(), "") << "the request to open an app outlives the app";

    // Not while running.
    graph.clients.clear();
    audio->setGraph(graph);
    session->setPhase(LoopSession3::Phase::running);
    session->listApps();
    EXPECT_EQ(session->apps().size(), 1u);
}

// An application that quits and starts again is found again without Refresh: the sound server tells of
// it, the list is read again and the note asking for the application goes. While routing runs the list
// stays as it is, and is read once the run is over.
TEST_F(Session, AnAppThatStartsAgainIsFoundWithoutRefresh) {
    opened();
    const auto left = LoopSource3::application("org.example.Tone", 0);
    // The cable is made before the application exists. A source is kept by its id, so it can be
    // wired while absent, and its label shows the bare id until the name is known.
    session->edit([&](LoopPatch3& p) { p.connect(left, mix()); });
    session->listApps();
    ASSERT_EQ(session->message(), "Open the source app first.");
    ASSERT_EQ(session->label(left), "org.example.Tone · L");

    // A copy of the graph without the application. Putting it back and publishing it plays the
    // application quitting.
    const platform::AudioGraph without = graph;
    app(4242, "org.example.Tone", "Tone");
    EXPECT_TRUE(waitFor([&] { return session->label(left) == "Tone · L"; })) << session->label(left);
    EXPECT_EQ(session->message(), "");

    graph = without;
    publish();
    EXPECT_TRUE(waitFor([&] { return session->apps().empty(); })) << "the application that quit is still listed";
    // The number differs from the first run, so the application has to be recognised by its id for
    // the old cable to get its name back.
    app(5353, "org.example.Tone", "Tone");
    EXPECT_TRUE(waitFor([&] { return session->label(left) == "Tone · L"; })) << "not found again: " << session->label(left);

    session->setPhase(LoopSession3::Phase::running);
    graph = without;
    publish();
    // Long enough for a reread to show if the session did one on the news that the application
    // quit.
    settle(400);
    EXPECT_EQ(session->apps().size(), 1u) << "read during a run";
    // The change during the run was only put off. Going idle reads the list without any further
    // news from the sound server or a call to `listApps`.
    session->setPhase(LoopSession3::Phase::idle);
    EXPECT_TRUE(waitFor([&] { return session->apps().empty(); })) << "not read once the run was over";
}

// A start refused because a routed application was gone is no longer said once it runs again.
TEST_F(Session, ARefusalForAnAppThatWasGoneGoesWhenItIsBack) {
    opened();
    session->edit([&](LoopPatch3& p) {
        p.connect(LoopSource3::application("org.example.Tone", 0), mix());
        p.graph.buses[0].record = true;
    });
    session->start(nullptr, std::nullopt);
    ASSERT_EQ(session->message(), "Launch the selected apps or disconnect their cables.");
    app(4242, "org.example.Other", "Other");
    // Waiting until the other app is listed shows that the news has arrived. Otherwise the message
    // might still stand only because nothing had been read yet.
    EXPECT_TRUE(waitFor([&] { return session->apps().size() == 1; }));
    EXPECT_EQ(session->message(), "Launch the selected apps or disconnect their cables.") << "another app is not the routed one";
    app(4343, "org.example.Tone", "Tone");
    EXPECT_TRUE(waitFor([&] { return session->message().empty(); })) << session->message();
}

// A preset's application sources are named as the application runs now as soon as it loads, not by the
// ids the preset stored until someone lists the applications.
TEST_F(Session, APresetsAppsAreNamedAtOnce) {
    // The patch wires both sides of an app that is running under the name "Player", while the
    // preset itself stores only the app's id.
    LoopPatch3 patch = LoopPatch3::standard();
    patch.connect(LoopSource3::application("org.example.Player", 0), patch.graph.buses.at(0).id);
    patch.connect(LoopSource3::application("org.example.Player", 1), patch.graph.buses.at(0).id);
    LoopPresets3::write({{"Player", patch}});
    app(4242, "org.example.Player", "Player");
    opened();
    // Opening has not listed the apps, so the name in the label below can only come from the load.
    ASSERT_TRUE(session->apps().empty());
    session->loadPreset("Player");
    EXPECT_EQ(session->label(LoopSource3::application("org.example.Player", 0)), "Player · L");
    EXPECT_EQ(session->message(), "Check sources and monitoring before starting.");
}

// A note left for the person (the quit guard's refusal, followed through the guard in the companion's
// tests) is replaced by a later message as any message is, and that one keeps its own language.
TEST_F(Session, ALaterMessageReplacesAToldNote) {
    opened();
    // `tell` takes both languages, Chinese first, and the one in use is shown. The message is read
    // as a property, the way the interface reads it.
    session->tell("请先到「应用混音」还原已接管的应用，再退出。", "Restore active apps in App mixer before quitting.");
    EXPECT_EQ(session->property("message").toString(), "Restore active apps in App mixer before quitting.");
    session->listApps();
    EXPECT_EQ(session->property("message").toString(), "Open the source app first.");
    frame::StudioLanguage::shared().setEnglish(false);
    // The text of the later message was fixed when it was set, so a change of language leaves it
    // in English.
    EXPECT_EQ(session->property("message").toString(), "Open the source app first.");
    frame::StudioLanguage::shared().setEnglish(true);
}

// An output is offered for monitoring only if it is stereo and the patch does not record from it.
// Playing the mix into an output that is also a source would feed it back into itself.
TEST_F(Session, MonitorsOnStereoOutputsThePatchDoesNotRecordFrom) {
    opened();
    auto ids = [&] {
        std::vector<std::string> out;
        for (const auto& p : session->monitorOutputs()) out.push_back(p.id);
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<std::string>{"speakers", "desk-out"}));
    // "desk-out" becomes a source of the patch here and leaves the list at once. "mono" was not in
    // it to begin with.
    session->edit([&](LoopPatch3& p) { p.connect(LoopSource3::interface("desk-out", 0), mix()); });
    EXPECT_EQ(ids(), (std::vector<std::string>{"speakers"}));

    Uuid second;
    session->edit([&](LoopPatch3& p) {
        auto bus = LoopBus3::make("Voice");
        second = bus.id;
        p.graph.buses.push_back(bus);
        p.connect(LoopSource3::interface("desk-out", 1), bus.id);
    });
    const auto before = steps();
    // Both refused choices leave the history alone, so a person cannot undo a choice that had no
    // effect.
    session->setMonitor(mix(), "mono");      // not a monitor output
    session->setMonitor(mix(), "desk-out");  // recorded from
    EXPECT_EQ(steps(), before);
    // The patch has one monitor output for all buses, and each bus only says whether it plays
    // there. The output is kept until the last bus stops monitoring, then cleared. The two
    // switches on and two off make the four steps counted below.
    session->setMonitor(mix(), "speakers");
    session->setMonitor(second, "speakers");
    EXPECT_EQ(session->edits().patch.graph.output, "speakers");
    session->setMonitor(mix(), std::nullopt);
    EXPECT_EQ(session->edits().patch.graph.output, "speakers");  // the other bus still monitors
    session->setMonitor(second, std::nullopt);
    EXPECT_EQ(session->edits().patch.graph.output, "");
    EXPECT_FALSE(session->edits().patch.monitored());
    EXPECT_EQ(steps(), before + 4);
}

// An edit passes through the phase first and the check of the patch second. Idle allows everything
// valid, running allows levels only, and closed, starting or stopping allow nothing.
TEST_F(Session, TheEditGate) {
    // Closed: edits, undo and presets do nothing and say nothing.
    session->edit([&](LoopPatch3& p) { p.connect(LoopSource3::input(0), mix()); });
    EXPECT_TRUE(session->edits().patch.graph.cables.empty());
    opened();

    session->edit([&](LoopPatch3& p) { p.connect(LoopSource3::input(0), mix()); });
    ASSERT_EQ(steps(), 1u);
    // An edit that changes nothing records nothing and still clears the message.
    session->listApps();
    // Makes sure there is a message to clear. Without it the empty edit below would prove nothing.
    ASSERT_NE(session->message(), "");
    session->edit([](LoopPatch3&) {});
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(session->message(), "");
    // A refused edit shows the check's words and changes nothing.
    session->edit([&](LoopPatch3& p) { p.graph.cables[0].gainDB = 13; });
    EXPECT_EQ(session->message(), "Check the wiring, levels and channels.");
    EXPECT_EQ(session->edits().patch.graph.cables[0].gainDB, 0);

    // In these two phases there is a step to undo, yet `canUndo` is false and `history` leaves it
    // alone. The count therefore stays at 1 through all three calls.
    for (auto phase : {LoopSession3::Phase::starting, LoopSession3::Phase::stopping}) {
        session->setPhase(phase);
        session->edit([&](LoopPatch3& p) { p.graph.cables[0].gainDB = -3; });
        session->history(false);
        session->newPatch();
        EXPECT_EQ(steps(), 1u);
        EXPECT_FALSE(session->target().canUndo);
    }

    // Running: levels change and undo, wiring does not.
    session->setPhase(LoopSession3::Phase::running);
    // The history now holds two steps, the cable and this level. The first undo restores the level
    // to 0. The second would remove the cable, so it is refused during the run.
    session->edit([&](LoopPatch3& p) { p.graph.cables[0].gainDB = -3; });
    EXPECT_EQ(session->edits().patch.graph.cables[0].gainDB, -3);
    session->edit([&](LoopPatch3& p) { p.connect(LoopSource3::input(1), mix()); });
    // A wiring edit during a run gives the general text, while an undo that would change the
    // wiring names the reason.
    EXPECT_EQ(session->message(), "The operation couldn't be completed.");
    EXPECT_EQ(session->edits().patch.graph.cables.size(), 1u);
    EXPECT_TRUE(session->target().canUndo);
    session->history(false);
    EXPECT_EQ(session->edits().patch.graph.cables[0].gainDB, 0);
    EXPECT_FALSE(session->target().canUndo);  // the next undo would unwire
    session->history(false);
    EXPECT_EQ(session->message(), "Stop before changing the wiring.");
    EXPECT_EQ(session->edits().patch.graph.cables.size(), 1u);

    // Presets and monitoring need an idle session.
    session->savePreset("Live");
    // The session is still running, so the save was refused before any file was written.
    EXPECT_FALSE(fs::exists(LoopPresets3::file()));
}

TEST_F(Session, SourceTrimsPatchingAndRemoval) {
    opened();
    const LoopSource3 left = LoopSource3::application("org.example.Player", 0);
    const LoopSource3 right = LoopSource3::application("org.example.Player", 1);
    // A trim belongs to a source that is wired. Without a cable there is nothing to keep it on, so
    // the edit changes nothing and adds no step.
    session->editSource(right, [](LoopSourceMix3& m) { m.muted = !m.muted; });
    EXPECT_EQ(steps(), 0u);  // no cable, no trim

    session->add({right}, mix());
    ASSERT_TRUE(session->selected());
    EXPECT_EQ(*session->selected(), session->edits().patch.graph.cables[0].id);
    // Either side edits the app's one trim.
    session->editSource(left, [](LoopSourceMix3& m) { m.muted = !m.muted; });
    // Muted through the left side and read through the right, as both share one trim. The next
    // edit goes the other way, and the mute survives the change of gain.
    EXPECT_EQ(session->edits().patch.graph.mix(right), (LoopSourceMix3{0, true}));
    session->editSource(right, [](LoopSourceMix3& m) { m.gainDB = -6; });
    EXPECT_EQ(session->edits().patch.graph.mix(left), (LoopSourceMix3{-6, true}));

    // Patching an existing cable only selects it, even with the gate closed.
    session->add({}, mix());
    EXPECT_FALSE(session->selected());
    const auto before = steps();
    session->setPhase(LoopSession3::Phase::starting);
    session->patch(right, mix());
    EXPECT_EQ(steps(), before);
    ASSERT_TRUE(session->selected());
    session->setPhase(LoopSession3::Phase::idle);
    // The left side has no cable yet, so this does add one. It comes second, after the right side
    // that was wired first, hence index 1.
    session->patch(left, mix());
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(*session->selected(), session->edits().patch.graph.cables[1].id);

    // Both sides go as one step, with their trim and the selection.
    session->removeSources({left, right});
    EXPECT_EQ(steps(), before + 2);
    EXPECT_TRUE(session->edits().patch.sources.empty());
    // With the last wired source gone the whole trim table is unset, not merely empty.
    EXPECT_FALSE(session->edits().patch.graph.sourceMix);
    EXPECT_FALSE(session->selected());

    // A new patch: a fresh "Mix" bus, no devices, one step.
    session->edit([&](LoopPatch3& p) {
        p.connect(LoopSource3::system(0), mix());
        p.graph.output = "speakers";
        p.graph.buses[0].monitor = true;
    });
    const auto old = mix();
    session->newPatch();
    EXPECT_EQ(steps(), before + 4);
    ASSERT_EQ(session->edits().patch.graph.buses.size(), 1u);
    EXPECT_EQ(session->edits().patch.graph.buses[0].name, "Mix");
    EXPECT_NE(mix(), old);
    EXPECT_TRUE(session->edits().patch.graph.cables.empty());
    EXPECT_EQ(session->edits().patch.graph.output, "");
}

TEST_F(Session, ADragIsOneStepAndCloseEndsIt) {
    opened();
    session->edit([&](LoopPatch3& p) { p.connect(LoopSource3::input(0), mix()); });
    session->drag(true);
    // Each pass is an edit of its own, from -1 to -20. Between the two `drag` calls they join into
    // one step, so the count is 2: the cable and the drag. Undo goes straight to 0 and redo
    // straight to -20.
    for (int i = 1; i <= 20; ++i) session->edit([&](LoopPatch3& p) { p.graph.cables[0].gainDB = -i; });
    session->drag(false);
    EXPECT_EQ(steps(), 2u);
    session->history(false);
    EXPECT_EQ(session->edits().patch.graph.cables[0].gainDB, 0);
    session->history(true);
    EXPECT_EQ(session->edits().patch.graph.cables[0].gainDB, -20);

    session->drag(true);
    session->edit([&](LoopPatch3& p) { p.graph.cables[0].gainDB = -1; });
    // Closing in the middle of a drag ends it. The unfinished drag counts as the third step and
    // the depth is back at 0, so later edits are not swallowed by a drag nobody can end.
    session->close();
    EXPECT_EQ(session->edits().history.depth, 0);
    EXPECT_EQ(steps(), 3u);
}

// A target is a set of titles and a step to take, made for the pane in view. It can outlive that
// view, for instance in an open menu, so it checks again when it is used.
TEST_F(Session, UndoTargetsFollowThePane) {
    opened();
    session->edit([&](LoopPatch3& p) { p.connect(LoopSource3::input(0), mix()); });
    auto target = session->target();
    EXPECT_EQ(target.undoTitle, "Undo routing edit");
    EXPECT_EQ(target.redoTitle, "Redo routing edit");
    EXPECT_TRUE(target.canUndo);
    EXPECT_FALSE(target.canRedo);
    frame::StudioLanguage::shared().setEnglish(false);
    EXPECT_EQ(session->focusedTarget().undoTitle, "撤销路由调整");
    EXPECT_EQ(session->focusedTarget().redoTitle, "重做路由调整");
    frame::StudioLanguage::shared().setEnglish(true);

    auto canvas = session->focusedTarget();
    session->setPane(LoopSession3::Pane::playback);
    EXPECT_EQ(session->focusedTarget().undoTitle, session->playback().target().undoTitle);
    // The same target does nothing while the playback pane is shown and works once the canvas is
    // back, so the check is made at each step and not just once.
    canvas.step(false);  // chosen on the other pane: nothing
    EXPECT_EQ(session->edits().patch.graph.cables.size(), 1u);
    session->setPane(LoopSession3::Pane::canvas);
    canvas.step(false);
    EXPECT_TRUE(session->edits().patch.graph.cables.empty());

    auto redo = session->target();
    // The target must not reach into a session that is gone. `TearDown` expects the empty pointer
    // this leaves.
    session.reset();
    redo.step(true);  // the session is gone: nothing
}

TEST_F(Session, ConfiguresInputsAsOneEdit) {
    opened();
    const auto bus = mix();
    // The map gives, for each bus, the channels to wire and their gains. Channels 2 and 3 are the
    // third and fourth of "desk", AUX2 and AUX3, and both cables go in as one step.
    session->configureInputs("desk", {{bus, {{2, -1.0}, {3, 1.0}}}});
    EXPECT_EQ(steps(), 1u);
    EXPECT_EQ(session->edits().patch.graph.device, "desk");
    EXPECT_EQ(session->inputMap("desk"), (LoopChannelMap3{{bus, {{2, -1.0}, {3, 1.0}}}}));
    // Channels count from 0 in the patch and from 1 on screen, so index 2 reads "IN 3".
    EXPECT_EQ(session->sourceTitle(LoopSource3::input(2)), "IN 3 · AUX2");
    // Asking for the map that is already in place adds no step.
    session->configureInputs("desk", {{bus, {{2, -1.0}, {3, 1.0}}}});
    EXPECT_EQ(steps(), 1u);

    auto refusal = [&](const std::string& device, const LoopChannelMap3& wanted) {
        const auto patch = session->edits().patch;
        try {
            session->configureInputs(device, wanted);
        } catch (const OpusError& e) {
            EXPECT_EQ(session->edits().patch, patch);
            return e.message();
        }
        return std::string("<none>");
    };
    // "desk" has four channels, 0 to 3, so 4 is the first that does not exist.
    EXPECT_EQ(refusal("desk", {{bus, {{4, 0.0}}}}), "Interface or channel unavailable.");
    EXPECT_EQ(refusal("speakers", {{bus, {{0, 0.0}}}}), "Interface or channel unavailable.");  // not an input
    session->setPhase(LoopSession3::Phase::running);
    // Even an empty map is refused during a run, since it could take cables away.
    EXPECT_EQ(refusal("desk", {}), "Interface or channel unavailable.");
    session->setPhase(LoopSession3::Phase::idle);

    // One undo removes both cables, as they were added in a single step.
    session->history(false);
    EXPECT_TRUE(session->edits().patch.graph.cables.empty());
}

TEST_F(Session, PresetsSaveLoadAndDelete) {
    opened();
    session->edit([&](LoopPatch3& p) { p.connect(LoopSource3::input(1), mix()); });
    const auto saved = session->edits().patch;
    // Spaces and line ends around the name are cut off before it is stored.
    session->savePreset("  Podcast \n");
    EXPECT_EQ(session->presetNames(), (std::vector<std::string>{"Podcast"}));
    EXPECT_EQ(session->message(), "");
    // The name is compared after trimming, so " Podcast" is a duplicate, and a name of spaces is
    // as empty as "". All four get the same message.
    for (const char* again : {"Podcast", " Podcast", "", "   "}) {
        session->savePreset(again);
        EXPECT_EQ(session->message(), "Use a new name. Up to 32 presets are allowed.") << again;
    }
    frame::StudioLanguage::shared().setEnglish(false);
    session->savePreset("Podcast");
    EXPECT_EQ(session->message(), "名称重复或预设已满。最多 32 个。");
    frame::StudioLanguage::shared().setEnglish(true);

    // Loading is one undo step and never starts anything.
    session->newPatch();
    // Counted after the new patch. The cable and the load then add one step each, which makes the
    // 2 below.
    const auto steps0 = steps();
    session->patch(LoopSource3::input(0), mix());
    ASSERT_TRUE(session->selected());
    session->loadPreset("Podcast");
    EXPECT_EQ(session->edits().patch, saved);
    EXPECT_EQ(steps(), steps0 + 2);
    // The selected cable belonged to the patch that was replaced, so the selection goes with it.
    EXPECT_FALSE(session->selected());
    EXPECT_EQ(session->message(), "Check sources and monitoring before starting.");
    EXPECT_EQ(session->phase(), LoopSession3::Phase::idle);
    session->history(false);
    EXPECT_EQ(session->edits().patch.graph.cables.size(), 1u);
    EXPECT_EQ(session->edits().patch.graph.cables[0].source, LoopSource3::input(0));

    // A missing name and a hand-edited channel are refused and keep the patch.
    const auto current = session->edits().patch;
    session->loadPreset("Nope");
    EXPECT_EQ(session->message(), "The operation couldn't be completed.");
    auto broken = LoopPresets3::read();
    // The index is changed in the source list and in the cable alike, so the two still agree and
    // the channel itself is what the check refuses.
    broken.at("Podcast").sources[0].index = 200;
    broken.at("Podcast").graph.cables[0].source.index = 200;
    LoopPresets3::write(broken);
    session->loadPreset("Podcast");
    EXPECT_EQ(session->message(), "Check the wiring, levels and channels.");
    EXPECT_EQ(session->edits().patch, current);

    // A name given twice in the file is refused for every operation.
    const std::string patch = json::write(saved.toJson());
    {
        // Written as text because the preset map can hold a name only once. Reading it back must
        // fail and not quietly pick one of the two.
        std::ofstream(LoopPresets3::file(), std::ios::binary) << "{\"A\":" << patch << ",\"A\":" << patch << "}";
    }
    session->savePreset("B");
    EXPECT_NE(session->message().find(LoopPresets3::file().string()), std::string::npos) << session->message();
    // The list on screen stays as last read, so a file that cannot be read does not empty it.
    EXPECT_EQ(session->presetNames(), (std::vector<std::string>{"Podcast"}));

    // Deleting the last leaves an empty object.
    std::filesystem::remove(LoopPresets3::file());
    LoopPresets3::write({{"Podcast", saved}});
    session->removePreset("Podcast");
    EXPECT_TRUE(session->presetNames().empty());
    std::ifstream in(LoopPresets3::file());
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "{}");
}

TEST_F(Session, ThirtyTwoPresetsAtMost) {
    opened();
    // P0 to P31 fill the list exactly. The next new name is refused, and removing any one makes
    // room for it again.
    for (int i = 0; i < 32; ++i) session->savePreset("P" + std::to_string(i));
    EXPECT_EQ(session->presetNames().size(), 32u);
    session->savePreset("Extra");
    EXPECT_EQ(session->message(), "Use a new name. Up to 32 presets are allowed.");
    session->removePreset("P5");
    session->savePreset("Extra");
    EXPECT_EQ(session->message(), "");
    EXPECT_EQ(session->presetNames().size(), 32u);
}

TEST_F(Session, AppRoutesHoldTheCaptureLeaseAndKeepAHiddenWindowOpen) {
    app(4242, "org.example.Player", "Player");
    // Replaces the search for players with a fixed answer. It is set before the scan, which is
    // what calls it.
    session->playback().listPlayers = [] {
        return std::vector<appaudio::AppEntry3>{{"org.example.Player", "Player"}};
    };
    opened();
    session->playback().scan();
    ASSERT_TRUE(waitFor([&] { return !session->playback().scanning(); }));
    session->playback().select("org.example.Player");
    auto* rack = session->playback().selected();
    ASSERT_TRUE(rack);

    // An unusable output is refused on the mixer's line, and no lease is taken.
    rack->edit([](appaudio::PlaybackProfile3& p) { p.outputUID = "mono"; });
    session->redirect(rack);
    EXPECT_NE(session->playback().notice(), "");
    EXPECT_EQ(session->message(), "");
    EXPECT_FALSE(session->holdsCaptureLease());
    EXPECT_TRUE(session->playback().routes().empty());

    rack->edit([](appaudio::PlaybackProfile3& p) { p.outputUID = "speakers"; });
    session->redirect(rack);
    EXPECT_TRUE(session->holdsCaptureLease());
    EXPECT_TRUE(session->busy());
    // A second lease in the same folder is refused while the route holds the first one.
    EXPECT_THROW(devices::CaptureLease3(false, true, leases), OpusError);
    ASSERT_TRUE(waitFor([&] { return session->playback().states().count("org.example.Player") &&
                                     session->playback().states().at("org.example.Player") ==
                                         appaudio::PlaybackDesk3::State::playing; }));
    session->redirect(rack);  // locked while it plays
    EXPECT_EQ(session->playback().routes().size(), 1u);

    // The window goes; the route keeps playing and the workspace stays held.
    session->closeWindow();
    EXPECT_TRUE(session->ownsWorkspace());
    EXPECT_EQ(session->playback().routes().size(), 1u);
    session->playback().stop("org.example.Player");
    ASSERT_TRUE(waitFor([&] { return !session->ownsWorkspace(); }));
    EXPECT_FALSE(session->holdsCaptureLease());
    // Taking the lease again shows that it was really released, and not only reported so by the
    // session.
    EXPECT_NO_THROW(devices::CaptureLease3(false, true, leases));
    EXPECT_EQ(flockExit(leases / "workspace.lock"), 0);
}

TEST_F(Session, CloseStopsAppRoutesAndFinishesWhenIdle) {
    app(4242, "org.example.Player", "Player");
    session->playback().listPlayers = [] {
        return std::vector<appaudio::AppEntry3>{{"org.example.Player", "Player"}};
    };
    opened();
    session->playback().scan();
    ASSERT_TRUE(waitFor([&] { return !session->playback().scanning(); }));
    session->playback().select("org.example.Player");
    auto* rack = session->playback().selected();
    rack->edit([](appaudio::PlaybackProfile3& p) { p.outputUID = "speakers"; });
    // A rack that is not the selected one does nothing.
    session->playback().select("org.example.Player");
    session->redirect(nullptr);
    EXPECT_TRUE(session->playback().routes().empty());
    // A running patch that records the app, or the route's output, keeps the route from starting.
    for (const auto& source : {LoopSource3::application("org.example.Player", 1), LoopSource3::system(0),
                               LoopSource3::interface("speakers", 0)}) {
        // The new patch and the cable have to be made while idle, since wiring is refused during a
        // run.
        session->newPatch();
        session->edit([&](LoopPatch3& p) { p.connect(source, mix()); });
        session->setPhase(LoopSession3::Phase::running);
        // Clears the notice of the pass before, so that the one checked below is from this source.
        session->playback().setNotice({});
        session->redirect(rack);
        EXPECT_NE(session->playback().notice(), "") << session->label(source);
        EXPECT_TRUE(session->playback().routes().empty());
        EXPECT_FALSE(session->holdsCaptureLease());
        session->setPhase(LoopSession3::Phase::idle);
    }
    session->redirect(rack);
    ASSERT_EQ(session->playback().routes().size(), 1u);

    session->close();
    // Routes take time to stop. Until they have, the session is closing: it still owns the
    // workspace, but no edit is accepted.
    EXPECT_TRUE(session->closing());
    EXPECT_TRUE(session->ownsWorkspace());
    EXPECT_FALSE(session->readyToEdit());
    ASSERT_TRUE(waitFor([&] { return !session->ownsWorkspace(); }));
    EXPECT_TRUE(session->playback().routes().empty());
    EXPECT_FALSE(session->holdsCaptureLease());
}

TEST_F(Session, PublishedFieldsNotify) {
    QSignalSpy owns(session.get(), &LoopSession3::ownsWorkspaceChanged);
    QSignalSpy ready(session.get(), &LoopSession3::readyToEditChanged);
    QSignalSpy edits(session.get(), &LoopSession3::editsChanged);
    QSignalSpy any(session.get(), &LoopSession3::changed);
    opened();
    // One signal for one change from closed to open. The scan that ends later must not repeat it.
    EXPECT_EQ(owns.count(), 1);
    EXPECT_EQ(ready.count(), 1);
    EXPECT_TRUE(session->property("readyToEdit").toBool());
    session->edit([&](LoopPatch3& p) { p.connect(LoopSource3::input(0), mix()); });
    EXPECT_EQ(edits.count(), 1);
    EXPECT_GT(any.count(), 2);
    // The patch is published as JSON text, and reading that text back has to give the same patch.
    const auto text = session->property("patch").toString().toStdString();
    const auto value = json::parse(text);
    EXPECT_EQ(LoopPatch3::fromJson(json::In(value)), session->edits().patch);
    // All three sinks are outputs, but "mono" cannot monitor, which leaves two for the list below.
    EXPECT_EQ(session->property("outputs").toList().size(), 3);
    EXPECT_EQ(session->property("monitorOutputs").toList().size(), 2);

    // A change of the app mixer is a change of the session.
    const int before = any.count();
    session->playback().setNotice("x");
    EXPECT_GT(any.count(), before);
}

// With no route playing there is nothing to wait for, so the lock is free as soon as `closeWindow`
// returns. `reveal` then opens the session anew and does not only show the window.
TEST_F(Session, ClosingAnIdleWindowReleasesAtOnceAndShowingItReopens) {
    opened();
    session->closeWindow();
    EXPECT_FALSE(session->ownsWorkspace());
    EXPECT_TRUE(session->windowHidden());
    EXPECT_EQ(flockExit(leases / "workspace.lock"), 0);
    session->reveal();
    EXPECT_TRUE(session->ownsWorkspace());
    EXPECT_FALSE(session->windowHidden());
    EXPECT_FALSE(session->closing());
    EXPECT_TRUE(session->readyToEdit());
}

TEST_F(Session, ALiveWiringEditReadsTheGenericTextInChinese) {
    opened();
    frame::StudioLanguage::shared().setEnglish(false);
    session->setPhase(LoopSession3::Phase::running);
    session->edit([&](LoopPatch3& p) { p.connect(LoopSource3::input(1), mix()); });
    EXPECT_EQ(session->message(), "操作无法完成。");
}

TEST(SessionBudget, WhatTheProjectLeavesAtMostTheCap) {
    platform::MemoryDefaults prefs;
    // Without a project there is nothing to subtract, so the budget is the full cap.
    EXPECT_EQ(LoopSession3(prefs, fs::temp_directory_path()).budget(), 100'663'296);

    desk::testing::FakeDeskServices3 fakes;
    struct Case {
        std::size_t embedded;
        std::int64_t budget;
    };
    // The budget is 188,743,680 less the embedded bytes, at most 100,663,296. With 88,080,384
    // embedded the remainder is exactly the cap; with 100,000,000 it is 88,743,680; with the whole
    // amount it is 0.
    const Case cases[] = {{0, 100'663'296}, {88'080'384, 100'663'296}, {100'000'000, 88'743'680},
                          {188'743'680, 0}};
    for (const auto& c : cases) {
        document::Opus opus;
        opus.impulses = {Bytes(std::string(c.embedded, '\0')), Bytes()};
        // The session is given the address of this desk, so the desk is declared first and
        // destroyed last.
        desk::Desk3 desk(opus.checked(), fakes.services());
        LoopSession3 session(prefs, fs::temp_directory_path(), &desk);
        EXPECT_EQ(session.budget(), c.budget) << c.embedded;
    }
}
