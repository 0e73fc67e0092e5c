/*
 * Places a rig's nodes in world units and computes the camera that looks at them. A rig with
 * stored positions keeps them and gets defaults for the gaps; otherwise layout tries each row
 * length and scores the candidates by running frames and then fit on them. nodeSize is the one
 * source of node dimensions for that chain. Cameras follow one convention: view position = world
 * position * zoom + pan. viewportFromJson reads back what toJson writes and throws on values that
 * cannot be a camera.
 */
#include "frame/BlueprintLayout3.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quillmar::frame {

namespace {

// The gap lies between node edges, whereas the row step runs from centre to centre: 204 leaves 64
// between cards 140 high.
constexpr double rowGap = 66;
constexpr double rowStep = 204;

}  // namespace

BlueprintSize3 nodeSize(std::string_view key) {
    if (key == "in" || key == "out") return {108, 92};
    return {188, 140};
}

std::vector<std::string> nodeKeys(const GuitarRig& rig) {
    std::vector<std::string> keys;
    keys.reserve(rig.pedals.size() + 2);
    keys.emplace_back("in");
    for (const Pedal& pedal : rig.pedals) keys.push_back(pedal.name());
    keys.emplace_back("out");
    return keys;
}

BlueprintLayout3 layout(const GuitarRig& rig, BlueprintSize3 size) {
    const std::vector<std::string> keys = nodeKeys(rig);
    const std::size_t n = keys.size();
    if (!rig.positions.empty()) {
        BlueprintLayout3 points;
        // Stored keys are copied without checking them against the rig, so an entry that matches
        // no node stays in the result and counts in its frames.
        for (const auto& [key, point] : rig.positions) points[key] = {point.x, point.y};
        const double pedals = static_cast<double>(rig.pedals.size());
        for (std::size_t i = 0; i < n; ++i) {
            const std::string& key = keys[i];
            if (points.contains(key)) continue;
            if (i == 0) {
                points[key] = {0, 0};
            } else if (i == n - 1) {
                // Three pedals put "out" at 245 * 3 + 160 = 895, 200 past the last default pedal
                // at 695. The floor of 210 matters for a rig without pedals, where the formula
                // gives 160.
                points[key] = {std::max(245 * pedals + 160, 210.0), 0};
            } else {
                // Up to three pedals stand on one line; from four on they alternate, odd indices
                // at -90 and even ones at 90.
                const double y = n < 5 ? 0 : (i % 2 == 1 ? -90 : 90);
                points[key] = {205 + 245 * static_cast<double>(i - 1), y};
            }
        }
        return points;
    }
    BlueprintLayout3 best;
    double bestZoom = -1;
    // r is the number of nodes in a row, from a single row down to a single column. n is at least
    // 2 because of the terminals, so the loop always yields a candidate.
    for (std::size_t r = n; r >= 1; --r) {
        BlueprintLayout3 candidate;
        for (std::size_t start = 0, row = 0; start < n; start += r, ++row) {
            const std::size_t end = std::min(start + r, n);
            double width = rowGap * static_cast<double>(end - start - 1);
            for (std::size_t i = start; i < end; ++i) width += nodeSize(keys[i]).width;
            // Centres the row on x = 0. "in" plus one pedal is 108 + 66 + 188 = 362 wide, so it
            // starts at -181 and the centres fall at -127 and 87.
            double x = -width / 2;
            for (std::size_t i = start; i < end; ++i) {
                const double w = nodeSize(keys[i]).width;
                candidate[keys[i]] = {x + w / 2, rowStep * static_cast<double>(row)};
                x += w + rowGap;
            }
        }
        const double zoom = fit(frames(candidate), size).zoom;
        // The strict comparison lets the longer rows win a tie. For a size fit cannot use, each
        // candidate scores zoom 1 and the single row stays.
        if (zoom > bestZoom) {
            bestZoom = zoom;
            best = std::move(candidate);
        }
    }
    return best;
}

std::vector<BlueprintRect3> frames(const BlueprintLayout3& points) {
    std::vector<BlueprintRect3> out;
    out.reserve(points.size());
    // The map iterates in key order, so the rectangles do not follow the rig's order.
    for (const auto& [key, p] : points) {
        const BlueprintSize3 s = nodeSize(key);
        out.push_back({p.x - s.width / 2, p.y - s.height / 2, s.width, s.height});
    }
    return out;
}

BlueprintViewport3 fit(const std::vector<BlueprintRect3>& frames, BlueprintSize3 size) {
    // An empty list or an unusable size gives the default camera rather than a division by zero or
    // a NaN pan.
    if (frames.empty() || !size.positive() || !std::isfinite(size.width) || !std::isfinite(size.height)) return {};
    double left = frames.front().x, top = frames.front().y;
    double right = left + frames.front().width, bottom = top + frames.front().height;
    for (const BlueprintRect3& f : frames) {
        left = std::min(left, f.x);
        top = std::min(top, f.y);
        right = std::max(right, f.x + f.width);
        bottom = std::max(bottom, f.y + f.height);
    }
    const double width = right - left, height = bottom - top;
    if (!(width > 0) || !(height > 0) || !std::isfinite(width) || !std::isfinite(height)) return {};
    // Limits how far a small rig is enlarged: 1.2 for views up to 1584 wide, 1.5 at 1980 and 1.8
    // from 2376 on.
    const double cap = std::clamp(size.width / 1320, 1.2, 1.8);
    // Leaves a margin of 24 on each side. The floor of 1 keeps the zoom positive when the view is
    // smaller than its margins.
    const double zoom = std::min({cap, std::max(size.width - 48, 1.0) / width, std::max(size.height - 48, 1.0) / height});
    const double cx = (left + right) / 2, cy = (top + bottom) / 2;
    // Solves the camera equation for the pan that puts the centre of the bounds in the middle of
    // the view.
    return {zoom, {size.width / 2 - cx * zoom, size.height / 2 - cy * zoom}};
}

BlueprintViewport3 focused(BlueprintPoint3 point, BlueprintSize3 size, double scale) {
    // The requested scale is held between 1 and 3, then limited so that a whole pedal card fits.
    // In a 400 by 300 view a scale of 2.5 becomes 352 / 188, about 1.87.
    double zoom = std::min({3.0, std::max(scale, 1.0), (size.width - 48) / 188, (size.height - 16) / 140});
    if (!(zoom >= 1)) zoom = 1;  // also for a size that gives no number
    return {zoom, {size.width / 2 - point.x * zoom, size.height / 2 - point.y * zoom}};
}

json::Value toJson(const BlueprintViewport3& camera) {
    json::Value pan = json::Value::array(2);
    pan.push(camera.pan.x);
    pan.push(camera.pan.y);
    json::Value out = json::Value::object(2);
    out.set("zoom", camera.zoom);
    out.set("pan", std::move(pan));
    return out;
}

BlueprintViewport3 viewportFromJson(const json::In& in) {
    const json::In pan = in["pan"];
    if (pan.size() != 2) throw std::runtime_error(pan.path() + ": expected two numbers");
    BlueprintViewport3 camera{in["zoom"].number(), {pan[0].number(), pan[1].number()}};
    // The zoom must be positive because zero would collapse the blueprint to a point and a
    // negative value would mirror it.
    if (!std::isfinite(camera.zoom) || !(camera.zoom > 0) || !std::isfinite(camera.pan.x) || !std::isfinite(camera.pan.y))
        throw std::runtime_error(in.path() + ": not a camera");
    return camera;
}

}  // namespace quillmar::frame
