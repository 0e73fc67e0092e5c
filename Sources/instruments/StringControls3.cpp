/*
 * Backs the guitar and bass controls by reading the stage on demand and writing edits straight
 * back to it. The object keeps no copy of the musical state, only a guarded pointer to the stage
 * and the connections to it. Several stage signals are merged into the single changed signal, on
 * which QML rereads the properties. Chord names pass through shapes and shapeFromText before they
 * reach the stage as a list of frets.
 */
#include "instruments/StringControls3.h"

#include <algorithm>
#include <charconv>

#include "stage/Studio.h"

namespace quillmar::instrument {

const std::map<std::string, std::string>& shapes() {
    static const std::map<std::string, std::string> table{
        {"C", "x32010"},  {"D", "xx0232"},  {"E", "022100"},  {"F", "133211"},  {"G", "320003"},
        {"A", "x02220"},  {"B", "x24442"},  {"Am", "x02210"}, {"Bm", "x24432"}, {"Dm", "xx0231"},
        {"Em", "022000"}, {"C7", "x32310"}, {"G7", "320001"}, {"A7", "x02020"}, {"D7", "xx0212"},
        {"E7", "020100"},
    };
    return table;
}

// "x32010" becomes {0, 1, 0, 2, 3, −1}. Each character is parsed alone, so a fret of 10 or more
// can't be written in this form.
std::vector<int> shapeFromText(std::string_view text) {
    std::vector<int> out;
    out.reserve(text.size());
    for (auto c = text.rbegin(); c != text.rend(); ++c) {
        int value = -1;
        const char* first = &*c;
        const auto [end, error] = std::from_chars(first, first + 1, value);
        out.push_back(error == std::errc{} && end == first + 1 ? value : -1);
    }
    return out;
}

StringControls3::StringControls3(QObject* parent) : QObject(parent) {}

QObject* StringControls3::stage() const { return stage_; }

// The result is null when no stage is set, when it has been destroyed, or when the object is of
// another type, so callers test it before use.
stage::Studio* StringControls3::studio() const { return qobject_cast<stage::Studio*>(stage_.data()); }

void StringControls3::setStage(QObject* stage) {
    if (stage_ == stage) return;
    // The old connections go before the pointer changes, so the former stage no longer triggers
    // updates here.
    links_.clear();
    stage_ = stage;
    if (auto* s = studio()) {
        links_.follow(s, {&stage::Studio::trackChanged, &stage::Studio::enModeChanged, &stage::Studio::strumChanged,
                          &stage::Studio::shapeChanged,
                          &stage::Studio::fretChanged}, this, &StringControls3::changed);
    }
    // Sent even when the new stage is null, because the properties then fall back to their empty
    // values.
    emit changed();
}

bool StringControls3::strumShown() const {
    auto* s = studio();
    return s && s->track() == 1;
}

// strumShown comes first because it is true only with a studio, which makes the unchecked access
// after it valid.
bool StringControls3::chordShown() const { return strumShown() && studio()->strum(); }

bool StringControls3::fretShown() const {
    auto* s = studio();
    return s && (s->track() == 1 || s->track() == 2);
}

bool StringControls3::strum() const {
    auto* s = studio();
    return s && s->strum();
}

static bool english(const stage::Studio* s) { return s && s->enMode(); }

QString StringControls3::strumTitle() const {
    const bool en = english(studio());
    // The switch names the mode it switches to.
    if (strum()) return en ? QStringLiteral("Frets") : QStringLiteral("指板");
    return en ? QStringLiteral("Strum") : QStringLiteral("扫弦");
}

QString StringControls3::chordTitle() const {
    return english(studio()) ? QStringLiteral("Chord") : QStringLiteral("和弦");
}

QString StringControls3::fretTitle() const {
    auto* s = studio();
    const int fret = s ? s->fret() : 0;
    // The stage counts frets from 0 and the label from 1, so a stored 4 reads "Fret 5". chooseFret
    // does the reverse.
    return (english(s) ? QStringLiteral("Fret ") : QStringLiteral("起始品 ")) + QString::number(fret + 1);
}

QStringList StringControls3::chordNames() const {
    QStringList out;
    for (const auto& [name, text] : shapes()) out << QString::fromStdString(name);
    return out;
}

QStringList StringControls3::editorLabels() const {
    QStringList out;
    auto* s = studio();
    for (std::size_t i = 0; i < 6; ++i) {
        const int fret = s && i < s->shape().size() ? s->shape()[i] : -1;
        out << (fret < 0 ? QStringLiteral("×") : QString::number(fret));
    }
    return out;
}

void StringControls3::toggleStrum() {
    if (auto* s = studio()) s->setStrum(!s->strum());
}

void StringControls3::chooseChord(const QString& name) {
    auto* s = studio();
    if (!s) return;
    // The lookup needs the exact key, including case. "Am" is stored as "x02210" and reaches the
    // stage as {0, 1, 2, 2, 0, −1}.
    const auto found = shapes().find(name.toStdString());
    if (found == shapes().end()) return;
    s->setShape(shapeFromText(found->second));
}

void StringControls3::setString(int index, int fret) {
    auto* s = studio();
    // Values out of range are dropped and not clamped. Fret 0 is an open string, distinct from the
    // muted −1.
    if (!s || index < 0 || index > 5 || fret < -1 || fret > 24) return;
    // This is a copy, so the stage sees the edit only through setShape, as one complete shape.
    auto shape = s->shape();
    // A shorter shape written elsewhere is filled with muted strings rather than read past its end.
    if (shape.size() < 6) shape.resize(6, -1);
    shape[static_cast<std::size_t>(index)] = fret;
    s->setShape(std::move(shape));
}

void StringControls3::chooseFret(int n) {
    auto* s = studio();
    if (!s || n < 1 || n > 24) return;
    s->setFret(n - 1);
}

} // namespace quillmar::instrument
