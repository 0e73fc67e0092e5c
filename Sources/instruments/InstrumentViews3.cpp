/*
 * Turns the state of a stage into the sizes, texts and painting of the on-screen instruments.
 * InstrumentModel3 copies the stage's values and the host's switches into one input record and
 * derives a frame from it on each refresh. KeyboardCanvas3 listens to that model, lays out its
 * keys again on every change and repaints when held notes change. KeyBand3 needs only a track and
 * a skin, while KitCanvas3 reads held notes straight from the stage. The keyboard and the band
 * paint through static functions that take all they need as arguments.
 */
#include "instruments/InstrumentViews3.h"
#include "instruments/InstrumentLibrary.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "core/Catalogue.h"
#include "core/GuitarRig.h"
#include "frame/PerformanceKeys.h"
#include "frame/Symbols.h"
#include "frame/ViewRegistry3.h"
#include "stage/Studio.h"
#include "strings/Kit.h"

namespace quillmar::instrument {

namespace {

// Takes 0xRRGGBB and an opacity from 0 to 1; bits above the lowest 24 are ignored. For example
// 0x473322 gives red 71, green 51, blue 34.
QColor qcolor(std::uint32_t rgb, double opacity = 1) {
    QColor c(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    c.setAlphaF(float(opacity));
    return c;
}

QColor rgb8(int r, int g, int b) { return QColor(r, g, b); }

// A name that does not parse gives back the fallback. The setters pass their current skin, so an
// unknown name counts as no change and emits nothing.
frame::StudioSkin skinOf(const QString& raw, frame::StudioSkin fallback) {
    return frame::parseSkin(raw.toStdString()).value_or(fallback);
}

// Spaces the colours evenly from top to bottom: three stops land at 0, 0.5 and 1, four at 0, 1/3,
// 2/3 and 1. A single colour goes to 0, which avoids dividing by n - 1 = 0.
QLinearGradient fill(const QRectF& r, std::initializer_list<QColor> stops) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    const auto n = stops.size();
    std::size_t i = 0;
    for (const auto& c : stops) g.setColorAt(n < 2 ? 0 : double(i++) / double(n - 1), c);
    return g;
}

QFont font(double size, QFont::Weight weight, bool mono = false) {
    QFont f;
    if (mono) {
        f.setFamily(QStringLiteral("monospace"));
        f.setStyleHint(QFont::TypeWriter);
    }
    // Qt accepts only pixel sizes above zero, and sizes computed for tiny keys can round to 0, so
    // 1 is the floor.
    f.setPixelSize(std::max(1, int(std::lround(size))));
    f.setWeight(weight);
    return f;
}

// Negative pitches stand for "none" and give an empty text. The function needs its namespace
// because the parameter hides it.
QString name(std::int64_t pitch) { return pitch >= 0 ? QString::fromStdString(quillmar::pitch(pitch)) : QString(); }

}  // namespace

// ---- The stage's decisions -------------------------------------------------------------------------------

InstrumentModel3::InstrumentModel3(QObject* parent) : QObject(parent) { refresh(); }

QObject* InstrumentModel3::stage() const { return stage_; }

// Null when no stage is set, when it has been destroyed or when it is another type of object, so
// callers have to check.
stage::Studio* InstrumentModel3::studio() const { return qobject_cast<stage::Studio*>(stage_.data()); }

// The old stage's connections go first, or its changes would keep refreshing this model.
// Refreshing before inputsChanged means that handlers of that signal already see the new frame.
void InstrumentModel3::setStage(QObject* stage) {
    if (stage_ == stage) return;
    links_.clear();
    stage_ = stage;
    if (auto* s = studio()) {
        links_.follow(s, {&stage::Studio::trackChanged, &stage::Studio::practiceChanged, &stage::Studio::splitChanged,
                          &stage::Studio::stringsChanged, &stage::Studio::magnifyChanged, &stage::Studio::octChanged,
                          &stage::Studio::enModeChanged,
                          &stage::Studio::songChanged}, this, &InstrumentModel3::refresh);
    }
    refresh();
    emit inputsChanged();
}

// Writing an equal value returns early, which also ends a binding that writes back what it just
// read. Otherwise the order is store, refresh (which emits changed), then inputsChanged.
#define QUILLMAR_INPUT(setter, field, type)  \
    void InstrumentModel3::setter(type v) {  \
        if (in_.field == v) return;          \
        in_.field = v;                       \
        refresh();                           \
        emit inputsChanged();                \
    }
QUILLMAR_INPUT(setComputerOctave, computerOctave, int)
QUILLMAR_INPUT(setFocusedKeys, focusedKeys, bool)
QUILLMAR_INPUT(setFloatingPedals, floatingPedals, bool)
QUILLMAR_INPUT(setCompactStage, compactStage, bool)
QUILLMAR_INPUT(setShowKeyHints, showKeyHints, bool)
QUILLMAR_INPUT(setDoubleLarge, doubleLarge, bool)
QUILLMAR_INPUT(setSingleLarge, singleLarge, bool)
QUILLMAR_INPUT(setPinDials, pinDials, bool)
#undef QUILLMAR_INPUT

void InstrumentModel3::setWidth(double w) {
    // The size lives outside in_ and goes to stageFrame() as separate arguments, so width and
    // height have their own setters instead of the macro.
    if (width_ == w) return;
    width_ = w;
    refresh();
    emit inputsChanged();
}

void InstrumentModel3::setHeight(double h) {
    if (height_ == h) return;
    height_ = h;
    refresh();
    emit inputsChanged();
}

// Copies the stage's values into in_, then derives the frame from it. Without a studio the values
// copied last stay, and only the switches and the size bring anything new.
void InstrumentModel3::refresh() {
    if (auto* s = studio()) {
        in_.track = s->track();
        // Cleared before the check, so that a game that has ended does not linger in the inputs.
        in_.practice.reset();
        if (const auto& p = s->practice())
            in_.practice = StageInputs3::Practice{.length = p->length, .high = p->high, .showKeys = p->showKeys};
        in_.split = s->split();
        in_.strings = s->strings();
        in_.magnify = s->magnify();
        in_.oct = s->oct();
        in_.english = s->enMode();
    }
    frame_ = stageFrame(in_, width_, height_);
    // Emitted even when the frame comes out equal: nameplate() and classical() also read the song
    // directly, and the keyboard canvas relies on this signal to follow practice and language
    // changes.
    emit changed();
}

QString InstrumentModel3::kind() const {
    switch (frame_.kind) {
        case SurfaceKind3::drums: return QStringLiteral("drums");
        case SurfaceKind3::neck: return QStringLiteral("neck");
        case SurfaceKind3::voice: return QStringLiteral("voice");
        case SurfaceKind3::board: return QStringLiteral("board");
        case SurfaceKind3::keys: break;
    }
    // Reached by keys, and by any value without a case of its own, so QML always gets a usable
    // kind.
    return QStringLiteral("keys");
}

QVariantList InstrumentModel3::boardPitches() const {
    QVariantList out;
    // Other surfaces get an empty list. The cast below gives QVariant one of its own integer types
    // on platforms where std::int64_t is long.
    if (frame_.kind != SurfaceKind3::board) return out;
    for (auto p : notes(in_, false, frame_.surfaceWidth)) out.push_back(qlonglong(p));
    return out;
}

// Fixed plates are chosen before the catalogue is consulted. Track 1 without a studio has no
// guitar source to name and falls through to its catalogue name.
QString InstrumentModel3::nameplate() const {
    const auto t = in_.track;
    if (t == 1) {
        if (auto* s = studio()) return QString::fromUtf8(title(s->song().rig.source, in_.english)).toUpper();
    }
    if (t == 2) return QStringLiteral("ELECTRIC BASS");
    if (t == 3) return QStringLiteral("STUDIO KIT");
    if (t == 6) return QStringLiteral("CONCERT HARP");
    // Guards the index below: a track outside the catalogue has an empty plate.
    if (t < 0 || t >= catalogueSize) return {};
    return QString::fromStdString(en()[std::size_t(t)]).toUpper();
}

QString InstrumentModel3::instrumentName() const {
    const auto t = in_.track;
    if (t < 0 || t >= catalogueSize) return {};
    return QString::fromStdString((in_.english ? en() : cn())[std::size_t(t)]);
}

bool InstrumentModel3::classical() const {
    auto* s = studio();
    return s && s->song().genre == Genre::classical;
}

// ---- The keys canvas -------------------------------------------------------------------------------------

KeyboardCanvas3::KeyboardCanvas3(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void KeyboardCanvas3::setModel(QObject* model) {
    // An object of another type casts to null and is handled as removing the model.
    auto* m = qobject_cast<InstrumentModel3*>(model);
    if (model_ == m) return;
    links_.clear();
    model_ = m;
    if (m) links_.add(connect(m, &InstrumentModel3::changed, this, &KeyboardCanvas3::relayout));
    relayout();
    emit modelChanged();
    // highestHeld() reaches the stage through the model, so a new model can change it without any
    // key moving.
    emit heldChanged();
}

void KeyboardCanvas3::setAreaWidth(double w) {
    if (areaWidth_ == w) return;
    areaWidth_ = w;
    relayout();
    emit modelChanged();
}

void KeyboardCanvas3::setAreaHeight(double h) {
    if (areaHeight_ == h) return;
    areaHeight_ = h;
    relayout();
    emit modelChanged();
}

void KeyboardCanvas3::setSkin(const QString& raw) {
    const auto s = skinOf(raw, skin_);
    if (s == skin_) return;
    skin_ = s;
    // The skin affects only colours and labels inside the zones, so a repaint is enough and the
    // layout stays.
    update();
    emit modelChanged();
}

// Runs on every model change and every change of area. It first follows the current stage, then
// updates layout and hints, and only then announces them, because the accessible keys and the
// identity are built from the new layout.
void KeyboardCanvas3::relayout() {
    if (!model_) return;
    // The host may hand the stage to the model after this canvas was made.
    if (auto* s = model_->studio(); s != heldFrom_) {
        // Without this the previous stage would go on repainting the canvas. For a connection that
        // was never made the call simply returns false.
        disconnect(heldLink_);
        heldFrom_ = s;
        if (s)
            heldLink_ = connect(s, &stage::Studio::heldChanged, this, [this] {
                update();
                emit heldChanged();
            });
        emit heldChanged();
    }
    const auto& in = model_->inputs();
    // Both areas start at 0 until the host sets them, so the layout is given at least 1 by 1.
    layout_ = keyboardLayout(in, std::max(areaWidth_, 1.0), std::max(areaHeight_, 1.0), model_->twoRows());
    hints_ = frame::PerformanceKeys{.track = in.track}.pianoHints(in.computerOctave);
    // An empty map does more than hide the letters: draw() then reserves no badge space on the
    // white keys either.
    if (!layout_.showHints) hints_.clear();
    update();
    // Sent even if the layout is the same, since keyHint, answerMode and keysEnabled share this
    // signal and depend on the practice game.
    emit layoutChanged();
    // The list is replaced only when its content differs, so bindings to it do not rerun on every
    // relayout.
    if (auto keys = makeAccessibleKeys(); keys != accessibleKeys_) {
        accessibleKeys_ = std::move(keys);
        emit accessibleKeysChanged();
    }
    // The first identity is the first display: nothing to cross-fade from.
    if (const auto now = identity(); now != identity_) {
        const bool first = identity_.isEmpty();
        identity_ = now;
        if (!first) emit identityChanged();
    }
}

QVariantList KeyboardCanvas3::pitches() const {
    QVariantList out;
    for (auto p : layout_.pitches) out.push_back(qlonglong(p));
    return out;
}

QVariantList KeyboardCanvas3::zoneCentres() const {
    QVariantList out;
    for (const auto& z : layout_.zones) out.push_back(z.rect.center().x());
    return out;
}

// Joins note name, solfège and computer keys. In English, pitch 61 is spoken as "Do sharp" after
// its note name, and keys "a/k" add ", key a or k".
QString accessibleKeyName(std::int64_t pitch, const std::string& keys, bool english) {
    // Black keys repeat the name of the white key below them; the sharp is added separately in the
    // chosen language.
    static const char* const names[12] = {"Do", "Do", "Re", "Re", "Mi", "Fa", "Fa", "Sol", "Sol", "La", "La", "Si"};
    // C++ remainders keep the sign of the dividend, so 12 is added before the second remainder: -1
    // becomes 11, "Si", instead of an index out of range.
    const auto pc = std::size_t(((pitch % 12) + 12) % 12);
    const bool sharp = quillmar::black(pitch);
    QString solfege = QString::fromLatin1(names[pc]);
    if (sharp) solfege = english ? solfege + QStringLiteral(" sharp") : QStringLiteral("升") + solfege;
    QString out = name(pitch) + QStringLiteral(", ") + solfege;
    if (!keys.empty()) {
        QString letters = QString::fromStdString(keys);
        letters.replace(QLatin1Char('/'), english ? QStringLiteral(" or ") : QStringLiteral(" 或 "));
        out += (english ? QStringLiteral(", key ") : QStringLiteral("，电脑键 ")) + letters;
    }
    return out;
}

QVariantList KeyboardCanvas3::makeAccessibleKeys() const {
    QVariantList out;
    if (!model_ || model_->track() != 0) return out;
    // Asked for afresh, because hints_ is emptied when the letters are not shown, and the spoken
    // names should still contain them.
    const auto all = frame::PerformanceKeys{.track = 0}.pianoHints(model_->computerOctave());
    const bool en = english();
    std::vector<std::size_t> order(layout_.zones.size());
    // Indices are sorted, not the zones, so each entry's "zone" still points into layout_.zones
    // and matches zoneCentres().
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Screen readers read children in order: lowest key first.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return layout_.zones[a].n < layout_.zones[b].n; });
    for (std::size_t i : order) {
        const auto& z = layout_.zones[i];
        const auto hint = all.find(z.n);
        QRectF frame = z.rect;
        // Black keys cover the upper part of a white key, so its frame is the lowest 0.39: a key
        // 200 high starting at y = 0 gets y = 122 and height 78.
        if (!quillmar::black(z.n)) frame = QRectF(z.rect.x(), z.rect.bottom() - 0.39 * z.rect.height(),
                                                  z.rect.width(), 0.39 * z.rect.height());
        out.push_back(QVariantMap{{"zone", int(i)},
                                  {"pitch", int(z.n)},
                                  {"x", frame.x()},
                                  {"y", frame.y()},
                                  {"width", frame.width()},
                                  {"height", frame.height()},
                                  {"name", accessibleKeyName(z.n, hint == all.end() ? std::string() : hint->second, en)}});
    }
    return out;
}

bool KeyboardCanvas3::english() const {
    auto* s = model_ ? model_->studio() : nullptr;
    return s && s->enMode();
}

// True while the game's ending is choosing, and while it is listening as long as the game is not
// done. Without a stage or a game it is false.
bool KeyboardCanvas3::answerMode() const {
    auto* s = model_ ? model_->studio() : nullptr;
    if (!s || !s->practice()) return false;
    const auto& game = *s->practice();
    using Kind = stage::Practice3::Ending::Kind;
    return game.ending.is(Kind::choosing) || (game.ending.is(Kind::listening) && !game.done());
}

// Only a practice playback in progress disables the keys; with no stage or no game they stay
// enabled.
bool KeyboardCanvas3::keysEnabled() const {
    auto* s = model_ ? model_->studio() : nullptr;
    return !(s && s->practice() && s->practice()->playback);
}

QString KeyboardCanvas3::keyHint() const {
    const bool en = english();
    if (answerMode())
        return en ? QStringLiteral("Double-tap to preview. Swipe up or down to choose Play as my answer.")
                  : QStringLiteral("双击试音，上下轻扫选择作为回答。");
    return en ? QStringLiteral("Preview briefly without recording") : QStringLiteral("短暂试音，不录入");
}

void KeyboardCanvas3::preview(int pitch, bool answer) {
    if (auto* s = model_ ? model_->studio() : nullptr) s->previewKey(pitch, answer);
}

// A text that changes when the keyboard takes another form: track, rows, keys per row and focus.
// Track 0 in two rows with perRow 14 and no focus gives "0,1,14,0". The member identity_ only
// remembers the last value relayout() saw.
QString KeyboardCanvas3::identity() const {
    if (!model_) return {};
    return QStringLiteral("%1,%2,%3,%4")
        .arg(model_->track())
        .arg(model_->twoRows() ? 1 : 0)
        .arg(layout_.perRow)
        .arg(model_->focusedKeys() ? 1 : 0);
}

// The practice game's lit key is added to the held notes. A pitch may occur twice and the order is
// free, since draw() only searches the list.
std::vector<std::int64_t> KeyboardCanvas3::pressed() const {
    std::vector<std::int64_t> out;
    auto* s = model_ ? model_->studio() : nullptr;
    if (!s) return out;
    for (const auto& [key, note] : s->held()) out.push_back(note.n);
    if (const auto& p = s->practice())
        if (const auto lit = p->illuminated()) out.push_back(*lit);
    return out;
}

int KeyboardCanvas3::highestHeld() const {
    auto* s = model_ ? model_->studio() : nullptr;
    if (!s) return -1;
    std::int64_t best = -1;
    for (const auto& [key, note] : s->held()) best = std::max(best, note.n);
    return int(best);
}

// followZone() may find nothing to scroll to; QML gets that as -1, as it does without a model.
int KeyboardCanvas3::followIndex() const {
    if (!model_) return -1;
    const auto i = followZone(layout_, model_->track(), model_->computerOctave(), areaWidth_);
    return i ? int(*i) : -1;
}

void KeyboardCanvas3::paint(QPainter* painter) {
    if (!model_) return;
    const bool compact = model_->floatingPedals();
    draw(*painter, layout_, skin_, pressed(), hints_, compact);
}

namespace {

// Draws a pill at the bottom of the label area. With at least 40 of height and no compact labels,
// the pill holds the scale name and the note name stands above it; otherwise the pill holds the
// note name. An area 44 wide and 50 high gives a pill of 40 by 20 with text of 13.6, rounded to 14
// pixels.
void drawScaleKey(QPainter& p, std::int64_t pitch, const QRectF& a, bool compact) {
    if (a.height() < 5) return;
    const bool roomy = !compact && a.height() >= 40;
    const double ph = std::min(a.height(), roomy ? 20.0 : 23.0);
    const double pw = std::min(a.width() - 3, 40.0);
    if (pw <= 0) return;
    const QRectF pill(a.center().x() - pw / 2, a.bottom() - ph, pw, ph);
    QPainterPath path;
    path.addRoundedRect(pill, ph / 2, ph / 2);
    p.fillPath(path, qcolor(frame::CandyScale.hue(pitch)));
    const QColor ink = rgb8(38, 32, 68);
    p.setPen(ink);
    p.setFont(font(std::min({0.68 * ph, 0.47 * pw, 14.0}), QFont::Black));
    const QString text = roomy ? QString::fromUtf8(frame::CandyScale.names[std::size_t(frame::CandyScale.degree(pitch))].data())
                               : name(pitch);
    p.drawText(pill, Qt::AlignCenter, text);
    if (roomy) {
        p.setFont(font(10, QFont::Medium));
        // The text box is 14 high and centred 8 above the pill, and reaches 20 past it on both
        // sides so that narrow pills do not cramp the note name.
        p.drawText(QRectF(pill.left() - 20, pill.top() - 8 - 7, pill.width() + 40, 14), Qt::AlignCenter, name(pitch));
    }
}

}  // namespace

void KeyboardCanvas3::draw(QPainter& p, const KeyboardLayout3& layout, frame::StudioSkin skin,
                           const std::vector<std::int64_t>& pressed, const std::map<std::int64_t, std::string>& hints,
                           bool compactLabels) {
    p.setRenderHint(QPainter::Antialiasing);
    const auto& style = frame::style(skin);
    const bool candy = frame::isCandy(skin);
    const bool classic = skin == frame::StudioSkin::classic;
    const bool anyHints = !hints.empty();
    // Zones are painted in list order and later ones cover earlier ones, so black keys have to
    // follow the white keys they overlap.
    for (const auto& z : layout.zones) {
        const QRectF& r = z.rect;
        if (r.width() <= 0 || r.height() <= 0) continue;
        const bool down = std::find(pressed.begin(), pressed.end(), z.n) != pressed.end();
        const bool isBlack = black(z.n);
        // The inset leaves a gap of 1.2 between neighbouring keys, while the zone itself keeps its
        // full size.
        const QRectF shape = r.adjusted(0.6, 1, -0.6, -1);
        QPainterPath path;
        path.addRoundedRect(shape, 3, 3);
        QLinearGradient g;
        // The order of cases matters: pressed states come first, by skin, then resting black keys.
        // Only skins that are neither classic nor light tint their black keys; white keys at rest
        // look the same in every skin.
        if (down && candy) {
            const auto hue = qcolor(frame::CandyScale.hue(z.n));
            g = fill(r, {hue, rgb8(255, 245, 222), hue});
        } else if (down && classic) {
            g = fill(r, {rgb8(255, 181, 74), rgb8(255, 218, 145)});
        } else if (down) {
            g = fill(r, {qcolor(style.accent), rgb8(218, 251, 239)});
        } else if (isBlack && !classic && !frame::isLight(skin)) {
            g = fill(r, {qcolor(style.base), qcolor(style.surface), qcolor(style.base)});
        } else if (isBlack) {
            g = fill(r, {rgb8(17, 17, 17), rgb8(54, 54, 54), rgb8(24, 24, 24), rgb8(5, 5, 5)});
        } else {
            g = fill(r, {rgb8(156, 156, 156), rgb8(245, 245, 245), rgb8(255, 255, 255), rgb8(223, 223, 223)});
        }
        p.fillPath(path, g);
        const auto hint = hints.find(z.n);
        const double w = r.width();
        const double h = r.height();
        if (!isBlack) {
            const double v = 0.39 * h;
            // Badge height is reserved on all white keys as soon as any hint exists, so note names
            // line up between keys with and without a letter. A key 200 high has v = 78, bh = 18
            // and a label 54 high.
            const double bh = anyHints ? std::clamp((v - 5) / 2, 0.0, 18.0) : 0.0;
            if (bh > 0 && hint != hints.end()) {
                const auto L = double(QString::fromStdString(hint->second).size());
                const double bw = std::min(L < 2 ? 19.0 : 30.0, w - 2);
                if (bw > 0) {
                    const QRectF badge(r.center().x() - bw / 2, r.bottom() - 2 - bh, bw, bh);
                    QPainterPath bp;
                    bp.addRoundedRect(badge, 3, 3);
                    p.fillPath(bp, rgb8(25, 32, 53));
                    p.setPen(Qt::white);
                    // Treats a monospace character as 0.64 of the font size wide. Three characters
                    // in a badge 18 wide give 17 / 1.92, about 8.9, while in one 30 wide the cap
                    // of 13 applies.
                    p.setFont(font(std::min({bh, (bw - 1) / (0.64 * L), 13.0}), QFont::Bold, true));
                    p.drawText(badge, Qt::AlignCenter, QString::fromStdString(hint->second));
                }
            }
            const QRectF label(r.left(), r.bottom() - v + 2, w, std::max(v - bh - 6, 0.0));
            if (candy) {
                // Keys lower than 160 use the compact pill even if the caller did not ask for it.
                drawScaleKey(p, z.n, label, compactLabels || h < 160);
            } else if (label.height() > 0) {
                const double size = std::min({std::max(0.8 * label.height(), 1.0), 0.36 * w, 14.0});
                p.setFont(font(size, QFont::DemiBold));
                p.setPen(qcolor(0x000000, 0.7));
                // In tall labels the text sits 11 above the bottom edge instead of in the middle:
                // with a height of 54 the centre would be 27 above it.
                const double cy = std::max(label.center().y(), label.bottom() - 11);
                p.drawText(QRectF(r.left(), cy - size, w, 2 * size), Qt::AlignCenter, name(z.n));
            }
        } else {
            // Black keys get an outline and a badge in reversed colours, but no note or scale name
            // in any skin.
            p.setPen(QPen(Qt::black, 1.5));
            p.drawPath(path);
            const double bh = std::min(h - 4, 18.0);
            if (hint != hints.end() && bh > 0) {
                const auto L = double(QString::fromStdString(hint->second).size());
                const double bw = std::min(L < 2 ? 19.0 : 30.0, w - 2);
                if (bw > 0) {
                    const QRectF badge(r.center().x() - bw / 2, r.bottom() - 2 - bh, bw, bh);
                    QPainterPath bp;
                    bp.addRoundedRect(badge, 3, 3);
                    p.fillPath(bp, Qt::white);
                    p.setPen(rgb8(25, 32, 53));
                    p.setFont(font(std::min({bh, (bw - 1) / (0.64 * L), 13.0}), QFont::Bold, true));
                    p.drawText(badge, Qt::AlignCenter, QString::fromStdString(hint->second));
                }
            }
        }
    }
}

// ---- The band ----------------------------------------------------------------------------------------------

KeyBand3::KeyBand3(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void KeyBand3::setTrack(int track) {
    if (track_ == track) return;
    track_ = track;
    update();
    emit changed();
}

void KeyBand3::setSkin(const QString& raw) {
    const auto s = skinOf(raw, skin_);
    if (s == skin_) return;
    skin_ = s;
    update();
    emit changed();
}

void KeyBand3::paint(QPainter* painter) { draw(*painter, width(), height(), track_, skin_); }

QString KeyBand3::caption(int track) {
    if (track < 0 || track >= catalogueSize) return {};
    const auto t = std::size_t(track);
    return QString::fromStdString(en()[t]).toUpper() + QStringLiteral("   ·   ") + name(low()[t]) +
           QStringLiteral(" – ") + name(high()[t]);
}

void KeyBand3::draw(QPainter& p, double w, double b, int track, frame::StudioSkin skin) {
    // Candy skins leave the band clear. The size check also keeps the whole-number picture size
    // below from becoming zero.
    if (w <= 1 || b <= 1 || frame::isCandy(skin)) return;
    const QRectF area(0, 0, w, b);
    // These tracks show a picture, looked up by track number and stretched over the band; the
    // others get the gradient, capsules and caption.
    if (track == 0 || track == 5 || track == 6 || track == 7 || track == 9) {
        const QImage picture = frame::artworkOrSymbol(QString::number(track), QSize(int(w), int(b)));
        // The clip and render hint are undone again, because the painter belongs to the caller.
        p.save();
        p.setClipRect(area);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(area, picture);
        p.restore();
        return;
    }
    const bool classic = skin == frame::StudioSkin::classic;
    p.fillRect(area, classic ? fill(area, {qcolor(0x0E0C0A), qcolor(0x473322), qcolor(0x15100D)})
                             : fill(area, {qcolor(0x0C2431), qcolor(0x2A605E), qcolor(0x0C2431)}));
    p.setRenderHint(QPainter::Antialiasing);
    const QColor capsule = qcolor(frame::style(skin).accent, 0.22);
    const double step = w / 65;
    for (int i = 0; i < 65; ++i) {
        // Capsule heights follow a sine wave between 0.2 and 0.85 of the band: i = 0 gives 0.2, i
        // = 4 about 0.84.
        const double ch = b * (std::abs(std::sin(0.36 * i)) * 0.65 + 0.2);
        QPainterPath path;
        // Each capsule is 2 wide and centred in its step: with w = 650 the first spans 4 to 6.
        path.addRoundedRect(QRectF(step * (i + 0.5) - 1, (b - ch) / 2, 2, ch), 1, 1);
        p.fillPath(path, capsule);
    }
    QFont f = font(17, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(f);
    const QString text = caption(track);
    // The shadow goes first, 1.5 lower, so that the white caption lies on top of it.
    p.setPen(QColor(0, 0, 0, int(0.33 * 255)));
    p.drawText(area.translated(0, 1.5), Qt::AlignCenter, text);
    p.setPen(Qt::white);
    p.drawText(area, Qt::AlignCenter, text);
}

// ---- The kit -------------------------------------------------------------------------------------------------

KitCanvas3::KitCanvas3(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void KitCanvas3::setStage(QObject* stage) {
    if (stage_ == stage) return;
    // The connection to the old stage is cut before the new one is stored; an object that is not a
    // Studio leaves the canvas with no connection and no outlined pads.
    disconnect(link_);
    stage_ = stage;
    if (auto* s = qobject_cast<stage::Studio*>(stage)) link_ = connect(s, &stage::Studio::heldChanged, this, [this] { update(); });
    update();
    emit changed();
}

void KitCanvas3::setSkin(const QString& raw) {
    const auto s = skinOf(raw, skin_);
    if (s == skin_) return;
    skin_ = s;
    update();
    emit changed();
}

void KitCanvas3::paint(QPainter* painter) {
    auto& p = *painter;
    // Fits a 2:1 picture into the item at its top left corner: an item of 400 by 150 gives side =
    // 300 and a picture of 300 by 150.
    const double side = std::min(width(), 2 * height());
    // Written as a negation so that a side that is not a number is refused too.
    if (!(side > 1)) return;
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRectF(0, 0, side, side / 2), frame::artworkOrSymbol(QStringLiteral("3"), QSize(int(side), int(side / 2))));
    std::vector<std::int64_t> held;
    if (auto* s = qobject_cast<stage::Studio*>(stage_.data()))
        for (const auto& [key, note] : s->held()) held.push_back(note.n);
    p.setPen(QPen(qcolor(frame::style(skin_).accent), 3));
    // The zones use the same side as the picture, which keeps the rings on the drawn pads. The
    // inset of 1.5 is half the pen width, so a ring stays inside its zone.
    for (const auto& z : strings::kitZones(side, side / 2))
        if (std::find(held.begin(), held.end(), z.n) != held.end()) p.drawEllipse(z.rect.adjusted(1.5, 1.5, -1.5, -1.5));
}

// Property names and types are given as plain strings that the compiler does not check against the
// QML files, so a rename there has to be repeated here.
void registerInstrumentViews() {
    frame::ViewRegistry3::shared().add(QStringLiteral("Instrument"),
                                       QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Instruments/Instrument.qml")),
                                       {{"studio", "QtObject"}, {"computerOctave", "int"}, {"focusedKeys", "bool"},
                                        {"floatingPedals", "bool"}, {"compactStage", "bool"}});
    // The stage's tone dials, which the classic song panel shows on its tone page.
    frame::ViewRegistry3::shared().add(QStringLiteral("Dials"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Instruments/Dials.qml")),
                                       {{"studio", "QtObject"}});
    registerLibraryViews();
}

}  // namespace quillmar::instrument
