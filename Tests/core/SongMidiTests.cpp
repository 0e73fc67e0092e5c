/*
 * Checks the MIDI file made by midi(song), mostly through outside programs rather than the
 * project's own reader. The usual path saves the file in a temporary folder, has midicsv turn it
 * into text, parses that into records and narrows them with ofType and notes before comparing. One
 * test compares raw bytes instead, and the last renders the song with fluidsynth and measures the
 * sound with sox. A missing program fails the tests that use it; they are not skipped.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Exchange3.h"
#include "core/SongMidi.h"
#include "support/Tools.h"

using namespace quillmar;

namespace {

using Scratch = quillmar::testing::TempFolder;

// A file that cannot be opened gives an empty string, not an error, so callers have to check for
// content; readBack does so by refusing an empty record list.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream closes on return, which flushes it, so the file is complete before a tool is started
// on it.
void save(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.view().data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs a tool from PATH with an argument vector (no shell); its output and errors go to `log`. Returns
// the exit status, or -1 when it could not start or did not exit normally.
int run(const std::vector<std::string>& argv, const std::string& log) {
    const quillmar::testing::ToolRun result = quillmar::testing::runTool(argv);
    // Written whatever the status, so a failing check can quote the tool's own words from the log.
    quillmar::testing::writeAll(log, result.output());
    return result.status;
}

// One line of midicsv: track, tick, record type, then the remaining fields (quotes removed).
struct Record {
    int track = 0;
    long tick = 0;
    std::string type;
    std::vector<std::string> fields;
    // Throws when the field is missing or is not a number, which ends the test as failed instead
    // of comparing a made-up value.
    long number(std::size_t i) const { return std::stol(fields.at(i)); }
};

// Walks each line one character at a time, since a quoted title or marker may itself contain
// commas. For example `2, 0, Note_on_c, 0, 60, 90` becomes track 2, tick 0, type Note_on_c and the
// fields "0", "60", "90".
std::vector<Record> parseCsv(const std::string& text) {
    std::vector<Record> records;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        std::vector<std::string> cells;
        std::string cell;
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (quoted) {
                // Inside quotes a doubled quote stands for one literal quote; the extra step skips
                // the second, which would otherwise close the cell.
                if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    cell += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                cells.push_back(cell);
                cell.clear();
                // Skips the single space after a comma, so that types and fields compare equal
                // without trimming.
                if (i + 1 < line.size() && line[i + 1] == ' ') ++i;
            } else {
                cell += c;
            }
        }
        // The last cell has no comma after it to store it.
        cells.push_back(cell);
        // Track, tick and type are read without further checks below, so shorter lines must be
        // dropped here. A line with exactly three cells is kept, with no fields.
        if (cells.size() < 3) continue;
        Record r;
        r.track = std::stoi(cells[0]);
        r.tick = std::stol(cells[1]);
        r.type = cells[2];
        r.fields.assign(cells.begin() + 3, cells.end());
        records.push_back(std::move(r));
    }
    return records;
}

// The song written by `midi`, as midicsv reads it back. Fails the test when the tool is missing or
// refuses the file, and checks every note's key and velocity lie in 0 … 127 (midicsv passes bad data
// bytes through without complaint).
std::vector<Record> readBack(const Song& song) {
    Scratch scratch;
    const std::string mid = scratch.file("song.mid"), csv = scratch.file("song.csv");
    save(mid, midi(song));
    const int status = run({"midicsv", mid, csv}, scratch.file("midicsv.log"));
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and cannot be
    // used in a function that returns one. After a failure the reading goes on and yields whatever
    // could be parsed.
    EXPECT_EQ(status, 0) << "midicsv missing or failed: " << slurp(scratch.file("midicsv.log"));
    auto records = parseCsv(slurp(csv));
    EXPECT_FALSE(records.empty());
    for (const Record& r : records) {
        // For both note types the fields are channel, key and velocity, so indexes 1 and 2 are the
        // two data bytes to check.
        if (r.type != "Note_on_c" && r.type != "Note_off_c") continue;
        EXPECT_GE(r.number(1), 0);
        EXPECT_LE(r.number(1), 127);
        EXPECT_GE(r.number(2), 0);
        EXPECT_LE(r.number(2), 127);
    }
    return records;
}

// A negative track matches all tracks. Numbers are those of midicsv, which counts from 1: the
// conductor is track 1 and the instruments start at 2.
std::vector<Record> ofType(const std::vector<Record>& records, const std::string& type, int track = -1) {
    std::vector<Record> out;
    for (const Record& r : records)
        if (r.type == type && (track < 0 || r.track == track)) out.push_back(r);
    return out;
}

// A note as midicsv shows it: track of the file, tick, on or off, channel (0-based), key, velocity.
struct Written {
    int track;
    long tick;
    bool on;
    long channel, key, velocity;
    // Lets whole vectors of notes be compared with one EXPECT_EQ.
    friend bool operator==(const Written&, const Written&) = default;
};

// GoogleTest picks this up to print readable notes when a comparison fails; without it the message
// would show raw bytes.
std::ostream& operator<<(std::ostream& os, const Written& w) {
    return os << "{" << w.track << ", " << w.tick << ", " << (w.on ? "on" : "off") << ", ch " << w.channel
              << ", " << w.key << ", " << w.velocity << "}";
}

// Keeps the order of the file, track by track, so the comparisons in the tests also check how
// events at one tick are ordered.
std::vector<Written> notes(const std::vector<Record>& records) {
    std::vector<Written> out;
    for (const Record& r : records)
        if (r.type == "Note_on_c" || r.type == "Note_off_c")
            out.push_back({r.track, r.tick, r.type == "Note_on_c", r.number(0), r.number(1), r.number(2)});
    return out;
}

Note note(std::int64_t t, std::int64_t n, std::int64_t s, std::int64_t d, std::int64_t v = 100, double lag = 0) {
    Note x;
    x.t = t;
    x.n = n;
    x.s = s;
    x.d = d;
    x.v = v;
    x.lag = lag;
    return x;
}

Song withExtras(std::vector<std::int64_t> extras) {
    Song song;
    song.extraTracks = std::move(extras);
    // The three mixer lists get catalogueSize entries however few extras are passed, so their
    // length does not depend on the highest extra track.
    song.volume.assign(static_cast<std::size_t>(catalogueSize), 0.86);
    song.mute.assign(static_cast<std::size_t>(catalogueSize), false);
    song.solo.assign(static_cast<std::size_t>(catalogueSize), false);
    return song;
}

// Takes int so that characters and numbers can share one list. Only the low 8 bits of each value
// are kept, so entries belong in 0 … 255.
std::vector<std::uint8_t> bytes(std::initializer_list<int> list) {
    std::vector<std::uint8_t> out;
    for (int b : list) out.push_back(static_cast<std::uint8_t>(b));
    return out;
}

}  // namespace

TEST(Exchange3, VariableLengthQuantities) {
    struct Case { std::uint64_t value; std::vector<std::uint8_t> expected; };
    // Values are cut into groups of 7 bits, highest first, and every byte but the last has its top
    // bit set. 0x80 is the groups 1 and 0, hence 0x81 0x00. The pairs 0x7F/0x80 and 0x3FFF/0x4000
    // sit on either side of a growth in length.
    const Case cases[] = {
        {0, bytes({0x00})},
        {0x40, bytes({0x40})},
        {0x7F, bytes({0x7F})},
        {0x80, bytes({0x81, 0x00})},
        {0x2000, bytes({0xC0, 0x00})},
        {0x3FFF, bytes({0xFF, 0x7F})},
        {0x4000, bytes({0x81, 0x80, 0x00})},
        {0x0FFFFFFF, bytes({0xFF, 0xFF, 0xFF, 0x7F})},
    };
    for (const Case& c : cases) EXPECT_EQ(Exchange3::vl(c.value), c.expected) << std::hex << c.value;
}

TEST(SongMidi, HeaderAndConductorTrackBytes) {
    Song song;
    song.bpm = 120;
    // The empty chord of bar 0 writes no marker, so the first chord marker is the "G" of bar 1.
    song.chords = {"", "G"};
    song.sections = {"前奏"};
    song.markers = {0};
    song.lo = song.hi = 0;
    const Bytes file = midi(song);

    // The track length of 36 is the sum of the five events below: 7 + 8 + 10 + 6 + 5. A distance
    // of 3,840 ticks is 30 × 128 + 0, which gives the bytes 0x9E 0x00. Any change to an event has
    // to be carried into the length.
    const auto expected = bytes({
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 5, 0x03, 0xC0,  // format 1, conductor + 4 instruments, 960
        'M', 'T', 'r', 'k', 0, 0, 0, 36,
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,                 // 500,000 µs per quarter
        0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08,           // 4/4
        0x00, 0xFF, 0x06, 0x06, 0xE5, 0x89, 0x8D, 0xE5, 0xA5, 0x8F,  // section marker, UTF-8 bytes
        0x9E, 0x00, 0xFF, 0x06, 0x01, 'G',                        // chord of bar 1 at tick 3,840
        0x9E, 0x00, 0xFF, 0x2F, 0x00,                             // end of the second bar
    });
    // Has to stop the test when the file is too short, because the next line reads expected.size()
    // bytes through a raw pointer. Only this opening part is compared; the instrument tracks come
    // after it.
    ASSERT_GE(file.size(), expected.size());
    EXPECT_EQ(std::vector<std::uint8_t>(file.data(), file.data() + expected.size()), expected);
}

TEST(SongMidi, MidicsvReadsBackNotesChannelsAndPrograms) {
    Song song = withExtras({9, 22});
    song.bpm = 100;
    song.piano = PianoVoice::fm;
    song.rig = GuitarRig::nylon();
    song.chords = {"C", "", "Am", "F"};
    song.sections = {"Intro", "Verse"};
    song.markers = {0, 2};
    // Events are listed across instruments in mixed order, while the file groups them by track.
    // One step is a sixteenth, 240 ticks at 960 per quarter.
    song.events = {
        note(0, 60, 0, 4, 90),
        note(3, 0, 0, 1, 110),   // bass drum
        note(3, 10, 2, 1, 80),   // pedal hi-hat
        note(1, 52, 4, 8, 70),
        note(4, 0, 0, 16, 100),  // the voice track is not exported
        note(2, 40, 16, 16, 100),
        note(9, 76, 32, 4, 60),
        note(22, 65, 48, 2, 50),
    };
    const auto records = readBack(song);

    const auto header = ofType(records, "Header");
    ASSERT_EQ(header.size(), 1u);
    // Format 1 with seven tracks: the conductor and six instruments, counting those without a
    // voice part.
    EXPECT_EQ(header[0].fields, (std::vector<std::string>{"1", "7", "960"}));

    const auto tempo = ofType(records, "Tempo", 1);
    ASSERT_EQ(tempo.size(), 1u);
    // Microseconds per quarter note: 60,000,000 / 100.
    EXPECT_EQ(tempo[0].number(0), 600000);
    ASSERT_EQ(ofType(records, "Time_signature", 1).size(), 1u);
    // MIDI stores the lower number of the time signature as a power of two, so 2 stands for
    // quarters.
    EXPECT_EQ(ofType(records, "Time_signature", 1)[0].fields, (std::vector<std::string>{"4", "2", "24", "8"}));

    std::vector<std::pair<long, std::string>> markers;
    for (const Record& r : ofType(records, "Marker_t")) markers.emplace_back(r.tick, r.fields.at(0));
    // A section name comes before the chord at the same tick. Bar 1 has an empty chord and no
    // section, so nothing appears at 3,840.
    EXPECT_EQ(markers, (std::vector<std::pair<long, std::string>>{
                           {0, "Intro"}, {0, "C"}, {7680, "Verse"}, {7680, "Am"}, {11520, "F"}}));

    // File tracks 2 … 7 hold the instruments 0, 1, 2, 3, 9, 22.
    struct Expected { int track; std::string name; long channel; long program; };
    // Programs count from 0, so 24 is the General MIDI nylon guitar and 40 the violin. The drums
    // sit on channel 9 without using up a melodic one: the bass has 2 and the violin 3. A program
    // of -1 means that none may be written.
    const Expected tracks[] = {
        {2, "Piano", 0, 5}, {3, "Guitar", 1, 24}, {4, "Bass", 2, 33},
        {5, "Drums", 9, -1}, {6, "Violin", 3, 40}, {7, "Accordion", 4, 21},
    };
    for (const Expected& e : tracks) {
        const auto title = ofType(records, "Title_t", e.track);
        ASSERT_EQ(title.size(), 1u) << e.name;
        EXPECT_EQ(title[0].fields.at(0), e.name);
        const auto port = ofType(records, "MIDI_port", e.track);
        ASSERT_EQ(port.size(), 1u) << e.name;
        EXPECT_EQ(port[0].number(0), 0) << e.name;
        const auto program = ofType(records, "Program_c", e.track);
        if (e.program < 0) {
            EXPECT_TRUE(program.empty()) << "the drum kit needs no program";
        } else {
            ASSERT_EQ(program.size(), 1u) << e.name;
            EXPECT_EQ(program[0].number(0), e.channel) << e.name;
            EXPECT_EQ(program[0].number(1), e.program) << e.name;
        }
        const auto end = ofType(records, "End_track", e.track);
        ASSERT_EQ(end.size(), 1u);
        // Four bars of 3,840 ticks make 15,360, although the latest note ends at 12,000; every
        // instrument track is held to the song's length.
        EXPECT_EQ(end[0].tick, 4 * 3840) << "the end of the last bar, past the last note";
    }

    // The guitar note starts at step 4 and lasts 8, so it is on at 960 and off at 2,880. Drum pads
    // are translated to keys: pad 0 becomes 36 and pad 10 becomes 44. Note-offs carry velocity 0.
    EXPECT_EQ(notes(records), (std::vector<Written>{
                                  {2, 0, true, 0, 60, 90}, {2, 960, false, 0, 60, 0},
                                  {3, 960, true, 1, 52, 70}, {3, 2880, false, 1, 52, 0},
                                  {4, 3840, true, 2, 40, 100}, {4, 7680, false, 2, 40, 0},
                                  {5, 0, true, 9, 36, 110}, {5, 240, false, 9, 36, 0},
                                  {5, 480, true, 9, 44, 80}, {5, 720, false, 9, 44, 0},
                                  {6, 7680, true, 3, 76, 60}, {6, 8640, false, 3, 76, 0},
                                  {7, 11520, true, 4, 65, 50}, {7, 12000, false, 4, 65, 0},
                              }));
}

TEST(SongMidi, OutOfRangeKeysAndVelocitiesAreClampedAndBadIndexesSkipped) {
    Song song;
    song.sections = {"A", "B"};
    song.markers = {0, 1, 2};  // the third marker has no name
    // Melodic notes are kept and pulled into range: key 200 becomes 127 and -5 becomes 0, velocity
    // 300 becomes 127 and -1 becomes 0. Drum notes differ, because the pad is an index: 11 and -1
    // match no pad and are left out, while pad 1 is written as key 38.
    song.events = {
        note(0, 200, 0, 1, 100),  // key past the MIDI range
        note(0, 61, 1, 1, 300),
        note(0, -5, 2, 1, -1),
        note(3, 11, 3, 1, 100),   // no such drum pad
        note(3, -1, 3, 1, 100),
        note(3, 1, 4, 1, 100),
    };
    const auto records = readBack(song);

    // Where one note ends as the next begins, at ticks 240 and 480, the off comes first because
    // its event is earlier in the song.
    EXPECT_EQ(notes(records), (std::vector<Written>{
                                  {2, 0, true, 0, 127, 100}, {2, 240, false, 0, 127, 0},
                                  {2, 240, true, 0, 61, 127}, {2, 480, false, 0, 61, 0},
                                  {2, 480, true, 0, 0, 0}, {2, 720, false, 0, 0, 0},
                                  {5, 960, true, 9, 38, 100}, {5, 1200, false, 9, 38, 0},
                              }));
    std::vector<std::string> markers;
    for (const Record& r : ofType(records, "Marker_t")) markers.push_back(r.fields.at(0));
    EXPECT_EQ(markers, (std::vector<std::string>{"A", "B"}));
}

TEST(SongMidi, TempoFromBpm) {
    struct Case { std::int64_t bpm; long tempo; };
    // The fraction is dropped from 60,000,000 / 210 = 285,714.28. The tempo field has three bytes,
    // at most 16,777,215, so 3 bpm with 20,000,000 would not fit; 4 bpm with 15,000,000 is the
    // slowest whole value that does.
    const Case cases[] = {
        {96, 625000}, {120, 500000}, {50, 1200000}, {210, 285714},
        {0, 15000000},  // no division by zero: held at the slowest tempo three bytes can carry
    };
    for (const Case& c : cases) {
        Song song;
        song.bpm = c.bpm;
        const auto tempo = ofType(readBack(song), "Tempo");
        ASSERT_EQ(tempo.size(), 1u);
        EXPECT_EQ(tempo[0].number(0), c.tempo) << c.bpm;
    }
}

TEST(SongMidi, MelodicChannelsSkipTenAndContinueOnTheNextPort) {
    std::vector<std::int64_t> extras;
    for (std::int64_t t = 5; t <= 30; ++t) extras.push_back(t);
    Song song = withExtras(extras);
    // One note on each track lets the channel be read from a single Note_on_c. Track 3 gets pad 0,
    // since 60 is not a drum pad and the note would be skipped.
    for (std::int64_t t : song.tracks()) song.events.push_back(note(t, t == 3 ? 0 : 60, 0, 1));
    const auto records = readBack(song);

    // File track of instrument t: 2 + its place among the instruments (the voice, 4, is left out).
    auto fileTrack = [](std::int64_t t) { return static_cast<int>(t < 4 ? t + 2 : t + 1); };
    struct Case { std::int64_t instrument; long channel; long port; };
    // A port offers 15 melodic channels, 0 to 15 without 9. Instrument 10 takes channel 8, 11
    // jumps to 10, 16 fills 15, and 17 starts again at channel 0 of port 1. Channel 9 is skipped
    // on the second port as well: 25 has 8 and 26 has 10.
    const Case cases[] = {
        {0, 0, 0},  {2, 2, 0},   {3, 9, 0},   {5, 3, 0},   {10, 8, 0},  {11, 10, 0}, {16, 15, 0},
        {17, 0, 1}, {25, 8, 1},  {26, 10, 1}, {30, 14, 1},
    };
    for (const Case& c : cases) {
        const int track = fileTrack(c.instrument);
        const auto port = ofType(records, "MIDI_port", track);
        ASSERT_EQ(port.size(), 1u) << c.instrument;
        EXPECT_EQ(port[0].number(0), c.port) << c.instrument;
        const auto on = ofType(records, "Note_on_c", track);
        ASSERT_EQ(on.size(), 1u) << c.instrument;
        EXPECT_EQ(on[0].number(0), c.channel) << c.instrument;
    }
    // Covers all instruments, including those the table leaves out.
    for (const Written& w : notes(records)) {
        if (w.track != fileTrack(3)) {
            EXPECT_NE(w.channel, 9) << "melodic note on the drum channel: " << w;
        }
    }
}

TEST(SongMidi, EqualTicksKeepTheSongsEventOrder) {
    Song first;
    // Both songs hold the same two notes on one key, touching at tick 960; only the order in the
    // list differs, so any difference in the output comes from that order.
    first.events = {note(0, 60, 0, 4), note(0, 60, 4, 4)};
    Song second;
    second.events = {note(0, 60, 4, 4), note(0, 60, 0, 4)};

    EXPECT_EQ(notes(readBack(first)), (std::vector<Written>{
                                          {2, 0, true, 0, 60, 100}, {2, 960, false, 0, 60, 0},
                                          {2, 960, true, 0, 60, 100}, {2, 1920, false, 0, 60, 0},
                                      }));
    // The later note is listed first, so at tick 960 its on precedes the off of the earlier note.
    // Sorting offs before ons, or using a sort that does not keep equal ticks in place, would
    // break one of the two expectations.
    EXPECT_EQ(notes(readBack(second)), (std::vector<Written>{
                                           {2, 0, true, 0, 60, 100}, {2, 960, true, 0, 60, 100},
                                           {2, 960, false, 0, 60, 0}, {2, 1920, false, 0, 60, 0},
                                       }));
}

TEST(SongMidi, LagTicksRoundHalvesAwayFromZeroAndCanPushTheEnd) {
    Song song;
    song.bpm = 128;  // 2,048 ticks per second: these lags are exact halves
    // Rounding halves to even would give 2 and 0 ticks for the first two lags; away from zero
    // gives 3 and 1. The third note starts at 63 × 240 + 512 = 15,632.
    song.events = {
        note(0, 60, 0, 1, 100, 5.0 / 4096),   // 2.5 ticks
        note(0, 62, 8, 1, 100, 1.0 / 4096),   // 0.5 tick
        note(0, 64, 63, 1, 100, 0.25),        // 512 ticks: ends past the last bar
    };
    const auto records = readBack(song);
    // The lag moves both ends of a note, so each still lasts 240 ticks: 3 to 243, 1,921 to 2,161.
    EXPECT_EQ(notes(records), (std::vector<Written>{
                                  {2, 3, true, 0, 60, 100}, {2, 243, false, 0, 60, 0},
                                  {2, 1921, true, 0, 62, 100}, {2, 2161, false, 0, 62, 0},
                                  {2, 15632, true, 0, 64, 100}, {2, 15872, false, 0, 64, 0},
                              }));
    // Each track ends on its own: the piano is stretched to its late note-off, while the guitar
    // keeps the bar end at 4 × 3,840 = 15,360.
    EXPECT_EQ(ofType(records, "End_track", 2).at(0).tick, 15872);
    EXPECT_EQ(ofType(records, "End_track", 3).at(0).tick, 15360);
}

TEST(SongMidi, FluidsynthRendersTheSongForItsLength) {
    Song song = withExtras({9});
    song.bpm = 120;  // four bars: 8 seconds
    for (std::int64_t bar = 0; bar < 4; ++bar) {
        song.events.push_back(note(0, 60 + bar, bar * 16, 16, 100));
        song.events.push_back(note(2, 36 + bar, bar * 16, 8, 100));
        song.events.push_back(note(9, 72, bar * 16 + 8, 8, 100));
        for (std::int64_t beat = 0; beat < 4; ++beat) song.events.push_back(note(3, beat % 2, bar * 16 + beat * 4, 1, 110));
    }

    Scratch scratch;
    const std::string mid = scratch.file("song.mid"), wav = scratch.file("out.wav");
    save(mid, midi(song));
    // Stops the test on failure, since everything below measures the file that fluidsynth writes.
    ASSERT_EQ(run({"fluidsynth", "-ni", "-F", wav, "-r", "44100", "/usr/share/sounds/sf2/FluidR3_GM.sf2", mid},
                  scratch.file("fluidsynth.log")),
              0)
        << "fluidsynth missing or failed: " << slurp(scratch.file("fluidsynth.log"));

    // Runs sox with the given effects followed by its "stat" effect, and turns the "name: value"
    // lines of the log into a map. No output file is made, because "-n" discards the sound.
    auto stat = [&](std::vector<std::string> effects) {
        std::vector<std::string> argv{"sox", wav, "-n"};
        argv.insert(argv.end(), effects.begin(), effects.end());
        argv.push_back("stat");
        EXPECT_EQ(run(argv, scratch.file("sox.log")), 0) << "sox missing or failed";
        std::map<std::string, double> values;
        std::istringstream lines(slurp(scratch.file("sox.log")));
        std::string line;
        while (std::getline(lines, line)) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            // Only the spaces before the colon are trimmed. Those inside a name stay as sox pads
            // them, which is why the lookups below spell out "RMS     amplitude" with its gap.
            std::string key = line.substr(0, colon);
            while (!key.empty() && key.back() == ' ') key.pop_back();
            // Lines whose value is not a number are passed over; they hold nothing that is looked
            // up.
            try {
                values[key] = std::stod(line.substr(colon + 1));
            } catch (const std::exception&) {
            }
        }
        return values;
    };

    auto whole = stat({});
    // Checked first because operator[] on a missing key would insert 0 and hide the real cause
    // behind a failed range check.
    ASSERT_TRUE(whole.count("Length (seconds)"));
    EXPECT_GE(whole["Length (seconds)"], 8.0);
    EXPECT_LE(whole["Length (seconds)"], 12.0) << "no more than a release tail after the last bar";
    EXPECT_GT(whole["RMS     amplitude"], 0.003);
    EXPECT_GT(whole["Maximum amplitude"], 0.03);

    // At 120 bpm a bar lasts 2 seconds, so the 2 seconds from second 6 are the fourth bar. Loud
    // early bars alone could satisfy the figures for the whole file, but not this one.
    auto lastBar = stat({"trim", "6", "2"});  // notes of the last bar sound where they belong
    EXPECT_GT(lastBar["RMS     amplitude"], 0.003);
}
