/*
 * Carries text both ways between a document shown in a QML editor and the bound pattern text, and
 * colours that document by token. Outside text enters through setText and replace, which fill the
 * document, keep its raw form in shown_ and rebuild the position map. Typing comes back through
 * contentsChanged, which patches text_ by the old map and then rebuilds it. Selections, guide
 * choices and gutter marks all translate through that map, so a fill or an edit must leave text_,
 * shown_ and offsets_ in agreement. Guide and viewport work is queued on zero timers and reads the
 * state current when it runs.
 */
#include "patterns/StrudelControl3.h"

#include <QRegularExpression>
#include <QTextCursor>
#include <QAbstractTextDocumentLayout>
#include <QTextDocument>
#include <QTimer>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "core/Lang.h"

namespace quillmar::patterns {

namespace {

// The character raw document text holds for a block break, whether the bound text has CR, LF or CR
// LF there.
constexpr char16_t paragraph = 0x2029;

// Created once and kept for the life of the process. Parsing with it keeps the decimal point a dot
// whatever locale the process runs in.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

StrudelHighlighter3::StrudelHighlighter3(QTextDocument* document) : QSyntaxHighlighter(document) {}

// Colours already laid out keep their old formats, so a new palette needs the whole document
// coloured again.
void StrudelHighlighter3::setPalette(const Palette& palette) {
    palette_ = palette;
    rehighlight();
}

bool StrudelHighlighter3::number(const QString& token) {
    const QByteArray bytes = token.toLatin1();
    // The empty token is refused here because strtod_l would stop at its start, which is also its
    // end, and the test below would pass.
    if (bytes.isEmpty() || token.size() != bytes.size()) return false;
    char* end = nullptr;
    strtod_l(bytes.constData(), &end, cLocale());
    // Only a parse that used up the token counts: "0.5" stops after its 3 bytes and is a number,
    // "4n" stops after 1 of 2 and is not.
    return end == bytes.constData() + bytes.size();
}

void StrudelHighlighter3::highlightBlock(const QString& text) {
    // The count includes the closing block mark, hence the 1 taken off: a text of exactly 32,768
    // units is still coloured.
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
        // Comments and strings are tested first, so a number or keyword inside them is never
        // coloured as one.
        if (token.startsWith(u"//")) {
            setFormat(at, length, muted);
        } else if (token.startsWith(u'"') || token.startsWith(u'\'')) {
            setFormat(at, length, string);
            // Matching starts at the string but runs on along the line, so the loop stops at the
            // first mark that ends beyond the token. These formats go on after the string colour
            // and replace it at the operators.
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

// The line table is built for the empty text too, so line and column can be looked up before a
// text arrives.
StrudelControl3::StrudelControl3(QObject* parent) : QObject(parent) { lines_ = StrudelLines3(text_); }

void StrudelControl3::componentComplete() {
    // Cleared first, because replace returns at once while building_ is set. This single fill
    // stands for the ones skipped while QML set the properties.
    building_ = false;
    if (doc_) replace();
}

void StrudelControl3::setDocument(QQuickTextDocument* document) {
    if (quick_ == document) return;
    quick_ = document;
    attach(document ? document->textDocument() : nullptr);
    emit documentChanged();
}

// Also accepts null, which only detaches. Resetting filled_ makes the next fill treat the document
// as new: without a store the caret goes to the end, and restore waits until the text is in.
void StrudelControl3::attach(QTextDocument* document) {
    if (doc_) disconnect(doc_, nullptr, this, nullptr);
    delete highlighter_;
    highlighter_ = nullptr;
    doc_ = document;
    filled_ = false;
    if (!doc_) return;
    // A document reports its changes only once it has a layout; a view's document always has one.
    doc_->documentLayout();
    highlighter_ = new StrudelHighlighter3(doc_);
    applyPalette();
    // Connected after the first colouring and before the fill; replace sets updating_, so its own
    // change is not taken for typing.
    connect(doc_, &QTextDocument::contentsChange, this, &StrudelControl3::contentsChanged);
    replace();
}

void StrudelControl3::setView(QQuickItem* view) {
    if (view_ == view) return;
    if (view_) disconnect(view_, nullptr, this, nullptr);
    view_ = view;
    if (view_) {
        // Every way the TextEdit's selection moves, reported by its own signals.
        for (const char* name : {SIGNAL(selectionStartChanged()), SIGNAL(selectionEndChanged()), SIGNAL(cursorPositionChanged())})
            connect(view_, name, this, SLOT(viewSelectionChanged()));
    }
    emit viewChanged();
}

void StrudelControl3::setViewport(QQuickItem* viewport) {
    if (viewport_ == viewport) return;
    if (viewport_) disconnect(viewport_, nullptr, this, nullptr);
    viewport_ = viewport;
    if (viewport_) {
        for (const char* name : {SIGNAL(contentYChanged()), SIGNAL(heightChanged()), SIGNAL(widthChanged()), SIGNAL(contentHeightChanged())})
            connect(viewport_, name, this, SLOT(viewportChanged()));
    }
    emit viewChanged();
}

void StrudelControl3::setStore(StrudelDrafts3* store) {
    if (store_ == store) return;
    if (store_) disconnect(store_, nullptr, this, nullptr);
    store_ = store;
    if (store_) connect(store_, &StrudelDrafts3::changed, this, &StrudelControl3::storeEdited);
    emit storeChanged();
    // While QML is still building, the text may not be set yet; componentComplete then reaches
    // restore through replace.
    if (!building_) restore();
}

void StrudelControl3::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    emit activeChanged();
    if (!active_) return;
    // What changed in the document while the editor was away was never the text: show the text again.
    if (stale_) replace();
    viewportChanged();
}

void StrudelControl3::setText(const QString& text) {
    // This also ends the round trip of a binding: text that comes back unchanged after typing does
    // not refill the document, so the caret and the undo steps survive.
    if (text == text_) return;
    text_ = text;
    lines_ = StrudelLines3(text_);
    replace();
    emit textChanged();
}

void StrudelControl3::storeEdited() {
    // Another draft with the same text is still another place to come back to.
    if (store_ && QString::fromStdString(store_->selected().text()) != draft_ && !building_) restore();
}

// Shows the bound text in the document: with a store at the selected draft's saved place, otherwise
// with the caret kept where it was (at the end on the first fill). A text replaced from outside cannot
// be undone into.
void StrudelControl3::replace() {
    if (!doc_ || building_) return;
    // The fill is only noted here; setComposing runs it when the composition ends, with whatever
    // text_ holds by then.
    if (composing_) {
        waiting_ = true;
        return;
    }
    waiting_ = stale_ = false;
    updating_ = true;
    qsizetype location = 0, length = 0;
    // Worked out before the fill, because setPlainText can move the view's selection and
    // viewSelectionChanged would then overwrite caret_. A caret at 12 in a text replaced by one of
    // 8 units goes to 8 with nothing selected.
    if (!store_) {
        const bool end = !filled_ || caret_ > text_.size();
        const StrudelPosition3 kept{end ? text_.size() : caret_, end ? 0 : selectionLength_, 0};
        std::tie(location, length) = kept.range(text_);
    }
    doc_->setPlainText(text_);
    doc_->clearUndoRedoStacks();
    // Read back rather than derived from text_, since the two differ in length: "a\r\nb" has 4
    // units but 3 characters in the document. The map must be rebuilt before a selection is set
    // through it.
    shown_ = doc_->toRawText();
    rebuildMap();
    filled_ = true;
    if (store_) {
        // Released before restore, which sets and clears the flag itself.
        updating_ = false;
        restore();
        return;
    }
    setSelection(location, length);
    updating_ = false;
    updateGuide();
}

// The selected draft's saved selection at once, its scroll one turn later, once the text is laid out;
// nothing is read back until then, so a half-restored editor never overwrites the saved position.
void StrudelControl3::restore() {
    if (!store_ || !doc_ || !filled_ || composing_) return;
    updating_ = true;
    // Remembered so that refreshViewport saves under the draft being shown, and storeEdited can
    // tell when another one is selected.
    draft_ = QString::fromStdString(store_->selected().text());
    const StrudelPosition3 saved = store_->position();
    const auto [location, length] = saved.range(text_);
    setSelection(location, length);
    restoring_ = true;
    // The control may be destroyed before the timer fires, hence the QPointer. The closing
    // viewportChanged asks for a read-back even when the scroll did not move.
    QTimer::singleShot(0, [self = QPointer(this), y = saved.scrollY] {
        if (!self) return;
        self->scroll(y);
        self->restoring_ = false;
        self->viewportChanged();
    });
    updating_ = false;
    updateGuide();
}

void StrudelControl3::scroll(double y) {
    // A scroll that is not finite is dropped, as std::clamp gives no useful result for NaN.
    if (!std::isfinite(y) || !viewport_ || !doc_) return;
    // The whole text laid out first, so the content height is final.
    doc_->documentLayout()->documentSize();
    // With content 900 high in a viewport of 300 the limit is 600, so a saved 750 lands at 600.
    // Content shorter than the viewport gives 0.
    const double largest = std::max(viewport_->property("contentHeight").toDouble() - viewport_->height(), 0.0);
    viewport_->setProperty("contentY", std::clamp(y, 0.0, largest));
}

// Takes offsets of the bound text. The fields are set first, so this works without a view; with
// one, its signals bring the same selection back through viewSelectionChanged.
void StrudelControl3::setSelection(qsizetype location, qsizetype length) {
    caret_ = location;
    selectionLength_ = length;
    if (view_) {
        const int from = documentPosition(static_cast<int>(location));
        const int to = documentPosition(static_cast<int>(location + length));
        QMetaObject::invokeMethod(view_, "select", Q_ARG(int, from), Q_ARG(int, to));
    }
}

void StrudelControl3::viewSelectionChanged() {
    if (!view_) return;
    // The view counts document positions, so both ends are mapped before the length is taken; a
    // selected CR LF then counts as 2 units. caret_ ends up at the start of the selection,
    // whichever end the cursor is on.
    const int from = textOffset(view_->property("selectionStart").toInt());
    const int to = textOffset(view_->property("selectionEnd").toInt());
    select(from, to - from);
}

// Walks both texts side by side, one entry per document character plus one for the end. For
// "a\r\nb" the entries are 0, 1, 3 and 4: the break at position 1 covers offsets 1 and 2.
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
    // Finds the first position at or after the offset. In "a\r\nb", offset 2 lies between CR and
    // LF and gives position 2, just after the break. An offset past the end gives the last
    // position.
    const auto it = std::lower_bound(offsets_.begin(), offsets_.end(), offset);
    return static_cast<int>(it == offsets_.end() ? offsets_.size() - 1 : it - offsets_.begin());
}

int StrudelControl3::textOffset(int position) const {
    // No map exists before the first fill. Afterwards positions outside the document are clamped,
    // so one past the end gives the text's length.
    if (offsets_.empty()) return 0;
    return offsets_[static_cast<std::size_t>(std::clamp<int>(position, 0, static_cast<int>(offsets_.size()) - 1))];
}

void StrudelControl3::contentsChanged(int position, int removed, int added) {
    if (updating_ || !doc_) return;
    const qsizetype size = doc_->characterCount() - 1;  // without the document's closing block mark
    // The reported stretch, when it fits the text shown; else the smallest differing stretch of the raw
    // text (a document may report more than it changed).
    qsizetype start = position, oldEnd = position + removed, newEnd = position + added;
    // Besides the bounds, the change in length has to equal added minus removed; otherwise the
    // report cannot be applied to shown_ as it stands.
    if (start < 0 || oldEnd > shown_.size() || newEnd > size || size - shown_.size() != added - removed) {
        const QString raw = doc_->toRawText();
        start = 0;
        while (start < raw.size() && start < shown_.size() && raw[start] == shown_[start]) ++start;
        qsizetype tail = 0;
        // The tail stops where the common start ends, so the two never overlap. Going from "aa" to
        // "aaa" the start takes 2 and the tail 0, which makes it one "a" inserted at 2.
        while (tail < raw.size() - start && tail < shown_.size() - start &&
               raw[raw.size() - 1 - tail] == shown_[shown_.size() - 1 - tail])
            ++tail;
        oldEnd = shown_.size() - tail;
        newEnd = raw.size() - tail;
    }
    QString inserted(newEnd - start, Qt::Uninitialized);
    // Read character by character because this keeps U+00A0 and the paragraph marks, which plain
    // text would convert.
    for (qsizetype i = start; i < newEnd; ++i) inserted[i - start] = doc_->characterAt(static_cast<int>(i));
    // Colouring reports "changes" of text that stayed as it was.
    if (oldEnd - start == newEnd - start && QStringView(shown_).mid(start, oldEnd - start) == inserted) return;
    if (!active_) {
        // Not committed: the document waits to show the bound text again.
        stale_ = true;
        return;
    }
    // Done before the line breaks are converted, as shown_ keeps paragraph marks where text_ gets
    // line feeds.
    shown_.replace(start, oldEnd - start, inserted);
    // A typed line break is a paragraph break in the document and a line feed in the text.
    inserted.replace(QChar(paragraph), QChar(u'\n'));
    // Both ends are positions in the former document, so they are looked up before rebuildMap.
    // Deleting the break in "a\r\nb" gives start 1 and oldEnd 2, hence offsets 1 to 3, and CR and
    // LF go together.
    const int from = offsets_[static_cast<std::size_t>(start)], to = offsets_[static_cast<std::size_t>(oldEnd)];
    text_.replace(from, to - from, inserted);
    rebuildMap();
    lines_ = StrudelLines3(text_);
    // Read again through the new map, since the same document position may now stand for another
    // offset.
    if (view_) viewSelectionChanged();
    // Listeners of edited find the new text already announced; setText emits textChanged alone.
    emit textChanged();
    emit edited();
    updateGuide();
}

void StrudelControl3::setComposing(bool composing) {
    if (composing == composing_) return;
    composing_ = composing;
    emit composingChanged();
    // A text that came from outside during the composition is shown once it is over.
    if (!composing_ && waiting_) replace();
    updateGuide();
}

// The caret is clamped first and the length then fits what remains: in a text of 10 units, (8, 5)
// becomes (8, 2).
void StrudelControl3::select(int location, int length) {
    caret_ = std::clamp<qsizetype>(location, 0, text_.size());
    selectionLength_ = std::clamp<qsizetype>(length, 0, text_.size() - caret_);
    updateGuide();
}

void StrudelControl3::updateGuide() {
    if (store_ && !scrollPending_) viewportChanged();
    if (pending_) return;
    pending_ = true;
    QTimer::singleShot(0, [self = QPointer(this)] {
        if (!self) return;
        // Cleared before the work, so a change that the new guide sets off can queue another turn.
        self->pending_ = false;
        self->refreshGuide();
    });
}

void StrudelControl3::refreshGuide() {
    const StrudelGuide3 next = composing_
        ? StrudelGuide3{Lang::english() ? QStringLiteral("Composing…") : QStringLiteral("正在输入…"), {}, {}}
        : StrudelGuide3::guide(text_, {caret_, selectionLength_});
    // guide_ is also what apply checks a choice against, so it has to stay the guide last
    // published.
    if (next == guide_) return;
    guide_ = next;
    emit guideChanged();
}

void StrudelControl3::viewportChanged() {
    if (!store_ || scrollPending_) return;
    scrollPending_ = true;
    QTimer::singleShot(0, [self = QPointer(this)] {
        if (!self) return;
        self->scrollPending_ = false;
        self->refreshViewport();
    });
}

double StrudelControl3::top() const {
    // Without a viewport the saved scroll is handed back, so refreshViewport writes it again
    // unchanged.
    if (!viewport_) return store_ ? store_->position().scrollY : 0;
    return std::max(viewport_->property("contentY").toDouble() - (view_ ? view_->y() : 0), 0.0);
}

void StrudelControl3::refreshViewport() {
    // In each of these states the view may not show the selected draft at its place, and reading
    // it would save a wrong position.
    if (!active_ || !store_ || !doc_ || composing_ || restoring_ || updating_) return;
    // The draft's position follows the caret and the scroll.
    const double y = top();
    const StrudelPosition3 now{caret_, selectionLength_, y};
    if (!(store_->position() == now))
        store_->savePosition(draft_, static_cast<double>(caret_), static_cast<double>(selectionLength_), y);

    // The index counts from 0, the published line and column from 1: a caret at 4 on a line that
    // starts at 3 is in column 2.
    const std::size_t index = lines_.line(caret_);
    const int line = static_cast<int>(index) + 1;
    const int column = static_cast<int>(caret_ - lines_.starts[index]) + 1;
    if (line != line_ || column != column_) {
        line_ = line;
        column_ = column;
        emit caretChanged();
    }

    // The visible lines: from the one holding the first visible character to the one holding the last,
    // the view's coordinates including its top inset.
    std::vector<StrudelLineMark3> marks;
    if (view_ && viewport_) {
        const double inset = view_->property("topPadding").toDouble();
        const double height = viewport_->height();
        int first = 0, last = 0;
        // At scroll 0 the point is moved down by the top padding, so that it falls on the first
        // line of text.
        QMetaObject::invokeMethod(view_, "positionAt", Q_RETURN_ARG(int, first), Q_ARG(qreal, 0.0), Q_ARG(qreal, std::max(y, inset)));
        QMetaObject::invokeMethod(view_, "positionAt", Q_RETURN_ARG(int, last), Q_ARG(qreal, view_->width()),
                                  Q_ARG(qreal, y + height + inset));
        const qsizetype end = std::min<qsizetype>(textOffset(last), text_.size());
        // The comparison includes the end, so an empty last line, which starts exactly at the
        // text's end, still gets its number.
        for (std::size_t i = lines_.line(textOffset(first)); i < lines_.starts.size() && lines_.starts[i] <= end; ++i) {
            QRectF rect;
            QMetaObject::invokeMethod(view_, "positionToRectangle", Q_RETURN_ARG(QRectF, rect),
                                      Q_ARG(int, documentPosition(static_cast<int>(lines_.starts[i]))));
            // Relative to the top of the visible part: a line at 96 under a scroll of 100 gets -4
            // and is partly cut off.
            marks.push_back({static_cast<int>(i) + 1, rect.y() - y});
        }
    }
    if (marks != marks_) {
        marks_ = std::move(marks);
        emit marksChanged();
    }
}

QVariantList StrudelControl3::options() const {
    QVariantList out;
    // The map carries both fields of the choice, as apply rebuilds the option from them and looks
    // for an equal one.
    for (const auto& option : guide_.choices) out << QVariantMap{{"label", option.label}, {"insert", option.insert}};
    return out;
}

QVariantList StrudelControl3::qmarks() const {
    QVariantList out;
    for (const auto& mark : marks_) out << QVariantMap{{"number", mark.number}, {"y", mark.y}};
    return out;
}

bool StrudelControl3::apply(const QVariantMap& option) {
    return apply(StrudelGuide3::Option{option.value("label").toString(), option.value("insert").toString()});
}

bool StrudelControl3::apply(const StrudelGuide3::Option& option) {
    if (!doc_ || composing_) return false;
    // The chip was made from the published guide: insert only when that guide still holds here.
    const StrudelGuide3 now = StrudelGuide3::guide(text_, {caret_, selectionLength_});
    // The shown guide is remade a turn after the caret or text moves, so a click can arrive in
    // between. Its range would then point at the wrong text.
    if (!(now == guide_) || std::find(now.choices.begin(), now.choices.end(), option) == now.choices.end()) {
        updateGuide();
        return false;
    }
    if (view_) view_->forceActiveFocus();
    QTextCursor cursor(doc_);
    cursor.setPosition(documentPosition(static_cast<int>(now.range.location)));
    cursor.setPosition(documentPosition(static_cast<int>(now.range.location + now.range.length)), QTextCursor::KeepAnchor);
    // Replaces the selected range in one undo step and reports through contentsChanged, which
    // updates text_ and the map before the next line uses them.
    cursor.insertText(option.insert);
    // Puts the caret behind the inserted text: a range at 6 with a choice of 5 units gives 11.
    setSelection(now.range.location + option.insert.size(), 0);
    return true;
}

bool StrudelControl3::locate(const QString& query, bool byLine, bool backwards) {
    if (!doc_ || composing_) return false;
    if (byLine) {
        // Both searches answer in offsets of the bound text, which setSelection maps for the view.
        // When nothing is found the selection stays as it was.
        const auto start = lineStart(query, lines_);
        if (!start) return false;
        setSelection(*start, 0);
    } else {
        const auto match = findText(text_, query, {caret_, selectionLength_}, backwards);
        if (!match) return false;
        setSelection(match->location, match->length);
    }
    updateGuide();
    viewportChanged();
    return true;
}

void StrudelControl3::setLight(bool light) {
    if (light == light_) return;
    light_ = light;
    applyPalette();
    emit paletteChanged();
}
// The highlighter holds its own copy of the palette, so each colour setter has to pass the change
// on through applyPalette.
void StrudelControl3::setAccent(const QColor& c) { palette_.accent = c; applyPalette(); emit paletteChanged(); }
void StrudelControl3::setMuted(const QColor& c) { palette_.muted = c; applyPalette(); emit paletteChanged(); }
void StrudelControl3::setStringColor(const QColor& c) { palette_.string = c; applyPalette(); emit paletteChanged(); }
void StrudelControl3::setOperatorColor(const QColor& c) { palette_.operators = c; applyPalette(); emit paletteChanged(); }

void StrudelControl3::applyPalette() {
    palette_.base = light_ ? QColor(32, 39, 57) : QColor(Qt::white);
    // Colours set before a document is attached wait in palette_; attach calls this again once the
    // highlighter exists.
    if (highlighter_) highlighter_->setPalette(palette_);
}

}  // namespace quillmar::patterns
