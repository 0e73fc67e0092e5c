/*
 * Checks how a Studio keeps its songs on disk: a saved file and a draft for each genre, restored
 * at start-up or on a genre switch and written by saves, recording checkpoints and departures.
 * Tests put files and the last-genre setting in place first, build a Studio with make(), drive it,
 * then compare the files with the alert, notice, dirty flag and undo history. Passing true to
 * make() runs the start-up restore, so files and settings have to exist before that call.
 * Checkpoint drafts are written on the stageIO worker, so tests run an empty sync job there before
 * looking at the folder.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "frame/StudioLanguage.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "stage/DemoSongs.h"
#include "stage/SongJson.h"
#include "stage/Studio.h"
#include "StageFixture.h"
#include "support/EventLoop.h"

namespace quillmar::stage::testing {
namespace {

using document::StudioAction3;
using quillmar::testing::waitFor;
namespace fs = std::filesystem;

class StageFiles : public StageTest {
protected:
    // Expected stage folder, built from the fixture's temporary folder. Tests that need an
    // uncreatable stage pass make() another path instead.
    fs::path stage() const { return folder.path() / "stage"; }

    // Reads raw bytes, with no newline translation. A missing file gives an empty string just as
    // an empty one does, so tests that care about existence ask fs::exists.
    static std::string contents(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Creates the parent folders first, which lets a test turn a file name into a non-empty folder
    // by putting something "inside" it. The temporary stream closes at the end of the statement,
    // so the text is on disk when this returns.
    static void put(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    }
    // Compares at the level of decoded songs, so a test using this does not depend on JSON layout
    // or member order.
    static Song stored(const fs::path& file) { return read(contents(file)); }

    // A rock song told apart by its title, with one note.
    static Song titled(std::string title, Genre genre = Genre::rock) {
        Song s = song({Note{.t = 0, .n = 60, .s = 0, .d = 4, .v = 96, .lag = 0}});
        s.title = std::move(title);
        s.genre = genre;
        return s;
    }

    // One undoable edit of the stage song's title.
    static void edit(Studio& studio, std::string title) {
        // The snapshot has to come before setSong: it records the song that undo brings back.
        // Taken afterwards, it would hold the new title and undo would change nothing.
        studio.snapshot(StudioAction3::title);
        Song s = studio.song();
        s.title = std::move(title);
        studio.setSong(s);
    }

    // Blocks the stage worker, then records one pass titled "Recorded": its checkpoint queues a draft behind
    // the worker, written once the returned promise is kept.
    static std::promise<void> recordBehindHeldWorker(Studio& studio) {
        // A shared_future can be copied into the job's closure, which a plain future cannot. The
        // worker stays in wait() until the promise is kept; if a test ends early and drops the
        // promise, its destructor also makes the future ready, so the worker is not stuck.
        std::promise<void> gate;
        std::shared_future<void> open = gate.get_future().share();
        studio.stageIO().async([open] { open.wait(); });
        studio.start(true, false, false);
        // The edit makes the stage dirty between start and stop. On a clean stage the checkpoint
        // would queue no draft and the held worker would have nothing behind it.
        edit(studio, "Recorded");
        studio.stop(true, false);
        return gate;
    }
};

TEST_F(StageFiles, NamesTheSavedFileAndTheDraftOfEachGenre) {
    auto studio = make();
    EXPECT_EQ(studio->sessionURL(Genre::rock, false), stage() / "rock.quillmar");
    EXPECT_EQ(studio->sessionURL(Genre::rock, true), stage() / "rock.draft.quillmar");
    EXPECT_EQ(studio->sessionURL(Genre::classical, false), stage() / "classical.quillmar");
    EXPECT_EQ(studio->sessionURL(Genre::classical, true), stage() / "classical.draft.quillmar");
}

TEST_F(StageFiles, SaveWritesTheGenresFileDeletesItsDraftAndShowsSavedBriefly) {
    auto studio = make();
    studio->setEnMode(true);
    // Not a valid song on purpose: the save has to delete whatever draft is there.
    put(stage() / "rock.draft.quillmar", "old draft");
    studio->install(titled("Mine"));
    edit(*studio, "Mine 2");
    ASSERT_TRUE(studio->dirty());

    studio->save();

    EXPECT_EQ(studio->alert(), "");
    EXPECT_EQ(stored(stage() / "rock.quillmar"), studio->song());
    EXPECT_FALSE(fs::exists(stage() / "rock.draft.quillmar"));
    EXPECT_EQ(defaults.string("Quillmar3.LastGenre"), "rock");
    struct stat info {};
    ASSERT_EQ(::stat((stage() / "rock.quillmar").c_str(), &info), 0);
    // No permission bit for group or others may be set: 0600 & 077 is 0 and passes, while 0644 &
    // 077 is 044 and fails.
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_FALSE(studio->dirty());
    EXPECT_EQ(studio->notice(), "Saved");
    // The undo history survives a save.
    EXPECT_EQ(studio->stageUndoAction(), StudioAction3::title);

    // qWait keeps the event loop running, so a timer that cleared the notice too early would fire
    // here. With the wait below, the notice has to vanish between about 1.3 and 3.3 seconds after
    // the save.
    QTest::qWait(1300);
    EXPECT_EQ(studio->notice(), "Saved");
    EXPECT_TRUE(waitFor([&] { return studio->notice().empty(); }, 2000));

    // The file is plain JSON for other tools.
    const std::string command = "jq -e .title " + (stage() / "rock.quillmar").string() + " >/dev/null 2>&1";
    // Runs where jq is installed and is passed over elsewhere. With -e, jq exits non-zero when the
    // title is null or missing, so the exit status alone decides.
    if (std::system("command -v jq >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
}

TEST_F(StageFiles, SaveInChineseAndWhileRecording) {
    auto studio = make();
    studio->setEnMode(false);
    studio->save();
    EXPECT_EQ(studio->notice(), "已保存");

    // Removes the file from the first save, so that its absence below proves the refused save
    // wrote nothing. Clearing the notice serves the same end.
    fs::remove(stage() / "rock.quillmar");
    studio->setNotice("");
    // A refused save must leave this flag set, otherwise unsaved work would look saved.
    studio->setDirty(true);
    studio->setRec(true);
    studio->save();
    EXPECT_EQ(studio->alert(), "请先停止录制。");
    EXPECT_FALSE(fs::exists(stage() / "rock.quillmar"));
    EXPECT_TRUE(studio->dirty());
    EXPECT_EQ(studio->notice(), "");
    studio->setRec(false);

    studio->setEnMode(true);
    studio->setRec(true);
    studio->save();
    EXPECT_EQ(studio->alert(), "Stop recording before saving.");
    studio->setRec(false);
}

TEST_F(StageFiles, ADraftOfTheSameRevisionIsWrittenOnce) {
    auto studio = make();
    const Uuid revision = studio->stageRevision();
    const auto draft = stage() / "rock.draft.quillmar";

    studio->writeStage(studio->song(), revision, true);
    ASSERT_EQ(stored(draft), studio->song());
    // Replaces the draft behind the Studio's back. If the marker survives the next call, the call
    // was skipped because the revision matched; a rewrite would have replaced it.
    put(draft, "marker");
    studio->writeStage(studio->song(), revision, true);
    EXPECT_EQ(contents(draft), "marker");

    // A new revision is written again; a save forgets the draft's revision so the next draft is written.
    studio->writeStage(studio->song(), Uuid::make(), true);
    EXPECT_EQ(stored(draft), studio->song());
    studio->writeStage(studio->song(), revision, false);
    EXPECT_FALSE(fs::exists(draft));
    studio->writeStage(studio->song(), revision, true);
    EXPECT_TRUE(fs::exists(draft));
}

TEST_F(StageFiles, ASongIsWrittenUnderItsOwnGenre) {
    auto studio = make();
    const Song other = classical();
    // The stage still holds another song here. The file name and the remembered last genre both
    // follow the genre of the song passed in, not the one on the stage.
    studio->writeStage(other, Uuid::make(), false);
    EXPECT_EQ(stored(stage() / "classical.quillmar"), other);
    EXPECT_FALSE(fs::exists(stage() / "rock.quillmar"));
    EXPECT_EQ(defaults.string("Quillmar3.LastGenre"), "classical");
}

TEST_F(StageFiles, AFailedSaveKeepsTheOldFileAndTheDirtyFlag) {
    auto studio = make();
    studio->setEnMode(true);
    studio->install(titled("First"));
    studio->save();
    edit(*studio, "Second");
    // Bytes of the good save titled "First", used to rebuild the file after the first failure and
    // to show that the second failure left it alone.
    const std::string before = contents(stage() / "rock.quillmar");

    // Unwritable as any user: the target's name is taken by a folder with something in it.
    fs::remove(stage() / "rock.quillmar");
    put(stage() / "rock.quillmar" / "inside", "x");
    studio->setNotice("");
    studio->save();
    EXPECT_TRUE(studio->alert().starts_with("Could not save performance · ")) << studio->alert();
    // The message must be longer than its prefix, meaning a reason follows the separator.
    EXPECT_GT(studio->alert().size(), std::string("Could not save performance · ").size());
    EXPECT_TRUE(studio->dirty());
    EXPECT_EQ(studio->notice(), "");
    fs::remove_all(stage() / "rock.quillmar");
    put(stage() / "rock.quillmar", before);

    // A read-only folder (only meaningful when not running as the superuser).
    if (::geteuid() != 0) {
        // Clears the earlier failure, so the check below cannot pass on the old message.
        studio->setAlert("");
        ::chmod(stage().c_str(), 0500);
        // Mode 0500 lets the folder be listed but no entry be created in it, so the save fails.
        // The mode goes back to 0700 straight after the call so that later steps can write there
        // again.
        studio->save();
        ::chmod(stage().c_str(), 0700);
        EXPECT_TRUE(studio->alert().starts_with("Could not save performance · "));
        EXPECT_EQ(contents(stage() / "rock.quillmar"), before);
        EXPECT_TRUE(studio->dirty());
    }

    // A stage folder that cannot be created, in Chinese.
    fs::path blocked = folder.path() / "blocked";
    // A regular file stands where a parent folder is needed, so creating "blocked/stage" fails for
    // the superuser too.
    put(blocked, "a file");
    auto elsewhere = make(false, blocked / "stage");
    elsewhere->setEnMode(false);
    elsewhere->setDirty(true);
    elsewhere->save();
    EXPECT_TRUE(elsewhere->alert().starts_with("演奏保存失败 · ")) << elsewhere->alert();
    EXPECT_TRUE(elsewhere->dirty());
    // Failed saves must not leave temporary files behind in the stage folder.
    for (auto& entry : fs::directory_iterator(stage())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
    }
}

TEST_F(StageFiles, StartUpRestoresTheDraftFirstAndMarksItDirty) {
    const Song saved = titled("Saved");
    const Song draft = titled("Draft");
    put(stage() / "rock.quillmar", encode(saved));
    put(stage() / "rock.draft.quillmar", encode(draft));
    // Start-up reads this setting to choose the genre, so it is set before make(true).
    defaults.set("Quillmar3.LastGenre", "rock");

    auto studio = make(true);
    EXPECT_EQ(studio->song(), draft);
    EXPECT_TRUE(studio->dirty());
    EXPECT_EQ(studio->alert(), "");
    // A restored rock song selects track 1, while a classical one selects track 0, as the next
    // test shows.
    EXPECT_EQ(studio->track(), 1);
}

TEST_F(StageFiles, StartUpRestoresTheLastGenre) {
    const Song saved = titled("Quiet", Genre::classical);
    put(stage() / "classical.quillmar", encode(saved));
    // A readable rock file is present as well, so the result shows that the remembered genre
    // decides, not which files exist.
    put(stage() / "rock.quillmar", encode(titled("Loud")));
    defaults.set("Quillmar3.LastGenre", "classical");

    auto studio = make(true);
    EXPECT_EQ(studio->song(), saved);
    EXPECT_FALSE(studio->dirty());
    EXPECT_EQ(studio->track(), 0);
}

TEST_F(StageFiles, AfterStartingInTheOtherGenreSwitchingReadsTheGenresOwnFiles) {
    // The song the model starts with must not stand in for rock's stored work once classical was
    // restored over it.
    const Song loud = titled("Loud");
    const Song loudDraft = titled("Loud, unsaved");
    struct Case {
        const char* name;
        bool saved, draft;
        std::string title;
        bool dirty;
    };
    // The draft wins over the saved file and marks the stage dirty. With neither file, switching
    // falls back to the rock demo, clean.
    const Case cases[] = {
        {"saved file", true, false, "Loud", false},
        {"saved file and draft", true, true, "Loud, unsaved", true},
        {"no files", false, false, rock().title, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the files of the previous case; a leftover rock draft would otherwise be restored
        // in the "no files" case.
        fs::remove_all(stage());
        put(stage() / "classical.quillmar", encode(titled("Quiet", Genre::classical)));
        if (c.saved) put(stage() / "rock.quillmar", encode(loud));
        if (c.draft) put(stage() / "rock.draft.quillmar", encode(loudDraft));
        defaults.set("Quillmar3.LastGenre", "classical");

        auto studio = make(true);
        ASSERT_EQ(studio->song().title, "Quiet");
        // Start-up must not park the song the model began with. A parked rock workspace would be
        // brought back by the switch below instead of rock's files.
        EXPECT_TRUE(studio->workspaces().empty());
        studio->switchGenre(Genre::rock);
        EXPECT_EQ(studio->alert(), "");
        EXPECT_EQ(studio->song().title, c.title);
        EXPECT_EQ(studio->dirty(), c.dirty);

        // Saving rock now keeps what rock held, never the starting song in its place.
        studio->save();
        // In the draft case the title is "Loud, unsaved": the save promotes the restored draft to
        // the saved file.
        if (c.saved) { EXPECT_EQ(stored(stage() / "rock.quillmar").title, c.title); }
        // Classical was parked by the switch as usual.
        EXPECT_EQ(studio->workspaces().count(Genre::classical), 1u);
    }
}

TEST_F(StageFiles, AnUnreadableDraftFallsBackToTheSavedFileAndStaysOnDisk) {
    Song voiced = titled("Voiced");
    // Makes a song that encodes to valid JSON but whose recording cannot be decoded, so the
    // failure comes after parsing.
    voiced.voice = Bytes(std::string("not audio at all"));
    voiced.events.push_back(Note{.t = 4, .n = 0, .s = 0, .d = 4, .v = 112, .lag = 0});
    const std::string good = encode(titled("Draft"));
    struct Case {
        const char* name;
        std::string draft;
    };
    // The cases fail at different depths: the first three are not complete JSON, the fourth is a
    // sound song whose genre does not match the rock file it sits in, and the last has a recording
    // that cannot be decoded. Each must lead to the same fallback.
    const Case cases[] = {
        {"not JSON", "{{{"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"empty", ""},
        {"other genre", encode(titled("Draft", Genre::classical))},
        {"undecodable voice", encode(voiced)},
    };
    const Song saved = titled("Saved");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(stage() / "rock.quillmar", encode(saved));
        put(stage() / "rock.draft.quillmar", c.draft);
        defaults.set("Quillmar3.LastGenre", "rock");
        // The alert is composed while the Studio starts, too early for setEnMode on the instance,
        // so the shared language is switched around make().
        frame::StudioLanguage::shared().setEnglish(true);
        auto studio = make(true);
        frame::StudioLanguage::shared().setEnglish(false);
        EXPECT_EQ(studio->alert(), "Unreadable draft. Trying the last saved performance.");
        EXPECT_EQ(studio->song(), saved);
        // The song came from the saved file, so there is nothing unsaved even though a draft
        // exists.
        EXPECT_FALSE(studio->dirty());
        // The unreadable draft stays byte for byte, so whatever it holds can still be recovered by
        // hand.
        EXPECT_EQ(contents(stage() / "rock.draft.quillmar"), c.draft);
    }
}

TEST_F(StageFiles, AnUnreadableSavedFileKeepsTheInitialSong) {
    put(stage() / "rock.quillmar", "[]");
    put(stage() / "rock.draft.quillmar", "nonsense");
    auto studio = make(true);
    // Both files are unreadable, and the message left showing is the one about the saved file, the
    // last one tried.
    EXPECT_EQ(studio->alert(), "无法读取上次保存");
    EXPECT_EQ(studio->song().title, rock().title);
    EXPECT_EQ(studio->song().events.size(), rock().events.size());
    EXPECT_EQ(contents(stage() / "rock.quillmar"), "[]");

    // Without files the initial song stays and nothing is shown.
    fs::remove_all(stage());
    auto fresh = make(true);
    EXPECT_EQ(fresh->alert(), "");
    EXPECT_FALSE(fresh->dirty());
    // Start-up alone does not create the stage folder.
    EXPECT_FALSE(fs::exists(stage()));
}

TEST_F(StageFiles, InstallResetsTheStageAroundTheNewSong) {
    auto studio = make();
    edit(*studio, "Changed");
    // This and the next calls move every checked value away from what install should leave, so
    // that each check below can fail.
    studio->select(2, 3);
    studio->setMode(1);
    studio->setPage(1);
    studio->setAnalysis({Note{}});
    studio->setInput(Bytes(std::string("x")));

    const Song next = titled("Next");
    studio->install(next);
    EXPECT_EQ(studio->song(), next);
    EXPECT_FALSE(studio->dirty());
    EXPECT_FALSE(studio->stageUndoAction());
    EXPECT_EQ(studio->track(), 1);
    EXPECT_EQ(studio->bar(), 0);
    EXPECT_EQ(studio->pos(), 0);
    EXPECT_EQ(studio->mode(), 0);
    EXPECT_EQ(studio->page(), 0);
    EXPECT_FALSE(studio->input());
    EXPECT_TRUE(studio->analysis().empty());
    EXPECT_TRUE(studio->mic().empty());
    // Same genre: nothing is parked.
    EXPECT_TRUE(studio->workspaces().empty());

    // A voice recording is decoded onto the stage.
    Song voiced = titled("Voiced");
    voiced.voice = Bytes(toneWave(4410));
    studio->install(voiced);
    // The decoded length matches the 4410 samples the tone was made with, so nothing was padded or
    // dropped.
    EXPECT_EQ(studio->mic().size(), 4410u);
}

TEST_F(StageFiles, InstallingAnUndecodableRecordingChangesNothing) {
    auto studio = make();
    edit(*studio, "Kept");
    studio->select(2, 1);
    const Song before = studio->song();
    const Uuid revision = studio->stageRevision();

    // The other genre is chosen deliberately: a successful install would park rock. The empty
    // workspaces at the end show that decoding is tried before the stage is touched.
    Song voiced = titled("Voiced", Genre::classical);
    voiced.voice = Bytes(std::string("RIFF but not really"));
    EXPECT_THROW(studio->install(voiced), std::exception);
    EXPECT_EQ(studio->song(), before);
    EXPECT_EQ(studio->stageRevision(), revision);
    EXPECT_EQ(studio->track(), 2);
    EXPECT_EQ(studio->bar(), 1);
    EXPECT_TRUE(studio->dirty());
    EXPECT_EQ(studio->stageUndoAction(), StudioAction3::title);
    EXPECT_TRUE(studio->workspaces().empty());
}

TEST_F(StageFiles, SwitchingGenresBringsBackEachWorkspace) {
    auto studio = make();
    studio->install(titled("Rock song"));
    edit(*studio, "Rock edited");
    studio->select(2, 3);
    // Kept to compare with both the draft written on leaving and the song that comes back.
    const Song rockSong = studio->song();

    studio->switchGenre(Genre::classical);
    EXPECT_EQ(studio->alert(), "");
    // No files and no workspace: the genre's demo with a fresh history.
    EXPECT_EQ(studio->song().genre, Genre::classical);
    EXPECT_EQ(studio->song().title, classical().title);
    EXPECT_EQ(studio->track(), 0);
    EXPECT_EQ(studio->bar(), 0);
    EXPECT_FALSE(studio->dirty());
    EXPECT_FALSE(studio->stageUndoAction());
    ASSERT_EQ(studio->workspaces().count(Genre::rock), 1u);
    // Leaving a dirty genre protects it with a draft.
    EXPECT_EQ(stored(stage() / "rock.draft.quillmar"), rockSong);

    edit(*studio, "Classical edited");
    studio->switchGenre(Genre::rock);
    EXPECT_EQ(studio->song(), rockSong);
    // Track 2 and bar 3 come from select(2, 3) before the switch: a workspace carries the
    // selection, the dirty flag and the undo history along with the song.
    EXPECT_EQ(studio->track(), 2);
    EXPECT_EQ(studio->bar(), 3);
    EXPECT_TRUE(studio->dirty());
    EXPECT_EQ(studio->stageUndoAction(), StudioAction3::title);
    // A genre is either on the stage or parked. Returning to rock takes its workspace out, and
    // classical's goes in.
    EXPECT_EQ(studio->workspaces().count(Genre::rock), 0u);
    ASSERT_EQ(studio->workspaces().count(Genre::classical), 1u);
    EXPECT_EQ(studio->workspaces().at(Genre::classical).song.title, "Classical edited");

    // The returned history still undoes the rock edit.
    studio->moveHistory(false);
    EXPECT_EQ(studio->song().title, "Rock song");

    // Switching to the genre on the stage does nothing.
    const Song now = studio->song();
    studio->switchGenre(Genre::rock);
    EXPECT_EQ(studio->song(), now);
}

TEST_F(StageFiles, SwitchingToAGenreWithFilesRestoresThem) {
    const Song saved = titled("Stored classical", Genre::classical);
    put(stage() / "classical.quillmar", encode(saved));
    // Built without the start-up restore, so the classical file is read by the switch itself.
    auto studio = make();
    studio->switchGenre(Genre::classical);
    EXPECT_EQ(studio->song(), saved);
    EXPECT_FALSE(studio->dirty());

    // A broken saved file shows its own error and keeps the stage.
    auto other = make();
    // Valid JSON but not a song. The file is replaced before the switch, which reads it at that
    // moment.
    put(stage() / "classical.quillmar", "{}");
    const Song before = other->song();
    other->switchGenre(Genre::classical);
    EXPECT_NE(other->alert(), "");
    EXPECT_EQ(other->song(), before);
}

TEST_F(StageFiles, LeavingRefusesWhenTheDraftCannotBeWritten) {
    fs::path blocked = folder.path() / "blocked";
    put(blocked, "a file");
    auto studio = make(false, blocked / "stage");
    studio->setEnMode(true);
    edit(*studio, "Unsaved");
    const Song before = studio->song();

    // The stage is dirty and its folder cannot be created, so the protecting draft fails. False
    // tells the caller not to leave; switchGenre obeys the same rule and keeps the song.
    EXPECT_FALSE(studio->finishPerformance(true));
    EXPECT_TRUE(studio->alert().starts_with("Could not save performance · "));
    studio->switchGenre(Genre::classical);
    EXPECT_EQ(studio->song(), before);

    // A clean stage needs no draft.
    auto clean = make(false, blocked / "stage");
    // The folder is just as unusable as above, so success here means no write was attempted.
    EXPECT_TRUE(clean->finishPerformance(true));
}

TEST_F(StageFiles, ARecordingCheckpointWritesADraftWithoutWaiting) {
    auto studio = make();
    studio->setSong(song());
    studio->select(0, 0);
    studio->start(true, false, false);
    edit(*studio, "Recorded");
    studio->stop(true, false);
    // The worker runs its jobs in order, so this empty job returns once the queued draft has been
    // written. Without it the check below would race the worker.
    studio->stageIO().sync([] {});
    EXPECT_EQ(stored(stage() / "rock.draft.quillmar"), studio->song());
    EXPECT_FALSE(fs::exists(stage() / "rock.quillmar"));

    // A clean stage writes nothing.
    fs::remove(stage() / "rock.draft.quillmar");
    // Clears the flag left by the recorded edit; otherwise the second pass would write a draft
    // again.
    studio->setDirty(false);
    studio->start(true, false, false);
    studio->stop(true, false);
    studio->stageIO().sync([] {});
    EXPECT_FALSE(fs::exists(stage() / "rock.draft.quillmar"));
}

TEST_F(StageFiles, AFailedCheckpointIsShownOnlyWhileItStillMatters) {
    fs::path blocked = folder.path() / "blocked";
    put(blocked, "a file");
    // The same failure happens in both rounds. In the second, an edit follows the recording before
    // the worker is released, so the failed draft is out of date and its error must stay hidden.
    for (const bool changedMeanwhile : {false, true}) {
        SCOPED_TRACE(changedMeanwhile);
        auto studio = make(false, blocked / "stage");
        studio->setEnMode(true);
        studio->setSong(song());
        studio->select(0, 0);
        std::promise<void> gate = recordBehindHeldWorker(*studio);
        if (changedMeanwhile) edit(*studio, "Changed after");
        gate.set_value();
        studio->stageIO().sync([] {});
        // The worker's failure reaches the alert through the event loop, so pending events have to
        // run after the sync and before the checks.
        QCoreApplication::processEvents();
        if (changedMeanwhile) {
            EXPECT_EQ(studio->alert(), "");
        } else {
            EXPECT_TRUE(studio->alert().starts_with("Could not save performance · ")) << studio->alert();
        }
    }
}

TEST_F(StageFiles, TheSavedRecordingIsAWaveOtherToolsRead) {
    if (std::system("command -v jq >/dev/null && command -v soxi >/dev/null") != 0) GTEST_SKIP() << "no jq or soxi";
    auto studio = make();
    Song voiced = titled("Voiced");
    voiced.voice = Bytes(toneWave(8820));
    voiced.events.push_back(Note{.t = 4, .n = 0, .s = 0, .d = 4, .v = 112, .lag = 0});
    studio->install(voiced);
    studio->save();
    ASSERT_EQ(studio->alert(), "");
    const fs::path wave = folder.path() / "voice.wav";
    // Takes the Base64 text out of the JSON, decodes it to a file, and lets soxi print the sample
    // rate. grep -x demands that the whole line be 44100, so 144100 would not match.
    const std::string command = "jq -r .voice '" + (stage() / "rock.quillmar").string() + "' | base64 -d > '" +
                                wave.string() + "' && soxi -r '" + wave.string() + "' | grep -qx 44100";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // The recording has to come back byte for byte, so saving does not encode it again.
    EXPECT_EQ(contents(wave), toneWave(8820));
}

TEST_F(StageFiles, AnAuditionedInstrumentIsKeptBySavingAndParkedWithoutIt) {
    auto studio = make();
    studio->install(titled("Base"));
    studio->select(2, 1);
    const Song base = studio->song();
    // Opening the instruments starts an audition at once: the song on the stage changes and
    // auditionBase keeps the one from before it.
    studio->openInstruments(6);
    ASSERT_TRUE(studio->auditionBase());
    const Song auditioned = studio->song();
    ASSERT_NE(auditioned, base);

    studio->save();
    EXPECT_EQ(stored(stage() / "rock.quillmar"), auditioned);
    EXPECT_FALSE(studio->auditionBase());
    EXPECT_FALSE(studio->dirty());
    // Saving accepts the audition as a single undoable step. The history was empty after install,
    // so exactly one entry is expected, and it holds the song from before the audition.
    ASSERT_EQ(studio->history().ledger.past.size(), 1u);
    EXPECT_EQ(studio->stageUndoAction(), StudioAction3::addTrack);
    EXPECT_EQ(studio->history().ledger.past[0].state.song, base);

    // Installing the other genre during an audition parks the song and track from before it.
    auto other = make();
    other->install(titled("Base"));
    other->select(2, 1);
    const Song otherBase = other->song();
    other->openInstruments(6);
    // install is called directly here, with no switchGenre or save first, so the parking has to
    // undo the audition by itself.
    other->install(titled("Elsewhere", Genre::classical));
    ASSERT_EQ(other->workspaces().count(Genre::rock), 1u);
    EXPECT_EQ(other->workspaces().at(Genre::rock).song, otherBase);
    EXPECT_EQ(other->workspaces().at(Genre::rock).track, 2);
    EXPECT_EQ(other->workspaces().at(Genre::rock).bar, 1);

    // Leaving the stage puts the base back.
    auto leaving = make();
    leaving->install(titled("Base"));
    leaving->select(2, 1);
    const Song leavingBase = leaving->song();
    leaving->openInstruments(6);
    EXPECT_TRUE(leaving->finishPerformance(true));
    EXPECT_EQ(leaving->song(), leavingBase);
    EXPECT_EQ(leaving->track(), 2);
}

TEST_F(StageFiles, DraftsDuringAnAuditionHoldTheSongFromBeforeIt) {
    struct Case {
        const char* name;
        // The action that should write the draft. Afterwards the file is compared with the song
        // from before the audition, and the stage with auditionShown.
        std::function<void(Studio&)> protect;
        bool auditionShown;  // afterwards
    };
    const Case cases[] = {
        {"recording checkpoint",
         [](Studio& s) {
             s.start(true, false, false);
             s.stop(true, false);
             s.stageIO().sync([] {});
         },
         true},
        {"finish, staying", [](Studio& s) { EXPECT_TRUE(s.finishPerformance(false)); }, true},
        {"finish, leaving", [](Studio& s) { EXPECT_TRUE(s.finishPerformance(true)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(stage());
        auto studio = make();
        studio->install(titled("Base"));
        // The edit makes the stage dirty before the audition begins. It also gives the base its
        // own title, so the draft can be told from the installed song.
        edit(*studio, "Base edited");
        const Song base = studio->song();
        studio->openInstruments(6);
        ASSERT_TRUE(studio->auditionBase());
        ASSERT_NE(studio->song(), base);

        c.protect(*studio);
        EXPECT_EQ(stored(stage() / "rock.draft.quillmar"), base);
        // Staying keeps the audition on the stage although the draft holds the base; leaving ends
        // it and puts the base back.
        EXPECT_EQ(bool(studio->auditionBase()), c.auditionShown);
        if (!c.auditionShown) { EXPECT_EQ(studio->song(), base); }
    }
}

TEST_F(StageFiles, SectionNamesFollowTheLanguage) {
    auto studio = make();
    Song s = studio->song();
    s.chords = std::vector<std::string>(5, "C");
    // Sections and markers run in parallel, one start position per name, and the five chords give
    // each marker a bar to point at. "Bridge" has no Chinese label in this test and must come
    // through unchanged.
    s.sections = {"Intro", "Verse", "Chorus", "Outro", "Bridge"};
    s.markers = {0, 1, 2, 3, 4};
    studio->setSong(s);

    studio->setEnMode(false);
    const char* chinese[] = {"前奏", "主歌", "副歌", "尾奏", "Bridge"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(studio->sectionName(i), chinese[i]) << i;

    studio->setEnMode(true);
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(studio->sectionName(i), s.sections[i]) << i;
    // Index 9 lies past the five sections and gives an empty name rather than an error.
    EXPECT_EQ(studio->sectionName(9), "");
}

TEST_F(StageFiles, ASongOverTheSizeLimitIsNeverWritten) {
    auto studio = make();
    studio->setEnMode(true);
    studio->install(titled("Small"));
    studio->save();
    const std::string before = contents(stage() / "rock.quillmar");
    // Differs from the genre being saved, so a failed save that still updated the setting would
    // show up as "rock".
    defaults.set("Quillmar3.LastGenre", "classical");

    // 52,500,000 bytes of 0xFF are 70,000,000 Base64 "/", each written "\/": with the other members the
    // JSON is just over.
    Song huge = titled("Huge");
    // 52,500,000 divides by 3, so Base64 needs no padding: 17,500,000 groups of 4 characters make
    // 70,000,000, and escaping doubles that to 140,000,000. The byte 0xFF is chosen because all
    // its six-bit groups are 63, which is "/".
    huge.voice = Bytes(std::string(52'500'000, '\xff'));
    studio->setSong(huge);
    // Drops the test's own hold on the large recording; the stage keeps the song it was given.
    huge = {};
    // The song was set without the edit helper, so the flag is raised by hand for the check that a
    // failed save leaves it up.
    studio->setDirty(true);
    studio->setNotice("");
    studio->save();
    EXPECT_EQ(studio->alert(), "Could not save performance · Performance exceeds the session size limit");
    EXPECT_EQ(contents(stage() / "rock.quillmar"), before);
    EXPECT_TRUE(studio->dirty());
    EXPECT_EQ(studio->notice(), "");
    EXPECT_EQ(defaults.string("Quillmar3.LastGenre"), "classical");

    // The same for a draft, which is not remembered as written.
    try {
        studio->writeStage(studio->song(), studio->stageRevision(), true);
        ADD_FAILURE() << "an oversized draft was written";
    } catch (const OpusError& error) {
        EXPECT_STREQ(error.what(), "Performance exceeds the session size limit");
    }
    EXPECT_FALSE(fs::exists(stage() / "rock.draft.quillmar"));
    Song small = titled("Small again");
    // Uses the same revision as the refused draft. Had that attempt been remembered, this call
    // would be skipped and no file would appear.
    studio->writeStage(small, studio->stageRevision(), true);
    EXPECT_EQ(stored(stage() / "rock.draft.quillmar"), small);
}

TEST_F(StageFiles, ADraftThatCannotBeDeletedFailsTheSaveButKeepsTheSavedFile) {
    auto studio = make();
    studio->setEnMode(false);
    edit(*studio, "Protected");
    const Uuid revision = studio->stageRevision();
    studio->writeStage(studio->song(), revision, true);
    ASSERT_TRUE(fs::exists(stage() / "rock.draft.quillmar"));
    defaults.set("Quillmar3.LastGenre", "classical");

    // A folder with something in it cannot be unlinked, whoever runs the test.
    fs::remove(stage() / "rock.draft.quillmar");
    put(stage() / "rock.draft.quillmar" / "inside", "x");
    studio->save();
    EXPECT_TRUE(studio->alert().starts_with("演奏保存失败 · ")) << studio->alert();
    EXPECT_NE(studio->alert().find("rock.draft.quillmar"), std::string::npos) << studio->alert();
    // The new song is already in the saved file although the save reports failure: the file is
    // written before the draft is deleted. The dirty flag, notice and last genre change only after
    // both steps succeed.
    EXPECT_EQ(stored(stage() / "rock.quillmar"), studio->song());
    EXPECT_TRUE(studio->dirty());
    EXPECT_EQ(studio->notice(), "");
    EXPECT_EQ(defaults.string("Quillmar3.LastGenre"), "classical");

    // The draft of this revision still counts as written: writing it again does nothing.
    fs::remove_all(stage() / "rock.draft.quillmar");
    studio->writeStage(studio->song(), revision, true);
    EXPECT_FALSE(fs::exists(stage() / "rock.draft.quillmar"));
}

TEST_F(StageFiles, OversizedStageFilesAreRefusedUnread) {
    const Song saved = titled("Saved");
    // Writes one byte and then extends the file to 140,000,001 bytes, which read back as zeros.
    auto grown = [](const fs::path& file) {
        put(file, "{");
        fs::resize_file(file, 140'000'001);  // sparse: costs no disk
    };
    defaults.set("Quillmar3.LastGenre", "rock");

    put(stage() / "rock.quillmar", encode(saved));
    grown(stage() / "rock.draft.quillmar");
    auto studio = make(true);
    EXPECT_EQ(studio->alert(), "演奏草稿无法读取，尝试打开上次保存。");
    EXPECT_EQ(studio->song(), saved);
    EXPECT_FALSE(studio->dirty());
    // The refused draft keeps its full size: it is neither truncated nor deleted.
    EXPECT_EQ(fs::file_size(stage() / "rock.draft.quillmar"), 140'000'001u);

    // With the draft gone, start-up goes straight to the saved file, which is now the oversized
    // one.
    fs::remove(stage() / "rock.draft.quillmar");
    grown(stage() / "rock.quillmar");
    auto again = make(true);
    EXPECT_EQ(again->alert(), "无法读取上次保存");
    EXPECT_EQ(again->song().title, rock().title);
}

TEST_F(StageFiles, ADraftQueuedBeforeASaveIsWrittenBeforeIt) {
    auto studio = make();
    studio->setSong(song());
    studio->select(0, 0);
    std::promise<void> gate = recordBehindHeldWorker(*studio);
    // save() waits for the worker on this thread, so the gate has to be opened from another one;
    // opening it after save() would deadlock. The 50 ms pause gives save() time to queue up behind
    // the held draft.
    std::thread opener([&gate] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gate.set_value();
    });
    studio->save();
    opener.join();
    // Lets a draft job that was still queued finish, so that a wrongly late draft would be on disk
    // for the check below.
    studio->stageIO().sync([] {});
    EXPECT_EQ(studio->alert(), "");
    EXPECT_EQ(stored(stage() / "rock.quillmar"), studio->song());
    // Written first, the draft was deleted by the save; a late draft would have survived it.
    EXPECT_FALSE(fs::exists(stage() / "rock.draft.quillmar"));
}

TEST_F(StageFiles, SectionNamesUseTheSharedLabelsInEnglish) {
    // Puts the shared language back when the test ends, even if an assertion returns early, so
    // that later tests do not inherit it.
    struct Restore {
        bool was = frame::StudioLanguage::shared().english();
        ~Restore() { frame::StudioLanguage::shared().setEnglish(was); }
    } restore;
    auto studio = make();
    Song s = studio->song();
    s.chords = std::vector<std::string>(3, "C");
    // The stored names are Chinese here, so English mode has to translate them: "主歌" becomes
    // "Verse". "Bridge" stays as it is in both languages, and Chinese mode returns the names as
    // stored.
    s.sections = {"主歌", "Bridge", "前奏"};
    s.markers = {0, 1, 2};
    studio->setSong(s);
    struct Case {
        bool english;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {true, {"Verse", "Bridge", "Intro"}},
        {false, {"主歌", "Bridge", "前奏"}},
    };
    for (const auto& c : cases) {
        studio->setEnMode(c.english);
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(studio->sectionName(i), c.names[i]) << c.english << i;
    }
}

}  // namespace
}  // namespace quillmar::stage::testing
