/*
 * Pins down the built-in demo songs: their settings, single notes with velocity, lag, string and
 * fret, and how they fare as JSON, as a MIDI file and as rendered sound. The makers give their
 * notes new ids on each call, so two songs are compared only after withoutIds has levelled these.
 * Positions count sixteenth steps, 16 to a bar, so bar 15 starts at step 240; the canon is also
 * divided into blocks of four bars, 64 steps. The MIDI and sound tests need midicsv, fluidsynth
 * and sox on the machine, and the stars demo reads its notes from a CSV resource.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/SongMidi.h"
#include "stage/DemoSongs.h"
#include "stage/SongJson.h"
#include "support/Tools.h"

namespace quillmar::stage {
namespace {

using quillmar::testing::mustRun;
using quillmar::testing::TempFolder;
using quillmar::testing::writeAll;

// Cast once here so that it can be compared with the unsigned size of a vector.
constexpr auto N = static_cast<std::size_t>(catalogueSize);

// Works on its own copy, so the caller's song keeps its ids. Each note gets the same default id,
// which leaves the other fields to decide equality.
Song withoutIds(Song song) {
    for (Note& note : song.events) note.id = Uuid();
    return song;
}

// Keeps the order of the song's event list. Tests that index the result, such as cello[0] or
// phrase[3], depend on that order.
std::vector<Note> onTrack(const Song& song, std::int64_t track) {
    std::vector<Note> out;
    for (const Note& note : song.events)
        if (note.t == track) out.push_back(note);
    return out;
}

TEST(BlankSong, RockAndClassical) {
    const Song rock = blank(Genre::rock);
    EXPECT_EQ(rock.genre, Genre::rock);
    EXPECT_EQ(rock.bpm, 120);
    EXPECT_EQ(rock.reverb, (Hall{true, 0.35, 0.09, 0.65, 0.055, false}));
    EXPECT_EQ(rock.rig, GuitarRig::crunch());
    // The tracks are listed although the song has no events, so they cannot be derived from the
    // notes alone.
    EXPECT_EQ(rock.tracks(), (std::vector<std::int64_t>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(rock.events.empty());

    const Song classical = blank(Genre::classical);
    EXPECT_EQ(classical.genre, Genre::classical);
    EXPECT_EQ(classical.bpm, 96);
    EXPECT_EQ(classical.reverb, (Hall{true, 0.46, 0.38, 0.46, 0.18, false}));
    EXPECT_EQ(classical.rig, GuitarRig::nylon());
    EXPECT_EQ(classical.tracks(), (std::vector<std::int64_t>{0, 1, 2, 3, 4, 9, 11}));
    // The list covers the whole catalogue, not just the seven tracks in use, so a track number
    // such as 11 indexes it directly.
    EXPECT_EQ(classical.volume.size(), N);
}

struct Demo {
    const char* name;
    Song (*make)();
};

// The stars entry needs a lambda because demo takes arguments; one without captures converts to
// the plain function pointer that Demo holds.
const Demo demos[] = {
    {"rock", &rock},
    {"classical", &classical},
    {"canon", &canon},
    {"stars", [] { return demo(true); }},
};

TEST(DemoSongs, AreValidStageSongs) {
    for (const Demo& d : demos) {
        SCOPED_TRACE(d.name);
        const Song song = d.make();
        EXPECT_FALSE(song.events.empty());
        Song back;
        ASSERT_NO_THROW(back = read(encode(song)));
        // The ids are compared too, so writing and reading must carry them over unchanged.
        EXPECT_EQ(back, song);
    }
}

TEST(DemoSongs, DifferOnlyInNoteIds) {
    for (const Demo& d : demos) {
        const Song a = d.make(), b = d.make();
        EXPECT_EQ(withoutIds(a), withoutIds(b)) << d.name;
        // Looks at the first note only, which is enough to show that a second call does not reuse
        // the ids.
        EXPECT_NE(a.events.front().id, b.events.front().id) << d.name;
    }
    EXPECT_EQ(withoutIds(demo(false)), withoutIds(rock()));
}

TEST(DemoSongs, Settings) {
    struct Expected {
        Song song;
        std::string title;
        Genre genre;
        std::int64_t bpm;
        std::size_t bars;
        std::vector<std::int64_t> markers;
        std::vector<std::int64_t> tracks;
        GuitarRig rig;
    };
    // Markers are bar numbers. The canon has 42 bars, ten blocks of four and two closing ones, so
    // its last marker, 40, is where the closing begins, at step 640.
    const Expected cases[] = {
        {rock(), "破晓公路", Genre::rock, 120, 16, {0, 4, 8, 12}, {0, 1, 2, 3, 4}, GuitarRig::crunch()},
        {classical(), "庭院小夜曲", Genre::classical, 88, 16, {0, 4, 8, 12}, {0, 1, 2, 3, 4, 9, 11},
         GuitarRig::nylon()},
        {canon(), "摇滚卡农", Genre::rock, 96, 42, {0, 4, 12, 16, 24, 28, 36, 40}, {0, 1, 2, 3, 4, 9, 10, 11},
         GuitarRig::crunch()},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(e.title);
        EXPECT_EQ(e.song.title, e.title);
        EXPECT_EQ(e.song.genre, e.genre);
        EXPECT_EQ(e.song.bpm, e.bpm);
        // The chord list has one entry per bar, so its size is the length of the song; a bar with
        // two chords holds both in one string, as in \"C5 · B5\".
        EXPECT_EQ(e.song.chords.size(), e.bars);
        EXPECT_EQ(e.song.markers, e.markers);
        EXPECT_EQ(e.song.sections.size(), e.markers.size());
        EXPECT_EQ(e.song.tracks(), e.tracks);
        EXPECT_EQ(e.song.rig, e.rig);
    }
    const Song r = rock();
    // Rock keeps volumes for tracks 0 to 4 and no more. Indexing this list with 9 or 11, as is
    // done with the classical one below, would run past its end.
    EXPECT_EQ(r.volume, (std::vector<double>{0.56, 0.84, 0.89, 0.95, 0.86}));
    EXPECT_EQ(r.sections, (std::vector<std::string>{"Intro", "Verse", "Chorus", "Outro"}));
    EXPECT_EQ(r.chords[3], "C5 · B5");
    const Song c = classical();
    EXPECT_EQ(c.volume[0], 0.92);
    EXPECT_EQ(c.volume[9], 0.74);
    EXPECT_EQ(c.volume[11], 0.78);
    EXPECT_EQ(c.volume[1], 0.86);
    EXPECT_EQ(c.tones.at(9), (std::vector<double>{0.75, 0.44, 0.53, 0.40}));
    EXPECT_EQ(c.chords[1], "A7/C♯");
    const Song k = canon();
    EXPECT_EQ(k.chords[1], "Bm · F♯m");
    EXPECT_EQ(k.chords[40], "Dadd9");
    EXPECT_EQ(k.chords[41], "D");
    EXPECT_EQ(k.volume[10], 0.65);
    EXPECT_EQ(k.tones.size(), 7u);
}

// The fifth lies seven semitones above the root, 47 over 40. It is played on string 5, whose open
// pitch is 45, so the fret is 2. It also sounds 6 ms later and 9 softer than the root; lag is
// stored in seconds.
TEST(RockDemo, OpensWithTheRootAndFifthOfE) {
    const Song song = rock();
    ASSERT_GE(song.events.size(), 2u);
    const Note& root = song.events[0];
    EXPECT_EQ(root.t, 1);
    EXPECT_EQ(root.n, 40);
    EXPECT_EQ(root.string, 6);
    EXPECT_EQ(root.fret, 0);
    EXPECT_EQ(root.s, 0);
    EXPECT_EQ(root.v, 113);
    EXPECT_EQ(root.lag, 0);
    const Note& fifth = song.events[1];
    EXPECT_EQ(fifth.n, 47);
    EXPECT_EQ(fifth.string, 5);
    EXPECT_EQ(fifth.fret, 2);
    EXPECT_EQ(fifth.v, 104);
    EXPECT_DOUBLE_EQ(fifth.lag, 0.006);
}

TEST(RockDemo, RiffNotesAndFrets) {
    const Song song = rock();
    // Collects the notes that start exactly at a step; notes still sounding from earlier steps are
    // not included.
    auto at = [&](std::int64_t step) {
        std::vector<Note> out;
        for (const Note& note : onTrack(song, 1))
            if (note.s == step) out.push_back(note);
        return out;
    };
    EXPECT_EQ(at(0).size(), 2u);  // riff note of length 2: root and fifth
    const auto three = at(6);     // riff note of length 3 adds the octave
    ASSERT_EQ(three.size(), 3u);
    // The octave above a root of 45. On string 3, open at 55, it is played at fret 2.
    EXPECT_EQ(three[2].n, 57);
    EXPECT_EQ(three[2].v, 111 - 19);
    EXPECT_EQ(three[2].string, 3);
    static constexpr std::int64_t open[] = {64, 59, 55, 50, 45, 40};
    // Strings are numbered from 1, the highest, to 6, the lowest, hence the index minus one. Pitch
    // 50 on string 5 gives fret 50 - 45 = 5.
    for (const Note& note : onTrack(song, 1)) {
        // String and fret are optional and are dereferenced next, so the test has to stop if
        // either is unset.
        ASSERT_TRUE(note.string && note.fret);
        EXPECT_EQ(*note.fret, note.n - open[*note.string - 1]);
        EXPECT_GE(*note.fret, 0);
    }
    // Bar 15 ends on one long chord and a crash: no hi-hat and no snare.
    for (const Note& note : onTrack(song, 3))
        if (note.s >= 240) {
            // On track 3 the pitch field is a drum number, not a key: 0 is the kick and 4 the
            // crash, as the labels in the rock table further down show.
            EXPECT_TRUE(note.n == 0 || note.n == 4) << note.n;
        }
    for (const Note& note : onTrack(song, 3)) EXPECT_EQ(note.d, 1);
}

// The file's note-ons as midicsv prints them: file track, tick, key, velocity.
struct NoteOn {
    int track;
    long tick;
    int key;
    int velocity;
};

// Turns the text from midicsv into note starts. A line \"3, 12, Note_on_c, 0, 47, 104\" becomes
// track 3, tick 12, key 47, velocity 104; the channel is left out.
std::vector<NoteOn> noteOns(const std::string& csv) {
    std::vector<NoteOn> out;
    std::istringstream lines(csv);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::istringstream fields(line);
        std::string cell;
        while (std::getline(fields, cell, ',')) {
            // midicsv puts a space after each comma, which would otherwise defeat the comparison
            // with the event name. A cell of spaces only is emptied, as the search then returns
            // npos.
            cell.erase(0, cell.find_first_not_of(' '));
            cells.push_back(cell);
        }
        // The size and the name are tested before any number is parsed, because stoi throws on
        // text such as a title. A note-on with velocity 0 means note-off in MIDI and is left out.
        if (cells.size() == 6 && cells[2] == "Note_on_c" && std::stoi(cells[5]) > 0)
            out.push_back({std::stoi(cells[0]), std::stol(cells[1]), std::stoi(cells[4]), std::stoi(cells[5])});
    }
    return out;
}

TEST(RockDemo, MidiFileOpensOnTheGuitarsLowE) {
    TempFolder folder;
    writeAll(folder.file("rock.mid"), midi(rock()).view());
    const auto ons = noteOns(mustRun({"midicsv", folder.file("rock.mid")}));
    // File track 1 is the conductor, then piano (2) and guitar (3).
    std::vector<NoteOn> guitar;
    for (const NoteOn& on : ons)
        if (on.track == 3) guitar.push_back(on);
    // Equal ticks keep their order from the file, so the result is the same on each run.
    std::stable_sort(guitar.begin(), guitar.end(), [](const NoteOn& a, const NoteOn& b) { return a.tick < b.tick; });
    ASSERT_GE(guitar.size(), 2u);
    EXPECT_EQ(guitar[0].key, 40);
    EXPECT_EQ(guitar[0].velocity, 113);
    EXPECT_EQ(guitar[0].tick, 0);
    EXPECT_EQ(guitar[1].key, 47);
    EXPECT_EQ(guitar[1].velocity, 104);
    // A quarter lasts 500 ms at 120 BPM, so 6 ms is 6 * 960 / 500 = 11.52 ticks, rounded to 12.
    EXPECT_EQ(guitar[1].tick, 12);  // 6 ms at 120 BPM and 960 ticks per quarter
}

TEST(DemoSongs, FluidsynthRendersEachToSound) {
    TempFolder folder;
    for (const Demo& d : demos) {
        SCOPED_TRACE(d.name);
        const std::string mid = folder.file(std::string(d.name) + ".mid");
        const std::string wav = folder.file(std::string(d.name) + ".wav");
        writeAll(mid, midi(d.make()).view());
        // Renders straight to a WAV file: -n and -i switch off MIDI input and the interactive
        // shell, which would otherwise wait for commands. The sound font must be installed at this
        // path.
        mustRun({"fluidsynth", "-ni", "-g", "1.0", "-F", wav, "-r", "44100", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
                 mid});
        const auto stat = quillmar::testing::runTool({"sox", wav, "-n", "stat"});
        ASSERT_TRUE(stat.started) << stat.err;
        const std::string text = stat.output();
        // The label is matched with the padding that sox prints, and the number is read from just
        // after it. If the label is not there, the ASSERT stops the test before substr gets a
        // wrong position.
        const auto at = text.find("RMS     amplitude:");
        ASSERT_NE(at, std::string::npos) << text;
        const double rms = std::stod(text.substr(at + std::string("RMS     amplitude:").size()));
        // Silence would give 0. The bound is one hundredth of full scale, about -40 dB, so it
        // proves that there is sound without fixing how loud the mix is.
        EXPECT_GT(rms, 0.01) << text;
    }
}

TEST(ClassicalDemo, Rules) {
    const Song song = classical();
    // The violin may not enter before bar 3, at step 48, nor the cello before bar 1, at step 16.
    for (const Note& note : onTrack(song, 9)) EXPECT_GE(note.s, 48);
    for (const Note& note : onTrack(song, 11)) EXPECT_GE(note.s, 16);
    std::vector<double> finalChord;
    // Picks out the rolled final chord by its lags, which rise by 9 ms from 104 to 140. The upper
    // bound of 0.145 matters: the melody's last note has the same track, start and length but a
    // lag of 149 ms.
    for (const Note& note : onTrack(song, 0))
        if (note.s == 240 && note.d == 13 && note.lag > 0.1 && note.lag < 0.145) finalChord.push_back(note.lag);
    ASSERT_EQ(finalChord.size(), 5u);
    const double expected[] = {0.104, 0.113, 0.122, 0.131, 0.140};
    for (std::size_t k = 0; k < 5; ++k) EXPECT_DOUBLE_EQ(finalChord[k], expected[k]);
    // The opening arpeggio: eighth notes from D2, the first held for 6 steps.
    const auto piano = onTrack(song, 0);
    ASSERT_GE(piano.size(), 8u);
    EXPECT_EQ(piano[0].n, 38);
    EXPECT_EQ(piano[0].d, 6);
    EXPECT_EQ(piano[0].v, 62);
    EXPECT_EQ(piano[1].s, 2);
    EXPECT_EQ(piano[1].v, 51);
    EXPECT_EQ(piano[7].d, 2);
}

TEST(CanonDemo, FormAndFirstNotes) {
    const Song song = canon();
    EXPECT_EQ(song.chords.size(), 42u);
    EXPECT_EQ(song.sections.size(), 8u);
    const auto cello = onTrack(song, 11);
    ASSERT_FALSE(cello.empty());
    EXPECT_EQ(cello[0].n, 50);
    EXPECT_EQ(cello[0].s, 0);
    EXPECT_EQ(cello[0].d, 7);

    // Block 1's violin is an eight-note phrase: every note 8 steps, but those at offsets 24 and 56 last 7.
    std::vector<Note> phrase;
    // Steps 64 to 127 make up block 1.
    for (const Note& note : onTrack(song, 9))
        if (note.s >= 64 && note.s < 128) phrase.push_back(note);
    ASSERT_EQ(phrase.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(phrase[i].s, 64 + 8 * static_cast<std::int64_t>(i));
        EXPECT_EQ(phrase[i].d, i == 3 || i == 7 ? 7 : 8) << i;
    }
    EXPECT_EQ(phrase[0].n, 78);

    // The bass guitar plays in the band blocks only.
    for (const Note& note : onTrack(song, 2)) {
        // Integer division gives the block: a note at step 330 is in block 5. Block 6 lies between
        // the band blocks and has no bass.
        const std::int64_t block = note.s / 64;
        EXPECT_TRUE(block == 4 || block == 5 || block == 7 || block == 8) << note.s;
    }
}

TEST(CanonDemo, UpperPartsOfEveryBlock) {
    const Song song = canon();
    // Counts a note in the block where it starts, even if it sounds on into the next.
    auto count = [&](std::int64_t track, std::int64_t block) {
        return std::count_if(song.events.begin(), song.events.end(), [&](const Note& note) {
            return note.t == track && note.s / 64 == block;
        });
    };
    struct Block {
        std::int64_t violin, viola, guitar;
    };
    // Phrases give one note per list entry; block 6's violin is voice G in its second half; the stabs are
    // two notes per half bar, block 8 adding seven at offset 6.
    const Block blocks[] = {{0, 0, 0},  {8, 0, 0},   {8, 8, 0}, {16, 8, 0},  {16, 16, 8},
                            {64, 16, 16}, {8, 8, 0}, {8, 8, 64}, {64, 8, 30}, {8, 8, 0}};
    // Covers the ten full blocks; the two closing bars would be block 10 and are left out. In
    // block 5 the guitar's 16 notes are pairs on eight half bars, and block 8 adds seven more
    // pairs to such 16, which makes 30.
    for (std::int64_t w = 0; w < 10; ++w) {
        const Block& b = blocks[w];
        EXPECT_EQ(count(9, w), b.violin) << "block " << w;
        EXPECT_EQ(count(10, w), b.viola) << "block " << w;
        EXPECT_EQ(count(1, w), b.guitar) << "block " << w;
    }

    // Block 4's viola: voice C with its 59s raised to 62, an octave down, on base velocity 59.
    std::vector<Note> viola;
    for (const Note& note : song.events)
        if (note.t == 10 && note.s / 64 == 4) viola.push_back(note);
    // Sixteen notes of 4 steps fill the block's 64 steps. The pitches are written before the drop
    // of an octave, so the first 62 is heard as 50.
    const std::vector<std::int64_t> raised{62, 66, 69, 67, 66, 62, 66, 64, 62, 62, 62, 69, 67, 71, 69, 67};
    ASSERT_EQ(viola.size(), raised.size());
    static constexpr std::int64_t accent[] = {6, -4, 0, -6, 1, -5, 0, -3};
    for (std::size_t i = 0; i < raised.size(); ++i) {
        const std::int64_t f = 4 * std::int64_t(i);
        const std::int64_t pitch = raised[i] - 12;
        // A repeatable variation from 0 to 6 computed from step, pitch and track, used for both
        // velocity and lag. For i = 9 the step is 292 and the pitch 50: (1460 + 150 + 50) % 7 = 1,
        // so the velocity is 59 + 1 + 1 - 3 = 58 and the lag 16 ms, the same values as in the
        // canon table below.
        const std::int64_t o = (5 * (256 + f) + 3 * pitch + 5 * 10) % 7;
        EXPECT_EQ(viola[i].n, pitch) << i;
        EXPECT_EQ(viola[i].s, 256 + f) << i;
        EXPECT_EQ(viola[i].d, f == 24 || f == 56 ? 3 : 4) << i;
        // The offsets are multiples of 4, so only accents 0 and 4 of the table come into play: +6
        // on every other note and +1 between. The variation then shifts the result by -3 to +3.
        EXPECT_EQ(viola[i].v, 59 + accent[f % 8] + o - 3) << i;
        EXPECT_DOUBLE_EQ(viola[i].lag, double(o + 15) / 1000) << i;
    }
}

TEST(CanonDemo, RigScenes) {
    const Song song = canon();
    ASSERT_EQ(song.scenes.size(), 5u);
    // The scenes begin with blocks 0, 4, 7, 8 and 9, since 448 / 64 = 7, for example. Blocks 5 and
    // 6 have no scene of their own.
    const std::int64_t steps[] = {0, 256, 448, 512, 576};
    const char* names[] = {"室内乐 · 清音", "主题 · 英式过载", "华彩 · 短延迟", "合奏 · 过载", "尾声 · 清音"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(song.scenes[i].step, steps[i]);
        EXPECT_EQ(song.scenes[i].name, names[i]);
    }
    EXPECT_EQ(song.scenes[0].rig, song.scenes[4].rig);
    const auto& presets = GuitarRig::presets();
    // The preset is found by comparing whole rigs, so the scene's name does not have to match the
    // preset's.
    EXPECT_TRUE(std::any_of(presets.begin(), presets.end(),
                            [&](const RigPreset& p) { return p.rig == song.scenes[0].rig; }));
    EXPECT_EQ(song.scenes[1].rig, GuitarRig::crunch());
    EXPECT_EQ(song.scenes[3].rig, GuitarRig::crunch());
    // The cadenza's rig has as many pedals as crunch and the same first pedal, but its own
    // settings at positions 2 and 3. The size check has to come before the pedals are indexed.
    const GuitarRig& cadenza = song.scenes[2].rig;
    ASSERT_EQ(cadenza.pedals.size(), GuitarRig::crunch().pedals.size());
    EXPECT_EQ(cadenza.pedals[2].kind, EffectKind::eq);
    EXPECT_TRUE(cadenza.pedals[2].on);
    EXPECT_EQ(cadenza.pedals[2].values, (std::vector<double>{0.42, 0.59, 0.51}));
    EXPECT_EQ(cadenza.pedals[3].kind, EffectKind::delay);
    EXPECT_TRUE(cadenza.pedals[3].on);
    EXPECT_EQ(cadenza.pedals[3].values, (std::vector<double>{0.226, 0.29, 0.105}));
    EXPECT_EQ(cadenza.pedals[0], GuitarRig::crunch().pedals[0]);
    EXPECT_TRUE(cadenza.valid());
}

// One note the rules fix, found by track, start step and pitch; the lag is in milliseconds.
struct Expect {
    // A row that leaves out string and fret is still checked for them: both default to no value,
    // so the note must have none.
    const char* what;
    std::int64_t t, s, n, d, v, lagMs;
    std::optional<std::int64_t> string{}, fret{};
};

// Looks up each row by track, step and pitch and then compares the rest. A wrong pitch therefore
// shows as \"0 notes match\", not as a difference in a field.
void expectNotes(const Song& song, const std::vector<Expect>& cases) {
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.what);
        std::vector<Note> found;
        for (const Note& note : song.events)
            if (note.t == e.t && note.s == e.s && note.n == e.n) found.push_back(note);
        // Two matches are as wrong as none, since it would be unclear which note to compare. The
        // failure is recorded and the loop goes on, so one bad row does not hide the others.
        if (found.size() != 1) {
            ADD_FAILURE() << found.size() << " notes match";
            continue;
        }
        const Note& note = found[0];
        EXPECT_EQ(note.d, e.d);
        EXPECT_EQ(note.v, e.v);
        EXPECT_DOUBLE_EQ(note.lag, double(e.lagMs) / 1000);
        EXPECT_EQ(note.string, e.string);
        EXPECT_EQ(note.fret, e.fret);
    }
}

// Values worked out by hand from the arrangement rules: lags, velocities, strings and frets.
TEST(RockDemo, NotesFollowTheArrangementRules) {
    // Columns are track, step, pitch, length, velocity, lag in ms, string and fret. The lead note
    // in bar 14 at 10 has step 14 * 16 + 10 = 234, and its pitch 75 on string 1 is fret 75 - 64 =
    // 11.
    expectNotes(rock(), {
        {"lead bar 4 at 8", 1, 72, 64, 3, 101, 5, 2, 5},
        {"lead bar 4 at 12", 1, 76, 69, 2, 109, 9, 1, 5},
        {"lead bar 14 at 10", 1, 234, 75, 2, 112, 6, 1, 11},
        {"lead bar 0 at 3", 1, 3, 40, 1, 80, 6, 6, 0},
        {"riff bar 0 at 12 root", 1, 12, 50, 2, 104, 2, 5, 5},
        {"riff bar 0 at 12 fifth", 1, 12, 57, 2, 95, 8, 4, 7},
        {"riff bar 15 root", 1, 240, 40, 13, 121, 0, 6, 0},
        {"riff bar 15 octave", 1, 240, 52, 13, 102, 13, 4, 2},
        {"intro bass bar 0 at 6", 2, 6, 33, 3, 105, 5},
        {"bass bar 4 at 6", 2, 70, 43, 2, 96, 9},
        {"bass bar 15", 2, 240, 28, 13, 115, 8},
        {"piano bar 8 low", 0, 128, 59, 5, 88, 8},
        {"piano bar 8 mid", 0, 128, 62, 5, 91, 12},
        {"piano bar 8 high", 0, 128, 67, 5, 94, 16},
        {"kick bar 1 step 6", 3, 22, 0, 1, 109, 3},
        {"kick bar 1 step 8", 3, 24, 0, 1, 119, 1},
        {"open hat bar 1", 3, 30, 5, 1, 54, 1},
        {"hat bar 0 step 2", 3, 2, 2, 1, 57, 4},
        {"hat bar 0 step 4", 3, 4, 2, 1, 85, 1},
        {"ride bar 9 step 4", 3, 148, 8, 1, 82, 3},
        {"snare bar 2 step 4", 3, 36, 1, 1, 112, 12},
        {"snare bar 2 step 12", 3, 44, 1, 1, 116, 11},
        {"ghost bar 5", 3, 87, 1, 1, 37, 13},
        {"fill bar 7 tom 13", 3, 125, 6, 1, 83, 8},
        {"bar 14 pedal hat", 3, 233, 10, 1, 78, 0},
        {"crash bar 15", 3, 240, 4, 1, 115, 3},
    });
}

TEST(ClassicalDemo, NotesFollowTheArrangementRules) {
    // In the labels k counts eighth notes, two steps each: bar 3 k5 is 3 * 16 + 5 * 2 = 58. The
    // notes of bar 15 lag by more than 100 ms, much later than those of the other bars listed.
    expectNotes(classical(), {
        {"arp bar 3 k5", 0, 58, 55, 3, 44, 9},
        {"arp bar 14 k3", 0, 230, 52, 3, 38, 26},
        {"melody bar 0 at 8", 0, 8, 77, 3, 96, 21},
        {"melody bar 3 at 8", 0, 56, 73, 4, 76, 26},
        {"melody bar 15", 0, 240, 74, 13, 67, 149},
        {"violin bar 4 at 8", 9, 72, 77, 3, 89, 10},
        {"violin bar 3 at 14", 9, 62, 64, 2, 51, 29},
        {"violin bar 15", 9, 240, 66, 11, 51, 112},
        {"cello bar 1 at 8", 11, 24, 45, 4, 53, 20},
        {"cello bar 15", 11, 240, 50, 12, 57, 122},
    });
}

TEST(CanonDemo, NotesFollowTheArrangementRules) {
    // F counts 8 steps and J counts 2 within a block, so block 9 F7 J2 is 9 * 64 + 7 * 8 + 2 * 2 =
    // 636.
    expectNotes(canon(), {
        {"cello block 0", 11, 0, 50, 7, 71, 8},
        {"cello block 4 F1", 11, 264, 45, 5, 61, 11},
        {"cello block 9 F6", 11, 624, 43, 7, 60, 6},
        {"violin block 1 i1", 9, 72, 76, 8, 83, 12},
        {"violin block 6 G", 9, 416, 71, 4, 67, 15},
        {"viola block 2 i0", 10, 128, 66, 8, 75, 21},
        {"viola block 4 raised", 10, 292, 50, 4, 58, 16},
        {"guitar block 4 i3", 1, 280, 61, 7, 105, 9},
        {"piano block 4 low", 0, 256, 57, 5, 61, 11},
        {"piano block 4 mid", 0, 256, 62, 5, 62, 17},
        {"piano block 4 high", 0, 256, 66, 5, 60, 20},
        {"piano block 0 J0", 0, 0, 57, 6, 78, 7},
        {"piano block 0 J1", 0, 2, 62, 4, 67, 6},
        {"piano block 9 F7 J2", 0, 636, 64, 2, 49, 49},
        {"stab block 5 low", 1, 320, 50, 6, 98, 6},
        {"stab block 5 high", 1, 320, 57, 6, 88, 13},
        {"stab block 8 at 6", 1, 518, 50, 1, 94, 2},
        {"closing piano 66", 0, 656, 66, 10, 50, 39},
    });
}

TEST(StarsDemo, SettingsAndResourceLines) {
    TempFolder folder;
    // Only the temporary folder is searched, so the first call finds no Stars.csv and the shipped
    // one cannot slip in. The song must then still have its settings, with no notes and no
    // exception.
    const engine::Resources here({folder.path()});

    const Song none = demo(true, here);
    EXPECT_TRUE(none.events.empty());
    EXPECT_EQ(none.title, "星河");
    EXPECT_EQ(none.genre, Genre::classical);
    EXPECT_EQ(none.bpm, 96);
    EXPECT_EQ(none.rig, GuitarRig::nylon());
    EXPECT_EQ(none.reverb, Song().reverb);
    EXPECT_EQ(none.chords, (std::vector<std::string>{"D", "Bm", "G", "A", "D", "Bm", "G", "A", "Bm", "G", "A", "D"}));
    EXPECT_EQ(none.markers, (std::vector<std::int64_t>{0, 4, 8}));
    EXPECT_EQ(none.sections, (std::vector<std::string>{"拨弦", "对话", "合奏"}));
    EXPECT_EQ(none.extraTracks, (std::vector<std::int64_t>{5, 6, 7, 8, 9, 11, 13, 17, 21}));

    // A line counts when exactly four integers remain: track, pitch, step and length. The fifth
    // line loses its blank field and the x and leaves 0, 62, 4, 8. In the sixth the space before
    // 70 spoils that number, so only three remain and the line is skipped; the one with five
    // numbers is skipped too. The last line counts without a newline.
    writeAll(folder.file("Stars.csv"),
             "1,60,0,4\n"
             "\n"
             "1,60,0\n"
             "a,b,c,d\n"
             "0,62,,4,x,8\n"
             "9, 70,0,4\n"
             "+9,-1,16,2\n"
             "9,70,0,4,5\n"
             "11,50,32,8");
    const Song song = demo(true, here);
    ASSERT_EQ(song.events.size(), 4u);
    const Note& guitar = song.events[0];
    EXPECT_EQ(guitar.t, 1);
    EXPECT_EQ(guitar.n, 60);
    EXPECT_EQ(guitar.s, 0);
    EXPECT_EQ(guitar.d, 4);
    // The file has no velocity column: track 0 gets 75 and the other tracks 94.
    EXPECT_EQ(guitar.v, 94);
    EXPECT_EQ(guitar.lag, 0);
    EXPECT_FALSE(guitar.string || guitar.fret || guitar.sourceOffset);
    const Note& piano = song.events[1];  // empty and non-integer fields are dropped
    EXPECT_EQ(piano.t, 0);
    EXPECT_EQ(piano.n, 62);
    EXPECT_EQ(piano.s, 4);
    EXPECT_EQ(piano.d, 8);
    EXPECT_EQ(piano.v, 75);
    EXPECT_EQ(song.events[2].t, 9);  // signs are read; the values are taken as they are
    EXPECT_EQ(song.events[2].n, -1);
    EXPECT_EQ(song.events[3].t, 11);
    EXPECT_NE(song.events[0].id, song.events[3].id);

    // Text that is not UTF-8 is unreadable.
    writeAll(folder.file("Stars.csv"), "1,60,0,4\n\xff\xfe\n");
    // The first line is valid by itself, yet no note appears, so bad bytes reject the whole text
    // and not just their line. It also shows that the file is read again on each call.
    EXPECT_TRUE(demo(true, here).events.empty());
}

TEST(StarsDemo, TheShippedResourceIsFound) {
    // Uses the program's own search path, so this fails when the resource has not been put where
    // the program looks for it.
    const auto path = engine::Resources::main().find("Stars", "csv");
    ASSERT_TRUE(path.has_value());
    const Song song = demo(true);
    EXPECT_FALSE(song.events.empty());
    for (const Note& note : song.events) EXPECT_EQ(note.v, note.t == 0 ? 75 : 94);
}

}  // namespace
}  // namespace quillmar::stage
