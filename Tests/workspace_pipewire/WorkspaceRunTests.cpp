// The routing workspace over a real routing session on the PipeWire test graph, driven offscreen by the
// mouse: two channels of the test input carrying 220 and 330 Hz recorded into one bus from the window's
// transport, the take exported and read back, and the monitor picker over a stereo and a mono sink, one of
// which is destroyed under it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "TestNode.h"
#include "Tools.h"
#include "frame/StudioLanguage.h"
#include "frame_gui/Scene.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopSession3.h"
#include "support/Tools.h"

using namespace quillmar;
using namespace quillmar::routing;
using namespace std::chrono_literals;
using pipewiretest::Background;
using pipewiretest::statValue;
using pipewiretest::waitFor;
using pipewiretest::TestNode;
using quillmar::testing::runTool;
using quillmar::testing::Scene;

namespace {

QQuickItem* findShown(QQuickItem* item, const QString& name) {
    if (!item->isVisible()) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = findShown(child, name)) return found;
    return nullptr;
}

// The loudest frequency of one channel after `trim`, summed over sox's spectra (bins of 48000 / 4096 Hz),
// so that a cycle the loaded graph dropped moves it no more than it moves the tone.
double dominantFrequency(const std::string& wav, const std::string& channel) {
    const auto report = runTool({"sox", wav, "-n", "remix", channel, "trim", "0.3", "stat", "-freq"}).output();
    std::map<double, double> power;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        double hz = 0, p = 0;
        std::string rest;
        if (fields >> hz >> p && !(fields >> rest)) power[hz] += p;
    }
    if (power.empty()) return 0;
    return std::max_element(power.begin(), power.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

struct WorkspaceRun : ::testing::Test {
    platform::TemporaryFolder folder{"quillmar-workspace-run"};
    quillmar::testing::TempFolder leases;
    platform::MemoryDefaults prefs;
    std::unique_ptr<LoopSession3> session;
    std::unique_ptr<Scene> scene;

    void SetUp() override { frame::StudioLanguage::shared().setEnglish(true); }
    void TearDown() override {
        scene.reset();
        session.reset();
        frame::StudioLanguage::shared().setEnglish(false);
    }

    QQuickItem* find(const QString& name) { return findShown(scene->view().contentItem(), name); }
    bool visible(const QString& name) { return find(name) != nullptr; }
    QString text(const QString& name) {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    void click(const QString& name) {
        QQuickItem* item = find(name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        QTest::mouseClick(&scene->view(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        scene->settle(200);
    }
    template <class P>
    bool eventually(P done, int ms = 8'000) {
        return waitFor([&] {
            scene->settle(20);
            return done();
        }, ms);
    }
};

}  // namespace

TEST_F(WorkspaceRun, RecordsFromTheTransportExportsAndFollowsTheMonitorDevice) {
    TestNode stereo("quillmar-workspace-stereo");
    TestNode mono("quillmar-workspace-mono", "Audio/Sink", "MONO");
    ASSERT_NE(stereo.id(), 0u);
    ASSERT_NE(mono.id(), 0u);

    const std::string tones = (folder.path() / "tones.wav").string();
    ASSERT_EQ(pipewiretest::writeFourTones(tones, 10).status, 0);
    pipewiretest::InputFeed feed(tones);

    session = std::make_unique<LoopSession3>(prefs, leases.path());
    scene = std::make_unique<Scene>(QStringLiteral("WorkspaceSheet.qml"),
                                    QVariantMap{{"session", QVariant::fromValue<QObject*>(session.get())},
                                                {"windowToolbar", true},
                                                {"skin", QStringLiteral("classic")}});
    ASSERT_TRUE(session->ownsWorkspace()) << session->message();
    ASSERT_TRUE(waitFor([&] {
        const auto& in = session->inputs();
        return std::any_of(in.begin(), in.end(), [](const auto& p) { return p.id == "quillmar-test-input"; });
    }));
    ASSERT_TRUE(waitFor([&] {
        const auto& out = session->monitorOutputs();
        return std::any_of(out.begin(), out.end(), [](const auto& p) { return p.id == "quillmar-workspace-stereo"; });
    })) << "the stereo sink is never offered";
    // The mono sink is on the session's device list, so its absence from the picker is the filter's.
    ASSERT_TRUE(waitFor([&] {
        const auto& out = session->outputs();
        return std::any_of(out.begin(), out.end(), [](const auto& p) { return p.id == "quillmar-workspace-mono"; });
    }));

    // The patch: channels 0 and 1 (220 and 330 Hz) on the one armed bus, hard left and right.
    session->edit([](LoopPatch3& p) {
        p.graph.device = "quillmar-test-input";
        const auto bus = p.graph.buses[0].id;
        p.connect(LoopSource3::input(0), bus);
        p.graph.cables.back().pan = -1;
        p.connect(LoopSource3::input(1), bus);
        p.graph.cables.back().pan = 1;
    });
    const auto bus = session->edits().patch.graph.buses[0].id;
    ASSERT_TRUE(session->edits().patch.graph.buses[0].record);
    session->setMonitor(bus, "quillmar-test-sink");
    ASSERT_TRUE(session->edits().patch.monitored()) << session->message();
    scene->settle(200);

    // The picker offers the stereo sinks and never the mono one; choosing one moves the monitor.
    ASSERT_TRUE(visible("audio.monitor"));
    click("audio.monitor");
    EXPECT_FALSE(visible("audio.monitorPort.quillmar-workspace-mono"));
    ASSERT_TRUE(visible("audio.monitorPort.quillmar-workspace-stereo"));
    click("audio.monitorPort.quillmar-workspace-stereo");
    EXPECT_EQ(session->edits().patch.graph.output, "quillmar-workspace-stereo");
    const QString device = text("audio.monitorDevice");
    EXPECT_NE(device, "Device offline");
    EXPECT_NE(device, "<none>");

    // Start from the transport; the clock runs; Stop gives one take.
    ASSERT_EQ(text("audio.transport"), "Start");
    click("audio.transport");
    ASSERT_TRUE(eventually([&] { return session->phase() == LoopSession3::Phase::running; })) << session->message();
    EXPECT_EQ(text("audio.transport"), "Stop");
    ASSERT_TRUE(eventually([&] { return text("audio.clockText") == "00:02"; }, 6'000))
        << text("audio.clockText").toStdString() << " " << session->message();
    click("audio.transport");
    ASSERT_TRUE(eventually([&] { return session->phase() == LoopSession3::Phase::idle; })) << session->message();
    ASSERT_TRUE(eventually([&] { return !session->takes().empty(); }));
    EXPECT_EQ(text("audio.takeStatus"), "1 take ready");
    ASSERT_EQ(session->takes().size(), 1u);

    // The export record, as the save dialog's completion reports it; then the file as other tools read it.
    const auto file = folder.path() / "Mix.wav";
    session->exportTake(session->takes()[0], file);
    scene->settle(150);
    EXPECT_EQ(text("audio.takeStatus"), "1 take exported");
    ASSERT_TRUE(visible("audio.done"));
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(trimmed(runTool({"soxi", "-r", file.string()}).output()), "48000");
    EXPECT_EQ(trimmed(runTool({"soxi", "-c", file.string()}).output()), "2");
    EXPECT_EQ(trimmed(runTool({"soxi", "-b", file.string()}).output()), "16");
    const auto probe = quillmar::testing::probeStreams(file.string()).output();
    EXPECT_NE(probe.find("sample_rate=48000"), std::string::npos) << probe;
    EXPECT_NE(probe.find("channels=2"), std::string::npos) << probe;
    for (const auto& [channel, hz] : {std::pair{"1", 220.0}, std::pair{"2", 330.0}}) {
        const auto report = runTool({"sox", file.string(), "-n", "remix", channel, "trim", "0.3", "stat"}).output();
        EXPECT_NEAR(dominantFrequency(file.string(), channel), hz, 48000.0 / 4096) << report;
        EXPECT_GT(statValue(report, "Maximum amplitude").value_or(0), 0.3) << report;
    }
    click("audio.done");
    ASSERT_TRUE(eventually([&] { return session->takes().empty(); })) << session->message();
    EXPECT_TRUE(visible("audio.transport"));
    EXPECT_EQ(text("audio.transport"), "Start");

    // The monitor device goes away under the window: after a rescan the label says so.
    stereo.destroy();
    session->refresh();
    EXPECT_TRUE(eventually([&] { return text("audio.monitorDevice") == "Device offline"; }))
        << text("audio.monitorDevice").toStdString();
}
