/*
 * Blends zoom and pan between two cameras by an eased share of the elapsed time.
 */
#include "frame/BlueprintFlight3.h"

namespace quillmar::frame {

BlueprintFlight3::Sample BlueprintFlight3::sample(double t) const {
    // Written as a negation so that a NaN time or duration also ends the flight.
    if (!(duration > 0 && t < began + duration)) return {end, true};
    double p = (t - began) / duration;
    if (p <= 0) return {start, false};
    if (p >= 1) return {end, false};
    // A quarter of the way, p = 0.25 gives s = 0.15625.
    double s = p * p * (3 - 2 * p);
    auto mix = [s](double a, double b) { return a + (b - a) * s; };
    BlueprintViewport3 camera{mix(start.zoom, end.zoom), {mix(start.pan.x, end.pan.x), mix(start.pan.y, end.pan.y)}};
    return {camera, false};
}

}  // namespace quillmar::frame
