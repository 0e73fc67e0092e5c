/*
 * Edits one automation lane of one track through pointer strokes, ramps and shape changes. A
 * stroke works on its own copy of the points: change() starts and updates it, points() shows it
 * meanwhile, and end() hands it to commit(). A commit does not alter the held part; it passes an
 * edited copy to the apply callback, and the result comes back through setPart(). The selection is
 * stored as a beat rather than an index, so it is looked up again in whatever list is current.
 */
#include "editors/Automation3.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "panels/Dial3.h"

namespace quillmar::editors {

using document::BeatClock3;
using document::Knot3;
using document::Part3;

namespace {

// Fixed-point text in the C locale, whatever the process locale says.
std::string fixed(double v, int precision) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, precision);
    // A very large value does not fit in 64 characters of fixed notation; the conversion then
    // fails and "0" is shown.
    if (ec != std::errc()) return "0";
    return std::string(buffer, end);
}

bool byBeat(const Knot3& a, const Knot3& b) { return a.beat < b.beat; }

// Static, so that committed() can return a reference for a lane without a curve.
const std::vector<Knot3>& none() {
    static const std::vector<Knot3> empty;
    return empty;
}

}  // namespace

AutomationPlot3 AutomationPlot3::make(double w, double h, Span3 time, Span3 values) {
    AutomationPlot3 p;
    // The floor of 1 keeps the plot usable in a tiny view and keeps change() from dividing by
    // zero: a width of 40 gives 1, not -15.
    p.width = std::max(w - 55, 1.0);
    p.height = std::max(h - 39, 1.0);
    p.time = time;
    p.values = values;
    return p;
}

Automation3::Automation3(Part3 part, BeatClock3 clock, double at, Apply apply, std::vector<std::string> shapes)
    : part_(std::move(part)), clock_(std::move(clock)), at_(at), apply_(std::move(apply)), shapes_(std::move(shapes)) {}

void Automation3::setPart(Part3 part) {
    // An update of the same track keeps the selection and a running stroke; another track drops
    // both, or the stroke's points would be committed to the wrong track.
    if (part.id != part_.id) {
        selected_.reset();
        edit_.reset();
    }
    part_ = std::move(part);
}

void Automation3::setLane(int lane) {
    lane = std::clamp(lane, 0, static_cast<int>(automationLanes.size()) - 1);
    if (lane == lane_) return;
    lane_ = lane;
    // The selection and the stroke belong to the old lane; a stroke kept here would be committed
    // under the new lane's key.
    selected_.reset();
    edit_.reset();
    shape_ = automationLanes[static_cast<std::size_t>(lane)].key == "sustain" ? "hold" : "linear";
}

void Automation3::setZoom(int zoom) {
    if (zoom == zoom_) return;
    zoom_ = zoom;
    selected_.reset();
    edit_.reset();
}

void Automation3::setDrawing(bool on) {
    drawing_ = on;
    selected_.reset();
}

const std::vector<Knot3>& Automation3::committed(int lane) const {
    auto found = part_.curves->find(automationLanes[static_cast<std::size_t>(lane)].key);
    return found == part_.curves->end() ? none() : found->second;
}

const std::vector<Knot3>& Automation3::points() const { return edit_ ? edit_->points : committed(lane_); }

std::optional<Knot3> Automation3::active() const {
    if (!selected_) return std::nullopt;
    // Exact comparison works because the selection is copied from a point's own beat. If a new
    // part no longer has that point, the result is empty.
    for (const Knot3& k : points())
        if (k.beat == *selected_) return k;
    return std::nullopt;
}

std::string Automation3::currentShape() const {
    if (auto a = active()) return a->shape;
    return shape_;
}

std::size_t Automation3::barAt(const BeatClock3& clock, double beat) {
    const auto& beats = clock.beats();
    const std::size_t bars = clock.bars().size();
    if (bars == 0) return 0;
    // beats holds one more entry than bars; the last bar also holds the song end and anything past it.
    auto after = std::upper_bound(beats.begin(), beats.begin() + static_cast<std::ptrdiff_t>(bars), beat);
    if (after == beats.begin()) return 0;
    return static_cast<std::size_t>(after - beats.begin()) - 1;
}

Span3 Automation3::window() const {
    // A stroke keeps the span it began with, so the plot does not scroll under the pointer when
    // the position moves on.
    if (edit_) return edit_->window;
    const auto& beats = clock_.beats();
    const auto bars = static_cast<int>(clock_.bars().size());
    const double end = beats.empty() ? 0 : beats.back();
    // The minimum length keeps the span from being empty when the song has no beats.
    if (zoom_ <= 0 || zoom_ >= bars) return {0, std::max(end, 0.001)};
    const int c = static_cast<int>(barAt(clock_, at_));
    // Places the current bar near the middle, then shifts the span to stay within the song. With 8
    // bars, a zoom of 4 and bar index 7, 7 - 1 = 6 is cut to 4, so bars 4 to 7 are shown.
    const int first = std::min(std::max(c - (zoom_ - 1) / 2, 0), bars - zoom_);
    return {beats[static_cast<std::size_t>(first)], beats[static_cast<std::size_t>(first + zoom_)]};
}

std::string Automation3::zoomName(int zoom, bool english) {
    if (zoom <= 0) return english ? "All" : "全曲";
    if (!english) return std::to_string(zoom) + " 小节";
    return zoom == 1 ? "1 bar" : std::to_string(zoom) + " bars";
}

std::string Automation3::zoomName(bool english) const { return zoomName(zoom_, english); }

std::string Automation3::label(int lane, double value) {
    const std::string_view key = automationLanes[static_cast<std::size_t>(lane)].key;
    if (key == "pan") return panels::Dial3::number(value);
    if (key == "pitch") {
        std::string text = fixed(value, 1);
        return text.starts_with('-') ? text : "+" + text;
    }
    return fixed(value * 100, 0) + "%";
}

std::string Automation3::shapeName(std::string_view shape, bool english) {
    if (shape == "smooth") return english ? "Smooth" : "平滑";
    if (shape == "hold") return english ? "Hold" : "保持";
    return english ? "Linear" : "线性";
}

std::string Automation3::readout() const {
    const auto a = active();
    const double beat = a ? a->beat : at_;
    const std::string_view key = laneInfo().key;
    double value = a ? a->value : part_.value(key, beat);
    // The held part still has the curve from before the stroke, so the stroke's points are put
    // into a local copy and evaluated there.
    if (!a && edit_) {
        Part3 shown = part_;
        shown.curves.edit()[std::string(key)] = edit_->points;
        value = shown.value(key, beat);
    }
    const std::size_t bar = barAt(clock_, beat);
    const double barStart = clock_.beats().empty() ? 0 : clock_.beats()[bar];
    // Bars and beats count from 1: beat 5.5 in a bar that starts at 4 reads "2·2.50".
    return std::to_string(bar + 1) + "·" + fixed(beat + 1 - barStart, 2) + "  " + label(value);
}

void Automation3::change(const AutomationPlot3& plot, double startX, double startY, double x, double y) {
    if (plot.width <= 0 || plot.height <= 0) return;
    // Tests where the press began, not where the pointer is now, so a drag may leave the plot and
    // go on. The margin of 10 lets points on the edge be grabbed.
    if (startX < plot.x - 10 || startX > plot.right() + 10 || startY < plot.y - 10 || startY > plot.bottom() + 10)
        return;
    const Span3 range = this->range();
    double beat = plot.beat(x);
    // Snaps to quarter beats: 2.37 becomes 2.25. The clamp comes afterwards, so a snapped beat
    // cannot land outside the visible span.
    if (snap_) beat = std::round(beat * 4) * 0.25;
    beat = std::clamp(beat, plot.time.lower, plot.time.upper);
    const double value = std::clamp(plot.value(y), range.lower, range.upper);

    // The first call of a stroke copies the points, fixes the window and looks for the nearest
    // visible point within the hit radius of the press. Later calls reuse that choice, so the drag
    // cannot jump to another point.
    if (!edit_) {
        Stroke s{points(), std::nullopt, plot.time, std::nullopt};
        std::optional<std::size_t> hit;
        double best = hitRadius;
        for (std::size_t i = 0; i < s.points.size(); ++i) {
            const Knot3& k = s.points[i];
            if (k.beat < plot.time.lower || k.beat > plot.time.upper) continue;
            const double d = std::hypot(plot.px(k.beat) - startX, plot.py(k.value) - startY);
            if (d < best) {
                best = d;
                hit = i;
            }
        }
        if (!drawing_) s.index = hit;
        edit_ = std::move(s);
    }
    Stroke& s = *edit_;

    if (drawing_) {
        // Without snapping, samples are at least 3 pixels apart: 16 beats across 480 pixels give
        // 0.1 beat. An unchanged beat still passes, so a vertical move updates the value.
        const double spacing = snap_ ? near : (plot.time.upper - plot.time.lower) * 3 / plot.width;
        if (s.last && beat != *s.last && std::abs(beat - *s.last) < spacing) return;
        const double from = s.last.value_or(beat);
        const double lo = std::min(from, beat);
        const double hi = std::max(from, beat);
        std::vector<Knot3> kept;
        kept.reserve(s.points.size() + 1);
        // Erases what the pointer swept over since the last sample, in either direction. The
        // bounds are strict, so drawing from 1 to 2 drops a point at 1.5 but keeps the one just
        // drawn at 1.
        for (const Knot3& k : s.points)
            if (!(std::abs(k.beat - beat) < near || (k.beat > lo && k.beat < hi))) kept.push_back(k);
        if (kept.size() >= pointLimit) return;
        kept.push_back(Knot3{beat, value, shape_});
        std::stable_sort(kept.begin(), kept.end(), byBeat);
        s.points = std::move(kept);
        selected_ = beat;
        s.last = beat;
        return;
    }

    // A press on empty space inserts a point in beat order, replacing those closer than near. Its
    // index is remembered, so later moves of the same stroke drag it.
    if (!s.index) {
        std::vector<Knot3> kept;
        kept.reserve(s.points.size() + 1);
        for (const Knot3& k : s.points)
            if (!(std::abs(k.beat - beat) < near)) kept.push_back(k);
        if (kept.size() >= pointLimit) return;
        auto at = std::find_if(kept.begin(), kept.end(), [&](const Knot3& k) { return k.beat > beat; });
        const auto index = static_cast<std::size_t>(at - kept.begin());
        kept.insert(at, Knot3{beat, value, shape_});
        s.points = std::move(kept);
        s.index = index;
        selected_ = beat;
        return;
    }

    const std::size_t i = *s.index;
    // Small movements only select the point. Once the dead zone is left, s.last is set and the
    // test no longer applies, so the point can also be moved back close to where it began.
    if (!s.last && std::hypot(x - startX, y - startY) <= deadZone) {
        selected_ = s.points[i].beat;
        return;
    }
    double lower = s.window.lower;
    double upper = s.window.upper;
    // A point stops just short of its neighbours, so the order holds and the remembered index
    // stays right. If the neighbours leave no room, the beat stays and only the value changes.
    if (i > 0) lower = std::max(lower, s.points[i - 1].beat + near);
    if (i + 1 < s.points.size()) upper = std::min(upper, s.points[i + 1].beat - near);
    if (lower <= upper) s.points[i].beat = std::clamp(beat, lower, upper);
    s.points[i].value = value;
    s.last = beat;
    selected_ = s.points[i].beat;
}

void Automation3::end() {
    if (!edit_) return;
    // Cleared before the commit, so a refused edit leaves the committed track showing.
    std::vector<Knot3> points = std::move(edit_->points);
    edit_.reset();
    commit(points);
}

void Automation3::commit(const std::vector<Knot3>& points) {
    if (points.size() > pointLimit) return;
    // Compares with the held part, so a click that moved nothing does not reach the callback.
    if (points == committed(lane_)) return;
    Part3 copy = part_;
    const std::string key(laneInfo().key);
    // A lane without points is removed from the map rather than stored as an empty list;
    // committed() reads a missing key as empty.
    if (points.empty()) copy.curves.edit().erase(key);
    else copy.curves.edit()[key] = points;
    if (apply_) apply_(copy);
}

// Replaces the points in the visible window with a line between its edges: rising for true,
// falling for false, flat at the base value when empty.
void Automation3::ramp(std::optional<bool> up) {
    const Span3 w = window();
    const Span3 range = this->range();
    const std::string_view key = laneInfo().key;
    const std::vector<Knot3> old = points();
    Part3 shown = part_;
    if (old.empty()) shown.curves.edit().erase(std::string(key));
    else shown.curves.edit()[std::string(key)] = old;

    std::vector<Knot3> kept;
    for (const Knot3& k : old)
        if (k.beat < w.lower || k.beat > w.upper) kept.push_back(k);
    const double base = part_.base(key);
    // Volume rises to 0.8 or to the base if that is higher, instead of the top of the range: a
    // base of 0.6 gives 0.8, and 0.9 stays 0.9.
    const double top = key == "volume" ? std::max(base, 0.8) : range.upper;
    double first = base;
    double last = base;
    if (up) {
        first = *up ? range.lower : top;
        last = *up ? top : range.lower;
    }
    const double end = clock_.beats().empty() ? 0 : clock_.beats().back();
    std::vector<Knot3> guards;
    // Points just outside each edge hold the old curve's value there, so the ramp does not bend
    // the curve beyond the window. None is added outside the song or where a kept point already
    // stands.
    for (double g : {w.lower - guard, w.upper + guard}) {
        if (g < 0 || g > end) continue;
        if (std::any_of(kept.begin(), kept.end(), [&](const Knot3& k) { return std::abs(k.beat - g) < near; }))
            continue;
        std::string shape = "linear";
        for (const Knot3& k : old)
            if (k.beat <= g) shape = k.shape;
        guards.push_back(Knot3{g, shown.value(key, g), shape});
    }
    kept.insert(kept.end(), guards.begin(), guards.end());
    kept.push_back(Knot3{w.lower, first, "smooth"});
    kept.push_back(Knot3{w.upper, last, "linear"});
    // Guards and ramp ends were appended after the kept points, so the list has to be sorted
    // before it is committed.
    std::stable_sort(kept.begin(), kept.end(), byBeat);
    commit(kept);
    selected_ = w.lower;
}

void Automation3::setShape(const std::string& shape) {
    // Remembered even without a selection, since the next inserted or drawn point takes it.
    shape_ = shape;
    if (!selected_) return;
    std::vector<Knot3> list = points();
    auto found = std::find_if(list.begin(), list.end(), [&](const Knot3& k) { return k.beat == *selected_; });
    if (found == list.end()) return;
    found->shape = shape;
    commit(list);
}

void Automation3::removeSelected() {
    if (!selected_) return;
    std::vector<Knot3> list = points();
    std::erase_if(list, [&](const Knot3& k) { return k.beat == *selected_; });
    commit(list);
    selected_.reset();
}

void Automation3::clear() {
    confirmClear_ = false;
    // An empty list makes commit() drop the lane's key; if the lane has no points already, nothing
    // is applied.
    commit({});
    selected_.reset();
}

}  // namespace quillmar::editors
