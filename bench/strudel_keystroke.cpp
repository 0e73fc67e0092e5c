// One keystroke's work in the pattern editor against showing the whole text once.
//
// On a text of 32,768 code units, times as medians in one run: one typed character carried into the bound
// text through the control's position map, the colouring of the changed line, the line table and the
// guide for the caret; the reference is `QTextDocument::setPlainText` of the same text. Prints
// keystroke ÷ reference (goal: at most 1).
//
// --quick runs each once on a short text to prove that the program still works; it checks no timings.
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "patterns/StrudelControl3.h"
#include "patterns/StrudelGuide3.h"
#include "Median.h"

using namespace quillmar;

namespace {

template <typename F>
double medianMs(int runs, F&& work) {
    return 1000 * quillmar::bench::medianSeconds(runs, work);
}

// Lines of a realistic pattern, repeated to the length.
QString pattern(qsizetype length) {
    const QString line = QStringLiteral("  note(\"d4 ~ [f#4 a4] <e4 g4>\").s(\"piano\").velocity(0.8),\r\n");
    QString text;
    while (text.size() + line.size() <= length) text += line;
    text += QString(length - text.size(), u'x');
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    const bool quick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const qsizetype length = quick ? 512 : 32'767;  // one more after the keystroke: 32,768
    const int runs = quick ? 1 : 31;
    const QString text = pattern(length);

    const double reference = medianMs(runs, [&] {
        QTextDocument doc;
        doc.setPlainText(text);
    });

    QTextDocument doc;
    patterns::StrudelControl3 control;
    control.setText(text);
    control.attach(&doc);
    int caret = static_cast<int>(text.size() / 2);
    std::size_t guard = 0;
    const double keystroke = medianMs(runs, [&] {
        QTextCursor cursor(&doc);
        cursor.setPosition(caret);
        cursor.insertText(QStringLiteral("a"));
        control.select(control.textOffset(caret + 1), 0);
        app.processEvents();  // the guide for the new caret is made on the next turn
        guard += static_cast<std::size_t>(control.guide().choices.size());
        cursor.deletePreviousChar();  // keep the length: every run types into 32,767 units
    });
    const double guide = medianMs(runs, [&] { guard += patterns::StrudelGuide3::guide(text, {caret, 0}).choices.size(); });
    std::printf("strudel_keystroke: the guide alone %.3f ms\n", guide);
    // Each run carried two edits (the key and its removal); one keystroke is half of it.
    const double one = keystroke / 2;
    std::printf("strudel_keystroke: %lld units, keystroke %.3f ms, setPlainText %.3f ms, ratio %.2f (goal <= 1)%s\n",
                static_cast<long long>(length + 1), one, reference, one / reference, guard > 1u << 30 ? "!" : "");
    if (control.text() != text) {
        std::fprintf(stderr, "strudel_keystroke: the bound text drifted\n");
        return 1;
    }
    return 0;
}
