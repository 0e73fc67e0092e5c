/*
 * Converts a saved blueprint view to JSON text and back, and checks whether it still belongs to a
 * given rig. Encoding and decoding must agree on the key names and on the order within each number
 * pair. Decoding fills a local value field by field and lets an exception at any step discard it,
 * so the caller gets a complete bookmark or nothing.
 */
#include "rigs/BlueprintBookmark3.h"

#include <cmath>
#include <exception>
#include <stdexcept>

namespace quillmar::rigs {

namespace {

json::Value pair(double a, double b) {
    json::Value v = json::Value::array(2);
    v.push(a);
    v.push(b);
    return v;
}

// Throws on a wrong count or a non-finite number. It is called inside the try block of decode(),
// so one bad coordinate rejects the whole bookmark.
std::pair<double, double> readPair(const json::In& in) {
    if (in.size() != 2) throw std::runtime_error(in.path() + ": expected two numbers");
    const double a = in[0].number(), b = in[1].number();
    if (!std::isfinite(a) || !std::isfinite(b)) throw std::runtime_error(in.path() + ": not finite");
    return {a, b};
}

}  // namespace

// Order counts: pedals A, B saved against a rig now holding B, A do not match. The sizes are
// compared first because the loop indexes both lists with one counter.
bool BlueprintBookmark3::matches(const GuitarRig& rig) const {
    if (pedals.size() != rig.pedals.size()) return false;
    for (std::size_t i = 0; i < pedals.size(); ++i)
        if (pedals[i] != rig.pedals[i].id) return false;
    return placed == rig.positions;
}

std::string BlueprintBookmark3::encode() const {
    // Seven is the largest number of keys set below: five that are written every time, plus
    // selected and focused.
    json::Value root = json::Value::object(7);
    json::Value ids = json::Value::array(pedals.size());
    for (const Uuid& id : pedals) ids.push(id.text());
    root.set("pedals", std::move(ids));
    json::Value stored = json::Value::object(placed.size());
    for (const auto& [key, point] : placed) stored.set(key, point.toJson());
    root.set("placed", std::move(stored));
    json::Value points = json::Value::object(layout.size());
    for (const auto& [key, point] : layout) points.set(key, pair(point.x, point.y));
    root.set("layout", std::move(points));
    root.set("size", pair(size.width, size.height));
    root.set("camera", frame::toJson(camera));
    if (selected) root.set("selected", *selected);
    if (focused) root.set("focused", *focused);
    return json::write(root);
}

std::optional<BlueprintBookmark3> BlueprintBookmark3::decode(std::string_view text) {
    try {
        const json::Value root = json::parse(text);
        const json::In in(root);
        BlueprintBookmark3 out;
        in["pedals"].each([&](const json::In& id) {
            auto parsed = Uuid::parse(id.view());
            if (!parsed) throw std::runtime_error(id.path() + ": not an identifier");
            out.pedals.push_back(*parsed);
        });
        in["placed"].members([&](std::string_view key, const json::In& point) { out.placed[std::string(key)] = NodePoint::fromJson(point); });
        in["layout"].members([&](std::string_view key, const json::In& point) {
            const auto [x, y] = readPair(point);
            out.layout[std::string(key)] = {x, y};
        });
        const auto [w, h] = readPair(in["size"]);
        out.size = {w, h};
        out.camera = frame::viewportFromJson(in["camera"]);
        // A missing key leaves the field empty, which mirrors encode() leaving it out.
        if (auto s = in.present("selected")) out.selected = s->text();
        if (auto f = in.present("focused")) out.focused = f->text();
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace quillmar::rigs
