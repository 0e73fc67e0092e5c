/*
 * Runs Strudel pattern text through Strudel3 and checks the tracks, notes and binding it yields,
 * or the message it fails with. Successful reads are compared with the output of a Node script or
 * with values worked out by hand, while failing calls go through failure(), which turns an
 * exception into a string to compare. Most positions assume four beats to a cycle, counted from
 * the start beat of the chosen bar. The later tests take a read project further, by reading into
 * it again, replacing its pattern or exporting it. The interface language is shared state, so a
 * test that switches it affects the names seen afterwards.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <sstream>
#include <thread>

#include "core/Failure.h"
#include "core/Lang.h"
#include "document/BeatClock3.h"
#include "patterns/Strudel3.h"
#include "support/LoopingScript.h"
#include "support/Tools.h"

namespace {

using quillmar::Bytes;
using quillmar::Failure;
using quillmar::Lang;
using quillmar::Shared;
using quillmar::document::Bar3;
using quillmar::document::Opus;
using quillmar::document::Tone3;
using quillmar::patterns::Strudel3;

// Yields four sounds, piano, bd, hh and sd, hence the four tracks expected below. The last piano
// step alternates, e4 in one cycle and g4 in the next, so two cycles are needed to see both.
const std::string example =
    "stack(\n  note(\"d4 ~ [f#4 a4] <e4 g4>\").s(\"piano\"),\n  s(\"bd [hh hh] sd hh\")\n)";

std::string failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& e) {
        return e.isInvalid() ? "<invalid>" : e.message();
    } catch (const std::exception& e) {
        return std::string("<other> ") + e.what();
    }
    return "<none>";
}

// A project whose bar 1 follows a 3/4 bar, so a start bar of 1 begins on beat 3.
Opus threeFour() {
    Opus project;
    std::vector<Bar3> bars(6);
    // Only the first bar is shortened; the other five keep the default meter.
    bars[0].n = 3;
    project.bars = Shared<std::vector<Bar3>>(std::move(bars));
    return project;
}

// The shortest text that reads back as the same double, as JavaScript prints numbers.
std::string shortest(double value) {
    char buffer[32];
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the string has to be cut at done.ptr.
    return std::string(buffer, done.ptr);
}

// Lists the notes of the tracks from index `from` on, which lets a caller skip the tracks the
// project already had.
std::string notesOf(const Opus& project, std::size_t from) {
    std::vector<std::string> lines;
    for (std::size_t i = from; i < project.parts->size(); ++i)
        for (const Tone3& t : *(*project.parts)[i].notes) {
            // One line is pitch, start and duration, so velocity and track are not compared. With
            // a start beat of 3, note("c4 e4").clip(0.5) gives "60 3 1" and "64 5 1": each note
            // fills two beats and is clipped to one.
            lines.push_back(std::to_string(t.pitch) + ' ' + shortest(t.start) + ' ' + shortest(t.duration));
        }
    // The order is that of text, not of numbers: "60 11 1" comes before "60 3 1". The script's
    // output is compared as one whole string, so it must use the same order and number format.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

// Runs the reference script under Node with the module folder, cycle count, start beat and pattern
// text as arguments. A failed run is recorded with its error output, but the text printed so far
// is still returned, so the caller's comparison usually fails as well.
std::string reference(const std::string& text, int count, double start) {
    const auto run = quillmar::testing::runTool({"node", std::string(QUILLMAR_SOURCE) + "/Tests/patterns/reference.mjs",
                                               std::string(QUILLMAR_SOURCE) + "/build/npm/strudel/node_modules",
                                               std::to_string(count), shortest(start), text});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
}

}  // namespace

TEST(Strudel3, AgreesWithUpstreamStrudel) {
    // Each text is paired with the number of cycles to read. Alternating, slowed and shifted
    // patterns get more than one, since a single cycle would not show "<d4 a4>" reaching a4.
    const std::vector<std::pair<std::string, int>> cases = {
        {"note(\"c4 d4 e4 f4 g4 a4 b4 c5\")", 1},
        {"note(\"~ [c4 e4] <d4 a4> [d4 e4 f4]\")", 2},
        {"note(\"<d4 a4>\")", 2},
        {"note(\"d4 _ e4\")", 1},
        {"note(\"a4!3\")", 1},
        {"note(\"{d4 e4 f4, a4 b4}%4\")", 2},
        {"note(\"60 62 [64 67]\")", 1},
        {"s(\"bd sd hh mt cr oh ht lt ride rim phh ~\")", 1},
        {"s(\"bd*2 [hh hh]\")", 2},
        {"s(\"{bd sd, hh ~ hh}%4\")", 2},
        {"note(\"c4 e4\").fast(2)", 2},
        {"note(\"c4 e4 g4\").slow(2)", 4},
        {"note(\"c4 e4\").late(0.125)", 2},
        {"note(\"c4 e4\").clip(0.5)", 1},
        {"stack(note(\"c4 e4\"), s(\"bd hh\"))", 2},
        {"note(\"d4 a4@3 f#4\").s(\"guzheng\")", 1},
        {example, 4},
    };
    const Opus project = threeFour();
    for (const auto& [text, count] : cases) {
        SCOPED_TRACE(text);
        const Opus read = Strudel3::read(Bytes(text), count, project, 1);
        // Both sides must start at beat 3: the read gets there through bar 1 after the 3/4 bar,
        // the script is told the beat directly.
        EXPECT_EQ(notesOf(read, project.parts->size()), reference(text, count, 3));
        EXPECT_EQ(read.strudelBinding->startBeat, 3);
        EXPECT_EQ(read.strudelBinding->bar, 1);
    }
}

TEST(Strudel3, InputAndCycleChecks) {
    const std::string oneNote = "note(\"c4\")";
    std::string atLimit = "note(\"c4\")//";
    // Pads the text to exactly the size limit. The padding falls behind the "//", so it stays a
    // comment and the pattern still evaluates; one more byte must then be refused.
    atLimit.resize(Strudel3::limit, 'x');
    struct Case {
        std::string text;
        std::optional<std::int64_t> cycles;
        bool ok;
        std::int64_t used;
    };
    // Without a count or a hint, 4 cycles are used; an explicit count is accepted at 64 and
    // refused at 0 and 65. The byte \xff cannot occur in UTF-8, so that text is refused even
    // though it sits in a comment.
    const std::vector<Case> cases = {
        {"", 4, false, 0},
        {oneNote, 0, false, 0},
        {oneNote, 65, false, 0},
        {oneNote, std::nullopt, true, 4},
        {oneNote, 64, true, 64},
        {"note(\"c4\") // \xff", 1, false, 0},
        {atLimit, 1, true, 1},
        {atLimit + "x", 1, false, 0},
        {"x = 1;\n  // Velun cycles 8  \nnote(\"c4\")", std::nullopt, true, 8},
        {"// Quillmar cycles 3\nnote(\"c4\")", std::nullopt, true, 3},
        // A hint outside 1…64 is refused before the library does that much work.
        {"// Velun cycles 0\nnote(\"c4\")", std::nullopt, false, 0},
        {"// Velun cycles 999999999\nnote(\"c4\")", std::nullopt, false, 0},
        {"// Velun cycles 65\nnote(\"c4\")", std::nullopt, false, 0},
    };
    for (const auto& c : cases) {
        // Cut to 40 bytes so that the texts at the size limit do not flood a failure report.
        SCOPED_TRACE(c.text.substr(0, 40));
        if (c.ok) {
            const Opus read = Strudel3::read(Bytes(c.text), c.cycles, std::nullopt, 0);
            EXPECT_EQ(read.strudelBinding->cycles, c.used);
        } else {
            EXPECT_EQ(failure([&] { Strudel3::read(Bytes(c.text), c.cycles, std::nullopt, 0); }),
                      Strudel3::inputMessage);
        }
    }
}

TEST(Strudel3, LibraryErrorsArePlainMessages) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"note(\"c4\"", "SyntaxError"},
        {"bounce(\"c4\")", "bounce"},
        {"s(\"cowbell\")", "Unknown sound \"cowbell\""},
        {"note(\"c4\").fast(0.5)", "fast takes an integer from 1 to 64"},
        {"setcpm(200); note(\"c4\")", "setcpm"},
        {"note(\"~\")", "Invalid Strudel binding"},
        {"throw new Error('mine')", "Error: mine"},
    };
    for (const auto& [text, part] : cases) {
        SCOPED_TRACE(text);
        // Only part of the message is looked for, because the wording around it may come from the
        // JavaScript engine or the library. The lone rest "~" parses but produces no notes, and so
        // fails as a binding.
        const std::string message = failure([&] { Strudel3::read(Bytes(text), 1, std::nullopt, 0); });
        EXPECT_NE(message.find(part), std::string::npos) << message;
    }
}

// A looping pattern ends with the time-out, and a cancelled one ends at its cancel: while a yardstick
// that began before it, with the same allowance, still runs.
TEST(Strudel3, LoopingTextEndsAndTheNextEvaluationWorks) {
    EXPECT_EQ(failure([] { Strudel3::read(Bytes(std::string("while(true){}")), 1, std::nullopt, 0); }),
              "片段运行超时。");

    // Has to start before the cancelled read. If it were started later, it could still be running
    // even when the read had used up its whole allowance, and the check below would prove nothing.
    quillmar::testing::LoopingScript yardstick(std::chrono::duration<double>(Strudel3::allowanceSeconds));
    std::stop_source stop;
    std::thread cancel([&] {
        // Most likely mid-evaluation; a stop that lands sooner ends the read as surely.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        stop.request_stop();
    });
    // The read blocks this thread, so the stop must come from the other one. These checks are
    // EXPECT rather than ASSERT because returning before join() would destroy a joinable thread
    // and terminate the program.
    EXPECT_NE(failure([&] { Strudel3::read(Bytes(std::string("while(true){}")), 1, std::nullopt, 0, stop.get_token()); }),
              "<none>");
    EXPECT_TRUE(yardstick.running()) << "the cancel did not end the evaluation";
    cancel.join();

    // Neither the time-out nor the cancel may leave the evaluator unusable for the next text.
    EXPECT_EQ(Strudel3::read(Bytes(example), 1, std::nullopt, 0).parts->size(), 4u);
}

TEST(Strudel3, NewProjectAndExistingProject) {
    // The script sees startBar even for a new project, whose binding is at bar 0.
    const Opus fresh = Strudel3::read(Bytes(example), 8, std::nullopt, 2);
    EXPECT_EQ(fresh.title, "Strudel");
    // One track per sound in order of first appearance: piano, then the three drum sounds.
    ASSERT_EQ(fresh.parts->size(), 4u);
    // Named as the catalogue shows the instrument in the window's language, each drum piece apart.
    for (const bool english : {true, false}) {
        Lang::setEnglish(english);
        std::vector<std::string> names;
        for (const auto& part : *Strudel3::read(Bytes(example), 8, std::nullopt, 2).parts) names.push_back(part.name);
        const std::vector<std::string> expected =
            english ? std::vector<std::string>{"Piano", "Drums · bd", "Drums · hh", "Drums · sd"}
                    : std::vector<std::string>{"钢琴", "鼓组 · bd", "鼓组 · hh", "鼓组 · sd"};
        EXPECT_EQ(names, expected);
    }
    // Back to Chinese, which the track names expected next depend on.
    Lang::setEnglish(false);
    // Two sounds of one instrument are told apart by a number.
    std::vector<std::string> pianos;
    // A note without s() plays the piano too, so both layers share one instrument although their
    // sounds differ.
    for (const auto& part : *Strudel3::read(Bytes(std::string("stack(note(\"c4\"), note(\"e4\").s(\"gm_piano\"))")), 1,
                                            std::nullopt, 0).parts)
        pianos.push_back(part.name);
    EXPECT_EQ(pianos, (std::vector<std::string>{"钢琴", "钢琴 2"}));
    // bd and sd are separate tracks of the same drum instrument.
    EXPECT_EQ((*fresh.parts)[1].instrument, (*fresh.parts)[3].instrument);
    EXPECT_EQ(fresh.strudelBinding->bar, 0);
    EXPECT_EQ(fresh.strudelBinding->startBeat, 0);
    EXPECT_EQ((*fresh.parts)[0].notes->front().start, 8);  // bar 2 of the blank 4/4 bars
    // Eight cycles of four beats from beat 8 end at beat 40, so a new project must have enough
    // bars to reach that far.
    EXPECT_GE(quillmar::document::BeatClock3(fresh.bars).beats().back(), 8 + 32);
    EXPECT_EQ(fresh.strudelOriginal->string(), example);

    // An existing project keeps its bars, and a second read replaces the binding while the first
    // tracks stay.
    const Opus project = threeFour();
    const Opus once = Strudel3::read(Bytes(example), 2, project, 1);
    EXPECT_EQ(*once.bars, *project.bars);
    const Opus twice = Strudel3::read(Bytes(std::string("note(\"c4\")")), 1, once, 1);
    // Four tracks from the first read plus one from the second; the new binding lists only the
    // last.
    EXPECT_EQ(twice.parts->size(), project.parts->size() + 5);
    EXPECT_EQ(twice.strudelBinding->partIDs.size(), 1u);
    EXPECT_EQ(twice.strudelBinding->partIDs[0], twice.parts->back().id);
}

TEST(Strudel3, ReplacingKeepsIdsAndRefusesHandEdits) {
    const Opus project = threeFour();
    const Opus read = Strudel3::read(Bytes(example), 2, project, 1);
    // Index of the first imported track, the piano one, since imported tracks follow the project's
    // own.
    const std::size_t first = project.parts->size();
    const bool english = true;

    // Same notes from a new text: every track unchanged, ids included, and the new text stored.
    const std::string same = example + "\n// same";
    const Opus unchanged = Strudel3::replacing(Bytes(same), 2, read, 1, english);
    EXPECT_EQ(*unchanged.parts, *read.parts);
    EXPECT_EQ(unchanged.strudelOriginal->string(), same);

    // A changed pattern keeps the ids of the notes that stayed.
    const std::string changed =
        "stack(\n  note(\"d4 ~ [f#4 a4] <e4 b4>\").s(\"piano\"),\n  s(\"bd [hh hh] sd hh\")\n)";
    const Opus updated = Strudel3::replacing(Bytes(changed), 2, read, 1, english);
    const auto& before = *(*read.parts)[first].notes;
    const auto& after = *(*updated.parts)[first].notes;
    ASSERT_EQ(before.size(), after.size());
    std::size_t kept = 0;
    for (const Tone3& t : after)
        kept += std::count_if(before.begin(), before.end(), [&](const Tone3& b) { return b == t; });
    // The piano plays four notes a cycle, eight in all. Only the last note of the second cycle
    // changes, from g4 to b4, so seven must be found again, equal in every compared field.
    EXPECT_EQ(kept, before.size() - 1);

    // Applies one hand edit to a fresh copy of the read project, then tries to replace its pattern
    // and returns the message.
    auto edited = [&](const std::function<void(std::vector<Tone3>&)>& change) {
        Opus copy = read;
        change(copy.parts.edit()[first].notes.edit());
        return failure([&] { Strudel3::replacing(Bytes(changed), 2, copy, 1, english); });
    };
    EXPECT_EQ(edited([](auto& n) { n[0].start += 0.25; }), Strudel3::editMessage(english));
    EXPECT_EQ(edited([](auto& n) { n.erase(n.begin()); }), Strudel3::editMessage(english));
    EXPECT_EQ(edited([](auto& n) {
                  Tone3 early;
                  early.start = 2;
                  // From beat 2 to 3.5, across the range's start at beat 3. A note that begins
                  // earlier but sounds into the range therefore counts as an edit too.
                  early.duration = 1.5;  // reaches into the range from before it
                  n.push_back(early);
              }),
              Strudel3::editMessage(english));

    // Notes outside the range are kept untouched.
    Opus outside = read;
    Tone3 later;
    // The range covers two cycles, beats 3 to 11, and its end is exclusive: a note starting
    // exactly on beat 11 is already outside.
    later.start = 3 + 8;
    later.id = quillmar::Uuid::make();
    outside.parts.edit()[first].notes.edit().push_back(later);
    const Opus kept2 = Strudel3::replacing(Bytes(changed), 2, outside, 1, english);
    EXPECT_EQ((*kept2.parts)[first].notes->back(), later);

    // A meter change before the bar moves its start beat: the link is gone.
    Opus meter = read;
    // With four beats in the first bar, bar 1 starts on beat 4 while the binding still says 3.
    meter.bars.edit()[0].n = 4;
    EXPECT_EQ(failure([&] { Strudel3::replacing(Bytes(changed), 2, meter, 1, english); }),
              Strudel3::linkMessage(english));
    // Asking for three cycles when the binding holds two also breaks the link.
    EXPECT_EQ(failure([&] { Strudel3::replacing(Bytes(changed), 3, read, 1, false); }), Strudel3::linkMessage(false));
}

TEST(Strudel3, ExportReadsBackSixteenthGridNotes) {
    Opus project;
    project.parts.edit()[0].notes = Shared<std::vector<Tone3>>(std::vector<Tone3>{
        {quillmar::Uuid::make(), 60, 0, 1, 100, "normal", 0, 0},
        {quillmar::Uuid::make(), 64, 0, 0.25, 64, "normal", 0, 0},
        {quillmar::Uuid::make(), 67, 0.75, 2.5, 127, "normal", 0, 0},
        {quillmar::Uuid::make(), 72, 9.5, 0.5, 1, "normal", 0, 0},
    });
    const Bytes text = Strudel3::exportText(project, false);
    // The last note ends at beat 10, which is 2.5 cycles, rounded up to 3.
    EXPECT_TRUE(text.string().starts_with("// Quillmar cycles 3\n")) << text.string();
    // No count is passed, so the length comes from the marker the export wrote.
    const Opus back = Strudel3::read(text, std::nullopt, std::nullopt, 0);
    ASSERT_EQ(back.parts->size(), 1u);
    // Ids are left out, so the round trip is judged by start, pitch, duration and velocity alone.
    auto key = [](const Tone3& t) { return std::tuple(t.start, t.pitch, t.duration, t.velocity); };
    std::vector<std::tuple<double, std::int64_t, double, std::int64_t>> want, got;
    for (const auto& t : *(*project.parts)[0].notes) want.push_back(key(t));
    for (const auto& t : *(*back.parts)[0].notes) got.push_back(key(t));
    std::sort(want.begin(), want.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, want);
    EXPECT_EQ((*back.parts)[0].instrument, 0);

    EXPECT_EQ(failure([&] { Strudel3::exportText(project, true); }), "No imported source in this project.");
    // With true the stored source comes back byte for byte instead of being generated, so a
    // project that was never imported has nothing to give.
    EXPECT_EQ(Strudel3::exportText(back, true), text);
}

TEST(Strudel3, BytesOfPatternFiles) {
    quillmar::testing::TempFolder folder;
    const std::string at = folder.file("at.strudel");
    const std::string over = folder.file("over.strudel");
    ASSERT_EQ(quillmar::testing::runTool({"sh", "-c", "head -c 262144 /dev/zero > '" + at + "'"}).status, 0);
    ASSERT_EQ(quillmar::testing::runTool({"sh", "-c", "head -c 262145 /dev/zero > '" + over + "'"}).status, 0);
    // 262144 is 256 × 1024, and the limit itself is allowed. The zero bytes pass because bytes()
    // looks at the kind and size of the file; the text is judged by read.
    EXPECT_EQ(Strudel3::bytes(at).size(), 262144u);
    EXPECT_EQ(failure([&] { Strudel3::bytes(over); }), "Strudel limit 256 KiB");
    EXPECT_EQ(failure([&] { Strudel3::bytes(folder.path()); }), "Strudel requires a regular file");
    const std::string fifo = folder.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so
    // the refusal must not depend on such an open.
    EXPECT_EQ(failure([&] { Strudel3::bytes(fifo); }), "Strudel requires a regular file");
    EXPECT_EQ(failure([&] { Strudel3::bytes("/dev/zero"); }), "Strudel requires a regular file");
    EXPECT_NE(failure([&] { Strudel3::bytes(folder.file("missing")); }), "<none>");

    // Invalid UTF-8, as iconv confirms, is refused by read.
    const std::string bad = folder.file("bad.strudel");
    // \xc3 starts a two-byte sequence, but \x28 is a plain "(" and cannot continue it.
    quillmar::testing::writeAll(bad, "note(\"c4\") // \xc3\x28");
    EXPECT_NE(quillmar::testing::runTool({"iconv", "-f", "UTF-8", "-t", "UTF-8", bad}).status, 0);
    EXPECT_EQ(failure([&] { Strudel3::read(Strudel3::bytes(bad), 1, std::nullopt, 0); }), Strudel3::inputMessage);
}

TEST(Strudel3, CycleMarker) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"\n\n// Velun cycles 12\nnote(\"c4\")", 12},
        {"// Quillmar cycles 3", 3},
        {"\r\n\xe2\x80\xa8// Quillmar cycles 64\n", 64},
        {"\xc2\x85// Velun cycles 1", 1},
        {"// Velun cycles 12 \n", std::nullopt},
        {"// Velun cycles 0", std::nullopt},
        {"// Velun cycles 65", std::nullopt},
        {"// Velun cycles +5", std::nullopt},
        {"// Velun cycles ", std::nullopt},
        {"note(\"c4\")\n// Velun cycles 8", std::nullopt},
        {" // Velun cycles 8", std::nullopt},
        {"", std::nullopt},
    };
    // The marker must be the first thing after any line breaks, U+2028 and U+0085 included, with
    // no indent, sign or trailing space. This is stricter than the hint read() follows, which was
    // found above on an indented second line. A count outside 1 to 64 gives no value here, whereas
    // read() refuses the text.
    for (const auto& [text, want] : cases) EXPECT_EQ(Strudel3::cycleMarker(text), want) << text;
}
