// Status requests answered by the server's connection threads from the copy the main thread keeps.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "automation/LiveFixture.h"

using namespace quillmar;
using namespace quillmar::automation;
using automation::testing::LiveTest;
using quillmar::testing::spin;

namespace {

struct StatusTest : LiveTest {
    // What the main thread answers a status request with now, as the line's text without its feed.
    std::string expected() {
        std::string line = LiveControl::encode(live.perform(message(R"({"action":"status"})"), std::nullopt, *studio).object);
        line.pop_back();
        return line;
    }

    static std::future<LiveMessage> later() {
        return std::async(std::launch::async, [] { return LiveControl::request(json::parse(R"({"action":"status"})")); });
    }

    // A status request while the main thread runs no events at all: answered from the copy, or refused
    // once the server gives up on the main thread.
    static std::string unserved() {
        auto reply = later();
        if (reply.wait_for(std::chrono::seconds(60)) != std::future_status::ready) return "<no reply>";
        return *reply.get().text;
    }
};

}  // namespace

TEST_F(StatusTest, StatusNeedsNoTurnOfTheMainThreadAndShowsEveryChange) {
    quillmar::testing::application();
    live.start(*studio, false);
    EXPECT_EQ(unserved(), expected());

    struct Case {
        const char* name;
        std::function<void(stage::Studio&)> change;
    };
    const std::vector<Case> cases{
        {"metronome", [](stage::Studio& s) { s.setMetro(true); }},
        {"bar", [](stage::Studio& s) { s.setBar(2); }},
        {"track", [](stage::Studio& s) { s.setTrack(2); }},
        {"mode", [](stage::Studio& s) { s.setMode(2); }},
        {"dirty", [](stage::Studio& s) { s.setDirty(!s.dirty()); }},
        {"silent", [](stage::Studio& s) { s.setSilent(!s.silent()); }},
        {"board", [](stage::Studio& s) { s.setShowBoard(!s.showBoard()); }},
        {"full", [](stage::Studio& s) { s.setFull(!s.full()); }},
        {"fold", [](stage::Studio& s) { s.setFold(!s.fold()); }},
        {"running", [](stage::Studio& s) { s.setRunning(true); }},
        {"recording", [](stage::Studio& s) { s.setRec(true); }},
        {"song", [](stage::Studio& s) {
             Song next = s.song();
             next.title = "换了 Changed";
             next.bpm = 93;
             next.chords.push_back("G");
             next.loop = true;
             next.lo = 1;
             next.hi = 3;
             next.events.push_back(Note{});
             s.setSong(std::move(next));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = expected();
        c.change(*studio);
        const std::string after = expected();
        ASSERT_NE(after, before);
        EXPECT_EQ(*ask(R"({"action":"status"})").text, after);
        spin({}, std::chrono::milliseconds(20));
        EXPECT_EQ(unserved(), after);
    }
}

TEST_F(StatusTest, AChangeNotYetTakenInIsAnsweredByTheMainThreadNeverFromTheOldCopy) {
    quillmar::testing::application();
    live.start(*studio, false);
    ASSERT_EQ(unserved(), expected());
    studio->setMetro(true);
    auto reply = later();
    EXPECT_EQ(reply.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    spin([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    EXPECT_EQ(*reply.get().text, expected());
}

TEST_F(StatusTest, NoCopyAnswersForAGoneStageOrAProposalSession) {
    quillmar::testing::application();
    live.start(*studio, false);
    ASSERT_NE(unserved(), "<no reply>");
    studio.reset();
    EXPECT_EQ(text(ask(R"({"action":"status"})").find("error")), "Live control stopped or busy");
    live.stop();

    studio = make();
    studio->setSong(song({}));
    live.start(*studio, false);
    ASSERT_NE(unserved(), "<no reply>");
    live.stop();
    live.start(*studio, true);
    EXPECT_EQ(text(ask(R"({"action":"status"})").find("error")), "Action unavailable in a proposal session");
}
