#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "core/Lang.h"
#include "document/Opus.h"
#include "patterns/StrudelControl3.h"
#include "patterns/StrudelDrafts3.h"
#include "support/Tools.h"

namespace {

using quillmar::patterns::StrudelControl3;
using quillmar::document::Opus;
using quillmar::patterns::StrudelDrafts3;
using quillmar::patterns::StrudelHighlighter3;
using quillmar::patterns::StrudelPosition3;

// Colouring needs a GUI application for fonts and colours; one offscreen application for these tests.
void gui() {
    static int argc = 1;
    static char name[] = "patterns_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
    }
}

int coloured(const QTextDocument& doc) {
    int n = 0;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) n += static_cast<int>(b.layout()->formats().size());
    return n;
}

TEST(StrudelControl3, ShowingNeverChangesTheTextAndEditsKeepEveryOtherUnit) {
    gui();
    const QString nbsp(QChar(0x00A0)), ls(QChar(0x2028)), ps(QChar(0x2029));
    const std::vector<QString> texts = {
        "note(\"c4\")\r\ns(\"bd\")\r\n",
        "a\rb\rc",
        "note(\"c4" + nbsp + "e4\")\n",
        "x" + ls + "y" + ps + "z",
        "mixed\r\n\r\rline\n",
    };
    for (const QString& text : texts) {
        QTextDocument doc;
        StrudelControl3 control;
        control.setText(text);
        QSignalSpy written(&control, &StrudelControl3::textChanged);
        control.attach(&doc);
        EXPECT_EQ(written.count(), 0) << text.toStdString();
        EXPECT_EQ(control.text(), text);
        EXPECT_FALSE(doc.isUndoAvailable());

        // Typing at the start and at the end keeps everything between byte for byte.
        QTextCursor cursor(&doc);
        cursor.insertText("// ");
        cursor.movePosition(QTextCursor::End);
        cursor.insertText("!");
        EXPECT_EQ(control.text(), "// " + text + "!") << text.toStdString();
        // Moving through the text and selecting writes nothing.
        const int before = static_cast<int>(written.count());
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        control.select(3, 2);
        EXPECT_EQ(written.count(), before);
        // The document's own undo takes the typing back.
        doc.undo();
        doc.undo();
        EXPECT_EQ(control.text(), text);
    }
}

TEST(StrudelControl3, EditsInsideLinesWithCarriageReturns) {
    gui();
    QTextDocument doc;
    StrudelControl3 control;
    control.setText("ab\r\ncd\r\nef");
    control.attach(&doc);
    // "cd" is the second block: delete "c", type "X", and press Return after "ab".
    QTextCursor cursor(doc.findBlockByNumber(1));
    cursor.deleteChar();
    cursor.insertText("X");
    EXPECT_EQ(control.text(), "ab\r\nXd\r\nef");
    QTextCursor end(doc.findBlockByNumber(0));
    end.movePosition(QTextCursor::EndOfBlock);
    end.insertText("\n");
    EXPECT_EQ(control.text(), "ab\n\r\nXd\r\nef");
    // Joining two lines removes exactly their break.
    QTextCursor join(doc.findBlockByNumber(2));
    join.movePosition(QTextCursor::EndOfBlock);
    join.deleteChar();
    EXPECT_EQ(control.text(), "ab\n\r\nXdef");
    EXPECT_EQ(control.documentPosition(control.text().indexOf("X")), 4);
    EXPECT_EQ(control.textOffset(4), 5);
}

TEST(StrudelControl3, ColouringUpTo32768UnitsAndNumbers) {
    gui();
    for (const auto& [length, colours] : std::vector<std::pair<int, bool>>{{32'768, true}, {32'769, false}}) {
        QString text = "note(\"c4\")";
        text += QString(length - text.size(), ' ');
        QTextDocument doc;
        StrudelControl3 control;
        control.setText(text);
        control.attach(&doc);
        EXPECT_EQ(coloured(doc) > 0, colours) << length;
        EXPECT_FALSE(doc.isUndoAvailable());
        EXPECT_EQ(control.text(), text);
    }

    for (const char* yes : {"1", "1.5", ".5", "1e-3", "nan", "NaN", "Infinity", "inf", "0x1A"})
        EXPECT_TRUE(StrudelHighlighter3::number(yes)) << yes;
    for (const char* no : {"", "abc", "1.2.3", "1e", "bd", "é"}) EXPECT_FALSE(StrudelHighlighter3::number(QString::fromUtf8(no))) << no;

    // The operators inside a drum string get their own colour.
    QTextDocument doc;
    StrudelControl3 control;
    control.setOperatorColor(QColor(1, 2, 3));
    control.setText("s(\"bd*2 [hh hh]\")");
    control.attach(&doc);
    int operators = 0;
    for (const auto& range : doc.begin().layout()->formats())
        if (range.format.foreground().color() == QColor(1, 2, 3)) operators += range.length;
    EXPECT_EQ(operators, 3);  // "*", "[" and "]"; digits inside a string stay string-coloured
}

// Deferred work (the guide, the viewport read-back, the scroll restore) runs on the next turn.
void turn() { QCoreApplication::processEvents(); }

TEST(StrudelControl3, TheGuideFollowsTheCaretOncePerTurnAndWaitsForACompositionToEnd) {
    gui();
    quillmar::Lang::setEnglish(true);
    QTextDocument doc;
    StrudelControl3 control;
    control.setText("note(\"c4\")\ns(\"bd\")");
    control.attach(&doc);
    turn();
    QSignalSpy guide(&control, &StrudelControl3::guideChanged);
    control.select(0, 0);
    control.select(1, 0);
    control.select(16, 0);  // inside the drum string
    EXPECT_EQ(guide.count(), 0);
    turn();
    EXPECT_EQ(guide.count(), 1);
    EXPECT_EQ(control.hint(), "Drums · * repeat · <> alternate");
    control.select(16, 0);
    turn();
    EXPECT_EQ(guide.count(), 1);  // the same guide is not published again

    // While the input method composes, the hint says so and an outside text waits until it is over.
    control.setComposing(true);
    turn();
    EXPECT_EQ(control.hint(), "Composing…");
    control.setText("s(\"hh\")");
    EXPECT_EQ(doc.toRawText(), "note(\"c4\")" + QString(QChar(0x2029)) + "s(\"bd\")");
    control.setComposing(false);
    turn();
    EXPECT_EQ(doc.toRawText(), "s(\"hh\")");
    EXPECT_NE(control.hint(), "Composing…");
}

// With a draft store the caret, selection and scroll go back into the draft, the line and column are
// published, each at most once per turn and only when they changed.
TEST(StrudelControl3, TheViewportIsReadBackOncePerTurnAndPublishedOnlyWhenItChanged) {
    gui();
    quillmar::testing::TempFolder root;
    StrudelDrafts3 store(root.path());
    store.load(Opus().checked(), 0);
    store.setText("note(\"c4\")\ns(\"bd\")\n");
    store.setPosition({3, 2, 0});
    QTextDocument doc;
    StrudelControl3 control;
    control.setStore(&store);
    control.setText(QString::fromStdString(store.text()));
    control.attach(&doc);
    turn();
    // The saved selection came back and nothing was written over it.
    EXPECT_EQ(control.selection(), (quillmar::patterns::StrudelMatch3{3, 2}));
    EXPECT_EQ(store.position(), (StrudelPosition3{3, 2, 0}));
    EXPECT_EQ(control.line(), 1);
    EXPECT_EQ(control.column(), 4);

    QSignalSpy saved(&store, &StrudelDrafts3::changed);
    QSignalSpy caret(&control, &StrudelControl3::caretChanged);
    control.select(1, 0);
    control.select(5, 0);
    control.viewportChanged();
    control.select(13, 0);
    EXPECT_EQ(saved.count(), 0);
    EXPECT_EQ(caret.count(), 0);
    turn();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(caret.count(), 1);
    EXPECT_EQ(store.position(), (StrudelPosition3{13, 0, 0}));
    EXPECT_EQ(control.line(), 2);
    EXPECT_EQ(control.column(), 3);

    control.select(13, 0);
    control.viewportChanged();
    turn();
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(caret.count(), 1);

    // An inactive editor reads nothing back.
    control.setActive(false);
    control.select(14, 0);
    turn();
    EXPECT_EQ(saved.count(), 1);
    control.setActive(true);
    turn();
    EXPECT_EQ(store.position(), (StrudelPosition3{14, 0, 0}));
    EXPECT_EQ(control.column(), 4);
}

// Without a store a replaced text keeps the caret where it was, at the end on the first fill.
TEST(StrudelControl3, AReplacedTextKeepsTheCaretWithinItWithoutAStore) {
    gui();
    QTextDocument doc;
    StrudelControl3 control;
    control.setText("note(\"c4\")");
    control.attach(&doc);
    EXPECT_EQ(control.selection(), (quillmar::patterns::StrudelMatch3{10, 0}));
    control.select(2, 3);
    control.setText("note(\"c4 e4\")");
    EXPECT_EQ(control.selection(), (quillmar::patterns::StrudelMatch3{2, 3}));
    control.select(12, 0);
    control.setText("s(\"bd\")");
    EXPECT_EQ(control.selection(), (quillmar::patterns::StrudelMatch3{7, 0}));
    // A saved place inside a surrogate pair moves to the pair's start.
    control.select(2, 0);
    control.setText(QString::fromUtf8("a\xF0\x9F\x8E\xB5") + "b");
    EXPECT_EQ(control.selection(), (quillmar::patterns::StrudelMatch3{1, 0}));
}

}  // namespace

namespace {

using Option = quillmar::patterns::StrudelGuide3::Option;

TEST(StrudelControl3, ChoicesInsertAsTypingAndStaleOnesAreRefused) {
    gui();
    quillmar::Lang::setEnglish(true);
    QTextDocument doc;
    StrudelControl3 control;
    control.setText("no(\"c4\")\r\n");
    control.attach(&doc);
    control.select(2, 0);
    turn();
    ASSERT_EQ(control.options().size(), 1);
    EXPECT_FALSE(control.apply(Option{"stack", "stack"}));  // not offered here
    EXPECT_FALSE(control.apply(Option{"note", "note(\"c4 e4 g4\")"}));  // offered with another insert
    EXPECT_TRUE(control.apply(Option{"note", "note"}));  // the parenthesis is kept
    EXPECT_EQ(control.text(), "note(\"c4\")\r\n");
    doc.undo();
    EXPECT_EQ(control.text(), "no(\"c4\")\r\n");
}

// A chip stands for the guide that was shown: when the guide made afresh differs in its hint, its
// choices or its range, nothing is inserted and the guide is shown again.
TEST(StrudelControl3, AChoiceFromAStaleGuideInsertsNothing) {
    gui();
    struct Case {
        const char* name;
        QString text;
        int shown;  // the caret the guide was shown for
        int now;    // the caret when the chip is chosen
        bool chinese;
        Option option;
    };
    const Option s{"s", "s(\"bd sd hh*2 sd\")"};
    const std::vector<Case> cases = {
        {"range", "   ", 0, 2, false, Option{"note", "note(\"c4 e4 g4\")"}},
        {"choices", "s", 1, 0, false, s},
        {"hint", "s", 1, 1, true, s},
    };
    for (const Case& c : cases) {
        quillmar::Lang::setEnglish(true);
        QTextDocument doc;
        StrudelControl3 control;
        control.setText(c.text);
        control.attach(&doc);
        control.select(c.shown, 0);
        turn();
        QSignalSpy guide(&control, &StrudelControl3::guideChanged);
        control.select(c.now, 0);
        if (c.chinese) quillmar::Lang::setEnglish(false);
        EXPECT_FALSE(control.apply(c.option)) << c.name;
        EXPECT_EQ(control.text(), c.text) << c.name;
        turn();
        EXPECT_EQ(guide.count(), 1) << c.name;
        // The guide now shown holds, so its choice goes in.
        EXPECT_TRUE(control.apply(c.option)) << c.name;
        EXPECT_TRUE(control.text().contains(c.option.insert)) << c.name;
    }
    quillmar::Lang::setEnglish(true);
}

TEST(StrudelControl3, GoToLineAndFindSelectWhatTheyFind) {
    gui();
    QTextDocument doc;
    StrudelControl3 control;
    control.setText("a\r\nb\r\nbd");
    control.attach(&doc);
    EXPECT_TRUE(control.locate("+3", true, false));
    EXPECT_EQ(control.selection(), (quillmar::patterns::StrudelMatch3{6, 0}));
    EXPECT_EQ(control.documentPosition(6), 4);  // CR LF is one break in the document
    EXPECT_FALSE(control.locate("4", true, false));
    EXPECT_EQ(control.selection(), (quillmar::patterns::StrudelMatch3{6, 0}));  // a miss changes nothing
    control.select(0, 0);
    EXPECT_TRUE(control.locate("BD", false, false));
    EXPECT_EQ(control.selection(), (quillmar::patterns::StrudelMatch3{6, 2}));
    EXPECT_FALSE(control.locate("zz", false, false));
    control.setComposing(true);
    EXPECT_FALSE(control.locate("1", true, false));
}

}  // namespace
