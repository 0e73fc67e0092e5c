// A routing session over a fake sound server, with its leases in a folder of the test's own: one
// interface "desk" (4 channels, the last two named) unless a test lists others.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/StudioLanguage.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "routing/LoopSession3.h"
#include "support/RoutingGraph.h"

namespace quillmar::test {

struct SessionFixture : ::testing::Test, RoutingGraph {
    platform::MemoryDefaults prefs;
    std::unique_ptr<TestSession> session;

    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        device(1, "desk", "Desk", "Audio/Source", {"", "", "AUX2", "AUX3"});
        device(2, "speakers", "Speakers", "Audio/Sink", {"FL", "FR"});
        publish();
    }
    void TearDown() override {
        session.reset();
        frame::StudioLanguage::shared().setEnglish(false);
    }
    // A running application with a client of its own and a desktop entry; the session lists it.
    void app(std::int64_t pid, const std::string& id, const std::string& name) {
        RoutingGraph::app(pid, id, name);
        if (session) session->listApps();
    }
    void opened() {
        session = std::make_unique<TestSession>(prefs, leases);
        session->open();
        ASSERT_TRUE(session->ownsWorkspace()) << session->message();
        ASSERT_TRUE(waitFor([&] { return !session->inputs().empty(); }));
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
