// A routing session over a fake sound server, with its leases in a folder of the test's own: one
// interface "desk" (4 channels, the last two named) unless a test lists others.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "frame/StudioLanguage.h"
#include "platform/appicons/fake/FakeDesktopEntries.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopSession3.h"

namespace quillmar::test {

template <class P>
bool waitUntil(P done, int ms = 5'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// The phase is the run's to move; the tests move it by hand.
struct PhasedSession : routing::LoopSession3 {
    using routing::LoopSession3::LoopSession3;
    using routing::LoopSession3::setPhase;
};

struct SessionFixture : ::testing::Test {
    std::shared_ptr<platform::FakeAudio> audio = std::make_shared<platform::FakeAudio>();
    std::shared_ptr<platform::AudioSystem> previousAudio;
    std::shared_ptr<platform::FakeDesktopEntries> entries = std::make_shared<platform::FakeDesktopEntries>();
    std::shared_ptr<platform::DesktopEntries> previousEntries;
    platform::AudioGraph graph;
    platform::MemoryDefaults prefs;
    std::filesystem::path leases;
    std::unique_ptr<PhasedSession> session;

    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        previousAudio = platform::installAudioSystem(audio);
        previousEntries = platform::installDesktopEntries(entries);
        std::string pattern = (std::filesystem::temp_directory_path() / "leases-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        leases = pattern;
        device(1, "desk", "Desk", "Audio/Source", {"", "", "AUX2", "AUX3"});
        device(2, "speakers", "Speakers", "Audio/Sink", {"FL", "FR"});
        audio->setGraph(graph);
    }
    void TearDown() override {
        session.reset();
        platform::installAudioSystem(previousAudio);
        platform::installDesktopEntries(previousEntries);
        std::filesystem::remove_all(leases);
        frame::StudioLanguage::shared().setEnglish(false);
    }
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
    // A running application with a client of its own and a desktop entry; the session lists it.
    void app(std::int64_t pid, const std::string& id, const std::string& name) {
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
        audio->setGraph(graph);
        if (session) session->listApps();
    }
    void opened() {
        session = std::make_unique<PhasedSession>(prefs, leases);
        session->open();
        ASSERT_TRUE(session->ownsWorkspace()) << session->message();
        ASSERT_TRUE(waitUntil([&] { return !session->inputs().empty(); }));
    }
    const devices::AudioPort3& port(const std::string& id) const {
        for (const auto& p : session->inputs())
            if (p.id == id) return p;
        throw std::runtime_error("no input " + id);
    }
    Uuid bus(std::size_t i) const { return session->edits().patch.graph.buses.at(i).id; }
    // A second bus, "Mix 2", as one edit.
    Uuid addBus() {
        session->edit([](routing::LoopPatch3& p) { p.graph.buses.push_back(routing::LoopBus3::make("Mix 2")); });
        return bus(1);
    }
    std::size_t steps() const { return session->edits().history.ledger.past.size(); }
};

}  // namespace quillmar::test
