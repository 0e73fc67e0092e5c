/*
 * Drives a stage Studio through playback, recording and voice takes on a hand-set engine counter
 * and checks the frames, notes and undo entries that come out. A test builds a studio with make,
 * gives it a song, moves the counter to an absolute frame with advance and calls start; a later
 * tick handles what the counter has passed, and stop ends the run. sound and sounds read back what
 * was scheduled. At 120 BPM a step is 5,512.5 frames and a bar 16 steps, or 88,200 frames. Voice
 * takes also use the fixture's microphone and output server, which are arranged before start.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>

#include "stage/Studio.h"
#include "StageFixture.h"

namespace quillmar::stage::testing {
namespace {

using document::StudioAction3;

class StageTransport : public StageTest {};

// The lead-in before the first step is 0.045 s, or 1,984.5 frames, and the rounding falls on the
// origin rather than on each note. From counter 1,000,000 the origin becomes 913,784, so step 16
// sounds at 1,001,984.
TEST_F(StageTransport, StampsNotesAtTheirEngineFrame) {
    auto studio = make();
    Note note{.t = 0, .n = 60, .s = 16, .d = 4};
    studio->setSong(song({note}));
    studio->setBar(1);
    advance(*studio, 1'000'000);
    studio->start(false, false, false);
    // 120 BPM, bar 1: origin = counter + round((0.045 - 2) × 44,100) = counter − 86,216; step 16 is 88,200 later.
    EXPECT_EQ(studio->origin(), 1'000'000 - 86'216);
    auto heard = sound(*studio, note.id);
    ASSERT_TRUE(heard);
    EXPECT_EQ(heard->start, 1'000'000 + 1'984);
    EXPECT_EQ(heard->stop, 1'000'000 + 1'984 + 22'050);
    EXPECT_TRUE(studio->running());
    // The limit is the end of the song, four bars of 16 steps, and does not depend on the bar the
    // run began in.
    EXPECT_EQ(studio->limit(), 64);
}

// A recording has a lead of 2.08 s, or 91,728 frames, of which the count-in takes 88,200; the
// first click therefore comes 3,528 frames after start. From counter 500,000 the origin is 591,728
// and the clicks fall at 503,528, 525,578, 547,628 and 569,678.
TEST_F(StageTransport, RecordingCountsInOneBarAheadAccentingTheFirstClick) {
    auto studio = make();
    studio->select(0, 0);
    studio->setSong(song());
    advance(*studio, 500'000);
    studio->start(true, false, false);
    std::vector<std::pair<std::int64_t, std::int64_t>> clicks;  // start, accent
    for (const auto& s : sounds(*studio)) {
        // Track -1 marks a metronome click, and its n tells the accented click (1) from the plain
        // ones (0).
        if (s.t == -1) clicks.emplace_back(s.start, s.n);
    }
    // The first step sounds one bar plus 0.08 s after start.
    const std::int64_t origin = 500'000 + std::llround(2.08 * 44'100);
    EXPECT_EQ(studio->origin(), origin);
    std::sort(clicks.begin(), clicks.end());
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected{
        {origin - 88'200, 1}, {origin - 66'150, 0}, {origin - 44'100, 0}, {origin - 22'050, 0}};
    EXPECT_EQ(clicks, expected);
    EXPECT_TRUE(studio->rec());
}

// A note whose start has passed begins at the current counter but keeps its original end, so it
// loses exactly the part that was missed.
TEST_F(StageTransport, LateNotesPlayAtOnceShortenedAndKeepSongOrder) {
    auto studio = make();
    Note early{.t = 0, .n = 60, .s = 8, .d = 16};   // already sounding when bar 1 starts
    Note first{.t = 0, .n = 64, .s = 40, .d = 1};
    Note second{.t = 2, .n = 40, .s = 40, .d = 1};   // same frame: song order
    Note gone{.t = 0, .n = 67, .s = 44, .d = 1};
    studio->setSong(song({early, first, second, gone}));
    studio->setBar(1);
    advance(*studio, 200'000);
    studio->start(false, false, false);
    auto heard = sound(*studio, early.id);
    ASSERT_TRUE(heard);
    const std::int64_t origin = studio->origin();
    // Step 8 lies 44,100 frames after the origin. With the origin at 113,784 the note was due at
    // 157,884, so at counter 200,000 it is 42,116 frames late and 46,084 of its 88,200 frames
    // remain.
    const std::int64_t late = 200'000 - (origin + 44'100);
    EXPECT_EQ(heard->start, 200'000);
    EXPECT_EQ(heard->stop - heard->start, 88'200 - late);

    // A jump past the end of a note still plays it, for one frame.
    const std::int64_t f = studio->frameOf(gone);
    // The note lasts one step, about 5,512 frames, so 20,000 frames after its start nothing of it
    // is left. Its length is held at a minimum of one frame instead of becoming negative.
    advance(*studio, f + 20'000);
    studio->tick();
    auto cut = sound(*studio, gone.id);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->start, f + 20'000);
    EXPECT_EQ(cut->stop - cut->start, 1);

    // The same jump also passed step 40, where both notes share one frame. Start times cannot tell
    // them apart, so the order of the list is what has to follow the song.
    std::vector<Uuid> order;
    for (const auto& s : sounds(*studio)) order.push_back(s.id);
    auto a = std::find(order.begin(), order.end(), first.id);
    auto b = std::find(order.begin(), order.end(), second.id);
    ASSERT_NE(a, order.end());
    ASSERT_NE(b, order.end());
    EXPECT_LT(a - order.begin(), b - order.begin());
}

// Track 3 has a lateness limit of its own: 1,000 frames, about 23 ms, still plays and 1,001 does
// not. The two cases hold the boundary from both sides.
TEST_F(StageTransport, DrumHitsMoreThanAThousandFramesLateAreDropped) {
    struct Case {
        std::int64_t late;
        bool heard;
    };
    for (const auto& c : {Case{1'000, true}, Case{1'001, false}}) {
        auto studio = make();
        Note hit{.t = 3, .n = 0, .s = 32, .d = 1};
        Note bass{.t = 2, .n = 40, .s = 32, .d = 1};  // other tracks are never dropped
        studio->setSong(song({hit, bass}));
        studio->start(false, false, false);
        // Step 32 is four seconds after the origin, too far ahead for start to have scheduled it,
        // so the tick below is the first to meet the note and sees exactly this lateness.
        advance(*studio, studio->frameOf(hit) + c.late);
        studio->tick();
        EXPECT_EQ(sound(*studio, hit.id).has_value(), c.heard) << c.late;
        EXPECT_TRUE(sound(*studio, bass.id).has_value());
    }
}

// One solo is enough to silence the tracks without one: the bass is skipped although it is not
// muted, and only the guitar of the four notes is heard.
TEST_F(StageTransport, MutedSoloedAndUnlistedTracksAreSkipped) {
    auto studio = make();
    Note piano{.t = 0, .n = 60, .s = 0, .d = 1};
    Note guitar{.t = 1, .n = 52, .s = 0, .d = 1};
    Note bass{.t = 2, .n = 40, .s = 0, .d = 1};
    Note outside{.t = 30, .n = 60, .s = 0, .d = 1};  // no mixer entry
    Song s = song({piano, guitar, bass, outside});
    s.mute[0] = true;
    s.solo[1] = true;
    studio->setSong(s);
    studio->start(false, false, false);
    EXPECT_FALSE(sound(*studio, piano.id));
    EXPECT_TRUE(sound(*studio, guitar.id));
    EXPECT_FALSE(sound(*studio, bass.id));
    EXPECT_FALSE(sound(*studio, outside.id));
}

// The beat count has to move on while the metronome is off. If it stood still, switching on after
// step 8 would release clicks for the beats at steps 0, 4 and 8, which have already gone by.
TEST_F(StageTransport, MetronomeBeatAdvancesWhileOff) {
    auto studio = make();
    studio->setSong(song());
    studio->start(false, false, false);
    auto clicks = [&] {
        std::vector<std::int64_t> out;
        for (const auto& s : sounds(*studio)) {
            if (s.t == -1) out.push_back(s.start);
        }
        return out;
    };
    advance(*studio, studio->frameOfStep(8));
    studio->tick();
    EXPECT_TRUE(clicks().empty());
    studio->setMetro(true);
    // A tick schedules ahead of the counter. The click at step 12 is 5,072 frames away, about
    // 0.115 s, and is placed now; the one at step 16 is 27,122 frames away and is not placed yet.
    advance(*studio, studio->frameOfStep(12) - 5'072);
    studio->tick();
    EXPECT_EQ(clicks(), std::vector<std::int64_t>{studio->frameOfStep(12)});
}

// Runs the same loop twice, once as playback and once as a recording, since the two differ both in
// their lead and in what happens at the loop's end.
TEST_F(StageTransport, LoopRestartsAtItsFirstBarAndStopsThereWhenRecording) {
    for (bool record : {false, true}) {
        auto studio = make();
        studio->select(0, 0);
        Song s = song();
        s.loop = true;
        s.lo = 2;
        s.hi = 3;
        studio->setSong(s);
        // Playback leads by 0.045 s, which comes to 1,984 frames once the origin is rounded; a
        // recording leads by 91,728 frames to make room for the count-in.
        const std::int64_t lead = record ? std::llround(2.08 * 44'100) : 1'984;
        const std::int64_t started = counter(*studio);
        studio->start(record, false, false);
        // The run starts at bar 2 (while following, the bar shows the lead-in before it).
        EXPECT_EQ(studio->frameOfStep(32), started + lead);
        EXPECT_EQ(studio->limit(), 64);
        advance(*studio, studio->frameOfStep(40));
        studio->tick();
        EXPECT_EQ(studio->bar(), 2);
        // hi names the last bar inside the loop, so bar 3 runs to step 64. The tick that finds the
        // counter there either sets a new origin for another round or ends the recording.
        advance(*studio, studio->frameOfStep(64));
        studio->tick();
        EXPECT_EQ(studio->running(), !record);
        EXPECT_FALSE(studio->rec());
        if (!record) {
            // The restart counts from now: step 32 lies one lead ahead again.
            EXPECT_EQ(studio->frameOfStep(32), counter(*studio) + 1'984);
            EXPECT_EQ(studio->limit(), 64);
            EXPECT_TRUE(studio->timerActive());
        } else {
            // The stopped playhead rests at the loop's first bar, step 2 × 16 = 32, and not at bar
            // 0, which was selected before the start.
            EXPECT_EQ(studio->bar(), 2);
            EXPECT_DOUBLE_EQ(studio->pos(), 32);
        }
    }
}

// Without a loop, reaching the limit sends the playhead to bar 0 and not back to bar 2, where this
// run began. The timer stops with the run.
TEST_F(StageTransport, EndOfARunGoesBackToTheStart) {
    auto studio = make();
    studio->setSong(song());
    studio->setBar(2);
    studio->start(false, false, false);
    advance(*studio, studio->frameOfStep(64));
    studio->tick();
    EXPECT_FALSE(studio->running());
    EXPECT_EQ(studio->bar(), 0);
    EXPECT_DOUBLE_EQ(studio->pos(), 0);
    EXPECT_FALSE(studio->timerActive());
}

// setSong accepts the range as given and start brings it within the song: hi = 9 becomes the last
// bar, 3, giving a limit of 64 and not 160. lo = 3 is valid and still sets the first step, 48.
TEST_F(StageTransport, BrokenLoopRangeIsClampedAtStart) {
    auto studio = make();
    Song s = song();
    s.loop = true;
    s.lo = 3;
    s.hi = 9;  // beyond the four bars
    studio->setSong(s);
    const std::int64_t started = counter(*studio);
    studio->start(false, false, false);
    EXPECT_EQ(studio->frameOfStep(48), started + 1'984);
    EXPECT_EQ(studio->limit(), 64);
}

// The feedback is pending from start until a tick finds the music under way. That tick takes the
// start time from the media clock, and stop clears it again.
TEST_F(StageTransport, FollowsThePlayheadAndMarksWhenPlaybackBegan) {
    auto studio = make();
    studio->setSong(song());
    studio->start(false, false, false);
    EXPECT_TRUE(studio->playbackFeedback().pending);
    EXPECT_FALSE(studio->playbackFeedback().startedAt());
    // The media clock has to be set before the tick, because its reading during the tick becomes
    // startedAt. The value is not dated back to the first step, even though the playhead is
    // already at step 20.
    media = 612.5;
    advance(*studio, studio->frameOfStep(20));
    studio->tick();
    EXPECT_FALSE(studio->playbackFeedback().pending);
    EXPECT_EQ(studio->playbackFeedback().startedAt(), 612.5);
    EXPECT_EQ(studio->bar(), 1);
    EXPECT_NEAR(studio->pos(), 20, 1e-9);

    // Small drifts are not republished.
    QSignalSpy moved(studio.get(), &Studio::posChanged);
    advance(*studio, studio->frameOfStep(20) + 900);  // 0.16 step
    studio->tick();
    EXPECT_EQ(moved.count(), 0);
    // Stopping moves the playhead back to the first step of the bar it was in: position 20 lies in
    // bar 1, hence 16.
    studio->stop(true, false);
    EXPECT_FALSE(studio->playbackFeedback().startedAt());
    EXPECT_DOUBLE_EQ(studio->pos(), 16);
}

// Three notes cover the conditions for showing a pick: mine meets them, other is on a track that
// is not selected, and stale is met too late. The board has to be attached for track 1 before the
// run so that there are strings to move.
TEST_F(StageTransport, PicksAreShownOnlyForTheSelectedTrackInThePerformanceDesk) {
    auto studio = make();
    studio->setProducing(false);
    // string counts from 1 while the voices and active notes count wires from 0, so string 5 is
    // looked up as 4 below.
    Note mine{.t = 1, .n = 62, .s = 4, .d = 1, .string = 5, .fret = 2};
    Note other{.t = 2, .n = 40, .s = 4, .d = 1};
    Note stale{.t = 1, .n = 55, .s = 8, .d = 1};
    studio->setSong(song({mine, other, stale}));
    studio->select(1, 0);
    studio->stageStrings().attach(Uuid::make(), 1, guitarPath());
    studio->start(false, false, false);
    media = 700;
    // The tick comes 100 frames after the note's start, and the vibration is dated back by that
    // much: with the media clock at 700 it began 100 / 44,100 s, about 2.3 ms, earlier.
    advance(*studio, studio->frameOf(mine) + 100);
    studio->tick();
    // 4,410 frames are 0.1 s. The pick is left out at that lateness, so the strings still show
    // only the first note.
    advance(*studio, studio->frameOf(stale) + 4'410);  // too late to show
    studio->tick();
    // Only `mine` vibrates, on the wire of its string (5), from its start on the media clock; a note of
    // playback is not held.
    const auto& strings = studio->stageStrings();
    ASSERT_EQ(strings.motion().voices().size(), 1u);
    ASSERT_TRUE(strings.motion().voice(4));
    EXPECT_DOUBLE_EQ(strings.motion().voice(4)->began, 700 - 100 / 44'100.0);
    EXPECT_EQ(strings.active().at(4), mine.id);
    EXPECT_TRUE(strings.held().empty());
}

// Tempo is kept within 50 to 210 BPM, and a change leaves one undo entry. The current tempo is
// treated as no change at all: no entry, and a running song goes on.
TEST_F(StageTransport, TempoIsClampedAndTheCurrentTempoChangesNothing) {
    struct Case {
        std::int64_t asked, set;
    };
    for (const auto& c : {Case{300, 210}, Case{10, 50}, Case{133, 133}}) {
        auto studio = make();
        studio->setSong(song());
        studio->setStageTempo(c.asked);
        EXPECT_EQ(studio->song().bpm, c.set);
        EXPECT_EQ(studio->history().ledger.past.size(), 1u);
        EXPECT_EQ(studio->stageUndoAction(), StudioAction3::timeline);
    }
    auto studio = make();
    studio->setSong(song());
    studio->start(false, false, false);
    studio->setStageTempo(120);
    EXPECT_TRUE(studio->running());
    EXPECT_TRUE(studio->history().ledger.past.empty());
    // A real change ends the run. Frame positions depend on the tempo: a step is 5,512.5 frames at
    // 120 BPM but 6,615 at 100.
    studio->setStageTempo(100);
    EXPECT_FALSE(studio->running());
    EXPECT_TRUE(studio->dirty());
}

// Bounds are bar indices and both are included, so a song of four bars accepts 0 to 3 with lo no
// greater than hi.
TEST_F(StageTransport, LoopRangeIsSetInThreeStepsAndInvalidRangesDoNothing) {
    auto studio = make();
    studio->setSong(song());
    using Range = std::optional<std::pair<std::int64_t, std::int64_t>>;
    struct Case {
        bool on;
        Range range;
    };
    // In turn: an end past the last bar, a start before the first, a start after the end, and
    // switching off a loop that is already off. None may touch the song or leave an undo entry.
    for (const auto& c : {Case{true, std::pair<std::int64_t, std::int64_t>{0, 4}},
                          Case{true, std::pair<std::int64_t, std::int64_t>{-1, 2}},
                          Case{true, std::pair<std::int64_t, std::int64_t>{3, 2}},
                          Case{false, std::nullopt}}) {
        const Song before = studio->song();
        studio->setStageLoop(c.on, c.range);
        EXPECT_EQ(studio->song(), before);
        EXPECT_TRUE(studio->history().ledger.past.empty());
    }
    QSignalSpy changed(studio.get(), &Studio::songChanged);
    studio->setStageLoop(true, std::pair<std::int64_t, std::int64_t>{1, 2});
    // loop, lo and hi are assigned separately and each assignment signals, so an observer can see
    // a range that is only partly set. The history still gets a single entry for the whole change.
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(studio->song().loop);
    EXPECT_EQ(studio->song().lo, 1);
    EXPECT_EQ(studio->song().hi, 2);
    ASSERT_EQ(studio->history().ledger.past.size(), 1u);
    EXPECT_EQ(studio->history().ledger.past[0].label, StudioAction3::timeline);
    // An entry keeps the song as it was before the change, so here the loop is still off.
    EXPECT_FALSE(studio->history().ledger.past[0].state.song.loop);
    studio->setStageLoop(false);
    // Switching off without a range keeps the bounds, ready for the loop to be switched on again.
    EXPECT_FALSE(studio->song().loop);
    EXPECT_EQ(studio->song().lo, 1);
}

// The second argument of start makes the run an audition. It begins at the selected bar and ends
// at step 64, although the loop covers only bar 2.
TEST_F(StageTransport, AHallAuditionPlaysTheWholeSongWithoutLoopingOrFeedback) {
    auto studio = make();
    Song s = song();
    s.loop = true;
    s.lo = 2;
    s.hi = 2;
    studio->setSong(s);
    studio->setBar(0);
    studio->start(false, true, false);
    // The loop range neither moves the start nor ends the run.
    EXPECT_EQ(studio->bar(), 0);
    EXPECT_EQ(studio->limit(), 64);
    EXPECT_FALSE(studio->playbackFeedback().pending);
    advance(*studio, studio->frameOfStep(64));
    studio->tick();
    EXPECT_FALSE(studio->running());
    EXPECT_FALSE(studio->timerActive());
    // The loop still decides where the stopped playhead rests: its first bar, 2, at step 32,
    // rather than bar 0, where the audition began.
    EXPECT_EQ(studio->bar(), 2);
    EXPECT_DOUBLE_EQ(studio->pos(), 32);
}

// A restart inside a loop belongs to the same playback, so the first start time has to survive it.
// The media clock moves from 42 to 99 in between so that a renewed mark would show.
TEST_F(StageTransport, ALoopRestartKeepsThePlaybackFeedback) {
    auto studio = make();
    Song s = song();
    s.loop = true;
    s.lo = 1;
    s.hi = 1;
    studio->setSong(s);
    studio->setBar(1);
    studio->start(false, false, false);
    media = 42;
    advance(*studio, studio->frameOfStep(17));
    studio->tick();
    ASSERT_EQ(studio->playbackFeedback().startedAt(), 42);
    media = 99;
    // With lo and hi both 1 the loop holds steps 16 to 31 and wraps at step 32.
    advance(*studio, studio->frameOfStep(32));
    studio->tick();  // restarts at bar 1
    EXPECT_TRUE(studio->running());
    EXPECT_FALSE(studio->playbackFeedback().pending);
    EXPECT_EQ(studio->playbackFeedback().startedAt(), 42);
    studio->stop(true, false);
    EXPECT_FALSE(studio->playbackFeedback().startedAt());
}

// start renews the generation and drops the earlier take; stop then builds a new take from the
// notes played in between.
TEST_F(StageTransport, RecordingRenewsTheTakeGenerationAndLeavesATake) {
    auto studio = make();
    studio->select(0, 0);
    studio->setSong(song());
    // Puts an empty take in place first, so that finding none after start proves it was cleared.
    studio->setLastTake(PerformanceTake3{});
    const Uuid generation = studio->takeGeneration();
    studio->start(true, false, false);
    EXPECT_NE(studio->takeGeneration(), generation);
    EXPECT_FALSE(studio->lastTake());
    EXPECT_FALSE(studio->playbackFeedback().pending);  // a recording is no playback to mark
    advance(*studio, studio->frameOfStep(1));
    // The first argument is the key that ties a hit to its release; release(1) ends this note two
    // steps later.
    studio->hit(1, 60, 0.5);
    advance(*studio, studio->frameOfStep(3));
    studio->release(1);
    studio->stop(true, false);
    EXPECT_FALSE(studio->rec());
    ASSERT_TRUE(studio->lastTake());
    // Finished notes are moved out of the recorded list when stop makes the take, so nothing
    // carries over into the next recording.
    EXPECT_TRUE(studio->recorded().empty());
}

// start is refused while a practice is set, and the refusal leaves the practice in place.
TEST_F(StageTransport, NothingStartsDuringPractice) {
    auto studio = make();
    studio->setPractice(std::make_shared<Practice3>());
    studio->start(false, false, false);
    EXPECT_FALSE(studio->running());
    EXPECT_TRUE(studio->practice());
}

// ---- Voice takes ----------------------------------------------------------------------------------------

class VoiceTake : public StageTest {
protected:
    // Builds a song with an old voice note on track 4 and a piano note, both at step 0, and
    // selects the voice track at bar 1. A run from there covers steps 16 to 63, which is 48 steps
    // or 6 s, and a recording on this track uses the microphone.
    std::unique_ptr<Studio> voiceStage() {
        auto studio = make();
        studio->setSong(song({Note{.t = 4, .n = 0, .s = 0, .d = 8}, Note{.t = 0, .n = 60, .s = 0, .d = 4}}));
        studio->select(4, 1);
        return studio;
    }
};

// Follows a whole take: start times the recorder and the run together, and stop reads the file,
// deletes it, replaces the old voice note and leaves one undo entry.
TEST_F(VoiceTake, StoresTheRecordingAsOneVoiceNote) {
    auto studio = voiceStage();
    microphone.contents = toneWave(30'000);  // 5.44 steps at 120 BPM
    const Uuid generation = studio->takeGeneration();
    studio->start(true, false, false);
    ASSERT_TRUE(studio->running()) << studio->alert();
    ASSERT_TRUE(microphone.recorded);
    // The device clock of the fixture stands at 1000, and the recorder is told to begin 0.32 s
    // later, exactly when step 16 sounds. This lead is longer than the 0.045 s of plain playback.
    EXPECT_DOUBLE_EQ(microphone.recorded->first, 1000 + 0.32);
    EXPECT_DOUBLE_EQ(microphone.recorded->second, 48 * 0.125);
    EXPECT_EQ(studio->origin(), counter(*studio) + std::llround((0.32 - 2.0) * 44'100));
    EXPECT_NE(studio->takeGeneration(), generation);
    // The old voice note is not played over the new take.
    for (const auto& s : sounds(*studio)) EXPECT_NE(s.t, 4);
    // Masking with perms::all leaves only the nine access bits, so the directory must have mode
    // 0700 whatever its special bits are.
    EXPECT_EQ(std::filesystem::status(microphone.file.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    studio->stop(true, false);
    EXPECT_TRUE(microphone.stopped);
    EXPECT_FALSE(std::filesystem::exists(microphone.file));
    const auto& events = studio->song().events;
    ASSERT_EQ(std::count_if(events.begin(), events.end(), [](const Note& n) { return n.t == 4; }), 1);
    const Note& voice = *std::find_if(events.begin(), events.end(), [](const Note& n) { return n.t == 4; });
    EXPECT_EQ(voice.s, 16);
    // 30,000 frames fill 5.44 steps, and the length is rounded up so that the note covers the
    // whole recording.
    EXPECT_EQ(voice.d, 6);
    EXPECT_EQ(voice.v, 112);
    ASSERT_TRUE(studio->song().voice);
    EXPECT_EQ(studio->song().voice->view(), microphone.contents);
    // The song keeps the file's bytes unchanged, while mic holds decoded samples, whose count may
    // differ from the 30,000 frames by a couple.
    EXPECT_NEAR(double(studio->mic().size()), 30'000, 2);
    ASSERT_EQ(studio->history().ledger.past.size(), 1u);
    EXPECT_EQ(studio->history().ledger.past[0].label, StudioAction3::recording);
    EXPECT_FALSE(studio->history().ledger.past[0].state.song.voice);
    EXPECT_TRUE(studio->lastTake());
    EXPECT_TRUE(studio->alert().empty());
}

// The engine counter keeps moving while the recorder is being started. The run's origin has to
// come from the instant used to time the recorder, or the music would lag behind the voice.
TEST_F(VoiceTake, TheRunStartsFromTheInstantTheRecorderWasTimed) {
    auto studio = voiceStage();
    microphone.contents = toneWave(30'000);
    advance(*studio, 300'000);
    // Getting a long take under way takes a tenth of a second on the engine's clock.
    microphone.whileRecording = [&] { advance(*studio, 300'000 + 4'410); };
    studio->start(true, false, false);
    ASSERT_TRUE(studio->running()) << studio->alert();
    ASSERT_TRUE(microphone.recorded);
    EXPECT_DOUBLE_EQ(microphone.recorded->first, 1000 + 0.32);
    // Step 16 sounds 0.32 s after the device time the recorder starts from, not 0.1 s later.
    EXPECT_EQ(studio->frameOfStep(16), 300'000 + std::llround(0.32 * 44'100));
    studio->stop(true, false);
}

// The track may change in the middle of a take: notes played on the piano are recorded beside the
// voice, and stop stores both under one history entry.
TEST_F(VoiceTake, NotesPlayedDuringTheTakeShareItsOneUndoStep) {
    auto studio = voiceStage();
    microphone.contents = toneWave(30'000);
    const Song before = studio->song();
    studio->start(true, false, false);
    ASSERT_TRUE(studio->running()) << studio->alert();
    // The piano joins in while the microphone records.
    studio->select(0, 1);
    advance(*studio, studio->frameOfStep(20));
    studio->hit(0, 60, 0.5);
    advance(*studio, studio->frameOfStep(22));
    studio->release(0);
    studio->stop(true, false);

    const auto& events = studio->song().events;
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const Note& n) { return n.t == 0 && n.s == 20; }), 1);
    EXPECT_TRUE(studio->song().voice);
    ASSERT_EQ(studio->history().ledger.past.size(), 1u);
    EXPECT_EQ(studio->history().ledger.past[0].label, StudioAction3::recording);
    EXPECT_TRUE(studio->dirty());
    // One step back has to remove the piano note and the voice together and restore the song
    // exactly.
    studio->moveHistory(false);
    EXPECT_EQ(studio->song(), before);
}

// The recorder is asked for 6 s only, yet the file may come back longer. The note is limited to
// the 48 steps between step 16 and the song's end.
TEST_F(VoiceTake, ALongTakeIsCutToTheRun) {
    auto studio = voiceStage();
    microphone.contents = toneWave(44'100 * 8);  // 64 steps, the run has 48
    studio->start(true, false, false);
    studio->stop(true, false);
    const auto& events = studio->song().events;
    auto voice = std::find_if(events.begin(), events.end(), [](const Note& n) { return n.t == 4; });
    ASSERT_NE(voice, events.end());
    EXPECT_EQ(voice->d, 48);
}

// The three contents fail differently: no bytes, a wave without frames, and bytes that are no
// audio. Each has to end in the same alert, with the song, the history and the old voice note
// untouched and the file gone.
TEST_F(VoiceTake, NoUsableAudioLeavesEverythingAsItWas) {
    for (const std::string& contents : {std::string(), toneWave(0), std::string("not audio at all")}) {
        auto studio = voiceStage();
        microphone.contents = contents;
        const Song before = studio->song();
        studio->start(true, false, false);
        studio->stop(true, false);
        EXPECT_EQ(studio->song(), before);
        EXPECT_TRUE(studio->history().ledger.past.empty());
        EXPECT_TRUE(studio->mic().empty());
        EXPECT_EQ(studio->alert(), "未取得有效录音");
        EXPECT_FALSE(std::filesystem::exists(microphone.file));
    }
}

// The audio itself would be usable here, so it is the failed stop alone that discards the take.
// The run still has to end, and the file and the capture lock have to go with it.
TEST_F(VoiceTake, ARecorderThatFailsToStopLeavesNoTakeAndEndsTheRun) {
    auto studio = voiceStage();
    microphone.contents = toneWave(30'000);
    microphone.stopError = Failure("写入失败");
    const Song before = studio->song();
    studio->start(true, false, false);
    ASSERT_TRUE(studio->running());
    studio->stop(true, false);
    EXPECT_FALSE(studio->running());
    EXPECT_EQ(studio->song(), before);
    EXPECT_TRUE(studio->history().ledger.past.empty());
    EXPECT_EQ(studio->alert(), "未取得有效录音");
    EXPECT_FALSE(std::filesystem::exists(microphone.file));
    // The capture lock went with the run.
    EXPECT_NO_THROW(devices::CaptureLease3(false, true, folder.path() / "ownership"));
}

// The limit of 16,384 events counts the song after the new voice note has replaced the old one.
// With 16,383 others the result is exactly 16,384 and is taken; one more refuses the take and
// keeps the old note at step 0.
TEST_F(VoiceTake, ASongFullOfEventsTakesNoRecording) {
    struct Case {
        std::size_t others;
        bool taken;
    };
    for (const auto& c : {Case{16'383, true}, Case{16'384, false}}) {
        auto studio = make();
        Song s = song({Note{.t = 4, .n = 0, .s = 0, .d = 8}});
        s.events.insert(s.events.end(), c.others, Note{.t = 0, .n = 60, .s = 0, .d = 1});
        studio->setSong(s);
        studio->select(4, 1);
        microphone.contents = toneWave(30'000);
        studio->setEnMode(true);
        studio->start(true, false, false);
        studio->stop(true, false);
        const auto& events = studio->song().events;
        const auto voices = std::count_if(events.begin(), events.end(), [](const Note& n) { return n.t == 4; });
        ASSERT_EQ(voices, 1) << c.others;
        const Note& voice = *std::find_if(events.begin(), events.end(), [](const Note& n) { return n.t == 4; });
        EXPECT_EQ(voice.s, c.taken ? 16 : 0) << c.others;
        EXPECT_EQ(studio->song().voice.has_value(), c.taken) << c.others;
        EXPECT_EQ(studio->alert(), c.taken ? "" : "No recording captured") << c.others;
        EXPECT_FALSE(std::filesystem::exists(microphone.file)) << c.others;
    }
}

// Each case breaks one stage of getting a recording under way. start must then report the reason,
// leave the song alone and leave no file behind.
TEST_F(VoiceTake, RefusalsShowTheirReasonAndRunNothing) {
    struct Case {
        const char* name;
        std::function<void(VoiceTake&)> arrange;
        std::string alert;
    };
    const std::vector<Case> cases{
        {"recorder cannot be made", [](VoiceTake& t) { t.microphone.create = Failure("麦克风不可用"); }, "麦克风不可用"},
        {"recorder refuses", [](VoiceTake& t) { t.microphone.refusePrepare = true; }, "操作无法完成。"},
        // Only making the recorder has words of its own; getting it ready or started is a plain refusal.
        {"recorder refuses in words", [](VoiceTake& t) { t.microphone.prepareError = Failure("输入忙"); },
         "操作无法完成。"},
        {"recorder refuses the start", [](VoiceTake& t) { t.microphone.recordError = Failure("太晚了"); },
         "操作无法完成。"},
        {"no output", [](VoiceTake& t) { t.server.setAvailable(false); },
         "音频设备尚未连接，请检查系统音频设备后重试"},
    };
    for (const auto& c : cases) {
        // Both fakes belong to the fixture and outlive the loop's studio, so the previous case's
        // failure has to be cleared before the next is arranged.
        microphone = {};
        server.setAvailable(true);
        c.arrange(*this);
        auto studio = voiceStage();
        const Song before = studio->song();
        studio->start(true, false, false);
        EXPECT_FALSE(studio->running()) << c.name;
        EXPECT_EQ(studio->alert(), c.alert) << c.name;
        EXPECT_EQ(studio->song(), before) << c.name;
        // Some cases fail before a file has been chosen, so its absence is checked only when there
        // is a path.
        if (!microphone.file.empty()) { EXPECT_FALSE(std::filesystem::exists(microphone.file)) << c.name; }
    }
}

// A recording brings back a lost output by itself: start finds the server available again and
// clears silent, with no separate retry before it.
TEST_F(VoiceTake, RunsAsSoonAsTheOutputIsBack) {
    server.setAvailable(false);
    auto studio = voiceStage();
    microphone.contents = toneWave(30'000);
    studio->audio().start();
    // The loss of output reaches the model through the event loop, so pending events have to run
    // before silent can be checked.
    QCoreApplication::processEvents();
    ASSERT_TRUE(studio->silent());
    server.setAvailable(true);
    studio->start(true, false, false);
    EXPECT_TRUE(studio->running()) << studio->alert();
    EXPECT_FALSE(studio->silent());
    EXPECT_TRUE(studio->alert().empty()) << studio->alert();
    studio->stop(true, false);
}

// Only one lease can hold the capture lock of a directory at a time, even within one process. The
// run must be refused before the recorder starts.
TEST_F(VoiceTake, CaptureLockHeldElsewhereRefusesTheRun) {
    auto studio = voiceStage();
    studio->setEnMode(true);
    const auto dir = folder.path() / "ownership";
    std::filesystem::create_directories(dir);
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    // This lease has to live to the end of the test, as both the run and the second attempt below
    // are meant to meet it.
    devices::CaptureLease3 other(false, true, dir);
    studio->start(true, false, false);
    EXPECT_FALSE(studio->running());
    EXPECT_FALSE(studio->alert().empty());
    EXPECT_FALSE(microphone.recorded);
    try {
        // Provokes the same refusal directly to obtain its message, which the alert has to repeat
        // word for word.
        devices::CaptureLease3 again(false, true, dir);
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_EQ(studio->alert(), e.what());
    }
}

}  // namespace
}  // namespace quillmar::stage::testing
