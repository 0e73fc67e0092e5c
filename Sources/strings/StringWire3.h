#pragma once

#include <QPointF>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmar::strings {

using Modes3 = std::array<double, 4>;

// One drawn string: its ends, stroke and colour (0xRRGGBB). A string drawn twice, full length and from
// its stop, has two wires with one id.
struct StringWire3 {
    std::int64_t id = 0;
    std::int64_t note = 0;
    QPointF a{};
    QPointF b{};
    double width = 1;
    std::uint32_t color = 0xFFFFFF;
    bool fullLength = false;

    // The four mode shapes at 47 evenly spaced interior points, tabulated once.
    static const std::array<Modes3, 47>& samples();

    // Per wire, how far it may swing without reaching its neighbours of the same kind.
    static std::vector<double> travelLimits(const std::vector<StringWire3>& wires);

    friend bool operator==(const StringWire3& x, const StringWire3& y) {
        return x.id == y.id && x.note == y.note && x.a.x() == y.a.x() && x.a.y() == y.a.y() &&
               x.b.x() == y.b.x() && x.b.y() == y.b.y() && x.width == y.width && x.color == y.color &&
               x.fullLength == y.fullLength;
    }
};

// A voice at one instant: where its vibrating part begins, its glow level and the mode displacements.
struct StringFrame3 {
    double offset = 0;
    double level = 0;
    Modes3 modes{};
};

// One vibrating wire: four standing-wave modes decaying from a pluck. Times are seconds on the media clock.
struct StringVoice3 {
    static constexpr double fadeTime = 0.095;  // the ease-out before a voice ends

    double began = 0;
    double start = 0;
    double amplitude = 0;
    double frequency = 0;  // radians per second of the first mode
    double loss = 0;       // per second
    Modes3 stopped{};
    Modes3 open{};
    std::optional<double> damped{};

    double naturalEnd() const { return began + 5.3 / loss; }
    double end() const;

    std::optional<StringFrame3> frame(double at, bool fullLength) const;

    // The normalised mode amplitudes of a string plucked at p (a fraction of its vibrating length).
    static Modes3 profile(double p);

    friend bool operator==(const StringVoice3&, const StringVoice3&) = default;
};

}  // namespace quillmar::strings
