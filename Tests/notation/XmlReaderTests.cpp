/*
 * Tests the MusicXML reader with documents put together from strings. document, measures and note
 * build the text, read turns the outcome into a word or the refusal message, and opened hands back
 * the project for a closer look. The tests go from outside in: admission of the raw bytes, XML
 * structure limits, faults in the score's data, then the content of accepted files, and last
 * damaged files. Refusals are compared by exact message, which shows which check answered.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <future>

#include "../support/Tools.h"
#include "Scores.h"
#include "core/Catalogue.h"
#include "core/Lang.h"
#include "notation/Exchange3.h"
#include "notation/ScoreReader3.h"

namespace quillmar::notation {
namespace {

using namespace testing;

// The refusals shared by several tests, in the reader's own Chinese. admission asks for UTF-8
// MusicXML within 32 MB without entity declarations, partwise for an uncompressed score-partwise
// file, capacity reports malformed XML or a passed limit, and range reports score data that is
// incomplete or outside what a project may hold.
constexpr std::string_view admission = "请选择 32 MB 以内、不含实体声明的 UTF-8 MusicXML";
constexpr std::string_view partwise = "请选择未压缩的分谱式 MusicXML（score-partwise）";
constexpr std::string_view capacity = "MusicXML 格式错误或超过容量限制";
constexpr std::string_view range = "谱面数据不完整或超出工程范围";

// Declares the one part P1, the default id in measures. The two have to agree, because a part
// missing from the list is refused.
const std::string pianoList = "<part-list><score-part id=\"P1\"><part-name>Piano</part-name></score-part></part-list>";

std::string document(const std::string& parts, const std::string& list = pianoList, const std::string& head = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + head + "<score-partwise version=\"4.0\">" + list + parts +
           "</score-partwise>";
}

std::string measures(const std::vector<std::string>& contents, const std::string& id = "P1") {
    std::string out = "<part id=\"" + id + "\">";
    for (std::size_t i = 0; i < contents.size(); ++i)
        out += "<measure number=\"" + std::to_string(i + 1) + "\">" + contents[i] + "</measure>";
    return out + "</part>";
}

// inside follows the duration, and attributes goes straight after the tag name, so it must begin
// with a space. Without a divisions element a duration of 1 is one quarter beat.
std::string note(const std::string& step, int octave, int duration, const std::string& inside = {},
                 const std::string& attributes = {}) {
    return "<note" + attributes + "><pitch><step>" + step + "</step><octave>" + std::to_string(octave) +
           "</octave></pitch><duration>" + std::to_string(duration) + "</duration>" + inside + "</note>";
}

// Folds both outcomes into one string, so that a table can hold success and refusals side by side.
// Something thrown that is not a std::exception passes through and fails the test.
std::string read(const std::string& xml) {
    try {
        Exchange3::readXML(xml);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "read";
}

document::Opus opened(const std::string& xml) { return Exchange3::readXML(xml); }

TEST(XmlReader, AdmissionComesBeforeParsing) {
    const std::string good = document(measures({note("C", 4, 4)}));
    ASSERT_EQ(read(good), "read");
    std::string big = good;
    // The comment marks take 7 bytes and the extra 1 goes past the cap, so the file is exactly one
    // byte too long.
    big += "<!--" + std::string(Exchange3::xmlCap - big.size() - 7 + 1, ' ') + "-->";
    ASSERT_EQ(big.size(), 32'000'001u);
    std::string utf16 = "\xFF\xFE";
    for (char c : good) utf16 += std::string{c, '\0'};
    // In order: too long, a zero byte, a zip signature, UTF-16 with its byte order mark, an
    // invalid UTF-8 pair (0xC3 needs a continuation byte and 0x28 is none), and declarations in
    // the head. The ENTITY stands inside a comment and is refused all the same. The zip string is
    // given its length of 8 because it contains zero bytes.
    const std::string cases[] = {
        big,
        good.substr(0, 50) + std::string(1, '\0') + good.substr(50),
        std::string("PK\x03\x04\x14\x00\x00\x00", 8) + "META-INF/container.xml",
        utf16,
        good.substr(0, 60) + "\xC3\x28" + good.substr(60),
        document(measures({note("C", 4, 4)}), pianoList, "<!-- <!ENTITY x \"y\"> -->"),
        document(measures({note("C", 4, 4)}), pianoList, "<!DOCTYPE s [<![INCLUDE[ ]]>]>"),
        document(measures({note("C", 4, 4)}), pianoList, "<!DOCTYPE s [<!NOTATION n SYSTEM \"x\">]>"),
    };
    for (const auto& c : cases) EXPECT_EQ(read(c), admission) << c.substr(0, 80);
    // One byte under the cap is read.
    big.erase(big.size() - 4, 1);
    // With the last space before the closing mark gone, the text has exactly xmlCap bytes, so the
    // cap itself is accepted.
    EXPECT_EQ(read(big), "read");
}

TEST(XmlReader, NothingOutsideTheBytesIsOpened) {
    quillmar::testing::TempFolder folder;
    const auto fifo = folder.file("dtd.fifo");
    // Opening a FIFO for reading blocks until something opens it for writing, and nothing here
    // does. That turns an unwanted file access into a wait the test can notice.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string heads[] = {
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">",
        "<!DOCTYPE score-partwise SYSTEM \"" + fifo + "\">",
        "<!DOCTYPE score-partwise SYSTEM \"file://" + fifo + "\">",
    };
    for (const auto& head : heads) {
        // A parser that opened the FIFO would block forever: the read runs apart and must finish promptly.
        auto done = std::async(std::launch::async, [&] { return read(document(measures({note("C", 4, 4)}), pianoList, head)); });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready) << head;
        EXPECT_EQ(done.get(), "read") << head;
    }
    // An entity reference without a declaration is not expanded from anywhere.
    EXPECT_EQ(read(document(measures({note("C", 4, 4, "<lyric><text>&ext;</text></lyric>")}), pianoList,
                            "<!DOCTYPE score-partwise SYSTEM \"" + fifo + "\">")),
              "read");
}

std::string nested(int levels) {
    std::string open, close;
    for (int i = 0; i < levels; ++i) {
        open += "<x>";
        close = "</x>" + close;
    }
    return open + close;
}

TEST(XmlReader, StructuralLimits) {
    // The tested piece sits beside a valid note, under root, part and measure, so an accepted case
    // still has a readable score and nested(61) reaches depth 64.
    const auto withMeasure = [](const std::string& inside) { return document(measures({note("C", 4, 4) + inside})); };
    std::string attributes65, attributes64;
    // The names run from a0 to a64 because XML forbids repeated attribute names. The second string
    // gets only the last one here, and the next line completes it to 65.
    for (int i = 0; i < 65; ++i) (i < 64 ? attributes64 : attributes65) += " a" + std::to_string(i) + "=\"v\"";
    attributes65 = attributes64 + attributes65;
    // 2,500,001 elements of four bytes make about 10 MB, well under the size cap, so the refusal
    // comes from the number of elements and not from admission.
    std::string manyElements(2'500'001 * 4, ' ');
    for (std::size_t i = 0; i < 2'500'001; ++i) manyElements.replace(i * 4, 4, "<y/>");
    struct Case {
        std::string xml;
        std::string_view message;
    };
    // Most cases come in pairs, one at a limit and one just past it: depth 64, 64 attributes,
    // 8,192 bytes in a value, 128 in a name and 65,536 in a text. Blank text counts like any
    // other, as the run of 65,537 spaces shows.
    const Case cases[] = {
        {withMeasure(nested(61)), "read"},  // 64 levels with root, part and measure
        {withMeasure(nested(62)), capacity},
        {withMeasure("<y" + attributes64 + "/>"), "read"},
        {withMeasure("<y" + attributes65 + "/>"), capacity},
        {withMeasure("<y a=\"" + std::string(8192, 'v') + "\"/>"), "read"},
        {withMeasure("<y a=\"" + std::string(8193, 'v') + "\"/>"), capacity},
        {withMeasure("<" + std::string(128, 'n') + "/>"), "read"},
        {withMeasure("<" + std::string(129, 'n') + "/>"), capacity},
        {withMeasure("<y>" + std::string(65536, 'x') + "</y>"), "read"},
        {withMeasure("<y>" + std::string(65537, 'x') + "</y>"), capacity},
        {withMeasure("<y>" + std::string(65537, ' ') + "</y>"), capacity},
        {document(measures({note("C", 4, 4) + manyElements})), capacity},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.xml), c.message) << c.xml.substr(0, 300).size();
    // White space between many children counts towards the enclosing element's text.
    std::string spaced = "<z>";
    // Each round adds 8 spaces: 8,193 rounds make 65,544, past the 65,536 allowed, though no
    // single run is longer than 8.
    for (int i = 0; i < 8193; ++i) spaced += "<y/>        ";
    EXPECT_EQ(read(withMeasure(spaced + "</z>")), capacity);
}

TEST(XmlReader, DocumentFaults) {
    const std::string good = document(measures({note("C", 4, 4)}));
    std::string line12 = "<?xml version=\"1.0\"?>\n<score-partwise>\n" + pianoList + "\n<part id=\"P1\">\n<measure>\n";
    for (int i = 0; i < 6; ++i) line12 += note("C", 4, 1) + "\n";
    line12 += "<note><oops></note>\n</measure></part></score-partwise>";  // line 12
    std::string list97 = "<part-list>";
    std::string parts97;
    for (int i = 1; i <= 97; ++i) {
        list97 += "<score-part id=\"P" + std::to_string(i) + "\"/>";
        parts97 += measures({note("C", 4, 1)}, "P" + std::to_string(i));
    }
    // Cuts off the last entry, so P97 has a part but no declaration. That gives the capacity
    // message, whereas 97 declared parts give the range message for exceeding 96.
    std::string list96 = list97.substr(0, list97.rfind("<score-part")) + "</part-list>";
    list97 += "</part-list>";
    std::vector<std::string> bars513(513, note("C", 4, 1));
    // Each of these measures holds 1,000 notes, so 100 of them make exactly 100,000. The divisions
    // make each note a thousandth of a beat long.
    std::string crowded = "<attributes><divisions>1000</divisions></attributes>";
    for (int i = 0; i < 1000; ++i) crowded += note("C", 4, 1, "<chord/>");
    std::vector<std::string> manyNotes(100, crowded);
    struct Case {
        std::string xml;
        std::string_view message;
    };
    const Case cases[] = {
        {"<score-timewise><part-list/></score-timewise>", partwise},
        {"<?xml version=\"1.0\"?><opus/>", partwise},
        {line12, "MusicXML 第 12 行解析失败"},
        {good.substr(0, good.size() - 20), "MusicXML 第 2 行解析失败"},
        {document(measures({note("C", 4, 1)}, "P2")), capacity},
        {document(parts97, list96), capacity},
        {document(parts97, list97), range},
        {document(measures({note("C", 4, 1)}), "<part-list><score-part id=\"P1\"/><score-part id=\"P1\"/></part-list>"), range},
        {document(measures({note("C", 4, 1)}), "<part-list><score-part id=\"\"/><score-part id=\"P1\"/></part-list>"), range},
        {document(measures({note("C", 4, 1)}), "<part-list><score-part/><score-part id=\"P1\"/></part-list>"), range},
        {document("<part id=\"P1\"></part>"), range},
        {document(measures(bars513)), range},
        {document(measures({"<attributes><divisions>0</divisions></attributes>"})), range},
        {document(measures({note("C", 10, 1)})), range},
        {document(measures({"<note><pitch><step>C</step><alter>13</alter><octave>4</octave></pitch><duration>1</duration></note>"})), range},
        {document(measures({"<attributes><time><beats>4</beats><beat-type>32</beat-type></time></attributes>"})), "不支持此 MusicXML 拍号"},
        {document(measures({note("C", 4, 1, {}, " dynamics=\"inf\"")})), range},
        {document(measures({note("C", 4, 1, {}, " dynamics=\"nan\"")})), range},
        {document(measures({note("C", 4, 1, "<notations><technical><bend><bend-alter>25</bend-alter></bend></technical></notations>")})), range},
        {document(measures({note("C", 4, 1, "<voice>" + std::string(65, 'v') + "</voice>")})), range},
        {document(measures({note("C", 4, 1, "<voice>" + std::string(64, 'v') + "</voice>")})), "read"},
        {document(measures({"<note><duration>1</duration></note>"})), "MusicXML 音符缺少音高"},
        {document(measures({"<note><pitch><step>c</step><octave>4</octave></pitch><duration>1</duration></note>"})), range},
        {document(measures({note("C", 4, 0)})), "MusicXML 缺少合法时值：声部 P1（Piano）第 1 小节"},
        {document(measures({note("C", 4, 1), "<backup><duration>-1</duration></backup>"})), "MusicXML 缺少合法时值：声部 P1（Piano）第 2 小节"},
        {document(measures({"<forward/>"})), "MusicXML 缺少合法时值：声部 P1（Piano）第 1 小节"},
        {document(measures({note("C", 4, 1) + "<note><unpitched/><duration>1</duration></note>"})), "混合有调和无调打击乐请先分轨"},
        {document(measures({note("C", 4, 1)}) + measures({"<attributes><time><beats>3</beats><beat-type>4</beat-type></time></attributes>"}, "P2"),
                  "<part-list><score-part id=\"P1\"/><score-part id=\"P2\"/></part-list>"),
         "不同声部的拍号不一致"},
        {document(measures({"<attributes><key><fifths>8</fifths></key></attributes>"})), range},
        {document(measures({"<attributes><transpose><chromatic>49</chromatic></transpose></attributes>"})), range},
        {document(measures({"<direction><sound tempo=\"-5\"/></direction>"})), range},
        {document("", pianoList), "支持 1–512 小节和 1–96 个声部"},
        // The first failure wins: a bad octave in the first measure before a bad meter in the second.
        {document(measures({note("C", 10, 1), "<attributes><time><beats>0</beats></time></attributes>"})), range},
    };
    for (const auto& c : cases) EXPECT_EQ(read(c.xml), c.message) << c.xml.substr(0, 200);
    // Exactly 100,000 notes read; the 100,001st fails.
    EXPECT_EQ(read(document(measures(manyNotes))), "read");
    // The extra note stands in a measure of its own, so it is the total that is refused, not a
    // crowded measure.
    manyNotes.push_back(note("C", 4, 1));
    EXPECT_EQ(read(document(measures(manyNotes))), range);
}

// A notation program writes a backup and a forward of nothing around a clef change inside a measure:
// they move nothing, and every note reads where it stands.
TEST(XmlReader, MovesOfNothingMoveNothing) {
    // Two divisions make a beat, so a duration of 2 lasts one. After the zero moves E and F must
    // stand at beats 2 and 3; the backup of 8 then returns four beats to the bar's start for the
    // second voice. The second bar keeps the divisions of the first, and its +0.0 counts as
    // nothing too.
    const auto o = opened(document(measures({
        "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>" +
            note("C", 4, 2) + note("D", 4, 2) + "<backup><duration>0</duration></backup>" +
            "<attributes><clef><sign>F</sign><line>4</line></clef></attributes>" + "<forward><duration>0</duration></forward>" +
            note("E", 4, 2) + note("F", 4, 2) + "<backup><duration>8</duration></backup>" + note("C", 3, 8, "<voice>2</voice>"),
        note("G", 4, 4) + "<forward><duration>+0.0</duration></forward>" + note("A", 4, 4)})));
    std::vector<std::tuple<std::int64_t, double, double>> notes;
    for (const auto& n : *(*o.parts)[0].notes) notes.emplace_back(n.pitch, n.start, n.duration);
    std::sort(notes.begin(), notes.end());
    const std::vector<std::tuple<std::int64_t, double, double>> expected{{48, 0, 4}, {60, 0, 1}, {62, 1, 1}, {64, 2, 1},
                                                                         {65, 3, 1}, {67, 4, 2}, {69, 6, 2}};
    EXPECT_EQ(notes, expected);
}

// A duration that is refused names the part and the measure it stands in, in Chinese whatever the
// interface language, as every message of the reader.
TEST(XmlReader, ADurationRefusalSaysWhereItIs) {
    const std::string list = "<part-list><score-part id=\"P1\"><part-name>Piano</part-name></score-part>"
                             "<score-part id=\"Bass\"/></part-list>";
    // Bass fails in its second measure, so the message has to count measures within the part. It
    // has no part name and appears by id alone, while P1 appears with its name in brackets.
    const std::string xml = document(measures({note("C", 4, 4)}) +
                                         measures({note("C", 3, 4), note("C", 3, 4) + "<forward><duration>x</duration></forward>"}, "Bass"),
                                     list);
    // The language is shared by the whole process, so it is saved here and put back at the end for
    // the tests that follow.
    const bool was = Lang::english();
    Lang::setEnglish(false);
    EXPECT_EQ(read(xml), "MusicXML 缺少合法时值：声部 Bass 第 2 小节");
    Lang::setEnglish(true);
    EXPECT_EQ(read(xml), "MusicXML 缺少合法时值：声部 Bass 第 2 小节");
    EXPECT_EQ(read(document(measures({note("C", 4, -4)}))), "MusicXML 缺少合法时值：声部 P1（Piano）第 1 小节");
    Lang::setEnglish(was);
}

TEST(XmlReader, NotesTimingAndTies) {
    // Two divisions make a beat. The chord E shares C's start at 0, and the chord G after the rest
    // takes the rest's start at 1. The grace A is left out and takes no time. D begins at 2, the
    // backup of 8 returns four beats, and B fills the bar from 0.
    const auto o = opened(document(measures({
        "<attributes><divisions>2</divisions><time><beats>4</beats><beat-type>4</beat-type></time></attributes>" +
            note("C", 4, 2) + note("E", 4, 2, "<chord/>") + "<note><rest/><duration>2</duration></note>" +
            note("G", 4, 2, "<chord/>") + "<note><grace/><pitch><step>A</step><octave>4</octave></pitch></note>" +
            note("D", 4, 4, "<tie type=\"start\"/>") + "<backup><duration>8</duration></backup>" +
            note("B", 3, 8, "<voice>2</voice>", " dynamics=\"100\""),
        note("D", 4, 2, "<tie type=\"stop\"/><tie type=\"start\"/><voice>3</voice>") +
            note("D", 4, 2, "<notations><tied type=\"stop\"/></notations>") + note("D", 4, 2, "<tie type=\"stop\"/>") +
            note("F", 4, 2, {}, " dynamics=\"200\"") ,
    })));
    const auto& notes = *(*o.parts)[0].notes;
    struct Expect {
        std::int64_t pitch;
        double start;
        double duration;
        std::int64_t velocity;
    };
    // The first D is tied through two more notes: 2 beats plus 1 plus 1 make 4, although the
    // middle one changes voice. The next D has a tie end with nothing left open and stays a note
    // of its own at 6. Velocity is 88 without dynamics; a value of 100 gives 90, and 200 would
    // give 180 and is held at 127.
    const Expect expected[] = {{60, 0, 1, 88}, {64, 0, 1, 88}, {67, 1, 1, 88}, {62, 2, 4, 88},
                               {59, 0, 4, 90}, {62, 6, 1, 88}, {65, 7, 1, 127}};
    ASSERT_EQ(notes.size(), std::size(expected));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].pitch, expected[i].pitch) << i;
        EXPECT_DOUBLE_EQ(notes[i].start, expected[i].start) << i;
        EXPECT_DOUBLE_EQ(notes[i].duration, expected[i].duration) << i;
        EXPECT_EQ(notes[i].velocity, expected[i].velocity) << i;
    }
    EXPECT_EQ((*o.parts)[0].name, "Piano");
    EXPECT_EQ(o.bars->size(), 2u);
    EXPECT_EQ((*o.bars)[0].bpm, 120);
}

TEST(XmlReader, TiesChangingVoiceAndTwoVoicesTyingAlike) {
    // Two voices tie the same C across the barline, and each end must join its own start: voice 1
    // gives 4 + 2 = 6 beats, voice 2 gives 4 + 1 = 5. E begins in voice 5 and ends in voice 6, and
    // still joins to 4 + 3 = 7.
    const auto o = opened(document(measures({
        note("C", 4, 4, "<voice>1</voice><tie type=\"start\"/>") + "<backup><duration>4</duration></backup>" +
            note("C", 4, 4, "<voice>2</voice><staff>2</staff><tie type=\"start\"/>") +
            "<backup><duration>4</duration></backup>" + note("E", 4, 4, "<voice>5</voice><tie type=\"start\"/>"),
        note("C", 4, 2, "<voice>1</voice><tie type=\"stop\"/>") + "<backup><duration>2</duration></backup>" +
            note("C", 4, 1, "<voice>2</voice><staff>2</staff><tie type=\"stop\"/>") +
            "<backup><duration>1</duration></backup>" + note("E", 4, 3, "<voice>6</voice><tie type=\"stop\"/>"),
    })));
    const auto& notes = *(*o.parts)[0].notes;
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_DOUBLE_EQ(notes[0].duration, 6);
    EXPECT_DOUBLE_EQ(notes[1].duration, 5);
    EXPECT_DOUBLE_EQ(notes[2].duration, 7);
}

TEST(XmlReader, TemposKeysLabelsAndTranspose) {
    // The lambda is called on the spot, so metronome is finished text for quarter = 60, not a
    // function.
    const std::string metronome = [](const std::string& unit, int perMinute, bool dotted, int offset = -1) {
        return "<direction><direction-type><metronome><beat-unit>" + unit + "</beat-unit>" +
               (dotted ? "<beat-unit-dot/>" : "") + "<per-minute>" + std::to_string(perMinute) +
               "</per-minute></metronome></direction-type>" +
               (offset >= 0 ? "<offset>" + std::to_string(offset) + "</offset>" : "") + "</direction>";
    }("quarter", 60, false);
    const auto mark = [](const std::string& unit, int perMinute, bool dotted) {
        return "<direction><direction-type><metronome><beat-unit>" + unit + "</beat-unit>" +
               (dotted ? "<beat-unit-dot/>" : "") + "<per-minute>" + std::to_string(perMinute) +
               "</per-minute></metronome></direction-type></direction>";
    };
    // A tempo at a bar's start becomes bpm and a later one inside the bar becomes endBPM, so the
    // first bar goes from 60 to 90. A dotted quarter at 60 is 60 × 1.5 = 90 quarters a minute.
    const auto o = opened(document(measures({
        "<attributes><key><fifths>-2</fifths><mode>minor</mode></key></attributes>" + metronome + note("C", 4, 2) +
            mark("quarter", 90, false) + note("C", 4, 2),
        "<direction><direction-type><rehearsal> B </rehearsal></direction-type></direction>" +
            note("C", 4, 1) + "<attributes><key><fifths>3</fifths></key></attributes>" + note("C", 4, 3),
        mark("quarter", 60, true) + "<attributes><key><fifths>1</fifths><mode>dorian</mode></key>"
                                    "<transpose><chromatic>-2</chromatic></transpose></attributes>" + note("C", 4, 4),
        mark("half", 60, false) + "<direction><sound tempo=\"100\"><offset>2</offset></sound></direction>" + note("C", 4, 4),
    })));
    const auto& bars = *o.bars;
    ASSERT_EQ(bars.size(), 4u);
    EXPECT_EQ(bars[0].bpm, 60);
    EXPECT_EQ(bars[0].endBPM, 90);
    EXPECT_EQ(bars[0].keySignature, (document::KeySignature3{-2, "minor"}));
    EXPECT_EQ(bars[1].bpm, 90);  // the tempo in force carries over
    EXPECT_EQ(bars[1].endBPM, 90);
    EXPECT_EQ(bars[1].label, "B");
    EXPECT_FALSE(bars[1].keySignature);  // a key after the first beat is ignored
    EXPECT_EQ(bars[2].bpm, 90);          // dotted quarter = 60
    EXPECT_FALSE(bars[2].keySignature);  // dorian: no key, no failure
    EXPECT_EQ(bars[3].bpm, 120);         // half = 60
    EXPECT_EQ(bars[3].endBPM, 100);      // the sound two divisions on
    const auto& notes = *(*o.parts)[0].notes;
    // The first two bars hold two notes each, so index 3 is the last note before the
    // transposition.
    EXPECT_EQ(notes[3].pitch, 60);
    EXPECT_EQ(notes[4].pitch, 58);  // B-flat instrument: two semitones down from here on
    EXPECT_EQ(notes[5].pitch, 58);
    // A document without tempo or meter is 4/4 at 120.
    const auto plain = opened(document(measures({note("C", 4, 1)})));
    EXPECT_EQ((*plain.bars)[0].bpm, 120);
    EXPECT_EQ((*plain.bars)[0].n, 4);
    EXPECT_EQ((*plain.bars)[0].d, 4);
}

TEST(XmlReader, PartListTitlesAndOrder) {
    // The list names B before A, while the parts below come as A, B, K. The project follows the
    // order of the parts, and each finds its name and program by id.
    const std::string list =
        "<part-list><score-part id=\"B\"><part-name> Strings </part-name><midi-instrument id=\"x\"><midi-program>41"
        "</midi-program></midi-instrument></score-part><score-part id=\"A\"><midi-instrument id=\"y\"><midi-program>1"
        "</midi-program><midi-program>0</midi-program></midi-instrument></score-part><score-part id=\"K\">"
        "<midi-instrument id=\"k\"><midi-channel>10</midi-channel></midi-instrument></score-part></part-list>";
    // With both titles given, work-title wins and its outer spaces are trimmed.
    const std::string head = "<work><work-title> Sonata </work-title></work><movement-title>Other</movement-title>";
    const auto o = opened(document(measures({note("C", 4, 1)}, "A") + measures({note("C", 4, 1)}, "B") +
                                       measures({note("C", 4, 1)}, "K"),
                                   head + list));
    EXPECT_EQ(o.title, "Sonata");
    ASSERT_EQ(o.parts->size(), 3u);
    EXPECT_EQ((*o.parts)[0].name, cn()[0]);  // no names: the catalogue's Chinese piano name
    EXPECT_EQ((*o.parts)[0].instrument, 0);
    EXPECT_EQ((*o.parts)[1].name, "Strings");
    EXPECT_EQ((*o.parts)[1].instrument, 9);  // program 41 − 1 = 40: violin
    EXPECT_EQ((*o.parts)[2].instrument, 3);  // channel 10
    EXPECT_EQ((*(*o.parts)[2].notes)[0].pitch, 2);  // C4 = 60 on a kit: drum key 60 → closed hi-hat
    EXPECT_EQ(opened(document(measures({note("C", 4, 1)}), "<movement-title>Mov</movement-title>" + pianoList)).title, "Mov");
    EXPECT_EQ(opened(document(measures({note("C", 4, 1)}))).title, "MusicXML");
    // CDATA is character data like any other.
    EXPECT_EQ(opened(document(measures({note("C", 4, 1)}), "<work><work-title><![CDATA[A & <B>]]> 曲</work-title></work>" + pianoList)).title,
              "A & <B> 曲");
}

TEST(XmlReader, UnpitchedNotesFindTheirPads) {
    const std::string list =
        "<part-list><score-part id=\"P1\"><score-instrument id=\"P1-I39\"/><midi-instrument id=\"P1-I39\">"
        "<midi-unpitched>39</midi-unpitched></midi-instrument></score-part><score-part id=\"P2\"/></part-list>";
    const auto unpitched = [](const std::string& step, int octave, const std::string& instrument = {}) {
        return "<note><unpitched><display-step>" + step + "</display-step><display-octave>" + std::to_string(octave) +
               "</display-octave></unpitched><duration>1</duration>" +
               (instrument.empty() ? "" : "<instrument id=\"" + instrument + "\"/>") + "</note>";
    };
    // The first two notes share the position E4 but differ in result: the linked instrument's key
    // outranks where the note is drawn. In P2 the unpitched note comes first, so the pitched C4 is
    // taken as a drum key; the opposite order is refused in DocumentFaults.
    const auto o = opened(document(
        measures({unpitched("E", 4, "P1-I39") + unpitched("E", 4) + unpitched("C", 4) + unpitched("B", 9)}) +
            measures({unpitched("E", 4) + note("C", 4, 1)}, "P2"),
        list));
    const auto& kit = *(*o.parts)[0].notes;
    ASSERT_EQ(kit.size(), 4u);
    EXPECT_EQ(kit[0].pitch, 1);  // key 38 (midi-unpitched 39): the snare
    EXPECT_EQ(kit[1].pitch, 6);  // shown at E4
    EXPECT_EQ(kit[2].pitch, 1);  // shown at C4
    EXPECT_EQ(kit[3].pitch, 1);  // unmatched
    EXPECT_EQ((*o.parts)[1].instrument, 3);  // the first unpitched note turns the track into the kit
    EXPECT_EQ((*(*o.parts)[1].notes)[1].pitch, Exchange3::drumIndex(60));
}

TEST(XmlReader, NumbersAreWhollyConsumed) {
    struct Case {
        std::string text;
        std::optional<double> number;
        std::optional<std::int64_t> integer;
    };
    // The text is taken whole or not at all, once outer white space is dropped, the ideographic
    // space U+3000 included. integer is stricter than number: it refuses 1e2 although the value is
    // a whole 100.
    const Case cases[] = {
        {" 12 ", 12, 12},        {"+3", 3, 3},         {"-4", -4, -4},        {"\u3000" "5\n", 5, 5},
        {"2.5", 2.5, std::nullopt}, {"1e2", 100, std::nullopt}, {"", std::nullopt, std::nullopt},
        {"+-1", std::nullopt, std::nullopt}, {"3x", std::nullopt, std::nullopt}, {"0x10", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        XMLNode3 node;
        node.setText(c.text);
        EXPECT_EQ(node.number(), c.number) << c.text;
        EXPECT_EQ(node.integer(), c.integer) << c.text;
    }
    // Infinity comes through as a number, so a caller that needs a bounded value has to check the
    // range itself.
    XMLNode3 inf;
    inf.setText("inf");
    ASSERT_TRUE(inf.number());
    EXPECT_TRUE(std::isinf(*inf.number()));
}

// Every cut of a file, and every byte of it changed, gives a project or a message: never a crash.
TEST(XmlReader, TruncatedAndCorruptedFilesFailCleanly) {
    auto o = score({bar(3, 4, 100, 0, "A"), bar()}, {track("p", 0, {tone(60, 0, 4), tone(64, 1, 0.5, 110, "staccato")}),
                                                     track("k", 3, {tone(2, 0, 1), tone(0, 0.5, 1)})});
    const std::string xml(Exchange3::xml(o).view());
    std::size_t failures = 0;
    // Tries a cut every 7 bytes, beginning with the empty text. No single cut is required to fail,
    // but read has to come back from each.
    for (std::size_t cut = 0; cut < xml.size(); cut += 7) {
        if (read(xml.substr(0, cut)) != "read") ++failures;
    }
    EXPECT_GT(failures, 0u);
    const char replacements[] = {'<', '>', '"', '&', '9', 'x', '/', '-'};
    // Changes every third byte. As 3 and 8 have no common factor, all eight characters take turns:
    // positions 0, 3, 6 and 9 get characters 0, 3, 6 and 1. A changed file may still be valid, so
    // the result is not looked at.
    for (std::size_t at = 0; at < xml.size(); at += 3) {
        std::string bad = xml;
        bad[at] = replacements[at % std::size(replacements)];
        (void)read(bad);
    }
}

}  // namespace
}  // namespace quillmar::notation
