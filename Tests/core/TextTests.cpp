#include "core/Text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillmar::text {
namespace {

TEST(Text, Utf8Length) {
    struct Case {
        char32_t cp;
        std::size_t bytes;
    };
    const Case cases[] = {{U'\0', 1},   {0x7F, 1},     {0x80, 2},     {0x7FF, 2},     {0x800, 3},
                          {0xD7FF, 3},  {0xD800, 0},   {0xDFFF, 0},   {0xE000, 3},    {0xFFFF, 3},
                          {0x10000, 4}, {0x10FFFF, 4}, {0x110000, 0}, {0xFFFFFFFF, 0}};
    for (const auto& c : cases) EXPECT_EQ(utf8Length(c.cp), c.bytes) << std::hex << unsigned(c.cp);
}

TEST(Text, ValidUtf8IsStrict) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain ascii", true},
        {"钢琴 · 2", true},
        {"\xF0\x9F\x8E\xB8", true},              // U+1F3B8
        {"\xEF\xBF\xBF", true},                  // U+FFFF
        {"\xF4\x8F\xBF\xBF", true},              // U+10FFFF
        {std::string("a\0b", 3), true},
        {"\xC0\x80", false},                     // overlong NUL
        {"\xC1\xBF", false},                     // overlong
        {"\xE0\x80\xAF", false},                 // overlong "/"
        {"\xF0\x80\x80\xAF", false},             // overlong "/"
        {"\xED\xA0\x80", false},                 // high surrogate
        {"\xED\xBF\xBF", false},                 // low surrogate
        {"\xF4\x90\x80\x80", false},             // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
        {"\x80", false},                         // lone continuation
        {"\xE4\xB8", false},                     // cut short
        {"\xE4\xB8\xAD\xE6\x96", false},         // cut short after a good one
        {"\xC3\x28", false},                     // bad continuation
    };
    for (const auto& c : cases) EXPECT_EQ(validUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Text, GraphemeCount) {
    struct Case {
        std::string text;
        std::size_t clusters;
    };
    const Case cases[] = {
        {"", 0},
        {"abc", 3},
        {"中文", 2},
        {"e\xCC\x81", 1},                                              // e + combining acute
        {"e\xCC\x81\xCC\xA3x", 2},                                     // two marks then x
        {"\r\n", 1},
        {"\n\r", 2},
        {"\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8", 2},  // two flags
        {"\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3\xF0\x9F\x87\xBA", 2},       // a flag and a lone indicator
        {"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1},                       // thumbs up + skin tone
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", 1},  // ZWJ family
        {"\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", 1},                   // Hangul L V T
        {"a\xFF" "b", 3},                                              // invalid byte stands alone
        {"\xFF\xCC\x81", 2},                                           // a mark does not join an invalid byte
    };
    for (const auto& c : cases) EXPECT_EQ(graphemeCount(c.text), c.clusters) << testing::PrintToString(c.text);
}

TEST(Text, GraphemePrefixCutsBetweenClusters) {
    const std::string accent = "e\xCC\x81";
    const std::string flag = "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";
    const std::string text = accent + "x" + flag + "中";
    struct Case {
        std::size_t clusters;
        std::string expected;
    };
    const Case cases[] = {
        {0, ""}, {1, accent}, {2, accent + "x"}, {3, accent + "x" + flag}, {4, text}, {99, text},
    };
    for (const auto& c : cases) EXPECT_EQ(graphemePrefix(text, c.clusters), c.expected) << c.clusters;
    EXPECT_EQ(graphemePrefix("", 5), "");
}

TEST(Text, GraphemePrefixWithinByteBudget) {
    // Each cluster is a ZWJ family: 18 bytes that must stay together.
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    ASSERT_EQ(family.size(), 18u);
    std::string title;
    for (int i = 0; i < 100; ++i) title += family;

    // 74 clusters within 1,024 bytes less " · 2": the budget (1,019) allows 56 whole clusters.
    const std::size_t budget = 1024 - std::string(" · 2").size();
    auto cut = graphemePrefix(title, 74, budget);
    EXPECT_EQ(cut.size(), 56 * family.size());
    EXPECT_EQ(graphemeCount(cut), 56u);

    // When the clusters fit the budget, the count limits.
    EXPECT_EQ(graphemePrefix(title, 38, 1024), std::string_view(title).substr(0, 38 * family.size()));
    // A first cluster larger than the budget gives nothing rather than a broken character.
    EXPECT_EQ(graphemePrefix(title, 5, family.size() - 1), "");
    EXPECT_EQ(graphemePrefix("中文字", 3, 7), "中文");
    EXPECT_EQ(graphemePrefix("中文字", 3, 9), "中文字");
    EXPECT_EQ(graphemePrefix("中文字", 2, 9), "中文");
}

// Over a mix of cluster sizes and every budget: the result is a prefix, ends at a cluster boundary,
// respects both limits, and is the longest such prefix.
TEST(Text, GraphemePrefixIsLongestFittingPrefix) {
    const std::string text = "a\xCC\x81" "b中\r\n\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD" "c\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3" "d";
    const std::size_t total = graphemeCount(text);
    for (std::size_t n = 0; n <= total + 1; ++n) {
        for (std::size_t budget = 0; budget <= text.size() + 1; ++budget) {
            auto cut = graphemePrefix(text, n, budget);
            ASSERT_EQ(text.compare(0, cut.size(), cut), 0);
            ASSERT_LE(cut.size(), budget);
            std::size_t k = graphemeCount(cut);
            ASSERT_LE(k, n);
            ASSERT_TRUE(validUtf8(cut));
            // Cluster boundary: the rest starts a cluster, so counts add up.
            ASSERT_EQ(k + graphemeCount(std::string_view(text).substr(cut.size())), total);
            if (k < n && k < total) {
                auto next = graphemePrefix(text, k + 1);
                ASSERT_GT(next.size(), budget) << "n=" << n << " budget=" << budget;
            }
        }
    }
}

TEST(Text, Utf16RoundTrip) {
    struct Case {
        std::string in;
        std::u16string units;
        std::string back;
    };
    const std::vector<Case> cases = {
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
        {"乐\xF0\x9F\x8E\xB5", u"乐\U0001F3B5", "乐\xF0\x9F\x8E\xB5"},
        // A sequence cut short is one replacement; a stray byte another.
        {"x\xE4\xB8\xFFy", u"x\uFFFD\uFFFDy", "x\xEF\xBF\xBD\xEF\xBF\xBDy"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(utf16(c.in), c.units);
        EXPECT_EQ(utf8(utf16(c.in)), c.back);
    }
    EXPECT_EQ(utf8(std::u16string(u"\xD800z")), "\xEF\xBF\xBDz");
    EXPECT_EQ(utf8(std::u16string(1, u'\xDC00')), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace quillmar::text

TEST(TextFold, FoldsCaseAndWidthAndComposesWhateverWayTheTextWasTyped) {
    struct Case {
        std::string_view in;
        std::string_view out;
    };
    const Case cases[] = {
        {"Piano", "piano"},
        {"ＡＢＣ", "abc"},
        {"e\xCC\x81", "\xC3\xA9"},  // e + combining acute → é
        {"\xC3\x89", "\xC3\xA9"},   // É → é
        {"Straße", "strasse"},
        {"古筝 Guzheng", "古筝 guzheng"},
        {"", ""},
        {"\xFF", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(quillmar::text::fold(c.in), c.out) << c.in;
}

TEST(TextContains, OneMatchForEverySearch) {
    struct Case {
        std::string text;
        std::string query;
        bool found;
    };
    const std::string combining = "e\xCC\x81\xCC\xA3\xCC\x88";
    const std::string emoji = "\xF0\x9F\x8E\xB8\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";
    const Case cases[] = {
        {"System audio", "SYS", true},
        {"System audio", "", true},
        {"", "", true},
        {"", "a", false},
        {"System audio", " ", true},      // one blank is a query, not an empty one
        {"Systemaudio", " ", false},
        {"Systemaudio", " sys", false},   // and it is not trimmed
        {"Caf\xC3\xA9", "\xC3\xA9", true},      // é typed composed
        {"Caf\xC3\xA9", "\xC3\x89", true},      // É
        {"Cafe\xCC\x81", "\xC3\x89", true},     // é typed decomposed
        {"Caf\xC3\xA9", "cafe", false},           // no accent folding
        {"Cafe", "caf\xC3\xA9", false},
        {"straße", "STRASSE", true},
        {"STRASSE", "straße", true},
        {"a", "\xEF\xBC\xA1", true},            // full-width Ａ, folded as the program folds widths
        {"Electric guitar", "GUITAR", true},
        {"电吉他", "吉他", true},
        {"吉", "吉他", false},
        {"Gu\xFFitar", "gu", true},        // a broken byte hides nothing else of the name
        {"Guitar", "\xFF", false},         // and a broken query matches no clean name
        {"Gu\xFFitar", "\xFF", true},
        {combining, combining, true},
        {combining, "e", false},
        {emoji, "\xF0\x9F\x8E\xB8", true},
        {"Bass " + emoji, emoji, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quillmar::text::contains(c.text, c.query), c.found)
            << testing::PrintToString(c.text) << " / " << testing::PrintToString(c.query);
}

TEST(TextContains, LongPastedQueriesFinish) {
    const std::string line(100'000, 'a');
    EXPECT_TRUE(quillmar::text::contains(line + "B", "aB"));
    EXPECT_FALSE(quillmar::text::contains("Piano", line));
    EXPECT_TRUE(quillmar::text::contains(line, line));
}

TEST(Text, HasControlFindsCategoriesCcAndCf) {
    struct Case {
        std::string text;
        bool control;
    };
    for (const Case& c : {Case{"", false}, Case{"Built-in Output 内置", false}, Case{"caf\xc3\xa9 e\xcc\x81", false},
                          Case{"a\tb", true}, Case{"a\nb", true}, Case{std::string("a\0b", 3), true},
                          Case{"\x7f", true}, Case{"\xc2\x85", true}, Case{"zero\xe2\x80\x8bwidth", true},
                          Case{"\xef\xbb\xbf", true}, Case{"\xff", true}}) {
        EXPECT_EQ(quillmar::text::hasControl(c.text), c.control) << c.text;
    }
}

TEST(Text, ReplacingInvalidUtf8GivesOneReplacementPerBrokenSequence) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } cases[] = {
        {"abc", "abc"},
        {"中文", "中文"},
        {"a\xE4\xB8", "a" + r},              // a sequence cut short
        {"\xE4\xB8" "b", r + "b"},
        {"\xFF\xFE", r + r},                 // two stray bytes
        {"\xC0\xAF", r + r},                 // an overlong form: no valid start at all
        {"\xED\xA0\x80", r + r + r},         // a surrogate
        {"\xF0\x9F\x98", r},                 // three of four bytes
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\x80" "a", r + "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(quillmar::text::replacingInvalidUtf8(c.in), c.out) << c.in;
        EXPECT_TRUE(quillmar::text::validUtf8(quillmar::text::replacingInvalidUtf8(c.in)));
    }
}
