/*
 * Draws a strip of recorded levels and a decorated candy banner, and turns a button press into
 * starting or stopping a recording. The strip and the button hold a stage object and cast it to
 * Studio at each use, so a missing or foreign object leads to no drawing and no action. The strip
 * also listens for the stage's mic signal, which triggers a repaint. The banner needs no stage:
 * its setters store a changed value, schedule a repaint and signal, and painting passes the stored
 * state to a static draw.
 */
#include "instruments/VoiceStage3.h"

#include "frame/CandyBuddy.h"

#include <QPainter>
#include <QFontMetricsF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/Catalogue.h"
#include "stage/Studio.h"

namespace quillmar::instrument {

VoiceStrip3::VoiceStrip3(QQuickItem* parent) : QQuickPaintedItem(parent) {}

// The old link is cut first, so a former stage can no longer trigger repaints here. An object that
// is not a Studio is still stored, but gets no link and reports no take.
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
    // hasTake() depends on the stage as well as on the take, so a new stage announces both.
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
        // Picks one level per column without averaging: at width 200 with 1000 levels, column 50
        // reads level 250. The min keeps rounding from stepping past the last level.
        const auto i = std::min(count - 1, std::size_t(double(x) / width * double(count)));
        const float level = levels[i];
        const double g = height * (std::isfinite(level) ? std::abs(double(level)) : 0.0);
        p.fillRect(QRectF(double(x), height / 2 - g, 1, 2 * g + 1), color);
    }
}

void VoiceAction3::press() {
    auto* s = qobject_cast<stage::Studio*>(stage_.data());
    // Practice is tested before running, so a press during practice does not stop the transport
    // either.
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
    // An unknown skin name is ignored and the current skin stays.
    if (!s || *s == skin_) return;
    skin_ = *s;
    update();
    emit changed();
}

QString CandyStaff3::label(const QString& title, int note) {
    return note >= 0 ? QString::fromStdString(pitch(note)) : title;
}

QColor CandyStaff3::labelFill(int note) {
    const auto hue = note >= 0 ? frame::CandyScale.hue(note) : 0xFFF9EAu;
    return QColor(int(hue >> 16 & 0xFF), int(hue >> 8 & 0xFF), int(hue & 0xFF));
}

void CandyStaff3::paint(QPainter* painter) { draw(*painter, width(), height(), title_, note_, skin_); }

void CandyStaff3::draw(QPainter& p, double w, double h, const QString& title, int note, frame::StudioSkin skin) {
    if (!(w > 1 && h > 1)) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const auto c = [](std::uint32_t v, double a = 1) {
        QColor q(int(v >> 16 & 0xFF), int(v >> 8 & 0xFF), int(v & 0xFF));
        q.setAlphaF(float(a));
        return q;
    };
    // The sweet skins each tint the banner; the plain candy skin and every other skin take the purple.
    std::uint32_t top = 0x615299, bottom = 0x443D7A;
    if (skin == frame::StudioSkin::candyPink) top = 0xAD4B7D, bottom = 0x81375F;
    else if (skin == frame::StudioSkin::candyBlue) top = 0x386FAA, bottom = 0x265088;
    else if (skin == frame::StudioSkin::candyGreen) top = 0x298369, bottom = 0x1B604E;
    QLinearGradient back(0, 0, 0, h);
    back.setColorAt(0, c(top));
    back.setColorAt(1, c(bottom));
    p.fillRect(QRectF(0, 0, w, h), back);

    const double f = std::min(0.15 * w, 0.94 * h);
    const double period = std::max(6 * h, 180.0);
    const auto wave = [&](double x) { return h * (0.54 + 0.11 * std::sin(2 * M_PI * x / period)); };

    p.setPen(QPen(c(0xFFFFFF, 0.24), 1));
    p.setBrush(Qt::NoBrush);
    for (int k = -2; k <= 2; ++k) {
        QPainterPath line;
        // Running to w + 4 puts the last point at or beyond the right edge, so the line has no gap
        // there.
        for (double x = 0; x <= w + 4; x += 4) {
            const double y = 0.1 * h * k + wave(x);
            if (x == 0) line.moveTo(x, y);
            else line.lineTo(x, y);
        }
        p.drawPath(line);
    }

    // Decorative notes walk up the scale, leaving the middle free for the label.
    static constexpr int classes[] = {0, 2, 4, 5, 7, 9, 11};
    // Counted in staff line gaps, positive downwards; paired by index with `classes`, which only
    // picks the hue.
    static constexpr int offsets[] = {1, 2, 0, -1, 1, 0, -2};
    const double spacing = std::max(0.95 * h, 40.0);
    const auto count = static_cast<int>(std::floor(w / spacing));
    const double o = std::min(0.15 * h, 10.0);
    p.setPen(Qt::NoPen);
    for (int j = 0; j < count; ++j) {
        const double x = spacing * (j + 0.5);
        // Skipped notes still use up their index. At 400 by 40 the spacing is 40 and the margin
        // 99.6, so the notes at 140 to 260 drop out and 300 takes up again with index 7.
        if (std::abs(x - w / 2) < std::min(f + 62, 0.45 * w)) continue;
        const double y = wave(x) + 0.1 * h * offsets[j % 7];
        p.setBrush(labelFill(classes[j % 7]));
        p.drawEllipse(QRectF(x - 0.7 * o, y - 0.5 * o, 1.4 * o, o));
        p.drawRect(QRectF(x + 0.45 * o, y - 2.2 * o, 0.25 * o, 2.2 * o));
    }

    // Mascot, label, mascot, centred and no wider than 0.88 of the banner.
    const QString text = label(title, note);
    QFont font(QStringLiteral("Noto Sans"));
    font.setPixelSize(std::max(1, int(std::min(0.36 * h, 19.0))));
    font.setWeight(QFont::ExtraBold);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(text);
    double labelWidth = std::max(textWidth + 30, std::min(0.45 * w, 108.0));
    // The cap wins over the minimum width, and the inner max keeps a very narrow banner from
    // giving a negative width.
    labelWidth = std::min(labelWidth, std::max(0.0, 0.88 * w - 2 * f - 8));
    const double labelHeight = 0.58 * h;
    const double total = 2 * f + 8 + labelWidth;
    const double left = (w - total) / 2;
    // Rotates about the centre of the mascot's own square, so the tilt does not shift its place in
    // the row.
    const auto buddy = [&](double x, int kind, double degrees) {
        p.save();
        p.translate(x + f / 2, h / 2);
        p.rotate(degrees);
        p.translate(-f / 2, -f / 2);
        frame::drawCandyBuddy(p, f, f, kind);
        p.restore();
    };
    buddy(left, 1, -9);
    const QRectF pill(left + f + 4, (h - labelHeight) / 2, labelWidth, labelHeight);
    QPainterPath capsule;
    capsule.addRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    p.fillPath(capsule, labelFill(note));
    p.setFont(font);
    p.setPen(c(0x392944));
    // The 15 on each side match the 30 added to the text width above; a label cut by the cap is
    // elided.
    p.drawText(pill.adjusted(15, 0, -15, 0), Qt::AlignCenter,
               QFontMetricsF(font).elidedText(text, Qt::ElideRight, std::max(0.0, pill.width() - 30)));
    buddy(left + f + 4 + labelWidth + 4, 2, 9);
    p.restore();
}

}  // namespace quillmar::instrument
