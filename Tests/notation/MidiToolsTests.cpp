// The writer's files read by other programs, and files written by other programs read by the reader.
#include <gtest/gtest.h>

#include <cmath>

#include "core/Catalogue.h"
#include "core/Json.h"
#include "document/BeatClock3.h"
#include "notation/Exchange3.h"
#include "support/Tools.h"

namespace quillmar::notation {
namespace {

using document::Bar3;
using document::KeySignature3;
using document::Knot3;
using document::Opus;
using document::Part3;
using document::Tone3;
using quillmar::testing::mustRun;
using quillmar::testing::runTool;
using quillmar::testing::TempFolder;

const std::string summaryScript = std::string(QUILLMAR_FIXTURES) + "/smf/summary.py";

// mido's summary of a file (see the script); its text outlives the parsed document that points into it.
struct Summary {
    std::string text;
    json::Value root;
    // Callers keep the Summary in a local variable for as long as they use the value returned
    // here.
    json::In in() const { return json::In(root); }
};

Summary summary(const std::string& path) {
    // The text goes into s before it is parsed, so the parsed values point into the member and not
    // into a temporary string.
    Summary s{mustRun({"/usr/bin/python3", summaryScript, path}), {}};
    s.root = json::parse(s.text);
    return s;
}

Bar3 bar(std::int64_t n, std::int64_t d, double bpm, double endBPM, std::string label = {},
         std::optional<KeySignature3> key = {}) {
    Bar3 b;
    b.n = n;
    b.d = d;
    b.bpm = bpm;
    b.endBPM = endBPM;
    b.label = std::move(label);
    b.keySignature = std::move(key);
    return b;
}

// Velocity is left at the default of Tone3, unlike the pitch and times.
Tone3 note(std::int64_t pitch, double start, double duration) {
    Tone3 t;
    t.id = Uuid::make();
    t.pitch = pitch;
    t.start = start;
    t.duration = duration;
    return t;
}

// A ramp, 6/8, 3/4 and back to 4/4, labels and keys, 17 melodic parts and 2 kits, every lane, the
// shortest note and a note ending at the song end.
Opus feature() {
    Opus o;
    o.title = "Feature";
    o.bars = std::vector<Bar3>{bar(4, 4, 60, 120, "Intro", KeySignature3{1, "major"}), bar(6, 8, 120, 120),
                               bar(3, 4, 100, 100, "B", KeySignature3{-2, "minor"}), bar(4, 4, 100, 100)};
    // Lengths are in quarter beats: 6/8 is 6 * 4 / 8 = 3, so the song ends at beat 14.
    const double end = 4 + 3 + 3 + 4;
    std::vector<Part3> parts;
    for (int i = 0; i < 17; ++i) {
        Part3 p;
        p.id = Uuid::make();
        p.name = "Part " + std::to_string(i + 1);
        // Instruments cycle through 0, 9 and 13, so neighbouring parts differ.
        p.instrument = i % 3 == 0 ? 0 : (i % 3 == 1 ? 9 : 13);
        p.notes = std::vector<Tone3>{note(72, i * 0.5, 1), note(76, 8, 2)};
        parts.push_back(p);
    }
    // This reference points into parts and must not be used once the kits are pushed below, as the
    // vector may then move its elements.
    auto& lead = parts[0];
    // The first note is a quarter of a tick at 960 ticks per beat and has to be written as one
    // whole tick. The last starts at beat 13 and ends at 14, the song end.
    lead.notes = std::vector<Tone3>{note(60, 0, 1.0 / 3840), note(64, 1, 3), note(67, end - 1, 1)};
    // The knots mix hold, linear and smooth shapes. Pitch +2 is an edge case: at the reader's
    // scale of 4,096 steps for 1, it would lie 8,192 above the centre, one step more than 14 bits
    // can hold.
    lead.curves = document::Curves3{
        {"pan", {Knot3{0, -1, "hold"}, Knot3{1, 0, "linear"}, Knot3{2, 1, "smooth"}}},
        {"sustain", {Knot3{0, 0.4, "hold"}, Knot3{4, 1, "hold"}}},
        {"pitch", {Knot3{0, 2, "hold"}, Knot3{2, -2, "hold"}, Knot3{3, 0, "hold"}}},
        {"volume", {Knot3{0, 0.5, "hold"}}},
        {"expression", {Knot3{0, 1, "hold"}}},
        {"sendA", {Knot3{0, 0.3, "hold"}}},
        {"sendB", {Knot3{0, 0.1, "hold"}}}};
    for (int k = 0; k < 2; ++k) {
        Part3 kit;
        kit.id = Uuid::make();
        kit.name = "Kit " + std::to_string(k + 1);
        kit.instrument = 3;
        std::vector<Tone3> hits;
        for (int i = 0; i < 8; ++i) hits.push_back(note(i % 11, i * 0.5, 0.25));
        kit.notes = hits;
        parts.push_back(kit);
    }
    o.parts = parts;
    return o;
}

// The writer gives each part its own track after the conductor: 1 + 17 + 2 = 20. Track 18 is thus
// the first kit, with eight hits on channel 9, counted from 0.
TEST(MidiTools, ExportsReadByMidoAndMidicsv) {
    TempFolder folder;
    const Opus project = feature();
    const std::string path = folder.file("feature.mid");
    testing::writeAll(path, Exchange3::midi(project).view());
    const Summary read = summary(path);
    const json::In s = read.in();
    EXPECT_EQ(s["type"].integer(), 1);
    EXPECT_EQ(s["division"].integer(), 960);
    EXPECT_TRUE(s["dataBelow128"].boolean());
    ASSERT_EQ(s["tracks"].size(), 20u);
    EXPECT_EQ(s["names"][0].text(), "Feature");
    EXPECT_EQ(s["names"][1].text(), "Part 1");
    EXPECT_EQ(s["tracks"][18]["9"].size(), 8u);
    // Each note in the summary is a list of key, start and length, the last two in beats. The 1 /
    // 960 below is the lead's very short note stretched to one tick.
    EXPECT_EQ(s["tracks"][1]["0"][0][0].integer(), 60);
    EXPECT_EQ(s["tracks"][1]["0"][0][1].number(), 0);
    EXPECT_EQ(s["tracks"][1]["0"][0][2].number(), 1.0 / 960);
    EXPECT_EQ(s["meters"].size(), 4u);

    // The whole table is compared, so any change to feature() or to the events written also needs
    // a new feature.csv.
    const std::string csv = mustRun({"midicsv", path});
    const std::string expected = testing::readAll(std::string(QUILLMAR_FIXTURES) + "/smf/feature.csv");
    EXPECT_EQ(csv, expected) << "midicsv's table of the feature project changed";
}

TEST(MidiTools, FluidsynthRendersTheExport) {
    TempFolder folder;
    const Opus project = feature();
    testing::writeAll(folder.file("feature.mid"), Exchange3::midi(project).view());
    const std::string wav = folder.file("feature.wav");
    mustRun({"fluidsynth", "-ni", "-g", "1.0", "-F", wav, "-r", "44100", "/usr/share/sounds/sf2/FluidR3_GM.sf2",
             folder.file("feature.mid")});
    // The stat effect of sox prints its figures to standard error, which is why err is searched
    // and not the normal output.
    const auto stat = runTool({"sox", wav, "-n", "stat"});
    ASSERT_TRUE(stat.started) << stat.err;
    // Finds the label and converts the number after the next colon. Labels must match sox's own
    // spacing, including the run of blanks inside "RMS     amplitude".
    const auto field = [&](const std::string& name) {
        const auto at = stat.err.find(name);
        EXPECT_NE(at, std::string::npos) << stat.err;
        return std::stod(stat.err.substr(stat.err.find(':', at) + 1));
    };
    // The last entry of the beat clock's times serves as the song's length in seconds, so the
    // tempo ramp is taken into account. The rendering may be longer, as notes fade out, but not
    // shorter.
    const double seconds = document::BeatClock3(*project.bars).times().back();
    const double length = field("Length (seconds)");
    EXPECT_GE(length, seconds);
    EXPECT_LE(length, seconds + 4.0) << "more than a release tail after the song";
    EXPECT_GT(field("RMS     amplitude"), 0.001);

    // The kits alone still sound: the drum channel is not silent.
    Opus kits = project;
    auto parts = *kits.parts;
    // The 17 melodic parts come first in feature(), so what remains are the two kits. This count
    // must follow any change there.
    parts.erase(parts.begin(), parts.begin() + 17);
    kits.parts = parts;
    testing::writeAll(folder.file("kits.mid"), Exchange3::midi(kits).view());
    mustRun({"fluidsynth", "-ni", "-g", "1.0", "-F", folder.file("kits.wav"), "-r", "44100",
             "/usr/share/sounds/sf2/FluidR3_GM.sf2", folder.file("kits.mid")});
    const auto kitStat = runTool({"sox", folder.file("kits.wav"), "-n", "stat"});
    const auto at = kitStat.err.find("RMS     amplitude");
    ASSERT_NE(at, std::string::npos) << kitStat.err;
    EXPECT_GT(std::stod(kitStat.err.substr(kitStat.err.find(':', at) + 1)), 0.001);
}

// The reader agrees with mido on a file: notes per track and channel in beats (after the reader's
// shortest length and octave folding), the title and the first meter and tempo.
void expectAgreement(const std::string& path) {
    SCOPED_TRACE(path);
    const std::string bytes = testing::readAll(path);
    const Opus opus = Exchange3::readMIDI(Bytes(bytes));
    const Summary read = summary(path);
    const json::In s = read.in();
    const auto division = static_cast<double>(s["division"].integer());
    // Runs on across tracks, because the reader lists parts track by track and by channel within a
    // track. One part too many or too few shifts all later comparisons, and the check after the
    // loop catches parts left over.
    std::size_t partIndex = 0;
    for (std::size_t t = 0; t < s["tracks"].size(); ++t) {
        // Channels in ascending number, as the reader adds a track's parts.
        std::vector<std::pair<int, json::In>> channels;
        s["tracks"][t].members([&](std::string_view channel, json::In notes) {
            channels.emplace_back(std::stoi(std::string(channel)), notes);
        });
        // The channel names are text, and in text order "10" would come before "9", so they are
        // converted to numbers before sorting.
        std::sort(channels.begin(), channels.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [channel, notes] : channels) {
            ASSERT_LT(partIndex, opus.parts->size());
            const Part3& part = (*opus.parts)[partIndex++];
            ASSERT_EQ(part.notes->size(), notes.size()) << "track " << t << " channel " << channel;
            // Channels count from 0 here, so this is the one that part names show as 10.
            const bool kit = channel == 9;
            EXPECT_EQ(part.instrument == 3, kit);
            for (std::size_t i = 0; i < notes.size(); ++i) {
                const auto& tone = (*part.notes)[i];
                // The file's key is converted as the reader does it: drum keys become a pad index,
                // others move by octaves until they fall within the instrument's range.
                std::int64_t key = notes[i][0].integer();
                if (kit) {
                    key = Exchange3::drumIndex(key);
                } else {
                    while (key < low()[std::size_t(part.instrument)]) key += 12;
                    while (key > high()[std::size_t(part.instrument)]) key -= 12;
                }
                EXPECT_EQ(tone.pitch, key) << i;
                EXPECT_NEAR(tone.start, notes[i][1].number(), 1e-9) << i;
                // A note whose on and off share a tick has length 0 in mido's summary, while the
                // reader gives it one tick, 1 / division.
                EXPECT_NEAR(tone.duration, std::max(notes[i][2].number(), 1.0 / division), 1e-9) << i;
            }
        }
    }
    EXPECT_EQ(partIndex, opus.parts->size());
    if (!s["names"][0].text().empty()) { EXPECT_EQ(opus.title, s["names"][0].text()); }
    // The last entry at tick 0 is the one in force at the start.
    std::optional<double> tempo;
    // Entries come in order of tick, so the loop stops at the first later one and the last
    // assignment wins.
    for (std::size_t i = 0; i < s["tempos"].size() && s["tempos"][i][0].integer() == 0; ++i)
        tempo = 60e6 / s["tempos"][i][1].number();
    // Microseconds become BPM rounded to a thousandth and held between 20 and 320. For example,
    // 666,667 gives 89.99996, which rounds to 90.
    if (tempo) { EXPECT_NEAR(opus.bars->front().bpm, std::clamp(std::round(*tempo * 1000) / 1000, 20.0, 320.0), 1e-9); }
    for (std::size_t i = 0; i < s["meters"].size() && s["meters"][i][0].integer() == 0; ++i) {
        // With several meters at tick 0 only the last is compared; the earlier ones are overridden
        // before the first bar starts.
        if (i + 1 < s["meters"].size() && s["meters"][i + 1][0].integer() == 0) continue;
        EXPECT_EQ(opus.bars->front().n, s["meters"][i][1].integer());
        EXPECT_EQ(opus.bars->front().d, s["meters"][i][2].integer());
    }
}

// Tables for csvmidi: a conductor track and one of notes with the reader's edge cases.
const char* const table = R"(0, 0, Header, 1, 2, 480
1, 0, Start_track
1, 0, Title_t, "Tables"
1, 0, Time_signature, 4, 2, 24, 8
1, 0, Tempo, 500000
1, 2880, Tempo, 666667
1, 3840, Marker_t, "Bar 3"
1, 4800, Time_signature, 3, 2, 24, 8
1, 9600, End_track
2, 0, Start_track
2, 0, Title_t, "Lead"
2, 0, Program_c, 0, 40
2, 0, Note_on_c, 0, 60, 100
2, 0, Note_off_c, 0, 60, 0
2, 0, Control_c, 0, 7, 10
2, 0, Control_c, 0, 7, 100
2, 480, Note_on_c, 0, 62, 90
2, 600, Note_on_c, 0, 62, 80
2, 900, Note_off_c, 0, 62, 0
2, 960, Control_c, 0, 10, 20
2, 960, Note_on_c, 0, 62, 0
2, 1000, Note_on_c, 0, 64, 70
2, 1000, Note_on_c, 9, 36, 70
2, 1100, Note_off_c, 9, 36, 0
2, 2000, Note_on_c, 0, 10, 70
2, 2400, Note_off_c, 0, 10, 0
2, 5000, End_track
0, 0, End_of_file
)";

// At 480 ticks per beat the table's tempo change falls at beat 6, inside bar 2, the marker at beat
// 8, the start of bar 3, and the 3/4 at beat 10, so it applies from bar 4. Key 62 overlaps itself:
// the first note runs from 480 to 900, the second from 600 to 960, closed by velocity 0. Key 64 is
// never closed and lasts until tick 5000.
TEST(MidiTools, ReadsCsvmidiTables) {
    TempFolder folder;
    testing::writeAll(folder.file("table.csv"), table);
    for (const bool plain : {false, true}) {
        const std::string path = folder.file(plain ? "plain.mid" : "running.mid");
        std::vector<std::string> argv{"csvmidi"};
        // By default csvmidi writes running status; -x makes it repeat each status byte. Both
        // files must read to the same project.
        if (plain) argv.push_back("-x");
        argv.insert(argv.end(), {folder.file("table.csv"), path});
        mustRun(argv);
        expectAgreement(path);
        const Opus opus = Exchange3::readMIDI(Bytes(testing::readAll(path)));
        EXPECT_EQ(opus.title, "Tables");
        ASSERT_EQ(opus.parts->size(), 2u);
        EXPECT_EQ((*opus.parts)[0].name, "Lead · 1");
        EXPECT_EQ((*opus.parts)[0].instrument, 9);
        // Two volume events share tick 0 and only the later value, 100, stays. The pan event comes
        // at beat 2, so its lane opens with an added knot of 0.
        EXPECT_EQ((*opus.parts)[0].curves->at("volume"), (std::vector<Knot3>{{0, 100.0 / 127, "hold"}}));
        EXPECT_EQ((*opus.parts)[0].curves->at("pan").front(), (Knot3{0, 0, "hold"}));
        const auto& bars = *opus.bars;
        ASSERT_GE(bars.size(), 4u);
        EXPECT_EQ(bars[1].endBPM, 90);
        EXPECT_EQ(bars[2].label, "Bar 3");
        EXPECT_EQ(bars[2].n, 4);
        EXPECT_EQ(bars[3].n, 3);
    }
    // Format 0: the same notes in one track.
    testing::writeAll(folder.file("zero.csv"), R"(0, 0, Header, 0, 1, 96
1, 0, Start_track
1, 0, Note_on_c, 3, 50, 100
1, 96, Note_on_c, 3, 52, 100
1, 192, Note_off_c, 3, 50, 0
1, 300, End_track
0, 0, End_of_file
)");
    // Key 52 is never switched off, so it lasts from tick 96 to the track end at 300, which is 204
    // / 96 = 2.125 beats.
    mustRun({"csvmidi", folder.file("zero.csv"), folder.file("zero.mid")});
    expectAgreement(folder.file("zero.mid"));
}

TEST(MidiTools, ReadsAbc2midiTunes) {
    TempFolder folder;
    int read = 0;
    // The iterator throws if this folder does not exist, so the test needs the abcmidi examples
    // installed.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/doc/abcmidi/examples")) {
        if (entry.path().extension() != ".abc") continue;
        const std::string stem = entry.path().stem().string();
        const auto made = runTool({"abc2midi", entry.path().string(), "-o", folder.file(stem + ".mid")});
        // Whether a tune was converted is judged by the output file alone, not by the tool's
        // result. Tunes without one are skipped.
        if (!std::filesystem::exists(folder.file(stem + ".mid"))) continue;
        try {
            expectAgreement(folder.file(stem + ".mid"));
            ++read;
        } catch (const ExchangeError3& e) {
            // A tune may break a documented limit; anything else is a fault.
            ADD_FAILURE() << stem << ": " << e.message();
        }
        (void)made;
    }
    // Guards against a run in which nearly all tunes were skipped and hardly anything was
    // compared.
    EXPECT_GE(read, 5);
}

}  // namespace
}  // namespace quillmar::notation
