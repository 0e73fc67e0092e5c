// What the skin and language sweeps share: how much of a picture drawn after a skin change differs from
// the same view drawn afresh in that skin, the texts a person can read in an item tree, and the texts that
// do not belong to the interface language.
#pragma once

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "core/Catalogue.h"

namespace quillmar::testing {

// A language and a skin a sweep runs in, named for the test's name.
struct Look {
    const char* name;
    bool english;
    const char* skin;
    bool narrowest = false;  // the window at its narrowest and lowest, instead of its own size
};
inline void PrintTo(const Look& look, std::ostream* out) { *out << look.name; }

// The two looks a person scenario runs in: Chinese under a dark skin, English under a light one.
inline constexpr std::array<Look, 2> looks{Look{"ChineseDark", false, "candy"}, Look{"EnglishLight", true, "rose"}};

// The share (0 … 1) of pixels whose channels differ by more than `tolerance` between two grabs of one size;
// 1 when the sizes differ.
inline double changedShare(const QImage& a, const QImage& b, int tolerance = 12) {
    if (a.size() != b.size() || a.isNull()) return 1;
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    long changed = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            if (std::abs(qRed(p[col]) - qRed(q[col])) > tolerance || std::abs(qGreen(p[col]) - qGreen(q[col])) > tolerance ||
                std::abs(qBlue(p[col]) - qBlue(q[col])) > tolerance)
                ++changed;
    }
    return static_cast<double>(changed) / (static_cast<double>(x.width()) * x.height());
}

// The texts shown by the visible items under `root` (texts, labels, buttons, fields and their placeholders),
// trimmed, without empty ones. An item hidden, fully transparent or of no size hides its subtree.
inline void visibleTexts(QQuickItem* item, QStringList& out) {
    if (!item->isVisible() || item->opacity() <= 0.01) return;
    const QMetaObject* meta = item->metaObject();
    const bool drawn = item->width() > 0 && item->height() > 0;
    for (const char* name : {"text", "placeholderText"}) {
        const int index = meta->indexOfProperty(name);
        if (index < 0 || !drawn) continue;
        const QVariant value = meta->property(index).read(item);
        if (value.typeId() != QMetaType::QString) continue;
        const QString text = value.toString().trimmed();
        if (!text.isEmpty()) out.push_back(text);
    }
    for (QQuickItem* child : item->childItems()) visibleTexts(child, out);
}

inline QStringList visibleTexts(QQuickItem* root) {
    QStringList out;
    if (root) visibleTexts(root, out);
    out.removeDuplicates();
    return out;
}

inline bool isChinese(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 0x3400 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0x3000 && u <= 0x303F) ||
           (u >= 0xFF01 && u <= 0xFF60);
}

// Latin words a Chinese interface shows by design: units, formats, standards, names of the studio's parts
// written the same in both languages, and the solfège and note names of the pitch displays.
inline const QSet<QString>& latinInChinese() {
    static const QSet<QString> words{
        // Units and standards.
        "Hz", "kHz", "dB", "dBFS", "LUFS", "dBTP", "BPM", "MIDI", "WAV", "LV2", "ms", "s", "min", "px", "pt", "MiB", "KiB",
        "kbps", "bit", "MB", "PPQ", "IR", "VU", "ABC", "MusicXML", "JSON", "HTML", "PipeWire", "Linux", "USB", "CC", "LFO",
        "EQ", "FX", "GM", "x",
        // Keys of the keyboard shortcuts.
        "Ctrl", "Shift", "Alt", "Return", "Enter", "Esc", "Space", "Tab", "F", "Z", "K", "J",
        // A text's encoding and the byte unit of a size.
        "UTF", "B",
        // Names the Chinese labels keep: the arrangement assistant, the script language, a local agent.
        "AI", "JavaScript", "Agent",
        // The mixer's and lanes' flags, the pads' letters and the transport's loop marks.
        "M", "S", "R", "L", "A", "B",
        // Solfège of the candy skins.
        "Do", "Re", "Mi", "Fa", "Sol", "La", "Si",
        // The master panel's title keeps the English word in both languages.
        "OUTPUT",
        // The stage's engraved nameplates (English in both languages).
        "ELECTRIC", "BASS", "STUDIO", "KIT", "CONCERT", "HARP", "PALM", "MUTE", "STEEL", "NYLON",
        // The studio's own name, its wordmark's letters and its pattern language.
        "Quillmar", "Velun", "VELUN", "Studio", "Strudel", "V", "E", "U", "N",
        // A development build's version, as the header and the update window name it ("3.0.0-dev").
        "dev",
    };
    return words;
}

// Whether a Latin word is an upper-case catalogue name, as the stage's nameplates and key bands show them.
inline bool nameplateWord(const QString& word) {
    static const QSet<QString> names = [] {
        QSet<QString> set;
        for (const auto& name : quillmar::en())
            for (const QString& w : QString::fromStdString(name).toUpper().split(QLatin1Char(' '), Qt::SkipEmptyParts))
                set.insert(w);
        return set;
    }();
    return names.contains(word);
}

// The texts that do not belong to the language: any Chinese character in English; in Chinese, a Latin word
// that is no unit, standard, note name or nameplate. `allowed` names whole texts a test knows to be data
// (a project's own track names, a file name).
inline QStringList foreignTexts(const QStringList& texts, bool english, const QSet<QString>& allowed = {}) {
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]+"));
    static const QRegularExpression note(QStringLiteral("^[A-G](#|b|\u266F|\u266D)?-?\\d*$"));
    QStringList out;
    for (const QString& text : texts) {
        if (allowed.contains(text)) continue;
        if (english) {
            if (std::any_of(text.begin(), text.end(), isChinese)) out.push_back(text);
            continue;
        }
        for (auto it = latin.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            const QString word = match.captured();
            // A word glued to digits ("C4", "12dB") is read with them.
            const int end = static_cast<int>(match.capturedEnd());
            QString withDigits = word;
            for (int i = end; i < text.size() && (text[i].isDigit() || QStringLiteral("#-\u266F\u266D").contains(text[i])); ++i)
                withDigits += text[i];
            if (latinInChinese().contains(word) || latinInChinese().contains(withDigits) || nameplateWord(word) ||
                note.match(withDigits).hasMatch())
                continue;
            out.push_back(text);
            break;
        }
    }
    return out;
}

// The texts of `fresh` that `shown` lacks: a view switched to a language shows at least what the same view
// opened in that language shows (lists may keep a few more delegates around).
inline QStringList missing(const QStringList& fresh, const QStringList& shown) {
    QStringList out;
    for (const QString& text : fresh)
        if (!shown.contains(text)) out.push_back(text);
    return out;
}

// A list as gtest prints it readably.
inline std::vector<std::string> utf8(const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& s : list) out.push_back(s.toStdString());
    return out;
}

}  // namespace quillmar::testing
