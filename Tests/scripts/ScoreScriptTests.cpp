/*
 * Runs scripts and ABC tunes through ScoreScript::run, whose third argument makes it read the
 * source as a tune instead of JavaScript, and checks the Song that comes back or the message of
 * the refusal. A script edits the global song, directly or through band; the result passes shape
 * checks and then the stage's own validation. The large tables compare refusals word for word in
 * both languages with the line they name, so their sources are laid out with the line count in
 * mind. The language is shared by the process, and each test that switches it restores it at the
 * end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/Catalogue.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "scripts/ScoreDrafts.h"
#include "scripts/ScoreScript.h"
#include "stage/SongJson.h"
#include "ScriptSupport.h"

using namespace quillmar;
using quillmar::testing::messageOf;
using quillmar::scripts::ScoreError;
using quillmar::scripts::ScoreScript;

namespace {

// The shipped examples, as the panel stages them: a changed example is checked as it now stands.
const std::string javascriptExample = scripts::ScoreDrafts::javascriptExample().toStdString();
const std::string abcExample = scripts::ScoreDrafts::abcExample().toStdString();

using Row = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::int64_t>;  // t, n, s, d, v

// `text` as a JavaScript string literal, for a tune a script reads.
std::string jsText(const std::string& text) {
    std::string out = "'";
    // Newlines and single quotes are escaped so that the literal stays on one line and does not
    // end early; other characters go through as they are. A tune of several lines therefore adds
    // no line to the script.
    for (const char c : text) out += c == '\n' ? std::string("\\n") : c == '\'' ? std::string("\\'") : std::string(1, c);
    return out + "'";
}

// Reduces a song to five numbers for each note. Ids are random and the lag is left out; sorting
// makes the comparison independent of the order in which the script wrote the notes, so the
// expected list has to be sorted as well.
std::vector<Row> rows(const Song& song) {
    std::vector<Row> out;
    for (const Note& n : song.events) out.emplace_back(n.t, n.n, n.s, n.d, n.v);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(ScoreScript, JavaScriptExampleWritesItsFourBars) {
    Song before;
    before.title = "Old";
    const Song song = ScoreScript::run(javascriptExample, before, false);
    EXPECT_EQ(song.chords.size(), 4u);
    EXPECT_EQ(song.title, "Sunrise");
    EXPECT_EQ(song.bpm, 112);
    EXPECT_EQ(song.rig, GuitarRig::presets()[0].rig);
    EXPECT_EQ(song.piano, PianoVoice::concert);
    EXPECT_EQ(before.title, "Old");

    std::vector<Row> expected;
    const std::int64_t chords[4][2] = {{50, 57}, {47, 54}, {43, 50}, {45, 52}};
    const std::int64_t bass[4] = {38, 35, 31, 33};
    const std::int64_t lead[16] = {74, 78, 76, 69, 71, 74, 78, 76, 74, 71, 67, 71, 73, 76, 74, 69};
    for (std::int64_t i = 0; i < 4; ++i) {
        // A bar is 16 steps. In each one both chord pitches sound on track 1 at steps 0, 6 and 10,
        // the bass on track 2 at 0 and 8, and the melody on track 0 every 4 steps.
        const std::int64_t start = i * 16;
        for (std::int64_t p : chords[i]) {
            expected.emplace_back(1, p, start, 5, 86);
            expected.emplace_back(1, p, start + 6, 2, 72);
            expected.emplace_back(1, p, start + 10, 5, 80);
        }
        expected.emplace_back(2, bass[i], start, 7, 98);
        expected.emplace_back(2, bass[i], start + 8, 7, 90);
        for (std::int64_t j = 0; j < 4; ++j) expected.emplace_back(0, lead[i * 4 + j], start + j * 4, 4, 95);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows(song), expected);
    std::set<Uuid> ids;
    for (const Note& n : song.events) {
        ids.insert(n.id);
        EXPECT_EQ(n.lag, 0);
    }
    // Each bar gives 3 * 2 chord notes, 2 bass notes and 4 melody notes, 12 in all, so four bars
    // give 48 notes, and a set of 48 means that no id occurs twice.
    EXPECT_EQ(ids.size(), 48u);
}

TEST(ScoreScript, AbcExampleBecomesThePianoMelody) {
    Song before;
    // This note on track 1 must be gone afterwards: a tune replaces the notes of the song, and the
    // expected rows hold track 0 alone.
    before.events.push_back(Note{Uuid::make(), 1, 50, 0, 4, 90});
    const Song song = ScoreScript::run(abcExample, before, true);
    EXPECT_EQ(song.title, "In the Courtyard");
    EXPECT_EQ(song.bpm, 96);
    EXPECT_FALSE(song.loop);
    // hi is the index of the last bar, counted from 0, so four bars give 3.
    EXPECT_EQ(song.hi, static_cast<std::int64_t>(song.chords.size()) - 1);
    std::vector<Row> expected;
    const std::int64_t pitches[15] = {60, 64, 67, 72, 71, 67, 64, 67, 69, 65, 62, 65, 67, 64, 60};
    // Fourteen notes of 4 steps end at step 56, and the last one, 8 steps long, fills the fourth
    // bar up to step 64.
    for (std::int64_t i = 0; i < 15; ++i) expected.emplace_back(0, pitches[i], i * 4, i == 14 ? 8 : 4, 90);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(rows(song), expected);
    EXPECT_EQ(song.chords.size(), 4u);
}

TEST(ScoreScript, AbcTitleLines) {
    const std::string tune = "X:1\nM:4/4\nL:1/4\nK:C\nC D E F|";
    struct Case {
        std::string header;
        std::string title;
    };
    // The first line that begins with T: wins, and its text is trimmed. Without one the song keeps
    // its title, an indented T: counts as none, and an empty T: clears the title.
    const std::vector<Case> cases = {
        {"T:  Word  \nT:Second\n", "Word"},
        {"\n\nT:\tTabbed\t\n", "Tabbed"},
        {"", "Kept"},
        {" T:Indented\n", "Kept"},
        {"T:\n", ""},
    };
    for (const Case& c : cases) {
        Song before;
        before.title = "Kept";
        EXPECT_EQ(ScoreScript::run(c.header + tune, before, true).title, c.title) << c.header;
    }
}

TEST(ScoreScript, TheVoiceRecordingNeverReachesTheScript) {
    Song with;
    with.voice = Bytes(std::string("RIFF-voice"));
    // The script fails if it sees a recording and then tries to write one. With a recording in the
    // input the result has that same one; without, the result has none either.
    const std::string script = "if (song.voice !== undefined) throw new Error('seen'); song.voice = 'QUJD';";
    EXPECT_EQ(ScoreScript::run(script, with, false).voice, with.voice);
    EXPECT_FALSE(ScoreScript::run(script, Song(), false).voice);
}

TEST(ScoreScript, ResultsThatAreNoSong) {
    EXPECT_EQ(messageOf([] { ScoreScript::run("song = [1, 2];", Song(), false); }), "歌曲结果无效");
    EXPECT_EQ(messageOf([] { ScoreScript::run("song = function () {};", Song(), false); }), "歌曲结果无效");
    const std::string number = messageOf([] { ScoreScript::run("song = 5;", Song(), false); });
    EXPECT_NE(number.find("JSON"), std::string::npos) << number;
    // The stage's refusal names its rule, in the interface language alone.
    EXPECT_EQ(messageOf([] { ScoreScript::run("song.bpm = 400;", Song(), false); }), "工程校验失败：速度 400 超出 50 到 210");
    {
        const bool was = Lang::english();
        Lang::setEnglish(true);
        EXPECT_EQ(messageOf([] { ScoreScript::run("song.bpm = 400;", Song(), false); }),
                  "Invalid song: bpm 400 outside 50 to 210");
        Lang::setEnglish(was);
    }
    // The shape checks after a run word their rule in the interface language too.
    const bool was = Lang::english();
    struct Case {
        std::string script, zh, en;
    };
    const Case shapes[] = {
        {"song.events = 3;", "song.events 必须是数组", "Error: song.events must be an array"},
        {"song.events = [4];", "song.events[0] 必须是对象", "Error: song.events[0] must be an object"},
        {"song.events = [{t: 0, n: 60, s: 0, d: 1.5, v: 90}];", "song.events[0].d 必须是整数",
         "Error: song.events[0].d must be a whole number"},
        {"song.chords = ['C', 7];", "song.chords[1] 必须是文本", "Error: song.chords[1] must be a text"},
        {"song.chords = {};", "song.chords 必须是数组", "Error: song.chords must be an array"},
    };
    for (const Case& c : shapes)
        for (const bool english : {false, true}) {
            Lang::setEnglish(english);
            const std::string message = messageOf([&] { ScoreScript::run(c.script, Song(), false); });
            // The check runs after the script has finished, so no expectation is placed on the
            // number that follows.
            EXPECT_TRUE(message.starts_with((english ? c.en : c.zh) + " · line ")) << message;
        }
    Lang::setEnglish(was);
}

// An error in a tune names the line of the tune it was found on, counted in the whole text, and never a
// line of the libraries that read it.
TEST(ScoreScript, TuneErrorsNameTheirLineOfTheTune) {
    std::string bars100;
    for (int i = 0; i < 100; ++i) bars100 += "CDEF|";
    const std::string header = "X:1\nT:t\nM:4/4\nL:1/4\nK:C\n";
    struct Case {
        const char* what;
        std::string tune;
        std::string zh, en;
    };
    const std::vector<Case> cases{
        {"past the last bar", header + bars100 + "\n" + bars100 + "\n" + bars100 + "\n",
         "ABC 曲调需要 300 小节，舞台最多容纳 128 小节 · 第 7 行", "The ABC tune needs 300 bars; the stage holds 128 · line 7"},
        {"past the last bar, after lines before the tune", "% from a songbook\n\n" + header + bars100 + "\n" + bars100 + "\n",
         "ABC 曲调需要 200 小节，舞台最多容纳 128 小节 · 第 9 行", "The ABC tune needs 200 bars; the stage holds 128 · line 9"},
        {"parts that do not end", "X:1\nT:t\nP:((((AB)64)64)64)\nM:4/4\nL:1/4\nK:C\nP:A\nCDEF|\nP:B\nFEDC|\n",
         "ABC 段落没有尽头 · 第 3 行", "ABC parts do not end · line 3"},
        {"repeats that do not end", header + "C|\n|:" + std::string(125'001, 'z') + "[1-9 z:|\n", "ABC 反复没有尽头 · 第 7 行",
         "ABC repeats do not end · line 7"},
        {"part brackets nested without end",
         "X:1\nT:t\nP:" + std::string(100'000, '(') + "A" + std::string(100'000, ')') + "\nM:4/4\nL:1/4\nK:C\nP:A\nCDEF|\n",
         "ABC 段落没有尽头 · 第 3 行", "ABC parts do not end · line 3"},
        {"notes only in a voice that is not read", "X:1\nT:t\nV:1\nV:2\nM:4/4\nL:1/4\nK:C\nV:2\nz4|\nCDEF|\n",
         "ABC 曲调的第一声部没有音符 · 第 10 行", "The first voice of the ABC tune has no notes · line 10"},
        {"a part order that names no part of the tune", "X:1\nT:t\nP:AB\nM:4/4\nL:1/4\nK:C\nP:C\nz4|\nCDEF|\n",
         "ABC 曲调的段落次序与结尾没有演奏任何音符 · 第 9 行", "The ABC tune's part order and endings play none of its notes · line 9"},
        {"an ending that is never played", header + "[3 CDEF|\n", "ABC 曲调的段落次序与结尾没有演奏任何音符 · 第 6 行",
         "The ABC tune's part order and endings play none of its notes · line 6"},
        {"grace notes only", header + "z4 |\n{cde} z4 | {fga} z4 |]\n", "ABC 曲调只有装饰音，没有可演奏的音符 · 第 7 行",
         "The ABC tune holds only grace notes, which are not played · line 7"},
    };
    const bool was = Lang::english();
    for (const Case& c : cases)
        for (const bool english : {false, true}) {
            Lang::setEnglish(english);
            EXPECT_EQ(messageOf([&] { ScoreScript::run(c.tune, Song(), true); }), english ? c.en : c.zh) << c.what;
        }
    Lang::setEnglish(was);
}

// A text that holds no tune, or a tune that meets a limit, is refused for that reason and at its line,
// in the interface language alone.
TEST(ScoreScript, TunesThatHoldNothingOrMeetALimitSayWhich) {
    const std::string header = "X:1\nT:t\nM:4/4\nL:1/16\nK:C\n";
    std::string million;
    for (int line = 0; line < 1000; ++line) {
        for (int bar = 0; bar < 40; ++bar) million += std::string(25, 'C') + "|";
        million += "\n";
    }
    std::string large;
    while (large.size() <= 2'000'000) large += "CDEF GABc|\n";
    // Each & opens another overlay in the same bar. The 100000 notes here, the last A of the line
    // and the C of the bar before make the 100002 of the message.
    std::string overlays;
    for (int i = 0; i < 100'000; ++i) overlays += "A&";
    struct Case {
        const char* what;
        std::string tune;
        std::string zh, en;
    };
    const std::vector<Case> cases{
        {"an empty file", "", "ABC 文本没有 K: 行，不含曲调 · 第 1 行", "The ABC text has no K: line, so it holds no tune · line 1"},
        {"random bytes", quillmar::testing::noiseBytes(4096, 12345), "ABC 文件不是 UTF-8 文本 · 第 1 行", "The ABC file is not UTF-8 text · line 1"},
        {"UTF-16 text", quillmar::testing::utf16(header + "CDEF|\n"), "ABC 文件不是 UTF-8 文本 · 第 1 行", "The ABC file is not UTF-8 text · line 1"},
        {"no K: line", "% a tune\nX:1\nT:t\nCDEF|\n", "ABC 文本没有 K: 行，不含曲调 · 第 2 行",
         "The ABC text has no K: line, so it holds no tune · line 2"},
        {"rests only", header + "z4 z4 | Z2 |]\n", "ABC 曲调没有音符 · 第 5 行", "The ABC tune holds no notes · line 5"},
        {"a million notes without a repeat", header + million, "ABC 曲调有 1000000 个音符，舞台最多容纳 16384 个 · 第 22 行",
         "The ABC tune holds 1000000 notes; the stage holds 16384 · line 22"},
        {"a chord of 100000 unisons", header + "[" + std::string(100'000, 'A') + "]|\n",
         "ABC 曲调有 100000 个音符，舞台最多容纳 16384 个 · 第 6 行", "The ABC tune holds 100000 notes; the stage holds 16384 · line 6"},
        {"100000 overlays", header + "C|\n" + overlays + "A|\n", "ABC 曲调有 100002 个音符，舞台最多容纳 16384 个 · 第 7 行",
         "The ABC tune holds 100002 notes; the stage holds 16384 · line 7"},
        {"a tune of 2 MB", header + large, "ABC 曲调大于 1 MiB · 第 95328 行", "The ABC tune is larger than 1 MiB · line 95328"},
        {"a tuplet of no notes", header + "CD|(0:0:0A B|\n", "ABC 连音“(0:0:0”无法读取 · 第 6 行",
         "The ABC tuplet \"(0:0:0\" cannot be read · line 6"},
        {"a length divided by 0", header + "CD|\nA/0 B|\n", "ABC 音长“/0”无法读取 · 第 7 行",
         "The ABC length \"/0\" cannot be read · line 7"},
        {"a length past every number", header + "A" + std::string(400, '9') + "|\n",
         "ABC 音长“" + std::string(400, '9') + "”无法读取 · 第 6 行", "The ABC length \"" + std::string(400, '9') + "\" cannot be read · line 6"},
    };
    const bool was = Lang::english();
    for (const Case& c : cases)
        for (const bool english : {false, true}) {
            Lang::setEnglish(english);
            // The runner gets valid UTF-8 in which broken bytes are replaced, and still has to say
            // that the file was not UTF-8 rather than report a tune without a K: line.
            const std::string tune = quillmar::text::replacingInvalidUtf8(c.tune);
            EXPECT_EQ(messageOf([&] { ScoreScript::run(tune, Song(), true); }), english ? c.en : c.zh) << c.what;
        }
    Lang::setEnglish(was);
}

// A short order of parts can name a part thousands of times: a tune whose parts would lay out more than
// a tune may hold is refused for its parts, by its elements or by its notes, and never reaches the
// script engine's memory; a long tune within the bounds plays.
TEST(ScoreScript, PartsWithoutEndAreRefusedBeforeTheyAreLaidOut) {
    const auto repeated = [](const std::string& piece, int times) {
        std::string out;
        for (int i = 0; i < times; ++i) out += piece;
        return out;
    };
    const std::string chord = "[CEGcegBdfa]";  // ten notes
    struct Case {
        const char* what;
        std::string tune;
        bool script;          // read by notation.abc in a score script, not staged by the ABC panel
        std::string played;   // the staged events, or the notes the script counts; empty when refused
    };
    // P:(A64)64 plays part A 64 * 64 = 4096 times. 300 single notes make 1228800 elements and are
    // refused, although the third tune plays 3686400 notes: its 90 chords come to 368640 elements.
    // 100 chords, or 4096000 notes, are refused again. (A64)2 gives 128 bars of 4 notes, which
    // fills the 128 bars of the stage with 512 events.
    const std::vector<Case> cases{
        {"three hundred notes in a part played 4096 times", "X:1\nT:t\nP:(A64)64\nL:1/16\nK:C\nP:A\n" + repeated("C", 300) + "|\n",
         false, ""},
        {"a hundred chords in a part played 4096 times", "X:1\nT:t\nP:(A64)64\nL:1/16\nK:C\nP:A\n" + repeated(chord, 100) + "|\n",
         false, ""},
        {"a part played 4096 times, a tune of millions of notes", "X:1\nP:(A64)64\nL:1/16\nK:C\nP:A\n" + repeated(chord, 90) + "|",
         true, "3686400"},
        {"a part played 128 times, the whole stage", "X:1\nT:t\nP:(A64)2\nM:4/4\nL:1/4\nK:C\nP:A\nCDEF|\n", false, "512"},
    };
    const bool was = Lang::english();
    for (const Case& c : cases)
        for (const bool english : {false, true}) {
            Lang::setEnglish(english);
            // Stays empty when the run throws, since the assignment in the lambda is then not
            // reached.
            std::string played;
            const std::string failure = messageOf([&] {
                // A run returns a Song, so the script hands its count out as the title. The stage
                // holds 16384 notes, so a tune of millions can be counted this way but not staged.
                const Song song = c.script ? ScoreScript::run("song.title = String(notation.abc(" + jsText(c.tune) + ").notes.length);",
                                                              Song(), false)
                                           : ScoreScript::run(c.tune, Song(), true);
                played = c.script ? song.title : std::to_string(song.events.size());
            });
            const std::string refused = english ? "ABC parts do not end · line 3" : "ABC 段落没有尽头 · 第 3 行";
            if (c.played.empty()) EXPECT_EQ(failure, refused) << c.what << (english ? " (English)" : " (Chinese)");
            else EXPECT_EQ(played, c.played) << c.what << ": " << failure;
        }
    Lang::setEnglish(was);
}

TEST(ScoreScript, ScriptErrorsCarryTheirLine) {
    EXPECT_EQ(messageOf([] { ScoreScript::run("let a = 1;\nlet b = 2;\nthrow new Error('E');", Song(), false); }),
              "Error: E · line 3");
    EXPECT_EQ(messageOf([] { ScoreScript::run("throw 'plain';", Song(), false); }), "plain · line undefined");
    // The engine words its own syntax errors, so the test fixes just the kind of error and the
    // line.
    const std::string syntax = messageOf([] { ScoreScript::run("let a = 1;\nlet = = ;", Song(), false); });
    EXPECT_NE(syntax.find("SyntaxError"), std::string::npos) << syntax;
    EXPECT_NE(syntax.find(" · line 2"), std::string::npos) << syntax;
    EXPECT_TRUE(messageOf([] { ScoreScript::run("band.note(0, 'H9', 0, 1, 90);", Song(), false); })
                    .starts_with("未知的音名：H9 · line "));
}

TEST(ScoreScript, AnExtraInstrumentSwitchesItsTrackOn) {
    Song song;
    try {
        song = ScoreScript::run("band.note(20, catalog[20].low, 0, 4, 90); band.note(9, catalog[9].high, 4, 4, 90);", Song(), false);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    // The tracks appear in the order of their first note, 20 before 9, and not sorted by number.
    EXPECT_EQ(song.extraTracks, (std::vector<std::int64_t>{20, 9}));
    EXPECT_EQ(song.volume.size(), static_cast<std::size_t>(catalogueSize));
    EXPECT_EQ(song.events.size(), 2u);
}

TEST(ScoreScript, BarsShrinkAndGrowKeepingChordTexts) {
    Song before;
    before.chords = {"C", "F", "G", "Am", "Dm", "E"};
    before.sections = {"Intro", "Verse"};
    before.markers = {0, 4};
    before.hi = 5;
    // Step 80 is the start of bar 5, counted from 0 (80 / 16), the last of the six.
    before.events.push_back(Note{Uuid::make(), 0, 60, 80, 4, 90});
    // Two bars keep the chords of bars 0 and 1. The marker at bar 4 and the note in bar 5 lie
    // beyond the new end and are dropped.
    const Song two = ScoreScript::run("band.bars(2);", before, false);
    EXPECT_EQ(two.chords, (std::vector<std::string>{"C", "F"}));
    EXPECT_EQ(two.markers, (std::vector<std::int64_t>{0}));
    EXPECT_TRUE(two.events.empty());
    const Song eight = ScoreScript::run("band.bars(8);", before, false);
    EXPECT_EQ(eight.chords, (std::vector<std::string>{"C", "F", "G", "Am", "Dm", "E", "", ""}));
    // Just outside the limits: bars go from 1 to 128 in whole numbers, and the tempo goes up to
    // 210.
    for (const std::string bad : {"band.bars(0);", "band.bars(129);", "band.bars(2.5);", "band.tempo(211);"})
        EXPECT_THROW(ScoreScript::run(bad, before, false), ScoreError) << bad;
}

TEST(ScoreScript, CatalogueOfInstruments) {
    const json::Value list = ScoreScript::instruments();
    ASSERT_EQ(list.items().size(), 107u);
    std::set<std::string> modeled;
    for (std::size_t i = 0; i < list.items().size(); ++i) {
        const json::In entry(list.items()[i]);
        // Scripts use a track number as the index into this list, as in catalog[20].low for track
        // 20, so id and position must agree.
        EXPECT_EQ(entry["id"].integer(), static_cast<std::int64_t>(i));
        if (entry["modeled"].boolean()) modeled.insert(entry["en"].text());
    }
    EXPECT_TRUE(modeled.contains("Guzheng"));
    EXPECT_TRUE(modeled.contains("Erhu"));
    const Song song = ScoreScript::run(
        "if (catalog.length !== 107 || catalog[0].id !== 0 || typeof catalog[5].family !== 'string') throw 'bad';",
        Song(), false);
    EXPECT_TRUE(song.events.empty());
}

TEST(ScoreScript, UuidShape) {
    // The pattern asks for upper-case hex digits, a 4 as the version and 8, 9, A or B as the
    // variant. The set drops duplicates, so a size of 1000 means that the ids all differ; the
    // title brings it out of the script.
    const Song song = ScoreScript::run(
        "const seen = new Set();\n"
        "for (let i = 0; i < 1000; i++) {\n"
        "  const u = uuid();\n"
        "  if (!/^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$/.test(u)) throw u;\n"
        "  seen.add(u);\n"
        "}\n"
        "song.title = String(seen.size);",
        Song(), false);
    EXPECT_EQ(song.title, "1000");
}

TEST(ScoreScript, MissingGuardOnlyStopsJavaScript) {
    quillmar::testing::LibraryFolder libraries;
    libraries.remove("guard");
    EXPECT_EQ(messageOf([&] { ScoreScript::run("song.title='x';", Song(), false, libraries.settings); }),
              "缺少脚本库 guard");
    // A tune is read without guard, so the same incomplete folder still serves it.
    EXPECT_EQ(ScoreScript::run(abcExample, Song(), true, libraries.settings).title, "In the Courtyard");
}

TEST(ScoreScript, ALibraryThatThrows) {
    quillmar::testing::LibraryFolder libraries;
    libraries.write("score", "var band = {};\nthrow new Error('broken library');");
    // Here the line belongs to the library itself, because the failure happens while it loads and
    // the script is empty.
    EXPECT_EQ(messageOf([&] { ScoreScript::run("", Song(), false, libraries.settings); }),
              "Error: broken library · line 2");
}

TEST(ScoreScript, RunawayScripts) {
    scripts::ScriptSettings settings;
    // Short, so that the endless loops below end quickly; in the first two runs the limits on
    // recursion and memory must strike before it.
    settings.allowance = std::chrono::milliseconds(200);
    const std::string recursion = messageOf([&] { ScoreScript::run("function f() { return f() + 1; } f();", Song(), false, settings); });
    EXPECT_NE(recursion.find("RangeError"), std::string::npos) << recursion;
    const std::string memory = messageOf(
        [&] { ScoreScript::run("let a = 'x'; for (;;) a = a + a;", Song(), false, settings); });
    EXPECT_EQ(memory, "脚本内存超出限制");
    // Many arrays take longer to fill the memory than a doubled text, so the time is raised to let
    // the memory limit end this run.
    settings.allowance = std::chrono::seconds(20);
    EXPECT_EQ(messageOf([&] { ScoreScript::run("var a = []; for (;;) a.push(new Array(1e5).fill(1.5));", Song(), false, settings); }),
              "脚本内存超出限制");
    // The promise chain the engine's own watchdog never ends.
    settings.allowance = std::chrono::milliseconds(200);
    EXPECT_EQ(messageOf([&] { ScoreScript::run("(function f(){Promise.resolve().then(f)})();", Song(), false, settings); }),
              "脚本运行超时");
    EXPECT_EQ(messageOf([&] { ScoreScript::run("while (true) {}", Song(), false, settings); }),
              "脚本运行超时");
    // 8388609 is 8 * 1048576 + 1. The script itself runs to its end, and it is the size of its
    // result that gets refused.
    EXPECT_EQ(messageOf([&] { ScoreScript::run("song.title = 'x'.repeat(8388609);", Song(), false, settings); }),
              "歌曲结果无效");
    // The runs before hit the limits of time, memory and stack; a new run must start unharmed by
    // them.
    EXPECT_EQ(ScoreScript::run("song.title = 'next';", Song(), false, settings).title, "next");
}

TEST(ScoreScript, SourceLimits) {
    const std::string oversize = "脚本过大（最多 1 MiB）或引擎不可用";
    std::string exact = "//";
    // Exactly 1 MiB, the largest source accepted; one more byte is refused.
    exact.resize(1'048'576, 'x');
    EXPECT_NO_THROW(ScoreScript::run(exact, Song(), false));
    EXPECT_EQ(messageOf([&] { ScoreScript::run(exact + "x", Song(), false); }), oversize);
    std::string cjk = "//";
    // 400000 characters of 3 bytes each are 1200000 bytes: the limit counts bytes of UTF-8, not
    // characters.
    for (int i = 0; i < 400'000; ++i) cjk += "乐";
    EXPECT_EQ(messageOf([&] { ScoreScript::run(cjk, Song(), false); }), oversize);
    // A NUL inside a text and bytes that are no UTF-8 both arrive, the latter as U+FFFD.
    const Song song = ScoreScript::run(std::string("song.title = 'a\0b' + '\xff';", 24), Song(), false);
    EXPECT_EQ(song.title, std::string("a\0b\xEF\xBF\xBD", 6));
}

namespace {

// The song a script leaves, as the stage writes it, with its random ids (notes, pedals) numbered in order.
std::string numbered(const Song& song) {
    const std::string text = stage::encode(song);
    // Built once, since a regex is costly to construct. It matches ids in upper-case hex, the form
    // in which they are written.
    static const std::regex id("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
    std::string out;
    std::size_t count = 0;
    // from marks the end of the text already copied. For each id the stretch before it is copied,
    // a number takes the id's place and from moves behind it; the rest of the text follows after
    // the loop. An id that occurred twice would get two numbers.
    auto from = text.cbegin();
    for (std::sregex_iterator it(text.begin(), text.end(), id), end; it != end; ++it) {
        out.append(from, (*it)[0].first);
        out += "id-" + std::to_string(count++);
        from = (*it)[0].second;
    }
    out.append(from, text.cend());
    return out;
}

}  // namespace

// Scripts that every band call accepts write the very song they always wrote (the files under songs/;
// QUILLMAR_WRITE_SONGS=1 writes them anew where a change of the written song is meant).
TEST(ScoreScript, AcceptedCallsWriteTheSameSong) {
    // Six bars are 96 steps, so the note at step 95 sits on the last one. The pitches from the
    // catalogue and the velocities 1 and 127 touch the ends of their ranges, a chord mixes names
    // and a number, riff calls the band from a function, and the tune goes to track 9 from bar 3.
    const std::string everyCall =
        "band.bars(6);\n"
        "band.title('Every call');\n"
        "band.tempo(131);\n"
        "band.rig(2);\n"
        "band.piano('felt');\n"
        "band.note(0, 'C4', 0, 4, 100);\n"
        "band.note(2, catalog[2].low, 4, 2, 1);\n"
        "band.note(1, catalog[1].high, 8, 8, 127);\n"
        "band.chord(1, ['E3', 'G#3', 59], 16, 16, 70);\n"
        "band.note(20, catalog[20].low, 95, 1, 64);\n"
        "function riff(at) { for (let i = 0; i < 4; i++) band.note(2, 40 + i, at + i * 2, 2, 90); }\n"
        "riff(32); riff(48);\n"
        "band.abc('X:1\\nT:t\\nQ:1/4=100\\nM:4/4\\nL:1/8\\nK:G\\n\"G\"GABc d2B2|\"D7\"A4 F4|\\n', [9], 3);\n";
    // The path starts at the source root set at build time, so the song files are read and written
    // in the source tree.
    const std::filesystem::path songs = std::filesystem::path(QUILLMAR_SOURCE) / "Tests" / "scripts" / "songs";
    for (const auto& [name, script] :
         std::vector<std::pair<std::string, std::string>>{{"example", javascriptExample}, {"every-call", everyCall}}) {
        Song before;
        before.title = "Old";
        const std::string written = numbered(ScoreScript::run(script, before, false));
        // Setting the variable to any value, even an empty one, turns writing on. The file is then
        // written before it is read, so the comparison below sees the new text.
        if (std::getenv("QUILLMAR_WRITE_SONGS")) quillmar::testing::writeAll(songs / (name + ".json"), written);
        EXPECT_EQ(written, quillmar::testing::readAll(songs / (name + ".json"))) << name;
    }
}

// A refused band call names the line of the script that made it, wherever the call sits, and a note outside
// its instrument says which track, instrument and pitch in the interface language alone.
TEST(ScoreScript, RefusedCallsNameTheScriptsLine) {
    struct Case {
        const char* what;
        std::string script;
        std::string zh, en;
    };
    const std::string loop = "for (let i = 0; i < 5000; i++) {\n"
                             "  try { band.note(0, 60 + (i % 60), 0, 1, 90); } catch (e) { if (e.line !== 2) throw e; }\n"
                             "}\n"
                             "band.note(0, 109, 0, 1, 90);\n";
    // In English the refusal of a pitch outside its instrument stands without Error: in front,
    // while the libraries' other refusals carry it. A pitch given by name is shown with its
    // number, as C8 (108). Lines are counted in the script with its comments and blank lines, and
    // inside a function it is the line of the band call, not of the caller. The limit for band.rig
    // follows from the number of presets.
    const std::vector<Case> cases{
        {"a number below the piano", "band.bars(4);\n// the low end\nband.note(0, 20, 0, 4, 90);\n",
         "band.note：音高 20 超出音轨 0（钢琴）的 21 到 108 · line 3",
         "band.note: pitch 20 outside 21 to 108 for track 0 (Piano) · line 3"},
        {"a name above the guitar, in a function called from elsewhere",
         "function lead(at) {\n  band.note(1, 'C8', at, 4, 90);\n}\nband.bars(2);\n\nlead(0);\n",
         "band.note：音高 C8（108）超出音轨 1（吉他）的 40 到 88 · line 2",
         "band.note: pitch C8 (108) outside 40 to 88 for track 1 (Guitar) · line 2"},
        {"one pitch of a chord", "const low = 'D1';\nband.chord(2, ['E1', low], 0, 4, 90);\n",
         "band.note：音高 D1（26）超出音轨 2（贝斯）的 28 到 67 · line 2",
         "band.note: pitch D1 (26) outside 28 to 67 for track 2 (Bass) · line 2"},
        {"an extra instrument", "\n[40, 27].forEach(function (p) {\n  band.note(20, p, 0, 1, 90);\n});\n",
         "band.note：音高 27 超出音轨 20（大号）的 28 到 58 · line 3",
         "band.note: pitch 27 outside 28 to 58 for track 20 (Tuba) · line 3"},
        {"after thousands of calls, some refused and caught", loop,
         "band.note：音高 109 超出音轨 0（钢琴）的 21 到 108 · line 4",
         "band.note: pitch 109 outside 21 to 108 for track 0 (Piano) · line 4"},
        {"a pitch the drums have no pad for", "\nband.note(3, 11, 0, 1, 90);\n",
         "band.note：音高 11 超出音轨 3（鼓组）的 0 到 10 · line 2",
         "band.note: pitch 11 outside 0 to 10 for track 3 (Drums) · line 2"},
        // Every other refusal of the libraries: English as the command line has always printed it, Chinese
        // shown as it stands.
        {"a track that does not exist", "\n\nband.note(107, 60, 0, 1, 90);\n",
         "音轨必须是 0 到 106 的整数，不是 107 · line 3",
         "Error: The track must be a whole number from 0 to 106, not 107 · line 3"},
        {"a pitch past MIDI", "band.note(0, 200, 0, 1, 90);\n", "音高必须是 0 到 127 的整数，不是 200 · line 1",
         "Error: The pitch must be a whole number from 0 to 127, not 200 · line 1"},
        {"a length of zero", "band.note(0, 60, 0, 1, 90);\nband.note(0, 60, 0, 0, 90);\n",
         "长度（步数）必须是 1 到 2048 的整数，不是 0 · line 2",
         "Error: The length in steps must be a whole number from 1 to 2048, not 0 · line 2"},
        {"a start that is a text", "\nband.note(0, 60, '4', 1, 90);\n",
         "起始步位必须是 0 到 2047 的整数，不是 4 · line 2",
         "Error: The start step must be a whole number from 0 to 2047, not 4 · line 2"},
        {"a velocity of zero", "band.note(0, 60, 0, 1, 0);\n", "力度必须是 1 到 127 的整数，不是 0 · line 1",
         "Error: The velocity must be a whole number from 1 to 127, not 0 · line 1"},
        {"an unknown note name", "\n\n\nband.note(0, 'H9', 0, 1, 90);\n", "未知的音名：H9 · line 4",
         "Error: Unknown note name: H9 · line 4"},
        {"a name read by notation", "const tune = 'X:1';\nnotation.midi('Cb10');\n", "未知的音名：Cb10 · line 2",
         "Error: Unknown note name: Cb10 · line 2"},
        {"a pitch named by notation", "\nnotation.name('C4');\n", "未知的音高：C4 · line 2",
         "Error: Unknown pitch: C4 · line 2"},
        {"a chord without a list", "band.chord(0, 60, 0, 1, 90);\n", "band.chord 需要一个音高列表 · line 1",
         "Error: band.chord needs a list of pitches · line 1"},
        {"bars", "band.bars(0);\n", "band.bars 必须是 1 到 128 的整数，不是 0 · line 1",
         "Error: band.bars must be a whole number from 1 to 128, not 0 · line 1"},
        {"a tempo", "band.title('x');\nband.tempo(300);\n", "band.tempo 必须是 50 到 210 的整数，不是 300 · line 2",
         "Error: band.tempo must be a whole number from 50 to 210, not 300 · line 2"},
        {"a rig", "\nband.rig(-1);\n",
         "band.rig 必须是 0 到 " + std::to_string(GuitarRig::presets().size() - 1) + " 的整数，不是 -1 · line 2",
         "Error: band.rig must be a whole number from 0 to " + std::to_string(GuitarRig::presets().size() - 1) +
             ", not -1 · line 2"},
        {"a piano voice", "\nband.piano('grand');\n", "未知的钢琴音色：grand · line 2",
         "Error: Unknown piano voice: grand · line 2"},
        {"a script that takes the libraries' own names", "var words = null, say = null;\nband.piano(1);\n",
         "未知的钢琴音色：1 · line 2", "Error: Unknown piano voice: 1 · line 2"},
        {"a tune without tracks", "band.abc('X:1\\nK:C\\nC', [], 1);\n", "band.abc 需要一个音轨列表 · line 1",
         "Error: band.abc needs a list of tracks · line 1"},
        {"a tune before the first bar", "\nband.abc('X:1\\nK:C\\nC', [0], 0);\n", "起始小节必须是 1 到 128 的整数，不是 0 · line 2",
         "Error: The start bar must be a whole number from 1 to 128, not 0 · line 2"},
        {"a tune past the last bar", "\nband.abc('X:1\\nM:4/4\\nL:1/4\\nK:C\\n' + 'CDEF|'.repeat(130), [0], 1);\n",
         "ABC 曲调需要 130 小节，舞台最多容纳 128 小节 · line 2",
         "Error: The ABC tune needs 130 bars; the stage holds 128 · line 2"},
        {"a tune whose parts do not end", "\n\nband.abc('X:1\\nP:((((AB)64)64)64)\\nK:C\\nP:A\\nC|\\nP:B\\nD|', [0], 1);\n",
         "ABC 段落没有尽头 · line 3", "Error: ABC parts do not end · line 3"},
        // A note the script writes itself meets the stage's own check.
        {"a note written into the song", "song.events.push({ id: uuid(), t: 0, n: 20, s: 0, d: 1, v: 90, lag: 0 });\n",
         "工程校验失败：events[0]：音高 20 超出音轨 0 的 21 到 108",
         "Invalid song: events[0]: pitch 20 outside 21 to 108 for track 0"},
    };
    const bool was = Lang::english();
    for (const Case& c : cases)
        for (const bool english : {false, true}) {
            Lang::setEnglish(english);
            EXPECT_EQ(messageOf([&] { ScoreScript::run(c.script, Song(), false); }), english ? c.en : c.zh)
                << c.what << (english ? " (English)" : " (Chinese)");
        }
    Lang::setEnglish(was);
}

// The script may catch a refusal like any error of its own: it names the line of the call.
TEST(ScoreScript, ARefusalCanBeCaught) {
    const Song song = ScoreScript::run(
        "let seen = '';\n"
        "try {\n"
        "  band.note(0, 200, 0, 1, 90);\n"
        "} catch (e) {\n"
        "  seen = (e instanceof Error) + ' ' + e.line + ' ' + e.message;\n"
        "}\n"
        "band.title(seen);\n",
        Song(), false);
    EXPECT_EQ(song.title, "true 3 音高必须是 0 到 127 的整数，不是 200");
}

// A script that keeps calling into the band, refused each time, still ends at its allowance.
TEST(ScoreScript, EndlessRefusedCallsEndAtTheAllowance) {
    scripts::ScriptSettings settings;
    settings.allowance = std::chrono::milliseconds(200);
    // Each refusal is caught inside the loop, so none of them can end the script; the time limit
    // has to work even while the script is busy entering and leaving band.note.
    EXPECT_EQ(messageOf([&] {
                  ScoreScript::run("for (;;) { try { band.note(0, 20, 0, 1, 90); } catch (e) {} }", Song(), false, settings);
              }),
              "脚本运行超时");
}
