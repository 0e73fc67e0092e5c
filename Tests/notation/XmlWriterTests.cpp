#include <gtest/gtest.h>

#include "Scores.h"
#include "core/Catalogue.h"
#include "notation/Exchange3.h"

namespace quillmar::notation {
namespace {

using namespace testing;

std::string written(const document::Opus& o) { return std::string(Exchange3::xml(o).view()); }

std::size_t occurrences(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(XmlWriter, OneEmptyBarIsTheWholeDocument) {
    const std::string piano = cn()[0];
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<score-partwise version=\"4.0\"><work><work-title>A &amp; B"
        "</work-title></work><part-list><score-part id=\"P1\"><part-name>p</part-name><score-instrument id=\"P1-I0\">"
        "<instrument-name>" + piano + "</instrument-name></score-instrument><midi-instrument id=\"P1-I0\"><midi-channel>1"
        "</midi-channel><midi-program>1</midi-program></midi-instrument></score-part></part-list>\n<part id=\"P1\">\n"
        "<measure number=\"1\"><attributes><divisions>960</divisions><time><beats>4</beats><beat-type>4</beat-type></time>"
        "<clef><sign>G</sign><line>2</line></clef></attributes><direction placement=\"above\"><direction-type><metronome>"
        "<beat-unit>quarter</beat-unit><per-minute>120.0</per-minute></metronome></direction-type><sound tempo=\"120.0\"/>"
        "</direction><note><rest measure=\"yes\"/><duration>3840</duration><voice>1</voice></note></measure>\n</part>\n"
        "</score-partwise>";
    EXPECT_EQ(written(score({bar()}, {track("p", 0)}, "A & B\r")), expected);
}

TEST(XmlWriter, NotesChordsTiesAndVoices) {
    const auto o = score({bar(4, 4, 120, 0, "Intro"), bar()},
                         {track("p", 0, {tone(64, 0, 1), tone(60, 0, 1), tone(67, 0, 1), tone(62, 3, 2)}),
                          track("q", 0, {tone(60, 0, 2), tone(62, 1, 2)})});
    const std::string x = written(o);
    // The chord in ascending order, chord marks on the second and third.
    EXPECT_NE(x.find("<note dynamics=\"100.0\"><pitch><step>C</step><octave>4</octave></pitch><duration>960</duration>"
                     "<voice>1</voice><type>quarter</type></note><note dynamics=\"100.0\"><chord/><pitch><step>E</step>"
                     "<octave>4</octave></pitch><duration>960</duration><voice>1</voice><type>quarter</type></note>"
                     "<note dynamics=\"100.0\"><chord/><pitch><step>G</step>"),
              std::string::npos);
    // Gap rest, then the tie over the barline with its start and stop forms.
    EXPECT_NE(x.find("<note><rest/><duration>1920</duration><voice>1</voice><type>half</type></note><note dynamics=\"100.0\">"
                     "<pitch><step>D</step><octave>4</octave></pitch><duration>960</duration><tie type=\"start\"/><voice>1"
                     "</voice><type>quarter</type><notations><tied type=\"start\"/></notations></note></measure>"),
              std::string::npos);
    EXPECT_NE(x.find("<sound tempo=\"120.0\"/></direction><note dynamics=\"100.0\"><pitch><step>D</step><octave>4</octave></pitch>"
                     "<duration>960</duration><tie type=\"stop\"/><voice>1</voice><type>quarter</type><notations>"
                     "<tied type=\"stop\"/></notations></note><note><rest/><duration>2880</duration><voice>1</voice>"
                     "<type>half</type><dot/></note></measure>"),
              std::string::npos);
    // Two voices: the first note and a half rest, a backup, then a quarter rest, the second note, a quarter rest.
    EXPECT_NE(x.find("<type>half</type></note><note><rest/><duration>1920</duration><voice>1</voice><type>half</type></note>"
                     "<backup><duration>3840</duration></backup><note><rest/><duration>960</duration><voice>2</voice>"
                     "<type>quarter</type></note><note dynamics=\"100.0\"><pitch><step>D</step><octave>4</octave></pitch>"
                     "<duration>1920</duration><voice>2</voice><type>half</type></note><note><rest/><duration>960</duration>"
                     "<voice>2</voice><type>quarter</type></note></measure>"),
              std::string::npos);
    // Rehearsal and tempo only in the first part; the repeated meter gets no attributes.
    EXPECT_EQ(occurrences(x, "<rehearsal>Intro</rehearsal>"), 1u);
    EXPECT_EQ(occurrences(x, "<metronome>"), 2u);
    EXPECT_EQ(occurrences(x, "<attributes>"), 2u);
}

TEST(XmlWriter, KeysMetersAndRamps) {
    const auto o = score({bar(4, 4, 60, 120), bar(4, 4, 120, 0, "", document::KeySignature3{-3, "minor"}), bar(3, 4)},
                         {track("p", 11, {tone(40, 0, 1)})});
    const std::string x = written(o);
    EXPECT_NE(x.find("<clef><sign>F</sign><line>4</line></clef>"), std::string::npos);
    EXPECT_NE(x.find("<measure number=\"2\"><attributes><divisions>960</divisions><key><fifths>-3</fifths><mode>minor"
                     "</mode></key></attributes>"),
              std::string::npos);
    EXPECT_NE(x.find("<measure number=\"3\"><attributes><divisions>960</divisions><time><beats>3</beats><beat-type>4"
                     "</beat-type></time></attributes>"),
              std::string::npos);
    // A 4/4 ramp from 60 to 120: the metronome and 32 timed changes, the last one tick before the barline,
    // each printed as nothing and placed from the element of the first voice it falls in.
    EXPECT_EQ(occurrences(x, "<sound tempo=\""), 3u + 32u);
    EXPECT_EQ(occurrences(x, "<metronome>"), 3u);
    EXPECT_NE(x.find("<direction><direction-type><words xml:space=\"preserve\"> </words></direction-type><offset>120</offset>"
                     "<sound tempo=\"61.875\"/></direction>"),
              std::string::npos);
    EXPECT_NE(x.find("<offset>2879</offset><sound tempo=\"120.0\"/></direction><note><rest/>"), std::string::npos);
}

TEST(XmlWriter, DrumKitStylesAndChannels) {
    std::vector<document::Part3> parts{track("kit", 3, {tone(0, 0, 1, 127), tone(4, 1, 1)})};
    for (int i = 0; i < 16; ++i) parts.push_back(track("t" + std::to_string(i), 0));
    parts[1].notes = std::vector<document::Tone3>{tone(60, 0, 1, 90, "pizzicato"), tone(62, 1, 1, 90, "tremolo"),
                                                  tone(64, 2, 1, 90, "staccato"), tone(65, 3, 1, 90, "bend", -1.5)};
    const std::string x = written(score({bar()}, parts));
    EXPECT_EQ(occurrences(x, "<midi-channel>10</midi-channel>"), 11u);
    std::string unpitched;
    for (std::int64_t key : drums) unpitched += std::to_string(key + 1) + " ";
    EXPECT_EQ(unpitched, "37 39 43 48 50 47 51 42 52 38 45 ");
    for (std::int64_t key : drums)
        EXPECT_NE(x.find("<midi-unpitched>" + std::to_string(key + 1) + "</midi-unpitched>"), std::string::npos);
    EXPECT_NE(x.find("<note dynamics=\"141.11111111111111\"><unpitched><display-step>F</display-step><display-octave>3"
                     "</display-octave></unpitched><duration>960</duration><instrument id=\"P1-I36\"/><voice>1</voice>"),
              std::string::npos);
    EXPECT_NE(x.find("<display-step>A</display-step><display-octave>4</display-octave></unpitched><duration>960</duration>"
                     "<instrument id=\"P1-I49\"/>"),
              std::string::npos);
    EXPECT_NE(x.find("<clef><sign>percussion</sign></clef>"), std::string::npos);
    // The twelfth pitched track is on channel 13; the sixteenth is back on 1.
    EXPECT_NE(x.find("<score-part id=\"P13\"><part-name>t11</part-name><score-instrument id=\"P13-I0\"><instrument-name>" +
                     cn()[0] + "</instrument-name></score-instrument><midi-instrument id=\"P13-I0\"><midi-channel>13<"),
              std::string::npos);
    EXPECT_NE(x.find("<midi-instrument id=\"P17-I0\"><midi-channel>1</midi-channel>"), std::string::npos);
    EXPECT_NE(x.find("<midi-instrument id=\"P10-I0\"><midi-channel>9</midi-channel>"), std::string::npos);
    EXPECT_NE(x.find("<midi-instrument id=\"P11-I0\"><midi-channel>11</midi-channel>"), std::string::npos);
    EXPECT_NE(x.find("<note pizzicato=\"yes\" dynamics=\"100.0\">"), std::string::npos);
    EXPECT_NE(x.find("<notations><ornaments><tremolo type=\"single\">3</tremolo></ornaments></notations>"), std::string::npos);
    EXPECT_NE(x.find("<notations><articulations><staccato/></articulations></notations>"), std::string::npos);
    EXPECT_NE(x.find("<notations><technical><bend><bend-alter>-1.5</bend-alter></bend></technical></notations>"),
              std::string::npos);
    EXPECT_NE(x.find("<pitch><step>F</step><octave>4</octave></pitch>"), std::string::npos);
}

TEST(XmlWriter, SharpsOnlyAndOctaves) {
    const std::string x = written(score({bar()}, {track("p", 0, {tone(61, 0, 1), tone(70, 1, 1), tone(21, 2, 1)})}));
    EXPECT_NE(x.find("<pitch><step>C</step><alter>1</alter><octave>4</octave></pitch>"), std::string::npos);
    EXPECT_NE(x.find("<pitch><step>A</step><alter>1</alter><octave>4</octave></pitch>"), std::string::npos);
    EXPECT_NE(x.find("<pitch><step>A</step><octave>0</octave></pitch>"), std::string::npos);
}

TEST(XmlWriter, LimitsGiveTheirMessagesOnly) {
    const auto message = [](const document::Opus& o) {
        try {
            Exchange3::xml(o);
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("no failure");
    };
    // Chords of 125 notes over 120 bars in eight tracks: 8 × 125 × 120 = 120,000 fragments pass, one more fails.
    std::vector<document::Bar3> bars(120, bar(4, 4, 320));
    std::vector<document::Tone3> longNotes;
    for (int i = 0; i < 125; ++i) longNotes.push_back(tone(21 + i % 88, 0, 480));
    std::vector<document::Part3> tracks;
    for (int t = 0; t < 8; ++t) tracks.push_back(track("p", 0, longNotes));
    EXPECT_NO_THROW(Exchange3::xml(score(bars, tracks)));
    tracks[7].notes.edit().push_back(tone(60, 479, 1));
    EXPECT_EQ(message(score(bars, tracks)), "跨小节连音过多，请缩小导出范围");
    // One pitch twice in a chord goes to a second voice, so a chord never holds more than the 128 pitches.
    std::vector<document::Tone3> chord;
    for (int i = 0; i < 129; ++i) chord.push_back(tone(21 + i % 88, 0, 1));
    EXPECT_EQ(message(score({bar()}, {track("p", 0, chord)})), "no failure");
    std::vector<document::Tone3> stack;
    // 65 strokes of one key at once fold into the four voices a reader keeps.
    for (int i = 0; i < 65; ++i) stack.push_back(tone(60, 0, 0.5 + i / 256.0));
    EXPECT_EQ(message(score({bar()}, {track("p", 0, stack)})), "no failure");
    // 96 tracks of long Chinese names and many short notes pass 32,000,000 bytes.
    std::vector<document::Part3> parts;
    const std::string longName(1020, 'x');
    for (int t = 0; t < 96; ++t) {
        std::vector<document::Tone3> notes;
        for (int i = 0; i < 1040; ++i) notes.push_back(tone(60 + i % 12, i / 24.0, 1 / 24.0, 90, "bend", 0.123456789));
        auto p = track(longName, 0, notes);
        parts.push_back(p);
    }
    std::vector<document::Bar3> many(512, bar(4, 4, 320));
    EXPECT_EQ(message(score(many, parts)), "乐谱过大，请分轨导出");
}

// More strokes of one key at once than four voices hold, where the piece ends before they can be
// written later: the score says how many it left out and where, part by part and measure by measure,
// and the count is what a reader misses. A score that writes every stroke says nothing, and its bytes are
// those `xml` writes.
TEST(XmlWriter, StrokesLeftOutAreCountedByPartAndMeasure) {
    // 200 strokes of one key in 0.8 beats at the end of a piece of two 1/4 bars, and a part beside it.
    std::vector<document::Tone3> stack, ends, fits;
    for (int i = 0; i < 200; ++i) stack.push_back(tone(60, 1 + i * 0.004, 0.2));
    for (int i = 0; i < 6; ++i) ends.push_back(tone(48, 1.96 + i * 0.004, 0.015));
    for (int i = 0; i < 200; ++i) fits.push_back(tone(60, i * 0.01, 2));
    const auto crowded = score({bar(1, 4), bar(1, 4)}, {track("Bass", 0, {tone(40, 0, 1)}), track("Drums", 0, stack),
                                                        track("", 0, ends)});
    const auto written = Exchange3::xmlScore(crowded);
    EXPECT_EQ(written.data, Exchange3::xml(crowded));
    ASSERT_EQ(written.leftOut.size(), 2u);
    // 95 of the 200 written; two of the six.
    EXPECT_EQ(written.leftOut[0], (Exchange3::LeftOut{1, "Drums", 2, 105}));
    EXPECT_EQ(written.leftOut[1], (Exchange3::LeftOut{2, "", 2, 2}));
    const auto back = Exchange3::readXML(written.data);
    ASSERT_EQ(back.parts->size(), 3u);
    for (std::size_t p = 0; p < 3; ++p)
        EXPECT_EQ(static_cast<std::int64_t>((*back.parts)[p].notes->size()),
                  static_cast<std::int64_t>((*crowded.parts)[p].notes->size()) - (p == 0 ? 0 : written.leftOut[p - 1].strokes))
            << p;
    EXPECT_EQ(Exchange3::leftOutNotice(written.leftOut, false),
              "MusicXML 省略了 107 个同音击键：声部 P2（Drums）第 2 小节 105 个、声部 P3 第 2 小节 2 个");

    for (const auto& quiet : {score({bar()}, {track("p", 0, fits)}), feature()}) {
        const auto all = Exchange3::xmlScore(quiet);
        EXPECT_TRUE(all.leftOut.empty());
        EXPECT_EQ(all.data, Exchange3::xml(quiet));
        EXPECT_EQ(Exchange3::leftOutNotice(all.leftOut, true), "");
    }
}

// The notice names the count, then each place with its own count when there are several, the first
// three of them and how many more; the part as the reader's refusals name it.
TEST(XmlWriter, TheLeftOutNoticeNamesCountAndPlaces) {
    using Exchange3::LeftOut;
    const std::vector<LeftOut> one{{0, "Drums", 1, 5}};
    const std::vector<LeftOut> two{{0, "", 3, 1}, {4, "鼓组", 12, 2}};
    const std::vector<LeftOut> five{{0, "a", 1, 1}, {0, "a", 2, 1}, {1, "b", 1, 1}, {1, "b", 2, 1}, {2, "c", 9, 3}};
    // A name is the user's text: a line break, a carriage return or a terminal escape in it stays on the line.
    const std::vector<LeftOut> control{{0, "line1\nline2\r\x1b[31mred\xc2\x9b", 1, 5}};
    struct Case {
        const std::vector<LeftOut>& leftOut;
        std::string zh, en;
    };
    const Case cases[] = {
        {one, "MusicXML 省略了 5 个同音击键：声部 P1（Drums）第 1 小节",
         "MusicXML left out 5 repeated strokes: part P1 (Drums), bar 1"},
        {two, "MusicXML 省略了 3 个同音击键：声部 P1 第 3 小节 1 个、声部 P5（鼓组）第 12 小节 2 个",
         "MusicXML left out 3 repeated strokes: part P1, bar 3 (1); part P5 (鼓组), bar 12 (2)"},
        {five, "MusicXML 省略了 7 个同音击键：声部 P1（a）第 1 小节 1 个、声部 P1（a）第 2 小节 1 个、声部 P2（b）第 1 小节 1 个 等另外 2 处",
         "MusicXML left out 7 repeated strokes: part P1 (a), bar 1 (1); part P1 (a), bar 2 (1); part P2 (b), "
         "bar 1 (1); and 2 more"},
        {control, "MusicXML 省略了 5 个同音击键：声部 P1（line1?line2??[31mred?）第 1 小节",
         "MusicXML left out 5 repeated strokes: part P1 (line1?line2??[31mred?), bar 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Exchange3::leftOutNotice(c.leftOut, false), c.zh);
        EXPECT_EQ(Exchange3::leftOutNotice(c.leftOut, true), c.en);
    }
    EXPECT_EQ(Exchange3::leftOutNotice({{0, "p", 1, 1}}, true), "MusicXML left out 1 repeated stroke: part P1 (p), bar 1");
}

}  // namespace
}  // namespace quillmar::notation
