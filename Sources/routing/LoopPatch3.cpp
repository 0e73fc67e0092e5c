/*
 * Answers questions about a routing patch, edits it and turns it into JSON and back. Trims are
 * stored and looked up under a source's trim key, so both sides of an application or of system
 * audio share one trim, while cables and the source list keep the exact side. Setting a trim keeps
 * `sourceMix` absent rather than empty, and removing a source drops its trim once no listed source
 * shares it. The JSON writers and readers mirror each other member by member, so a change to one
 * needs the same change in the other.
 */
#include "routing/LoopPatch3.h"

#include <algorithm>
#include <functional>

#include "core/Failure.h"

namespace quillmar::routing {

namespace {

// Indexed by the numeric value of `Kind`, so the order must follow the enum. The words are also
// the JSON keys, so renaming one makes patches already stored unreadable.
constexpr const char* caseNames[] = {"input", "interface", "application", "system"};

// Members are named by position. input(3) gives {"_0": 3}, while application("a", 1) puts the id
// first and gives {"_0": "a", "_1": 1}; `sourceFromJson` reads them back by the same rule.
json::Value payload(const LoopSource3& s) {
    auto v = json::Value::object(2);
    switch (s.kind) {
        case LoopSource3::Kind::input:
        case LoopSource3::Kind::system:
            v.set("_0", s.index);
            break;
        case LoopSource3::Kind::interface:
        case LoopSource3::Kind::application:
            v.set("_0", s.id);
            v.set("_1", s.index);
            break;
    }
    return v;
}

// Relies on `fail` not returning, since the dereference after it needs a parsed id.
Uuid uuidFrom(const json::In& in) {
    auto id = Uuid::parse(in.view());
    if (!id) in.fail("not a UUID");
    return *id;
}

json::Value mixJson(const LoopSourceMix3& m) {
    auto v = json::Value::object(2);
    v.set("gainDB", m.gainDB);
    v.set("muted", m.muted);
    return v;
}

LoopSourceMix3 mixFrom(const json::In& in) {
    return {in["gainDB"].number(), in["muted"].boolean()};
}

}  // namespace

// application("a", 1) becomes application("a", 0), while input channel 5 stays channel 5, as
// hardware channels are trimmed one by one. Applying it twice gives the same key.
LoopSource3 LoopSource3::trimKey() const {
    if (kind == Kind::application) return application(id, 0);
    if (kind == Kind::system) return system(0);
    return *this;
}

// Uses the same three fields as `==`, so equal sources hash alike. A field that equality ignores
// must not be added here.
std::size_t LoopSourceHash::operator()(const LoopSource3& s) const noexcept {
    std::size_t h = std::hash<std::string>{}(s.id);
    // The shifted copies of `h` make the result depend on the order of id and index; with a plain
    // XOR two equal hashes would cancel out.
    h ^= std::hash<std::int64_t>{}(s.index) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    return h ^ (static_cast<std::size_t>(s.kind) << 1);
}

// Sets the id and the name and leaves the rest to the member initialisers, so a default changed in
// the struct changes new buses too.
LoopBus3 LoopBus3::make(std::string name) {
    LoopBus3 bus;
    bus.id = Uuid::make();
    bus.name = std::move(name);
    return bus;
}

// The bus gets a new id on each call, so two standard graphs are not equal under `==`.
LoopGraph3 LoopGraph3::standard() {
    LoopGraph3 graph;
    graph.buses.push_back(LoopBus3::make("Mix"));
    return graph;
}

std::vector<LoopSource3> LoopGraph3::connectedSources() const {
    std::vector<LoopSource3> out;
    for (const auto& cable : cables) {
        auto key = cable.source.trimKey();
        // The linear search keeps the order of the cables, which a set would lose. Cables from
        // application("a", 1), application("a", 0) and input 2 give application("a", 0), then
        // input 2.
        if (std::find(out.begin(), out.end(), key) == out.end()) out.push_back(std::move(key));
    }
    return out;
}

// An interface source that names the main device lands in the same group as the input sources.
// With no main device chosen, input sources are grouped under the empty name.
std::map<std::string, std::vector<LoopSource3>> LoopGraph3::hardwareInputs() const {
    std::map<std::string, std::vector<LoopSource3>> out;
    for (auto& source : connectedSources()) {
        if (source.kind == LoopSource3::Kind::input)
            out[device].push_back(source);
        else if (source.kind == LoopSource3::Kind::interface)
            out[source.id].push_back(source);
    }
    return out;
}

LoopSourceMix3 LoopGraph3::mix(const LoopSource3& source) const {
    if (!sourceMix) return {};
    auto it = sourceMix->find(source.trimKey());
    return it == sourceMix->end() ? LoopSourceMix3{} : it->second;
}

void LoopGraph3::setMix(const LoopSourceMix3& mix, const LoopSource3& source) {
    const auto key = source.trimKey();
    // A neutral trim is stored as no entry, so a graph whose trim was moved and set back equals
    // one that was not touched.
    if (mix.neutral()) {
        if (sourceMix) {
            sourceMix->erase(key);
            // Without this an emptied map would differ from an absent one under `==` and would be
            // written to the JSON as an empty list.
            if (sourceMix->empty()) sourceMix.reset();
        }
        return;
    }
    if (!sourceMix) sourceMix.emplace();
    (*sourceMix)[key] = mix;
}

json::Value toJson(const LoopSource3& source) {
    auto v = json::Value::object(1);
    v.set(caseNames[static_cast<int>(source.kind)], payload(source));
    return v;
}

// Counts the known case names in the object: {} gives 0 and an object with both "input" and
// "system" gives 2, and both are refused. Other member names are not looked at.
LoopSource3 sourceFromJson(const json::In& in) {
    int found = -1;
    int count = 0;
    for (int i = 0; i < 4; ++i)
        if (in.has(caseNames[i])) {
            found = i;
            ++count;
        }
    // Past this check `found` is a valid index into `caseNames`; with no match it would still be
    // -1.
    if (count != 1) throw OpusError("Invalid number of keys found, expected one.");
    const auto body = in[caseNames[found]];
    switch (static_cast<LoopSource3::Kind>(found)) {
        case LoopSource3::Kind::input:
            return LoopSource3::input(body["_0"].integer());
        case LoopSource3::Kind::interface:
            return LoopSource3::interface(body["_0"].text(), body["_1"].integer());
        case LoopSource3::Kind::application:
            return LoopSource3::application(body["_0"].text(), body["_1"].integer());
        case LoopSource3::Kind::system:
            break;
    }
    return LoopSource3::system(body["_0"].integer());
}

json::Value LoopGraph3::toJson() const {
    auto v = json::Value::object(5);
    v.set("device", device);
    v.set("output", output);
    auto busList = json::Value::array(buses.size());
    for (const auto& bus : buses) {
        auto b = json::Value::object(6);
        b.set("id", bus.id.text());
        b.set("name", bus.name);
        b.set("gainDB", bus.gainDB);
        b.set("muted", bus.muted);
        b.set("monitor", bus.monitor);
        b.set("record", bus.record);
        busList.push(std::move(b));
    }
    v.set("buses", std::move(busList));
    auto cableList = json::Value::array(cables.size());
    for (const auto& cable : cables) {
        auto c = json::Value::object(6);
        c.set("id", cable.id.text());
        // Qualified because inside this member function the plain name would find the member
        // `toJson` and hide the free function.
        c.set("source", routing::toJson(cable.source));
        c.set("bus", cable.bus.text());
        c.set("gainDB", cable.gainDB);
        c.set("pan", cable.pan);
        c.set("muted", cable.muted);
        cableList.push(std::move(c));
    }
    v.set("cables", std::move(cableList));
    // A trim key is itself an object and cannot be a JSON member name, so keys and trims alternate
    // in one flat list: two trims make four elements.
    if (sourceMix) {
        auto flat = json::Value::array(sourceMix->size() * 2);
        for (const auto& [key, mix] : *sourceMix) {
            flat.push(routing::toJson(key));
            flat.push(mixJson(mix));
        }
        v.set("sourceMix", std::move(flat));
    }
    return v;
}

LoopGraph3 LoopGraph3::fromJson(const json::In& in) {
    LoopGraph3 graph;
    graph.device = in["device"].text();
    graph.output = in["output"].text();
    in["buses"].each([&](const json::In& b) {
        // Positional initialisation: the order here must follow the fields of `LoopBus3`, as the
        // cables below follow `LoopCable3`.
        graph.buses.push_back({uuidFrom(b["id"]), b["name"].text(), b["gainDB"].number(), b["muted"].boolean(),
                               b["monitor"].boolean(), b["record"].boolean()});
    });
    in["cables"].each([&](const json::In& c) {
        graph.cables.push_back({uuidFrom(c["id"]), sourceFromJson(c["source"]), uuidFrom(c["bus"]),
                                c["gainDB"].number(), c["pan"].number(), c["muted"].boolean()});
    });
    if (auto flat = in.present("sourceMix")) {
        const std::size_t n = flat->size();
        // The loop below reads elements in pairs, so a list of three would make it reach past the
        // end.
        if (n % 2 != 0) flat->fail("a key without its trim");
        std::map<LoopSource3, LoopSourceMix3> mixes;
        for (std::size_t i = 0; i < n; i += 2) mixes[sourceFromJson((*flat)[i])] = mixFrom((*flat)[i + 1]);
        graph.sourceMix = std::move(mixes);
    }
    return graph;
}

LoopPatch3 LoopPatch3::standard() {
    return {LoopGraph3::standard(), {}};
}

// Both sides stay apart here: an application cabled left and right gives two feeds but one entry
// in `connectedSources`.
std::unordered_set<LoopSource3, LoopSourceHash> LoopPatch3::feeds() const {
    std::unordered_set<LoopSource3, LoopSourceHash> out;
    for (const auto& cable : graph.cables) out.insert(cable.source);
    return out;
}

// Both sides of an application fold into one id. The session starts its captures in the ascending
// order of this set.
std::set<std::string> LoopPatch3::apps() const {
    std::set<std::string> out;
    for (const auto& cable : graph.cables)
        if (cable.source.kind == LoopSource3::Kind::application) out.insert(cable.source.id);
    return out;
}

bool LoopPatch3::needsInput() const {
    return std::any_of(graph.cables.begin(), graph.cables.end(), [](const LoopCable3& c) {
        return c.source.kind == LoopSource3::Kind::input || c.source.kind == LoopSource3::Kind::interface;
    });
}

bool LoopPatch3::wholeSystem() const {
    return std::any_of(graph.cables.begin(), graph.cables.end(),
                       [](const LoopCable3& c) { return c.source.kind == LoopSource3::Kind::system; });
}

// Counts a recording bus even when no cable reaches it.
int LoopPatch3::recordings() const {
    return static_cast<int>(
        std::count_if(graph.buses.begin(), graph.buses.end(), [](const LoopBus3& b) { return b.record; }));
}

bool LoopPatch3::monitored() const {
    return std::any_of(graph.buses.begin(), graph.buses.end(), [](const LoopBus3& b) { return b.monitor; });
}

void LoopPatch3::connect(const LoopSource3& source, const Uuid& bus) {
    // Listed before the search for a cable, so a source that is already cabled but missing from
    // the list is still added.
    if (std::find(sources.begin(), sources.end(), source) == sources.end()) sources.push_back(source);
    for (const auto& cable : graph.cables)
        if (cable.source == source && cable.bus == bus) return;
    LoopCable3 cable;
    cable.id = Uuid::make();
    cable.source = source;
    cable.bus = bus;
    // Side 0 is panned hard left (-1) and the other side hard right (1), so an application keeps
    // its stereo image. Hardware channels stay in the centre at 0.
    if (source.kind == LoopSource3::Kind::application || source.kind == LoopSource3::Kind::system)
        cable.pan = source.index == 0 ? -1.0 : 1.0;
    graph.cables.push_back(std::move(cable));
}

// Works on the exact side. Removing application("a", 1) while application("a", 0) is still listed
// keeps the shared trim. The source leaves the list first, so it cannot match itself in the check
// for remaining sharers.
void LoopPatch3::remove(const LoopSource3& source) {
    std::erase(sources, source);
    std::erase_if(graph.cables, [&](const LoopCable3& c) { return c.source == source; });
    const auto key = source.trimKey();
    if (std::none_of(sources.begin(), sources.end(), [&](const LoopSource3& s) { return s.trimKey() == key; }))
        graph.setMix({}, source);
}

json::Value LoopPatch3::toJson() const {
    auto v = json::Value::object(2);
    v.set("graph", graph.toJson());
    auto list = json::Value::array(sources.size());
    for (const auto& s : sources) list.push(routing::toJson(s));
    v.set("sources", std::move(list));
    return v;
}

LoopPatch3 LoopPatch3::fromJson(const json::In& in) {
    LoopPatch3 patch;
    patch.graph = LoopGraph3::fromJson(in["graph"]);
    in["sources"].each([&](const json::In& s) { patch.sources.push_back(sourceFromJson(s)); });
    return patch;
}

}  // namespace quillmar::routing
