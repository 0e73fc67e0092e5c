/*
 * Holds the geometry and physics of a plucked string as four standing-wave modes. A pluck position
 * gives the mode amplitudes through profile(), frame() decays them to one instant, and
 * travelLimits() bounds how far each wire may be drawn from rest. The results depend only on the
 * arguments and the voice's fields, so the same time always gives the same shape.
 */
#include "strings/StringWire3.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillmar::strings {

namespace {
constexpr double pi = std::numbers::pi;
// Higher modes lose energy faster.
constexpr Modes3 rateMultipliers{1, 1.36, 1.96, 2.8};

double cross(QPointF d, QPointF e) { return d.x() * e.y() - d.y() * e.x(); }
double length(QPointF d) { return std::hypot(d.x(), d.y()); }
}  // namespace

const std::array<Modes3, 47>& StringWire3::samples() {
    static const std::array<Modes3, 47> table = [] {
        std::array<Modes3, 47> t{};
        for (int j = 1; j <= 47; ++j) {
            const double u = double(j) / 48;
            for (int k = 0; k < 4; ++k) t[std::size_t(j - 1)][std::size_t(k)] = std::sin(double(k + 1) * pi * u);
        }
        return t;
    }();
    return table;
}

std::vector<double> StringWire3::travelLimits(const std::vector<StringWire3>& wires) {
    std::vector<double> limits;
    limits.reserve(wires.size());
    for (const auto& w : wires) limits.push_back(w.width / 2 + 7);
    std::optional<std::size_t> lastFull, lastOther;
    for (std::size_t i = 0; i < wires.size(); ++i) {
        const StringWire3& wire = wires[i];
        auto& last = wire.fullLength ? lastFull : lastOther;
        const QPointF d = wire.b - wire.a;
        const double len = length(d);
        // Only the previous wire of the same kind is compared, so the list must run in board
        // order. Two wires of one string never limit each other.
        if (last && wires[*last].id != wire.id && len > 0) {
            const StringWire3& prev = wires[*last];
            const QPointF e = prev.b - prev.a;
            if (std::abs(cross(d, e)) < 0.001 * len) {
                const double gap = std::abs(cross(d, prev.a - wire.a)) / len;
                // With a gap of 10 and two wires 2 wide, the limit is min(8 × 0.48, 10 × 0.4) =
                // 3.84, so both can swing towards each other without touching.
                const double allowed = std::min(std::max(gap - (wire.width + prev.width) / 2, 0.0) * 0.48, gap * 0.4);
                limits[i] = std::min(limits[i], allowed);
                limits[*last] = std::min(limits[*last], allowed);
            }
        }
        last = i;
    }
    return limits;
}

double StringVoice3::end() const {
    const double natural = naturalEnd();
    return damped ? std::min(*damped + fadeTime, natural) : natural;
}

std::optional<StringFrame3> StringVoice3::frame(double at, bool fullLength) const {
    const double stop = end();
    if (!std::isfinite(at) || at < began || at >= stop) return std::nullopt;
    const double t = at - began;
    const Modes3& modes = fullLength ? open : stopped;
    double fade = std::min((stop - at) / fadeTime, 1.0);
    // This smooths the last 0.095 s: the factor is 1 before it, 0.5 halfway through and reaches 0
    // at the end, with no visible jump.
    fade = fade * fade * (3 - 2 * fade);
    StringFrame3 frame;
    for (std::size_t k = 0; k < 4; ++k) {
        const double r = loss * rateMultipliers[k];
        const double kw = double(k + 1) * frequency;
        // The sine term starts each mode at rest in its plucked shape.
        const double phase = kw > 0 ? std::cos(kw * t) + r / kw * std::sin(kw * t) : 1.0;
        frame.modes[k] = std::exp(-r * t) * fade * phase * modes[k];
    }
    frame.level = amplitude * std::exp(-loss * t) * fade;
    frame.offset = fullLength ? 0 : start;
    return frame;
}

Modes3 StringVoice3::profile(double p) {
    // Keeps the pluck off the ends, where all modes vanish and the sum below would be zero. The
    // comparison also sends NaN to the lower bound.
    const double theta = p >= 0.06 ? pi * std::min(p, 0.94) : 0.06 * pi;
    const double c = std::cos(theta);
    const double s1 = std::sin(theta);
    const double s2 = 2 * c * s1;
    // Each sine follows from the two before it. At p = 0.5 the modes come to 0.9, 0, -0.1 and 0
    // after scaling.
    const double s3 = 2 * c * s2 - s1;
    const double s4 = 2 * c * s3 - s2;
    Modes3 m{s1, s2 / 4, s3 / 9, s4 / 16};
    const double sum = std::abs(m[0]) + std::abs(m[1]) + std::abs(m[2]) + std::abs(m[3]);
    for (auto& v : m) v /= sum;
    return m;
}

}  // namespace quillmar::strings
