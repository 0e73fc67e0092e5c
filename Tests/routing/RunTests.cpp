// Routing runs and their takes over the fake audio layer (interface captures, app captures and the
// virtual bus), the real leases in a folder of the test's own and a real desk over a vault: the start
// refusals, the start sequence, the poll, the teardown into takes, export records and insertion.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/HostTime.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "desk/fake/EditGroupSeam.h"
#include "document/Opus.h"
#include "engine/Bounce3.h"
#include "frame/StudioLanguage.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/audio/fake/FakeInput.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopInsert3.h"
#include "routing/LoopMixer3.h"
#include "routing/LoopSession3.h"
#include "routing/fake/FakeLoopPermission3.h"
#include "support/ProjectDesk.h"
#include "support/RoutingGraph.h"
#include "support/Tools.h"

using namespace quillmar;
using namespace quillmar::routing;
namespace fs = std::filesystem;
using quillmar::testing::TempFolder;

namespace {

using quillmar::test::waitFor;

// Drives LoopSession3 through whole runs, from opening and cabling to takes that are exported,
// inserted or discarded, with fake streams in place of sound hardware. A run goes from idle
// through starting, running and stopping back to idle on the Qt event loop, so tests wait for a
// state with waitFor or let time pass with settle. Audio enters as blocks stamped with host time,
// and the tests compare the takes, levels or bus output with what was delivered. The Insert tests
// leave the session out and hand made-up takes straight to insertRoutes. Both fixtures switch the
// interface to English and back, because messages are compared as text.
void settle(int ms) { quillmar::testing::spin({}, std::chrono::milliseconds(ms)); }

// Skips the 44-byte header, then 4 bytes a frame and 2 a side: frame 10, side 1 is at byte 44 + 40
// + 2 = 86. The position is not checked, so the caller must stay within the take's frames. memcpy
// avoids reading through a pointer that may not be aligned.
std::int16_t sample(const Bytes& wav, std::int64_t frame, int side) {
    std::int16_t s;
    std::memcpy(&s, wav.data() + 44 + 4 * frame + 2 * side, 2);
    return s;
}

// A take of `frames` frames of silence that says it lasts `seconds`.
LoopTake3 take(const std::string& name, double seconds, std::int64_t frames = 4'800) {
    // The audio data and the stated length are independent. The default 4,800 frames are 0.1 s of
    // stereo, 19,200 bytes, even when the take claims 4 s, so a test of length limits needs no
    // long recording.
    std::string wav = engine::Bounce3::wavHeader(frames, 48'000, 16).string();
    wav.append(std::size_t(frames) * 4, '\0');
    return {Uuid::make(), name, Bytes(std::move(wav)), seconds};
}

struct Run : ::testing::Test, test::CaptureRoutingGraph {
    platform::MemoryDefaults prefs;
    TempFolder files;
    test::ProjectDesk project;
    // An alias of the project's own pointer, so resetting it in TearDown lets go of the project's
    // desk too.
    std::shared_ptr<desk::Desk3>& desk = project.desk;
    std::unique_ptr<LoopSession3> session;
    // Points into the fake that the session owns, so it is valid only as long as the session made
    // last by make().
    FakeLoopPermission3* permission = nullptr;

    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        // The channel order gives the input numbers: input(2) is AUX2. The node name "desk" is
        // what tests put into graph.device.
        device(1, "desk", "Desk", "Audio/Source", {"FL", "FR", "AUX2", "AUX3"});
        device(2, "speakers", "Speakers", "Audio/Sink", {"FL", "FR"});
        virtualBus(48'000);
        graph.defaultSink = "speakers";
        publish();

        // A fatal failure inside a helper returns from that helper alone. The wrapper makes SetUp
        // stop as well, instead of going on to make a session without a project.
        ASSERT_NO_FATAL_FAILURE(project.install());  // 30 s
        session = make();
    }
    // The session goes first, while the desk it may have worked with still exists.
    void TearDown() override {
        session.reset();
        desk.reset();
        frame::StudioLanguage::shared().setEnglish(false);
    }

    // Sessions made here share the same preferences and leases, so two of them compete for one
    // workspace as two windows would. A second call moves permission to the newer session's fake.
    std::unique_ptr<LoopSession3> make() {
        auto s = std::make_unique<LoopSession3>(prefs, leases);
        auto fake = std::make_unique<FakeLoopPermission3>();
        permission = fake.get();
        s->setPermission(std::move(fake));
        return s;
    }
    // The output list is filled by the event loop some time after open() returns, so tests that
    // choose an output must not run before it is there.
    void opened() {
        session->open();
        ASSERT_TRUE(session->ownsWorkspace()) << session->message();
        ASSERT_TRUE(waitFor([&] { return !session->outputs().empty(); }));
    }
    Uuid mix() const { return session->edits().patch.graph.buses[0].id; }
    void cable(const LoopSource3& source) {
        session->edit([&](LoopPatch3& p) { p.connect(source, p.graph.buses[0].id); });
    }
    bool running() {
        return waitFor([&] { return session->phase() == LoopSession3::Phase::running; });
    }
    // This holds at once if a run never began, so a test that depends on a run has to check first
    // that the session left idle.
    bool idle() {
        return waitFor([&] { return session->phase() == LoopSession3::Phase::idle; });
    }
    // Half scale on the left, a quarter on the right, stamped now.
    bool deliver(platform::FakeAppCaptureStream& stream, std::size_t frames = 24'000) {
        // The default 24,000 frames are half a second at 48 kHz.
        return stream.deliver(platform::interleavedBlock(std::vector<float>(frames, 0.5f),
                                                         std::vector<float>(frames, 0.25f),
                                                         std::int64_t(hostTime())));
    }
};

}  // namespace

TEST_F(Run, RecordsAnAppIntoATakeAndReleasesTheLease) {
    opened();
    liveApp("org.example.Player", "Player");
    cable(LoopSource3::application("org.example.Player", 0));
    cable(LoopSource3::application("org.example.Player", 1));
    std::vector<LoopSession3::Phase> phases;
    QObject::connect(session.get(), &LoopSession3::phaseChanged, [&] { phases.push_back(session->phase()); });

    session->start(nullptr, std::nullopt);
    // start() returns with the lease already held, but the streams open later on the event loop.
    // There is no selection because no desk was given.
    EXPECT_EQ(session->phase(), LoopSession3::Phase::starting);
    EXPECT_TRUE(session->holdsCaptureLease());
    EXPECT_FALSE(session->selection());
    ASSERT_TRUE(running()) << session->message();
    EXPECT_EQ(permission->requests(), 0);  // no interface channel, no question
    // Two cables from the two sides of one app share a single capture.
    ASSERT_EQ(audio->outputs.appCaptures().size(), 1u);
    EXPECT_TRUE(session->pollTimer().isActive());
    EXPECT_EQ(session->pollTimer().interval(), 65);
    EXPECT_EQ(session->pollTimer().timerType(), Qt::PreciseTimer);

    ASSERT_TRUE(deliver(*audio->outputs.appCaptures()[0]));
    // The first poll that has mixed the block shows its level.
    EXPECT_TRUE(waitFor([&] { return session->levels().size() == 1 && session->levels()[0] > 0.4f; }));
    EXPECT_TRUE(waitFor([&] { return session->elapsed() > 0.2; }));
    ASSERT_EQ(session->levels().size(), 1u);
    // Lengthens the run so that the take passes 0.4 s and its middle falls inside the half second
    // of sound. A take of 0.6 s has its middle at frame 14,400 of the 24,000 delivered.
    settle(400);

    session->stop("");
    EXPECT_EQ(session->phase(), LoopSession3::Phase::stopping);
    ASSERT_TRUE(idle());
    EXPECT_FALSE(session->pollTimer().isActive());
    // Each change of phase is signalled once and in this order; a repeated signal would lengthen
    // the list.
    EXPECT_EQ(phases, (std::vector<LoopSession3::Phase>{LoopSession3::Phase::starting, LoopSession3::Phase::running,
                                                       LoopSession3::Phase::stopping, LoopSession3::Phase::idle}));
    EXPECT_TRUE(audio->outputs.appCaptures().empty());
    EXPECT_TRUE(session->streams().empty());
    EXPECT_FALSE(session->holdsCaptureLease());
    EXPECT_TRUE(session->levels().empty());
    EXPECT_EQ(session->message(), "");

    ASSERT_EQ(session->takes().size(), 1u);
    const auto& t = session->takes()[0];
    EXPECT_EQ(t.name, "Mix");
    EXPECT_GT(t.duration, 0.4);
    // Side 0 pans hard left and side 1 hard right, each at full gain.
    const auto middle = std::int64_t(t.duration * 48'000 / 2);
    // Half of full scale is 32,767 × 0.5 = 16,383.5 and a quarter is 8,191.75; two steps of
    // tolerance cover the rounding.
    EXPECT_NEAR(sample(t.wav, middle, 0), 16'384, 2);
    EXPECT_NEAR(sample(t.wav, middle, 1), 8'192, 2);
    EXPECT_EQ(session->property("takes").toList().size(), 1);
}

TEST_F(Run, CapturesAppsInIdOrderOrTheWholeSystemOnce) {
    opened();
    const auto zeta = liveApp("org.example.Zeta", "Zeta");
    const auto alpha = liveApp("org.example.Alpha", "Alpha");
    cable(LoopSource3::application("org.example.Zeta", 0));
    cable(LoopSource3::application("org.example.Alpha", 0));
    session->start(nullptr, std::nullopt);
    ASSERT_TRUE(running()) << session->message();
    auto captures = audio->outputs.appCaptures();
    ASSERT_EQ(captures.size(), 2u);
    // A capture can be running before it follows any node, so the lists are waited for and
    // compared afterwards.
    EXPECT_TRUE(waitFor([&] { return !captures[0]->followed().empty() && !captures[1]->followed().empty(); }));
    // Zeta was started and cabled first, yet Alpha is captured first: the order comes from the app
    // ids, not from the cables.
    EXPECT_EQ(captures[0]->followed(), std::vector<std::uint32_t>{alpha});
    EXPECT_EQ(captures[1]->followed(), std::vector<std::uint32_t>{zeta});
    session->stop("");
    ASSERT_TRUE(idle());
    // Takes held after a run close the patch to edits, so they have to go before the sources can
    // be changed.
    session->discard();

    session->removeSources({LoopSource3::application("org.example.Zeta", 0),
                            LoopSource3::application("org.example.Alpha", 0)});
    cable(LoopSource3::system(0));
    ASSERT_TRUE(session->edits().patch.wholeSystem()) << session->message();
    session->start(nullptr, std::nullopt);
    ASSERT_TRUE(running()) << session->message();
    // Two apps are still running, but a whole-system patch needs one capture and not one for each
    // app.
    EXPECT_EQ(audio->outputs.appCaptures().size(), 1u);
    EXPECT_EQ(session->streams().size(), 1u);
    session->stop("");
    ASSERT_TRUE(idle());
}

TEST_F(Run, RefusalsLeaveTheSessionIdle) {
    opened();
    liveApp("org.example.Player", "Player");
    cable(LoopSource3::application("org.example.Player", 0));

    // Seven recording buses against the project's tracks: 89 + 7 fits, 90 + 7 does not.
    session->edit([](LoopPatch3& p) {
        for (int i = 0; i < 6; ++i) {
            p.graph.buses.push_back(LoopBus3::make("Bus " + std::to_string(i)));
            p.connect(LoopSource3::application("org.example.Player", 0), p.graph.buses.back().id);
        }
    });
    ASSERT_EQ(session->edits().patch.recordings(), 7) << session->message();
    // Sets the number of tracks and gives every part a fresh id, so no two tracks share one after
    // the resize.
    auto withTracks = [&](int n) {
        document::Opus score = desk->session().current().score;
        score.parts.edit().resize(std::size_t(n));
        for (auto& part : score.parts.edit()) part.id = Uuid::make();
        desk->install(score.checked(), document::StudioAction3::project);
        ASSERT_EQ(desk->error(), "");
    };
    // A project takes 96 tracks at most. 90 + 7 recording buses make 97 and are refused before
    // anything starts; 89 + 7 make exactly 96.
    withTracks(90);
    session->start(desk.get(), std::nullopt);
    EXPECT_EQ(session->phase(), LoopSession3::Phase::idle);
    EXPECT_EQ(session->message(), "Not enough tracks available.");
    EXPECT_FALSE(session->holdsCaptureLease());
    withTracks(89);
    session->start(desk.get(), std::nullopt);
    EXPECT_EQ(session->phase(), LoopSession3::Phase::starting) << session->message();
    session->stop("");
    ASSERT_TRUE(idle());
    EXPECT_TRUE(session->takes().empty());  // stopped while starting

    // A publication without the receiving app running.
    LoopPublish3 publication{mix(), "org.example.Missing"};
    session->start(nullptr, publication);
    // The receiving app is checked inside start(), so the refusal is there when the call returns
    // and no bus is left marked as shared.
    EXPECT_EQ(session->message(), "Check the virtual device and receiving app, then refresh.");
    EXPECT_EQ(session->phase(), LoopSession3::Phase::idle);
    EXPECT_FALSE(session->sharedBus());

    // The patch checks refuse an app that is not running.
    cable(LoopSource3::application("org.example.Gone", 0));
    session->start(nullptr, std::nullopt);
    EXPECT_EQ(session->phase(), LoopSession3::Phase::idle);
    EXPECT_FALSE(session->message().empty());

    // A closed session does nothing and keeps its message.
    session->removeSources({LoopSource3::application("org.example.Gone", 0)});
    session->close();
    session->start(nullptr, std::nullopt);
    EXPECT_EQ(session->phase(), LoopSession3::Phase::idle);
}

TEST_F(Run, ASecondSessionCannotStartBesideTheFirst) {
    opened();
    auto other = make();
    other->open();
    // The first session holds the workspace. The second one opens with a message to show, and its
    // start() has no effect.
    EXPECT_FALSE(other->ownsWorkspace());
    EXPECT_FALSE(other->message().empty());
    other->start(nullptr, std::nullopt);
    EXPECT_EQ(other->phase(), LoopSession3::Phase::idle);
}

TEST_F(Run, RefusedMicrophoneAccessEndsTheRunWithItsMessage) {
    opened();
    session->edit([](LoopPatch3& p) { p.graph.device = "desk"; });
    cable(LoopSource3::input(2));
    permission->setGranted(false);
    session->start(nullptr, std::nullopt);
    // Unlike the refusals made inside start(), this one passes through starting, because the
    // answer arrives on a later turn of the event loop.
    ASSERT_EQ(session->phase(), LoopSession3::Phase::starting) << session->message();
    ASSERT_TRUE(idle());
    EXPECT_EQ(permission->requests(), 1);
    EXPECT_EQ(session->message(), "Allow microphone access in System Settings.");
    EXPECT_TRUE(session->takes().empty());
    EXPECT_FALSE(session->holdsCaptureLease());
    // No interface stream is left open after a refusal.
    EXPECT_TRUE(audio->inputs().empty());
}

TEST_F(Run, RecordsAnInterfaceChannelAndMonitorsIt) {
    opened();
    session->edit([](LoopPatch3& p) { p.graph.device = "desk"; });
    cable(LoopSource3::input(2));
    session->setMonitor(mix(), "speakers");
    ASSERT_TRUE(session->edits().patch.monitored());
    session->start(nullptr, std::nullopt);
    ASSERT_TRUE(running()) << session->message();
    ASSERT_EQ(audio->inputs().size(), 1u);
    EXPECT_EQ(audio->inputs()[0]->target(), "desk");
    EXPECT_TRUE(session->hardware().monitoring());

    // 0.5 s of 0.5 on AUX2.
    std::vector<std::vector<float>> memory(4, std::vector<float>(24'000, 0.0f));
    // The other three channels stay silent, so the sound in the take can only have come from the
    // cabled one.
    std::fill(memory[2].begin(), memory[2].end(), 0.5f);
    std::vector<platform::AudioPlane> planes;
    // A plane holds a pointer and sizes in bytes: 24,000 floats are 96,000 bytes. The planes point
    // into memory, which must stay alive and unresized until the block is delivered.
    for (auto& m : memory) planes.push_back({m.data(), m.size() * 4, m.size() * 4});
    platform::AudioBlock block{24'000, planes.data(), planes.size(), std::int64_t(hostTime())};
    audio->inputs()[0]->deliverRaw(block);
    // Longer than the block's half second, so that the run covers all of it before the stop.
    settle(700);
    session->stop("");
    ASSERT_TRUE(idle());
    EXPECT_FALSE(session->hardware().started());
    ASSERT_EQ(session->takes().size(), 1u);
    const auto& t = session->takes()[0];
    // Where the block lies in the take depends on how long the machine took around it: its middle is
    // found from its first frame.
    const auto frames = std::int64_t(t.wav.size() - 44) / 4;
    std::int64_t first = 0;
    while (first < frames && sample(t.wav, first, 0) == 0) ++first;
    // Guards the reads below: without it, a block cut off by the end of the take would put the
    // middle sample outside the data.
    ASSERT_LE(first + 24'000, frames) << "the block is not in the take whole";
    const std::int64_t middle = first + 12'000;
    // A centred cable: -3.01 dB on each side.
    EXPECT_NEAR(sample(t.wav, middle, 0), std::llround(32'767 * 0.5 * std::sqrt(0.5)), 3);
    EXPECT_NEAR(sample(t.wav, middle, 1), std::llround(32'767 * 0.5 * std::sqrt(0.5)), 3);
}

TEST_F(Run, ABrokenCaptureEndsTheRunOnceAndKeepsItsTakes) {
    opened();
    liveApp("org.example.Player", "Player");
    cable(LoopSource3::application("org.example.Player", 0));
    session->start(nullptr, std::nullopt);
    ASSERT_TRUE(running()) << session->message();
    ASSERT_TRUE(deliver(*audio->outputs.appCaptures()[0]));
    settle(600);
    int messages = 0;
    // Connected just before the break, so it counts the messages of the ending alone. One broken
    // capture must give one message, even if more than one poll sees it.
    QObject::connect(session.get(), &LoopSession3::messageChanged, [&] { ++messages; });
    audio->outputs.appCaptures()[0]->breakStream();
    ASSERT_TRUE(waitFor([&] { return session->phase() != LoopSession3::Phase::running; }));
    ASSERT_TRUE(idle());
    EXPECT_FALSE(session->message().empty());
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(session->takes().size(), 1u);
}

TEST_F(Run, PublishesABusOnTheVirtualBusDuringTheRun) {
    opened();
    // The virtual bus is found through the published graph after opening, and a publication cannot
    // start without it.
    ASSERT_TRUE(waitFor([&] { return session->busInstalled(); }));
    liveApp("org.example.Player", "Player");
    liveApp("org.example.Call", "Call");
    cable(LoopSource3::application("org.example.Player", 0));
    const LoopPublish3 publication{mix(), "org.example.Call"};
    session->start(nullptr, publication);
    // The shared bus is set as soon as start() returns, ahead of the publisher itself, and is
    // cleared again once the run is over.
    EXPECT_EQ(session->sharedBus(), mix());
    ASSERT_TRUE(running()) << session->message();
    EXPECT_TRUE(session->publisher().running());
    session->stop("");
    ASSERT_TRUE(idle());
    EXPECT_FALSE(session->publisher().running());
    EXPECT_FALSE(session->sharedBus());
}

// What another program records from the bus is read by when each block is heard, as the monitor is: a
// block due half a second after the input came in carries the input of half a second later, whenever
// its callback happens to run.
TEST_F(Run, ThePublishedBusIsReadByWhenItsBlockIsHeard) {
    opened();
    ASSERT_TRUE(waitFor([&] { return session->busInstalled(); }));
    liveApp("org.example.Player", "Player");
    liveApp("org.example.Call", "Call");
    cable(LoopSource3::application("org.example.Player", 0));
    session->start(nullptr, LoopPublish3{mix(), "org.example.Call"});
    ASSERT_TRUE(running()) << session->message();
    platform::FakeOutputStream* bus = nullptr;
    // Other output streams may be open as well, so the one for the bus is picked by its target
    // node.
    for (auto* s : audio->outputs.streams())
        if (s->target() == platform::virtualBusNode) bus = s;
    ASSERT_TRUE(bus) << "no stream plays into the bus";

    std::vector<float> ramp(48'000);
    // A rising ramp gives every frame its own value, so the level that comes out tells which
    // moment of the input was played. Frame 24,000 has the value 0.2.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.4f * float(i) / float(ramp.size());
    const auto came = std::int64_t(hostTime());
    ASSERT_TRUE(audio->outputs.appCaptures()[0]->deliver(
        platform::interleavedBlock(ramp, std::vector<float>(ramp.size(), 0.0f), came)));
    settle(300);
    // Turns the mixer's lag from frames into nanoseconds. Multiplying before dividing keeps the
    // integer result exact: a lag of 4,800 frames at 48,000 would give 100,000,000 ns.
    const std::int64_t lag = LoopMixer3::lagFrames * 1'000'000'000 / LoopMixer3::rate;
    const std::int64_t heard = came + lag + 500'000'000;
    // Asks for 256 stereo frames due at the chosen moment. The last one must be ramp frame 24,000
    // + 255, so the whole block has to be continuous and not only begin in the right place.
    const auto planes = bus->pullAt(256, 2, 256 * 4, heard, heard);
    ASSERT_EQ(planes[0].size(), 256u);
    // A frame either way for the clock's rounding.
    const float step = 0.4f / float(ramp.size());
    EXPECT_NEAR(planes[0][0], ramp[24'000], 2 * step) << "the bus plays the input of another moment";
    EXPECT_NEAR(planes[0][255], ramp[24'255], 2 * step);
    session->stop("");
    ASSERT_TRUE(idle());
}

TEST_F(Run, AFullRecordingEndsTheRunAndKeepsItsTake) {
    opened();
    liveApp("org.example.Player", "Player");
    cable(LoopSource3::application("org.example.Player", 0));
    // At 96 beats a minute a beat lasts 0.625 s, so beat 47.6 is at 29.75 s of 30.
    desk->seek(47.6);  // 0.25 s before the project's end
    session->start(desk.get(), std::nullopt);
    ASSERT_TRUE(running()) << session->message();
    ASSERT_TRUE(deliver(*audio->outputs.appCaptures()[0]));
    // Nothing calls stop() here: the run ends itself when the room is used up. That is no fault,
    // so the message stays empty, and the half-second block is cut to the 0.25 s that fit.
    ASSERT_TRUE(idle());
    EXPECT_EQ(session->message(), "");
    ASSERT_EQ(session->takes().size(), 1u);
    EXPECT_NEAR(session->takes()[0].duration, 0.25, 1e-3);
}

TEST_F(Run, AnInterfaceThatLeavesEndsTheRunOnceAndKeepsItsTake) {
    opened();
    session->edit([](LoopPatch3& p) { p.graph.device = "desk"; });
    cable(LoopSource3::input(0));
    session->start(nullptr, std::nullopt);
    ASSERT_TRUE(running()) << session->message();
    // 12,000 frames are 0.25 s, which the 400 ms of settling below outlasts, so the sound is in
    // the run before the interface goes.
    std::vector<std::vector<float>> memory(4, std::vector<float>(12'000, 0.25f));
    std::vector<platform::AudioPlane> planes;
    for (auto& m : memory) planes.push_back({m.data(), m.size() * 4, m.size() * 4});
    platform::AudioBlock block{12'000, planes.data(), planes.size(), std::int64_t(hostTime())};
    audio->inputs()[0]->deliverRaw(block);
    settle(400);
    int messages = 0;
    QObject::connect(session.get(), &LoopSession3::messageChanged, [&] { ++messages; });
    audio->inputs()[0]->drop();
    ASSERT_TRUE(waitFor([&] { return session->phase() != LoopSession3::Phase::running; }));
    ASSERT_TRUE(idle());
    EXPECT_EQ(session->message(), "Audio routing was interrupted. Check the input and headphones before reconnecting.");
    // The ending has one cause and reports it once, and what was recorded up to then is kept as a
    // take.
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(session->takes().size(), 1u);
}

TEST_F(Run, ClosingTheWindowStopsTheRunAndThenCloses) {
    opened();
    liveApp("org.example.Player", "Player");
    cable(LoopSource3::application("org.example.Player", 0));
    session->start(nullptr, std::nullopt);
    ASSERT_TRUE(running()) << session->message();
    session->closeWindow();
    // Closing in the middle of a run takes two steps: the run is torn down first, and the
    // workspace is given up some time after idle, hence the second wait.
    ASSERT_TRUE(idle());
    EXPECT_TRUE(waitFor([&] { return !session->ownsWorkspace(); }));
    EXPECT_FALSE(session->holdsCaptureLease());
}

TEST_F(Run, StopOutsideARunAndAStopWhileStoppingChangeNothing) {
    opened();
    session->stop("ignored");
    EXPECT_EQ(session->message(), "");
    liveApp("org.example.Player", "Player");
    cable(LoopSource3::application("org.example.Player", 0));
    session->start(nullptr, std::nullopt);
    ASSERT_TRUE(running());
    session->stop("first");
    // A run that is already stopping keeps its first reason, which becomes the message once it is
    // idle.
    session->stop("second");
    ASSERT_TRUE(idle());
    EXPECT_EQ(session->message(), "first");
}

TEST_F(Run, TakeLengthLimits) {
    opened();
    // 25,165,813 frames of 4 bytes and a 44-byte header come to exactly 96 MiB, and at 48,000
    // frames a second they last this long.
    EXPECT_DOUBLE_EQ(session->seconds(nullptr), 524.2877708333333);
    session->edit([](LoopPatch3& p) { p.graph.buses.push_back(LoopBus3::make("Second")); });
    // Two recording buses share that size, 48 MiB each. Each take has its own header, so
    // 12,582,901 frames fit, slightly fewer than half.
    EXPECT_DOUBLE_EQ(session->seconds(nullptr), 262.14377083333335);
    session->edit([](LoopPatch3& p) {
        for (auto& b : p.graph.buses) b.record = false;
    });
    // With no bus recording, the size of the takes sets no limit and a fixed one applies.
    EXPECT_EQ(session->seconds(nullptr), 900);
    session->edit([](LoopPatch3& p) { p.graph.buses[0].record = true; });
    // With a desk, the bars after the playhead: 30 s less 10 beats at 96.
    desk->seek(10);
    // Beat 10 is at 6.25 s, which leaves 23.75 s. That is less than the size allows, and the
    // smaller limit counts.
    EXPECT_NEAR(session->seconds(desk.get()), 30 - 6.25, 1e-9);
    // Beat 48 is the end of the project at 30 s, so practically no time is left.
    desk->seek(48);
    EXPECT_LT(session->seconds(desk.get()), 0.01);
}

TEST_F(Run, HeldTakesCloseTheEditGateUntilReleased) {
    opened();
    liveApp("org.example.Player", "Player");
    cable(LoopSource3::application("org.example.Player", 0));
    session->start(nullptr, std::nullopt);
    ASSERT_TRUE(running());
    ASSERT_TRUE(deliver(*audio->outputs.appCaptures()[0]));
    settle(600);
    session->stop("");
    ASSERT_TRUE(idle());
    ASSERT_EQ(session->takes().size(), 1u);
    EXPECT_FALSE(session->readyToEdit());
    // Holding takes is a state of its own: nothing is under way, yet the patch may not change.
    EXPECT_FALSE(session->busy());
    const auto before = session->edits().patch;
    // The calls from here to discard() are all turned away without an error, so the patch,
    // presets, phase, monitor and app list stay as they were.
    session->newPatch();
    session->savePreset("Held");
    EXPECT_EQ(session->edits().patch, before);
    EXPECT_TRUE(session->presetNames().empty());
    session->start(nullptr, std::nullopt);
    EXPECT_EQ(session->phase(), LoopSession3::Phase::idle);
    session->setMonitor(mix(), "speakers");
    EXPECT_FALSE(session->edits().patch.monitored());
    liveApp("org.example.Other", "Other");
    session->listApps();
    // The second app is already running, but the list is not refreshed until the takes are gone.
    EXPECT_EQ(session->apps().size(), 1u);
    session->discard();
    EXPECT_TRUE(session->takes().empty());
    EXPECT_TRUE(session->readyToEdit());
    session->listApps();
    EXPECT_EQ(session->apps().size(), 2u);
}

TEST_F(Run, ExportRecordsAndTheCheckOfExportedFiles) {
    opened();
    // Never part of a run, so the session does not hold it; it is used further down.
    const LoopTake3 a = take("A", 0.1);
    // Two buses, two takes.
    liveApp("org.example.Player", "Player");
    session->edit([](LoopPatch3& p) {
        p.graph.buses.push_back(LoopBus3::make("B"));
        p.connect(LoopSource3::application("org.example.Player", 0), p.graph.buses[0].id);
        p.connect(LoopSource3::application("org.example.Player", 0), p.graph.buses[1].id);
    });
    session->start(nullptr, std::nullopt);
    ASSERT_TRUE(running()) << session->message();
    ASSERT_TRUE(deliver(*audio->outputs.appCaptures()[0]));
    settle(600);
    session->stop("");
    ASSERT_TRUE(idle());
    ASSERT_EQ(session->takes().size(), 2u);
    const LoopTake3 first = session->takes()[0], second = session->takes()[1];
    EXPECT_FALSE(session->allTakesSaved());
    // The clock keeps the run's length while its takes wait.
    EXPECT_GT(session->elapsed(), 0.2);

    const fs::path one = files.path() / "one.wav", two = files.path() / "two.wav";
    session->exportTake(first, one);
    EXPECT_EQ(session->message(), "one.wav");
    EXPECT_FALSE(session->allTakesSaved());
    // The other take to the same file: only it keeps the record.
    session->exportTake(second, one);
    // The second export replaced the first take's data in that file. A record left for the first
    // take would claim a copy that no longer exists.
    EXPECT_EQ(session->savedTakes().size(), 1u);
    EXPECT_EQ(session->savedTakes().count(second.id), 1u);
    session->exportTake(first, two);
    EXPECT_TRUE(session->allTakesSaved());
    // A take no longer held: written and named, not recorded.
    const fs::path three = files.path() / "three.wav";
    session->exportTake(a, three);
    EXPECT_TRUE(fs::exists(three));
    EXPECT_EQ(session->message(), "three.wav");
    EXPECT_EQ(session->savedTakes().size(), 2u);
    // An unwritable folder: the write's error, no record.
    EXPECT_THROW(session->exportTake(first, files.path() / "missing" / "x.wav"), Failure);

    // The save dialog's completion: its error goes to the message; a location records.
    session->exported(QString::fromStdString(first.id.text()), {}, "Disk full");
    EXPECT_EQ(session->message(), "Disk full");
    EXPECT_EQ(session->exportName(QString::fromStdString(first.id.text())), "Mix.wav");
    EXPECT_EQ(session->exportFile(QString::fromStdString(first.id.text())).format, desk::ExportFile3::Format::wav);
    EXPECT_EQ(session->exportFile(QString::fromStdString(first.id.text())).data, first.wav);

    // A deleted file keeps the takes and the other record.
    fs::remove(two);
    session->finishSavedTakes();
    // The files are checked in the background, so the call returns while the check is still
    // running.
    EXPECT_TRUE(session->checkingExports());
    session->finishSavedTakes();  // while a check runs: nothing
    ASSERT_TRUE(waitFor([&] { return !session->checkingExports(); }));
    // One missing file keeps both takes, since takes are let go together. Only the record of the
    // deleted file is dropped, so the other take need not be exported again.
    EXPECT_EQ(session->takes().size(), 2u);
    EXPECT_EQ(session->savedTakes().size(), 1u);
    EXPECT_EQ(session->message(), "An exported file moved or changed. Export it again.");
    // Re-exported through the dialog: every file checks out and the takes go.
    writeTake(first, two);
    session->exported(QString::fromStdString(first.id.text()), QUrl::fromLocalFile(QString::fromStdString(two.string())),
                      {});
    EXPECT_EQ(session->message(), "two.wav");
    EXPECT_TRUE(session->allTakesSaved());
    session->finishSavedTakes();
    ASSERT_TRUE(waitFor([&] { return session->takes().empty(); }));
    EXPECT_TRUE(session->savedTakes().empty());
    // Letting the takes go clears the session's records but leaves the exported files in place.
    EXPECT_TRUE(fs::exists(one));
    EXPECT_TRUE(session->readyToEdit());
    EXPECT_EQ(session->elapsed(), 0) << "the clock of the next run starts afresh";
}

TEST_F(Run, InsertsTheTakesOfARunAtTheSelectionInOneStep) {
    opened();
    liveApp("org.example.Player", "Player");
    cable(LoopSource3::application("org.example.Player", 0));
    desk->seek(8);
    session->start(desk.get(), std::nullopt);
    ASSERT_TRUE(session->selection());
    // The place for the insertion is taken from the playhead when the run starts, not when the
    // takes are inserted.
    EXPECT_EQ(session->selection()->at, 8);
    ASSERT_TRUE(running()) << session->message();
    ASSERT_TRUE(deliver(*audio->outputs.appCaptures()[0]));
    settle(600);
    session->stop("");
    ASSERT_TRUE(idle());
    ASSERT_EQ(session->takes().size(), 1u);

    const auto before = desk->session().current().score;
    // Without a desk nothing is inserted and the takes stay, so the next call can still succeed.
    EXPECT_FALSE(session->insert(nullptr));
    ASSERT_TRUE(session->insert(desk.get())) << session->message();
    EXPECT_TRUE(session->takes().empty());
    EXPECT_FALSE(session->selection());
    const auto& now = desk->session().current().score;
    ASSERT_EQ(now.parts->size(), before.parts->size() + 1);
    EXPECT_EQ(desk->tab(), 4);
    // A single undo brings back the whole earlier score, so the insertion was one step of the
    // history.
    desk->history(false);
    EXPECT_EQ(desk->session().current().score, before);
    // Nothing left to insert.
    EXPECT_FALSE(session->insert(desk.get()));
}

TEST_F(Run, AnInsertIntoAChangedProjectKeepsTheTakes) {
    opened();
    liveApp("org.example.Player", "Player");
    cable(LoopSource3::application("org.example.Player", 0));
    session->start(desk.get(), std::nullopt);
    ASSERT_TRUE(running()) << session->message();
    ASSERT_TRUE(deliver(*audio->outputs.appCaptures()[0]));
    settle(600);
    session->stop("");
    ASSERT_TRUE(idle());
    // Moves the playhead away from where it stood at the start, so the stored selection no longer
    // matches the desk.
    desk->seek(3);
    const auto before = desk->session().current().score;
    EXPECT_FALSE(session->insert(desk.get()));
    EXPECT_EQ(session->message(), "Project or selection changed. Reopen Recording.");
    // A refused insertion must not cost the recording: the takes stay and can still be exported.
    EXPECT_EQ(session->takes().size(), 1u);
    EXPECT_EQ(desk->session().current().score, before);
}

// ---- Inserting takes into a desk ----

struct Insert : ::testing::Test {
    test::ProjectDesk project;
    std::shared_ptr<desk::Desk3>& desk = project.desk;

    void SetUp() override {
        Lang::setEnglish(true);
        // The project begins with three tracks, so inserted ones are found from index 3 on. Its 30
        // s are 48 beats at 96.
        ASSERT_NO_FATAL_FAILURE(project.install(12, 3));  // 30 s
    }
    void TearDown() override { Lang::setEnglish(false); }

    // Gives the message of a refused insertion, or an empty string when it went through. The
    // selection is made from the desk at the call, so it matches the desk's current state. A
    // refusal must leave the score untouched, while a success stays in the desk and the next call
    // in the same test finds one more track.
    std::string refusal(const std::vector<LoopTake3>& takes) {
        const auto before = desk->session().current().score;
        try {
            insertRoutes(*desk, takes, phrase::PhraseSelection3(*desk));
        } catch (...) {
            EXPECT_EQ(desk->session().current().score, before);
            return describeFailure(std::current_exception(), true);
        }
        return "";
    }
};

TEST_F(Insert, TwoTakesBecomeTracksFourAndFiveUndoneInOneStep) {
    desk->seek(8);
    desk->setTab(1);
    const auto before = desk->session().current().score;
    const std::vector<LoopTake3> takes{take("Mix", 1.5), take("Voice", 0.5)};
    insertRoutes(*desk, takes, phrase::PhraseSelection3(*desk));
    const auto& score = desk->session().current().score;
    ASSERT_EQ(score.parts->size(), 5u);
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& part = (*score.parts)[3 + i];
        EXPECT_EQ(part.name, takes[i].name);
        EXPECT_EQ(part.instrument, 4);
        EXPECT_EQ(part.volume, 0.83);
        EXPECT_EQ(part.sendA, 0);
        EXPECT_EQ(part.tone, (std::vector<double>{0.75, 0.5, 0.5, 0.15}));
        EXPECT_EQ(part.root, 60);
        EXPECT_FALSE(part.solo);
        ASSERT_EQ(part.clips->size(), 1u);
        const auto& clip = part.clips->front();
        EXPECT_EQ(clip.name, takes[i].name);
        EXPECT_EQ(clip.audio, takes[i].wav);
        EXPECT_EQ(clip.start, 8);
        // The clip's start is in beats and its length in seconds. The length is the one the take
        // states, not one counted from its data, which here is 0.1 s long.
        EXPECT_EQ(clip.duration, takes[i].duration);
        EXPECT_EQ(clip.fadeIn, 0.005);
        EXPECT_EQ(clip.fadeOut, 0.02);
        EXPECT_EQ(clip.gain, 1);
    }
    // The first of the new tracks gets the focus, and the tab set to 1 above changes to 4.
    EXPECT_EQ(desk->session().current().focus, (*score.parts)[3].id);
    EXPECT_EQ(desk->tab(), 4);
    desk->history(false);
    EXPECT_EQ(desk->session().current().score, before);
}

TEST_F(Insert, TheRoomAfterTheSelectionAndSolo) {
    // 41.6 × 0.625 = 26. A take of exactly 4 s ends on the project's end and fits, 4.001 s does
    // not, and a length of zero is refused with the same message.
    desk->seek(41.6);  // 26 s: 4 s before the end
    EXPECT_EQ(refusal({take("Long", 4.001)}), "Add more bars at the end of the project.");
    EXPECT_EQ(refusal({take("Empty", 0)}), "Add more bars at the end of the project.");
    EXPECT_EQ(refusal({take("Fits", 4.0)}), "");

    auto score = desk->session().current().score;
    // With a track on solo, the inserted one is put on solo too; otherwise the soloed track would
    // silence it.
    score.parts.edit()[0].solo = true;
    desk->install(score.checked(), document::StudioAction3::project);
    EXPECT_EQ(refusal({take("Solo", 1.0)}), "");
    EXPECT_TRUE(desk->session().current().score.parts->back().solo);
}

TEST_F(Insert, RefusesWithoutTakesMidGestureOrWhileRendering) {
    EXPECT_EQ(refusal({}), "The operation couldn't be completed.");
    {
        // The edit group is open only within this block, so the refusals after it have other
        // causes.
        desk::testing::EditGroupSeam group(*desk);
        EXPECT_EQ(refusal({take("Mix", 1)}), "The operation couldn't be completed.");
    }
    desk->presentation().setProgress(0.5);
    EXPECT_EQ(refusal({take("Mix", 1)}), "The operation couldn't be completed.");
    // Ends the rendering state again; left in place, it would refuse the insertions below for the
    // wrong reason.
    desk->presentation().setProgress(std::nullopt);
    // 96 tracks at most.
    auto score = desk->session().current().score;
    score.parts.edit().resize(95);
    for (auto& part : score.parts.edit()) part.id = Uuid::make();
    desk->install(score.checked(), document::StudioAction3::project);
    // 95 + 2 makes 97, and the takes are refused as a whole rather than the first one being put
    // in. This has to come before the single take, which fills the last free track.
    EXPECT_NE(refusal({take("A", 1), take("B", 1)}), "");
    EXPECT_EQ(refusal({take("A", 1)}), "");
}
