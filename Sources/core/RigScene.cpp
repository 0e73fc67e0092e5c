/*
 * Stores rig scenes as JSON, finds the rig in force at a step and shifts the scenes when steps are
 * replaced. The lookup relies on `scenes` being sorted by step, and the splice sorts its result to
 * keep that true.
 */
#include "core/RigScene.h"

#include <algorithm>
#include <limits>

#include "core/Song.h"

namespace quillmar {

json::Value RigScene::toJson() const {
    json::Value v = json::Value::object();
    v.set("id", id.text());
    v.set("step", step);
    v.set("name", name);
    v.set("rig", rig.toJson());
    return v;
}

RigScene RigScene::fromJson(const json::In& in) {
    RigScene s;
    json::In idIn = in["id"];
    auto id = Uuid::parse(idIn.view());
    if (!id) idIn.fail("invalid identifier");
    s.id = *id;
    s.step = in["step"].integer();
    s.name = in["name"].text();
    s.rig = GuitarRig::fromJson(in["rig"]);
    return s;
}

namespace {
// Steps come from bar arithmetic on stored songs; saturate instead of wrapping on absurd values.
std::int64_t plus(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}
}  // namespace

// Walks backwards, so the first hit is the latest scene; of two on the same step, the later in the
// list wins.
GuitarRig Song::rigAt(std::int64_t step) const {
    if (automation)
        for (auto it = scenes.rbegin(); it != scenes.rend(); ++it)
            if (it->step <= step) return it->rig;
    return rig;
}

// Scenes inside first ..< end are dropped and later ones move by inserted − (end − first).
// Replacing steps 16 ..< 32 by 48 steps gives a shift of 32, so a scene at 40 lands on 72.
void Song::spliceScenes(std::int64_t first, std::int64_t end, std::int64_t inserted, bool copy) {
    const std::int64_t shift = plus(inserted, -plus(end, -first));
    std::vector<RigScene> next;
    next.reserve(scenes.size());
    for (const RigScene& s : scenes) {
        if (s.step < first) {
            next.push_back(s);
        } else if (s.step >= end) {
            next.push_back(s);
            next.back().step = plus(s.step, shift);
        }
    }
    if (copy) {
        // Repeats the scenes of the 16 steps before `first` one bar on, under new ids: with
        // `first` at 32, a scene at 20 is repeated at 36.
        const std::int64_t from = plus(first, -16);
        for (const RigScene& s : scenes) {
            if (next.size() >= RigScene::maxScenes) break;
            if (s.step >= from && s.step < first) next.push_back(RigScene{Uuid::make(), plus(s.step, 16), s.name, s.rig});
        }
    }
    std::stable_sort(next.begin(), next.end(), [](const RigScene& a, const RigScene& b) { return a.step < b.step; });
    scenes = std::move(next);
}

}  // namespace quillmar
