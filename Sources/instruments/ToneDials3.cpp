/*
 * Holds the tone dials' logic and the painting of a single knob. ToneDials3 reads four values
 * between 0 and 1 for the current track from the stage's song, and changes them by writing a
 * modified song back. A drag is a run of drag calls closed by end, with base_ remembering the
 * value at its start. ToneKnob3 knows nothing of the stage: it repaints when its value or skin
 * changes, and draw depends only on its arguments.
 */
#include "instruments/ToneDials3.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/Catalogue.h"
#include "stage/Studio.h"

namespace quillmar::instrument {

ToneDials3::ToneDials3(QObject* parent) : QObject(parent) {}

QObject* ToneDials3::stage() const { return stage_; }

stage::Studio* ToneDials3::studio() const { return qobject_cast<stage::Studio*>(stage_.data()); }

void ToneDials3::setStage(QObject* stage) {
    if (stage_ == stage) return;
    links_.clear();
    stage_ = stage;
    if (auto* s = studio()) {
        links_.follow(s, {&stage::Studio::songChanged, &stage::Studio::trackChanged,
                          &stage::Studio::enModeChanged}, this, &ToneDials3::changed);
    }
    emit changed();
}

// Starts from the defaults and overwrites what the song stores, so missing or non-finite entries
// keep their default. A stored {0.5, NaN} changes only the first value. The finite test is needed
// because std::clamp lets NaN through.
std::array<double, 4> ToneDials3::tones() const {
    std::array<double, 4> out = Song::defaultTones;
    auto* s = studio();
    if (!s) return out;
    const auto found = s->song().tones.find(s->track());
    if (found == s->song().tones.end()) return out;
    for (std::size_t i = 0; i < 4 && i < found->second.size(); ++i)
        out[i] = std::isfinite(found->second[i]) ? std::clamp(found->second[i], 0.0, 1.0) : out[i];
    return out;
}

QVariantList ToneDials3::values() const {
    QVariantList out;
    for (double v : tones()) out.push_back(v);
    return out;
}

QStringList ToneDials3::labels() const {
    auto* s = studio();
    if (s && s->enMode()) return {QStringLiteral("Gain"), QStringLiteral("Bright"), QStringLiteral("Decay"), QStringLiteral("Space")};
    return {QStringLiteral("音量"), QStringLiteral("亮度"), QStringLiteral("衰减"), QStringLiteral("空间")};
}

QString ToneDials3::title() const {
    auto* s = studio();
    if (!s || s->track() < 0 || s->track() >= catalogueSize) return {};
    return QString::fromStdString((s->enMode() ? en() : cn())[std::size_t(s->track())]);
}

bool ToneDials3::classical() const {
    auto* s = studio();
    return s && s->song().genre == Genre::classical;
}

void ToneDials3::write(const std::array<double, 4>& values) {
    auto* s = studio();
    if (!s) return;
    // The song is edited as a copy and set as a whole. The entry is created if the track had none,
    // and it receives all four values, so defaults that were only implied become stored.
    Song song = s->song();
    song.tones[s->track()] = std::vector<double>(values.begin(), values.end());
    s->setSong(song);
}

// dy is the distance from the start of the drag, not from the last call, since it is added to
// base_. base_ doesn't record its dial, so the index has to stay the same until end is called.
void ToneDials3::drag(int index, double dy) {
    auto* s = studio();
    if (!s || index < 0 || index > 3 || !std::isfinite(dy)) return;
    auto values = tones();
    if (!base_) {
        // Taken once per drag and before the first write, so it holds the tones from before the
        // gesture. Without end, the next drag would take no snapshot and continue from the old
        // base.
        s->snapshot(document::StudioAction3::tone);
        base_ = values[std::size_t(index)];
    }
    // Moving up gives a negative dy and raises the value: from 0.5, −29 gives 0.7, and 145 would
    // give −0.5, which is held at 0.
    values[std::size_t(index)] = std::clamp(*base_ + dy / -145.0, 0.0, 1.0);
    write(values);
}

void ToneDials3::end() { base_.reset(); }

void ToneDials3::reset() {
    auto* s = studio();
    if (!s) return;
    // The snapshot has to precede the write in order to keep the old tones. Only the current track
    // is reset.
    s->snapshot(document::StudioAction3::tone);
    write(Song::defaultTones);
}

// Gives the rounded number without a percent sign: 0.125 becomes "13", since halves round away
// from zero.
QString ToneDials3::percent(double v) { return QString::asprintf("%lld", static_cast<long long>(std::llround(100 * v))); }

ToneKnob3::ToneKnob3(QQuickItem* parent) : QQuickPaintedItem(parent) {}

void ToneKnob3::setValue(double v) {
    if (value_ == v) return;
    value_ = v;
    update();
    emit changed();
}

void ToneKnob3::setSkin(const QString& raw) {
    const auto s = frame::parseSkin(raw.toStdString());
    // An unknown skin name keeps the present skin and causes neither a repaint nor a signal.
    if (!s || *s == skin_) return;
    skin_ = *s;
    update();
    emit changed();
}

void ToneKnob3::paint(QPainter* painter) { draw(*painter, std::min(width(), height()), value_, index_, skin_); }

namespace {
QColor colour(std::uint32_t rgb, double opacity = 1) {
    QColor c(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    c.setAlphaF(float(opacity));
    return c;
}
}  // namespace

void ToneKnob3::draw(QPainter& p, double size, double value, int index, frame::StudioSkin skin) {
    // Written as a negation so that a NaN size returns as well.
    if (!(size > 1)) return;
    const double v = std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0;
    const auto& style = frame::style(skin);
    const bool candy = frame::isCandy(skin);
    const bool classic = skin == frame::StudioSkin::classic;
    const QColor knob = colour(candy ? frame::track(skin, index) : style.accent);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF all(0, 0, size, size);
    p.setPen(Qt::NoPen);
    p.setBrush(classic ? QColor(Qt::black) : colour(style.base));
    p.drawEllipse(all);
    // The arc starts at the lower left (135° clockwise from 3 o'clock) and sweeps 270° for a full value.
    const double line = candy ? 4 : 2;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(knob, line, Qt::SolidLine, Qt::FlatCap));
    // Qt counts arcs in sixteenths of a degree and anticlockwise, hence the factor 16 and the
    // minus signs. A value of 0.5 sweeps −2160, or 135° clockwise, and ends at the top.
    p.drawArc(all.adjusted(3, 3, -3, -3), int(-135 * 16), int(-0.75 * v * 360 * 16));
    const double inset = classic ? 6 : 7;
    const QRectF inner = all.adjusted(inset, inset, -inset, -inset);
    QLinearGradient g(inner.topLeft(), inner.bottomLeft());
    if (classic) {
        g.setColorAt(0, colour(0x656565));
        g.setColorAt(1, colour(0x171717));
    } else {
        g.setColorAt(0, knob);
        QColor faded = knob;
        faded.setAlphaF(0.72f);
        g.setColorAt(1, faded);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(inner);
    // Saved so that the shift and rotation don't stay on the caller's painter.
    p.save();
    p.translate(size / 2, size / 2);
    // The pointer is drawn upright and then turned: 0 gives −135°, 0.5 points straight up and 1
    // gives 135°, so it matches the end of the arc. Its length and distance from the centre are
    // fixed and don't scale with size.
    p.rotate(270 * v - 135);
    QPainterPath pointer;
    pointer.addRoundedRect(QRectF(-1, -13 - 6.5, 2, 13), 1, 1);
    p.fillPath(pointer, !classic && !frame::isLight(skin) ? colour(style.base) : QColor(Qt::white));
    p.restore();
}

}  // namespace quillmar::instrument
