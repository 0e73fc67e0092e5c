/*
 * Plays a Studio by hand, through screen and computer keys with hit and release and through MIDI
 * messages sent to a Keyboard3, and checks the held notes, the voices in the mix and the notes
 * recorded into the song. A hit puts a note under its key in held() and normally starts a voice
 * with a far-off stop frame. release lowers that stop frame, adds a ringing tail where one
 * applies, and during a recording writes the note to the song. Sound time moves only through
 * advance, so the tests compare exact frames. MIDI notes share held() with the other keys but use
 * their own key range, which is how release and disconnect tell them apart.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

#include "core/Catalogue.h"
#include "devices/Keyboard3.h"
#include "platform/midi/fake/FakeMIDI3.h"
#include "stage/SongEdits.h"
#include "stage/Studio.h"
#include "StageFixture.h"

namespace quillmar::stage::testing {
namespace {

using document::StudioAction3;

// Supplies the stage that the live, practice and MIDI tests start from.
class StageLive : public StageTest {
public:
    // A four-bar song whose steps are exactly 6,300 frames (105 BPM), with the harp, guzheng, timpani and
    // guqin on.
    static Song liveSong() {
        Song s = song();
        // At 105 BPM a quarter note is 60 / 105 s, or 25,200 frames at 44.1 kHz, and a quarter of
        // that is 6,300. Whole-frame steps keep the frame arithmetic below free of rounding.
        s.bpm = 105;
        toggle(s, 6);
        toggle(s, 7);
        toggle(s, 21);
        toggle(s, Studio::guqinIndex3);
        return s;
    }

    std::unique_ptr<Studio> live() {
        auto studio = make();
        studio->setSong(liveSong());
        // With the production window open the stage refuses MIDI, so it is closed here.
        studio->setProducing(false);
        // The clock starts at frame 100,000, and later checks count on this: a note struck without
        // a further advance starts there.
        advance(*studio, 100'000);
        return studio;
    }

    // Starts recording from bar 0 and moves the clock to `steps` after the run's step 0.
    static void recordTo(Studio& studio, double steps) {
        studio.start(true, false, false);
        // Step 3.5 is 22,050 frames after the origin. A negative value lands in the count-in,
        // before step 0.
        advance(studio, studio.origin() + std::llround(steps * 6'300));
    }
};

TEST_F(StageLive, GuqinIndexNamesTheFirstGuqin) {
    // The index exists in two places, and this stops the build if they drift apart. The lines
    // below tie it to the first "Guqin" in the catalogue.
    static_assert(Studio::guqinIndex3 == strings::guqinIndex3);
    const auto& names = en();
    const auto first = std::find(names.begin(), names.end(), "Guqin");
    ASSERT_NE(first, names.end());
    EXPECT_EQ(first - names.begin(), Studio::guqinIndex3);
}

TEST_F(StageLive, VelocityFollowsWhereTheKeyOrPadWasStruck) {
    struct Case {
        std::int64_t track, pitch;
        double position;
        int velocity;
        std::int64_t expected;
    };
    // On the pitched tracks the factor fits 0.55 + 0.7 × position: 0.9 at the middle, 1.25 at the
    // far end. Drum pads give 0.595 at 0 and 1.22 at 0.5. The product is cut to a whole number, so
    // 72.5 becomes 72, and kept within 1 to 127.
    const std::vector<Case> cases{
        {0, 60, 0.5, 96, 86},    // 0.9 × 96 = 86.4
        {3, 1, 0.5, 96, 117},    // 1.22 × 96 = 117.12
        {0, 60, 1.0, 127, 127},  // 158.75 clamped
        {0, 60, 0.0, 1, 1},      // 0.55 truncated to 0, raised to 1
        {3, 1, 0.0, 127, 75},    // the pad's edge: 0.595 × 127 = 75.565
        {2, 40, 0.25, 100, 72},  // 0.725 × 100
    };
    for (const auto& c : cases) {
        // The trace packs both values into one number: 3001 is track 3, pitch 1.
        SCOPED_TRACE(c.track * 1000 + c.pitch);
        auto studio = live();
        studio->select(c.track, 0);
        studio->setVelocity(c.velocity);
        studio->hit(7, c.pitch, c.position);
        ASSERT_EQ(studio->held().count(7), 1u);
        const Note& note = studio->held().at(7);
        EXPECT_EQ(note.v, c.expected);
        EXPECT_EQ(note.t, c.track);
        EXPECT_EQ(note.n, c.pitch);
        EXPECT_EQ(note.s, -1);  // not recording
        EXPECT_EQ(note.d, 1);
        EXPECT_EQ(note.lag, 0);
        // The live voice starts now and lasts 620 s unless released; drums keep their own length.
        auto heard = sound(*studio, note.id);
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->start, counter(*studio));
        // 620 s × 44,100 gives 27,342,000 frames. Track 3 is left out because a drum voice has its
        // own length.
        if (c.track != 3) { EXPECT_EQ(heard->stop, heard->start + 27'342'000); }
    }
}

TEST_F(StageLive, GesturesThatMustNotPlayAreDropped) {
    struct Case {
        const char* name;
        std::int64_t track, pitch;
    };
    // The rows sit just outside the playable ranges: 20 and 109 around the piano's 21 to 108, 39
    // under the guitar's lowest note 40, and -1 and 11 around the drum pieces 0 to 10.
    const std::vector<Case> cases{
        {"voice track", 4, 0}, {"below the piano", 0, 20}, {"above the piano", 0, 109},
        {"drum piece 11", 3, 11}, {"negative drum piece", 3, -1}, {"below the guitar", 1, 39},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto studio = live();
        studio->select(c.track, 0);
        studio->hit(0, c.pitch, 0.5);
        EXPECT_TRUE(studio->held().empty());
        EXPECT_TRUE(sounds(*studio).empty());
    }
}

TEST_F(StageLive, ANoteOnATrackOutsideTheMixerListsIsHeldButSilent) {
    auto studio = make();
    studio->setSong(song());  // only the five fixed tracks
    // Track 6 is not among this song's tracks, so the key is tracked and can be released, but no
    // voice reaches the mix.
    studio->select(6, 0);
    studio->hit(0, 60, 0.5);
    EXPECT_EQ(studio->held().count(0), 1u);
    EXPECT_TRUE(sounds(*studio).empty());
    studio->release(0);
    EXPECT_TRUE(studio->held().empty());
}

TEST_F(StageLive, AHeldNoteIsStruckAgainOnlyByAContactOnAnotherWire) {
    auto studio = live();
    studio->select(1, 0);
    // The board has to be attached to track 1 before the hits, so that the strikes have wires to
    // set in motion.
    studio->stageStrings().attach(Uuid::make(), 1, guitarPath());

    // Without a contact the same pitch on the same string does nothing.
    studio->hit(0, 60, 0.5);
    const Uuid first = studio->held().at(0).id;
    studio->hit(0, 60, 0.5);
    EXPECT_EQ(studio->held().at(0).id, first);
    EXPECT_EQ(sounds(*studio).size(), 1u);
    // Another pitch under the same key replaces it and ends the old voice.
    studio->hit(0, 62, 0.5);
    EXPECT_NE(studio->held().at(0).id, first);
    // The replaced voice stops at the current frame, with no tail.
    EXPECT_EQ(sound(*studio, first)->stop, counter(*studio));

    const StringPick3 wire2{.wire = 2};
    // The arguments after the position are string, fret and contact. This contact is on wire 2 and
    // becomes the reference for the slides that follow.
    studio->hit(1, 64, 0.5, 2, 5, wire2);
    const Uuid picked = studio->held().at(1).id;
    EXPECT_EQ(studio->held().at(1).string, 2);
    EXPECT_EQ(studio->held().at(1).fret, 5);
    // Sliding along the same wire does nothing.
    studio->hit(1, 64, 0.7, 2, 5, StringPick3{.wire = 2, .position = 0.4});
    EXPECT_EQ(studio->held().at(1).id, picked);
    // Moving to another wire strikes again.
    studio->hit(1, 64, 0.7, 2, 5, StringPick3{.wire = 3});
    EXPECT_NE(studio->held().at(1).id, picked);
    // A different string is a different note even without a contact.
    const Uuid onWire3 = studio->held().at(1).id;
    studio->hit(1, 64, 0.7, 3, 0);
    EXPECT_NE(studio->held().at(1).id, onWire3);

    // Every live strike set its wire vibrating at the stage's media time and keeps its pick while held:
    // the last one, without a pick, on the wire of its string.
    const auto& strings = studio->stageStrings();
    const Uuid last = studio->held().at(1).id;
    // The last hit gave string 3 and no contact. On this board the string number is the wire id
    // plus one, so it maps to wire 2.
    EXPECT_EQ(strings.wire(last), 2);
    ASSERT_TRUE(strings.motion().voice(2));
    // The wire motion is timed by the media clock, fixed at 500 in the fixture, and not by the
    // sound frames moved with advance.
    EXPECT_EQ(strings.motion().voice(2)->began, media);
    ASSERT_TRUE(strings.motion().voice(3));
    EXPECT_EQ(strings.motion().voice(3)->began, media);
    EXPECT_EQ(strings.active().at(2), last);
}

TEST_F(StageLive, ReleaseTailsFollowTheSelectedTrackAndPedal) {
    struct Case {
        const char* name;
        std::int64_t track, pitch, key;
        bool strum, sustain, brush;
        std::optional<std::int64_t> releasedOn;  // the track selected at release, when another
        std::int64_t tail;                       // -1: the voice is never cut
    };
    // Two tail lengths appear: 132,300 frames is 3 s for the screen pedal, and 37,485 is 0.85 s
    // for strums, brushes and instruments that ring by themselves. The harp keeps its 0.85 s even
    // with the screen pedal down. Strumming rings on the guitar but not on the bass.
    const std::vector<Case> cases{
        {"piano", 0, 60, 0, false, false, false, {}, 0},
        {"piano with sustain", 0, 60, 0, false, true, false, {}, 132'300},
        {"computer keyboard with sustain", 0, 60, -1, false, true, false, {}, 132'300},
        {"guitar", 1, 60, 0, false, false, false, {}, 0},
        {"guitar strummed", 1, 60, 0, true, true, false, {}, 37'485},
        {"bass strum does not ring", 2, 40, 0, true, false, false, {}, 0},
        {"harp", 6, 60, 0, false, true, false, {}, 37'485},
        {"guzheng", 7, 60, 0, false, false, false, {}, 37'485},
        {"guqin", Studio::guqinIndex3, 60, 0, false, false, false, {}, 37'485},
        {"brushed piano", 0, 60, 0, false, false, true, {}, 37'485},
        {"drums play out", 3, 1, 0, false, false, false, {}, -1},
        {"timpani play out", 21, 45, 0, false, true, false, {}, -1},
        {"judged on the track selected now", 0, 60, 0, false, false, false, 6, 37'485},
        {"harp released on the piano", 6, 60, 0, false, false, false, 0, 0},
        // The pedal logic sustains MIDI keys, whatever the track or the screen pedal.
        {"first MIDI key on the harp", 6, 60, -4096, false, true, false, {}, 0},
        {"last MIDI key", 0, 60, -2049, false, true, false, {}, 0},
        {"computer key above the MIDI keys", 0, 60, -2048, false, true, false, {}, 132'300},
        {"computer key below the MIDI keys", 0, 60, -4097, false, true, false, {}, 132'300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto studio = live();
        studio->select(c.track, 0);
        studio->setStrum(c.strum);
        studio->setSustain(c.sustain);
        std::optional<StringPick3> pick;
        if (c.brush) {
            // A brush comes from a board attached to the track.
            studio->stageStrings().attach(Uuid::make(), c.track, guitarPath());
            pick = StringPick3{.wire = 1, .brush = true};
        }
        studio->hit(c.key, c.pitch, 0.5, std::nullopt, std::nullopt, pick);
        const Note note = studio->held().at(c.key);
        const std::int64_t stopBefore = sound(*studio, note.id)->stop;
        advance(*studio, 150'000);
        // The track changes while the note is held. The tail follows the track selected at
        // release, so a piano note released on the harp rings for 0.85 s.
        if (c.releasedOn) studio->setTrack(int(*c.releasedOn));
        studio->release(c.key);
        EXPECT_TRUE(studio->held().empty());
        auto heard = sound(*studio, note.id);
        ASSERT_TRUE(heard);
        if (c.tail < 0) {
            // Drums and timpani are not cut by a release, so the stop frame set at the strike must
            // be unchanged.
            EXPECT_EQ(heard->stop, stopBefore);
        } else {
            // The release comes at frame 150,000, so a pedalled piano note stops at 282,300.
            EXPECT_EQ(heard->stop, 150'000 + c.tail);
        }
    }
}

TEST_F(StageLive, ReleaseOnlyLowersTheStopFrameAndIgnoresUnknownKeys) {
    auto studio = live();
    studio->select(0, 0);
    studio->setSustain(true);
    studio->hit(0, 60, 0.5);
    const Uuid id = studio->held().at(0).id;
    {
        auto& mix = studio->audio().mix();
        std::lock_guard guard(mix.lock);
        for (const auto& s : mix.sounds()) s->stop = 100'010;
    }
    studio->release(0);
    // The pedal tail would put the stop at 100,000 + 132,300 = 232,300. The voice already ends
    // earlier, at 100,010, and a release must not lengthen it.
    EXPECT_EQ(sound(*studio, id)->stop, 100'010);
    QSignalSpy changes(studio.get(), &Studio::heldChanged);
    // Key 0 has already been released and key 42 was never struck. Neither may report a change of
    // the held notes.
    studio->release(0);
    studio->release(42);
    EXPECT_EQ(changes.count(), 0);
}

TEST_F(StageLive, RecordedNotesLandOnTheirStepWithStringLag) {
    auto studio = live();
    studio->select(0, 0);
    recordTo(*studio, 3.5);
    studio->hit(0, 60, 0.5);
    // The piano rounds to the nearest step, so 3.5 becomes 4 with no lag.
    EXPECT_EQ(studio->held().at(0).s, 4);
    EXPECT_EQ(studio->held().at(0).lag, 0);
    studio->stop(false, false);

    studio->select(1, 0);
    recordTo(*studio, 3.5);
    studio->hit(0, 60, 0.5);
    // The guitar rounds down and keeps the rest as lag in seconds: half a step of 15 / 105 s,
    // about 0.071 s.
    EXPECT_EQ(studio->held().at(0).s, 3);
    EXPECT_DOUBLE_EQ(studio->held().at(0).lag, 0.5 * 15.0 / 105.0);
    studio->stop(false, false);
}

TEST_F(StageLive, RecordedLengthsAreAtLeastOneStepAndEndAtTheLimit) {
    struct Case {
        const char* name;
        std::int64_t track, pitch;
        double struck, released;
        bool sustain;
        std::int64_t step, length;  // length -1: not recorded
    };
    // Four bars of 16 steps put the limit at 64. A length is at least 1 and stops at the limit:
    // struck at 62 and released at 70 gives 2. With the pedal, one held step plus 21 steps of tail
    // gives 22. A strike at 63.7 rounds to 64 on the piano and is pulled back to 63.
    const std::vector<Case> cases{
        {"short piano note", 0, 60, 10, 10.2, false, 10, 1},
        {"held piano note", 0, 60, 10, 13.4, false, 10, 3},
        {"sustain tail counts", 0, 60, 10, 11, true, 10, 22},  // the 132,300-frame tail is 21 steps
        {"cut at the limit", 0, 60, 62, 70, false, 62, 2},
        {"drums keep one step", 3, 1, 10, 30, false, 10, 1},
        {"struck in the count-in", 0, 60, -3, 2, false, -1, -1},
        {"struck at the limit", 0, 60, 64, 65, false, -1, -1},
        {"rounded up to the limit stays inside", 0, 60, 63.7, 63.9, false, 63, 1},
        {"string floored before the limit", 1, 60, 63.7, 63.9, false, 63, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto studio = live();
        studio->select(c.track, 0);
        studio->setSustain(c.sustain);
        recordTo(*studio, c.struck);
        studio->hit(0, c.pitch, 0.5);
        const Note struck = studio->held().at(0);
        EXPECT_EQ(struck.s, c.length < 0 ? -1 : c.step);
        advance(*studio, studio->origin() + std::llround(c.released * 6'300));
        studio->release(0);
        std::vector<Note> mine;
        for (const auto& n : studio->song().events) {
            // Looking the note up by id ties the song event to this very strike.
            if (n.id == struck.id) mine.push_back(n);
        }
        if (c.length < 0) {
            EXPECT_TRUE(mine.empty());
            EXPECT_TRUE(studio->recorded().empty());
        } else {
            ASSERT_EQ(mine.size(), 1u);
            EXPECT_EQ(mine[0].s, c.step);
            EXPECT_EQ(mine[0].d, c.length);
            EXPECT_EQ(mine[0].t, c.track);
            ASSERT_EQ(studio->recorded().size(), 1u);
            // The list of the pass and the song must hold the same finished note, length included.
            EXPECT_EQ(studio->recorded()[0], mine[0]);
            EXPECT_TRUE(studio->dirty());
        }
        studio->stop(false, false);
    }
}

TEST_F(StageLive, RecordingFromALaterBarTakesOnlyNotesStruckInsideTheRun) {
    auto studio = live();
    studio->select(0, 1);
    studio->start(true, false, false);
    // Bar 1 begins at step 16, but the origin still stands for step 0, so the positions below
    // count from the start of the song.
    ASSERT_EQ(studio->limit(), 64);
    // 15.6 steps rounds to step 16, but the note came before the run's first step.
    advance(*studio, studio->origin() + std::llround(15.6 * 6'300));
    studio->hit(0, 60, 0.5);
    EXPECT_EQ(studio->held().at(0).s, -1);
    advance(*studio, studio->origin() + std::llround(16.2 * 6'300));
    studio->hit(1, 62, 0.5);
    EXPECT_EQ(studio->held().at(1).s, 16);
    studio->stop(false, false);
    ASSERT_EQ(studio->song().events.size(), 1u);
    EXPECT_EQ(studio->song().events[0].n, 62);
}

TEST_F(StageLive, AHitPublishesWhetherTheEngineRunsSilent) {
    // The server is made unavailable before the stage is built, so the stage never has a working
    // output.
    server.setAvailable(false);
    auto studio = live();
    studio->select(0, 0);
    studio->hit(0, 60, 0.5);
    EXPECT_TRUE(studio->silent());
    EXPECT_EQ(studio->held().count(0), 1u);  // played on the silent clock all the same
}

TEST_F(StageLive, OneRecordingPassIsOneUndoStepAndStopKeepsHeldNotes) {
    auto studio = live();
    studio->select(0, 0);
    recordTo(*studio, 4);
    studio->hit(0, 60, 0.5);
    studio->hit(1, 64, 0.5);
    advance(*studio, studio->origin() + 6 * 6'300);
    studio->release(0);
    // Still held when the run ends: the stop releases it into the song.
    studio->stop(false, false);
    EXPECT_TRUE(studio->held().empty());
    EXPECT_EQ(studio->song().events.size(), 2u);
    EXPECT_EQ(studio->history().undoAction(), StudioAction3::recording);
    // One undo removes both notes and leaves no further action, so the two hits and the stop made
    // a single step between them.
    studio->moveHistory(false);
    EXPECT_TRUE(studio->song().events.empty());
    EXPECT_FALSE(studio->history().undoAction());
}

TEST_F(StageLive, RecordingStopsAddingAtTheEventCap) {
    auto studio = live();
    Song full = liveSong();
    // The song is filled with exactly 16,384 events, so the next recorded note would be one too
    // many. It is dropped from the song and from the list of the pass, and nothing that was there
    // is pushed out.
    full.events = std::vector<Note>(16'384, Note{.t = 0, .n = 60, .s = 0, .d = 1});
    studio->setSong(full);
    studio->select(0, 0);
    recordTo(*studio, 8);
    studio->hit(0, 60, 0.5);
    advance(*studio, studio->origin() + 10 * 6'300);
    studio->release(0);
    EXPECT_EQ(studio->song().events.size(), 16'384u);
    EXPECT_TRUE(studio->recorded().empty());
    studio->stop(false, false);
}

// ---- Practice ---------------------------------------------------------------------------------------

// A game whose correct notes keep their input and stamp as the timing reference.
std::shared_ptr<Practice3> timedGame() {
    // With inputStart at 0 no message counts as too early, and timingEnabled makes the game
    // remember the input behind its last correct note.
    auto game = std::make_shared<Practice3>();
    game->timingEnabled = true;
    game->inputStart = 0;
    return game;
}

TEST_F(StageLive, PracticeTakesOneKeyAtATimeOnThePiano) {
    auto studio = live();
    studio->select(0, 0);
    auto game = timedGame();
    studio->setPractice(game);
    studio->hit(0, 66, 0.5);
    // 64 would be the next correct note, but key 0 is still down, so it neither sounds nor counts.
    studio->hit(-3, 64, 0.5);  // another key still down
    EXPECT_EQ(game->matched, 1);
    ASSERT_TRUE(game->previous);
    // Key 0 counts as the screen surface and the negative key -3 as the computer keyboard. The
    // game receives the input kind together with the note.
    EXPECT_EQ(game->previous->input, Practice3::Input::surface());
    EXPECT_EQ(studio->held().size(), 1u);
    // The same key again, even on another pitch, is not struck again.
    studio->hit(0, 64, 0.5);
    EXPECT_EQ(studio->held().at(0).n, 66);
    EXPECT_EQ(game->matched, 1);
    // Under practice releases never ring.
    studio->setSustain(true);
    const Uuid id = studio->held().at(0).id;
    studio->release(0);
    // Outside practice the pedal would add 132,300 frames to this piano note. Here it stops at the
    // current frame.
    EXPECT_EQ(sound(*studio, id)->stop, counter(*studio));
    studio->hit(-3, 64, 0.5);
    EXPECT_EQ(game->matched, 2);
    EXPECT_EQ(game->previous->input, Practice3::Input::keyboard());
}

TEST_F(StageLive, PracticeGatesDropTheNote) {
    struct Case {
        const char* name;
        std::int64_t track;
        bool playback;
        std::function<void(Studio&)> set;
    };
    const std::vector<Case> cases{
        {"guitar track", 1, false, {}},
        {"phrase playback", 0, true, {}},
        {"transport running", 0, false, [](Studio& s) { s.setRunning(true); }},
        {"recording", 0, false, [](Studio& s) { s.setRec(true); }},
        {"export running", 0, false, [](Studio& s) { s.setExporting(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto studio = live();
        studio->select(c.track, 0);
        auto game = timedGame();
        if (c.playback) game->playback = Practice3::Playback::original;
        // A copy of the whole game, so that the comparison after the hit covers its entire state
        // and not just the match count.
        const Practice3 before = *game;
        studio->setPractice(game);
        // Two rows have no setter, and calling an empty std::function would throw.
        if (c.set) c.set(*studio);
        studio->hit(0, 66, 0.5);
        EXPECT_TRUE(studio->held().empty());
        EXPECT_TRUE(sounds(*studio).empty());
        EXPECT_EQ(*game, before);
        if (c.set) {
            // These flags were set by hand without a started transport, so they are cleared before
            // the stage is destroyed.
            studio->setRunning(false);
            studio->setRec(false);
        }
    }
}

TEST_F(StageLive, ReadyForPracticeOnlyWhenTheStageIsIdle) {
    auto studio = live();
    EXPECT_TRUE(studio->readyForPractice());
    studio->start(false, false, false);
    EXPECT_FALSE(studio->readyForPractice());
    studio->stop(false, false);
    EXPECT_TRUE(studio->readyForPractice());
    // An open panel alone is enough to make the stage unready, with nothing playing.
    studio->setSheet("tempo");
    EXPECT_FALSE(studio->readyForPractice());
}

// ---- MIDI ---------------------------------------------------------------------------------------------

class StageMIDI : public StageLive {
public:
    std::shared_ptr<platform::FakeMIDI3> midi = std::make_shared<platform::FakeMIDI3>();
    // The keyboard is built from midi, so midi has to be declared first: members are initialised
    // in the order of declaration.
    std::unique_ptr<devices::Keyboard3> keyboard = std::make_unique<devices::Keyboard3>(midi);

    // Each channel takes 128 keys from -4096 upwards. Channel 2, note 60 gives 256 + 60 - 4096 =
    // -3780, and channel 15, note 127 gives -2049, so screen keys from 0 up never collide.
    static constexpr std::int64_t key(int channel, int note) { return channel * 128 + note - 4096; }

    // kind is the upper half of a MIDI status byte: 8 is note-off, 9 note-on, 11 a controller and
    // 14 pitch bend. Channels count from 0.
    void send(int kind, int channel, int first, int second, std::uint64_t time = 1'000) {
        keyboard->event(time, kind, channel, first, second);
    }
};

TEST_F(StageMIDI, BindingTurnsTheMonitorOffAndDeliversNotesAsReceived) {
    auto studio = live();
    studio->select(0, 0);
    studio->bindPerformanceMIDI(*keyboard);
    EXPECT_FALSE(keyboard->monitor());
    send(9, 2, 60, 33);
    ASSERT_EQ(studio->held().count(key(2, 60)), 1u);
    // The received velocity 33 is kept as it is; a screen hit would scale it by where the key was
    // struck.
    EXPECT_EQ(studio->held().at(key(2, 60)).v, 33);  // no screen factor
    send(8, 2, 60, 0);
    EXPECT_TRUE(studio->held().empty());
}

TEST_F(StageMIDI, NoteOnWithoutVelocityIsANoteOff) {
    auto studio = live();
    studio->select(6, 0);  // the harp rings from the screen, never from MIDI
    studio->bindPerformanceMIDI(*keyboard);
    send(9, 0, 60, 100);
    const Uuid id = studio->held().at(key(0, 60)).id;
    advance(*studio, 110'000);
    send(9, 0, 60, 0);
    EXPECT_TRUE(studio->held().empty());
    // The harp would ring 37,485 frames after a screen release. A MIDI release ends it at once, at
    // frame 110,000.
    EXPECT_EQ(sound(*studio, id)->stop, 110'000);

    // With the pedal down it is kept like any note-off.
    send(11, 0, 64, 64);
    send(9, 0, 62, 100);
    send(9, 0, 62, 0);
    EXPECT_EQ(studio->held().count(key(0, 62)), 1u);
    EXPECT_TRUE(studio->sustainedMIDI().contains(key(0, 62)));
    send(11, 0, 64, 63);
    EXPECT_TRUE(studio->held().empty());
}

TEST_F(StageMIDI, ThePedalKeepsReleasedNotesUntilItRises) {
    auto studio = live();
    studio->select(0, 0);
    studio->setSustain(true);  // the screen pedal does not lengthen MIDI notes
    studio->bindPerformanceMIDI(*keyboard);

    send(9, 0, 60, 100);
    const Uuid id = studio->held().at(key(0, 60)).id;
    send(11, 0, 64, 127);
    EXPECT_EQ(studio->midiPedals(), std::set<std::int64_t>{0});
    send(8, 0, 60, 0);
    EXPECT_EQ(studio->held().count(key(0, 60)), 1u);
    EXPECT_TRUE(studio->sustainedMIDI().contains(key(0, 60)));
    // The note-off changed only the bookkeeping: the voice still has its 620 s stop frame, counted
    // from 100,000.
    EXPECT_EQ(sound(*studio, id)->stop, 100'000 + 27'342'000);

    // A new note-on on a kept key strikes it again and it is down once more.
    send(9, 0, 60, 90);
    EXPECT_FALSE(studio->sustainedMIDI().contains(key(0, 60)));
    EXPECT_NE(studio->held().at(key(0, 60)).id, id);
    send(8, 0, 60, 0);

    advance(*studio, 120'000);
    send(11, 0, 64, 10);  // pedal up
    EXPECT_TRUE(studio->held().empty());
    EXPECT_TRUE(studio->midiPedals().empty());
    EXPECT_TRUE(studio->sustainedMIDI().empty());
    // Everything has ended by the frame at which the pedal rose. Had the screen pedal applied, the
    // tail would run to 252,300.
    for (const auto& s : sounds(*studio)) EXPECT_LE(s.stop, 120'000);
}

TEST_F(StageMIDI, ControllersEndNotesOfTheirOwnChannelOnly) {
    auto studio = live();
    studio->select(0, 0);
    studio->bindPerformanceMIDI(*keyboard);
    auto setUp = [&] {
        // Ends the notes and pedals of the previous round, so each case starts from the same six
        // notes: three on each of two channels.
        studio->releaseAll();
        for (int channel : {0, 1}) {
            send(11, channel, 64, 127);
            send(9, channel, 60, 100);  // kept
            send(8, channel, 60, 0);
            send(9, channel, 62, 100);  // down
        }
        send(9, 0, 108, 100);
        send(9, 1, 21, 100);
        EXPECT_EQ(studio->held().size(), 6u);
    };
    struct Case {
        int controller;
        std::set<std::int64_t> left;
    };
    // 123 and 120 end every note of channel 0, whether down or kept by the pedal. 121 only resets
    // the controllers: the pedal rises and the kept 60 ends, while 62 and 108 are still down and
    // stay.
    const std::vector<Case> cases{
        {123, {key(1, 21), key(1, 60), key(1, 62)}},
        {120, {key(1, 21), key(1, 60), key(1, 62)}},
        {121, {key(0, 62), key(0, 108), key(1, 21), key(1, 60), key(1, 62)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.controller);
        setUp();
        send(11, 0, c.controller, 0);
        std::set<std::int64_t> left;
        for (const auto& [k, note] : studio->held()) left.insert(k);
        EXPECT_EQ(left, c.left);
        // All three controllers lift the pedal of channel 0, and channel 1 keeps its own.
        EXPECT_EQ(studio->midiPedals(), std::set<std::int64_t>{1});
    }
    // Other controllers and pitch bend change nothing.
    setUp();
    send(11, 0, 7, 0);
    send(11, 0, 1, 0);
    send(14, 0, 0, 64);
    EXPECT_EQ(studio->held().size(), 6u);
    EXPECT_EQ(studio->midiPedals(), (std::set<std::int64_t>{0, 1}));
}

TEST_F(StageMIDI, DrumNotesPlayThePieceAtTheirPlace) {
    auto studio = live();
    studio->select(3, 0);
    studio->bindPerformanceMIDI(*keyboard);
    // The note number selects a drum piece, and -1 marks a note that has none. The held entry
    // stays under the key of the received note while its n is the piece, so the note-off can still
    // find it.
    for (auto [note, piece] : std::vector<std::pair<int, std::int64_t>>{{36, 0}, {44, 10}, {42, 2}, {60, -1}}) {
        SCOPED_TRACE(note);
        send(9, 9, note, 100);
        if (piece < 0) {
            EXPECT_EQ(studio->held().count(key(9, note)), 0u);
        } else {
            ASSERT_EQ(studio->held().count(key(9, note)), 1u);
            EXPECT_EQ(studio->held().at(key(9, note)).n, piece);
        }
    }
}

TEST_F(StageMIDI, MIDIIsRefusedWhileTheStageIsNotOpenToIt) {
    struct Case {
        const char* name;
        std::function<void(Studio&)> set;
    };
    const std::vector<Case> cases{
        {"voice track", [](Studio& s) { s.select(4, 0); }},
        {"production window", [](Studio& s) { s.setProducing(true); }},
        {"other mode", [](Studio& s) { s.setMode(1); }},
        {"panel open", [](Studio& s) { s.setSheet("tempo"); }},
        {"alert", [](Studio& s) { s.setAlert("x"); }},
        {"opening", [](Studio& s) { s.setOpening(true); }},
        {"exporting", [](Studio& s) { s.setExporting(true); }},
        {"busy", [](Studio& s) { s.setBusy(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto studio = live();
        studio->select(0, 0);
        studio->bindPerformanceMIDI(*keyboard);
        // Checked before the setter runs, so the refusal that follows is due to this one
        // condition.
        EXPECT_TRUE(studio->acceptsPerformanceMIDI());
        c.set(*studio);
        EXPECT_FALSE(studio->acceptsPerformanceMIDI());
        send(9, 0, 60, 100);
        // A pedal message is refused like a note; otherwise the pedal would be found down when the
        // stage opens again.
        send(11, 0, 64, 127);
        EXPECT_TRUE(studio->held().empty());
        EXPECT_TRUE(studio->midiPedals().empty());
    }
}

TEST_F(StageMIDI, PracticeIgnoresEarlyMessagesAndAKeyStillDown) {
    auto studio = live();
    studio->select(0, 0);
    studio->bindPerformanceMIDI(*keyboard);
    auto game = timedGame();
    game->inputStart = 5'000;
    studio->setPractice(game);
    // inputStart is the first accepted time: 4,999 is dropped and 5,000 counts.
    send(9, 0, 66, 100, 4'999);
    EXPECT_TRUE(studio->held().empty());
    EXPECT_EQ(game->matched, 0);
    // The note reaches the game with its channel and the time it was received.
    send(9, 3, 66, 100, 5'000);
    EXPECT_EQ(game->matched, 1);
    ASSERT_TRUE(game->previous);
    EXPECT_EQ(*game->previous, (Practice3::Stamp{Practice3::Input::midi(3), 5'000}));
    // The same key again while it is still down plays nothing.
    const Uuid id = studio->held().at(key(3, 66)).id;
    send(9, 3, 66, 100, 6'000);
    EXPECT_EQ(studio->held().at(key(3, 66)).id, id);
    EXPECT_EQ(game->matched, 1);
    // The ignored strike must not reach the timing either, so no difference has been measured.
    EXPECT_FALSE(game->difference);
    // A note kept by the pedal does not block the next.
    send(11, 3, 64, 127, 6'100);
    send(8, 3, 66, 0, 6'200);
    send(9, 3, 64, 100, 6'300);
    EXPECT_EQ(game->matched, 2);
    // Another channel is another input: a new reference.
    send(11, 3, 64, 0, 6'400);
    send(8, 3, 64, 0, 6'500);
    // By now the pedal is up and 64 released on channel 3, so no key is in the way. A time gap
    // between two inputs is not compared, and the timing starts over from this note.
    send(9, 4, 62, 100, 6'600);
    EXPECT_EQ(game->matched, 3);
    EXPECT_EQ(game->previous->input, Practice3::Input::midi(4));
    EXPECT_EQ(game->timing, Practice3::Timing::reference());
}

TEST_F(StageMIDI, DisconnectReleasesOnlyMIDINotesAndHandlersOutliveNoStage) {
    auto studio = live();
    studio->select(0, 0);
    studio->bindPerformanceMIDI(*keyboard);
    auto practice = std::make_shared<Practice3>();
    practice->timingEnabled = true;
    practice->timing = Practice3::Timing::steady();
    practice->previous = Practice3::Stamp{Practice3::Input::midi(0), 2};
    studio->hit(0, 60, 0.5);
    studio->hit(-5, 62, 0.5);
    send(11, 0, 64, 127);
    send(9, 0, 64, 100);
    send(9, 15, 127, 100);
    // Practice begins only after the notes are in place, because it would refuse a second key
    // while another is down.
    studio->setPractice(practice);
    ASSERT_TRUE(keyboard->onDisconnect);
    keyboard->onDisconnect();
    std::set<std::int64_t> left;
    for (const auto& [k, note] : studio->held()) left.insert(k);
    // Keys 0 and -5 lie outside the MIDI range of -4096 to -2049, so losing the MIDI device leaves
    // them sounding.
    EXPECT_EQ(left, (std::set<std::int64_t>{-5, 0}));
    EXPECT_TRUE(studio->midiPedals().empty());
    // The timing reference came from the device that has gone, so the next note must not be
    // measured against it.
    EXPECT_FALSE(practice->timing);
    EXPECT_FALSE(practice->previous);

    // The keyboard outlives the stage and still has the handlers bound to it. Both calls below
    // must do nothing harmful once the stage is gone.
    studio.reset();
    send(9, 0, 60, 100);
    keyboard->onDisconnect();
}

TEST_F(StageMIDI, ReleaseAllEndsEveryNoteAndForgetsThePedals) {
    auto studio = live();
    studio->select(0, 0);
    studio->bindPerformanceMIDI(*keyboard);
    studio->hit(0, 60, 0.5);
    send(11, 0, 64, 127);
    send(9, 0, 64, 100);
    send(8, 0, 64, 0);
    // The spy is created after the pedal went down, so the one signal it counts is the pedals
    // being cleared.
    QSignalSpy pedals(studio.get(), &Studio::midiPedalsChanged);
    studio->releaseAll();
    EXPECT_TRUE(studio->held().empty());
    EXPECT_TRUE(studio->sustainedMIDI().empty());
    EXPECT_TRUE(studio->midiPedals().empty());
    EXPECT_EQ(pedals.count(), 1);
    // The screen note and the note kept by the pedal both stop at the current frame, with no tail.
    for (const auto& s : sounds(*studio)) EXPECT_EQ(s.stop, counter(*studio));
}

}  // namespace
}  // namespace quillmar::stage::testing
