#pragma once

// The world a routing session sees in a test: a fake sound server and fake application folders installed
// for the test's life, the graph the test grows (devices, the virtual bus, running applications), a lease
// folder of its own and no stored presets; beside it a route driver that does nothing and a session whose
// phase the test moves by hand.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "appaudio/AppPlayback3.h"
#include "appaudio/PlaybackDesk3.h"
#include "platform/appicons/fake/FakeDesktopEntries.h"
#include "platform/audio/VirtualDevices.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/audio/fake/FakeInput.h"
#include "routing/LoopPresets3.h"
#include "routing/LoopSession3.h"
#include "support/EventLoop.h"
#include "support/Tools.h"

namespace quillmar::test {

// The programs over the graph wait on it by this name.
using quillmar::testing::waitFor;

// A route driver that does nothing, so app playback routes start and stop at once.
class NullDriver final : public appaudio::AppPlaybackDriver3 {
public:
    void createTap(const std::string&) override {}
    void createAggregate(const std::string&) override {}
    void install(const std::function<appaudio::PlaybackEffect3(double)>& factory,
                 std::function<void(const std::string&)>) override {
        effect_ = factory(48'000);
    }
    void begin() override {}
    void end() override {}
    void destroy() override {}

private:
    appaudio::PlaybackEffect3 effect_;
};

// The phase and the levels are the run's to move; the tests move them by hand.
struct TestSession : routing::LoopSession3 {
    using routing::LoopSession3::LoopSession3;
    using routing::LoopSession3::setPhase;
    using routing::LoopSession3::setLevels;
};

// A session whose app playback routes start and stop at once.
template <class Session = TestSession>
std::unique_ptr<Session> quietSession(platform::Defaults& prefs, const std::filesystem::path& leases) {
    auto session = std::make_unique<Session>(prefs, leases);
    session->playback().makeDriver = [] { return std::make_unique<NullDriver>(); };
    return session;
}

// Stops every app playback route and waits until they are gone, so none outlives the test.
inline void stopRoutes(appaudio::PlaybackDesk3& desk) {
    std::vector<std::string> ids;
    for (const auto& route : desk.routes()) ids.push_back(route.first);
    for (const auto& id : ids) desk.stop(id);
    waitFor([&] { return desk.routes().empty(); });
}

// `Audio` is the fake output layer, or the fake capture layer with the output layer as its `outputs`.
// Devices and the bus join `graph` and reach the server with `publish()`; applications are published at
// once.
template <class Audio>
class BasicRoutingGraph {
    quillmar::testing::TempFolder leaseFolder_;

public:
    std::shared_ptr<Audio> audio = std::make_shared<Audio>();
    std::shared_ptr<platform::FakeDesktopEntries> entries = std::make_shared<platform::FakeDesktopEntries>();
    platform::AudioGraph graph;
    const std::filesystem::path leases = leaseFolder_.path();

    BasicRoutingGraph()
        : previousAudio_(platform::installAudioSystem(audio)),
          previousEntries_(platform::installDesktopEntries(entries)) {
        removePresets();
    }
    ~BasicRoutingGraph() {
        for (auto& p : players_) {
            p->kill();
            p->waitForFinished();
        }
        platform::installAudioSystem(previousAudio_);
        platform::installDesktopEntries(previousEntries_);
        removePresets();
    }
    BasicRoutingGraph(const BasicRoutingGraph&) = delete;
    BasicRoutingGraph& operator=(const BasicRoutingGraph&) = delete;

    // An interface or an output of `mediaClass` ("Audio/Source", "Audio/Sink") at 48 kHz, a channel a
    // position.
    void device(std::uint32_t id, std::string name, std::string description, std::string mediaClass,
                std::vector<std::string> positions) {
        platform::AudioNodeInfo n;
        n.id = id;
        n.name = std::move(name);
        n.description = std::move(description);
        n.mediaClass = std::move(mediaClass);
        n.channels = int(positions.size());
        n.positions = std::move(positions);
        n.rate = 48'000;
        graph.nodes.push_back(n);
    }
    // The studio's own virtual bus, as installed; `rate` 0 states none.
    void virtualBus(double rate = 0) {
        platform::AudioNodeInfo bus;
        bus.id = 9;
        bus.name = std::string(platform::virtualBusNode);
        bus.model = std::string(platform::virtualBusModel);
        bus.mediaClass = "Audio/Sink";
        bus.channels = 2;
        bus.rate = rate;
        graph.nodes.push_back(bus);
    }
    // A running application with a client of its own (of process `pid`), one playing stream and a desktop
    // entry; returns the stream's node.
    std::uint32_t app(std::int64_t pid, const std::string& id, const std::string& name) {
        entries->addApp(id, name);
        platform::AudioClientInfo c;
        c.id = 1000 + std::uint32_t(graph.clients.size()) * 2;
        c.pid = pid;
        c.appId = id;
        graph.clients.push_back(c);
        platform::AudioNodeInfo n;
        n.id = c.id + 1;
        n.name = "stream." + std::to_string(n.id);
        n.mediaClass = "Stream/Output/Audio";
        n.client = c.id;
        n.state = platform::NodeState::running;
        graph.nodes.push_back(n);
        publish();
        return n.id;
    }
    // The same over a live process of the test's own, for what watches the application's process (an
    // app capture); the process ends with the graph.
    std::uint32_t liveApp(const std::string& id, const std::string& name) {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("sleep"), {QStringLiteral("60")});
        EXPECT_TRUE(process->waitForStarted());
        const std::int64_t pid = process->processId();
        players_.push_back(std::move(process));
        return app(pid, id, name);
    }
    void publish() { outputs().setGraph(graph); }
    platform::FakeAudio& outputs() {
        if constexpr (std::is_same_v<Audio, platform::FakeCaptureAudio>)
            return audio->outputs;
        else
            return *audio;
    }

private:
    static void removePresets() {
        std::error_code ignored;
        std::filesystem::remove(routing::LoopPresets3::file(), ignored);
    }

    std::shared_ptr<platform::AudioSystem> previousAudio_;
    std::shared_ptr<platform::DesktopEntries> previousEntries_;
    std::vector<std::unique_ptr<QProcess>> players_;
};

using RoutingGraph = BasicRoutingGraph<platform::FakeAudio>;
using CaptureRoutingGraph = BasicRoutingGraph<platform::FakeCaptureAudio>;

}  // namespace quillmar::test
