/*
 * Checks the printed notation from the smallest drawing step up to the whole page, mostly by
 * comparing exact SVG or HTML fragments. The early tests call a Notation3::System directly with a
 * fixed map from ticks to x, so the expected coordinates can be worked out by hand. The later ones
 * render whole projects through Notation3::html and look at headings, captions, limits and error
 * messages. The last test repeats number formatting under a comma locale and also covers the
 * MusicXML round trip.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "Scores.h"
#include "notation/Notation3.h"

namespace quillmar::notation {
namespace {

using namespace testing;
using Exchange3::Fragment;
using Exchange3::Group;

// The map stands in for the result of Notation3::layout: tick 0 sits at x 66 and the end of a 4/4
// bar at 630, inside a width of 660. Tick 640 is there for the triplet quarter. Changing a value
// here shifts the coordinates expected in the tests below.
Notation3::System system(std::string mode, bool bass = false, bool drum = false) {
    Notation3::System s;
    s.mode = std::move(mode);
    s.bass = bass;
    s.drum = drum;
    s.width = 660;
    s.x = {{0, 66}, {480, 100}, {640, 150}, {960, 200}, {1920, 300}, {2880, 400}, {3840, 630}};
    return s;
}

// Builds one chord whose notes share a start and an end. The tone inside each fragment keeps start
// 0 and length 1 whatever the group's ticks are, so the written length comes from the fragment.
// Both tie flags start false.
Group group(std::vector<std::int64_t> pitches, std::int64_t start, std::int64_t end, std::string style = "normal",
            double bend = 0) {
    Group g{start, end, {}};
    for (auto p : pitches) g.notes.push_back(Fragment{start, end, tone(p, 0, 1, 90, style, bend), false, false});
    return g;
}

std::size_t count(const std::string& text, std::string_view part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// A note of 1.25 beats on beat 2.25 is a quarter tied to a sixteenth, and the rests around it are the
// written values they add up to, one glyph each.
TEST(NotationSystems, NotesAndRestsAreDrawnAsTheirWrittenPieces) {
    std::int64_t budget = Exchange3::fragmentBudget;
    const auto measures = Exchange3::partition(track("p", 0, {tone(60, 1.25, 1.25)}), {0, 3840}, budget);
    ASSERT_EQ(measures[0].size(), 2u);
    // The note runs from tick 1200 to 2400. Its 1200 ticks are no single written value, so it
    // splits into 960 + 240 at tick 2160, and the two tie flags mark both sides of the join.
    EXPECT_EQ(std::tie(measures[0][0].start, measures[0][0].end, measures[0][0].outTie),
              std::tuple(std::int64_t{1200}, std::int64_t{2160}, true));
    EXPECT_EQ(std::tie(measures[0][1].start, measures[0][1].end, measures[0][1].inTie),
              std::tuple(std::int64_t{2160}, std::int64_t{2400}, true));
    const auto voice = Exchange3::voices(measures[0]).at(0);
    const auto rests = Notation3::restPositions(voice, 3840);
    // These are the ends of the rest pieces, not their starts. The gap 0 to 1200 becomes a quarter
    // and a sixteenth, ending at 960 and 1200, while the 1440 ticks from 2400 on form one dotted
    // quarter ending at 3840.
    EXPECT_EQ(rests, (std::vector<std::int64_t>{960, 1200, 3840}));
    std::vector<std::int64_t> positions = rests;
    for (const auto& f : measures[0]) positions.insert(positions.end(), {f.start, f.end});
    auto s = system("staff");
    // The layout must know the rest ends as well as the note edges, since rests() splits a gap
    // only at positions found in the map.
    s.x = Notation3::layout(positions, 3840).x;
    EXPECT_EQ(s.rests(0, 1200), s.rest(0, 960, false) + s.rest(960, 1200, false));
    EXPECT_EQ(s.rests(2400, 3840), s.rest(2400, 3840, false));
    // Without the positions in the map the rest is one glyph, as before.
    EXPECT_EQ(system("staff").rests(0, 1200), system("staff").rest(0, 1200, false));
}

TEST(NotationSystems, EmptyVoiceIsAFrameAndAWholeBarRest) {
    const auto s = system("staff");
    const std::string svg = s.render({}, 3840);
    // rfind with position 0 tests for a prefix. The minimum width is 0.8 of the bar's width: 660 *
    // 0.8 = 528.
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 7 660 111\" style=\"min-width:528px\">", 0), 0u);
    // The whole-bar rest is centred between the first and last positions, (66 + 630) / 2 = 348,
    // less half its width of 10. It hangs from the staff line at y 55.
    EXPECT_NE(svg.find("<rect x=\"343\" y=\"55\" width=\"10\" height=\"5\"/>"), std::string::npos);
    EXPECT_EQ(count(svg, "class=\"rule thin\""), 5u);
    EXPECT_NE(svg.find("<path d=\"M4 45L4 85\" class=\"rule\"/><path d=\"M656 45L656 85\" class=\"rule\"/>"), std::string::npos);
    // Tablature has six lines, so its frame starts at y 35 where the five-line staff starts at 45;
    // both end at 85.
    EXPECT_EQ(count(system("tab").frame(), "class=\"rule thin\""), 6u);
    EXPECT_NE(system("tab").frame().find("<path d=\"M4 35L4 85\" class=\"rule\"/>"), std::string::npos);
    EXPECT_EQ(system("number").frame(),
              "<path d=\"M4 41L4 85\" class=\"rule\"/><path d=\"M656 41L656 85\" class=\"rule\"/><text x=\"28\" y=\"66\" "
              "text-anchor=\"middle\" font-size=\"12\" class=\"label\">1=C</text>");
    EXPECT_NE(system("staff", false, true).frame().find("<path d=\"M21 55h4v20h-4zM29 55h4v20h-4z\"/>"), std::string::npos);
}

TEST(NotationSystems, StaffHeadsLedgersSecondsAndStems) {
    struct Case {
        std::vector<std::int64_t> pitches;
        bool bass;
        std::int64_t ticks;
        std::vector<std::string> parts;
    };
    // Each chord starts at tick 0, so an unshifted head is at x 66, with an upward stem at 71 and
    // a downward one at 61. One diatonic step is 5 units of y: on the treble staff E4 lies on the
    // bottom line at 85, and D4 and C4 follow at 90 and 95. Stems are 30 long, so middle C's runs
    // from 95 to 65.
    const Case cases[] = {
        // Middle C: one ledger line at 95, stem up.
        {{60}, false, 960,
         {"<path d=\"M57 95L75 95\" class=\"rule\"/>",
          "<ellipse cx=\"66\" cy=\"95\" rx=\"5.6\" ry=\"3.9\" transform=\"rotate(-21 66 95)\"/>",
          "<path d=\"M71 95L71 65\" class=\"rule\"/>"}},
        // G2 on the bass staff's bottom line; 58 on its top line with a sharp.
        {{43}, true, 960, {"cy=\"85\""}},
        {{58}, true, 960,
         {"<text x=\"54\" y=\"50\" text-anchor=\"middle\" font-size=\"16\">♯</text>", "cy=\"45\""}},
        // C4 and D4: the D head moves right; C4 D4 E4: only D moves.
        {{60, 62}, false, 960, {"cx=\"66\" cy=\"95\"", "cx=\"76\" cy=\"90\""}},
        {{60, 62, 64}, false, 960, {"cx=\"66\" cy=\"95\"", "cx=\"76\" cy=\"90\"", "cx=\"66\" cy=\"85\""}},
        // A dotted half: hollow head, stem, dot; a whole: hollow head without a stem.
        {{67}, false, 2880,
         {"transform=\"rotate(-21 66 75)\" class=\"light\"/>", "<circle cx=\"76\" cy=\"70\" r=\"2\"/>",
          "<path d=\"M71 75L71 45\" class=\"rule\"/>"}},
        // An eighth high on the staff: stem down on the left, one flag hooked up.
        {{79}, false, 480,
         {"<path d=\"M61 40L61 70\" class=\"rule\"/>", "<path d=\"M61 70q11 -8 6 -16\" class=\"rule\"/>"}},
        // Ledger lines above: A5 (y 35) and C6 (y 25).
        {{84}, false, 960, {"<path d=\"M57 35L75 35\" class=\"rule\"/>", "<path d=\"M57 25L75 25\" class=\"rule\"/>"}},
    };
    for (const Case& c : cases) {
        const auto s = system("staff", c.bass);
        const std::string svg = s.render({group(c.pitches, 0, c.ticks)}, 3840);
        for (const auto& part : c.parts) EXPECT_NE(svg.find(part), std::string::npos) << part << "\n" << svg;
    }
    const std::string whole = system("staff").render({group({67}, 0, 3840)}, 3840);
    EXPECT_NE(whole.find("class=\"light\""), std::string::npos);
    EXPECT_EQ(whole.find("L71 40"), std::string::npos);
    // Drum pads: a cross for the closed hi-hat (drawn at G4), an oval for the bass drum (F3, below the staff).
    const std::string kit = system("staff", false, true).render({group({0, 2}, 0, 960)}, 3840);
    // For a kit the pitches are pad numbers. Pad 2 gives the cross, whose 8-unit box from (62, 71)
    // is centred at (66, 75), the height of G4.
    EXPECT_NE(kit.find("<path d=\"M62 71l8 8m0 -8l-8 8\" class=\"rule\"/>"), std::string::npos) << kit;
    EXPECT_NE(kit.find("cx=\"66\" cy=\"115\""), std::string::npos);
}

TEST(NotationSystems, NumberedDigitsDotsAndDashes) {
    const auto s = system("number");
    // The digit names the scale step and the dot the octave: 72 is a 1 with a dot above, an octave
    // over C4.
    const std::string c5 = s.numbers(group({72}, 0, 960), 66, 200, Exchange3::value(960));
    EXPECT_EQ(c5, "<text x=\"66\" y=\"66\" text-anchor=\"middle\" font-size=\"19\">1</text><circle cx=\"66\" cy=\"47\" r=\"2\"/>");
    const std::string g3 = s.numbers(group({55}, 0, 480), 66, 100, Exchange3::value(480));
    // 55 is a 5 with its octave dot below. The eighth's underline at y 70 takes the place next to
    // the digit, so the dot goes under it at 75.
    EXPECT_EQ(g3, "<text x=\"66\" y=\"66\" text-anchor=\"middle\" font-size=\"19\">5</text><path d=\"M60 70L72 70\" "
                  "class=\"rule\"/><circle cx=\"66\" cy=\"75\" r=\"2\"/>");
    EXPECT_EQ(count(s.rhythm(66, 300, 66, Exchange3::value(1920)), "<path"), 1u);
    const std::string dottedHalf = s.rhythm(66, 400, 66, Exchange3::value(2880));
    // The space from 66 to 400 is cut into three steps of 334 / 3 = 111, which centres the dashes
    // at 177 and 288, one for each beat after the first.
    EXPECT_EQ(dottedHalf, "<circle cx=\"76\" cy=\"62\" r=\"2\"/><path d=\"M172 61L182 61\" class=\"rule\"/><path d=\"M283 61L293 61\" class=\"rule\"/>");
    // A rest is a 0 with its duration marks.
    EXPECT_EQ(s.rest(0, 480, false), "<text x=\"66\" y=\"66\" text-anchor=\"middle\" font-size=\"19\">0</text><path d=\"M60 70L72 70\" class=\"rule\"/>");
}

TEST(NotationSystems, TabFretsStringsAndLeftovers) {
    const auto s = system("tab");
    // 40 is the open low E. Its fret number has its baseline at 89, 4 below the string at 85, and
    // the written length stands underneath at 105.
    EXPECT_EQ(s.tab(group({40}, 0, 960), 66, Exchange3::value(960)),
              "<text x=\"66\" y=\"89\" text-anchor=\"middle\" font-size=\"12\" class=\"paper\">0</text><text x=\"66\" y=\"105\" "
              "text-anchor=\"middle\" font-size=\"10\" class=\"label\">四分</text>");
    // A string can sound one note at a time, so the second E4 moves to the B string: 59 + 5 = 64,
    // fret 5.
    const std::string unison = s.tab(group({64, 64}, 0, 1440), 66, Exchange3::value(1440));
    EXPECT_NE(unison.find("y=\"39\" text-anchor=\"middle\" font-size=\"12\" class=\"paper\">0<"), std::string::npos);
    EXPECT_NE(unison.find("y=\"49\" text-anchor=\"middle\" font-size=\"12\" class=\"paper\">5<"), std::string::npos);
    EXPECT_NE(unison.find(">四分·<"), std::string::npos);
    const std::string low = s.tab(group({36, 37}, 0, 960), 66, Exchange3::value(960));
    // Both notes lie below the lowest string, E2 at 40. They are listed above the staff from high
    // to low rather than dropped.
    EXPECT_NE(low.find("<text x=\"66\" y=\"26\" text-anchor=\"middle\" font-size=\"10\">×C♯2/C2</text>"), std::string::npos);
}

TEST(NotationSystems, RestsLabelsAndTies) {
    const auto s = system("staff");
    const std::string tripletRest = s.rest(0, 640, false);
    EXPECT_EQ(tripletRest.rfind("<path d=\"M63 51l8 9 -5 6 5 8q-11 -5 -6 5q-9 -11 1 -8l-6 -6 6 -6z\"/>", 0), 0u);
    EXPECT_NE(tripletRest.find("<text x=\"66\" y=\"42\" text-anchor=\"middle\" font-size=\"11\" class=\"label\">3</text>"),
              std::string::npos);
    // The half rest sits on the middle line: its box runs from y 60 to 65, one space-half lower
    // than the whole rest's 55 to 60.
    EXPECT_EQ(s.rest(0, 1920, false), "<rect x=\"61\" y=\"60\" width=\"10\" height=\"5\"/>");
    EXPECT_NE(s.rest(0, 480, false).find("<path d=\"M70 56l-7 21\" class=\"rule\"/><circle cx=\"64\" cy=\"58\" r=\"2\"/>"),
              std::string::npos);
    const auto labelled = [&](std::string style, double bend, std::int64_t ticks) {
        return s.render({group({60}, 0, ticks, std::move(style), bend)}, 3840);
    };
    EXPECT_NE(labelled("bend", 1.5, 960).find("class=\"label\">↗1.5</text>"), std::string::npos);
    EXPECT_NE(labelled("staccato", 0, 960).find("class=\"label\">•</text>"), std::string::npos);
    // A triplet mark and an articulation share one label, so the two can't be printed over each
    // other.
    EXPECT_NE(labelled("staccato", 0, 640).find("class=\"label\">3 •</text>"), std::string::npos);
    Group tied = group({60}, 0, 3840);
    tied.notes[0].inTie = true;
    tied.notes[0].outTie = true;
    const std::string arcs = s.render({tied}, 3840);
    // The incoming arc is a short stub from x 47 to 63, just left of the head at 66. The outgoing
    // one runs from 70 to the bar's end at 630. Both lie at y 107, 12 below middle C.
    EXPECT_NE(arcs.find("<path d=\"M47 107q8 7 16 0\" class=\"rule\"/>"), std::string::npos) << arcs;
    EXPECT_NE(arcs.find("<path d=\"M70 107Q348 119 630 107\" class=\"rule\"/>"), std::string::npos);
}

TEST(NotationPages, BarWidthAndPositions) {
    auto two = Notation3::layout({}, 3840);
    EXPECT_EQ(two.width, 660);
    EXPECT_EQ(two.x.at(0), 66);
    EXPECT_EQ(two.x.at(3840), 630);
    std::vector<std::int64_t> thirty, twoHundred;
    for (int i = 1; i < 29; ++i) thirty.push_back(i * 100);
    for (int i = 1; i < 199; ++i) twoHundred.push_back(i * 10);
    // The bar's start and end count as positions too: 28 + 2 = 30 give 830, and 198 + 2 = 200 give
    // 4000. An empty bar has just those two and still gets 660.
    EXPECT_EQ(Notation3::layout(thirty, 3840).width, 830);
    EXPECT_EQ(Notation3::layout(twoHundred, 3840).width, 4000);
    EXPECT_EQ(Notation3::rate(120), "120");
    EXPECT_EQ(Notation3::rate(117.5), "117.5");
}

// Copies the text within the same expression, while the object returned by html still lives.
std::string page(const document::Opus& o, std::string_view mode) { return std::string(Notation3::html(o, mode).view()); }

TEST(NotationPages, ModesHeadingsVoicesAndNotes) {
    // Mode names must match exactly, case included. FAIL() leaves the test if html returns
    // normally, and another exception type isn't caught here.
    for (std::string_view bad : {"Staff", "", "pdf"}) {
        try {
            Notation3::html(score({bar()}, {track("p", 0)}), bad);
            FAIL() << bad;
        } catch (const ExchangeError3& e) {
            EXPECT_STREQ(e.what(), "请选择五线谱、简谱或吉他六线谱");
        }
    }
    // The notes of p cover beats 0 to 2 and 1 to 3, so they overlap and need two voices. The kit
    // comes first to show that numbering follows the order of the tracks.
    const auto o = score({bar(4, 4, 120, 140, "A"), bar(4, 4, 117.5)},
                         {track("kit", 3, {tone(0, 0, 1)}), track("p", 0, {tone(60, 0, 2), tone(62, 1, 2)})}, "T <b>&");
    const std::string tab = page(o, "tab");
    EXPECT_NE(tab.find("<title>T &lt;b&gt;&amp; · 吉他六线谱</title>"), std::string::npos);
    EXPECT_NE(tab.find("<h2>1　A<span>4/4　 ♩ = 120 → 140</span></h2>"), std::string::npos);
    // The arrow and the second tempo appear only where a bar's tempo changes, as in the first bar.
    EXPECT_NE(tab.find("<h2>2　<span>4/4　 ♩ = 117.5</span></h2>"), std::string::npos);
    EXPECT_NE(tab.find("<figcaption>2　p · 声部 1</figcaption>"), std::string::npos);
    EXPECT_NE(tab.find("<figcaption>2　p · 声部 2</figcaption>"), std::string::npos);
    EXPECT_NE(tab.find("<figcaption>1　kit</figcaption>"), std::string::npos);
    EXPECT_NE(tab.find("<path d=\"M21 55h4v20h-4zM29 55h4v20h-4z\"/>"), std::string::npos) << "the kit on a staff";
    EXPECT_NE(tab.find("<p>标准定弦，自上至下 E4 / B3 / G3 / D3 / A2 / E2。品位 0–24，× 后列出无法分配到琴弦的实音。"
                       "上方的 3 表示三连音，弧线连接跨小节延音。 鼓组使用打击乐谱。</p>"),
              std::string::npos);
    EXPECT_NE(tab.find("<main><small>VELUN　/　吉他六线谱</small><h1>T &lt;b&gt;&amp;</h1><p><strong id=\"part\">总谱"
                       "</strong>　·　2 小节　·　2 声部　·　实音记谱</p>"),
              std::string::npos);
    // Option values count tracks from 0 while their labels count from 1.
    EXPECT_NE(tab.find("<nav><select id=\"which\" aria-label=\"选择声部\"><option value=\"all\">总谱</option><option value=\"0\">"
                       "1 · kit</option><option value=\"1\">2 · p</option></select><button id=\"print\">打印 / 存为 PDF</button></nav>"),
              std::string::npos);
    EXPECT_EQ(count(tab, "<section>"), 2u);
    // Bar 1 has the kit and two voices of p, bar 2 the kit and one voice of p: 3 + 2 = 5. A track
    // silent in a bar still gets a figure there.
    EXPECT_EQ(count(tab, "<figure "), 5u);
    EXPECT_NE(page(o, "number").find("<p>1 = C4。圆点标示八度，横线标示延长，0 表示休止。上方的"), std::string::npos);
    EXPECT_NE(page(o, "staff").find("<p>上方的 3 表示三连音"), std::string::npos);
}

TEST(NotationPages, LimitsGiveTheirMessages) {
    // 65 strokes of one key at once fold into four voices and print.
    std::vector<document::Tone3> stack;
    // The lengths run from 0.5 to 0.5 + 64 / 256 = 0.75 beats, all different, so no two strokes
    // share an end.
    for (int i = 0; i < 65; ++i) stack.push_back(tone(60, 0, 0.5 + i / 256.0));
    EXPECT_NO_THROW(Notation3::html(score({bar()}, {track("p", 0, stack)}), "staff"));
    // 96 tracks, 512 bars, each bar with many positions: the page passes 48,000,000 bytes.
    std::vector<document::Part3> parts;
    for (int t = 0; t < 96; ++t) {
        std::vector<document::Tone3> notes;
        // A note every 2 beats puts the last one at beat 1998, inside the 512 * 4 = 2048 beats of
        // the song. The pitches stay between 40 and 89.
        for (int i = 0; i < 1000; ++i) notes.push_back(tone(40 + (i * 7) % 50, i * 2.0, 0.25));
        parts.push_back(track("track " + std::to_string(t), 0, notes));
    }
    try {
        // 96 tracks over 512 bars give at least 49,152 figures, so an average of about 977 bytes
        // each is enough to pass the limit.
        Notation3::html(score(std::vector<document::Bar3>(512, bar(4, 4, 320)), parts), "staff");
        FAIL();
    } catch (const ExchangeError3& e) {
        EXPECT_STREQ(e.what(), "谱面过长，请分轨或分段导出");
    }
}

}  // namespace
}  // namespace quillmar::notation

#include "support/CommaLocale.h"

namespace quillmar::notation {
namespace {

// The program runs in the user's locale; numbers in files and on pages keep their full stop.
TEST(NotationPages, NumbersIgnoreACommaLocale) {
    quillmar::testing::CommaLocale comma;
    // Without an active comma locale the checks below would pass without testing anything, so the
    // test stops here.
    ASSERT_TRUE(comma.active()) << comma.output();
    EXPECT_EQ(Notation3::rate(117.5), "117.5");
    EXPECT_EQ(Exchange3::real(141.11111111111111), "141.11111111111111");
    // Small numbers are written out in full, without an exponent.
    EXPECT_EQ(Exchange3::real(1e-7), "0.0000001");
    const auto o = score({bar(4, 4, 117.5, 130.25)}, {track("p", 0, {tone(60, 0, 1, 100, "bend", 0.5)})});
    const std::string xml(Exchange3::xml(o).view());
    EXPECT_NE(xml.find("<per-minute>117.5</per-minute>"), std::string::npos);
    EXPECT_NE(xml.find("<bend-alter>0.5</bend-alter>"), std::string::npos);
    // The page rounds tempos to one decimal: 130.25 lies halfway and is expected as 130.2.
    EXPECT_NE(std::string(Notation3::html(o, "staff").view()).find("♩ = 117.5 → 130.2"), std::string::npos);
    // Reading happens under the same locale. A parser that stopped at the full stop would give 117
    // here. Both 117.5 and 0.5 are exact in binary, so plain equality holds.
    const auto back = Exchange3::readXML(xml);
    EXPECT_EQ((*back.bars)[0].bpm, 117.5);
    EXPECT_EQ((*(*back.parts)[0].notes)[0].bend, 0.5);
}

}  // namespace
}  // namespace quillmar::notation
