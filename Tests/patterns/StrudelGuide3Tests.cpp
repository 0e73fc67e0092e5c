/*
 * Checks what the editor's guide suggests for a caret or selection in a pattern text: a hint, a
 * list of choices and the range a choice would replace. Small marked texts stand for editor
 * states, and the results are compared as plain values. The final test runs the hand-written
 * scanner against the regular expression for tokens, on chosen and pseudo-random text. Hints
 * depend on the process-wide language, so each test that reads them sets it first.
 */
#include <gtest/gtest.h>

#include "core/Lang.h"
#include "patterns/StrudelGuide3.h"

namespace {

using quillmar::patterns::StrudelGuide3;

// Keeps the guide's order, so comparing with a list also fixes the order in which choices are
// offered.
QStringList labels(const StrudelGuide3& guide) {
    QStringList out;
    for (const auto& option : guide.choices) out << option.label;
    return out;
}

// The caret is where "|" stands in the text; "[" and "]" mark a selection instead.
StrudelGuide3 at(QString text) {
    // The caret mark is taken out before the guide sees the text, so its index is the caret
    // position in the remaining text. A caret is a selection of length 0.
    qsizetype location = text.indexOf('|'), length = 0;
    if (location >= 0) {
        text.remove(location, 1);
    } else {
        // The opening mark is removed before the closing one is looked up, so both positions refer
        // to the text without marks. "⟦no⟧te" becomes "note" with location 0 and length 2.
        location = text.indexOf("⟦");
        text.remove(location, 1);
        const qsizetype end = text.indexOf("⟧");
        text.remove(end, 1);
        length = end - location;
    }
    return StrudelGuide3::guide(text, {location, length});
}

TEST(StrudelGuide3, TheTokenExpressionsAreTheDocumentedOnes) {
    // These pin the lengths of the two expressions and the sizes of the voice and kit lists. A
    // change to any of them shows up here even if no context below happens to depend on it.
    EXPECT_EQ(StrudelGuide3::token().pattern().size(), 99);
    EXPECT_EQ(StrudelGuide3::punctuation().pattern().size(), 25);
    EXPECT_EQ(StrudelGuide3::voices().size(), 31);
    EXPECT_EQ(StrudelGuide3::kits().size(), 11);
}

TEST(StrudelGuide3, ContextsInEnglish) {
    quillmar::Lang::setEnglish(true);
    const QString none = "<none>";
    struct Case {
        const char* text;
        const char* hint;
        QStringList choices;  // labels; {none} skips the check
    };
    // All seven modifiers, offered with their dot when the caret stands right after the closing
    // parenthesis. Once a dot is typed, the labels come without it.
    const QStringList mods{".s", ".sound", ".velocity", ".fast", ".slow", ".late", ".clip"};
    // The modifiers shrink with what the chain already holds: after late, fast and slow are gone;
    // after fast, both speeds are gone; a chain begun with s offers no sound. setcpm is offered
    // for an empty text but not inside stack, and a line after setcpm without its semicolon offers
    // nothing.
    const std::vector<Case> cases = {
        {"|", "One cycle = four quarter notes", {"note", "s", "stack", "sound", "setcpm"}},
        {"setcpm(30);\nn|", "One cycle = four quarter notes", {"note"}},
        {"setcpm(30)\n|", "One cycle = four quarter notes", {}},
        {"note(|", "Quote notes or enter one MIDI number", {"c4 e4 g4", "60"}},
        {"s(\"bd*|", "Speed 1–64", {"2", "3", "4", "6", "8"}},
        {"s(\"bd*3|", "Speed 1–64", {"3"}},
        {"s(\"bd!|", "Copies 1–64", {none}},
        {"note(\"c4 e4\").s(\"|", "Built-in sound", {none}},
        {"s(\"|", "Drums · * repeat · <> alternate", {none}},
        {"note(\"c4\")|", "Pattern modifiers · speed before late", mods},
        {"note(\"c4\").late(0.125)|", "Pattern modifiers · speed before late", {".s", ".sound", ".velocity", ".clip"}},
        {"note(\"c4\").|", "Pattern modifiers · speed before late", {"s", "sound", "velocity", "fast", "slow", "late", "clip"}},
        {"s(\"bd\").|", "Pattern modifiers · speed before late", {"velocity", "fast", "slow", "late", "clip"}},
        {"stack(note(\"c4\"), s(\"bd\")).|", "Stack speed · integer 1–64", {"fast", "slow"}},
        {"stack(note(\"c4\")).fast(2).|", "One cycle = four quarter notes", {}},
        {"stack(|", "One cycle = four quarter notes", {"note", "s", "stack", "sound"}},
        {"stack(note(\"c4\"), |", "One cycle = four quarter notes", {"note", "s", "stack", "sound"}},
        {"// a note |here", "Comment to end of line", {}},
        {"note(\"c4\").velocity(|", "Velocity 0–1", {"0.5", "0.8", "1"}},
        {"note(\"c4\").clip(|", "Gate 0.000001–1", {"0.25", "0.5", "1"}},
        {"note(\"c4\").late(|", "Shift by less than one period", {"0", "0.125", "0.25"}},
        {"note(\"c4\").fast(|", "Integer 1–64", {"2", "3", "4", "8"}},
        {"setcpm(|", "5–80 cycles per minute", {"20", "24", "30", "32"}},
        {"foo(|", "One cycle = four quarter notes", {}},
        {"note(\"c4\").fast(2).|", "Pattern modifiers · speed before late", {"s", "sound", "velocity", "late", "clip"}},
        {"N|", "One cycle = four quarter notes", {"note"}},
        {"x + |", "One cycle = four quarter notes", {}},
    };
    for (const Case& c : cases) {
        const StrudelGuide3 guide = at(QString::fromUtf8(c.text));
        EXPECT_EQ(guide.hint, QString::fromUtf8(c.hint)) << c.text;
        // The hint is checked for each case, the choices only where the table lists them. An empty
        // list is a real expectation: the guide must offer nothing there.
        if (c.choices != QStringList{none}) { EXPECT_EQ(labels(guide), c.choices) << c.text; }
    }
}

TEST(StrudelGuide3, InsertsRangesAndTheKeptParenthesis) {
    quillmar::Lang::setEnglish(true);
    const StrudelGuide3 empty = at("|");
    // The setcpm choice brings its semicolon and line break along, so the next statement can
    // follow at once.
    EXPECT_EQ(empty.choices.back().insert, "setcpm(30);\n");
    EXPECT_EQ(empty.choices[0].insert, "note(\"c4 e4 g4\")");
    EXPECT_EQ(empty.choices[2].insert, "stack(note(\"c4 e4\"), s(\"bd hh\"))");

    // "no" followed by "(": choosing note keeps the parenthesis.
    const StrudelGuide3 kept = at("no|(\"c4\")");
    ASSERT_EQ(labels(kept), QStringList{"note"});
    // The text already has "(" after the word, so the bare name is inserted; the full example
    // would double the parenthesis. The range covers the two typed letters and leaves the rest of
    // the line alone.
    EXPECT_EQ(kept.choices[0].insert, "note");
    EXPECT_EQ(kept.range, (StrudelGuide3::Range{0, 2}));

    const StrudelGuide3 chained = at("note(\"c4\")|");
    EXPECT_EQ(chained.choices[2].insert, ".velocity(0.8)");
    // The caret is outside any string here, so the inserted value carries its own quotes.
    EXPECT_EQ(at("note(|").choices[0].insert, "\"c4 e4 g4\"");
    EXPECT_EQ(at("s(|").choices[0].insert, "\"bd\"");

    // A selection is not widened, and every choice of the context is offered.
    const StrudelGuide3 selected = at("⟦no⟧te");
    EXPECT_EQ(selected.range, (StrudelGuide3::Range{0, 2}));
    // The selected "no" does not filter the list: all five choices come, although only "note"
    // begins with it.
    EXPECT_EQ(labels(selected).size(), 5);
    // The word around the caret is the range.
    EXPECT_EQ(at("note(\"c4\").ve|l").range, (StrudelGuide3::Range{11, 3}));
}

TEST(StrudelGuide3, BoundsGiveTheDefault) {
    quillmar::Lang::setEnglish(false);
    // Equality covers the hint, the empty choices and the range {0, 0}, so a position out of
    // bounds must not come back in the result. For the four-character "note", {5, 0} starts past
    // the end and {2, 3} ends at 5.
    const StrudelGuide3 fallback{"每周期 4 个四分拍", {}, {0, 0}};
    EXPECT_EQ(StrudelGuide3::guide("note", {5, 0}), fallback);   // a stale caret
    EXPECT_EQ(StrudelGuide3::guide("note", {2, 3}), fallback);
    EXPECT_EQ(StrudelGuide3::guide("note", {-1, 0}), fallback);
    // This text is 32,770 characters long with the caret at its end, and gets the default. One
    // space fewer gives 32,769, which still works and offers "note".
    const QString longText = QString(32'769, ' ') + "n";
    EXPECT_EQ(StrudelGuide3::guide(longText, {32'770, 0}), fallback);
    EXPECT_EQ(labels(StrudelGuide3::guide(QString(32'768, ' ') + "n", {32'769, 0})), QStringList{"note"});
    EXPECT_EQ(StrudelGuide3::guide("s(\"bd*", {6, 0}).hint, "倍速 1–64");
    quillmar::Lang::setEnglish(true);
}

}  // namespace

namespace {

// The guide's fast scanner finds exactly the tokens of the documented expression.
TEST(StrudelGuide3, TheScannerAgreesWithTheTokenExpression) {
    // Chosen for places where a scanner easily goes astray: exponents without digits, such as 1e
    // and 1e+, strings left open at a line end, digits and spaces outside ASCII, and emoji, which
    // take two UTF-16 units each.
    const std::vector<QString> texts = {
        "note(\"c4 e4\").s('piano') // end\nstack(1.5e3, .5, 2., 1e, 1e+, 3E-2x)",
        "\"open string\nnext 'line\r\n// only\r\n",
        QString::fromUtf8("٣٤.٥ and ０１ digits\u00a0nbsp\u2028ls\u2029ps \U0001F600 emoji x\U0001F600y"),
        "__x9 9x _ .  . . .1.2.3 1..2 /* / // ",
        "",
        "   \t\n  ",
    };
    QString random;
    const QString alphabet = QString::fromUtf8("ab_9.\"'/ \n\re+-E~[]<>(),٣\u00a0\u2028");
    // A fixed seed gives the same text on every run, so a failure can be repeated. The unsigned
    // arithmetic wraps by definition, and the index comes from the upper bits because the low bits
    // of such a generator repeat quickly.
    unsigned seed = 7;
    for (int i = 0; i < 4000; ++i) {
        seed = seed * 1103515245 + 12345;
        random += alphabet[static_cast<qsizetype>((seed >> 16) % static_cast<unsigned>(alphabet.size()))];
    }
    std::vector<QString> all = texts;
    all.push_back(random);
    for (const QString& text : all) {
        std::vector<StrudelGuide3::Range> expected;
        auto it = StrudelGuide3::token().globalMatch(text);
        while (it.hasNext()) {
            const auto m = it.next();
            expected.push_back({m.capturedStart(), m.capturedLength()});
        }
        const auto got = StrudelGuide3::tokens(text);
        // Index of the first token on which the two lists differ. Later tokens tend to shift after
        // one mistake, so just this one is reported with its surrounding text. If one list is
        // merely the start of the other, the size check alone fails.
        std::size_t first = 0;
        while (first < got.size() && first < expected.size() && got[first] == expected[first]) ++first;
        EXPECT_EQ(got.size(), expected.size()) << text.left(80).toStdString();
        if (first < std::min(got.size(), expected.size()))
            ADD_FAILURE() << "token " << first << " at " << expected[first].location << ": expected length "
                          << expected[first].length << ", scanned " << got[first].location << "+" << got[first].length
                          << " in " << text.mid(expected[first].location, 12).toStdString();
    }
    // Text with lone surrogates is not valid UTF-16: the expression finds nothing in it at all, while the
    // scanner goes on and takes each lone surrogate as a character of its own, so the guide keeps working.
    const QString broken = QString("a") + QChar(0xD800) + "b" + QChar(0xDC00) + "c";
    EXPECT_FALSE(StrudelGuide3::token().globalMatch(broken).hasNext());
    EXPECT_EQ(StrudelGuide3::tokens(broken).size(), 5u);
}

}  // namespace
