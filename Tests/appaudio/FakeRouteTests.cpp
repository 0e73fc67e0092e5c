// A whole route over the fake sound server: the desk, the PipeWire driver and the fake route streams,
// as the routing session's tests drive them.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <unistd.h>

#include <cmath>
#include <limits>
#include <map>
#include <mutex>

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

// Runs a real PlaybackDesk3 against the fake server, with one playing application and one output.
// The server is declared first, so its fakes are installed before the other members are built and
// removed after they are gone.
struct FakeRouteTest : ::testing::Test {
    test::FakeServer server;
    std::shared_ptr<platform::FakeSleepSource> sleep = std::make_shared<platform::FakeSleepSource>();
    // Installs the fake source while the fixture is being built and keeps the one it replaces. It
    // reads `sleep`, so it has to stay declared below it.
    std::shared_ptr<platform::SleepSource> previousSleep = platform::installSleepSource(sleep);
    platform::MemoryDefaults prefs;
    std::unique_ptr<PlaybackDesk3> desk;
    // Node id of the player's output stream, the key under which its target appears in
    // graph.targets.
    std::uint32_t stream = 0;

    void SetUp() override {
        frame::StudioLanguage::shared().setEnglish(true);
        platform::AudioNodeInfo out;
        out.id = 2;
        out.name = "quillmar-test-out";
        out.mediaClass = "Audio/Sink";
        out.rate = 48'000;
        // This changes the local graph only. The fake server sees the output when client() below
        // publishes the whole graph, so the push has to come first.
        server.graph.nodes.push_back(out);
        server.entries->addApp("org.quillmar.TestPlayer", "Test Player");
        // The parent process stands in for the player: alive for the whole test, and not us.
        stream = server.client(::getppid(), "org.quillmar.TestPlayer");
        // A stored empty list means no favourites at all, which leaves the playing application as
        // the single one in apps().
        prefs.set(PlaybackDesk3::favoriteKey, platform::DefaultsList{});
        desk = std::make_unique<PlaybackDesk3>(prefs);
        desk->scan();
        ASSERT_TRUE(waitFor([&] { return !desk->scanning(); }));
        ASSERT_EQ(desk->apps().size(), 1u);
        desk->selected()->edit([](PlaybackProfile3& p) { p.outputUID = "quillmar-test-out"; });
    }
    // The route is stopped and waited for while the desk still exists, then the desk goes, and
    // only then is the earlier sleep source put back.
    void TearDown() override {
        if (desk && !desk->routes().empty()) {
            desk->stop("org.quillmar.TestPlayer");
            waitFor([&] { return desk->routes().empty(); });
        }
        desk.reset();
        platform::installSleepSource(previousSleep);
        frame::StudioLanguage::shared().setEnglish(false);
    }
    // Returns the newest route, or null when none is open. The pointer is of use only while that
    // route lives, so tests fetch it after the state has become playing.
    platform::FakeRouteStreams* route() {
        auto routes = server.audio->routes();
        return routes.empty() ? nullptr : routes.back();
    }
};

TEST_F(FakeRouteTest, RouteMovesRendersAndRestores) {
    desk->start(desk->selected());
    // The emptiness check guards begin(). A start that fails removes its state, so this wait then
    // runs out and the notice tells why.
    ASSERT_TRUE(waitFor([&] {
        return !desk->states().empty() && desk->states().begin()->second == PlaybackDesk3::State::playing;
    })) << desk->notice().toStdString();
    auto* r = route();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->target(), "quillmar-test-out");
    EXPECT_TRUE(r->sinkName().starts_with(platform::playbackRoutePrefix));
    auto graph = server.audio->graph();
    // graph is a copy taken at this moment. It does not follow later changes, which is why it is
    // read again after the teardown.
    EXPECT_EQ(graph.targets.at(stream), r->sinkName());
    ASSERT_TRUE(graph.node(std::string_view(r->sinkName())));

    // Sound passes; a refused cycle zeroes the recycled buffers.
    std::vector<float> left(256, 0.25f), right(256, -0.25f);
    std::optional<std::vector<std::vector<float>>> out;
    // Only the result of the last of the fifty cycles is kept, and the checks read its final
    // sample, so whatever happens while the sound settles does not count.
    for (int i = 0; i < 50; ++i) out = r->cycle(left, right, 2, 4096 * 4, 0.7f);
    ASSERT_TRUE(out);
    ASSERT_EQ((*out)[0].size(), 256u);
    EXPECT_NEAR((*out)[0][255], 0.25f, 0.01f);
    EXPECT_NEAR((*out)[1][255], -0.25f, 0.01f);
    // 256 samples on the left against 100 on the right make the cycle one to refuse. The planes
    // must hold exact zeros, not the 0.25 left over from the cycle before.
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
    // Feeds a constant 0.5 for 200 cycles and returns the last left sample. A final cycle without
    // output gives -1, which lies outside the tolerance of each level expected below.
    auto settle = [&] {
        std::optional<std::vector<std::vector<float>>> out;
        // Plans are taken on the render thread; the connection posts them in order.
        for (int i = 0; i < 200; ++i) out = r->cycle(std::vector<float>(256, 0.5f), std::vector<float>(256, 0.5f));
        return out ? (*out)[0].back() : -1.0f;
    };
    EXPECT_NEAR(settle(), 0.5f, 0.01f);
    rack->edit([](PlaybackProfile3& p) { p.gain = 0.5; });
    // 0.5 in times a gain of 0.5 gives 0.25. The predicate renders again on each try, because the
    // edit reaches the chain some time after edit() returns.
    ASSERT_TRUE(waitFor([&] { return std::abs(settle() - 0.25f) < 0.01f; }));
    rack->edit([](PlaybackProfile3& p) { p.muted = true; });
    ASSERT_TRUE(waitFor([&] { return std::abs(settle()) < 1e-4f; }));
    // Muting silences the route without ending it, so the output stays locked.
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
    // The first target has our prefix but names no node, so it is stale. The second has the prefix
    // and names node 77, and the third lacks the prefix; both must survive.
    server.graph.targets = {{501, stale}, {502, live}, {503, "quillmar-test-out"}};
    server.audio->setGraph(server.graph);
    // No scan follows, so the sweep has to happen in the constructor. The fixture's own desk was
    // built before these targets existed and could not have removed them.
    PlaybackDesk3 another(prefs);
    EXPECT_EQ(server.audio->graph().targets,
              (std::map<std::uint32_t, std::string>{{502, live}, {503, "quillmar-test-out"}}));
}

TEST_F(FakeRouteTest, VanishedOutputBreaksTheRoute) {
    desk->start(desk->selected());
    ASSERT_TRUE(waitFor([&] { return !desk->states().empty() && desk->states().begin()->second == PlaybackDesk3::State::playing; }));
    auto graph = server.audio->graph();
    // The copy still holds the route's own sink and the stream's target, so putting it back takes
    // away the output and nothing else.
    std::erase_if(graph.nodes, [](const auto& n) { return n.name == "quillmar-test-out"; });
    server.audio->setGraph(graph);
    ASSERT_TRUE(waitFor([&] { return desk->states().empty(); }));
    EXPECT_TRUE(desk->notice().endsWith(QString::fromStdString(PlaybackError3(PlaybackError3::interrupted).message())));
    EXPECT_TRUE(server.audio->graph().targets.empty());
}

TEST_F(FakeRouteTest, SleepBreaksTheRoute) {
    desk->start(desk->selected());
    ASSERT_TRUE(waitFor([&] { return !desk->states().empty() && desk->states().begin()->second == PlaybackDesk3::State::playing; }));
    // A playing route holds one watch on the sleep source, and its teardown has to give it back,
    // as the count of 0 below checks.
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
    // start() sets a state before it returns, so an empty map here means the attempt has ended,
    // not that it has yet to begin.
    ASSERT_TRUE(waitFor([&] { return desk->states().empty(); }));
    EXPECT_TRUE(desk->notice().endsWith(QString::fromStdString(PlaybackError3(PlaybackError3::permission).message())));
    // Routes are allowed again, so the next failure can come only from the output, whose id names
    // no node.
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

// The fake server as a session manager that publishes each new "target.object" only some graph reads
// after it was written, as a real one does on a busy machine.
class LaggingMetadata final : public platform::AudioSystem {
public:
    // The lag is counted in calls of graph(), not in time.
    LaggingMetadata(std::shared_ptr<platform::FakeAudio> inner, int lag) : inner_(std::move(inner)), lag_(lag) {}

    bool available() override { return inner_->available(); }
    // Copies the inner graph and takes out the targets that are still too young. The inner server
    // keeps them, so reading server.audio directly shows them at once.
    platform::AudioGraph graph() override {
        platform::AudioGraph g = inner_->graph();
        std::lock_guard guard(lock_);
        ++reads_;
        for (auto it = g.targets.begin(); it != g.targets.end();) {
            // At the first sight of a subject this stores its value and the current read number;
            // later reads find the entry and leave it as it is.
            auto [seen, fresh] = written_.try_emplace(it->first, it->second, reads_);
            // A changed value starts the count afresh from this read.
            if (!fresh && seen->second.first != it->second) seen->second = {it->second, reads_};
            // With a lag of 400, a target first seen at read 7 is held back through read 406 and
            // shown at read 407.
            if (reads_ - seen->second.second < lag_) {
                // erase already returns the next element, so only the other branch steps forward.
                it = g.targets.erase(it);
                hidden_ = true;
            } else {
                it = std::next(it);
                // Counts only after something was held back, so a lag of 0 would never set shown_.
                if (hidden_) shown_ = true;
            }
        }
        return g;
    }
    std::unique_ptr<platform::OutputStream> output(platform::StreamRequest request, platform::AudioCallback render) override {
        return inner_->output(std::move(request), std::move(render));
    }
    std::unique_ptr<platform::RouteStreams> playbackRoute() override { return inner_->playbackRoute(); }
    void setStreamTarget(std::uint32_t subject, const std::string& value) override {
        inner_->setStreamTarget(subject, value);
    }

    // A target was held back and then shown.
    bool shown() const {
        std::lock_guard guard(lock_);
        return shown_;
    }

private:
    std::shared_ptr<platform::FakeAudio> inner_;
    const int lag_;
    // Mutable so that the const shown() can lock it while graph() may be updating the flags on
    // another thread.
    mutable std::mutex lock_;
    int reads_ = 0;
    std::map<std::uint32_t, std::pair<std::string, int>> written_;  // subject → value and the read it came at
    bool hidden_ = false;
    bool shown_ = false;
};

// A start holds until the graph shows the moved stream's target, however many round trips that takes,
// and plays from there; a target that never shows ends the start as an interruption.
TEST_F(FakeRouteTest, AStartWaitsForTheTargetsToReachTheGraph) {
    // 400 reads is a delay the start must outlast; the largest int is one it cannot reach.
    for (const int lag : {400, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(lag);
        // A new wrapper for each pass starts again at read 0, over the same FakeAudio.
        auto lagging = std::make_shared<LaggingMetadata>(server.audio, lag);
        // The desk already exists here, so its start has to use the system installed now. shown()
        // would stay false if the graph were read past the wrapper.
        auto previous = platform::installAudioSystem(lagging);
        desk->start(desk->selected());
        // Either outcome ends the wait, and the branches below decide which one was right for this
        // lag.
        ASSERT_TRUE(waitFor([&] {
            const auto states = desk->states();
            return states.empty() || states.begin()->second == PlaybackDesk3::State::playing;
        }, 30'000));
        if (lag == 400) {
            ASSERT_FALSE(desk->states().empty()) << desk->notice().toStdString();
            EXPECT_TRUE(lagging->shown());
            EXPECT_EQ(lagging->graph().targets.at(stream), route()->sinkName());
            desk->stop("org.quillmar.TestPlayer");
            // The next pass starts the same application, and a start is ignored while its route
            // still exists.
            ASSERT_TRUE(waitFor([&] { return desk->routes().empty(); }));
        } else {
            EXPECT_FALSE(lagging->shown());
            EXPECT_TRUE(desk->notice().endsWith(
                QString::fromStdString(PlaybackError3(PlaybackError3::interrupted).message())));
            EXPECT_TRUE(server.audio->graph().targets.empty());
            EXPECT_TRUE(server.audio->routes().empty());
        }
        platform::installAudioSystem(previous);
    }
}

}  // namespace
}  // namespace quillmar::appaudio
