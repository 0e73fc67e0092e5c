// A whole route over the fake sound server: the desk, the PipeWire driver and the fake route streams,
// as the routing session's tests drive them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <unistd.h>

#include <cmath>

#include "FakeServer.h"
#include "appaudio/PlaybackDesk3.h"
#include "core/Lang.h"
#include "frame/StudioLanguage.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "platform/power/fake/FakeSleep.h"
#include "support/EventLoop.h"

namespace quillmar::appaudio {
namespace {

using quillmar::testing::waitFor;

struct FakeRouteTest : ::testing::Test {
    test::FakeServer server;
    std::shared_ptr<platform::FakeSleepSource> sleep = std::make_shared<platform::FakeSleepSource>();
    std::shared_ptr<platform::SleepSource> previousSleep = platform::installSleepSource(sleep);
    platform::MemoryDefaults prefs;
    std::unique_ptr<PlaybackDesk3> desk;
    std::uint32_t stream = 0;

    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        platform::AudioNodeInfo out;
        out.id = 2;
        out.name = "quillmar-test-out";
        out.mediaClass = "Audio/Sink";
        out.rate = 48'000;
        server.graph.nodes.push_back(out);
        server.entries->addApp("org.quillmar.TestPlayer", "Test Player");
        // The parent process stands in for the player: alive for the whole test, and not us.
        stream = server.client(::getppid(), "org.quillmar.TestPlayer");
        prefs.set(PlaybackDesk3::favoriteKey, platform::DefaultsList{});
        desk = std::make_unique<PlaybackDesk3>(prefs);
        desk->scan();
        ASSERT_TRUE(waitFor([&] { return !desk->scanning(); }));
        ASSERT_EQ(desk->apps().size(), 1u);
        desk->selected()->edit([](PlaybackProfile3& p) { p.outputUID = "quillmar-test-out"; });
    }
    void TearDown() override {
        if (desk && !desk->routes().empty()) {
            desk->stop("org.quillmar.TestPlayer");
            waitFor([&] { return desk->routes().empty(); });
        }
        desk.reset();
        platform::installSleepSource(previousSleep);
        frame::StudioLanguage::shared().setEnglish(false);
    }
    platform::FakeRouteStreams* route() {
        auto routes = server.audio->routes();
        return routes.empty() ? nullptr : routes.back();
    }
};

TEST_F(FakeRouteTest, RouteMovesRendersAndRestores) {
    desk->start(desk->selected());
    ASSERT_TRUE(waitFor([&] {
        return !desk->states().empty() && desk->states().begin()->second == PlaybackDesk3::State::playing;
    })) << desk->notice().toStdString();
    auto* r = route();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->target(), "quillmar-test-out");
    EXPECT_TRUE(r->sinkName().starts_with(platform::playbackRoutePrefix));
    auto graph = server.audio->graph();
    EXPECT_EQ(graph.targets.at(stream), r->sinkName());
    ASSERT_TRUE(graph.node(std::string_view(r->sinkName())));

    // Sound passes; a refused cycle zeroes the recycled buffers.
    std::vector<float> left(256, 0.25f), right(256, -0.25f);
    std::optional<std::vector<std::vector<float>>> out;
    for (int i = 0; i < 50; ++i) out = r->cycle(left, right, 2, 4096 * 4, 0.7f);
    ASSERT_TRUE(out);
    ASSERT_EQ((*out)[0].size(), 256u);
    EXPECT_NEAR((*out)[0][255], 0.25f, 0.01f);
    EXPECT_NEAR((*out)[1][255], -0.25f, 0.01f);
    out = r->cycle(std::vector<float>(256, 0.25f), std::vector<float>(100, 0.25f), 2, 4096 * 4, 0.7f);
    ASSERT_TRUE(out);
    for (const auto& plane : *out)
        for (float s : plane) ASSERT_EQ(s, 0.0f);

    // The refused cycle broke the route: the notice, the teardown, our key gone, our nodes gone.
    ASSERT_TRUE(waitFor([&] { return desk->states().empty(); }));
    EXPECT_EQ(desk->notice().toStdString(),
              "Test Player \u00B7 " + PlaybackError3(PlaybackError3::interrupted).message());
    graph = server.audio->graph();
    EXPECT_FALSE(graph.targets.contains(stream));
    for (const auto& n : graph.nodes) EXPECT_FALSE(platform::isOwnDevice(n.name)) << n.name;
    EXPECT_TRUE(server.audio->routes().empty());
}

TEST_F(FakeRouteTest, RackEditsReachTheRunningChain) {
    auto* rack = desk->selected();
    desk->start(rack);
    ASSERT_TRUE(waitFor([&] { return !desk->states().empty() && desk->states().begin()->second == PlaybackDesk3::State::playing; }));
    auto* r = route();
    ASSERT_NE(r, nullptr);
    auto settle = [&] {
        std::optional<std::vector<std::vector<float>>> out;
        // Plans are taken on the render thread; the connection posts them in order.
        for (int i = 0; i < 200; ++i) out = r->cycle(std::vector<float>(256, 0.5f), std::vector<float>(256, 0.5f));
        return out ? (*out)[0].back() : -1.0f;
    };
    EXPECT_NEAR(settle(), 0.5f, 0.01f);
    rack->edit([](PlaybackProfile3& p) { p.gain = 0.5; });
    ASSERT_TRUE(waitFor([&] { return std::abs(settle() - 0.25f) < 0.01f; }));
    rack->edit([](PlaybackProfile3& p) { p.muted = true; });
    ASSERT_TRUE(waitFor([&] { return std::abs(settle()) < 1e-4f; }));
    EXPECT_TRUE(rack->outputLocked());
}

TEST_F(FakeRouteTest, ANewDeskSweepsOnlyStaleRouteKeys) {
    const std::string stale = std::string(platform::playbackRoutePrefix) + "dead";
    const std::string live = std::string(platform::playbackRoutePrefix) + "alive";
    platform::AudioNodeInfo sink;
    sink.id = 77;
    sink.name = live;
    sink.mediaClass = "Audio/Sink";
    server.graph.nodes.push_back(sink);
    server.graph.targets = {{501, stale}, {502, live}, {503, "quillmar-test-out"}};
    server.audio->setGraph(server.graph);
    PlaybackDesk3 another(prefs);
    EXPECT_EQ(server.audio->graph().targets,
              (std::map<std::uint32_t, std::string>{{502, live}, {503, "quillmar-test-out"}}));
}

TEST_F(FakeRouteTest, VanishedOutputBreaksTheRoute) {
    desk->start(desk->selected());
    ASSERT_TRUE(waitFor([&] { return !desk->states().empty() && desk->states().begin()->second == PlaybackDesk3::State::playing; }));
    auto graph = server.audio->graph();
    std::erase_if(graph.nodes, [](const auto& n) { return n.name == "quillmar-test-out"; });
    server.audio->setGraph(graph);
    ASSERT_TRUE(waitFor([&] { return desk->states().empty(); }));
    EXPECT_TRUE(desk->notice().endsWith(QString::fromStdString(PlaybackError3(PlaybackError3::interrupted).message())));
    EXPECT_TRUE(server.audio->graph().targets.empty());
}

TEST_F(FakeRouteTest, SleepBreaksTheRoute) {
    desk->start(desk->selected());
    ASSERT_TRUE(waitFor([&] { return !desk->states().empty() && desk->states().begin()->second == PlaybackDesk3::State::playing; }));
    EXPECT_EQ(sleep->watching(), 1);
    sleep->sleep();
    ASSERT_TRUE(waitFor([&] { return desk->states().empty(); }));
    EXPECT_TRUE(desk->notice().endsWith(QString::fromStdString(PlaybackError3(PlaybackError3::interrupted).message())));
    EXPECT_EQ(sleep->watching(), 0);
    EXPECT_TRUE(server.audio->graph().targets.empty());
}

TEST_F(FakeRouteTest, RefusedSinkAndMissingOutputLeaveNothing) {
    server.audio->refuseRoutes(true);
    desk->start(desk->selected());
    ASSERT_TRUE(waitFor([&] { return desk->states().empty(); }));
    EXPECT_TRUE(desk->notice().endsWith(QString::fromStdString(PlaybackError3(PlaybackError3::permission).message())));
    server.audio->refuseRoutes(false);

    desk->selected()->edit([](PlaybackProfile3& p) { p.outputUID = "gone"; });
    desk->start(desk->selected());
    ASSERT_TRUE(waitFor([&] { return desk->states().empty(); }));
    EXPECT_TRUE(desk->notice().endsWith(QString::fromStdString(PlaybackError3(PlaybackError3::output).message())));
    const auto graph = server.audio->graph();
    EXPECT_TRUE(graph.targets.empty());
    for (const auto& n : graph.nodes) EXPECT_FALSE(platform::isOwnDevice(n.name)) << n.name;
    EXPECT_TRUE(server.audio->routes().empty());
}

}  // namespace
}  // namespace quillmar::appaudio
