#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QTextCharFormat>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "patterns/StrudelGuide3.h"
#include "patterns/StrudelLines3.h"
#include "patterns/StrudelPosition3.h"

namespace quillmar::patterns {

// Colours pattern text by token: comments muted, strings and their mini-notation operators, numbers and
// the ten keywords. Its formats live in the layout, never in the document, so colouring is no edit and
// no undo step. Texts over 32,768 code units keep the base colour.
class StrudelHighlighter3 : public QSyntaxHighlighter {
    Q_OBJECT
public:
    struct Palette {
        QColor base, muted, string, operators, accent;
    };
    static constexpr int limit = 32'768;

    explicit StrudelHighlighter3(QTextDocument* document);
    void setPalette(const Palette& palette);
    // Whether `token` parses whole as a C-locale floating-point number (inf, infinity and nan included).
    static bool number(const QString& token);

protected:
    void highlightBlock(const QString& text) override;

private:
    Palette palette_;
};

// Keeps a QML TextEdit and the bound pattern text in step without ever changing the text by showing it.
// A text document turns CR and CR LF into block breaks, and its plain text turns U+00A0 into a space and
// U+2028/U+2029 into line feeds; so the bound text stays authoritative, the document is read only as raw
// text, and each edit of the document is carried into the bound text through a map from document
// positions to the text's UTF-16 offsets. Main thread only.
class StrudelControl3 : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // True while the input method composes: nothing reaches the bound text then.
    Q_PROPERTY(bool composing READ composing WRITE setComposing NOTIFY composingChanged)
    Q_PROPERTY(bool light READ light WRITE setLight NOTIFY paletteChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY paletteChanged)
    Q_PROPERTY(QColor muted READ muted WRITE setMuted NOTIFY paletteChanged)
    Q_PROPERTY(QColor stringColor READ stringColor WRITE setStringColor NOTIFY paletteChanged)
    Q_PROPERTY(QColor operatorColor READ operatorColor WRITE setOperatorColor NOTIFY paletteChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY guideChanged)
    Q_PROPERTY(int line READ line NOTIFY caretChanged)
    Q_PROPERTY(int column READ column NOTIFY caretChanged)
    // The guide's choices for the caret, as their labels.
    Q_PROPERTY(QStringList choices READ choices NOTIFY guideChanged)
    Q_PROPERTY(int lineCount READ lineCount NOTIFY textChanged)

public:
    explicit StrudelControl3(QObject* parent = nullptr);

    QQuickTextDocument* document() const { return quick_; }
    void setDocument(QQuickTextDocument* document);
    // For tests and the benchmark: a plain document without a view.
    void attach(QTextDocument* document);
    const QString& text() const noexcept { return text_; }
    // An outside replacement: shown at once, and the document's typing undo starts over.
    void setText(const QString& text);
    bool composing() const noexcept { return composing_; }
    void setComposing(bool composing);

    bool light() const noexcept { return light_; }
    void setLight(bool light);
    QColor accent() const { return palette_.accent; }
    void setAccent(const QColor& c);
    QColor muted() const { return palette_.muted; }
    void setMuted(const QColor& c);
    QColor stringColor() const { return palette_.string; }
    void setStringColor(const QColor& c);
    QColor operatorColor() const { return palette_.operators; }
    void setOperatorColor(const QColor& c);

    const StrudelLines3& lines() const noexcept { return lines_; }
    int lineCount() const noexcept { return static_cast<int>(lines_.starts.size()); }
    // For the line-number gutter: the 0-based line holding a bound-text offset, and a line's start offset.
    Q_INVOKABLE int lineOf(int offset) const { return static_cast<int>(lines_.line(offset)); }
    Q_INVOKABLE int lineStartOffset(int index) const {
        return index >= 0 && index < lineCount() ? static_cast<int>(lines_.starts[static_cast<std::size_t>(index)]) : 0;
    }
    // The caret moved or the selection changed (UTF-16 offsets of the bound text).
    Q_INVOKABLE void select(int location, int length);
    // The document position of a bound-text offset, and back.
    Q_INVOKABLE int documentPosition(int offset) const;
    Q_INVOKABLE int textOffset(int position) const;
    // A saved selection made valid for the current text (clamped, whole characters): {location, length}.
    Q_INVOKABLE QVariantMap validRange(double location, double length) const;
    QString hint() const { return guide_.hint; }
    const StrudelGuide3& guide() const noexcept { return guide_; }
    QStringList choices() const;
    // Inserts the guide's choice `label` at the guide's range, as typing would (one step of the document's
    // undo). Refused (false) when the guide no longer offers it for the current selection.
    Q_INVOKABLE bool apply(const QString& label);
    // Find (`byLine` false) or go to line: the document selection to show as {location, length}, or an
    // empty map when nothing matches ("No match").
    Q_INVOKABLE QVariantMap locate(const QString& query, bool byLine, bool backwards) const;
    int line() const noexcept { return line_; }
    int column() const noexcept { return column_; }

signals:
    void documentChanged();
    void textChanged();
    void composingChanged();
    void paletteChanged();
    void guideChanged();
    void caretChanged();

private:
    void show();
    void contentsChanged(int position, int removed, int added);
    void rebuildMap();
    void applyPalette();

    QPointer<QQuickTextDocument> quick_;
    QPointer<QTextDocument> doc_;
    StrudelHighlighter3* highlighter_ = nullptr;
    QString text_;
    QString shown_;                  // what the document holds as raw text for `text_`
    std::vector<int> offsets_;       // document position → text offset, one more than positions
    bool updating_ = false;
    bool composing_ = false;
    bool light_ = false;
    StrudelHighlighter3::Palette palette_;
    StrudelLines3 lines_;
    StrudelGuide3 guide_;
    int line_ = 1, column_ = 1;
    int caret_ = 0;
    int selectionLength_ = 0;
};

}  // namespace quillmar::patterns
