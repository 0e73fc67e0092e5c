#include <gtest/gtest.h>

#include <iostream>
#include <set>

#include "../notation/Scores.h"
#include "../notation/Smf.h"
#include "Readers.h"
#include "core/Files3.h"
#include "engine/Resources.h"
#include "scripts/OpusDemo.h"
#include "stage/DemoSongs.h"
#include "stage/SongJson.h"

namespace quillmar::notation::readers {
namespace {

using namespace notation::testing;

constexpr double tick = 1.0 / 960.0;

// Lengths that are no single written value, each after a rest that is none either.
document::Opus lengths() {
    std::vector<document::Tone3> melody{tone(60, 0, 1.25),   tone(62, 1.25, 1.75), tone(64, 3, 2.5),
                                        tone(65, 6, 0.4375), tone(67, 6.5, 311 * tick), tone(69, 7.5, 0.75)};
    for (int i = 0; i < 5; ++i) melody.push_back(tone(72 + i, 8 + i * 0.2, 0.2));  // a quintuplet
    for (int i = 0; i < 7; ++i) melody.push_back(tone(60 + i, 9 + i * 0.25, 0.25));  // the 7/16 bar
    melody.push_back(tone(48, 12.75, 1.75));
    return score({bar(), bar(), bar(7, 16), bar(2, 4, 90), bar(4, 4, 100)}, {track("melody", 0, melody)});
}

// One tick, prime tick counts, and a note thousands of beats long.
document::Opus oddTicks() {
    std::vector<document::Tone3> notes{tone(60, 0, tick), tone(62, 1, 7 * tick), tone(64, 2, 13 * tick),
                                       tone(65, 3, 97 * tick), tone(67, 4 + 3 * tick, 977 * tick),
                                       tone(69, 6 + 41 * tick, 1913 * tick)};
    notes.push_back(tone(36, 0, 2000));
    return score(std::vector<document::Bar3>(501, bar(4, 4, 200)), {track("odd", 0, notes)});
}

// One pitch sounding twice at once: a drone under repeated notes, a doubled chord note, and two
// overlapping notes over a barline.
document::Opus samePitch() {
    return score({bar(), bar(), bar(), bar()},
                 {track("organ", 0,
                        {tone(60, 0, 16), tone(60, 1, 1), tone(60, 3, 1), tone(60, 5, 2.5), tone(64, 8, 1), tone(64, 8, 1),
                         tone(67, 8, 1), tone(67, 10, 4), tone(67, 11, 4), tone(67, 12.5, 0.5)})});
}

// A kit whose every pad rings over a barline.
document::Opus tiedKit() {
    std::vector<document::Tone3> hits;
    for (int pad = 0; pad < 11; ++pad) hits.push_back(tone(pad, 2 + pad * 0.125, 4));
    return score({bar(), bar(), bar()}, {track("kit", 3, hits), track("bass", 2, {tone(40, 0, 12)})});
}

// A dense accompaniment as a player records it: eight lines at once, each note held a little into the
// next and onsets a few ticks off the beat, every line on pitches of its own.
document::Opus dense(std::uint32_t seed) {
    std::uint32_t state = seed;
    const auto next = [&](std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % n);
    };
    std::vector<document::Tone3> notes;
    for (int line = 0; line < 8; ++line) {
        double at = next(4) * 0.25;
        int step = 0;
        while (at < 31) {
            const double length = (1 + next(8)) * 0.25;
            const double start = at + next(3) * 20 * tick;
            step = (step + 1 + next(2)) % 3;
            notes.push_back(tone(40 + 3 * line + step, start, std::min(length + (1 + next(6)) * 20 * tick, 32 - start)));
            at += length;
        }
    }
    return score(std::vector<document::Bar3>(8, bar()), {track("accompaniment", 0, notes)});
}

// The voice numbers of each part of a MusicXML text.
std::vector<std::set<std::string>> voiceNumbers(const std::string& text) {
    std::vector<std::set<std::string>> result;
    for (std::size_t at = text.find("<part id="); at != std::string::npos; at = text.find("<part id=", at + 1)) {
        const std::size_t end = text.find("</part>", at);
        result.emplace_back();
        for (std::size_t v = text.find("<voice>", at); v < end; v = text.find("<voice>", v + 1))
            result.back().insert(text.substr(v + 7, text.find('<', v + 7) - v - 7));
    }
    return result;
}

// For the record, over the dense cases of one test: the project's attacks, the notes we write of them,
// those MuseScore keeps (its own MusicXML of what it read), and the files musicxml2ly refuses. Printed
// when the test ends; every attack is written.
struct Tally {
    std::string what;
    std::size_t attacks = 0, written = 0, kept = 0, lilyFailures = 0;

    void add(Readers& readers, const std::string& name, const document::Opus& opus) {
        attacks += static_cast<std::size_t>(opus.noteCount());
        const std::string text(Exchange3::xml(opus).view());
        for (const auto& numbers : voiceNumbers(text)) EXPECT_LE(numbers.size(), 4u) << name;
        written += static_cast<std::size_t>(Exchange3::readXML(text).noteCount());
        kept += static_cast<std::size_t>(
            Exchange3::readXML(readAll(readers.folder.file(name + ".again.musicxml"))).noteCount());
        if (runTool({"musicxml2ly", "--output=" + readers.folder.file(name + ".count.ly"), readers.folder.file(name + ".musicxml")})
                .status != 0)
            ++lilyFailures;
    }

    ~Tally() {
        std::cout << what << ": " << attacks << " attacks, " << written << " notes written, " << kept << " kept by MuseScore, "
                  << lilyFailures << " musicxml2ly failures\n";
        EXPECT_EQ(written, attacks);
        EXPECT_EQ(kept, written);
        EXPECT_EQ(lilyFailures, 0u);
    }
};

TEST(ExportsReadBack, DenseAccompanimentsKeepFourVoices) {
    Readers readers;
    Tally tally{"dense"};
    for (std::uint32_t seed = 1; seed <= 4; ++seed) {
        const document::Opus opus = dense(seed);
        const std::string name = "dense" + std::to_string(seed);
        readers.check(name, opus);
        tally.add(readers, name, opus);
    }
}

// The same accompaniment as a MIDI file another program wrote: it opens, so it exports.
TEST(ExportsReadBack, ADenseMidiFileThatOpensExports) {
    Readers readers;
    document::Opus opus = dense(7);
    // Every line doubled a few ticks later, as two hands on one pitch: the same pitch sounds many times at once.
    std::vector<document::Tone3> doubled = *(*opus.parts)[0].notes;
    for (const auto& n : *(*opus.parts)[0].notes) doubled.push_back(tone(n.pitch, n.start + 3 * tick, std::min(n.duration, 32 - n.start - 3 * tick)));
    opus.parts.edit()[0].notes = doubled;
    const auto opened = Exchange3::readMIDI(Exchange3::midi(opus));
    ASSERT_GT(opened.noteCount(), 200);
    readers.check("dense-midi", opened);
    Tally{"dense MIDI file"}.add(readers, "dense-midi", opened);
}

std::size_t occurrences(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// A ramp over four bars between two steady ones: MuseScore shows a mark where the tempo starts, where the
// ramp starts and where it ends, and plays the ramp in steps.
TEST(ExportsReadBack, ATempoRampShowsOneMarkAndPlaysAsARamp) {
    Readers readers;
    std::vector<document::Tone3> melody;
    for (int i = 0; i < 48; ++i) melody.push_back(tone(60 + i % 12, i * 0.5, 0.5));
    const auto opus = score({bar(4, 4, 90), bar(4, 4, 90, 105), bar(4, 4, 105, 120), bar(4, 4, 120, 135),
                             bar(4, 4, 135, 150), bar(4, 4, 150)},
                            {track("melody", 0, melody)});
    readers.check("ramp", opus);
    EXPECT_EQ(occurrences(readAll(readers.folder.file("ramp.musicxml")), "<metronome>"), 3u);
    EXPECT_EQ(occurrences(readAll(readers.folder.file("ramp.again.musicxml")), "<metronome"), 3u);
    std::istringstream tempos(mustRun({"/usr/bin/python3", "-c",
                                       "import mido, sys\n"
                                       "for t in mido.MidiFile(sys.argv[1]).tracks:\n"
                                       "  for m in t:\n"
                                       "    if m.type == 'set_tempo': print(mido.tempo2bpm(m.tempo))\n",
                                       readers.folder.file("ramp.mid")}));
    std::vector<double> played;
    for (double bpm = 0; tempos >> bpm;) played.push_back(bpm);
    ASSERT_GE(played.size(), 20u);
    EXPECT_TRUE(std::is_sorted(played.begin(), played.end()));
    EXPECT_NEAR(played.front(), 90, 0.5);
    EXPECT_NEAR(played.back(), 150, 0.5);
    // Our reader gives the ramp back bar by bar.
    const auto back = Exchange3::readXML(readAll(readers.folder.file("ramp.musicxml")));
    ASSERT_EQ(back.bars->size(), opus.bars->size());
    for (std::size_t i = 0; i < opus.bars->size(); ++i) {
        EXPECT_NEAR((*back.bars)[i].bpm, (*opus.bars)[i].bpm, 0.01) << i;
        EXPECT_NEAR((*back.bars)[i].endBPM, (*opus.bars)[i].endBPM, 0.01) << i;
    }
}

// A held note under the same key struck again, over barlines and in ties of their own, and a kit whose
// pads are struck twice a few milliseconds apart.
document::Opus heldUnderRepeated() {
    std::vector<document::Tone3> organ{tone(60, 0, 12)};
    for (double at : {1.0, 3.5, 5.0, 7.5, 9.0}) organ.push_back(tone(60, at, 1));
    organ.push_back(tone(64, 2, 4));
    organ.push_back(tone(64, 3.5, 4));
    organ.push_back(tone(64, 5.5, 2.5));
    std::vector<document::Tone3> kit;
    for (int pad = 0; pad < 11; ++pad) {
        kit.push_back(tone(pad, pad * 0.5, 0.25));
        kit.push_back(tone(pad, pad * 0.5 + 0.01, 0.25));  // 5 ms later at 120 BPM
    }
    kit.push_back(tone(2, 7.75, 1));
    kit.push_back(tone(2, 7.76, 1));
    return score({bar(), bar(), bar()}, {track("organ", 0, organ), track("kit", 3, kit)});
}

TEST(ExportsReadBack, HeldNotesUnderRepeatedOnesAndDoubledHits) {
    Readers readers;
    const auto held = heldUnderRepeated();
    readers.check("held", held);
    // Through our MIDI file and back, and again through our MusicXML: every note and every hit stays.
    const auto opened = Exchange3::readMIDI(Exchange3::midi(held));
    EXPECT_EQ(opened.noteCount(), held.noteCount());
    readers.check("held-midi", opened);
    const auto back = Exchange3::readXML(Exchange3::xml(opened).view());
    EXPECT_EQ(back.noteCount(), opened.noteCount());
}

// The attacks of every track, as the project holds them, as our reader reads its MusicXML back and as
// MuseScore plays that MusicXML (the note-ons of its MIDI file). Printed, and they must all agree.
void everyAttackWritten(Readers& readers, const std::string& name, const document::Opus& opus) {
    readers.check(name, opus);
    const std::string text(Exchange3::xml(opus).view());
    for (const auto& numbers : voiceNumbers(text)) EXPECT_LE(numbers.size(), 4u) << name;
    const auto back = Exchange3::readXML(text);
    std::size_t theirs = 0;
    for (const Played& p : played(readers.folder.file(name + ".mid")))
        if (!p.drum) ++theirs;
    std::cout << name << ": " << opus.noteCount() << " attacks, " << back.noteCount() << " read back, " << theirs
              << " played by MuseScore\n";
    EXPECT_EQ(back.noteCount(), opus.noteCount()) << name;
    EXPECT_EQ(static_cast<std::int64_t>(theirs), opus.noteCount()) << name;
}

// A key struck again while its earlier strokes still sound in every voice ends the earliest of them:
// the new stroke is written, never folded into a sounding one.
TEST(ExportsReadBack, AKeyStruckAgainIsWrittenEveryTime) {
    Readers readers;
    std::vector<document::Tone3> five;
    for (int beat = 0; beat < 5; ++beat) five.push_back(tone(60, beat, 8));
    // The same with a chord, and with strokes between the beats and over a barline.
    std::vector<document::Tone3> chords;
    for (int i = 0; i < 7; ++i)
        for (const std::int64_t pitch : {48, 55, 60, 64}) chords.push_back(tone(pitch, 2.5 + i * 0.75 + (pitch == 60 ? 0.125 : 0), 6));
    everyAttackWritten(readers, "five-strokes", score({bar(), bar(), bar()}, {track("guitar", 1, five)}));
    everyAttackWritten(readers, "restruck-chords", score({bar(), bar(), bar(), bar()}, {track("guitar", 1, chords)}));
}

// Strokes of one key closer together than the shortest value, more of them than four voices hold at once:
// five unisons on one beat, six hands on one key a few ticks apart, and an octave-doubled line folded
// into one octave. Each is written as a note of its own, and MuseScore reads every one of them; it plays
// strokes of one key that close together as one sound.
TEST(ExportsReadBack, UnisonsBeyondFourVoicesAreEachWritten) {
    Readers readers;
    std::vector<document::Tone3> five;
    for (int i = 0; i < 5; ++i) five.push_back(tone(72, 0, 1));
    for (int i = 0; i < 6; ++i) five.push_back(tone(67, 4 + i * 3 * tick, 2));
    std::vector<document::Tone3> folded;
    for (int i = 0; i < 16; ++i)
        for (int octave = 0; octave < 5; ++octave) folded.push_back(tone(60 + i % 7, i * 0.5, 0.5));
    const auto unisons = score({bar(), bar()}, {track("piano", 0, five)});
    const auto octaves = score({bar(), bar()}, {track("flute", 0, folded)});
    for (const auto& [name, opus] : {std::pair{"five-unisons", unisons}, std::pair{"folded-octaves", octaves}}) {
        readers.check(name, opus, true);
        Tally{name}.add(readers, name, opus);
        for (const auto& numbers : voiceNumbers(readAll(readers.folder.file(std::string(name) + ".musicxml"))))
            EXPECT_EQ(numbers.size(), 4u) << name;
    }
}

// A file of another program at 480 ticks a beat and 120 BPM: a tempo track and one track that `start`
// opens, then three-byte events at their ticks.
using Events = std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>>;  // tick, bytes

Bytes oneTrackFile(std::string_view tempoName, Events events, notation::testing::TrackBytes start) {
    using namespace notation::testing;
    std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    TrackBytes track = std::move(start);
    std::int64_t now = 0;
    for (const auto& [at, bytes] : events) {
        track.at(static_cast<std::uint64_t>(at - now), {bytes[0], bytes[1], bytes[2]});
        now = at;
    }
    TrackBytes tempo;
    tempo.meta(0, 0x03, tempoName).at(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}).end();
    const ByteList file = smf(1, 480, {tempo, track.end()});
    return Bytes(std::string(file.begin(), file.end()));
}

// A Latin kit from another program's MIDI file: every one of its percussion keys that the kit has no
// pad of lands on the hi-hat's, so up to seven strokes of one pad share each written position.
Bytes latinKit() {
    using namespace notation::testing;
    Events events;
    constexpr std::uint8_t keys[] = {42, 54, 56, 62, 63, 64, 75, 36, 38};
    for (int step = 0; step < 32; ++step)
        for (const std::uint8_t key : keys) {
            if ((key == 36 && step % 4 != 0) || (key == 38 && step % 8 != 4) || (key == 56 && step % 2 != 0)) continue;
            const std::int64_t at = step * 240;
            events.push_back({at, {0x99, key, 100}});
            events.push_back({at + 120, {0x89, key, 0}});
        }
    return oneTrackFile("Salsa", events, TrackBytes().meta(0, 0x03, "Salsa"));
}

TEST(ExportsReadBack, AKitOfManyKeysOnOnePadKeepsEveryHit) {
    Readers readers;
    const auto opened = Exchange3::readMIDI(latinKit());
    ASSERT_EQ(opened.parts->size(), 1u);
    ASSERT_EQ((*opened.parts)[0].instrument, 3);
    readers.check("latin-kit", opened, true);
    Tally tally{"latin kit"};
    tally.add(readers, "latin-kit", opened);
}

// A strummed accompaniment as a MIDI file from another program: every chord strummed on the beat, down
// and up, a string every 12 ticks, each string ringing on over the next four to six strokes, so that
// every string is struck again while it sounds in every voice.
Bytes strummed() {
    using namespace notation::testing;
    constexpr std::int64_t chords[][6] = {{48, 52, 55, 60, 64, 0},  // C (five strings)
                                          {43, 47, 50, 55, 59, 67},
                                          {45, 52, 57, 60, 64, 0},
                                          {41, 48, 53, 57, 60, 65}};
    Events events;
    for (int bar = 0; bar < 22; ++bar)
        for (int beat = 0; beat < 4; ++beat) {
            const auto& chord = chords[bar % 4];
            const int strings = chord[5] ? 6 : 5;
            for (int s = 0; s < strings; ++s) {
                const int string = beat % 2 ? strings - 1 - s : s;  // up strokes on the off beats
                const std::int64_t at = (bar * 4 + beat) * 480 + s * 12;
                const auto key = static_cast<std::uint8_t>(chord[string]);
                events.push_back({at, {0x90, key, static_cast<std::uint8_t>(beat % 2 ? 70 : 96)}});
                events.push_back({at + 1920 + (bar % 3) * 360, {0x80, key, 0}});
            }
        }
    return oneTrackFile("Strums", events, TrackBytes().meta(0, 0x03, "Strummed guitar").at(0, {0xC0, 25}));
}

TEST(ExportsReadBack, AStrummedMidiFileKeepsEveryAttack) {
    Readers readers;
    const auto opened = Exchange3::readMIDI(strummed());
    ASSERT_EQ(opened.parts->size(), 1u);
    ASSERT_GT(opened.noteCount(), 450);
    everyAttackWritten(readers, "strummed", opened);
}

// Eight lines on five pitches, onsets a few ticks apart: one key is often struck while it is held, in
// another voice or in the same chord's voice over a barline.
document::Opus crowded(std::uint32_t seed) {
    std::uint32_t state = seed;
    const auto next = [&](std::uint32_t n) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % n);
    };
    constexpr std::int64_t chord[] = {48, 52, 55, 60, 64};
    std::vector<document::Tone3> notes;
    for (int line = 0; line < 8; ++line) {
        double at = next(4) * 0.25;
        while (at < 31) {
            const double length = (1 + next(8)) * 0.25;
            const double start = at + next(7) * 3 * tick;
            notes.push_back(tone(chord[next(5)], start, std::min(length + (1 + next(6)) * 20 * tick, 32 - start)));
            at += length;
        }
    }
    return score(std::vector<document::Bar3>(8, bar()), {track("accompaniment", 0, notes)});
}

TEST(ExportsReadBack, KeysStruckWhileHeldKeepTheirTieChains) {
    Readers readers;
    Tally tally{"crowded"};
    for (std::uint32_t seed = 1; seed <= 6; ++seed) {
        const auto opus = crowded(seed);
        const std::string name = "crowded" + std::to_string(seed);
        readers.check(name, opus, true);
        tally.add(readers, name, opus);
    }
}

TEST(ExportsReadBack, TheTableOfLengthsAndOverlaps) {
    Readers readers;
    readers.check("lengths", lengths());
    readers.check("odd", oddTicks());
    readers.check("same", samePitch());
    readers.check("kit", tiedKit());
    readers.check("feature", feature());
}

TEST(ExportsReadBack, WrittenPiecesAreTiedChainsOfWrittenValues) {
    struct Case {
        std::int64_t ticks;
        std::vector<std::int64_t> chain;
    };
    const Case cases[] = {{1200, {960, 240}},   {1680, {1440, 240}}, {2400, {1920, 480}}, {420, {360, 60}},
                          {310, {180, 90, 40}}, {100, {60, 40}},     {130, {90, 40}},     {40, {40}},
                          {30, {}},             {50, {}},            {110, {}},           {3840 * 8, {5760, 5760, 5760, 5760, 5760, 1920}}};
    for (const Case& c : cases) EXPECT_EQ(Exchange3::spelled(c.ticks), c.chain) << c.ticks;
    for (std::int64_t t = 40; t <= 7680; t += Exchange3::writtenGrid) {
        std::int64_t sum = 0;
        for (std::int64_t v : Exchange3::spelled(t)) sum += v;
        EXPECT_EQ(sum, t);
    }
}

// A tune played by abc2midi, which stops every note two ticks early, opened and exported.
TEST(ExportsReadBack, AnAbc2midiFileExportsWithoutSlivers) {
    Readers readers;
    const std::string abc = readers.folder.file("tune.abc");
    writeAll(abc, readAll("/usr/share/doc/abcmidi/examples/coleraine.abc"));
    mustRun({"abc2midi", abc, "-silent", "-o", readers.folder.file("tune.mid")});
    const auto opened = Exchange3::readMIDI(Bytes(readAll(readers.folder.file("tune.mid"))));
    ASSERT_GT(opened.noteCount(), 50);
    readers.check("abc2midi", opened);
}

TEST(ExportsReadBack, TheDemoSongs) {
    Readers readers;
    readers.check("rock", document::Opus::from(stage::rock()));
    readers.check("classical", document::Opus::from(stage::classical()));
    readers.check("canon", document::Opus::from(stage::canon()));
    readers.check("stars", document::Opus::from(stage::demo(true)));
    const auto jade = engine::Resources::main().find("Jade", "json");
    ASSERT_TRUE(jade);
    readers.check("jade", document::Opus::from(stage::read(Files3::read(*jade).view())));
    readers.check("jiangyue", scripts::opus::demo());
}

TEST(ExportsReadBack, LimitsGiveTheBudgetsMessages) {
    const auto message = [](const document::Opus& o) {
        try {
            Exchange3::xml(o);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    // 200 strokes of one key within two beats: four voices hold them all, four strokes in each shortest value.
    std::vector<document::Tone3> stack;
    for (int i = 0; i < 200; ++i) stack.push_back(tone(60, i * 0.01, 2));
    EXPECT_EQ(message(score({bar()}, {track("p", 0, stack)})), "no failure");
    EXPECT_EQ(Exchange3::readXML(Exchange3::xml(score({bar()}, {track("p", 0, stack)})).view()).noteCount(), 200);
    // The longest project there is (512 bars of 9/4 at the fastest tempo): 20,000 notes that stop 7 ticks
    // short, and a kit tied over every barline, pass.
    const std::vector<document::Bar3> longest(512, bar(9, 4, 320));
    std::vector<document::Tone3> notes;
    for (int i = 0; i < 20000; ++i) notes.push_back(tone(40 + i % 40, i * 0.2, 0.2 - 7 * tick));
    std::vector<document::Tone3> kit;
    for (int i = 0; i < 511; ++i)
        for (int pad = 0; pad < 11; ++pad) kit.push_back(tone(pad, i * 9 + 8, 2));
    EXPECT_EQ(message(score(longest, {track("p", 0, notes), track("k", 3, kit)})), "no failure");
    // 460 ticks take three written values: 64,000 such notes go past the budget.
    std::vector<document::Tone3> chains;
    for (int i = 0; i < 8000; ++i)
        for (int c = 0; c < 8; ++c) chains.push_back(tone(40 + c * 5, i * 540 * tick, 460 * tick));
    EXPECT_EQ(message(score(longest, {track("p", 0, chains)})), "跨小节连音过多，请缩小导出范围");
}

// Two kit instruments of another program's file on one pad, tied together in one chord over a barline.
TEST(ExportsReadBack, KitTiesPairByInstrument) {
    const std::string head =
        "<?xml version=\"1.0\"?><score-partwise version=\"4.0\"><part-list><score-part id=\"P1\"><part-name>Drums</part-name>"
        "<score-instrument id=\"P1-I70\"><instrument-name>Cabasa</instrument-name></score-instrument>"
        "<score-instrument id=\"P1-I71\"><instrument-name>Maracas</instrument-name></score-instrument>"
        "<midi-instrument id=\"P1-I70\"><midi-channel>10</midi-channel><midi-unpitched>70</midi-unpitched></midi-instrument>"
        "<midi-instrument id=\"P1-I71\"><midi-channel>10</midi-channel><midi-unpitched>71</midi-unpitched></midi-instrument>"
        "</score-part></part-list><part id=\"P1\">";
    const auto hit = [](const char* id, const char* step, int beats, bool chord, bool stop, bool start) {
        std::string out = "<note>";
        if (chord) out += "<chord/>";
        out += std::string("<unpitched><display-step>") + step + "</display-step><display-octave>5</display-octave></unpitched>";
        out += "<duration>" + std::to_string(beats) + "</duration>";
        if (stop) out += "<tie type=\"stop\"/>";
        if (start) out += "<tie type=\"start\"/>";
        out += std::string("<instrument id=\"") + id + "\"/><voice>1</voice></note>";
        return out;
    };
    const std::string xml = head + "<measure number=\"1\"><attributes><divisions>1</divisions><time><beats>4</beats>"
                                   "<beat-type>4</beat-type></time></attributes>" +
                            hit("P1-I70", "E", 4, false, false, true) + hit("P1-I71", "G", 4, true, false, true) +
                            "</measure><measure number=\"2\">" + hit("P1-I70", "E", 1, false, true, false) +
                            hit("P1-I71", "G", 1, true, true, false) + "<forward><duration>3</duration></forward>" +
                            "</measure></part></score-partwise>";
    const auto o = Exchange3::readXML(xml);
    ASSERT_EQ(o.parts->size(), 1u);
    const auto& notes = *(*o.parts)[0].notes;
    ASSERT_EQ(notes.size(), 2u);
    for (const auto& n : notes) {
        EXPECT_EQ(n.start, 0);
        EXPECT_EQ(n.duration, 5);
    }
}

}  // namespace
}  // namespace quillmar::notation::readers
