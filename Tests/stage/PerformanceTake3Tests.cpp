/*
 * Checks how recorded notes become a take, how a take enters a project, and how the studio guards
 * both. PerformanceTake3::make turns notes counted in steps into parts that start at beat zero,
 * and adding returns a project with those parts laid at a chosen beat, with bars appended when
 * they run out. The desk tests go through insertTake, which needs the take's id and the current
 * score revision and uses the take up in one edit. The last groups cover replacing the open song
 * and the record button, whose answer arrives through the Qt event queue, so events must be
 * processed before the outcome is checked. The interface language is shared state, so several
 * tests pin it before comparing messages.
 */
#include <QCoreApplication>

#include <cmath>
#include <limits>

#include "frame/StudioLanguage.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "document/Opus.h"
#include "stage/PerformanceTake3.h"
#include "StageFixture.h"

namespace quillmar::stage {
namespace {

using document::Opus;
using testing::StageTest;

// The shared interface language for one test, put back afterwards.
struct English {
    // The member initialiser reads the switch before the constructor body changes it, so this
    // holds the earlier value. Two guards in one scope are destroyed in reverse order, so the
    // first one made has the last word and puts back what the test found.
    bool was = frame::StudioLanguage::shared().english();
    explicit English(bool english) { frame::StudioLanguage::shared().setEnglish(english); }
    ~English() { frame::StudioLanguage::shared().setEnglish(was); }
};

// One chord stands for one bar of 16 steps, so the song covers steps 0 to 127. With four steps to
// a beat, step 32 is beat 8, the first step used by several takes below.
Song eightBars() {
    Song s = StageTest::song();
    s.chords = std::vector<std::string>(8, "C");
    return s;
}

// ---- Building a take --------------------------------------------------------------------------------

TEST(PerformanceTake3Make, ShiftsTheTracksToBeatZeroAndClearsMuteAndSolo) {
    Song song = eightBars();
    // The flags sit on the two tracks that are played, so a take that merely copied the song's
    // mixer state would fail the loop below.
    song.mute[0] = true;
    song.solo[2] = true;
    // The bass note is listed before the piano note although its track number is higher. The parts
    // are still expected in track order, so the order of the events must not leak into the take.
    const std::vector<Note> events{Note{.t = 2, .n = 40, .s = 40, .d = 2, .v = 90},
                                   Note{.t = 0, .n = 60, .s = 36, .d = 4, .v = 80, .lag = 0.01}};
    auto take = PerformanceTake3::make(song, events, 32, 0);
    ASSERT_TRUE(take);
    EXPECT_EQ(take->bpm, 120);
    ASSERT_EQ(take->parts.size(), 2u);
    EXPECT_EQ(take->parts[0].instrument, 0);
    EXPECT_EQ(take->parts[1].instrument, 2);
    for (const auto& part : take->parts) {
        EXPECT_FALSE(part.mute);
        EXPECT_FALSE(part.solo);
    }
    // Beats come from the distance to the first step divided by four: the piano note at step 36
    // gives (36 - 32) / 4 = 1.0 and its 4 steps last 1.0. The bass note at step 40 gives 2.0, and
    // its 2 steps last 0.5. The lag is passed on unscaled.
    const auto& piano = take->parts[0].notes.get();
    ASSERT_EQ(piano.size(), 1u);
    EXPECT_DOUBLE_EQ(piano[0].start, 1.0);
    EXPECT_DOUBLE_EQ(piano[0].duration, 1.0);
    EXPECT_EQ(piano[0].velocity, 80);
    EXPECT_DOUBLE_EQ(piano[0].lag, 0.01);
    const auto& bass = take->parts[1].notes.get();
    ASSERT_EQ(bass.size(), 1u);
    EXPECT_DOUBLE_EQ(bass[0].start, 2.0);
    EXPECT_DOUBLE_EQ(bass[0].duration, 0.5);

    // Every take is its own.
    EXPECT_NE(PerformanceTake3::make(song, events, 32, 0)->id, take->id);
}

// Each row spoils one condition and keeps the rest usable, so a refusal can be traced to that
// condition. A note at step 16 with a first step of 17 would land a quarter beat before zero. A
// voice note needs both the song's voice data and a positive frame count, hence one row for each
// half. The refusal is an empty result, not an exception.
TEST(PerformanceTake3Make, GivesNoTakeForUnusableNotes) {
    Song withVoice = eightBars();
    withVoice.voice = Bytes(testing::toneWave(100));
    const Note piano{.t = 0, .n = 60, .s = 16, .d = 4};
    const Note voice{.t = 4, .n = 0, .s = 16, .d = 8, .v = 112};
    struct Case {
        const char* name;
        Song song;
        std::vector<Note> events;
        std::int64_t first;
        std::int64_t micFrames;
    };
    const std::vector<Case> cases{
        {"nothing recorded", eightBars(), {}, 0, 0},
        {"negative first step", eightBars(), {piano}, -1, 0},
        {"note before the first step", eightBars(), {piano}, 17, 0},
        {"track not in the song", eightBars(), {Note{.t = 9, .n = 60, .s = 16, .d = 4}}, 0, 0},
        {"zero duration", eightBars(), {Note{.t = 0, .n = 60, .s = 16, .d = 0}}, 0, 0},
        {"voice without samples", withVoice, {voice}, 16, 0},
        {"voice without recording", eightBars(), {voice}, 16, 44'100},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(PerformanceTake3::make(c.song, c.events, c.first, c.micFrames)) << c.name;
    }
}

// The rig in force is the one from the latest scene at or before the first step, and the song's
// own rig is only the starting point. Here the scene at step 32 wins over both the one at step 16
// and song.rig.
TEST(PerformanceTake3Make, GuitarTakesTheRigInForceAndOnlyCuesInsideTheTake) {
    Song song = eightBars();
    auto rig = [](GuitarSource source) {
        GuitarRig r = GuitarRig::crunch();
        r.source = source;
        return r;
    };
    // The four scenes lie before the take, on its first step, inside it and on its end, 32 + 24 =
    // 56. The differing sources show which scene was picked.
    song.rig = rig(GuitarSource::electric);
    song.scenes = {RigScene{.step = 16, .rig = rig(GuitarSource::steel)},
                   RigScene{.step = 32, .rig = rig(GuitarSource::muted)},
                   RigScene{.step = 40, .rig = rig(GuitarSource::nylon)},
                   RigScene{.step = 56, .rig = rig(GuitarSource::electric)}};
    auto take = PerformanceTake3::make(song, {Note{.t = 1, .n = 40, .s = 32, .d = 24}}, 32, 0);
    ASSERT_TRUE(take);
    ASSERT_EQ(take->parts.size(), 1u);
    const auto& guitar = take->parts[0];
    EXPECT_EQ(guitar.rig.source, GuitarSource::muted);
    // The cue on the first step and the one on the take's end are not inside it.
    ASSERT_EQ(guitar.rigCues.get().size(), 1u);
    // The cue is rebased like a note: (40 - 32) / 4 = 2.0.
    EXPECT_DOUBLE_EQ(guitar.rigCues.get()[0].beat, 2.0);
    EXPECT_EQ(guitar.rigCues.get()[0].rig.source, GuitarSource::nylon);
}

// Hall scenes are placed by zero-based bar, so bar 1 is beat 4, bar 3 is beat 12 and bar 5 is beat
// 20. A take carries over the value in force at its start and the knots within its length, both
// counted from its own beat zero.
TEST(PerformanceTake3Make, RebasesTheHallSendCurve) {
    auto hall = [](std::int64_t bar, double send) {
        HallScene scene;
        scene.bar = bar;
        // Slot 0 of the sends is the one read back below as sendA.
        scene.sends[0] = send;
        return scene;
    };
    Song song = eightBars();
    song.halls = {hall(1, 0.3), hall(3, 0.6), hall(5, 0.9)};
    // From step 32 (beat 8) to step 72 (beat 18): the knot of bar 3 (beat 12) is inside.
    auto take = PerformanceTake3::make(song, {Note{.t = 0, .n = 60, .s = 32, .d = 40}}, 32, 0);
    ASSERT_TRUE(take);
    const auto& piano = take->parts[0];
    // Bar 1 precedes the take, so its 0.3 is the value in force at beat 8.
    EXPECT_DOUBLE_EQ(piano.sendA, 0.3);
    ASSERT_TRUE(piano.curves.get().contains("sendA"));
    const auto& knots = piano.curves.get().at("sendA");
    ASSERT_EQ(knots.size(), 2u);
    // The first knot is made from the value in force, so the curve is defined from beat 0 and not
    // just from the first scene inside the take. The scene of bar 3 follows at 12 - 8 = 4, and bar
    // 5 at beat 20 lies past the end at 18.
    EXPECT_EQ(knots[0], (document::Knot3{0, 0.3, "hold"}));
    EXPECT_DOUBLE_EQ(knots[1].beat, 4.0);
    EXPECT_DOUBLE_EQ(knots[1].value, 0.6);

    // With no knot inside the take the curve goes, and the value in force stays as the send.
    auto shortTake = PerformanceTake3::make(song, {Note{.t = 0, .n = 60, .s = 52, .d = 4}}, 52, 0);
    ASSERT_TRUE(shortTake);
    // Steps 52 to 56 are beats 13 to 14, after bar 3 at beat 12 and before bar 5 at beat 20. A
    // single constant needs no curve, so 0.6 is kept in sendA alone.
    EXPECT_FALSE(shortTake->parts[0].curves.get().contains("sendA"));
    EXPECT_DOUBLE_EQ(shortTake->parts[0].sendA, 0.6);
}

// The clip's length follows the captured frames and not the note. The note's 64 steps are 16
// beats, or 8 seconds at 120 BPM, while 88,200 frames at 44,100 a second are 2.0 seconds.
TEST(PerformanceTake3Make, VoiceClipStartsAtZeroAndLastsTheRecording) {
    Song song = eightBars();
    song.voice = Bytes(testing::toneWave(100));
    auto take = PerformanceTake3::make(song, {Note{.t = 4, .n = 0, .s = 32, .d = 64, .v = 112}}, 32, 88'200);
    ASSERT_TRUE(take);
    ASSERT_EQ(take->parts.size(), 1u);
    EXPECT_EQ(take->parts[0].instrument, 4);
    const auto& clips = take->parts[0].clips.get();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_DOUBLE_EQ(clips[0].start, 0);
    EXPECT_DOUBLE_EQ(clips[0].duration, 2.0);
    EXPECT_EQ(clips[0].audio, *song.voice);
}

// ---- Adding a take to a project --------------------------------------------------------------------------

document::Part3 pianoPart(std::vector<document::Tone3> tones) {
    document::Part3 part = Opus().parts.get().front();
    part.id = Uuid::make();
    part.notes = std::move(tones);
    return part;
}

// Builds a take directly, without the checks and the rebasing done by make, so a test can choose
// its parts freely, including voice parts with no song behind them.
PerformanceTake3 takeOf(std::vector<document::Part3> parts) {
    PerformanceTake3 take;
    take.parts = std::move(parts);
    take.bpm = 120;
    return take;
}

TEST(PerformanceTake3Adding, PlacesTheTracksAtTheBeat) {
    const Opus project;
    const auto take = takeOf({pianoPart({document::Tone3{.id = Uuid::make(), .pitch = 62, .start = 1, .duration = 2}})});
    const Opus result = take.adding(project, 4);
    EXPECT_EQ(result.bars, project.bars);
    ASSERT_EQ(result.parts.get().size(), project.parts.get().size() + 1);
    EXPECT_EQ(result.parts.get().front(), project.parts.get().front());
    // The take's own offset is kept: start 1 inside the take plus insertion beat 4 gives 5. The
    // note ends at beat 7, well within the project's 32 beats, so the bars stay as they were.
    EXPECT_DOUBLE_EQ(result.parts.get().back().notes.get()[0].start, 5.0);
}

TEST(PerformanceTake3Adding, AppendsBarsAtTheEndTempoUntilTheTakeFits) {
    Opus project;
    // The last bar gets a different start and end tempo and a label, so the checks below can tell
    // what appended bars inherit: the end tempo of 120 for both their tempos, not the 90, and no
    // label.
    project.bars.edit().back().bpm = 90;
    project.bars.edit().back().endBPM = 120;
    project.bars.edit().back().label = "Outro";
    struct Case {
        const char* name;
        double start, duration, lag;
        std::size_t bars;
    };
    // Start and duration give the position in the project, whose 8 bars hold 32 beats. An end at
    // exactly 32 needs no new bar, but a lag on that same note pushes it past and costs one. An
    // end at 30 + 8.5 = 38.5 is 6.5 beats over, which takes two bars of four.
    const std::vector<Case> cases{
        {"ends on the last beat", 31, 1, 0, 8},
        {"a lag past the end", 31, 1, 0.1, 9},
        {"two bars beyond", 30, 8.5, 0, 10},
    };
    for (const auto& c : cases) {
        // The take is inserted at beat 1, so one beat is taken off here to make the note land on
        // the start given in the table.
        const auto take = takeOf({pianoPart(
            {document::Tone3{.id = Uuid::make(), .start = c.start - 1, .duration = c.duration, .lag = c.lag}})});
        const Opus result = take.adding(project, 1);
        ASSERT_EQ(result.bars.get().size(), c.bars) << c.name;
        // Index 8 is the first appended bar; when nothing was appended the loop has no work to do.
        for (std::size_t i = 8; i < c.bars; ++i) {
            const auto& bar = result.bars.get()[i];
            EXPECT_EQ(bar.n, 4) << c.name;
            EXPECT_DOUBLE_EQ(bar.bpm, 120) << c.name;
            EXPECT_DOUBLE_EQ(bar.endBPM, 120) << c.name;
            EXPECT_EQ(bar.label, "") << c.name;
        }
    }
}

TEST(PerformanceTake3Adding, ClipsReachIntoAddedBarsAndTrimTheirSendCurve) {
    const Opus project;  // 96 BPM: a beat is 0.625 s, the project 20 s
    document::Part3 voice = pianoPart({});
    voice.instrument = 4;
    // A clip's duration is in seconds, so the beats it covers depend on the project's tempo and
    // not on the take's 120 BPM. Three seconds are 4.8 beats at 96 BPM, which is why the knot at
    // beat 6 is dropped and the one at beat 4 stays.
    voice.clips = std::vector<document::Clip3>{
        document::Clip3{.id = Uuid::make(), .name = "人声", .audio = Bytes(testing::toneWave(10)), .duration = 3.0}};
    voice.curves = document::Curves3{{"sendA", {document::Knot3{0, 0.2, "hold"}, document::Knot3{4, 0.5, "hold"},
                                                document::Knot3{6, 0.7, "hold"}}}};
    // From beat 28 (17.5 s) the clip ends at 20.5 s: one more bar.
    const Opus result = takeOf({voice}).adding(project, 28);
    EXPECT_EQ(result.bars.get().size(), 9u);
    const auto& added = result.parts.get().back();
    EXPECT_DOUBLE_EQ(added.clips.get()[0].start, 28);
    // Knots at 17.5 s and 20 s lie inside the clip, the one at 21.25 s does not.
    const auto& knots = added.curves.get().at("sendA");
    ASSERT_EQ(knots.size(), 2u);
    EXPECT_DOUBLE_EQ(knots[0].beat, 28);
    EXPECT_DOUBLE_EQ(knots[1].beat, 32);
}

// Valid positions start at 0 and stop short of the project's length, so beat 32 of a 32-beat
// project is already outside, and a project with no bars has no valid position at all.
TEST(PerformanceTake3Adding, RefusesPositionsOutsideAndMoreThan512Bars) {
    const English english(true);
    const auto take = takeOf({pianoPart({document::Tone3{.id = Uuid::make(), .start = 0, .duration = 8}})});
    const Opus project;
    Opus noBars;
    noBars.bars = std::vector<document::Bar3>{};
    Opus full;
    // With four beats to a bar the full project holds 2048 beats, and beat 2044 is the start of
    // its last bar. At 0.3 seconds a beat it lasts 614.4 seconds.
    full.bars = std::vector<document::Bar3>(512, document::Bar3{.bpm = 200, .endBPM = 200});  // under 15 minutes
    struct Case {
        const char* name;
        const Opus* project;
        double beat;
        const char* message;
    };
    const char* outside = "Choose a position inside the project.";
    // NaN compares false against either bound, so a check made only of beat < 0 or beat >= length
    // would let it through. In the last row the 8-beat take ends at 2044 + 8 = 2052 and would need
    // a 513th bar.
    const std::vector<Case> cases{
        {"negative", &project, -0.5, outside},
        {"the project's length", &project, 32, outside},
        {"not a number", &project, std::numeric_limits<double>::quiet_NaN(), outside},
        {"no bars", &noBars, 0, outside},
        {"past 512 bars", &full, 2044, "Exceeds 512 bars. Try an earlier position."},
    };
    for (const auto& c : cases) {
        try {
            (void)take.adding(*c.project, c.beat);
            // Reached only when nothing was thrown; without it a missing refusal would pass
            // unnoticed.
            ADD_FAILURE() << c.name;
        } catch (const OpusError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.name;
        }
    }
    // The last bar of a full project still takes what fits.
    EXPECT_EQ(takeOf({pianoPart({document::Tone3{.id = Uuid::make(), .start = 0, .duration = 4}})})
                  .adding(full, 2044)
                  .bars.get()
                  .size(),
              512u);

    // This guard is made while the English one is still alive. It goes first at the end of the
    // test and restores English, then the outer guard restores the original setting.
    const English chinese(false);
    EXPECT_THROW(
        {
            try {
                (void)take.adding(project, 32);
            } catch (const OpusError& error) {
                // The message is checked here and the exception is rethrown, so EXPECT_THROW still
                // sees its type.
                EXPECT_STREQ(error.what(), "请选择工程内的起点。");
                throw;
            }
        },
        OpusError);
    try {
        (void)take.adding(full, 2044);
        ADD_FAILURE() << "past 512 bars";
    } catch (const OpusError& error) {
        EXPECT_STREQ(error.what(), "超过 512 小节。请提前插入。");
    }
}

// ---- Inserting into the desk ---------------------------------------------------------------------------

class InsertTake : public StageTest {
protected:
    std::unique_ptr<Studio> studio = make();
    std::shared_ptr<desk::Desk3> desk = desk::Desk3::exercise(Opus());

    // Gives the studio a desk and puts it in production mode, both of which insertTake demands.
    // The fixture keeps its own pointer to the desk, so a test can detach it from the studio and
    // still inspect the score.
    void SetUp() override {
        studio->setDesk(desk);
        studio->setProducing(true);
    }
    // Registers a fresh take with the studio and returns a copy whose id matches it. Changing the
    // returned copy leaves the studio's take alone, which is how a test forges a request for
    // another take. Instrument 4 is the voice and carries a clip in place of notes.
    PerformanceTake3 offer(std::int64_t instrument = 0) {
        document::Part3 part = pianoPart({document::Tone3{.id = Uuid::make(), .start = 0, .duration = 2}});
        part.instrument = instrument;
        if (instrument == 4) {
            part.notes = std::vector<document::Tone3>{};
            part.clips = std::vector<document::Clip3>{document::Clip3{
                .id = Uuid::make(), .name = "人声", .audio = Bytes(testing::toneWave(10)), .duration = 1.0}};
        }
        auto take = takeOf({part});
        studio->setLastTake(take);
        return take;
    }
    // Returns the refusal's text, or an empty string when the call succeeds, so comparing with an
    // expected message also proves that something was thrown. Other exception types pass through
    // and fail the test.
    static std::string message(const std::function<void()>& f) {
        try {
            f();
        } catch (const OpusError& error) {
            return error.what();
        }
        return "";
    }
};

TEST_F(InsertTake, InstallsOneUndoableEditAndForgetsTheTake) {
    studio->setEnMode(true);
    const auto take = offer();
    const Uuid generation = studio->takeGeneration();
    const Opus before = desk->session().current().score;
    // The revision is read just before the call, so the request matches the score as it stands.
    // Later the second attempt also reads a new revision, which leaves the spent take as the only
    // reason for its refusal.
    studio->insertTake(take.id, desk->session().scoreRevision(), 4);

    const auto& parts = desk->session().current().score.parts.get();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts.back().id, take.parts[0].id);
    EXPECT_DOUBLE_EQ(parts.back().notes.get()[0].start, 4);
    EXPECT_EQ(desk->session().current().focus, take.parts[0].id);
    EXPECT_DOUBLE_EQ(desk->cursor(), 4);
    EXPECT_EQ(desk->tab(), 0);
    EXPECT_EQ(desk->hint(), "Take inserted. Undo removes the entire take.");
    EXPECT_FALSE(studio->lastTake());
    EXPECT_NE(studio->takeGeneration(), generation);

    // The take is gone: a second insertion is refused.
    EXPECT_EQ(message([&] { studio->insertTake(take.id, desk->session().scoreRevision(), 4); }),
              "Take or project changed. Reopen the insert panel.");
    // One step back must restore the whole score as it was before the insertion, and not remove
    // notes or bars one by one.
    desk->history(false);
    EXPECT_EQ(desk->session().current().score, before);
}

// The tab follows the kind of part inserted: a voice clip leads to tab 4, while the piano take
// above leads to tab 0.
TEST_F(InsertTake, VoiceTakeOpensTheAudioTab) {
    const auto take = offer(4);
    studio->insertTake(take.id, desk->session().scoreRevision(), 0);
    EXPECT_EQ(desk->tab(), 4);
    EXPECT_EQ(desk->hint(), "已插入演奏，可一步撤销。");
}

TEST_F(InsertTake, RefusesStaleRequestsAndLeavesTheProject) {
    const Opus before = desk->session().current().score;
    const std::string changed = "录音或工程已改变，请重新打开。";
    struct Case {
        const char* name;
        // Runs after a valid request has been prepared and spoils one thing, either in the request
        // through its two arguments or in the studio itself.
        std::function<void(PerformanceTake3&, Uuid&)> arrange;
        std::string message;
    };
    const std::vector<Case> cases{
        {"another take", [](PerformanceTake3& take, Uuid&) { take.id = Uuid::make(); }, changed},
        {"another revision", [](PerformanceTake3&, Uuid& revision) { revision = Uuid::make(); }, changed},
        {"no take", [this](PerformanceTake3&, Uuid&) { studio->setLastTake(std::nullopt); }, changed},
        {"stage shown", [this](PerformanceTake3&, Uuid&) { studio->setProducing(false); }, changed},
        {"desk gone", [this](PerformanceTake3&, Uuid&) { studio->setDesk({}); }, changed},
        {"recording", [this](PerformanceTake3&, Uuid&) { studio->setRec(true); }, changed},
        {"outside the project", [](PerformanceTake3&, Uuid&) {}, "请选择工程内的起点。"},
    };
    const English chinese(false);
    for (const auto& c : cases) {
        // Earlier rows detach the desk, leave production mode or switch recording on, so each
        // round rebuilds the valid state. The take is offered again because one row clears it.
        studio->setDesk(desk);
        studio->setProducing(true);
        studio->setRec(false);
        auto take = offer();
        Uuid revision = desk->session().scoreRevision();
        c.arrange(take, revision);
        // Beat 40 lies past the 32-beat project. The other rows use beat 0, a valid position, so
        // their refusal can't come from the position.
        const double beat = std::string(c.name) == "outside the project" ? 40 : 0;
        EXPECT_EQ(message([&] { studio->insertTake(take.id, revision, beat); }), c.message) << c.name;
        EXPECT_EQ(desk->session().current().score, before) << c.name;
        // A request refused as changed must not use up the take, so the user can try again. The
        // row that cleared the take itself is left out.
        if (c.message == changed && std::string(c.name) != "no take") { EXPECT_TRUE(studio->lastTake()) << c.name; }
    }
}

// The take's own refusal follows the stage's language switch, the project's messages the shared one.
TEST_F(InsertTake, MessagesFollowTheOneLanguageSwitch) {
    struct Case {
        bool english;
        const char* changed;
        const char* outside;
    };
    const Case cases[] = {
        {true, "Take or project changed. Reopen the insert panel.", "Choose a position inside the project."},
        {false, "录音或工程已改变，请重新打开。", "请选择工程内的起点。"},
    };
    // Held for its destructor: the loop flips the shared switch through the studio, and this puts
    // the earlier setting back.
    const English restore(false);
    for (const auto& c : cases) {
        // The stage's flag and the shared switch are one: setting either sets both.
        studio->setEnMode(c.english);
        EXPECT_EQ(Lang::english(), c.english);
        const auto take = offer();
        const Uuid revision = desk->session().scoreRevision();
        // The unknown id is refused first. That leaves the take in place, so the next call, with
        // the right id, gets as far as the position check.
        EXPECT_EQ(message([&] { studio->insertTake(Uuid::make(), revision, 0); }), c.changed);
        EXPECT_EQ(message([&] { studio->insertTake(take.id, revision, 40); }), c.outside);
    }
}

// ---- Replacing the performance -------------------------------------------------------------------------

class ReplacePerformance : public StageTest {};

// A replacement counts as a change only when there is a workspace of that genre to record it in,
// either the current one or a parked one. Then it leaves one entry in the history and marks the
// studio dirty; otherwise the song simply becomes the open one.
TEST_F(ReplacePerformance, ARecordedReplacementIsAnUnsavedChange) {
    Song opened = song({Note{.t = 2, .n = 40, .s = 0, .d = 4}});
    opened.title = "Opened";
    Song openedClassical = opened;
    openedClassical.genre = Genre::classical;
    struct Case {
        const char* name;
        bool parkClassical;  // a classical workspace is parked before the replacement
        Song song;
        bool recorded;
    };
    const std::vector<Case> cases{
        {"same genre", false, opened, true},
        {"other genre with its workspace parked", true, openedClassical, true},
        {"other genre without a workspace", false, openedClassical, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so a draft written by one can't satisfy the file check of
        // another.
        auto studio = make(false, folder.path() / c.name);
        if (c.parkClassical) {
            // Going to classical and back leaves that workspace parked behind the rock one. The
            // switch alone must not make the studio dirty, as checked below, or the later check
            // would prove nothing.
            studio->switchGenre(Genre::classical);
            studio->switchGenre(Genre::rock);
            ASSERT_EQ(studio->workspaces().count(Genre::classical), 1u);
        }
        ASSERT_FALSE(studio->dirty());
        studio->replacePerformance(c.song);
        EXPECT_EQ(studio->song(), c.song);
        EXPECT_EQ(studio->dirty(), c.recorded);
        EXPECT_EQ(studio->history().ledger.past.size(), c.recorded ? 1u : 0u);
        // Leaving the desk protects what was opened.
        ASSERT_TRUE(studio->finishPerformance(true)) << studio->alert();
        // The draft is looked up under the genre of the replacement, which can differ from the one
        // the studio started with. It exists only when the replacement was recorded as a change.
        const auto draft = studio->sessionURL(c.song.genre, true);
        EXPECT_EQ(std::filesystem::exists(draft), c.recorded);
    }
}

// ---- Voice record button ---------------------------------------------------------------------------------

class VoiceRecord : public StageTest {
protected:
    std::unique_ptr<Studio> studio = make();

    // Sets up what the record button needs: the stage in view, the voice track selected and a
    // looped range. The fake microphone has its contents ready before a test presses the button.
    void SetUp() override {
        Song s = song({Note{.t = 0, .n = 60, .s = 0, .d = 4}});
        s.loop = true;
        s.lo = 1;
        s.hi = 2;
        studio->setSong(s);
        studio->setProducing(false);
        studio->select(4, 3);
        microphone.contents = testing::toneWave(20'000);
    }
};

// The first press only files a request, and recording starts once the queued answer is processed.
TEST_F(VoiceRecord, RecordsFromTheLoopAfterTheAnswer) {
    studio->voiceRecord();
    EXPECT_TRUE(studio->voiceRequest());
    EXPECT_FALSE(studio->running());  // the answer comes later
    QCoreApplication::processEvents();
    EXPECT_FALSE(studio->voiceRequest());
    ASSERT_TRUE(studio->running()) << studio->alert();
    EXPECT_TRUE(studio->rec());
    // Recording starts at the loop's low bar, 1, and not at the 3 passed to select.
    EXPECT_EQ(studio->micBar(), 1);
    EXPECT_TRUE(microphone.recorded);

    // Pressed again while running: the run stops and the take is kept.
    studio->voiceRecord();
    EXPECT_FALSE(studio->running());
    EXPECT_TRUE(microphone.stopped);
    EXPECT_FALSE(studio->voiceRequest());
}

// The answer is only good for the stage as it was when the button was pressed. Each change happens
// between the press and the processing of the answer, and must keep the microphone from starting.
TEST_F(VoiceRecord, IgnoresAnAnswerAfterTheStageChanged) {
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"another track", [this] { studio->select(1, 3); }},
        {"playback started", [this] { studio->start(false, false, false); }},
        {"production window shown", [this] { studio->setProducing(true); }},
        {"song edited", [this] { studio->setStageTempo(100); }},
        {"a panel opened", [this] { studio->setSheet("title"); }},
    };
    for (const auto& [name, change] : changes) {
        // Undoes what the previous round left behind, such as an open panel, running playback or
        // another track, and clears the microphone's record. Otherwise a later round could pass or
        // fail because of an earlier one.
        studio->setSheet("");
        studio->stop(false, false);
        studio->setProducing(false);
        studio->select(4, 3);
        microphone.recorded.reset();
        studio->voiceRecord();
        change();
        QCoreApplication::processEvents();
        EXPECT_FALSE(microphone.recorded) << name;
        EXPECT_FALSE(studio->rec()) << name;
    }
}

// Practice blocks the press itself, so no request is filed. Events are still processed before the
// final checks, to show that no answer turns up late.
TEST_F(VoiceRecord, DoesNothingDuringPractice) {
    studio->setPractice(std::make_shared<Practice3>());
    studio->voiceRecord();
    EXPECT_FALSE(studio->voiceRequest());
    QCoreApplication::processEvents();
    EXPECT_FALSE(studio->running());
    EXPECT_FALSE(microphone.recorded);
}

}  // namespace
}  // namespace quillmar::stage
