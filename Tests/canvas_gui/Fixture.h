/*
 * Sets up, for each canvas model test, a fake set of sound devices, a routing session opened over
 * them and a canvas model attached to that session. SetUp publishes the devices before the session
 * opens and waits until they are listed. Tests then call build to fill the patch and use the index
 * helpers to drive the model. TearDown takes model and session down in reverse order.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "canvas/LoopCanvasModel3.h"
#include "frame/StudioLanguage.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopSession3.h"
#include "support/RoutingGraph.h"

// A routing session over a fake sound server: an input device "desk" whose third channel is named
// Guitar, a 3-channel interface, two stereo outputs, and the canvas model over it.
namespace quillmar::canvas::testing {

namespace fs = std::filesystem;
using routing::LoopCable3;
using routing::LoopPatch3;
using routing::LoopSession3;
using routing::LoopSource3;

using quillmar::test::TestSession;
using quillmar::test::waitFor;

// Live levels as a run would publish them.
struct LevelModel : LoopCanvasModel3 {
    std::vector<float> fed;
    // The levels are stored before levelsMoved, so whoever reads levels() in response gets the new
    // values and not the previous ones.
    void feed(std::vector<float> levels) {
        fed = std::move(levels);
        levelsMoved();
    }
    const std::vector<float>& levels() const override { return fed; }
};

struct SessionFixture : ::testing::Test, quillmar::test::RoutingGraph {
    platform::MemoryDefaults prefs;
    std::unique_ptr<TestSession> session;
    std::unique_ptr<LevelModel> model;
    // The language is shared by the whole process, so the earlier setting is kept here and put
    // back in TearDown, even when a test switched it and failed halfway.
    bool wasEnglish = false;

    void SetUp() override {
        wasEnglish = frame::StudioLanguage::shared().english();
        frame::StudioLanguage::shared().setEnglish(true);
        device(1, "desk", "Desk", "Audio/Source", {"FL", "FR", "Guitar", ""});
        device(2, "speakers", "Speakers", "Audio/Sink", {"FL", "FR"});
        device(3, "phones", "Phones", "Audio/Sink", {"FL", "FR"});
        device(4, "box", "Box", "Audio/Source", {"", "", ""});
        entries->addApp("org.example.player", "Player");
        publish();
        session = quillmar::test::quietSession(prefs, leases);
        session->open();
        ASSERT_TRUE(session->ownsWorkspace()) << session->message();
        ASSERT_TRUE(waitFor([&] { return session->outputs().size() >= 2 && !session->inputs().empty(); }));
        model = std::make_unique<LevelModel>();
        model->setSession(session.get());
        model->setOffered({900, 600});
    }
    void TearDown() override {
        // The model was given a raw session pointer, so it goes first.
        model.reset();
        session.reset();
        frame::StudioLanguage::shared().setEnglish(wasEnglish);
    }

    const routing::LoopGraph3& patch() const { return session->edits().patch.graph; }
    Uuid bus(std::size_t i) const { return patch().buses.at(i).id; }
    std::size_t steps() const { return session->edits().history.ledger.past.size(); }
    // Sources on the patch, a second bus, and cables from `wires` (source, bus index).
    void build(const std::vector<LoopSource3>& sources, const std::vector<std::pair<LoopSource3, int>>& wires,
               int buses = 2) {
        // Wires connect in the given order, so cable k belongs to the k-th wire as long as no pair
        // repeats; tests rely on patch().cables[k] for that.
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
    // Index among all pins, sources and buses in one list. tap and press take this, while
    // removeBus, setMonitor and busCard count buses alone.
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
