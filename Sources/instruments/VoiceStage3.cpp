#include "instruments/VoiceStage3.h"

#include <QPainter>
#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/Catalogue.h"
#include "stage/Studio.h"

namespace quillmar::instrument {

VoiceStrip3::VoiceStrip3(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void VoiceStrip3::setStage(QObject* stage) {
    if (stage_ == stage) return;
    disconnect(link_);
    stage_ = stage;
    // The take has its own signal, sent after it is replaced: the song's signal comes too early.
    if (auto* s = qobject_cast<stage::Studio*>(stage))
        link_ = connect(s, &stage::Studio::micChanged, this, [this] {
            update();
            emit takeChanged();
        });
    update();
    emit stageChanged();
    emit takeChanged();
}

bool VoiceStrip3::hasTake() const {
    auto* s = qobject_cast<stage::Studio*>(stage_.data());
    return s && !s->mic().empty();
}

void VoiceStrip3::paint(QPainter* painter) {
    auto* s = qobject_cast<stage::Studio*>(stage_.data());
    if (!s) return;
    draw(*painter, width(), height(), s->mic(), color_);
}

void VoiceStrip3::draw(QPainter& p, double width, double height, std::span<const float> levels, QColor color) {
    const auto columns = std::int64_t(std::floor(width));
    if (levels.empty() || columns <= 0 || !(height > 0)) return;
    const auto count = levels.size();
    for (std::int64_t x = 0; x < columns; ++x) {
        const auto i = std::min(count - 1, std::size_t(double(x) / width * double(count)));
        const float level = levels[i];
        const double g = height * (std::isfinite(level) ? std::abs(double(level)) : 0.0);
        p.fillRect(QRectF(double(x), height / 2 - g, 1, 2 * g + 1), color);
    }
}

void VoiceAction3::press() {
    auto* s = qobject_cast<stage::Studio*>(stage_.data());
    if (!s || s->practice()) return;
    if (s->running()) s->stop(true, false);
    else s->voiceRecord();
}

CandyStaff3::CandyStaff3(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void CandyStaff3::setTitle(const QString& t) {
    if (title_ == t) return;
    title_ = t;
    update();
    emit changed();
}

void CandyStaff3::setNote(int n) {
    if (note_ == n) return;
    note_ = n;
    update();
    emit changed();
}

void CandyStaff3::setSkin(const QString& raw) {
    const auto s = frame::parseSkin(raw.toStdString());
    if (!s || *s == skin_) return;
    skin_ = *s;
    update();
    emit changed();
}

QString CandyStaff3::label(const QString& title, int note) {
    return note >= 0 ? QString::fromStdString(pitch(note)) : title;
}

QColor CandyStaff3::labelFill(int note) {
    const auto hue = note >= 0 ? frame::CandyScale.hue(note) : 0xFFF5DEu;
    return QColor(int(hue >> 16 & 0xFF), int(hue >> 8 & 0xFF), int(hue & 0xFF));
}

void CandyStaff3::paint(QPainter* painter) { draw(*painter, width(), height(), title_, note_, skin_); }

void CandyStaff3::draw(QPainter& p, double w, double h, const QString& title, int note, frame::StudioSkin skin) {
    if (!(w > 1 && h > 1)) return;
    p.setRenderHint(QPainter::Antialiasing);
    const auto ribbon = frame::style(skin).ribbon;
    const auto c = [](std::uint32_t v, double a = 1) {
        QColor q(int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF));
        q.setAlphaF(float(a));
        return q;
    };
    QLinearGradient back(0, 0, w, 0);
    back.setColorAt(0, c(ribbon[0], 0.85));
    back.setColorAt(1, c(ribbon[1], 0.85));
    QPainterPath frameShape;
    frameShape.addRoundedRect(QRectF(0, 0, w, h), 10, 10);
    p.fillPath(frameShape, back);
    // Five wavy lines, with a free middle for the label.
    const double top = h * 0.22;
    const double gap = h * 0.56 / 4;
    p.setPen(QPen(c(0x26204A, 0.35), 1.2));
    for (int line = 0; line < 5; ++line) {
        QPainterPath wave;
        const double y = top + gap * line;
        for (double x = 0; x <= w; x += 6) {
            const double yy = y + std::sin(x / 38.0 + line * 0.4) * h * 0.04;
            if (x == 0) wave.moveTo(x, yy);
            else wave.lineTo(x, yy);
        }
        p.drawPath(wave);
    }
    // Scattered notes in the scale's hues, away from the middle.
    for (int i = 0; i < 14; ++i) {
        const double x = w * (0.04 + 0.92 * i / 13.0);
        if (std::abs(x - w / 2) < w * 0.16) continue;
        const double y = top + gap * ((i * 3) % 5) + std::sin(x / 38.0) * h * 0.04;
        p.setPen(Qt::NoPen);
        p.setBrush(c(frame::CandyScale.hues[std::size_t(i % 7)]));
        p.drawEllipse(QPointF(x, y), gap * 0.55, gap * 0.42);
    }
    const QString text = label(title, note);
    QFont f;
    f.setPixelSize(std::max(1, int(h * 0.36)));
    f.setWeight(QFont::Black);
    p.setFont(f);
    const double tw = QFontMetricsF(f).horizontalAdvance(text) + h * 0.6;
    const QRectF pill(w / 2 - tw / 2, h * 0.18, tw, h * 0.64);
    QPainterPath capsule;
    capsule.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.fillPath(capsule, labelFill(note));
    p.setPen(QColor(38, 32, 68));
    p.drawText(pill, Qt::AlignCenter, text);
}

}  // namespace quillmar::instrument
