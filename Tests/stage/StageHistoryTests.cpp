/*
 * Drives a Studio through snapshot and moveHistory and checks what a history step stores, what
 * undo and redo bring back, and when they are refused. snapshot puts the state before a change
 * into ledger.past. moveHistory(false) takes the newest past step and leaves the state it replaced
 * in ledger.future, and moveHistory(true) goes the other way. The tests therefore take the
 * snapshot first and change the song afterwards; the other order would store the new state as the
 * old one. The stage comes from StageTest, whose clock stands still unless a test moves it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "frame/StudioLanguage.h"
#include "core/Lang.h"
#include "stage/Studio.h"
#include "StageFixture.h"

namespace quillmar::stage::testing {
namespace {

using document::StudioAction3;

// Titles are compared in English here, while the base fixture switches the shared language to
// Chinese as it is constructed. SetUp runs after that construction, so English wins for the body
// of the test.
class StageHistory : public StageTest {
protected:
    void SetUp() override { frame::StudioLanguage::shared().setEnglish(true); }
    // The language switch is shared by the whole program, so it goes back to Chinese for whatever
    // test runs next.
    void TearDown() override { frame::StudioLanguage::shared().setEnglish(false); }

    // One recorded edit: the tempo becomes `bpm`.
    static void edit(Studio& studio, std::int64_t bpm, std::optional<StudioAction3> action = StudioAction3::notes) {
        // An empty action uses the snapshot overload that picks its label from the open panel; a
        // given action becomes the label itself.
        if (action) {
            studio.snapshot(*action);
        } else {
            studio.snapshot();
        }
        // The song is copied after the snapshot, so the step keeps the old tempo and only the live
        // song gets the new one.
        Song s = studio.song();
        s.bpm = bpm;
        studio.setSong(s);
    }
};

TEST_F(StageHistory, KeepsFortyStepsAndANewStepEndsRedo) {
    auto studio = make();
    studio->setSong(song());
    // The 41 edits set 60 to 100 and store the tempo before each: 120, 60, 61 … 99. That is one
    // step more than the ledger keeps, so the oldest, 120, falls out.
    for (int i = 0; i < 41; ++i) edit(*studio, 60 + i);
    ASSERT_EQ(studio->history().ledger.past.size(), 40u);
    EXPECT_EQ(studio->history().ledger.past.front().state.song.bpm, 60);  // 120 went
    int undos = 0;
    // Each undo shortens past by one, so the loop ends after 40 rounds on the oldest kept state,
    // 60. An undo that failed to consume its step would loop forever.
    while (!studio->history().ledger.past.empty()) {
        studio->moveHistory(false);
        ++undos;
    }
    EXPECT_EQ(undos, 40);
    EXPECT_EQ(studio->song().bpm, 60);
    studio->moveHistory(false);  // nothing left: nothing happens
    EXPECT_EQ(studio->song().bpm, 60);

    studio->moveHistory(true);
    EXPECT_EQ(studio->song().bpm, 61);
    EXPECT_EQ(studio->redoTitle(), "Redo Note edit");
    // A new edit made halfway through the redo steps drops all of them, and the redo title loses
    // its action name.
    edit(*studio, 200);
    EXPECT_TRUE(studio->history().ledger.future.empty());
    EXPECT_EQ(studio->redoTitle(), "Redo");
}

TEST_F(StageHistory, UndoRestoresSongTrackAndBarAndTheLabelTravels) {
    auto studio = make();
    studio->setSong(song());
    // The step is taken at track 2, bar 1, and the selection then moves to 0 / 3. Undo must return
    // to the first pair, and redo to the pair that was current when undo was called.
    studio->select(2, 1);
    edit(*studio, 90, StudioAction3::space);
    studio->select(0, 3);
    EXPECT_EQ(studio->undoTitle(), "Undo Reverb change");
    QSignalSpy undone(&studio->historyFeedback(), &frame::HistoryFeedback3::undoChanged);
    const Uuid revision = studio->stageRevision();

    studio->moveHistory(false);
    EXPECT_EQ(studio->song().bpm, 120);
    EXPECT_EQ(studio->track(), 2);
    EXPECT_EQ(studio->bar(), 1);
    EXPECT_TRUE(studio->dirty());
    // A restored song counts as a new state of the stage, so the revision changes even though this
    // content was there before.
    EXPECT_NE(studio->stageRevision(), revision);
    EXPECT_EQ(undone.count(), 1);
    EXPECT_EQ(studio->undoTitle(), "Undo");
    // The label moves with the step: after the undo it names the redo, and the undo title is bare
    // because past is empty.
    EXPECT_EQ(studio->redoTitle(), "Redo Reverb change");

    studio->moveHistory(true);
    EXPECT_EQ(studio->song().bpm, 90);
    EXPECT_EQ(studio->track(), 0);
    EXPECT_EQ(studio->bar(), 3);
    EXPECT_EQ(studio->historyFeedback().redo(), 1);
}

TEST_F(StageHistory, TitlesFollowTheOneLanguageSwitch) {
    auto studio = make();
    studio->setEnMode(false);
    EXPECT_EQ(studio->undoTitle(), "撤销");
    edit(*studio, 100);
    EXPECT_EQ(studio->undoTitle(), "撤销 编辑音符");
    // The step was recorded in Chinese and is now titled in English, which works because it keeps
    // an action and the title is worded when asked for.
    studio->setEnMode(true);
    EXPECT_EQ(studio->undoTitle(), "Undo Note edit");
    EXPECT_EQ(studio->stageUndoAction(), StudioAction3::notes);
}

TEST_F(StageHistory, OpenPanelChoosesTheLabel) {
    struct Case {
        std::string sheet;
        StudioAction3 label;
    };
    // Panel names match by exact spelling: "library" gives tracks, but "Library" falls back to
    // notes, as do an unlisted name and no panel at all.
    const std::vector<Case> cases{
        {"", StudioAction3::notes},         {"library", StudioAction3::tracks}, {"reverb", StudioAction3::space},
        {"blueprint", StudioAction3::rig},  {"scenes", StudioAction3::rig},     {"title", StudioAction3::title},
        {"section", StudioAction3::timeline}, {"chord", StudioAction3::timeline}, {"loop", StudioAction3::timeline},
        {"bpm", StudioAction3::timeline},   {"Library", StudioAction3::notes},  {"piano", StudioAction3::notes},
    };
    for (const auto& c : cases) {
        // A fresh stage for each row keeps the label of the previous row out of the result.
        auto studio = make();
        studio->setSheet(c.sheet);
        studio->snapshot();
        EXPECT_EQ(studio->stageUndoAction(), c.label) << c.sheet;
        EXPECT_TRUE(studio->dirty());
    }
}

TEST_F(StageHistory, ARecordingPassIsOneStep) {
    auto studio = make();
    studio->setSong(song());
    studio->select(0, 0);
    studio->start(true, false, false);
    // Both edits ask for the notes label while recording, yet the pass ends up as a single step
    // labelled recording.
    edit(*studio, 100);
    edit(*studio, 101);
    ASSERT_EQ(studio->history().ledger.past.size(), 1u);
    EXPECT_EQ(studio->history().ledger.past[0].label, StudioAction3::recording);
    EXPECT_FALSE(studio->stageHistoryAvailable());
    studio->moveHistory(false);  // refused while recording
    EXPECT_EQ(studio->song().bpm, 101);
    EXPECT_TRUE(studio->rec());

    studio->stop(true, false);
    EXPECT_EQ(studio->undoTitle(), "Undo Insert recording");
    // Once the pass has stopped, edits get steps of their own again, so the count goes from 1 to
    // 2.
    edit(*studio, 102);
    EXPECT_EQ(studio->history().ledger.past.size(), 2u);
    EXPECT_EQ(studio->stageUndoAction(), StudioAction3::notes);
}

TEST_F(StageHistory, UndoWhilePlayingStopsFirst) {
    auto studio = make();
    studio->setSong(song());
    edit(*studio, 100);
    studio->start(false, false, false);
    ASSERT_TRUE(studio->running());
    // Unlike recording, plain playback does not refuse the undo: the transport stops and the tempo
    // returns from 100 to 120.
    studio->moveHistory(false);
    EXPECT_FALSE(studio->running());
    EXPECT_EQ(studio->song().bpm, 120);
}

TEST_F(StageHistory, UnavailableWhileAnythingElseHoldsTheStage) {
    struct Case {
        const char* name;
        std::function<void(Studio&)> hold;
    };
    const std::vector<Case> cases{
        {"alert", [](Studio& s) { s.setAlert("x"); }},
        {"sheet", [](Studio& s) { s.setSheet("reverb"); }},
        {"busy", [](Studio& s) { s.setBusy(true); }},
        {"opening", [](Studio& s) { s.setOpening(true); }},
        {"exporting", [](Studio& s) { s.setExporting(true); }},
        {"practice", [](Studio& s) { s.setPractice(std::make_shared<Practice3>()); }},
    };
    for (const auto& c : cases) {
        auto studio = make();
        studio->setSong(song());
        edit(*studio, 100);
        // Shows that a step is ready to undo before the hold is applied, so the refusal below can
        // only come from the hold.
        ASSERT_TRUE(studio->stageHistoryAvailable());
        QSignalSpy changed(studio.get(), &Studio::stageChanged);
        c.hold(*studio);
        // stageChanged has to fire as well, or a listener would go on showing undo as available.
        EXPECT_GE(changed.count(), 1) << c.name;
        EXPECT_FALSE(studio->stageHistoryAvailable()) << c.name;
        studio->moveHistory(false);
        EXPECT_EQ(studio->song().bpm, 100) << c.name;
    }
}

TEST_F(StageHistory, RestoredSelectionIsKeptInsideTheRestoredSong) {
    auto studio = make();
    Song wide = song();
    wide.chords.assign(8, "C");
    wide.extraTracks = {9};
    // The mixer lists grow along with the extra track; a track beyond them is held without
    // sounding.
    wide.volume.assign(107, 0.86);
    wide.mute.assign(107, false);
    wide.solo.assign(107, false);
    studio->setSong(wide);
    studio->select(9, 7);
    studio->snapshot(StudioAction3::tracks);
    studio->setSong(song());  // four bars, no track 9
    studio->select(0, 0);
    studio->snapshot(StudioAction3::tracks);
    studio->setSong(wide);
    studio->select(9, 7);

    // The undo stores the wide song with 9 / 7 as the redo step. The redo must check that
    // selection against the wide song it restores: against the four-bar song being left, track 9
    // and bar 7 would not fit.
    studio->moveHistory(false);  // back to the four-bar song, selected 0 / 0
    studio->moveHistory(true);   // the wide song again: 9 / 7
    EXPECT_EQ(studio->track(), 9);
    EXPECT_EQ(studio->bar(), 7);

}

TEST_F(StageHistory, ClampsATrackOrBarTheRestoredSongLacks) {
    auto studio = make();
    studio->setSong(song());  // four bars, tracks 0 … 4
    studio->snapshot(StudioAction3::notes);
    // A step whose selection its song cannot hold.
    Song s = song();
    s.bpm = 99;
    studio->setSong(s);
    // Track 30 and bar 9 are not in this song, and the next snapshot stores them as they are.
    studio->setTrack(30);
    studio->setBar(9);
    studio->snapshot(StudioAction3::notes);
    s.bpm = 98;
    studio->setSong(s);
    studio->moveHistory(false);
    EXPECT_EQ(studio->song().bpm, 99);
    // A missing track falls back to track 0, while a bar past the end becomes the last one: bar 9
    // of a four-bar song gives 3.
    EXPECT_EQ(studio->track(), 0);
    EXPECT_EQ(studio->bar(), 3);
}

TEST_F(StageHistory, UnreadableRecordingChangesNothing) {
    for (bool english : {true, false}) {
        auto studio = make();
        studio->setEnMode(english);
        Song broken = song();
        // These bytes are not audio, so the step stored next holds a voice that cannot be decoded.
        broken.voice = Bytes(std::string("no audio in here"));
        studio->setSong(broken);
        studio->snapshot(StudioAction3::recording);
        studio->setSong(song());
        studio->select(2, 3);
        PerformanceTake3 take;
        take.bpm = 120;
        studio->setLastTake(take);
        studio->start(false, false, false);
        ASSERT_TRUE(studio->running());
        const auto past = studio->history().ledger.past;
        const Song before = studio->song();
        const Uuid revision = studio->stageRevision();
        // The bar is read after the start, since the check is that the failed undo leaves the
        // running stage where it was.
        const int bar = studio->bar();

        studio->moveHistory(false);
        EXPECT_EQ(studio->alert(), english ? "Could not read the recording. Your performance is unchanged."
                                           : "录音无法读取，当前演奏未变。");
        // The failed step stays in past and nothing enters future, so the history is exactly as it
        // was before the attempt.
        EXPECT_EQ(studio->history().ledger.past, past);
        EXPECT_TRUE(studio->history().ledger.future.empty());
        EXPECT_EQ(studio->song(), before);
        EXPECT_EQ(studio->stageRevision(), revision);
        // Read before anything moves: the stage still plays what it played.
        EXPECT_TRUE(studio->running());
        EXPECT_TRUE(studio->lastTake());
        EXPECT_EQ(studio->track(), 2);
        EXPECT_EQ(studio->bar(), bar);
        EXPECT_EQ(studio->historyFeedback().undo(), 0);
        studio->stop(false, false);
    }
}

TEST_F(StageHistory, TheSameRecordingOnBothSidesKeepsTheSamples) {
    auto studio = make();
    // The stage's samples stand apart from the voice data here, so a needless decode would show.
    Song voiced = song();
    voiced.voice = Bytes(toneWave(4'410));
    studio->setSong(voiced);
    studio->snapshot(StudioAction3::notes);
    Song faster = voiced;
    faster.bpm = 130;
    studio->setSong(faster);
    // setSong leaves the samples alone, so they are empty although the song has a voice. Only a
    // decode during the undo could fill them.
    ASSERT_TRUE(studio->mic().empty());
    studio->moveHistory(false);
    EXPECT_EQ(studio->song().bpm, 120);
    EXPECT_TRUE(studio->mic().empty());
}

TEST_F(StageHistory, DuringAnAuditionTheStepHoldsTheStageFromBeforeIt) {
    auto studio = make();
    studio->setSong(song());
    studio->select(2, 1);
    const Song before = studio->song();
    studio->openInstruments(30);
    ASSERT_TRUE(studio->auditionBase());
    ASSERT_EQ(studio->track(), 30);
    ASSERT_NE(studio->song(), before);

    studio->snapshot(StudioAction3::tone);
    ASSERT_EQ(studio->history().ledger.past.size(), 1u);
    // openInstruments has already changed the song and moved to track 30, but the step takes the
    // song and selection from the audition base: track 2, bar 1.
    EXPECT_EQ(studio->history().ledger.past[0].state.song, before);
    EXPECT_EQ(studio->history().ledger.past[0].state.track, 2);
    EXPECT_EQ(studio->history().ledger.past[0].state.bar, 1);

    // Undo goes back to the stage before the audition, and the audition base is gone.
    Song tuned = studio->song();
    tuned.bpm = 140;
    studio->setSong(tuned);
    studio->moveHistory(false);
    EXPECT_EQ(studio->song(), before);
    EXPECT_EQ(studio->track(), 2);
    EXPECT_FALSE(studio->auditionBase());
    // The stage as it stood during the audition, tempo 140 included, is kept on the redo side.
    ASSERT_EQ(studio->history().ledger.future.size(), 1u);
    EXPECT_EQ(studio->history().ledger.future[0].state.song.bpm, 140);
}

TEST_F(StageHistory, RecordingSamplesFollowTheRestoredVoice) {
    auto studio = make();
    Song voiced = song();
    voiced.voice = Bytes(toneWave(4'410));
    studio->setSong(voiced);
    studio->snapshot(StudioAction3::recording);
    studio->setSong(song());
    studio->snapshot(StudioAction3::notes);
    studio->setSong(voiced);

    studio->moveHistory(false);  // to a song without a voice: no samples
    EXPECT_TRUE(studio->mic().empty());
    studio->moveHistory(false);  // to the voiced song: decoded again
    // toneWave(4'410) is a tenth of a second at 44.1 kHz, and the decoded length may differ from
    // it by up to two samples.
    EXPECT_NEAR(double(studio->mic().size()), 4'410, 2);
}

TEST_F(StageHistory, ATakeComesBackOnlyInItsGeneration) {
    for (bool newer : {false, true}) {
        auto studio = make();
        studio->setSong(song());
        studio->select(0, 0);
        // A recording pass makes a new generation; the step after it holds that generation's take.
        studio->start(true, false, false);
        studio->stop(true, false);
        PerformanceTake3 take;
        take.bpm = 120;
        studio->setLastTake(take);
        studio->snapshot(StudioAction3::notes);
        // The take is cleared from the stage, so if it is there after the undo it must have come
        // from the stored step.
        studio->setLastTake(std::nullopt);
        studio->setSong(song());
        if (newer) {
            studio->start(true, false, false);
            studio->stop(true, false);
        }
        studio->moveHistory(false);
        // Without a second pass the take returns. With one, the generation has moved on and the
        // stage stays without a take.
        EXPECT_EQ(studio->lastTake().has_value(), !newer) << newer;
    }
}

}  // namespace
}  // namespace quillmar::stage::testing
