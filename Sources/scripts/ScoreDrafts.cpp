/*
 * Holds the text of two script drafts, ABC and JavaScript, and which of them is selected, for
 * views to bind to. Both drafts start as built-in examples, and each setter stores its value
 * before it signals, so a handler that reads back gets the new text.
 */
#include "scripts/ScoreDrafts.h"

#include <QCoreApplication>

namespace quillmar::scripts {

ScoreDrafts::ScoreDrafts(QObject* parent)
    : QObject(parent), notation_(abcExample()), javascript_(javascriptExample()) {}

ScoreDrafts& ScoreDrafts::shared() {
    // Deliberately never destroyed: views may still read it while the application object goes away.
    static auto* drafts = new ScoreDrafts;
    return *drafts;
}

QString ScoreDrafts::abcExample() {
    return QStringLiteral(
        "X:1\n"
        "T:In the Courtyard\n"
        "M:4/4\n"
        "L:1/8\n"
        "Q:1/4=96\n"
        "K:C\n"
        "C2 E2 G2 c2 | B2 G2 E2 G2 |\n"
        "A2 F2 D2 F2 | G2 E2 C4 |");
}

// The example counts 16 steps to a bar. The last lead note has i = 3 and j = 3: it takes entry 15
// of 16 and starts at 48 + 12 = 60, so its 4 steps end at 64, exactly four bars.
QString ScoreDrafts::javascriptExample() {
    return QStringLiteral(
        "song.events = [];\n"
        "band.bars(4);\n"
        "band.title('Sunrise');\n"
        "band.tempo(112);\n"
        "band.rig(0);\n"
        "band.piano('concert');\n"
        "\n"
        "const chords = [\n"
        "  ['D3', 'A3'], ['B2', 'F#3'],\n"
        "  ['G2', 'D3'], ['A2', 'E3']\n"
        "];\n"
        "const bass = ['D2', 'B1', 'G1', 'A1'];\n"
        "const lead = ['D5', 'F#5', 'E5', 'A4',\n"
        "              'B4', 'D5', 'F#5', 'E5',\n"
        "              'D5', 'B4', 'G4', 'B4',\n"
        "              'C#5', 'E5', 'D5', 'A4'];\n"
        "\n"
        "for (let i = 0; i < 4; i++) {\n"
        "  const start = i * 16;\n"
        "  band.chord(1, chords[i], start, 5, 86);\n"
        "  band.chord(1, chords[i], start + 6, 2, 72);\n"
        "  band.chord(1, chords[i], start + 10, 5, 80);\n"
        "  band.note(2, bass[i], start, 7, 98);\n"
        "  band.note(2, bass[i], start + 8, 7, 90);\n"
        "  for (let j = 0; j < 4; j++) {\n"
        "    band.note(0, lead[i*4+j], start+j*4, 4, 95);\n"
        "  }\n"
        "}");
}

// Setting the current value again emits nothing, which keeps a view that writes back what it was
// just told from looping.
void ScoreDrafts::setAbc(bool abc) {
    if (abc == abc_) return;
    abc_ = abc;
    emit abcChanged();
}

void ScoreDrafts::setNotation(const QString& text) {
    if (text == notation_) return;
    notation_ = text;
    emit notationChanged();
}

void ScoreDrafts::setJavascript(const QString& text) {
    if (text == javascript_) return;
    javascript_ = text;
    emit javascriptChanged();
}

}  // namespace quillmar::scripts
