#include "patterns/StrudelControl3.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QTextDocument>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "core/Lang.h"

namespace quillmar::patterns {

namespace {

constexpr char16_t paragraph = 0x2029;

locale_t cLocale() {
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

StrudelHighlighter3::StrudelHighlighter3(QTextDocument* document) : QSyntaxHighlighter(document) {}

void StrudelHighlighter3::setPalette(const Palette& palette) {
    palette_ = palette;
    rehighlight();
}

bool StrudelHighlighter3::number(const QString& token) {
    const QByteArray bytes = token.toLatin1();
    if (bytes.isEmpty() || token.size() != bytes.size()) return false;
    char* end = nullptr;
    strtod_l(bytes.constData(), &end, cLocale());
    return end == bytes.constData() + bytes.size();
}

void StrudelHighlighter3::highlightBlock(const QString& text) {
    if (!document() || document()->characterCount() - 1 > limit) return;
    QTextCharFormat muted, string, operators, accent;
    muted.setForeground(palette_.muted);
    string.setForeground(palette_.string);
    operators.setForeground(palette_.operators);
    accent.setForeground(palette_.accent);
    const QStringList& words = StrudelGuide3::keywords();
    auto it = StrudelGuide3::token().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString token = m.captured();
        const int at = static_cast<int>(m.capturedStart()), length = static_cast<int>(m.capturedLength());
        if (token.startsWith(u"//")) {
            setFormat(at, length, muted);
        } else if (token.startsWith(u'"') || token.startsWith(u'\'')) {
            setFormat(at, length, string);
            auto marks = StrudelGuide3::punctuation().globalMatch(text, at);
            while (marks.hasNext()) {
                const auto p = marks.next();
                if (p.capturedEnd() > at + length) break;
                setFormat(static_cast<int>(p.capturedStart()), static_cast<int>(p.capturedLength()), operators);
            }
        } else if (number(token)) {
            setFormat(at, length, operators);
        } else if (words.contains(token)) {
            setFormat(at, length, accent);
        }
    }
}

StrudelControl3::StrudelControl3(QObject* parent) : QObject(parent) { lines_ = StrudelLines3(text_); }

void StrudelControl3::setDocument(QQuickTextDocument* document) {
    if (quick_ == document) return;
    quick_ = document;
    attach(document ? document->textDocument() : nullptr);
    emit documentChanged();
}

void StrudelControl3::attach(QTextDocument* document) {
    if (doc_) disconnect(doc_, nullptr, this, nullptr);
    delete highlighter_;
    highlighter_ = nullptr;
    doc_ = document;
    if (!doc_) return;
    // A document reports its changes only once it has a layout; a view's document always has one.
    doc_->documentLayout();
    highlighter_ = new StrudelHighlighter3(doc_);
    applyPalette();
    connect(doc_, &QTextDocument::contentsChange, this, &StrudelControl3::contentsChanged);
    show();
}

QVariantMap StrudelControl3::validRange(double location, double length) const {
    const StrudelPosition3 saved{static_cast<std::int64_t>(std::isfinite(location) ? location : 0),
                                 static_cast<std::int64_t>(std::isfinite(length) ? length : 0), 0};
    const auto [from, count] = saved.range(text_);
    return {{"location", static_cast<int>(from)}, {"length", static_cast<int>(count)}};
}

void StrudelControl3::setText(const QString& text) {
    if (text == text_) return;
    text_ = text;
    lines_ = StrudelLines3(text_);
    show();
    emit textChanged();
}

void StrudelControl3::show() {
    if (!doc_) return;
    updating_ = true;
    doc_->setPlainText(text_);
    // A text replaced from outside cannot be undone into.
    doc_->clearUndoRedoStacks();
    shown_ = doc_->toRawText();
    rebuildMap();
    updating_ = false;
}

void StrudelControl3::rebuildMap() {
    offsets_.assign(static_cast<std::size_t>(shown_.size()) + 1, 0);
    qsizetype at = 0;
    for (qsizetype p = 0; p < shown_.size(); ++p) {
        offsets_[static_cast<std::size_t>(p)] = static_cast<int>(at);
        if (at < text_.size() && text_[at] == u'\r' && at + 1 < text_.size() && text_[at + 1] == u'\n' &&
            shown_[p] == QChar(paragraph))
            at += 2;
        else
            at += 1;
    }
    offsets_.back() = static_cast<int>(text_.size());
}

int StrudelControl3::documentPosition(int offset) const {
    const auto it = std::lower_bound(offsets_.begin(), offsets_.end(), offset);
    return static_cast<int>(it == offsets_.end() ? offsets_.size() - 1 : it - offsets_.begin());
}

int StrudelControl3::textOffset(int position) const {
    if (offsets_.empty()) return 0;
    return offsets_[static_cast<std::size_t>(std::clamp<int>(position, 0, static_cast<int>(offsets_.size()) - 1))];
}

void StrudelControl3::contentsChanged(int position, int removed, int added) {
    if (updating_ || !doc_) return;
    const qsizetype size = doc_->characterCount() - 1;  // without the document's closing block mark
    // The reported stretch, when it fits the text shown; else the smallest differing stretch of the raw
    // text (a document may report more than it changed).
    qsizetype start = position, oldEnd = position + removed, newEnd = position + added;
    if (start < 0 || oldEnd > shown_.size() || newEnd > size || size - shown_.size() != added - removed) {
        const QString raw = doc_->toRawText();
        start = 0;
        while (start < raw.size() && start < shown_.size() && raw[start] == shown_[start]) ++start;
        qsizetype tail = 0;
        while (tail < raw.size() - start && tail < shown_.size() - start &&
               raw[raw.size() - 1 - tail] == shown_[shown_.size() - 1 - tail])
            ++tail;
        oldEnd = shown_.size() - tail;
        newEnd = raw.size() - tail;
    }
    QString inserted(newEnd - start, Qt::Uninitialized);
    for (qsizetype i = start; i < newEnd; ++i) inserted[i - start] = doc_->characterAt(static_cast<int>(i));
    // Colouring reports "changes" of text that stayed as it was.
    if (oldEnd - start == newEnd - start && QStringView(shown_).mid(start, oldEnd - start) == inserted) return;
    shown_.replace(start, oldEnd - start, inserted);
    // A typed line break is a paragraph break in the document and a line feed in the text.
    inserted.replace(QChar(paragraph), QChar(u'\n'));
    const int from = offsets_[static_cast<std::size_t>(start)], to = offsets_[static_cast<std::size_t>(oldEnd)];
    text_.replace(from, to - from, inserted);
    rebuildMap();
    lines_ = StrudelLines3(text_);
    emit textChanged();
}

void StrudelControl3::setComposing(bool composing) {
    if (composing == composing_) return;
    composing_ = composing;
    if (composing_) guide_ = StrudelGuide3{Lang::english() ? QStringLiteral("Composing…") : QStringLiteral("正在输入…"), {}, {}};
    else guide_ = StrudelGuide3::guide(text_, {caret_, 0});
    emit composingChanged();
    emit guideChanged();
}

void StrudelControl3::select(int location, int length) {
    caret_ = location;
    selectionLength_ = length;
    if (!composing_) {
        guide_ = StrudelGuide3::guide(text_, {location, length});
        emit guideChanged();
    }
    const std::size_t index = lines_.line(location);
    const int line = static_cast<int>(index) + 1;
    const int column = location - static_cast<int>(lines_.starts[index]) + 1;
    if (line != line_ || column != column_) {
        line_ = line;
        column_ = column;
        emit caretChanged();
    }
}

QStringList StrudelControl3::choices() const {
    QStringList out;
    for (const auto& option : guide_.choices) out << option.label;
    return out;
}

bool StrudelControl3::apply(const QString& label) {
    if (!doc_ || composing_) return false;
    // The guide is made again for the selection as it is now: a stale chip inserts nothing.
    const StrudelGuide3 now = StrudelGuide3::guide(text_, {caret_, selectionLength_});
    const auto option = std::find_if(now.choices.begin(), now.choices.end(),
                                     [&](const StrudelGuide3::Option& o) { return o.label == label; });
    if (option == now.choices.end()) return false;
    QTextCursor cursor(doc_);
    cursor.setPosition(documentPosition(static_cast<int>(now.range.location)));
    cursor.setPosition(documentPosition(static_cast<int>(now.range.location + now.range.length)), QTextCursor::KeepAnchor);
    cursor.insertText(option->insert);
    select(static_cast<int>(now.range.location + option->insert.size()), 0);
    return true;
}

QVariantMap StrudelControl3::locate(const QString& query, bool byLine, bool backwards) const {
    QVariantMap out;
    if (composing_) return out;
    if (byLine) {
        const auto start = lineStart(query, lines_);
        if (!start) return out;
        out.insert("location", documentPosition(static_cast<int>(*start)));
        out.insert("length", 0);
        return out;
    }
    const auto match = findText(text_, query, {caret_, selectionLength_}, backwards);
    if (!match) return out;
    const int from = documentPosition(static_cast<int>(match->location));
    out.insert("location", from);
    out.insert("length", documentPosition(static_cast<int>(match->location + match->length)) - from);
    return out;
}

void StrudelControl3::setLight(bool light) {
    if (light == light_) return;
    light_ = light;
    applyPalette();
    emit paletteChanged();
}
void StrudelControl3::setAccent(const QColor& c) { palette_.accent = c; applyPalette(); emit paletteChanged(); }
void StrudelControl3::setMuted(const QColor& c) { palette_.muted = c; applyPalette(); emit paletteChanged(); }
void StrudelControl3::setStringColor(const QColor& c) { palette_.string = c; applyPalette(); emit paletteChanged(); }
void StrudelControl3::setOperatorColor(const QColor& c) { palette_.operators = c; applyPalette(); emit paletteChanged(); }

void StrudelControl3::applyPalette() {
    palette_.base = light_ ? QColor(32, 39, 57) : QColor(Qt::white);
    if (highlighter_) highlighter_->setPalette(palette_);
}

}  // namespace quillmar::patterns
