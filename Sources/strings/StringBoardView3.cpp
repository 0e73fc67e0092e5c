/*
 * Builds the plucked-string board from three stacked items and paints the strum body.
 * StringBoardLayers3 picks a harp or zither from the stage's track, lays it out for its size and
 * pitches, and gives the resulting zones and wires to the resonator, the string layer and the play
 * surface. Changes of size, stage, track, pitches or skin lead to rebuild, which keeps the picture
 * and the input on the same geometry. relabel lists the zones as named elements, and activate
 * plucks one by its index. StrumBodyCanvas3 is independent and draws from its own size and bass
 * flag.
 */
#include "strings/StringBoardView3.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

#include "core/Catalogue.h"
#include "frame/StudioLanguage.h"
#include "frame/ViewRegistry3.h"
#include "strings/Paint3.h"
#include "strings/PlaySurface.h"
#include "strings/StageStrings3.h"
#include "strings/StringLayer3.h"
#include "strings/StringStage3.h"

namespace quillmar::strings {

// Track 6 is the harp; any other track gets the zither, told whether it is the guqin.
PluckedBoard3 pluckedBoard(std::int64_t track, QSizeF size, const std::vector<std::int64_t>& pitches) {
    if (track == 6) return ConcertHarp3(size, pitches);
    return ZitherBoard3(size, track == guqinIndex3, pitches);
}

// The reference points into the board, so it lasts only until that board is destroyed or replaced.
const std::vector<Zone>& zonesOf(const PluckedBoard3& board) {
    return std::visit([](const auto& b) -> const std::vector<Zone>& { return b.zones; }, board);
}

const std::vector<StringWire3>& wiresOf(const PluckedBoard3& board) {
    return std::visit([](const auto& b) -> const std::vector<StringWire3>& { return b.wires; }, board);
}

// ---- Resonator ------------------------------------------------------------------------------------------

Resonator3::Resonator3(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // Presses are left to the play surface.
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(true);
}

void Resonator3::setInputs(PluckedBoard3 board, frame::StudioSkin skin, bool english) {
    // Wires and the zither's other fields follow from the size and zones, so they need no comparing.
    const bool same = board_ && painted_ == size() && skin_ == skin && english_ == english &&
                      zonesOf(*board_) == zonesOf(board);
    // Stored after the comparison, which needs the old board, and stored even when nothing
    // differs; just the repaint is saved. The item must already have its new size, because size()
    // is part of that comparison.
    board_ = std::move(board);
    skin_ = skin;
    english_ = english;
    if (!same) {
        painted_ = size();
        update();
    }
}

void Resonator3::paint(QPainter* painter) {
    // Counted before the board check, so a paint without a board counts too.
    ++paints_;
    if (!board_) return;
    std::visit([&](const auto& b) { b.draw(*painter, skin_); }, *board_);
}

// ---- The layers -----------------------------------------------------------------------------------------

StringBoardLayers3::StringBoardLayers3(QQuickItem* parent)
    : QQuickItem(parent), resonator_(new Resonator3(this)), layer_(new StringLayer3(this)) {
    setFlag(ItemHasContents, false);
    // Must come before any rebuild, which sizes the surface and gives it zones without checking
    // for null.
    freshSurface();
    connect(this, &QQuickItem::widthChanged, this, &StringBoardLayers3::rebuild);
    connect(this, &QQuickItem::heightChanged, this, &StringBoardLayers3::rebuild);
    // The zither's words and the elements' names follow the interface language.
    connect(&frame::StudioLanguage::shared(), &frame::StudioLanguage::englishChanged, this, [this] {
        if (resonator_) resonator_->update();
        relabel();
    });
}

StringStage3* StringBoardLayers3::target() const { return dynamic_cast<StringStage3*>(stageObject_.data()); }

void StringBoardLayers3::freshSurface() {
    // A new surface has a new token and no contacts: a track change starts a fresh board.
    delete surface_;
    // Deleting the old surface first lifts its contacts and detaches its token from the stage. The
    // new one is added as the last child, which puts it above the resonator and the string layer.
    surface_ = new PlaySurface(this);
    surface_->setSize(size());
    surface_->setStage(stageObject_);
}

void StringBoardLayers3::setStage(QObject* stage) {
    if (stage == stageObject_) return;
    for (auto& link : links_) disconnect(link);
    links_.clear();
    stageObject_ = stage;
    if (stage) {
        // The stage publishes these as Qt signals; other stage-like objects may lack them.
        for (const char* name : {"trackChanged()", "enModeChanged()"}) {
            // Looked up by name at run time because the stage is known here just as a QObject; a
            // signal it lacks gives -1 and is skipped.
            const int index = stage->metaObject()->indexOfSignal(name);
            if (index < 0) continue;
            links_.push_back(connect(stage, stage->metaObject()->method(index), this,
                                     metaObject()->method(metaObject()->indexOfSlot("stageMoved()"))));
        }
    }
    // Makes the rebuild below treat the track as new, not as changed, so the surface keeps its
    // token and is not created a second time. setStage on the surface already moves it from the
    // old stage to the new.
    builtTrack_.reset();
    surface_->setStage(stage);
    auto* strings = target();
    // The layer reads the motion inside the stage's string state, which the stage owns; an object
    // that is no StringStage3 leaves it with none.
    layer_->setMotion(strings ? &strings->stageStrings().motion() : nullptr);
    // Looks the stage up again at each call, so the clock falls back to the shared media time once
    // the stage is gone.
    if (strings) layer_->setClock([this] {
        auto* s = target();
        return s ? s->mediaTime() : frame::mediaTime();
    });
    emit stageChanged();
    rebuild();
}

QVariantList StringBoardLayers3::pitches() const {
    QVariantList out;
    for (auto p : pitches_) out.push_back(QVariant::fromValue(qlonglong(p)));
    return out;
}

void StringBoardLayers3::setPitches(const QVariantList& list) {
    std::vector<std::int64_t> pitches;
    for (const auto& v : list) pitches.push_back(v.toLongLong());
    if (pitches == pitches_) return;
    pitches_ = std::move(pitches);
    emit pitchesChanged();
    rebuild();
}

void StringBoardLayers3::setSkin(const QString& raw) {
    // A name that parseSkin rejects counts as the default skin, and if that is already set nothing
    // is emitted or rebuilt.
    const auto skin = frame::parseSkin(raw.toStdString()).value_or(frame::defaultSkin);
    if (skin == skin_) return;
    skin_ = skin;
    emit skinChanged();
    rebuild();
}

void StringBoardLayers3::setReduced(bool reduced) {
    if (reduced == reduced_) return;
    reduced_ = reduced;
    layer_->setReduced(reduced);
    emit reducedChanged();
}

void StringBoardLayers3::rebuild() {
    auto* stage = target();
    // Without a stage the board is still laid out, as the zither of track 7.
    const int track = stage ? stage->track() : 7;
    // A changed track gets a new surface, so contacts and token of the old board do not carry
    // over. The first build after setStage has no earlier track and keeps the surface it has.
    if (builtTrack_ && *builtTrack_ != track) freshSurface();
    builtTrack_ = track;
    const QSizeF area(std::max(width(), 0.0), std::max(height(), 0.0));
    board_ = pluckedBoard(track, area, pitches_);
    for (QQuickItem* item : {static_cast<QQuickItem*>(resonator_), static_cast<QQuickItem*>(layer_),
                             static_cast<QQuickItem*>(surface_)}) {
        // Sizes go first, since setInputs compares and records the resonator's size.
        item->setSize(area);
    }
    resonator_->setInputs(*board_, skin_, stage && stage->enMode());
    layer_->setWires(wiresOf(*board_));
    // Wires before zones: setWires stores its list and setZones then attaches both to the stage,
    // so the other order would bind the old wires.
    surface_->setWires(wiresOf(*board_));
    surface_->setZones(zonesOf(*board_));
    relabel();
}

// Rebuilds the list in zone order, which activate relies on for its index. The signal goes out
// only when the list differs, so a rebuild that alters nothing here does not disturb its users.
void StringBoardLayers3::relabel() {
    QVariantList elements;
    if (board_) {
        const bool english = frame::StudioLanguage::shared().english();
        for (const Zone& zone : zonesOf(*board_)) {
            // Wires count from 0 and the spoken numbers from 1; a zone without a wire is named as
            // string 1.
            const qlonglong k = zone.wire ? *zone.wire + 1 : 1;
            const QString number = english ? QStringLiteral("String %1").arg(k) : QStringLiteral("第 %1 弦").arg(k);
            QVariantMap element;
            element[QStringLiteral("x")] = zone.rect.x();
            element[QStringLiteral("y")] = zone.rect.y();
            element[QStringLiteral("width")] = zone.rect.width();
            element[QStringLiteral("height")] = zone.rect.height();
            // A zone with a negative n has no pitch name, so its label starts with the separator.
            element[QStringLiteral("label")] =
                QString::fromStdString(zone.n >= 0 ? pitch(zone.n) : std::string()) + QStringLiteral(" · ") + number;
            elements.push_back(element);
        }
    }
    if (elements == elements_) return;
    elements_ = elements;
    emit elementsChanged();
}

void StringBoardLayers3::activate(int index) {
    auto* stage = target();
    // The index may come from an older list, so it is checked against the present zones.
    if (!stage || !board_ || index < 0 || std::size_t(index) >= zonesOf(*board_).size()) return;
    const Zone zone = zonesOf(*board_)[std::size_t(index)];
    // Ids no pointer uses; released at once, so they never hold a note.
    const std::int64_t id = -10000 - index;
    // Index 3 gives the id -10003. Releasing it first ends anything that id might still hold
    // before the new pluck.
    stage->release(id);
    if (!zone.wire) return;
    const auto& wires = wiresOf(*board_);
    // The same match as for a drag: the wire's id, and full length exactly when the zone is a
    // brush zone.
    const auto wire = std::find_if(wires.begin(), wires.end(), [&](const StringWire3& w) {
        return w.id == *zone.wire && w.fullLength == zone.brush;
    });
    if (wire == wires.end()) return;
    // The pluck a mouse press at the zone's centre makes.
    StringPick3 pick = pickAt(*wire, zone, zone.rect.center(), QPointF(0, 0), 1);
    pick.wire = *zone.wire;
    // The pick was made without motion, so its force is 0.62 and its direction 1.
    stage->pickString(id, zone, pick);
    stage->release(id);
}

// setStage finds this slot by its text signature, so a new name or parameter here needs the same
// change there.
void StringBoardLayers3::stageMoved() { rebuild(); }

int StringBoardLayers3::resonatorPaints() const { return resonator_->paints(); }

// ---- The strum body -------------------------------------------------------------------------------------

StrumBodyCanvas3::StrumBodyCanvas3(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAcceptedMouseButtons(Qt::NoButton);
    setAntialiasing(true);
}

void StrumBodyCanvas3::setBass(bool bass) {
    if (bass == bass_) return;
    bass_ = bass;
    emit bassChanged();
    update();
}

void StrumBodyCanvas3::paint(QPainter* painter) {
    painter->save();
    // draw lets some plates reach past the top and bottom, so the clip has to be in place before
    // it runs.
    painter->setClipRect(QRectF(0, 0, width(), height()));
    draw(*painter, width(), height(), bass_);
    painter->restore();
}

void StrumBodyCanvas3::draw(QPainter& p, double w, double h, bool bass) {
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(w > 0) || !(h > 0)) return;
    p.setRenderHint(QPainter::Antialiasing);
    // Bands run across the width: each plate's gradient goes from its top-left to its top-right corner.
    const auto plate = [&](QRectF r, std::initializer_list<std::uint32_t> colors, double radius) {
        p.fillPath(rounded(r, radius), through(colors, r.topLeft(), r.topRight()));
    };
    const std::initializer_list<std::uint32_t> fret{0x484243, 0xFCEAD4, 0x968777, 0x504744, 0xFFF4CD, 0x504744};
    const std::initializer_list<std::uint32_t> board{0x241914, 0x3E2B23, 0x1C100C};
    if (bass) plate(QRectF(0, 0, w, h), {0x042424, 0x0E6164, 0x16817F, 0x063433}, 0);
    else plate(QRectF(0, 0, w, h), {0x653215, 0xB46727, 0xEFBA67, 0xD2924A, 0x7C3C1C}, 0);
    // The waviness comes from the line's index and not from random numbers, so each repaint gives
    // the same grain. Every third line is darker.
    for (int i = 0; i < 80; ++i) {
        const double y = h * i / 80;
        QPainterPath grain(QPointF(0, y));
        grain.quadTo(QPointF(0.52 * w, y - 3 * std::cos(1.4 * i)), QPointF(w, y + 2 * std::sin(double(i))));
        stroke(p, grain, rgba(0, 0, 0, i % 3 == 0 ? 0.09 : 0.042), 0.68);
    }
    plate(QRectF(0, 0, 0.34 * w, h), board, 0);
    // Seven bars, the last at 0.33 of the width, which keeps them on the board that covers the
    // first 0.34. Later plates paint over earlier ones, so the bars follow the board.
    for (int k = 0; k <= 6; ++k) plate(QRectF(0.055 * w * k, 0, 3, h), fret, 0);
    const int strings = bass ? 4 : 6;
    // Height of one string's lane, with the string at its middle: a height of 120 and six strings
    // give 20, so the first lies at 10.
    const double s = h / strings;
    if (bass) {
        for (double f : {0.48, 0.68}) {
            // Reaches 4 points past both edges, so the clip in paint cuts off most of the rounded
            // corners.
            plate(QRectF(w * f - 0.043 * w, -4, 0.086 * w, h + 8), {0x070707, 0x333335, 0x131315, 0x050505}, 5);
            const double r = std::min(0.17 * s, 4.0);
            for (int k = 0; k < strings; ++k) {
                for (double x : {w * (f - 0.019), w * (f + 0.019)})
                    p.fillPath(circle(QPointF(x, s * (k + 0.5)), r), QColor(188, 181, 167));
            }
        }
    } else {
        // The diameter follows the height but stays between 0.32 and 0.445 of the width. At a
        // width of 1000, heights of 200, 300 and 500 give 320, 372 and 445.
        const double D = std::min(std::max(1.24 * h, 0.32 * w), 0.445 * w);
        const QPointF c(0.523 * w, h / 2);
        const std::pair<double, QColor> rings[] = {
            {1, QColor(41, 23, 18)},     {0.98, QColor(249, 222, 163)}, {0.96, QColor(99, 40, 9)},
            {0.92, QColor(40, 17, 9)},   {0.89, QColor(237, 202, 136)}, {0.86, QColor(70, 23, 7)},
            {0.83, QColor(18, 10, 7)}};
        // Full discs from the largest to the smallest; each covers the middle of the one before
        // and leaves a ring of it, so the order of the list matters.
        for (const auto& [share, color] : rings) p.fillPath(circle(c, share * D / 2), color);
    }
    // The 6 points beyond each edge equal the corner radius, so paint's clip removes the rounding
    // and the plate runs straight from top to bottom.
    if (bass) plate(QRectF(0.795 * w, -6, 0.131 * w, h + 12), fret, 6);
    else plate(QRectF(0.795 * w, -6, 0.131 * w, h + 12), board, 6);
    if (bass) plate(QRectF(0.828 * w, 0, std::max(0.009 * w, 2.0), h), fret, 0);
    else plate(QRectF(0.828 * w, 0, std::max(0.009 * w, 2.0), h), {0x99856A, 0xFFEFCD}, 0);
    for (int k = 0; k < strings; ++k) {
        const double y = s * (k + 0.5);
        // Grows with the lane up to 6 points: a lane of 20 gives 5.8 and one of 30 gives 6. The
        // black disc at 0.62 of it leaves a light rim.
        const double I = std::min(0.29 * s, 6.0);
        p.fillPath(circle(QPointF(0.88 * w, y), I), QColor(246, 218, 173));
        p.fillPath(circle(QPointF(0.88 * w, y), 0.62 * I), QColor(0, 0, 0));
    }
}

// Fills the shared registry, so it has to run before either view is looked up by its name there.
void registerStringViews() {
    auto& registry = frame::ViewRegistry3::shared();
    registry.add(QStringLiteral("StringBoardView3"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Strings/StringBoardView3.qml")),
                 {{"stage", "QtObject"}, {"pitches", "var"}});
    registry.add(QStringLiteral("StrumBody3"), QUrl(QStringLiteral("qrc:/qt/qml/Quillmar/Strings/StrumBody3.qml")));
}

}  // namespace quillmar::strings
