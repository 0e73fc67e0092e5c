#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "appaudio/AppPlayback3.h"
#include "canvas/LoopCanvasModel3.h"
#include "frame/StudioLanguage.h"
#include "platform/appicons/fake/FakeDesktopEntries.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopPresets3.h"
#include "routing/LoopSession3.h"

// A routing session over a fake sound server: an input device "desk" whose third channel is named
// Guitar, a 3-channel interface, two stereo outputs, and the canvas model over it.
namespace quillmar::canvas::testing {

namespace fs = std::filesystem;
using routing::LoopCable3;
using routing::LoopPatch3;
using routing::LoopSession3;
using routing::LoopSource3;

template <class P>
bool waitFor(P done, int ms = 5'000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

struct TestSession : LoopSession3 {
    using LoopSession3::LoopSession3;
    using LoopSession3::setPhase;
};

// Live levels as a run would publish them.
struct LevelModel : LoopCanvasModel3 {
    std::vector<float> fed;
    void feed(std::vector<float> levels) {
        fed = std::move(levels);
        refreshCards();
        emit levelsChanged();
    }
    const std::vector<float>& levels() const override { return fed; }
};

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

struct SessionFixture : ::testing::Test {
    std::shared_ptr<platform::FakeAudio> audio = std::make_shared<platform::FakeAudio>();
    std::shared_ptr<platform::FakeDesktopEntries> entries = std::make_shared<platform::FakeDesktopEntries>();
    std::shared_ptr<platform::AudioSystem> previousAudio;
    std::shared_ptr<platform::DesktopEntries> previousEntries;
    platform::AudioGraph graph;
    platform::MemoryDefaults prefs;
    fs::path leases;
    std::unique_ptr<TestSession> session;
    std::unique_ptr<LevelModel> model;
    bool wasEnglish = false;

    void SetUp() override {
        wasEnglish = frame::StudioLanguage::shared().english();
        frame::StudioLanguage::shared().setEnglish(true);
        previousAudio = platform::installAudioSystem(audio);
        previousEntries = platform::installDesktopEntries(entries);
        std::string pattern = (fs::temp_directory_path() / "canvas-leases-XXXXXX").string();
        ASSERT_TRUE(mkdtemp(pattern.data()));
        leases = pattern;
        fs::remove(routing::LoopPresets3::file());
        device(1, "desk", "Desk", "Audio/Source", {"FL", "FR", "Guitar", ""});
        device(2, "speakers", "Speakers", "Audio/Sink", {"FL", "FR"});
        device(3, "phones", "Phones", "Audio/Sink", {"FL", "FR"});
        device(4, "box", "Box", "Audio/Source", {"", "", ""});
        entries->addApp("org.example.player", "Player");
        audio->setGraph(graph);
        session = std::make_unique<TestSession>(prefs, leases);
        session->playback().makeDriver = [] { return std::make_unique<NullDriver>(); };
        session->open();
        ASSERT_TRUE(session->ownsWorkspace()) << session->message();
        ASSERT_TRUE(waitFor([&] { return session->outputs().size() >= 2 && !session->inputs().empty(); }));
        model = std::make_unique<LevelModel>();
        model->setSession(session.get());
        model->setOffered({900, 600});
    }
    void TearDown() override {
        model.reset();
        session.reset();
        platform::installAudioSystem(previousAudio);
        platform::installDesktopEntries(previousEntries);
        fs::remove_all(leases);
        fs::remove(routing::LoopPresets3::file());
        frame::StudioLanguage::shared().setEnglish(wasEnglish);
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

    const routing::LoopGraph3& patch() const { return session->edits().patch.graph; }
    Uuid bus(std::size_t i) const { return patch().buses.at(i).id; }
    std::size_t steps() const { return session->edits().history.ledger.past.size(); }
    // Sources on the patch, a second bus, and cables from `wires` (source, bus index).
    void build(const std::vector<LoopSource3>& sources, const std::vector<std::pair<LoopSource3, int>>& wires,
               int buses = 2) {
        session->edit([&](LoopPatch3& p) {
            p.graph.device = "desk";
            while (static_cast<int>(p.graph.buses.size()) < buses)
                p.graph.buses.push_back(routing::LoopBus3::make("Mix " + std::to_string(p.graph.buses.size() + 1)));
            for (const auto& s : sources) p.sources.push_back(s);
            for (const auto& [s, b] : wires) p.connect(s, p.graph.buses.at(static_cast<std::size_t>(b)).id);
        });
        ASSERT_TRUE(session->message().empty()) << session->message();
        session->select(std::nullopt);
    }
    int pin(const LoopPin3& p) const { return model->indexOf(p); }
    int source(const LoopSource3& s) const { return pin(LoopPin3::source(s)); }
    int busPin(std::size_t i) const { return pin(LoopPin3::bus(bus(i))); }
    Point at(int index) const { return *model->layout().socket(model->pins().at(static_cast<std::size_t>(index))); }
    bool cabled(const LoopSource3& s, std::size_t b) const {
        for (const auto& c : patch().cables)
            if (c.source == s && c.bus == bus(b)) return true;
        return false;
    }
};

}  // namespace quillmar::canvas::testing
