// The gate and the stage actions, called as the server calls them: on the main thread, one request each.
#include <gtest/gtest.h>

#include <chrono>

#include "automation/LiveControl.h"
#include "automation/LiveFixture.h"
#include "stage/Practice3.h"

using namespace quillmar;
using namespace quillmar::automation;
using automation::testing::LiveTest;

namespace {

// Hands single JSON requests straight to `live.perform`, with no socket between, and looks at the
// error text or at what the stage became. The fixture supplies `live`, the `studio` it acts on and
// the builders for songs and messages. `outcome` folds a reply or an exception into one string, so
// accepted and refused requests compare alike; tests that need the reply itself call `perform`.
// Work that ends later, such as releasing a held note, needs the main thread's events, which
// `spin` runs.
struct ActionsTest : LiveTest {
    // The reply's error text, or "ok".
    std::string outcome(const std::string& request, std::optional<Song> song = std::nullopt) {
        try {
            live.perform(message(request), std::move(song), *studio);
            return "ok";
        } catch (const LiveControl::Problem& problem) {
            // A refusal by the control comes back bare, while another exception carries "other: "
            // in front, so an unrelated failure can't pass for an expected refusal.
            return problem.message();
        } catch (const std::exception& error) {
            return std::string("other: ") + error.what();
        }
    }
};

}  // namespace

// Each row brings a fresh stage into one state, sends one request and expects an exact answer. The
// state rows fix which actions pass which gate: `status` is served during a lesson and `stop` is
// not, though `stop` passes an open sheet and `project` a busy stage.
TEST_F(ActionsTest, GateAndParameterReadersRefuseInOrderAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(stage::Studio&)> state;
        std::string request;
        std::string expected;
    };
    auto none = [](stage::Studio&) {};
    // Bars are judged by value, not by how the number is written: 2.0 is bar 2, while 2.5, `true`,
    // "2" and 1e300 are refused. The song has four bars, so 5 is the first one beyond it.
    const std::vector<Case> cases{
        {"empty request", none, R"({})", "Missing action"},
        {"action not a string", none, R"({"action":3})", "Missing action"},
        {"unknown action", none, R"({"action":"dance"})", "Unknown action"},
        {"invitation action in a full session", none, R"({"action":"studioPropose"})", "Unknown action"},
        {"status in a lesson", [](stage::Studio& s) { s.setPractice(std::make_shared<stage::Practice3>()); },
         R"({"action":"status"})", "ok"},
        {"stop in a lesson", [](stage::Studio& s) { s.setPractice(std::make_shared<stage::Practice3>()); },
         R"({"action":"stop"})", "Stop the lesson before using live control"},
        {"busy stage", [](stage::Studio& s) { s.setBusy(true); }, R"({"action":"metro","enabled":true})",
         "Recording voice or processing audio"},
        {"project while busy", [](stage::Studio& s) { s.setBusy(true); }, R"({"action":"project"})", "ok"},
        {"open sheet", [](stage::Studio& s) { s.setSheet("rig"); }, R"({"action":"metro","enabled":true})",
         "Finish the open editor before sending changes"},
        {"stop with an open sheet", [](stage::Studio& s) { s.setSheet("rig"); }, R"({"action":"stop"})", "ok"},
        {"play while recording", [](stage::Studio& s) { s.setRec(true); }, R"({"action":"play"})",
         "Stop the active transport before changing playback or recording"},
        {"metro while recording", [](stage::Studio& s) { s.setRec(true); },
         R"({"action":"metro","enabled":true})",
         "Stop the active transport before changing playback or recording"},
        {"studioPlay while running", [](stage::Studio& s) { s.setRunning(true); }, R"({"action":"studioPlay"})",
         "Stop the active transport before changing playback or recording"},
        {"play bar 2.0", none, R"({"action":"play","bar":2.0})", "ok"},
        {"play bar true", none, R"({"action":"play","bar":true})", "Invalid bar"},
        {"play bar text", none, R"({"action":"play","bar":"2"})", "Invalid bar"},
        {"play bar 0", none, R"({"action":"play","bar":0})", "Invalid bar"},
        {"play bar 2.5", none, R"({"action":"play","bar":2.5})", "Invalid bar"},
        {"play bar 1e300", none, R"({"action":"play","bar":1e300})", "Invalid bar"},
        {"play bar beyond the song", none, R"({"action":"play","bar":5})", "Invalid bar"},
        {"play with an extra key", none, R"({"action":"play","tempo":120})", "Unexpected command parameter"},
        {"metro without enabled", none, R"({"action":"metro"})", "Expected enabled as boolean"},
        {"metro enabled 1", none, R"({"action":"metro","enabled":1})", "Expected enabled as boolean"},
        {"record false while idle", none, R"({"action":"record","enabled":false})", "ok"},
        {"record voice", none, R"({"action":"record","track":4})", "Microphone recording is not available via IPC"},
        {"hit the voice", none, R"({"action":"hit","track":4,"note":60})", "Cannot trigger voice"},
        {"hit track 22, an extra instrument not switched on", none, R"({"action":"hit","track":22,"note":60})",
         "Track is not enabled"},
        {"hit track 107, past the catalogue", none, R"({"action":"hit","track":107,"note":60})", "Invalid track"},
        {"hit an unused track", none, R"({"action":"hit","track":9,"note":60})", "Track is not enabled"},
        {"hit without a note", none, R"({"action":"hit"})", "Invalid note"},
        {"hit velocity 0", none, R"({"action":"hit","note":60,"velocity":0})", "Invalid velocity"},
        {"loop 5..3", none, R"({"action":"loop","first":4,"last":3})", "Invalid loop range"},
        {"mode 1 on the voice", [](stage::Studio& s) { s.select(4, 0); }, R"({"action":"mode","mode":1})",
         "Voice has no piano roll"},
        {"mode 3", none, R"({"action":"mode","mode":3})", "Invalid mode"},
        {"studioStatus without a desk", none, R"({"action":"studioStatus"})", "Studio not attached"},
        {"apply without a song", none, R"({"action":"apply"})", "Missing voice source"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new stage per row, since a busy flag, an open sheet or a playback started by an
        // accepted row would otherwise decide the rows after it.
        studio = make();
        studio->setSong(song({}));
        c.state(*studio);
        const Song before = studio->song();
        const bool metro = studio->metro();
        EXPECT_EQ(outcome(c.request), c.expected);
        // An accepted request may change the stage, so only refusals are held to the snapshot.
        if (c.expected != "ok") {
            EXPECT_EQ(studio->song(), before);
            EXPECT_EQ(studio->metro(), metro);
        }
    }
}

// Bars in a request count from 1 and steps in a note from 0, with 16 steps to a bar here: bar 2
// starts at step (2 - 1) * 16 = 16, where `second` sits. `first`, at step 0, lies before the
// start.
TEST_F(ActionsTest, StageStatusHasItsTwentyKeysAndPlayStartsFromTheGivenBar) {
    Note first, second;
    first.t = 0;
    first.n = 60;
    first.s = 0;
    second = first;
    // The copy above took the id of `first` too; without a new one the queue check couldn't tell
    // which note was queued.
    second.id = Uuid::make();
    second.s = 16;
    studio->setSong(song({first, second}));
    const LiveControl::Reply reply = live.perform(message(R"({"action":"play","bar":2.0})"), std::nullopt, *studio);
    EXPECT_EQ(reply.object.members().size(), 20u);
    EXPECT_TRUE(studio->running());
    ASSERT_EQ(studio->queue().size(), 1u);  // the run starts at bar 2: the note of bar 1 is not queued
    EXPECT_EQ(studio->queue().front().id, second.id);
    EXPECT_EQ(reply.object.find("bars")->integer(), 4);
    EXPECT_TRUE(reply.object.find("running")->boolean());
    EXPECT_FALSE(reply.song.has_value());

    live.perform(message(R"({"action":"stop"})"), std::nullopt, *studio);
    EXPECT_FALSE(studio->running());
}

// Each hit gets the next key, and the held notes are stored under it. Ten hits of the same note
// therefore stay ten entries, firstKey to firstKey + 9, and `nextKey` ends at firstKey + 10.
TEST_F(ActionsTest, TenHitsTakeIdsCountingUpAndEachIsReleasedAQuarterSecondLater) {
    ASSERT_EQ(live.nextKey(), LiveControl::firstKey);
    // The velocity of 90 belongs to the hits; the stage's own setting must come through unchanged.
    const int velocity = studio->velocity();
    for (int i = 0; i < 10; ++i) live.perform(message(R"({"action":"hit","note":60,"velocity":90})"), std::nullopt, *studio);
    EXPECT_EQ(live.nextKey(), LiveControl::firstKey + 10);
    EXPECT_EQ(studio->held().size(), 10u);
    for (std::int64_t key = LiveControl::firstKey; key < LiveControl::firstKey + 10; ++key)
        EXPECT_TRUE(studio->held().contains(key)) << key;
    EXPECT_EQ(studio->velocity(), velocity);
    EXPECT_TRUE(quillmar::testing::spin([&] { return studio->held().empty(); },
                                        std::chrono::milliseconds(quillmar::testing::patience)));
}

TEST_F(ActionsTest, UndoWithoutStageHistoryIsRefused) {
    studio->setAlert("shown");  // the stage offers no history while an alert is up
    ASSERT_FALSE(studio->stageHistoryAvailable());
    EXPECT_EQ(outcome(R"({"action":"undo"})"), "Stage editing unavailable");
}

TEST_F(ActionsTest, LoopRecordAndFlagsActOnTheStage) {
    // Bars 2 to 2 in the request are 1 to 1 in the song: `lo` and `hi` count from 0 and both are
    // included, so equal ends loop one bar.
    live.perform(message(R"({"action":"loop","first":2,"last":2})"), std::nullopt, *studio);
    EXPECT_TRUE(studio->song().loop);
    EXPECT_EQ(studio->song().lo, 1);
    EXPECT_EQ(studio->song().hi, 1);
    live.perform(message(R"({"action":"board","enabled":false})"), std::nullopt, *studio);
    EXPECT_FALSE(studio->showBoard());
    // Unlike bars, a track number is used as it is sent: 2 selects track 2.
    live.perform(message(R"({"action":"track","track":2})"), std::nullopt, *studio);
    EXPECT_EQ(studio->track(), 2);
}

// The song to apply comes as the second argument; the empty `song` in the request text is not what
// lands on the stage. `next` holds a note on the voice track but no recording, so whether it is
// accepted depends on the recording the stage already has.
TEST_F(ActionsTest, ApplyKeepsTheStageVoiceAndRefusesVoiceNotesWithoutOne) {
    Song next = song({});
    next.title = "Next";
    Note voiceNote;
    voiceNote.t = 4;
    voiceNote.d = 16;
    next.events.push_back(voiceNote);
    EXPECT_EQ(outcome(R"({"action":"apply","song":{}})", next), "Missing voice source");
    EXPECT_EQ(studio->song().title, song({}).title);

    Song withVoice = song({});
    withVoice.voice = Bytes(stage::testing::toneWave(4410));
    studio->setSong(withVoice);
    EXPECT_EQ(outcome(R"({"action":"apply","song":{}})", next), "ok");
    EXPECT_EQ(studio->song().title, "Next");
    ASSERT_TRUE(studio->song().voice.has_value());
    // The recording is the stage's own, byte for byte, although the title shows that the song was
    // replaced.
    EXPECT_EQ(*studio->song().voice, *withVoice.voice);

    const LiveControl::Reply project = live.perform(message(R"({"action":"project"})"), std::nullopt, *studio);
    ASSERT_TRUE(project.song.has_value());
    // The reply leaves the recording out although the stage still holds it, so a client that sends
    // the song back relies on `apply` keeping the stage's.
    EXPECT_FALSE(project.song->voice.has_value());
}

TEST_F(ActionsTest, AProposalSessionServesOnlyInvitationActionsThroughTheDesk) {
    quillmar::testing::application();
    // The server's own flag, as a proposals-only start sets it.
    live.start(*studio, true);
    // Neither works yet: `status` isn't an invitation action, and `studioPropose` is one but has
    // no desk to go to.
    EXPECT_EQ(outcome(R"({"action":"status"})"), "Action unavailable in a proposal session");
    EXPECT_EQ(outcome(R"({"action":"studioPropose"})"), "Action unavailable in a proposal session");
    const auto desk = attachDesk();
    const std::string refused = outcome(R"({"action":"studioPropose"})");
    // With a desk attached the bare request passes the gate and fails further in, with an
    // exception that isn't a `Problem`.
    EXPECT_EQ(refused.rfind("other: ", 0), 0u) << refused;

    // With an invitation open on the ideas sheet the desk answers.
    desk->setSheet(desk::Sheet3::assistant);
    const document::Opus& score = desk->session().current().score;
    desk->setInvitation(
        ideas::Selection3(score, desk->session().scoreRevision().text(), 0, 1, {score.parts->front().id}));
    desk->inviteDeadline = desk::Desk3::Clock::now() + std::chrono::minutes(5);
    const LiveControl::Reply reply = live.perform(message(R"({"action":"studioProposalContext"})"), std::nullopt, *studio);
    ASSERT_NE(reply.object.find("context"), nullptr);
    EXPECT_TRUE(reply.object.find("ok")->boolean());
}
