/*
 * Paints the blueprint from back to front: background, two grids, the cables, then the loose line
 * of a connection in progress. Node ports arrive from the editor in item pixels with pan and zoom
 * applied, so the painter itself is not transformed. A repaint follows the editor's changed signal
 * or a new skin or colour.
 */
#include "rigs/BlueprintCanvas3.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "frame/StudioSkin.h"

namespace quillmar::rigs {

namespace {

QColor rgb(std::uint32_t c) { return QColor::fromRgb((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

QColor alpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(a));
    return c;
}

}  // namespace

BlueprintCanvas3::BlueprintCanvas3(QQuickItem* parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void BlueprintCanvas3::setEditor(BlueprintEditor3* state) {
    if (state_ == state) return;
    // Drop the old link first, or the previous editor would go on triggering repaints of a canvas
    // that no longer shows it.
    disconnect(connection_);
    state_ = state;
    if (state_) connection_ = connect(state_, &BlueprintEditor3::changed, this, [this] { update(); });
    emit editorChanged();
    update();
}

void BlueprintCanvas3::setSkin(const QString& skin) {
    if (skin_ == skin) return;
    skin_ = skin;
    emit skinChanged();
    update();
}
void BlueprintCanvas3::setBase(const QColor& c) {
    if (base_ == c) return;
    base_ = c;
    emit skinChanged();
    update();
}
void BlueprintCanvas3::setAccent(const QColor& c) {
    if (accent_ == c) return;
    accent_ = c;
    emit skinChanged();
    update();
}

void BlueprintCanvas3::paint(QPainter* painter) {
    // An unknown skin name falls back to candy instead of failing the paint.
    const auto skin = frame::parseSkin(skin_.toStdString()).value_or(frame::StudioSkin::candy);
    const bool light = frame::isLight(skin);
    const double w = width(), h = height();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->fillRect(QRectF(0, 0, w, h), skin == frame::StudioSkin::classic ? QColor(0x10, 0x16, 0x1D) : base_);
    if (!state_) return;
    const QColor ink = light ? QColor(0x20, 0x27, 0x39) : QColor(Qt::white);
    const double opacity = light ? 0.08 : 0.04;
    const double zoom = state_->zoom();
    const double step = gridStep(zoom);
    // The minor grid comes first, then one five times as wide and 1.65 times as opaque. At zoom 1
    // the steps are 22 and 110 pixels.
    for (const auto& [d, o] : {std::pair{step, opacity}, std::pair{step * 5, opacity * 1.65}}) {
        QPainterPath grid;
        // fmod keeps the sign of the pan, so the lines move with the camera in both directions:
        // with a step of 22, a pan of 30 starts at 8 and a pan of -30 starts at -8.
        for (double x = std::fmod(state_->panX(), d); x < w; x += d) {
            grid.moveTo(x, 0);
            grid.lineTo(x, h);
        }
        for (double y = std::fmod(state_->panY(), d); y < h; y += d) {
            grid.moveTo(0, y);
            grid.lineTo(w, y);
        }
        painter->strokePath(grid, QPen(alpha(ink, o), 1));
    }
    if (state_->pedalCount() < 0) return;
    const QColor from = rgb(mint(skin)), to = rgb(receive(skin));
    const QColor halo = alpha(Qt::black, light ? 0.08 : 0.75);
    for (const Cable& c : cables(state_->rig())) {
        const QPointF a = state_->port({c.from, true}), b = state_->port({c.to, false});
        const QPainterPath path = cablePath(a, b, zoom);
        const bool selected = state_->edge() && *state_->edge() == c;
        // The wide underlay goes down before the coloured line, which would otherwise be covered
        // by it.
        painter->strokePath(path, QPen(selected ? alpha(accent_, 0.36) : halo, selected ? 10 : 6, Qt::SolidLine, Qt::RoundCap));
        QLinearGradient gradient(a, b);
        if (selected) {
            gradient.setColorAt(0, accent_);
            gradient.setColorAt(0.5, ink);
            gradient.setColorAt(1, accent_);
        } else {
            gradient.setColorAt(0, from);
            gradient.setColorAt(1, to);
        }
        // The dash lengths are divided by this so that a muted cable has 5 pixel dashes and 6
        // pixel gaps at either width: 2.5 gives 2 and 2.4, 4 gives 1.25 and 1.5.
        const double width = selected ? 4 : 2.5;
        QPen pen(QBrush(gradient), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        // Dash lengths count in pen widths.
        if (c.mute) pen.setDashPattern({5 / width, 6 / width});
        painter->strokePath(path, pen);
    }
    if (const auto& picked = state_->pickedJack(); picked && state_->lineEnd()) {
        const QPointF p = state_->port(*picked), end = *state_->lineEnd();
        // cablePath() leaves its first point to the right and enters its second from the left, so
        // a line pulled from a receiving jack must run from the loose end to the jack.
        const QPainterPath path = picked->send ? cablePath(p, end, zoom) : cablePath(end, p, zoom);
        QPen pen(accent_, 3, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setDashPattern({7.0 / 3, 4.0 / 3});
        painter->strokePath(path, pen);
    }
}

}  // namespace quillmar::rigs
