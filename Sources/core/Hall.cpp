/*
 * Provides the built-in hall presets and converts halls and hall scenes to and from JSON. A scene
 * stores a whole hall of its own together with a level per track, and its reader hands the nested
 * hall to Hall::fromJson. Reading checks the identifier and the track keys but not the range of
 * any number.
 */
#include "core/Hall.h"

#include <charconv>
#include <string>

namespace quillmar {

const std::vector<HallPreset>& Hall::presets() {
    // The values are positional, so a change to the order of the fields in Hall would shift the
    // four numbers without a compile error.
    static const std::vector<HallPreset> list{
        {"木质琴房", "Wood room", Hall{true, 0.35, 0.09, 0.65, 0.055, false}},
        {"室内乐厅", "Chamber", Hall{true, 0.46, 0.24, 0.51, 0.135, false}},
        {"音乐厅", "Concert hall", Hall{true, 0.46, 0.38, 0.46, 0.18, false}},
        {"山谷长响", "Valley", Hall{true, 0.52, 0.66, 0.64, 0.39, false}},
        {"穹顶教堂", "Cathedral", Hall{true, 0.53, 0.91, 0.38, 0.52, false}},
    };
    return list;
}

json::Value Hall::toJson() const {
    json::Value v = json::Value::object();
    v.set("enabled", enabled);
    v.set("mix", mix);
    v.set("decay", decay);
    v.set("damping", damping);
    v.set("predelay", predelay);
    v.set("legacy", legacy);
    return v;
}

Hall Hall::fromJson(const json::In& in) {
    Hall h;
    h.enabled = in["enabled"].boolean();
    h.mix = in["mix"].number();
    h.decay = in["decay"].number();
    h.damping = in["damping"].number();
    h.predelay = in["predelay"].number();
    h.legacy = in["legacy"].boolean();
    return h;
}

json::Value HallScene::toJson() const {
    json::Value v = json::Value::object();
    v.set("id", id.text());
    v.set("bar", bar);
    v.set("name", name);
    v.set("hall", hall.toJson());
    json::Value map = json::Value::object();
    // JSON keys are text, so track 7 is stored under "7"; the reader turns it back into a number.
    for (const auto& [track, level] : sends) map.set(std::to_string(track), level);
    v.set("sends", std::move(map));
    return v;
}

HallScene HallScene::fromJson(const json::In& in) {
    HallScene s;
    json::In idIn = in["id"];
    auto id = Uuid::parse(idIn.view());
    if (!id) idIn.fail("invalid identifier");
    s.id = *id;
    s.bar = in["bar"].integer();
    s.name = in["name"].text();
    s.hall = Hall::fromJson(in["hall"]);
    in["sends"].members([&](std::string_view key, const json::In& level) {
        int track = 0;
        // from_chars ignores the locale and skips no leading blanks. "12a" stops before the end, a
        // number too large for int sets an error, and both are refused below; a minus sign is
        // accepted.
        auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), track);
        if (key.empty() || error != std::errc() || end != key.data() + key.size())
            level.fail("send key is not a track number");
        // Two spellings of one track ("7", "07") would make the level depend on key order.
        if (!s.sends.emplace(track, level.number()).second) level.fail("duplicate track");
    });
    return s;
}

}  // namespace quillmar
