/*
 * Drives a Studio through its stage features and checks what it plays, exports and remembers. Two
 * fixtures give each test a fresh studio holding a one-note piano song. Auditions are judged by
 * the notes sounding, measured from the current counter; exports finish only while Qt's event loop
 * runs, so tests start one and then wait for a result or an alert. The remaining tests swap the
 * song through auditions, scripts, opened files or a return to the studio, and compare the song
 * and its undo history before and after.
 */
#include <QCoreApplication>
#include <QTest>

#include <algorithm>

#include "core/Catalogue.h"
#include "desk/Desk3.h"
#include "document/Opus.h"
#include "stage/SongJson.h"
#include "StageFixture.h"
#include "support/Tools.h"

namespace quillmar::stage {
namespace {

using testing::StageTest;

// GoogleTest builds a new fixture for each test, so songs, alerts and undo steps do not leak from
// one test into another.
class StageAuditions : public StageTest {
protected:
    std::unique_ptr<Studio> studio = make();

    void SetUp() override { studio->setSong(song({Note{.t = 0, .n = 60, .s = 0, .d = 4}})); }

    // Pitch and start (from the counter) of everything sounding, in start order.
    std::vector<std::pair<std::int64_t, std::int64_t>> heard() {
        // Read once before the loop so that all starts are measured from the same moment; 0 then
        // means a note that begins right now.
        const std::int64_t now = counter(*studio);
        std::vector<std::pair<std::int64_t, std::int64_t>> out;
        for (const auto& s : sounds(*studio)) out.emplace_back(s.n, s.start - now);
        // Sorted by start alone, so notes with equal starts would come in no fixed order. The
        // phrases compared here start each note at a different time.
        std::sort(out.begin(), out.end(), [](auto a, auto b) { return a.second < b.second; });
        return out;
    }

    // Ends on success or on an alert, so true does not mean that the export worked and callers
    // check the alert themselves. It also returns at once if exporting() is still true or an old
    // alert is left, which is why loops reset these before each output. Waiting runs the event
    // loop, for at most ten seconds.
    bool exported() {
        return QTest::qWaitFor([&] { return studio->exporting() || !studio->alert().empty(); }, 10'000);
    }
};

// A name that is not found gives the size of the list, one past its last index, so a caller should
// check the result against the catalogue before relying on it.
std::int64_t indexOf(const std::string& english) {
    const auto& names = en();
    return std::int64_t(std::find(names.begin(), names.end(), english) - names.begin());
}

TEST_F(StageAuditions, RigStrumsThreeOrSixNotes) {
    struct Case {
        GuitarSource source;
        std::vector<std::int64_t> pitches;
    };
    // Electric and muted sources play a root, its fifth and its octave (40, 47, 52); the acoustic
    // ones go on across all six strings.
    const std::vector<Case> cases{{GuitarSource::electric, {40, 47, 52}},
                                  {GuitarSource::muted, {40, 47, 52}},
                                  {GuitarSource::steel, {40, 47, 52, 55, 59, 64}},
                                  {GuitarSource::nylon, {40, 47, 52, 55, 59, 64}}};
    for (const auto& c : cases) {
        GuitarRig rig = GuitarRig::crunch();
        rig.source = c.source;
        studio->auditionRig(rig);  // stopped: what sounded before is cleared
        const auto notes = heard();
        // Must hold before the loop, which indexes both lists by the same number.
        ASSERT_EQ(notes.size(), c.pitches.size());
        for (std::size_t i = 0; i < notes.size(); ++i) {
            EXPECT_EQ(notes[i].first, c.pitches[i]);
            // The strings follow one another 640 counts apart, so the last of six starts at 3,200.
            EXPECT_EQ(notes[i].second, 640 * std::int64_t(i));
        }
    }
    // Each round auditioned a rig with a changed source, and none of them was written into the
    // song.
    EXPECT_EQ(studio->song().rig, GuitarRig::crunch());  // the song keeps its rig
}

TEST_F(StageAuditions, RigDuringPlaybackSoundsOverTheSong) {
    studio->start(false, false, false);
    // The tick lets the song's own notes start sounding, so it has to come before they are
    // counted.
    studio->tick();
    const auto before = sounds(*studio).size();
    ASSERT_GT(before, 0u);
    // With no rig given, the song's own is used.
    studio->auditionRig(std::nullopt);
    EXPECT_TRUE(studio->running());
    // While the song runs nothing is cleared: the three strummed notes are added to those already
    // sounding.
    EXPECT_EQ(sounds(*studio).size(), before + 3);  // the song's electric rig
}

TEST_F(StageAuditions, InstrumentPhrases) {
    // Roots: from the lowest note at or above 60, from seven under a top below 67, else 60.
    std::int64_t high = -1, low = -1, middle = -1;
    // Starts at 5 to pass over the five basic tracks, among them the drums at 3 and the voice at
    // 4, which do not play the pitched phrase.
    for (std::int64_t i = 5; i < catalogueSize; ++i) {
        const auto lo = quillmar::low()[std::size_t(i)], hi = quillmar::high()[std::size_t(i)];
        if (lo >= 60 && high < 0) high = i;
        // The phrase reaches seven above its root, so a low instrument has to start seven under
        // its top: a highest note of 66 gives root 59, provided that its range goes down that far.
        if (hi < 67 && hi - 7 >= lo && low < 0) low = i;
        // A range that clearly holds 60 to 67, so the ordinary root of 60 applies.
        if (lo < 53 && hi > 67 && middle < 0) middle = i;
    }
    ASSERT_GE(high, 0);
    ASSERT_GE(middle, 0);
    struct Case {
        std::int64_t index;
        std::int64_t root;
    };
    std::vector<Case> cases{{high, quillmar::low()[std::size_t(high)]}, {middle, 60}};
    // This kind of instrument is optional: the catalogue need not contain one, while the other two
    // kinds are asserted above.
    if (low >= 0) cases.push_back({low, quillmar::high()[std::size_t(low)] - 7});
    for (const auto& c : cases) {
        studio->auditionInstrument(c.index, std::nullopt);
        const auto notes = heard();
        // A major chord played note by note, 11,025 counts apart. From root 60 that is 60, 64 and
        // 67.
        const std::vector<std::pair<std::int64_t, std::int64_t>> expected{
            {c.root, 0}, {c.root + 4, 11'025}, {c.root + 7, 22'050}};
        EXPECT_EQ(notes, expected) << c.index;
        // Moves well beyond the last start at 22,050 and then stops, so the next round hears only
        // its own phrase.
        advance(*studio, counter(*studio) + 100'000);
        studio->stop(false, false);
    }

    // On the drum track the numbers are drum pieces and not pitches, and they come in the order 0,
    // 2, 1 with the same spacing as the chord.
    studio->auditionInstrument(3, std::nullopt);
    const auto drums = heard();
    ASSERT_EQ(drums.size(), 3u);
    EXPECT_EQ(drums[0], (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_EQ(drums[1], (std::pair<std::int64_t, std::int64_t>{2, 11'025}));
    EXPECT_EQ(drums[2], (std::pair<std::int64_t, std::int64_t>{1, 22'050}));
}

TEST_F(StageAuditions, VoiceWithoutRecordingAndUnknownInstrumentsPlayNothing) {
    // The voice track in a song without a recording, then one index below the catalogue and one
    // just past its end.
    for (std::int64_t index : {std::int64_t(4), std::int64_t(-1), catalogueSize}) {
        advance(*studio, counter(*studio) + 200'000);
        studio->stop(false, false);
        studio->auditionInstrument(index, std::nullopt);
        EXPECT_TRUE(heard().empty()) << index;
        // Nothing to play is not treated as an error, so no alert appears either.
        EXPECT_TRUE(studio->alert().empty()) << index;
    }
}

TEST_F(StageAuditions, HallAuditionStaysInsideTheSong) {
    studio->setFollow(false);  // the bar is the run's first, not the one the clock has reached
    // The song has bars 0 to 3. A request for 99 is brought down to 3, -5 is raised to 0, and 2 is
    // inside and stays.
    for (auto [asked, bar] : std::vector<std::pair<std::int64_t, int>>{{99, 3}, {-5, 0}, {2, 2}}) {
        studio->auditionHall(asked);
        EXPECT_EQ(studio->bar(), bar);
        EXPECT_TRUE(studio->running());
        // An audition plays the hall without starting a recording.
        EXPECT_FALSE(studio->rec());
    }
}

TEST_F(StageAuditions, ExportsByFormatWord) {
    Song s = studio->song();
    s.title = "Stars";
    studio->setSong(s);
    struct Case {
        std::string word;
        std::optional<std::int64_t> track;
        std::string filename;
        desk::ExportFile3::Format format;
        // The first bytes of the file, which show that the content matches the format: RIFF opens
        // a WAV file and MThd a MIDI file, while both song formats are JSON objects.
        std::string magic;
    };
    const std::vector<Case> cases{
        {"wav", indexOf("Double Bass"), "Stars-Double Bass.wav", desk::ExportFile3::Format::wav, "RIFF"},
        {"wav", std::nullopt, "Stars.wav", desk::ExportFile3::Format::wav, "RIFF"},
        {"mid", 2, "Stars-" + en()[2] + ".mid", desk::ExportFile3::Format::mid, "MThd"},
        {"json", std::nullopt, "Stars.json", desk::ExportFile3::Format::json, "{"},
        {"song", std::nullopt, "Stars.song", desk::ExportFile3::Format::data, "{"},
    };
    // Guards against a missing "Double Bass", for which indexOf would return an index past the
    // end.
    ASSERT_LT(*cases[0].track, catalogueSize);
    studio->setEnMode(false);  // instrument names stay English in the Chinese interface
    for (const auto& c : cases) {
        // The previous round left this true, and exported() would return before the new file is
        // ready.
        studio->setExporting(false);
        studio->output(c.word, c.track);
        // The name and the busy state are there as soon as output returns; the data follows once
        // the event loop runs.
        EXPECT_TRUE(studio->busy()) << c.word;
        EXPECT_EQ(studio->filename(), c.filename) << c.word;
        ASSERT_TRUE(exported()) << c.word;
        EXPECT_TRUE(studio->alert().empty()) << studio->alert();
        EXPECT_FALSE(studio->busy());
        EXPECT_EQ(studio->file().format, c.format) << c.word;
        EXPECT_EQ(studio->file().data.view().substr(0, c.magic.size()), c.magic) << c.word;
        // Both JSON formats must hold the whole song, so they are read back and compared and not
        // just recognised by their first byte.
        if (c.magic == "{") { EXPECT_EQ(read(studio->file().data.view()), studio->song()) << c.word; }
    }
}

TEST_F(StageAuditions, ExportNameIsOneFileNameComponent) {
    // Slashes and line breaks turn into "-", so "../x" becomes "..-x" and "a/b\n" becomes "a-b-".
    // A title that is empty or only "." or ".." cannot name a file and gives way to "Untitled".
    // Other scripts are kept.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"../x", "..-x.json"}, {"..", "Untitled.json"}, {".", "Untitled.json"},
        {"", "Untitled.json"}, {"a/b\n", "a-b-.json"}, {"歌", "歌.json"}};
    for (const auto& [title, name] : cases) {
        Song s = studio->song();
        s.title = title;
        studio->setSong(s);
        studio->setExporting(false);
        studio->output("json", std::nullopt);
        EXPECT_EQ(studio->filename(), name) << title;
        ASSERT_TRUE(exported()) << title;
    }
}

// A demo's stored Chinese title is offered in English on an English stage, and as stored in Chinese.
TEST_F(StageAuditions, ExportNameFollowsTheStageLanguage) {
    Song s = studio->song();
    s.title = "星河";
    studio->setSong(s);
    // The stored title is the same in both rounds, so the language mode alone decides the offered
    // name.
    for (const auto& [english, name] : {std::pair{true, "Starlight.json"}, std::pair{false, "星河.json"}}) {
        studio->setEnMode(english);
        studio->setExporting(false);
        studio->output("json", std::nullopt);
        EXPECT_EQ(studio->filename(), name);
        ASSERT_TRUE(exported());
    }
}

TEST_F(StageAuditions, MidiExportHoldsTheSongsNotes) {
    Song s = song({Note{.t = 0, .n = 60, .s = 0, .d = 4, .v = 90}, Note{.t = 2, .n = 40, .s = 16, .d = 4, .v = 70}});
    studio->setSong(s);
    studio->output("mid", 2);  // the track is ignored: every note is in the file
    ASSERT_TRUE(exported());
    ASSERT_EQ(studio->file().format, desk::ExportFile3::Format::mid);
    quillmar::testing::TempFolder folder;
    quillmar::testing::writeAll(folder.file("song.mid"), studio->file().data.view());
    const std::string csv = quillmar::testing::mustRun({"midicsv", folder.file("song.mid")});
    // midicsv prints channel, note and velocity in that order, so this is the piano note with
    // velocity 90. The check after it leaves the channel open.
    EXPECT_NE(csv.find("Note_on_c, 0, 60, 90"), std::string::npos) << csv;
    EXPECT_NE(csv.find(", 40, 70"), std::string::npos) << csv;
}

TEST_F(StageAuditions, ExportFormatWordNeverMakesThePathOfTheName) {
    Song s = studio->song();
    s.title = "Stars";
    studio->setSong(s);
    studio->output("../x", std::nullopt);
    // The word becomes the extension, and its slash is replaced like one in a title: "Stars", a
    // dot and "..-x" join to "Stars...-x".
    EXPECT_EQ(studio->filename(), "Stars...-x");
    ASSERT_TRUE(exported());
    // A word that names no known format falls back to the data format.
    EXPECT_EQ(studio->file().format, desk::ExportFile3::Format::data);
}

TEST_F(StageAuditions, FailedExportShowsTheDescriptionInTheInterfaceLanguage) {
    // A song the renderer refuses without words of its own.
    Song s = studio->song();
    // Set directly on the song in memory; from a file, a tempo outside 50 to 210 would already be
    // refused on reading.
    s.bpm = 0;
    struct Case {
        bool english;
        std::string alert;
    };
    for (const Case& c : {Case{false, "操作无法完成。"}, Case{true, "The operation couldn't be completed."}}) {
        studio->setSong(s);
        // The alert from the first round would make exported() return before the second export has
        // run.
        studio->setAlert("");
        studio->setEnMode(c.english);
        studio->output("wav", std::nullopt);
        ASSERT_TRUE(exported());
        EXPECT_EQ(studio->alert(), c.alert);
        EXPECT_FALSE(studio->busy());
        // A failed export clears busy but offers no file, so exporting stays false.
        EXPECT_FALSE(studio->exporting());
    }
}

TEST_F(StageAuditions, ExportOfATrackOutsideTheCatalogueDoesNothing) {
    studio->setFilename("before");
    // One index just past the catalogue and one below it. Both must be turned down before the file
    // name or the busy state is touched.
    studio->output("wav", catalogueSize);
    studio->output("wav", -1);
    EXPECT_FALSE(studio->busy());
    EXPECT_EQ(studio->filename(), "before");
    // Gives an export that was started by mistake the chance to report itself before the last
    // check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(studio->exporting());
}

TEST_F(StageAuditions, OpenInstrumentsAuditionsATrackTheSongLacks) {
    const Song before = studio->song();
    const std::int64_t extra = 30;
    studio->openInstruments(extra);
    // The track is really added to the song for the time of the audition; it is not merely played.
    const auto tracks = studio->song().tracks();
    EXPECT_NE(std::find(tracks.begin(), tracks.end(), extra), tracks.end());
    // The base keeps the song and the selected track from before the audition, which is what
    // leaving puts back.
    ASSERT_TRUE(studio->auditionBase());
    EXPECT_EQ(studio->auditionBase()->song, before);
    EXPECT_EQ(studio->auditionBase()->track, 1);
    EXPECT_EQ(studio->track(), extra);
    EXPECT_EQ(studio->mode(), 0);
    EXPECT_TRUE(studio->full());
    EXPECT_FALSE(studio->producing());
}

TEST_F(StageAuditions, OpenInstrumentsOnTheVoiceOrAKnownTrackKeepsTheSong) {
    struct Case {
        int selected;
        std::int64_t asked;
        int track;
    };
    // Asking for the voice keeps the current track, or moves to the piano if the voice itself was
    // selected. An index outside the catalogue changes nothing, and a track the song already has
    // is simply selected.
    for (const auto& c : std::vector<Case>{{1, 4, 1}, {4, 4, 0}, {2, 999, 2}, {1, 3, 3}}) {
        studio->select(c.selected, 0);
        const Song before = studio->song();
        studio->openInstruments(c.asked);
        EXPECT_EQ(studio->song(), before) << c.asked;
        EXPECT_FALSE(studio->auditionBase()) << c.asked;
        EXPECT_EQ(studio->track(), c.track) << c.asked;
    }
}

// The row an audition adds is said on the stage and is one undo step: Undo takes it away, Redo brings it
// back, and leaving the stage leaves both the song and its history as they were.
TEST_F(StageAuditions, AnAuditionedRowIsSaidAndOnlyASaveMakesItAStep) {
    studio->select(1, 0);
    const Song before = studio->song();
    // Counted instead of assumed to be zero, so the checks below hold whatever steps exist by now.
    const auto past = studio->history().ledger.past.size();
    const std::int64_t cello = indexOf("Cello");
    studio->openInstruments(cello);
    ASSERT_NE(studio->song(), before);
    EXPECT_FALSE(studio->dirty()) << "the saved performance does not hold the audition";
    EXPECT_EQ(studio->history().ledger.past.size(), past) << "coming to the stage is an undo step";
    for (const bool english : {false, true}) {
        studio->setEnMode(english);
        const std::string said = studio->audition();
        EXPECT_NE(said.find(english ? "Cello" : "大提琴"), std::string::npos) << said;
    }
    const Song auditioned = studio->song();

    // A save keeps the row as one step, and no longer calls it an audition; Undo takes the row away.
    studio->save();
    EXPECT_EQ(studio->song(), auditioned);
    EXPECT_EQ(studio->audition(), "");
    // The step appears at the save and not when the row was added, so an audition that is never
    // saved leaves no trace.
    EXPECT_EQ(studio->history().ledger.past.size(), past + 1);
    EXPECT_EQ(studio->stageUndoAction(), document::StudioAction3::addTrack);
    // Passing false goes back one step, here to the song without the added row.
    studio->moveHistory(false);
    EXPECT_EQ(studio->song(), before);

    // A second studio starts with an empty history, which allows the check below for no steps at
    // all.
    auto leaving = make();
    leaving->setSong(song({Note{.t = 0, .n = 60, .s = 0, .d = 4}}));
    const Song base = leaving->song();
    leaving->openInstruments(cello);
    // Leaves without a save before it, so the added row is dropped and the base song returns.
    ASSERT_TRUE(leaving->finishPerformance(true));
    EXPECT_EQ(leaving->song(), base);
    EXPECT_TRUE(leaving->history().ledger.past.empty()) << "leaving keeps a step for a row that is gone";
    EXPECT_FALSE(leaving->stageUndoAction());
    EXPECT_EQ(leaving->audition(), "");
}

}  // namespace
}  // namespace quillmar::stage

namespace quillmar::stage {
namespace {

using testing::StageTest;

// The same one-note start as the fixture for auditions, for tests in which a whole song is handed
// to the stage or back.
class StageHandOffs : public StageTest {
protected:
    std::unique_ptr<Studio> studio = make();
    void SetUp() override { studio->setSong(song({Note{.t = 0, .n = 60, .s = 0, .d = 4}})); }
};

TEST_F(StageHandOffs, ScriptResultIsOneUndoStepAndMayPlay) {
    const Song before = studio->song();
    // The only note is on track 2, which is why that track is selected once the script is applied.
    Song script = song({Note{.t = 2, .n = 40, .s = 16, .d = 4}});
    script.title = "Script";
    studio->select(0, 2);
    studio->applyScript(script, true);
    EXPECT_EQ(studio->song(), script);
    EXPECT_EQ(studio->track(), 2);
    EXPECT_TRUE(studio->running());
    // A take belongs to the song it was played on, so it does not outlive the replacement.
    EXPECT_FALSE(studio->lastTake());
    ASSERT_EQ(studio->history().ledger.past.size(), 1u);
    EXPECT_EQ(studio->history().ledger.past[0].label, document::StudioAction3::script);
    // The step stores the song from before the change, and that is what Undo returns to.
    EXPECT_EQ(studio->history().ledger.past[0].state.song, before);

    studio->applyScript(song(), false);
    EXPECT_EQ(studio->track(), 0);  // no events: the piano
    // The second argument was false, so the playback begun by the first script has ended too.
    EXPECT_FALSE(studio->running());
}

TEST_F(StageHandOffs, ScriptWithAnUndecodableRecordingChangesNothing) {
    const Song before = studio->song();
    Song script = song({Note{.t = 4, .n = 0, .s = 0, .d = 4, .v = 112}});
    // The bytes cannot be decoded as sound. Decoding has to come before any change to the song, or
    // a failure would leave half of the script applied.
    script.voice = Bytes(std::string("not a sound file"));
    studio->applyScript(script, true);
    EXPECT_FALSE(studio->alert().empty());
    EXPECT_EQ(studio->song(), before);
    EXPECT_TRUE(studio->history().ledger.past.empty());
    EXPECT_FALSE(studio->running());
}

TEST_F(StageHandOffs, ScriptKeepsOrDecodesTheRecording) {
    Song voiced = song({Note{.t = 4, .n = 0, .s = 0, .d = 4, .v = 112}});
    voiced.voice = Bytes(testing::toneWave(4'410));
    studio->applyScript(voiced, false);
    // The decoded length may differ from the 4,410 samples written by up to two.
    EXPECT_NEAR(double(studio->mic().size()), 4'410, 2);
    // A song without a recording must also empty the decoded sound, or the old voice would remain
    // beside a song that has none.
    studio->applyScript(song(), false);
    EXPECT_TRUE(studio->mic().empty());
}

TEST_F(StageHandOffs, ReturningShowsTheDraftHintOnlyForAChangedStage) {
    auto desk = desk::Desk3::exercise(document::Opus());
    studio->setDesk(desk);
    studio->setEnMode(true);
    studio->setProducing(false);
    const std::string initial = desk->hint();
    studio->returnToStudio();
    EXPECT_TRUE(studio->producing());
    // Nothing was changed on the stage, so the desk keeps the hint it had.
    EXPECT_EQ(desk->hint(), initial);

    // The return above switched to producing, so the stage has to be entered again before the
    // second half.
    studio->setProducing(false);
    // A tempo change makes the stage dirty, which is the condition for the draft hint.
    studio->setStageTempo(100);
    ASSERT_TRUE(studio->dirty());
    studio->returnToStudio();
    EXPECT_TRUE(studio->producing());
    EXPECT_EQ(desk->hint(), "Performance draft saved. Studio project unchanged.");
}

TEST_F(StageHandOffs, ReturningPutsTheAuditionBaseBack) {
    const Song before = studio->song();
    // Track 30 is not in the song, so this adds it and stores a base to return to.
    studio->openInstruments(30);
    ASSERT_TRUE(studio->auditionBase());
    studio->returnToStudio();
    EXPECT_TRUE(studio->producing());
    EXPECT_EQ(studio->song(), before);
    // The selection goes back together with the song; track 30 would no longer exist in it.
    EXPECT_EQ(studio->track(), 1);
}

TEST_F(StageHandOffs, ReplacingTheSongIsOneUndoStep) {
    const Song before = studio->song();
    Song opened = song({Note{.t = 2, .n = 40, .s = 0, .d = 4}});
    opened.title = "Opened";
    studio->replacePerformance(opened);
    EXPECT_EQ(studio->song(), opened);
    ASSERT_EQ(studio->history().ledger.past.size(), 1u);
    EXPECT_EQ(studio->history().ledger.past[0].label, document::StudioAction3::project);
    studio->moveHistory(false);
    EXPECT_EQ(studio->song(), before);
}

TEST_F(StageHandOffs, ReplacingAcrossGenresUndoesIntoTheParkedStage) {
    const Song rock = studio->song();
    // Each genre keeps its own stage, so the rock song is set aside here and not lost.
    studio->switchGenre(Genre::classical);
    ASSERT_EQ(studio->song().genre, Genre::classical);
    Song opened = song({Note{.t = 0, .n = 64, .s = 0, .d = 4}});
    opened.genre = Genre::rock;
    opened.title = "Opened";
    studio->replacePerformance(opened);
    EXPECT_EQ(studio->song(), opened);
    // The single step belongs to the rock stage that the opened song went to, and not to the
    // classical one left behind.
    ASSERT_EQ(studio->history().ledger.past.size(), 1u);
    studio->moveHistory(false);
    // Undo returns the rock song that was set aside, although the classical one was on the stage
    // just before.
    EXPECT_EQ(studio->song(), rock);
}

TEST_F(StageHandOffs, ReplacingWithAnUndecodableRecordingThrowsAndChangesNothing) {
    // Changes something first, so the stage differs from its starting state and a reset to that
    // state would be noticed.
    studio->setStageTempo(100);
    const Song before = studio->song();
    const auto past = studio->history().ledger.past.size();
    Song opened = song({Note{.t = 4, .n = 0, .s = 0, .d = 4, .v = 112}});
    opened.voice = Bytes(std::string("not a sound file"));
    // Here the failure reaches the caller as an exception, whereas applyScript catches it and
    // shows an alert.
    EXPECT_ANY_THROW(studio->replacePerformance(opened));
    EXPECT_EQ(studio->song(), before);
    EXPECT_EQ(studio->history().ledger.past.size(), past);
}

}  // namespace
}  // namespace quillmar::stage
