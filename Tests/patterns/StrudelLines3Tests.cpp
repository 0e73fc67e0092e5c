#include <gtest/gtest.h>

#include <QString>

#include "patterns/StrudelLines3.h"
#include "support/Tools.h"

namespace {

using quillmar::patterns::findText;
using quillmar::patterns::lineStart;
using quillmar::patterns::StrudelLines3;
using quillmar::patterns::StrudelMatch3;

TEST(StrudelLines3, TheSixTerminators) {
    struct Case {
        QString text;
        std::vector<qsizetype> starts;
    };
    const std::vector<Case> cases = {
        {"", {0}},
        {"a", {0}},
        {"a\n", {0, 2}},
        {"a\r\nb", {0, 3}},
        {"a\rb\r", {0, 2, 4}},
        {QString("a") + QChar(0x2028) + "b" + QChar(0x2029), {0, 2, 4}},
        {QString("a") + QChar(0x85) + "b", {0, 2}},
        {QString("a") + QChar(0x85), {0}},  // no empty last line after NEL
        {"a\n\nb", {0, 2, 3}},
        {QString("x") + QChar(0xA0) + "y", {0}},  // a no-break space is not a break
    };
    for (const Case& c : cases) EXPECT_EQ(StrudelLines3(c.text).starts, c.starts) << c.text.toStdString();

    const StrudelLines3 lines(QStringLiteral("ab\ncd\nef"));
    EXPECT_EQ(lines.line(0), 0u);
    EXPECT_EQ(lines.line(2), 0u);
    EXPECT_EQ(lines.line(3), 1u);
    EXPECT_EQ(lines.line(7), 2u);
    EXPECT_EQ(lines.line(100), 2u);
}

TEST(StrudelLines3, GoToLineQueries) {
    const StrudelLines3 lines(QStringLiteral("a\nb\nc\nd"));
    struct Case {
        const char* query;
        std::optional<qsizetype> start;
    };
    const std::vector<Case> cases = {
        {"3", 4}, {"+3", 4}, {"1", 0}, {"4", 6}, {"5", std::nullopt}, {"0", std::nullopt}, {"-1", std::nullopt},
        {"3.0", std::nullopt}, {" 3", std::nullopt}, {"3 ", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt},
        {"++3", std::nullopt}, {"+-3", std::nullopt}, {"99999999999999999999", std::nullopt}, {"x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(lineStart(QString::fromUtf8(c.query), lines), c.start) << c.query;
}

TEST(StrudelLines3, FindWrapsAndMatchesCanonicalForms) {
    const QString text = QStringLiteral("bd hh BD sd bd");
    EXPECT_EQ(findText(text, u"bd", {0, 2}, false), (StrudelMatch3{6, 2}));   // after the selection
    EXPECT_EQ(findText(text, u"bd", {12, 2}, false), (StrudelMatch3{0, 2}));  // wraps once
    EXPECT_EQ(findText(text, u"bd", {12, 2}, true), (StrudelMatch3{6, 2}));   // the last before the selection
    EXPECT_EQ(findText(text, u"bd", {0, 0}, true), (StrudelMatch3{12, 2}));   // wraps backwards
    EXPECT_FALSE(findText(text, u"xx", {0, 0}, false));
    EXPECT_FALSE(findText(text, u"", {0, 0}, false));
    EXPECT_FALSE(findText(text, u"bd", {10, 9}, false));  // a selection outside the text

    // "é" as one code point or as e plus U+0301 match each other, and a bare e does not match either.
    const QString composed = QString::fromUtf8("caf\u00e9 "), decomposed = QString::fromUtf8("cafe\u0301 ");
    for (const QString& hay : {composed, decomposed})
        for (const char* needle : {"\u00c9", "e\u0301", "E\u0301", "caf\u00e9"})
            EXPECT_TRUE(findText(hay, QString::fromUtf8(needle), {0, 0}, false)) << needle;
    EXPECT_FALSE(findText(decomposed, u"cafe", {0, 0}, false));
    EXPECT_FALSE(findText(composed, u"cafe", {0, 0}, false));
    EXPECT_EQ(findText(decomposed, QString::fromUtf8("\u00e9"), {0, 0}, false), (StrudelMatch3{3, 2}));

    // Python's NFD and case fold agree that these pairs are the same text.
    const auto python = quillmar::testing::runTool(
        {"/usr/bin/python3", "-c",
         "import unicodedata as u\n"
         "f=lambda s:u.normalize('NFD',s).casefold()\n"
         "print(f('caf\\u00e9')==f('cafe\\u0301'), f('\\u00c9')==f('e\\u0301'), f('cafe')==f('caf\\u00e9'))"});
    EXPECT_EQ(python.out, "True True False\n");

    // Emoji and lone surrogates are whole units of their own.
    const QString emoji = QString::fromUtf8("a\U0001F600b") + QChar(0xD800) + "c";
    EXPECT_EQ(findText(emoji, QString::fromUtf8("\U0001F600b"), {0, 0}, false), (StrudelMatch3{1, 3}));
    EXPECT_EQ(findText(emoji, u"c", {0, 0}, false), (StrudelMatch3{5, 1}));
}

}  // namespace

#include "patterns/StrudelPosition3.h"

namespace {

TEST(StrudelPosition3, RangesNeverSplitACharacter) {
    using quillmar::patterns::StrudelPosition3;
    // "a", an emoji (two units), "e" + U+0301, "b".
    const QString text = QString::fromUtf8("a\U0001F600e\u0301b");
    struct Case {
        std::int64_t location, length;
        qsizetype at, span;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0},   {-5, 2, 0, 3},  {2, 0, 1, 0},   // inside the surrogate pair: back to its start
        {1, 1, 1, 2},   {4, 0, 3, 0},   // inside the combining sequence
        {3, 1, 3, 2},   {1, 99, 1, 5},  {99, 3, 6, 0},  // beyond the text
    };
    for (const Case& c : cases) {
        const auto [at, span] = StrudelPosition3{c.location, c.length, 0}.range(text);
        EXPECT_EQ(at, c.at) << c.location << "+" << c.length;
        EXPECT_EQ(span, c.span) << c.location << "+" << c.length;
    }
}

}  // namespace
