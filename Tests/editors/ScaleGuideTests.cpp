/*
 * Feeds key signatures, hand-picked tonics and page ranges to ScaleGuide3 and checks the scale,
 * spans and captions that come back. Signatures are placed on bars, a BeatClock3 is built from
 * those bars, and a request for a range of beats is resolved against that clock. Pages are given
 * in beats, four to a bar here, while bar indexes count from zero and the captions show them from
 * one. The last test goes through a whole editor and uses its page counter to tell when a page was
 * recomputed.
 */
#include <gtest/gtest.h>

#include "Fixture.h"
#include "editors/ScaleGuide3.h"

namespace quillmar::editors {
namespace {

using document::Bar3;
using document::BeatClock3;
using document::KeySignature3;
using Pattern = ScaleGuide3::Pattern;

// Bars without an entry in `keys` keep their default signature, so an earlier key carries on
// through them. Each index counts from zero and must be below `count`, because the write is
// unchecked.
std::vector<Bar3> bars(std::size_t count, std::vector<std::pair<std::size_t, KeySignature3>> keys = {}) {
    std::vector<Bar3> list(count);
    for (auto& [i, key] : keys) list[i].keySignature = key;
    return list;
}

ScaleGuide3::Request request(ScaleGuide3 guide, double lower, double upper, bool english = true) {
    ScaleGuide3::Request r;
    r.guide = guide;
    r.lower = lower;
    r.upper = upper;
    r.english = english;
    return r;
}

TEST(ScaleGuide3, KeySignaturesGiveTonicNameAndMembersInBothModes) {
    const char* major[] = {"C♭", "G♭", "D♭", "A♭", "E♭", "B♭", "F", "C", "G", "D", "A", "E", "B", "F♯", "C♯"};
    const char* minor[] = {"A♭", "E♭", "B♭", "F", "C", "G", "D", "A", "E", "B", "F♯", "C♯", "G♯", "D♯", "A♯"};
    for (std::int64_t f = -7; f <= 7; ++f) {
        const ScaleGuide3::Scale ma(KeySignature3{f, "major"});
        const ScaleGuide3::Scale mi(KeySignature3{f, "minor"});
        // Each step along the circle of fifths adds seven semitones. Adding 12 first keeps the
        // left side of % from going negative: f = -7 gives 5 * 7 = 35, and 35 % 12 = 11, the pitch
        // of C♭.
        const std::int64_t tonic = ((f + 12) * 7) % 12;
        EXPECT_EQ(ma.tonic, tonic) << f;
        // The relative minor's tonic lies nine semitones above the major one, so C (0) leads to A
        // (9).
        EXPECT_EQ(mi.tonic, (tonic + 9) % 12) << f;
        EXPECT_EQ(ma.name, major[f + 7]);
        EXPECT_EQ(mi.name, minor[f + 7]);
        EXPECT_EQ(ma.pattern, Pattern::major);
        EXPECT_EQ(mi.pattern, Pattern::minor);
        EXPECT_EQ(ma.members.size(), 7u);
        // The relative minor holds the same seven pitch classes.
        EXPECT_EQ(ma.members, mi.members) << f;
    }
    // The expected members are listed upwards from G, but a set ignores that order, so this checks
    // membership alone.
    EXPECT_EQ(ScaleGuide3::Scale(KeySignature3{1, "major"}).members, (std::set<std::int64_t>{7, 9, 11, 0, 2, 4, 6}));
    EXPECT_EQ(ScaleGuide3::Scale(KeySignature3{-7, "major"}).tonic, 11);
    EXPECT_EQ(ScaleGuide3::Scale(KeySignature3{7, "minor"}).tonic, 10);
    EXPECT_EQ(ScaleGuide3::Scale(KeySignature3{-3, "minor"}).name, "C");
    // Any mode but "minor" is major; values the document never holds are clamped.
    EXPECT_EQ(ScaleGuide3::Scale(KeySignature3{0, "Minor"}).pattern, Pattern::major);
    EXPECT_EQ(ScaleGuide3::Scale(KeySignature3{40, "major"}).name, "C♯");
    EXPECT_EQ(ScaleGuide3::Scale(KeySignature3{-99, "minor"}).name, "A♭");
    // A tonic outside 0 to 11 is clamped, not wrapped: 15 becomes 11 where wrapping would give 3,
    // and -3 becomes 0, hence "C".
    EXPECT_EQ(ScaleGuide3::Scale(15, "?", Pattern::major).tonic, 11);
    EXPECT_EQ(ScaleGuide3::tonicName(-3), "C");
}

TEST(ScaleGuide3, CaptionsAreExactInBothLanguages) {
    // The key sits on the first bar and the page covers beats 8 to 16, so the caption must come
    // from a signature set before the page.
    const BeatClock3 gMajor(bars(8, {{0, {1, "major"}}}));
    EXPECT_EQ(request(ScaleGuide3::follow(), 8, 16).resolve(gMajor, {}).caption,
              "G Major    ◆ Tonic   • In scale   ·   All pitches available");
    EXPECT_EQ(request(ScaleGuide3::follow(), 8, 16, false).resolve(gMajor, {}).caption,
              "G 大调    ◆ 主音   • 音阶内   ·   可输入任意音高");

    const BeatClock3 none(bars(8));
    EXPECT_EQ(request(ScaleGuide3::follow(), 0, 4).resolve(none, {}).caption, "No key signature · Choose a tonic in Scale");
    EXPECT_EQ(request(ScaleGuide3::follow(), 0, 4, false).resolve(none, {}).caption, "未设调号 · 可在「音阶」里手选主音");

    // Index 2 is the third bar and begins at beat 8, which is where the first span has to end and
    // why the caption says "Bar 3".
    const BeatClock3 later(bars(8, {{2, {1, "major"}}}));
    const auto page = request(ScaleGuide3::follow(), 0, 16).resolve(later, {});
    ASSERT_EQ(page.spans.size(), 2u);
    EXPECT_EQ(page.spans[0].upper, 8);
    EXPECT_EQ(page.caption,
              "Bar 1 No key signature  →  Bar 3 G Major    ◆ Tonic   • In scale   ·   All pitches available");
    EXPECT_EQ(request(ScaleGuide3::follow(), 0, 16, false).resolve(later, {}).caption,
              "第 1 小节 未设调号  →  第 3 小节 G 大调    ◆ 主音   • 音阶内   ·   可输入任意音高");

    // A manual guide needs no signature: bar 1 has none, yet its span carries a scale. Minor
    // pentatonic steps 0, 3, 5, 7 and 10 from tonic 6 give 6, 9, 11, 13 and 16, which wrap to 6,
    // 9, 11, 1 and 4.
    const auto manual = request(ScaleGuide3::manual(6, Pattern::minorFive), 0, 4).resolve(later, {});
    ASSERT_EQ(manual.spans.size(), 1u);
    EXPECT_EQ(manual.spans[0].scale->members, (std::set<std::int64_t>{6, 9, 11, 1, 4}));
    EXPECT_EQ(manual.caption, "F♯/G♭ Minor pentatonic    ◆ Tonic   • In scale   ·   All pitches available");
}

TEST(ScaleGuide3, SpansSplitOnlyOnNewKeysInsideThePage) {
    const KeySignature3 g{1, "major"}, d{2, "major"};
    struct Case {
        const char* what;
        std::vector<std::pair<std::size_t, KeySignature3>> keys;
        double lower, upper;
        std::size_t spans;
    };
    // The page range is half-open: a key on bar index 4 starts at beat 16, exactly the upper
    // bound, and adds no span. The page from 5.5 to 9 crosses a bar line at beat 8 but meets no
    // new key there, so it stays whole.
    const Case cases[] = {
        {"a repeated key does not split", {{0, g}, {2, g}}, 0, 16, 1},
        {"a different key splits", {{0, g}, {2, d}}, 0, 16, 2},
        {"a key at the page's end is excluded", {{0, g}, {4, d}}, 0, 16, 1},
        {"an empty page has no spans", {{0, g}}, 4, 4, 0},
        {"a page inside a bar names that bar", {{1, d}}, 5.5, 9, 1},
    };
    for (const Case& c : cases) {
        const BeatClock3 clock(bars(8, c.keys));
        const auto spans = request(ScaleGuide3::follow(), c.lower, c.upper).spans(clock);
        EXPECT_EQ(spans.size(), c.spans) << c.what;
    }
    const BeatClock3 clock(bars(8, {{1, d}}));
    const auto inside = request(ScaleGuide3::follow(), 5.5, 9).spans(clock);
    // The span is named after the bar that holds the page's start, index 1 for beat 5.5, although
    // that bar began at beat 4.
    EXPECT_EQ(inside[0].bar, 1);
    EXPECT_EQ(inside[0].scale->name, "D");
    EXPECT_TRUE(request(ScaleGuide3::off(), 0, 4).spans(clock).empty());
    EXPECT_TRUE(request(ScaleGuide3::follow(), 0, 4).spans(BeatClock3()).empty());
}

TEST(ScaleGuide3, AChosenNoteOffscreenAddsTheSpanOfItsBar) {
    // Bar index 8 starts at beat 32, so a note at beat 33 falls under D major, far outside the
    // page of beats 0 to 4.
    const BeatClock3 clock(bars(12, {{8, {2, "major"}}}));
    const auto page = request(ScaleGuide3::follow(), 0, 4).resolve(clock, 33.0);
    ASSERT_TRUE(page.offscreen);
    EXPECT_EQ(page.offscreen->bar, 8);
    EXPECT_EQ(page.details(33.0, true), "Bar 9 · D Major");
    EXPECT_EQ(page.details(33.0, false), "第 9 小节 · D 大调");
    EXPECT_EQ(page.details(1.0, true), "No key signature");
    // Beat 20 is neither on the page nor in the offscreen span kept for beat 33, so there is
    // nothing to describe.
    EXPECT_EQ(page.details(20.0, true), std::nullopt);
    EXPECT_FALSE(request(ScaleGuide3::follow(), 32, 36).resolve(clock, 33.0).offscreen);
}

TEST(ScaleGuide3, TheEditorRecomputesThePageOnlyWhenTheRequestChanges) {
    testing::Editing e(testing::project(0, {}));
    EXPECT_FALSE(e.editor->scaleRequest());
    // The counter is compared with this starting value, so recomputations made while the editor
    // was being set up do not matter.
    const auto before = e.editor->pages();
    e.editor->setScaleGuide(ScaleGuide3::follow());
    EXPECT_EQ(e.editor->pages(), before + 1);
    EXPECT_EQ(e.editor->reference().caption, "未设调号 · 可在「音阶」里手选主音");
    // Neither the piano height, the grid nor setting the same guide again alters the request, so
    // the counter must stand still.
    e.editor->setPianoHeight(300);
    e.editor->setGrid(8);
    e.editor->setScaleGuide(ScaleGuide3::follow());
    EXPECT_EQ(e.editor->pages(), before + 1);
    e.editor->nextPage();
    EXPECT_EQ(e.editor->pages(), before + 2);
    e.tap(e.x(e.editor->start() + 1), e.y(60));  // a new revision and a chosen note
    // The tap changes more than one thing, so the test sets a lower bound and not an exact count.
    EXPECT_GE(e.editor->pages(), before + 3);
    e.editor->setScaleGuide(ScaleGuide3::off());
    EXPECT_TRUE(e.editor->reference().spans.empty());
    EXPECT_EQ(e.editor->scaleMenuValue(), "关闭");

    // For this part a chosen guide yields no request and the scale menu stays hidden.
    testing::Editing drums(testing::project(3, {}));
    drums.editor->setScaleGuide(ScaleGuide3::follow());
    EXPECT_FALSE(drums.editor->scaleRequest());
    EXPECT_FALSE(drums.editor->scaleMenuShown());
}

}  // namespace
}  // namespace quillmar::editors
