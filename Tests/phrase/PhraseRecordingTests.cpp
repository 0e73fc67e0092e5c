/*
 * Feeds touches and MIDI messages with host times to a recording, then checks the notes of the
 * finished take and the monitor events sent along the way. Time is in nanoseconds from a fixed
 * start: a two-second count-in, then a window of 16 beats at half a second each, which at() maps
 * from beats. A press stays held until a release, the pedal, a controller message or finish() ends
 * it. Once finish() has run, further input is ignored.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "core/Lang.h"
#include "phrase/PhraseRecording3.h"
#include "support/Tools.h"

namespace quillmar::phrase {
namespace {

using document::Bar3;
using document::Opus;
using document::Part3;
using document::Tone3;
using Recording = PhraseRecording3;

constexpr std::uint64_t start = 1'000'000'000'000;  // host ticks at which the backing sounds

// 4/4 at 120 BPM: a beat is half a second and the count-in two seconds.
PhraseSelection3 plain(int bars = 8) {
    // Eight bars leave room for the phrase in bars 0 to 3. With three bars the recording refuses
    // to be built.
    PhraseSelection3 s;
    Bar3 bar;
    bar.bpm = bar.endBPM = 120;
    s.score.bars.set(std::vector<Bar3>(std::size_t(bars), bar));
    s.score = s.score.checked();
    s.revision = Uuid::make();
    return s;
}

// The host time of a beat of the phrase (bar 0 starts at beat 0).
std::uint64_t at(double beat) { return start + 2'000'000'000 + std::uint64_t(std::llround(beat * 0.5e9)); }

// The sink captures `this`, so the object must stay in place and outlive the recording that calls
// it. The tests declare it first for that reason.
struct Events {
    std::vector<Recording::Monitor> seen;
    std::function<void(const Recording::Monitor&)> sink() {
        return [this](const Recording::Monitor& m) { seen.push_back(m); };
    }
    int downs() const {
        int n = 0;
        for (const auto& m : seen) n += m.down();
        return n;
    }
};

// (start, duration, pitch) of the notes, sorted as the take has them.
struct Shape {
    double start, duration;
    std::int64_t pitch;
};

// 1e-6 beats is 500 ns at this tempo, enough to absorb the rounding in at(). A size mismatch
// returns from this helper before the loop can index past the shorter list.
void expectNotes(const std::vector<Tone3>& notes, const std::vector<Shape>& want) {
    ASSERT_EQ(notes.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(notes[i].start, want[i].start, 1e-6);
        EXPECT_NEAR(notes[i].duration, want[i].duration, 1e-6);
        EXPECT_EQ(notes[i].pitch, want[i].pitch);
    }
}

TEST(PhraseRecording, BuildsItsTrackOnceInTheLanguageOfTheMoment) {
    const bool was = Lang::english();
    Lang::setEnglish(true);
    // The names are checked after the language has changed again, which shows that they are fixed
    // at construction.
    Recording english(plain(), 0, start, {});
    Lang::setEnglish(false);
    PhraseSelection3 soloed = plain();
    soloed.score.parts.edit()[0].solo = true;
    Recording chinese(soloed, 3, start, {});
    Lang::setEnglish(was);

    EXPECT_EQ(english.part().name, "Take · Piano");
    EXPECT_EQ(chinese.part().name, "跟录 · 鼓组");
    EXPECT_FALSE(english.part().solo);
    EXPECT_TRUE(chinese.part().solo);
    // With id and name copied over, the comparison covers all the other fields: a new track keeps
    // its defaults unless the project has a soloed track.
    Part3 defaults;
    defaults.id = english.part().id;
    defaults.name = english.part().name;
    EXPECT_EQ(english.part(), defaults);
    EXPECT_EQ(english.origin(), start + 2'000'000'000u);
    EXPECT_EQ(english.end(), start + 2'000'000'000u + 16'000'000'000u / 2);

    // The track kind is refused just outside the accepted 0 and 3, at -1 and 4, as well as far
    // beyond them.
    for (std::int64_t refused : {4, -1, 107}) EXPECT_THROW(Recording(plain(), refused, start, {}), Failure) << refused;
    EXPECT_THROW(Recording(plain(3), 0, start, {}), OpusError);
}

TEST(PhraseRecording, TouchesBecomeNotesInsideTheWindowOnly) {
    Events events;
    Recording r(plain(), 0, start, events.sink());
    // A negative beat wraps in at()'s unsigned arithmetic and the sum still comes out right:
    // at(-1) is start + 1.5 s, inside the count-in. Lifting this finger after the count-in leaves
    // no note either.
    r.touch(1, 60, at(-1));  // count-in: nothing at all
    r.touch(1, std::nullopt, at(0.5));
    // One finger sounds one key at a time. Repeating the key changes nothing, while sliding ends
    // 62 and starts 64 at the same instant, beat 2.
    r.touch(2, 62, at(1));
    r.touch(2, 62, at(1.5));  // within the same key
    r.touch(2, 64, at(2));    // slides to the next key
    r.touch(2, std::nullopt, at(3));
    r.touch(3, 65, at(4));
    r.touch(3, std::nullopt, at(4));  // shorter than the shortest
    r.touch(4, 67, at(15));           // held past the end
    r.touch(5, 69, at(16));           // at the end: ignored
    EXPECT_EQ(r.pressed(), (std::set<std::int64_t>{67}));
    // The finish time lies past the window, so the held 67 is clipped to beats 15 to 16.
    const PhraseTake3 take = r.finish(at(20));
    expectNotes(*take.part.notes, {{1, 1, 62}, {2, 1, 64}, {4, Recording::shortest, 65}, {15, 1, 67}});
    for (const Tone3& t : *take.part.notes) EXPECT_EQ(t.velocity, 96);
    // Four presses and four releases: finish() sends the last release, since 67 was still down.
    ASSERT_EQ(events.seen.size(), 8u);
    const Note& first = events.seen[0].note();
    EXPECT_EQ(first.t, 0);
    EXPECT_EQ(first.n, 62);
    EXPECT_EQ(first.s, -1);
    EXPECT_EQ(first.d, 1);
    EXPECT_EQ(first.v, 96);
    // Monitor and take share the note's id, which is how a release finds the note it ends.
    EXPECT_EQ(first.id, take.part.notes->at(0).id);
    EXPECT_EQ(events.seen[1].up(), first.id);

    EXPECT_THROW(r.finish(at(20)), Failure);
    r.touch(6, 60, at(1));
    EXPECT_TRUE(r.held().empty());
}

TEST(PhraseRecording, MidiFollowsPedalsAndChannelMessages) {
    Events events;
    Recording r(plain(), 0, start, events.sink());
    // The arguments are time, message kind, channel and two data bytes. Kind 9 is note-on, 8
    // note-off and 11 a controller, of which 64 is the sustain pedal.
    r.midi(at(-0.5), 9, 0, 59, 100);  // count-in
    r.midi(at(0.25), 8, 0, 59, 0);
    r.midi(at(0), 9, 0, 60, 90);
    r.midi(at(1), 9, 0, 60, 0);  // velocity 0 is a note-off
    r.midi(at(1), 11, 0, 64, 127);
    r.midi(at(1), 9, 0, 62, 80);
    r.midi(at(2), 8, 0, 62, 0);    // sustained
    r.midi(at(3), 9, 0, 62, 81);   // struck again: the sustained note ends here
    r.midi(at(3.5), 8, 0, 62, 0);  // sustained again
    r.midi(at(4), 11, 0, 7, 0);    // an unheeded controller
    r.midi(at(5), 11, 0, 64, 0);   // pedal up ends it
    r.midi(at(6), 9, 0, 20, 90);   // below the piano
    r.midi(at(6), 9, 0, 64, 0);    // nothing held: nothing
    r.midi(at(6), 9, 0, 65, 128);  // velocity out of range
    r.midi(at(6), 12, 0, 65, 90);  // another kind
    r.midi(at(6), 9, 1, 67, 70);   // another channel
    r.midi(at(6), 9, 0, 69, 70);
    r.midi(at(7), 11, 0, 121, 0);  // only sustained keys: 69 is not
    EXPECT_EQ(r.pressed(), (std::set<std::int64_t>{67, 69}));
    // 123 and 120 act on their own channel: 69 ends at beat 8, while 67 on channel 1 sounds until
    // beat 9.
    r.midi(at(8), 11, 0, 123, 0);  // ends every key of channel 0
    EXPECT_EQ(r.pressed(), (std::set<std::int64_t>{67}));
    r.midi(at(9), 11, 1, 120, 0);
    const PhraseTake3 take = r.finish(at(16));
    // Key 62 gives two notes, 1 to 3 and 3 to 5, because the second strike ends the sustained
    // first. 69 and 67 both start at 6, and 69, which ended earlier, comes first.
    expectNotes(*take.part.notes, {{0, 1, 60}, {1, 2, 62}, {3, 2, 62}, {6, 2, 69}, {6, 3, 67}});
    EXPECT_EQ(take.part.notes->at(2).velocity, 81);
    EXPECT_EQ(events.downs(), 5);
}

TEST(PhraseRecording, DrumsMapNotesToPads) {
    Recording r(plain(), 3, start, {});
    // 38 lands on pad 1, while 60 has no pad and is dropped.
    r.midi(at(0), 9, 9, 38, 100);
    r.midi(at(0), 9, 9, 60, 100);
    r.midi(at(1), 8, 9, 38, 0);
    expectNotes(*r.finish(at(16)).part.notes, {{0, 1, 1}});
}

TEST(PhraseRecording, StrikesNearTheEndAndOverCapacityAreDropped) {
    Recording r(plain(), 0, start, {});
    // A strike must leave room for the shortest note before beat 16. These two fall 2 ns before
    // and 2,000 ns after that limit.
    r.touch(1, 60, at(16 - Recording::shortest) - 2);  // just inside the last strike allowed
    r.touch(2, 62, at(16 - Recording::shortest) + 2000);
    EXPECT_EQ(r.pressed(), (std::set<std::int64_t>{60}));

    PhraseSelection3 crowded = plain();
    // The project limit is 100,000 notes, so 99,990 leave room for 10, and the last two of the 12
    // strikes are dropped.
    crowded.score.parts.edit()[0].notes.set(std::vector<Tone3>(99'990));
    Recording full(crowded, 0, start, {});
    EXPECT_EQ(full.capacity(), 10);
    for (int i = 0; i < 12; ++i) full.midi(at(i), 9, 0, 60 + i, 90);
    EXPECT_EQ(full.held().size(), 10u);
    full.midi(at(12), 11, 0, 123, 0);
    full.midi(at(13), 9, 0, 80, 90);  // still no room: the released notes count
    EXPECT_EQ(full.held().size(), 0u);
}

TEST(PhraseRecording, NotesComeOutSortedByStart) {
    Recording r(plain(), 0, start, {});
    r.touch(1, 60, at(0));
    r.touch(2, 64, at(1));
    r.touch(2, std::nullopt, at(2));  // ends first, starts later
    r.touch(1, std::nullopt, at(3));
    // The take is ordered by start although 64 ended first. Finishing at beat 4, inside the
    // window, is allowed.
    expectNotes(*r.finish(at(4)).part.notes, {{0, 3, 60}, {1, 1, 64}});
}

TEST(PhraseRecording, AnEmptyPassIsRefused) {
    const bool was = Lang::english();
    Lang::setEnglish(true);
    Recording r(plain(), 0, start, {});
    try {
        r.finish(at(16));
        ADD_FAILURE();
    } catch (const OpusError& e) {
        EXPECT_EQ(e.message(), "No notes recorded. Play after the count-in.");
    }
    Lang::setEnglish(was);
}

}  // namespace
}  // namespace quillmar::phrase

namespace quillmar::phrase {
namespace {

TEST(PhraseRecording, AStandardMidiFileRecordsItsPedalLengths) {
    quillmar::testing::TempFolder folder;
    const std::string fixtures = QUILLMAR_FIXTURES;
    const std::string mid = (folder.path() / "phrase.mid").string();
    // The fixture goes through a binary MIDI file and back, so both command-line tools must be
    // installed.
    auto made = quillmar::testing::runTool({"csvmidi", fixtures + "/smf/phrase-pedal.csv", mid});
    ASSERT_EQ(made.status, 0) << made.output();
    auto read = quillmar::testing::runTool({"midicsv", mid});
    ASSERT_EQ(read.status, 0) << read.output();

    Recording r(plain(), 0, start, {});
    std::istringstream lines(read.out);
    std::string line;
    int fed = 0;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::stringstream fields(line);
        for (std::string x; std::getline(fields, x, ',');) f.push_back(x.substr(x.find_first_not_of(' ')));
        // Event lines hold track, tick, type, channel and two data values. Shorter lines are
        // skipped here, and longer ones of another type get kind 0 below.
        if (f.size() < 6) continue;
        const std::int64_t tick = std::stoll(f[1]);
        const std::string& type = f[2];
        const std::int64_t kind = type == "Note_on_c" ? 9 : type == "Note_off_c" ? 8 : type == "Control_c" ? 11 : 0;
        if (kind == 0) continue;
        // 480 ticks make a beat, so tick 720 is beat 1.5.
        r.midi(at(double(tick) / 480), kind, std::stoll(f[3]), std::stoll(f[4]), std::stoll(f[5]));
        ++fed;
    }
    // Catches a fixture or output format that parses to too few events.
    EXPECT_EQ(fed, 15);

    std::ifstream expected(fixtures + "/smf/phrase-pedal.expected");
    std::vector<Shape> want;
    while (std::getline(expected, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        Shape s{};
        in >> s.pitch >> s.start >> s.duration;
        want.push_back(s);
    }
    expectNotes(*r.finish(at(16)).part.notes, want);
}

}  // namespace
}  // namespace quillmar::phrase
