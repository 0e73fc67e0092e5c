/*
 * Checks the state a Studio model holds outside the transport: its defaults, the language switch,
 * restored drafts, selection, and the properties and signals offered to views. Changes to the song
 * are also followed into the live mixer, which the SongChange fixture first puts into a
 * recognisable state. Models are built with the fixture's make, directly with a chosen folder and
 * store, or through makeStage. The language switch and the installed audio system are shared by
 * the process, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <fstream>

#include "frame/StudioLanguage.h"
#include "core/HostTime.h"
#include "core/Lang.h"
#include "stage/DemoSongs.h"
#include "stage/SongJson.h"
#include "stage/Studio.h"
#include "StageFixture.h"

namespace quillmar::stage::testing {
namespace {

class StudioState : public StageTest {};

// Equal but for the note ids, which every demo call draws anew.
Song withoutIds(Song song) {
    for (auto& note : song.events) note.id = Uuid{};
    return song;
}

TEST_F(StudioState, StartsWithTheRockDemoAndItsDefaults) {
    auto studio = make();
    EXPECT_EQ(withoutIds(studio->song()), withoutIds(rock()));
    EXPECT_EQ(studio->track(), 1);
    EXPECT_EQ(studio->bar(), 0);
    EXPECT_EQ(studio->mode(), 0);
    EXPECT_EQ(studio->velocity(), 96);
    EXPECT_EQ(studio->oct(), 2);
    EXPECT_TRUE(studio->follow());
    EXPECT_DOUBLE_EQ(studio->zoom(), 1.0);
    EXPECT_TRUE(studio->producing());
    EXPECT_TRUE(studio->showBoard());
    EXPECT_TRUE(studio->strings());
    EXPECT_EQ(studio->shape(), (std::vector<int>{0, 1, 0, 2, 3, -1}));
    EXPECT_EQ(studio->edit().n, 60);
    EXPECT_EQ(studio->edit().d, 4);
    EXPECT_EQ(studio->edit().v, 96);
    EXPECT_EQ(studio->edit().t, 0);
    EXPECT_FALSE(studio->edit().string || studio->edit().fret || studio->edit().sourceOffset);
    // The other defaults are alike in every studio, but the edited note gets an id of its own, so
    // a second studio must show a different one.
    EXPECT_NE(studio->edit().id, make()->edit().id);
    EXPECT_EQ(studio->file(), desk::ExportFile3{});
    EXPECT_FALSE(studio->inputMode());
    EXPECT_FALSE(studio->lastTake());
    EXPECT_FALSE(studio->split());
    EXPECT_EQ(studio->page(), 0);
    EXPECT_TRUE(studio->mic().empty());
    EXPECT_FALSE(studio->auditionBase());
    EXPECT_FALSE(studio->voiceRequest());
    EXPECT_FALSE(studio->running());
    EXPECT_FALSE(studio->timerActive());
    EXPECT_TRUE(studio->history().ledger.past.empty());
    EXPECT_EQ(studio->history().ledger.limit(), 40);
    EXPECT_EQ(studio->stageIO().label(), "studio.quillmar.performance");
    EXPECT_EQ(studio->audio().state(), engine::Audio::State::idle);  // the model starts no sound
}

// The language object, the model and Lang all show one value. The loop starts from each language,
// changes it through the shared object and then back through the model, so both directions are
// covered from both sides.
TEST_F(StudioState, EnglishIsTheSharedSwitch) {
    auto& language = frame::StudioLanguage::shared();
    for (bool english : {false, true}) {
        language.setEnglish(english);
        auto studio = make();
        EXPECT_EQ(studio->enMode(), english);
        // Either side changes the other.
        QSignalSpy heard(studio.get(), &Studio::enModeChanged);
        language.setEnglish(!english);
        EXPECT_EQ(studio->enMode(), !english);
        EXPECT_EQ(heard.count(), 1);
        studio->setEnMode(english);
        EXPECT_EQ(language.english(), english);
        EXPECT_EQ(Lang::english(), english);
    }
    // The switch outlives this test, so it is set back to false for whatever runs next in the
    // process.
    language.setEnglish(false);
}

// Giving a folder turns recovery on even without restore. With neither, recovery is off, but
// stageFolder still names the default data folder.
TEST_F(StudioState, RecoveryDraftsNeedRestoreOrAFolder) {
    struct Case {
        bool restore;
        bool folder;
        bool recovery;
    };
    for (const auto& c : {Case{false, false, false}, Case{false, true, true}, Case{true, true, true}}) {
        std::optional<std::filesystem::path> where;
        if (c.folder) where = folder.path() / "given";
        Studio studio(c.restore, where, defaults, environment());
        EXPECT_EQ(studio.recoveryEnabled(), c.recovery);
        if (c.folder) {
            EXPECT_EQ(studio.stageFolder(), *where);
        }
    }
    Studio scratch(false, std::nullopt, defaults, environment());
    EXPECT_EQ(scratch.stageFolder(), platform::Folders::data("Quillmar-Oxbline3"));
}

// The stored genre picks which draft is read. Names must match exactly: an unknown genre, or
// "Classical" with a capital, falls back to the rock draft just as a missing entry does, and
// without an alert.
TEST_F(StudioState, RestoreBringsBackTheStoredGenreAndRockOtherwise) {
    auto put = [&](const char* name, const std::string& title, Genre genre) {
        Song s = song();
        s.title = title;
        s.genre = genre;
        std::filesystem::create_directories(folder.path() / "stage");
        // The temporary stream is closed at the end of this statement, so the draft is completely
        // written before a Studio reads it.
        std::ofstream(folder.path() / "stage" / name, std::ios::binary) << encode(s);
    };
    put("rock.quillmar", "Loud", Genre::rock);
    put("classical.quillmar", "Quiet", Genre::classical);
    struct Case {
        std::optional<std::string> stored;
        const char* title;
    };
    for (const auto& c : {Case{std::nullopt, "Loud"}, Case{"classical", "Quiet"}, Case{"rock", "Loud"},
                          Case{"jazz", "Loud"}, Case{"Classical", "Loud"}}) {
        platform::MemoryDefaults store;
        if (c.stored) store.set("Quillmar3.LastGenre", *c.stored);
        Studio studio(true, folder.path() / "stage", store, environment());
        EXPECT_EQ(studio.song().title, c.title) << c.stored.value_or("(none)");
        EXPECT_EQ(studio.alert(), "") << c.stored.value_or("(none)");
    }
    // Without restore nothing is read, whatever is stored.
    defaults.set("Quillmar3.LastGenre", "classical");
    EXPECT_EQ(make(false)->song().title, rock().title);
}

// Takes the stage's reading between two readings of the MIDI layer's clock. It can lie between
// them only if both use the same origin and unit.
TEST_F(StudioState, HostTimeIsTheClockOfTheMidiLayer) {
    const double before = quillmar::hostSeconds(quillmar::hostTime());
    const double now = quillmar::stage::hostSeconds();
    const double after = quillmar::hostSeconds(quillmar::hostTime());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST_F(StudioState, LostOutputIsPublishedAsSilent) {
    auto studio = make();
    QSignalSpy spy(studio.get(), &Studio::silentChanged);
    // The argument says whether the output is lost, so true makes the model silent. Calling the
    // handler directly needs no real device change.
    studio->audio().onOutputChanged(true);
    EXPECT_TRUE(studio->silent());
    studio->audio().onOutputChanged(false);
    EXPECT_FALSE(studio->silent());
    EXPECT_EQ(spy.count(), 2);
}

// The live mixer is set to a marker state first, so that whatever the song change pushes shows.
class SongChange : public StageTest {
protected:
    struct Mixed {
        float pan2;
        float guitar;
    };
    // Holds the mixer's lock across both reads so that the pair comes from one state.
    static Mixed mixed(Studio& studio) {
        auto& mix = studio.audio().mix();
        std::lock_guard guard(mix.lock);
        return {mix.pans()[2], mix.guitarVolume()};
    }
    // Writes values straight into the mixer that the songs under test do not use. The studio's own
    // song stays as it was, so the marker remains until a song change pushes something over it.
    static void mark(Studio& studio) {
        Song marker = studio.song();
        marker.pan[2] = -0.9;
        marker.volume[1] = 0.11;
        studio.audio().mix().setRoom(marker, 0, 0, false);
        studio.audio().mix().setGuitar(marker, false);
    }
};

// The mixer is updated by comparing the old song with the new one. Pans, the reverb and tones
// belong to the room; track 1's volume and tone, the rig, and any mute or solo belong to the
// guitar. A tone on track 1 therefore updates both, and a note or track 0's volume neither.
TEST_F(SongChange, PushesRoomAndGuitarOnlyWhenTheirSettingsDiffer) {
    struct Case {
        const char* name;
        std::function<void(Song&)> change;
        bool room;
        bool guitar;
    };
    const std::vector<Case> cases{
        {"a note", [](Song& s) { s.events.push_back(Note{.t = 0, .n = 60}); }, false, false},
        {"a pan", [](Song& s) { s.pan[2] = 0.5; }, true, false},
        {"the reverb", [](Song& s) { s.reverb.mix = 0.1; }, true, false},
        {"a tone", [](Song& s) { s.tones[6] = {0.1, 0.2, 0.3, 0.4}; }, true, false},
        {"track 1 volume", [](Song& s) { s.volume[1] = 0.5; }, false, true},
        {"track 1 tone", [](Song& s) { s.tones[1] = {0.1, 0.2, 0.3, 0.4}; }, true, true},
        {"track 0 volume", [](Song& s) { s.volume[0] = 0.5; }, false, false},
        {"a mute", [](Song& s) { s.mute[3] = true; }, false, true},
        {"a solo", [](Song& s) { s.solo[0] = true; }, false, true},
        {"the rig", [](Song& s) { s.rig.output = 0.3; }, false, true},
    };
    for (const auto& c : cases) {
        auto studio = make();
        Song s = song();
        s.pan[2] = 0.25;
        studio->setSong(s);
        // The marker goes in after the first setSong, which may itself push settings and would
        // wipe it out.
        mark(*studio);
        c.change(s);
        studio->setSong(s);
        const Mixed now = mixed(*studio);
        // The literals are floats like the values read back. A double -0.9 would not equal the
        // stored float, and every case would look like a push.
        EXPECT_EQ(now.pan2 != -0.9f, c.room) << c.name;
        EXPECT_EQ(now.guitar != 0.11f, c.guitar) << c.name;
    }
}

// While a run follows hall scenes, a changed pan must not overwrite the room. Automation without
// any scene does not count as a sequence, so the second case pushes as usual.
TEST_F(SongChange, ARunningHallSequenceKeepsTheRoom) {
    for (bool scene : {true, false}) {
        auto studio = make();
        Song s = song();
        s.reverbAutomation = true;
        if (scene) {
            s.halls.push_back(HallScene{.id = Uuid::make(), .bar = 1, .name = "B", .hall = Hall::liveStart(), .sends = {}});
        }
        studio->setSong(s);
        studio->start(false, false, false);
        mark(*studio);
        s.pan[2] = 0.5;
        studio->setSong(s);
        EXPECT_EQ(mixed(*studio).pan2 == -0.9f, scene) << scene;
    }
}

// Assigning an equal song still counts as a change: the revision is new and songChanged is sent.
// Code that watches the revision cannot take a new one to mean different content.
TEST_F(SongChange, EveryAssignmentRenewsTheRevisionAndTellsObservers) {
    auto studio = make();
    QSignalSpy songSpy(studio.get(), &Studio::songChanged);
    QSignalSpy stageSpy(studio.get(), &Studio::stageChanged);
    const Uuid before = studio->stageRevision();
    studio->setSong(studio->song());
    EXPECT_NE(studio->stageRevision(), before);
    EXPECT_EQ(songSpy.count(), 1);
    EXPECT_GE(stageSpy.count(), 1);

    // An audition's saved song goes with any change, an equal song included.
    studio->openInstruments(9);
    ASSERT_TRUE(studio->auditionBase());
    studio->setSong(studio->song());
    EXPECT_FALSE(studio->auditionBase());
}

// Selecting sets the track and bar, returns the mode to 0 and, when stopped, puts the playhead on
// the bar's first step: bar 2 gives 32.
TEST_F(StudioState, SelectSetsTrackBarPositionModeAndPage) {
    auto studio = make();
    Song s = song();
    s.extraTracks = {9, 11, 30};
    s.volume.assign(107, 0.86);
    s.mute.assign(107, false);
    s.solo.assign(107, false);
    studio->setSong(s);
    studio->setMode(1);
    studio->select(4, 2);
    EXPECT_EQ(studio->track(), 4);
    EXPECT_EQ(studio->bar(), 2);
    EXPECT_EQ(studio->mode(), 0);
    EXPECT_DOUBLE_EQ(studio->pos(), 32);

    struct Case {
        std::int64_t track;
        int page;
    };
    // Track list: 0 1 2 3 4 9 11 30.
    for (const auto& c : {Case{2, 2}, Case{30, 5}, Case{50, 5}}) {
        // The page is reset to 5 for each case. Track 2, at index 2 of the list, moves it to 2;
        // track 30, at index 7, leaves it at 5; track 50 is not in the list and changes nothing.
        studio->setPage(5);
        studio->select(c.track, 0);
        EXPECT_EQ(studio->page(), c.page) << c.track;
    }

    // While running the playhead stays where the transport put it.
    studio->start(false, false, false);
    const double pos = studio->pos();
    studio->select(1, 3);
    EXPECT_DOUBLE_EQ(studio->pos(), pos);
}

// Each kind of leftover is set up first, a practice, a held key and a sounding string, so that its
// absence after select means something.
TEST_F(StudioState, SelectEndsPracticeHeldNotesAndStringMotion) {
    auto studio = make();
    studio->setPractice(std::make_shared<Practice3>());
    studio->setHeld({{7, Note{.t = 0, .n = 60}}});
    const Uuid token = Uuid::make();
    studio->stageStrings().attach(token, 1, guitarPath());
    // The third argument marks the note as held, which is why it appears among the held notes as
    // well as among the moving strings.
    studio->stageStrings().play(Note{.t = 1, .n = 52, .v = 90}, std::nullopt, true, 1.0);
    ASSERT_EQ(studio->stageStrings().motion().voices().size(), 1u);
    ASSERT_EQ(studio->stageStrings().held().size(), 1u);
    studio->select(0, 1);
    EXPECT_FALSE(studio->practice());
    EXPECT_TRUE(studio->held().empty());
    EXPECT_TRUE(studio->stageStrings().motion().voices().empty());
    EXPECT_TRUE(studio->stageStrings().held().empty());
    // Selecting keeps the board attached.
    EXPECT_TRUE(studio->stageStrings().owns(token, 1));
}

// Views reach the model by property name, so a renamed or undeclared property would fail only at
// run time.
TEST_F(StudioState, PublishedFieldsAreQtProperties) {
    auto studio = make();
    for (const char* name : {"producing", "song", "track", "bar", "dirty", "running", "rec", "alert", "sheet",
                             "stageHistoryAvailable", "undoTitle", "oct"}) {
        EXPECT_GE(studio->metaObject()->indexOfProperty(name), 0) << name;
    }
    QSignalSpy spy(studio.get(), &Studio::trackChanged);
    // setProperty returns true only for a declared property that accepted the value; an undeclared
    // name would become a dynamic property and return false.
    EXPECT_TRUE(studio->setProperty("track", 5));
    EXPECT_EQ(studio->track(), 5);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(studio->property("alert").toString(), QString());

    // Every published field, the take, the held notes, the pedals, the practice and the export file
    // included, is a notifying property the views can write.
    for (const char* name : {"lastTake", "agentEnabled", "showBoard", "mode", "page", "silent", "full", "fold",
                             "enMode", "metro", "pos", "follow", "zoom", "split", "oct", "velocity", "sustain",
                             "magnify", "strum", "strings", "fret", "shape", "held", "practice", "midiPedals",
                             "notice", "busy", "opening", "exporting", "draft", "edit", "file", "filename",
                             "analysis", "input", "offset", "span"}) {
        const int index = studio->metaObject()->indexOfProperty(name);
        ASSERT_GE(index, 0) << name;
        const QMetaProperty property = studio->metaObject()->property(index);
        EXPECT_TRUE(property.hasNotifySignal()) << name;
        EXPECT_TRUE(property.isWritable()) << name;
    }
    QSignalSpy octave(studio.get(), &Studio::octChanged);
    EXPECT_TRUE(studio->setProperty("oct", 4));
    EXPECT_EQ(studio->oct(), 4);
    EXPECT_EQ(octave.count(), 1);
    QSignalSpy pedals(studio.get(), &Studio::midiPedalsChanged);
    // The variant has to carry the property's exact set type, since Qt has no built-in conversion
    // to it from other values.
    EXPECT_TRUE(studio->setProperty("midiPedals", QVariant::fromValue(std::set<std::int64_t>{2})));
    EXPECT_EQ(studio->midiPedals(), std::set<std::int64_t>{2});
    EXPECT_EQ(pedals.count(), 1);
    QSignalSpy file(studio.get(), &Studio::fileChanged);
    studio->setFile({Bytes(std::string("MThd")), desk::ExportFile3::Format::mid});
    EXPECT_EQ(studio->file().format, desk::ExportFile3::Format::mid);
    EXPECT_EQ(file.count(), 1);
}

// makeStage returns the model through the frame's interface and takes no environment, so the fake
// audio system is installed for the whole process beforehand.
TEST_F(StudioState, TheFrameGetsTheStageModel) {
    auto fake = std::make_shared<platform::FakeAudio>();
    auto previous = platform::installAudioSystem(fake);
    std::shared_ptr<frame::Studio> stage = makeStage(false, folder.path(), defaults);
    ASSERT_TRUE(stage);
    EXPECT_TRUE(stage->producing());
    EXPECT_EQ(stage->oct(), 2);
    EXPECT_TRUE(stage->stageHistoryAvailable());
    // The model is destroyed while the fake is still installed, and only then is the previous
    // system put back.
    stage.reset();
    platform::installAudioSystem(previous);
}

}  // namespace
}  // namespace quillmar::stage::testing
