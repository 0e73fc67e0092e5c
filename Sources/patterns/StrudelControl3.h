#pragma once

#include <QColor>
#include <QObject>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QPointer>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QTextCharFormat>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "patterns/StrudelDrafts3.h"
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
// positions to the text's UTF-16 offsets.
//
// With a draft store (the workbench) the control also follows the selected draft's saved position: a
// reopened or replaced text comes back with its selection, and its scroll one turn later; from then on
// caret, selection and scroll are written back. Reading the viewport back (position, line and column, the
// gutter's marks) and remaking the guide are each done at most once per turn of the event loop, and a
// value is published only when it changed. Main thread only.
class StrudelControl3 : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QQuickTextDocument* document READ document WRITE setDocument NOTIFY documentChanged)
    // The TextEdit showing the document, and the Flickable scrolling it.
    Q_PROPERTY(QQuickItem* view READ view WRITE setView NOTIFY viewChanged)
    Q_PROPERTY(QQuickItem* viewport READ viewport WRITE setViewport NOTIFY viewChanged)
    // The store whose selected draft's saved position the editor follows; none in a lesson's exercise.
    Q_PROPERTY(QObject* store READ qstore WRITE setQStore NOTIFY storeChanged)
    // The editor is on screen: while not, nothing is committed and nothing is read back.
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // True while the input method composes: nothing reaches the bound text then.
    Q_PROPERTY(bool composing READ composing WRITE setComposing NOTIFY composingChanged)
    Q_PROPERTY(bool light READ light WRITE setLight NOTIFY paletteChanged)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY paletteChanged)
    Q_PROPERTY(QColor muted READ muted WRITE setMuted NOTIFY paletteChanged)
    Q_PROPERTY(QColor stringColor READ stringColor WRITE setStringColor NOTIFY paletteChanged)
    Q_PROPERTY(QColor operatorColor READ operatorColor WRITE setOperatorColor NOTIFY paletteChanged)
    Q_PROPERTY(QString hint READ hint NOTIFY guideChanged)
    // The guide's choices for the caret: one map per choice with "label" and "insert".
    Q_PROPERTY(QVariantList options READ options NOTIFY guideChanged)
    Q_PROPERTY(int line READ line NOTIFY caretChanged)
    Q_PROPERTY(int column READ column NOTIFY caretChanged)
    // The visible lines for the gutter: one map per line with "number" and "y".
    Q_PROPERTY(QVariantList marks READ qmarks NOTIFY marksChanged)

public:
    explicit StrudelControl3(QObject* parent = nullptr);

    QQuickTextDocument* document() const { return quick_; }
    void setDocument(QQuickTextDocument* document);
    // For tests and the benchmark: a plain document without a view.
    void attach(QTextDocument* document);
    QQuickItem* view() const { return view_; }
    void setView(QQuickItem* view);
    QQuickItem* viewport() const { return viewport_; }
    void setViewport(QQuickItem* viewport);
    StrudelDrafts3* store() const { return store_; }
    void setStore(StrudelDrafts3* store);
    QObject* qstore() const { return store_; }
    void setQStore(QObject* store) { setStore(qobject_cast<StrudelDrafts3*>(store)); }
    bool active() const noexcept { return active_; }
    void setActive(bool active);

    const QString& text() const noexcept { return text_; }
    // An outside replacement: shown at once (after a composition, when one is under way), and the
    // document's typing undo starts over.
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
    // The selection as (location, length) in the bound text.
    StrudelMatch3 selection() const noexcept { return {caret_, selectionLength_}; }
    // The selection changed (UTF-16 offsets of the bound text); a view reports its own.
    Q_INVOKABLE void select(int location, int length);
    // The document position of a bound-text offset, and back.
    Q_INVOKABLE int documentPosition(int offset) const;
    Q_INVOKABLE int textOffset(int position) const;
    QString hint() const { return guide_.hint; }
    const StrudelGuide3& guide() const noexcept { return guide_; }
    QVariantList options() const;
    // Inserts a guide choice over the guide's range, as typing would (one step of the document's undo),
    // when the guide made afresh for the current selection is the one shown and offers that choice.
    // Otherwise the shown guide is stale: it is remade and nothing is inserted (false).
    bool apply(const StrudelGuide3::Option& option);
    Q_INVOKABLE bool apply(const QVariantMap& option);
    // Find (`byLine` false) or go to line: selects what it found and tells whether it found anything.
    Q_INVOKABLE bool locate(const QString& query, bool byLine, bool backwards);
    int line() const noexcept { return line_; }
    int column() const noexcept { return column_; }
    const std::vector<StrudelLineMark3>& marks() const noexcept { return marks_; }
    QVariantList qmarks() const;

    // Reads the selection, the scroll, the line and column and the visible lines back from the view.
    void refreshViewport();

    void classBegin() override { building_ = true; }
    void componentComplete() override;

public slots:
    // Asks for one viewport read-back on the next turn; any number of asks in one turn make one.
    void viewportChanged();
    // Asks for a viewport read-back and for the guide to be remade, each once on the next turn.
    void updateGuide();

signals:
    void documentChanged();
    void viewChanged();
    void storeChanged();
    void activeChanged();
    void textChanged();
    // The user changed the text (typing, a choice, undo); `text` holds the new text.
    void edited();
    void composingChanged();
    void paletteChanged();
    void guideChanged();
    void caretChanged();
    void marksChanged();

private:
    Q_SLOT void viewSelectionChanged();
    void replace();
    void restore();
    void scroll(double y);
    void setSelection(qsizetype location, qsizetype length);
    void refreshGuide();
    void storeEdited();
    void contentsChanged(int position, int removed, int added);
    void rebuildMap();
    void applyPalette();
    double top() const;

    QPointer<QQuickTextDocument> quick_;
    QPointer<QTextDocument> doc_;
    QPointer<QQuickItem> view_;
    QPointer<QQuickItem> viewport_;
    QPointer<StrudelDrafts3> store_;
    StrudelHighlighter3* highlighter_ = nullptr;
    QString text_;
    QString shown_;                  // what the document holds as raw text for `text_`
    std::vector<int> offsets_;       // document position → text offset, one more than positions
    QString draft_;                  // the draft whose position the shown text stands for
    bool building_ = false;          // QML is still setting the properties
    bool filled_ = false;            // the document has shown a text once
    bool stale_ = false;             // the document changed while inactive and waits for the text again
    bool waiting_ = false;           // a replacement waits for the composition to end
    bool updating_ = false;
    bool composing_ = false;
    bool restoring_ = false;
    bool pending_ = false;
    bool scrollPending_ = false;
    bool active_ = true;
    bool light_ = false;
    StrudelHighlighter3::Palette palette_;
    StrudelLines3 lines_;
    StrudelGuide3 guide_;
    int line_ = 1, column_ = 1;
    qsizetype caret_ = 0;
    qsizetype selectionLength_ = 0;
    std::vector<StrudelLineMark3> marks_;
};

}  // namespace quillmar::patterns
