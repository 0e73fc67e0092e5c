// The cable graph of a guitar rig: default chain, processing order and patch edits.
#include <algorithm>
#include <cmath>
#include <functional>
#include <queue>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "core/GuitarRig.h"

namespace quillmar {

// Gain and mute are written only when they differ from 0 and false. fromJson() leaves a missing
// key at the member's initial value, so a value omitted here survives the round trip only while
// Cable's initializers agree with these two tests.
json::Value Cable::toJson() const {
    json::Value v = json::Value::object();
    v.set("from", from);
    v.set("to", to);
    if (gainDB != 0) v.set("gainDB", gainDB);
    if (mute) v.set("mute", true);
    return v;
}

Cable Cable::fromJson(const json::In& in) {
    Cable c;
    c.from = in["from"].text();
    c.to = in["to"].text();
    if (auto g = in.optional("gainDB")) c.gainDB = g->number();
    if (auto m = in.optional("mute")) c.mute = m->boolean();
    return c;
}

json::Value NodePoint::toJson() const {
    json::Value v = json::Value::object();
    v.set("x", x);
    v.set("y", y);
    return v;
}

NodePoint NodePoint::fromJson(const json::In& in) { return NodePoint{in["x"].number(), in["y"].number()}; }

// Chains the pedals in list order: pedals A and B give in→A, A→B, B→out, and an empty list gives
// the single cable in→out. This is the wiring that holds while `links` is unset.
std::vector<Cable> GuitarRig::linear() const {
    std::vector<Cable> cables;
    cables.reserve(pedals.size() + 1);
    std::string previous = "in";
    for (const Pedal& p : pedals) {
        std::string name = p.name();
        cables.push_back(Cable{previous, name});
        previous = std::move(name);
    }
    cables.push_back(Cable{std::move(previous), "out"});
    return cables;
}

// Checks the graph and sorts it topologically, ties going to the lower pedal index. Pedals A, B, C
// with in→B, in→C, C→A, A→out, B→out give in, B, C, A, out. Any broken rule yields nullopt instead
// of a partial order.
std::optional<std::vector<std::string>> GuitarRig::ordered() const {
    // `links` set but empty means no cables at all, unlike unset, which means the default chain.
    // The string views below point into this storage or into `names`, so both must stay unchanged
    // until the return.
    const std::vector<Cable> fallback = links ? std::vector<Cable>() : linear();
    const std::vector<Cable>& cables = links ? *links : fallback;
    if (cables.size() > maxCables) return std::nullopt;

    std::vector<std::string> names;
    names.reserve(pedals.size());
    // Pedal name → the indices of the pedals carrying it (more than one only in an invalid rig).
    std::unordered_map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < pedals.size(); ++i) {
        names.push_back(pedals[i].name());
        byName[names.back()].push_back(i);
    }
    auto isNode = [&](const std::string& n) { return n == "in" || n == "out" || byName.count(n) > 0; };
    const std::size_t nodeCount = byName.size() + 2;

    std::set<std::pair<std::string_view, std::string_view>> seen;
    for (const Cable& c : cables) {
        if (!seen.emplace(c.from, c.to).second) return std::nullopt;
        if (!isNode(c.from) || !isNode(c.to)) return std::nullopt;
        if (c.from == "out" || c.to == "in") return std::nullopt;
        // Written as a negated range test so that NaN, for which each comparison is false, is
        // refused too; the coordinate test below does the same.
        if (!(c.gainDB >= minGainDB && c.gainDB <= maxGainDB)) return std::nullopt;
    }
    if (positions.size() > nodeCount) return std::nullopt;
    for (const auto& [name, point] : positions) {
        if (!isNode(name)) return std::nullopt;
        if (!(std::fabs(point.x) <= maxCoordinate) || !(std::fabs(point.y) <= maxCoordinate)) return std::nullopt;
    }

    // Taking the first ready name and rescanning from the start is the same as always taking the ready
    // pedal with the lowest index, since a ready pedal stays ready; a heap does that without the rescans.
    std::unordered_map<std::string_view, std::size_t> waiting;  // incoming cables from names not yet placed
    std::unordered_map<std::string_view, std::vector<std::string_view>> outgoing;
    for (const Cable& c : cables) {
        // "out" is appended last in any case and "in" is placed from the start, so neither can
        // hold a pedal back. With in→B and A→B, B waits for one cable, the one from A.
        if (c.to == "out") continue;
        if (c.from != "in") ++waiting[c.to];
        outgoing[c.from].push_back(c.to);
    }
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> ready;
    // A pedal with no cable from another pedal starts ready, an unconnected one included, so it
    // still appears in the order.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (waiting[names[i]] == 0) ready.push(i);

    std::vector<std::string> order{"in"};
    order.reserve(names.size() + 2);
    std::unordered_set<std::string_view> placed;
    std::vector<bool> done(names.size(), false);
    while (!ready.empty()) {
        std::size_t i = ready.top();
        ready.pop();
        if (done[i]) continue;
        done[i] = true;
        order.push_back(names[i]);
        // Pedals sharing a name are both added to the order, but the name's outgoing cables are
        // counted down once; a second pass would push the unsigned counts below zero.
        if (!placed.insert(names[i]).second) continue;
        for (std::string_view to : outgoing[names[i]])
            if (--waiting[to] == 0)
                for (std::size_t j : byName.find(std::string(to))->second) ready.push(j);
    }
    // Pedals on a cycle, or fed from one, never get down to zero and are missing here. A→A alone
    // is enough: A waits for itself. The extra 1 is "in".
    if (order.size() != names.size() + 1) return std::nullopt;
    order.push_back("out");
    return order;
}

// Tries the cable on a copy, so a refusal by valid() leaves the rig as it was. Success also turns
// an implied default chain into explicit `links`.
bool GuitarRig::connect(std::string_view from, std::string_view to) {
    GuitarRig candidate = *this;
    std::vector<Cable> cables = links ? *links : linear();
    cables.push_back(Cable{std::string(from), std::string(to)});
    candidate.links = std::move(cables);
    if (!candidate.valid()) return false;
    *this = std::move(candidate);
    return true;
}

// Matches by the two ends; gain and mute play no part. `links` is set afterwards even if nothing
// matched, so the chain no longer follows the pedal list by itself.
void GuitarRig::disconnect(const Cable& cable) {
    std::vector<Cable> cables = links ? std::move(*links) : linear();
    std::erase_if(cables, [&](const Cable& c) { return c.from == cable.from && c.to == cable.to; });
    links = std::move(cables);
}

// Does nothing once the rig is full. With explicit links the pedal goes into the first cable that
// reaches "out": A→out becomes A→P plus P→out, the old gain and mute staying on A→P. Without such
// a cable it is added unconnected.
void GuitarRig::addPedal(Pedal pedal) {
    if (pedals.size() >= maxPedals) return;
    if (links) {
        auto intoOut = std::find_if(links->begin(), links->end(), [](const Cable& c) { return c.to == "out"; });
        if (intoOut != links->end()) {
            // Retargeting comes before push_back, which may reallocate and invalidate the
            // iterator.
            intoOut->to = pedal.name();
            links->push_back(Cable{pedal.name(), "out"});
        }
    }
    pedals.push_back(std::move(pedal));
}

// Bridges the gap by joining every source of the pedal to every target. X→P at −3 dB and P→Y at +2
// dB become X→Y at −1 dB if the limits allow it, muted if either was. An implied chain needs no
// bridging, since linear() rebuilds it.
void GuitarRig::removePedal(const Uuid& id) {
    const std::string name = id.text();
    if (links) {
        std::vector<Cable> kept;
        // These point into `*links`, which must stay untouched until `kept` replaces it.
        std::vector<const Cable*> into, outOf;
        for (const Cable& c : *links) {
            if (c.to == name) into.push_back(&c);
            if (c.from == name) outOf.push_back(&c);
            if (c.from != name && c.to != name) kept.push_back(c);
        }
        for (const Cable* a : into)
            for (const Cable* b : outOf) {
                // A self-loop on the removed pedal would bridge back onto itself.
                if (a->from == name || b->to == name) continue;
                bool exists = std::any_of(kept.begin(), kept.end(), [&](const Cable& c) {
                    return c.from == a->from && c.to == b->to;
                });
                // A direct cable or an earlier bridge keeps its own gain; ordered() refuses a
                // second cable between the same ends.
                if (exists) continue;
                kept.push_back(Cable{a->from, b->to, std::clamp(a->gainDB + b->gainDB, minGainDB, maxGainDB),
                                     a->mute || b->mute});
            }
        links = std::move(kept);
    }
    // ordered() also refuses a position whose name belongs to no node.
    positions.erase(name);
    std::erase_if(pedals, [&](const Pedal& p) { return p.id == id; });
}

}  // namespace quillmar
