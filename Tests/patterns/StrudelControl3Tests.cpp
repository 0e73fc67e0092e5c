#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include "patterns/StrudelControl3.h"

namespace {

using quillmar::patterns::StrudelControl3;
using quillmar::patterns::StrudelHighlighter3;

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

TEST(StrudelControl3, CaretLineColumnAndComposition) {
    gui();
    QTextDocument doc;
    StrudelControl3 control;
    control.setText("note(\"c4\")\ns(\"bd\")");
    control.attach(&doc);
    control.select(13, 0);
    EXPECT_EQ(control.line(), 2);
    EXPECT_EQ(control.column(), 3);
    control.setComposing(true);
    EXPECT_TRUE(control.hint() == "Composing…" || control.hint() == "正在输入…");
    control.setComposing(false);
    EXPECT_NE(control.hint(), "Composing…");
}

}  // namespace

namespace {

TEST(StrudelControl3, ChoicesInsertAsTypingAndStaleOnesAreRefused) {
    gui();
    QTextDocument doc;
    StrudelControl3 control;
    control.setText("no(\"c4\")\r\n");
    control.attach(&doc);
    control.select(2, 0);
    ASSERT_EQ(control.choices(), QStringList{"note"});
    EXPECT_FALSE(control.apply("stack"));  // not offered here
    EXPECT_TRUE(control.apply("note"));    // the parenthesis is kept
    EXPECT_EQ(control.text(), "note(\"c4\")\r\n");
    doc.undo();
    EXPECT_EQ(control.text(), "no(\"c4\")\r\n");

    // Go to line and find give document selections; a miss gives nothing.
    control.setText("a\r\nb\r\nbd");
    EXPECT_EQ(control.locate("+3", true, false).value("location").toInt(), 4);  // CR LF is one break
    EXPECT_TRUE(control.locate("4", true, false).isEmpty());
    control.select(0, 0);
    const QVariantMap found = control.locate("BD", false, false);
    EXPECT_EQ(found.value("location").toInt(), 4);
    EXPECT_EQ(found.value("length").toInt(), 2);
    EXPECT_TRUE(control.locate("zz", false, false).isEmpty());
}

}  // namespace
