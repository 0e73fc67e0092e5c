/*
 * Splits the drum stage between the kit picture and the pad board, then places, names and lights
 * the pads. DrumLayouts::layout only repacks the result of drumLayout for QML. PadBoard3 keeps the
 * zones from padZones: a change of size or an attached surface runs rebuild, which stores them,
 * hands them to the play surface and emits padsChanged. The pads list is computed afresh on each
 * read from those zones and the stage's held notes and language.
 */
#include "instruments/Drums3.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "frame/PerformanceKeys.h"
#include "stage/Studio.h"
#include "strings/PlaySurface.h"

namespace quillmar::instrument {

DrumLayout3 drumLayout(double W, double H) {
    DrumLayout3 out;
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // sizes.
    if (!(W > 0) || !(H > 0)) return out;
    if (H - W / 2 >= 218 && W >= 238) {
        out.kind = DrumLayout3::Kind::stacked;
        // The kit keeps 2 : 1 at full width and the pads get the rest: 600 × 600 gives a 600 × 300
        // kit and 588 × 288 pads.
        out.kit = QSizeF(W, W / 2);
        out.pads = QSizeF(W - 12, std::min(H - W / 2 - 12, 410.0));
    } else if (W - 2 * H >= 275 && H >= 220) {
        out.kind = DrumLayout3::Kind::sideBySide;
        // 1000 × 300 ends here: too low to stack, but 400 remain beside a 600 × 300 kit, so the
        // pads get 384 × 288.
        out.kit = QSizeF(2 * H, H);
        out.pads = QSizeF(std::min(W - 2 * H - 16, 550.0), std::min(H - 12, 560.0));
    } else {
        out.kit = QSizeF(W, H);
    }
    return out;
}

QVariantMap DrumLayouts::layout(double width, double height) {
    const auto l = drumLayout(width, height);
    const char* kind = l.kind == DrumLayout3::Kind::stacked      ? "stacked"
                       : l.kind == DrumLayout3::Kind::sideBySide ? "sideBySide"
                                                                 : "kitOnly";
    return {{"kind", QString::fromLatin1(kind)},
            {"kitWidth", l.kit.width()},
            {"kitHeight", l.kit.height()},
            {"padsWidth", l.pads.width()},
            {"padsHeight", l.pads.height()}};
}

std::vector<strings::Zone> padZones(double w, double h) {
    static constexpr std::array<std::int64_t, 11> order{4, 8, 5, 6, 3, 7, 2, 1, 9, 10, 0};
    std::vector<strings::Zone> out;
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return out;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const double column = double(i % 3);
        const double row = double(i / 3);
        // Drum 0 is last, at index 10, so in column 1 of row 3, and its double width fills the
        // row. On 300 × 400 its cell (100, 300, 200, 100) becomes (103, 303, 194, 94) after the
        // inset.
        const double width = order[i] == 0 ? 2 * w / 3 : w / 3;
        const QRectF r = QRectF(w / 3 * column, h / 4 * row, width, h / 4).adjusted(3, 3, -3, -3);
        out.push_back({.rect = r, .n = order[i]});
    }
    return out;
}

QString drumName(std::int64_t drum, bool english) {
    static const std::array<const char*, 11> zh{"底鼓", "军鼓", "闭镲", "中鼓", "碎镲", "开镲",
                                                "高鼓", "落地鼓", "叮叮镲", "鼓边", "踩镲"};
    static const std::array<const char*, 11> en{"Kick", "Snare", "Hi-hat", "Tom", "Crash", "Open",
                                                "High", "Floor", "Ride", "Rim", "Pedal"};
    if (drum < 0 || drum > 10) return {};
    return QString::fromUtf8((english ? en : zh)[std::size_t(drum)]);
}

PadBoard3::PadBoard3(QQuickItem* parent) : QQuickItem(parent) {}

void PadBoard3::setStage(QObject* stage) {
    if (stage_ == stage) return;
    links_.clear();
    stage_ = stage;
    if (auto* s = qobject_cast<stage::Studio*>(stage)) {
        links_.add(connect(s, &stage::Studio::heldChanged, this, &PadBoard3::padsChanged));
        links_.add(connect(s, &stage::Studio::enModeChanged, this, &PadBoard3::padsChanged));
    }
    emit padsChanged();
}

void PadBoard3::geometryChange(const QRectF& now, const QRectF& old) {
    QQuickItem::geometryChange(now, old);
    // A mere move keeps the zones, which are in the item's own coordinates.
    if (now.size() != old.size()) rebuild();
}

void PadBoard3::attach(QObject* surface) {
    surface_ = surface;
    rebuild();
}

void PadBoard3::rebuild() {
    zones_ = padZones(width(), height());
    // The cast gives null for a destroyed surface or one of another type; the zones still serve
    // pads().
    if (auto* play = qobject_cast<strings::PlaySurface*>(surface_.data())) play->setZones(zones_);
    emit padsChanged();
}

QVariantList PadBoard3::pads() const {
    auto* s = qobject_cast<stage::Studio*>(stage_.data());
    const bool english = s && s->enMode();
    QVariantList out;
    for (const auto& z : zones_) {
        bool lit = false;
        if (s)
            for (const auto& [key, note] : s->held()) lit = lit || note.n == z.n;
        out.push_back(QVariantMap{
            {"x", z.rect.x()},
            {"y", z.rect.y()},
            {"width", z.rect.width()},
            {"height", z.rect.height()},
            {"drum", qlonglong(z.n)},
            {"name", drumName(z.n, english)},
            {"letter", QString(QChar(frame::PerformanceKeys::letters[std::size_t(z.n)])).toUpper()},
            {"lit", lit}});
    }
    return out;
}

}  // namespace quillmar::instrument
