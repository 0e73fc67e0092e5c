/*
 * Drives VirtualBus3 against a fake audio server, with no real device. The server's node graph
 * decides whether the bus can be found, and the tests pull blocks from the resulting stream by
 * hand to play the part of audio cycles. Failures show up in two ways: start throws when the bus
 * is unavailable, while a later interruption arrives through the callback that Reports supplies.
 * The last test depends on real time, so it waits with the Qt event loop running.
 */
#include "appaudio/VirtualBus3.h"

#include <gtest/gtest.h>

#include <QTest>

#include <atomic>
#include <mutex>

#include "FakeServer.h"
#include "core/Lang.h"
#include "platform/audio/VirtualDevices.h"

namespace quillmar::appaudio {
namespace {

using namespace std::chrono_literals;

// Both texts are the English versions, so they match only because the fixture switches Lang to
// English before each test.
constexpr const char* unavailableText = "Velun Virtual Bus is unavailable. Check the virtual device and retry.";
constexpr const char* interruptedText = "Virtual bus interrupted. Check the device and reconnect.";

// Collects failure messages under a lock, so a report may arrive on another thread while the test
// polls count().
struct Reports {
    std::mutex lock;
    std::vector<std::string> messages;
    VirtualBus3::Failed failed() {
        return [this](const std::string& m) {
            std::lock_guard guard(lock);
            messages.push_back(m);
        };
    }
    std::size_t count() {
        std::lock_guard guard(lock);
        return messages.size();
    }
};

// Turns the outcome of start into text that can be compared: the exception's message, or an empty
// string when start succeeds.
std::string startFailure(VirtualBus3& bus, Reports& reports) {
    try {
        bus.start([](std::span<float>, std::span<float>, std::int64_t) {}, reports.failed());
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

class VirtualBus : public ::testing::Test {
protected:
    void SetUp() override { Lang::setEnglish(true); }
    void TearDown() override { Lang::setEnglish(false); }
    // Gives the last stream in the server's list, or null when there is none, which lets a test
    // assert that start made one.
    platform::FakeOutputStream* stream() {
        auto all = server.audio->streams();
        return all.empty() ? nullptr : all.back();
    }
    test::FakeServer server;
};

TEST_F(VirtualBus, AMissingOrForeignNodeIsUnavailableAndMakesNoStream) {
    VirtualBus3 bus;
    Reports reports;
    EXPECT_FALSE(VirtualBus3::destination());
    EXPECT_EQ(startFailure(bus, reports), unavailableText);
    EXPECT_TRUE(server.audio->streams().empty());

    // A node of the bus's name without our model, or failed, counts as missing.
    platform::AudioNodeInfo foreign;
    foreign.id = 50;
    foreign.name = platform::virtualBusNode;
    foreign.mediaClass = "Audio/Source/Virtual";
    foreign.model = "someone.else";
    // Node 50 now has the right name but the wrong model. The steps below correct the model while
    // the state is error, then set the state to idle, and only that last combination is found.
    // Each edit of server.graph is handed over again with setGraph.
    server.graph.nodes.push_back(foreign);
    server.audio->setGraph(server.graph);
    EXPECT_FALSE(VirtualBus3::destination());
    EXPECT_EQ(startFailure(bus, reports), unavailableText);
    server.graph.nodes.back().model = platform::virtualBusModel;
    server.graph.nodes.back().state = platform::NodeState::error;
    server.audio->setGraph(server.graph);
    EXPECT_FALSE(VirtualBus3::destination());
    server.graph.nodes.back().state = platform::NodeState::idle;
    server.audio->setGraph(server.graph);
    EXPECT_EQ(VirtualBus3::destination(), 50u);
    // The failed starts above must leave nothing behind, and finding the node does not start the
    // bus by itself.
    EXPECT_FALSE(bus.running());
    EXPECT_TRUE(server.audio->streams().empty());
}

TEST_F(VirtualBus, PublishesRendersAndChecksEveryBlock) {
    auto device = server.audio->createVirtualBus();
    ASSERT_TRUE(device);
    // The first device is still held here, and the fake server refuses to create another beside
    // it.
    EXPECT_FALSE(server.audio->createVirtualBus()) << "a second bus node";
    VirtualBus3 bus;
    Reports reports;
    std::atomic<int> renders{0};
    std::atomic<std::int64_t> heard{0};
    bus.start(
        [&](std::span<float> l, std::span<float> r, std::int64_t when) {
            ++renders;
            heard = when;
            std::fill(l.begin(), l.end(), 0.25f);
            std::fill(r.begin(), r.end(), -0.25f);
        },
        reports.failed());
    ASSERT_TRUE(stream());
    EXPECT_EQ(stream()->target(), platform::virtualBusNode);
    // The capacity of 64 * 4 = 256 bytes per plane is an exact fit for 64 float samples. The 0.9
    // prefill shows that every sample was overwritten.
    auto planes = stream()->pull(64, 2, 64 * 4, 0.9f);
    EXPECT_EQ(planes[0], std::vector<float>(64, 0.25f));
    EXPECT_EQ(planes[1], std::vector<float>(64, -0.25f));
    // The mix is asked for the moment its block is heard, not for when the callback runs.
    stream()->pullAt(64, 2, 64 * 4, 7'000'000'000, 6'000'000'000);
    EXPECT_EQ(heard.load(), 7'000'000'000);

    // Refused blocks: recycled buffers come back zeroed, and the mix is not asked for.
    struct Case {
        std::uint32_t frames;
        std::size_t planes, capacity;
    };
    // In order: no frames, one frame over the limit of 16'384, one plane too few, one too many,
    // and a capacity one byte short of the 256 that 64 floats need.
    for (const Case& c : {Case{0, 2, 256}, Case{16'385, 2, 16'385 * 4}, Case{64, 1, 256}, Case{64, 3, 256},
                          Case{64, 2, 255}}) {
        // Read afresh for each case, because the accepted pulls above have already raised the
        // count.
        const int before = renders.load();
        std::vector<std::size_t> sizes;
        auto raw = stream()->pullRaw(c.frames, c.planes, c.capacity, 0.9f, sizes);
        EXPECT_EQ(renders.load(), before) << c.frames << " " << c.planes << " " << c.capacity;
        for (const auto& p : raw)
            for (float v : p) ASSERT_EQ(v, 0.0f) << c.frames << " " << c.planes << " " << c.capacity;
    }
    // The largest block is accepted, which pins the limit from below as 16'385 does from above.
    EXPECT_EQ(stream()->pull(16'384, 2, 16'384 * 4).front().size(), 16'384u);
}

TEST_F(VirtualBus, TwoStartsLeaveOnePublication) {
    auto device = server.audio->createVirtualBus();
    VirtualBus3 bus;
    Reports reports;
    bus.start([](std::span<float>, std::span<float>, std::int64_t) {}, reports.failed());
    // Starting again without a stop must not leave the first stream beside the second.
    bus.start([](std::span<float>, std::span<float>, std::int64_t) {}, reports.failed());
    EXPECT_EQ(server.audio->streams().size(), 1u);
    bus.stop();
    // A repeated stop has to be harmless.
    bus.stop();
    EXPECT_TRUE(server.audio->streams().empty());
}

TEST_F(VirtualBus, NoBlocksOrAVanishedNodeReportOnceAndNothingAfterStop) {
    {
        auto device = server.audio->createVirtualBus();
        VirtualBus3 bus;
        Reports reports;
        bus.start([](std::span<float>, std::span<float>, std::int64_t) {}, reports.failed());
        // Nothing pulls: the first tick finds no pulse.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports.count() > 0; }, 3500));
        // Blocks are still missing during this extra wait, so a check that reported on every tick
        // would add a second message.
        QTest::qWait(1300);
        EXPECT_EQ(reports.messages, std::vector<std::string>{interruptedText});
        EXPECT_TRUE(bus.running()) << "the output stays until its owner stops it";
    }
    {
        auto device = server.audio->createVirtualBus();
        VirtualBus3 bus;
        Reports reports;
        bus.start([](std::span<float>, std::span<float>, std::int64_t) {}, reports.failed());
        std::atomic<bool> feeding{true};
        std::thread feeder([&] {
            while (feeding) {
                // 256 frames on two planes of 256 * 4 = 1024 bytes, about every 5 ms, keep the
                // stream supplied.
                server.audio->pullNewest(256, 2, 1024);
                std::this_thread::sleep_for(5ms);
            }
        });
        QTest::qWait(2300);
        EXPECT_EQ(reports.count(), 0u) << "healthy while blocks flow";
        // The feeder thread keeps running, so the loss of the node is the only thing that changes
        // before the report.
        device.reset();  // the node goes
        ASSERT_TRUE(QTest::qWaitFor([&] { return reports.count() > 0; }, 2500));
        QTest::qWait(1200);
        EXPECT_EQ(reports.count(), 1u);
        // Cleared before join, because the feeder's loop ends only when it reads false.
        feeding = false;
        feeder.join();
    }
    {
        auto device = server.audio->createVirtualBus();
        VirtualBus3 bus;
        Reports reports;
        bus.start([](std::span<float>, std::span<float>, std::int64_t) {}, reports.failed());
        bus.stop();
        // The lack of blocks that is reported in the first part must go unreported once stop has
        // run.
        QTest::qWait(2500);
        EXPECT_EQ(reports.count(), 0u);
    }
}

}  // namespace
}  // namespace quillmar::appaudio
