/*
 * Holds the fixed data of guitar sources and effect pedals, and builds, checks and stores rigs
 * made of them. Two tables indexed by enum value feed the titles, colours, default knobs and
 * General MIDI programs, and the same rows serve to parse stored words back into enums. Reading
 * JSON checks words, identifiers and structure only; ranges, knob counts and the cable graph are
 * the business of `valid`, so a rig that has just been read still has to pass it. The built-in
 * rigs are made on first use and then shared by reference for the rest of the run.
 */
#include "core/GuitarRig.h"
#include "core/Text.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_set>

#include "core/Text.h"

namespace quillmar {

namespace {

// `raw` is the word written to JSON and matched when reading, so changing one makes stored rigs
// unreadable; `cn` and `en` are for display alone.
struct SourceInfo {
    std::string_view raw, cn, en;
    std::uint8_t program;
};

// Rows stand in the order of GuitarSource, because `info` uses the enum value as the index. Moving
// a row or an enumerator alone would give a source another's name and program.
constexpr std::array<SourceInfo, 4> sourceInfo{{
    {"electric", "电吉他", "Electric", 27},
    {"muted", "电吉他闷音", "Palm mute", 28},
    {"steel", "钢弦木吉他", "Steel", 25},
    {"nylon", "古典吉他", "Nylon", 24},
}};

// The knob strings hold three names with one space between each two. `labels` cuts at every space,
// so a name of two words would come out as two knobs.
struct KindInfo {
    std::string_view raw, cn, en;
    std::uint32_t colour;
    std::string_view cnKnobs, enKnobs;
    std::array<double, 3> defaults;
};

// Same rule as for the sources: row n belongs to the EffectKind of value n, so amp, value 6, finds
// the seventh row. The three defaults follow the order of the knob names.
constexpr std::array<KindInfo, 13> kindInfo{{
    {"gate", "噪声门", "Gate", 0x565E62, "阈值 保持 释放", "Thresh Hold Release", {0.35, 0.15, 0.38}},
    {"compressor", "压缩", "Comp", 0x285978, "压缩 起音 补偿", "Comp Attack Gain", {0.46, 0.23, 0.36}},
    {"wah", "自动哇音", "Auto Wah", 0x996426, "频率 扫幅 共鸣", "Rate Depth Q", {0.30, 0.80, 0.42}},
    {"overdrive", "过载", "Drive", 0x246144, "驱动 音色 电平", "Drive Tone Level", {0.42, 0.56, 0.52}},
    {"distortion", "失真", "Distortion", 0xB64C1A, "增益 音色 电平", "Gain Tone Level", {0.58, 0.53, 0.46}},
    {"fuzz", "法兹", "Fuzz", 0x8B2931, "绒度 偏置 电平", "Fuzz Bias Level", {0.54, 0.58, 0.43}},
    {"amp", "音箱", "Amp", 0x744B34, "前级 箱体 主音量", "Gain Cab Master", {0.36, 0.55, 0.55}},
    {"eq", "均衡", "EQ", 0x426354, "低频 中频 高频", "Bass Mid High", {0.50, 0.50, 0.50}},
    {"chorus", "合唱", "Chorus", 0x186785, "速率 深度 混合", "Rate Depth Mix", {0.23, 0.53, 0.32}},
    {"flanger", "镶边", "Flanger", 0x5D4C85, "速率 反馈 混合", "Rate Regen Mix", {0.10, 0.42, 0.42}},
    {"tremolo", "颤音", "Tremolo", 0x8C4D21, "速率 深度 波形", "Rate Depth Shape", {0.32, 0.54, 0.20}},
    {"delay", "延迟", "Delay", 0x445779, "时间 反馈 混合", "Time Repeat Mix", {0.32, 0.34, 0.21}},
    {"reverb", "混响", "Reverb", 0x26616A, "时长 明暗 混合", "Decay Tone Mix", {0.52, 0.60, 0.25}},
}};

// No bounds check here: the kind must be a real enumerator, which the parse functions ensure for
// text that comes from outside.
const KindInfo& info(EffectKind kind) { return kindInfo[static_cast<std::size_t>(kind)]; }
const SourceInfo& info(GuitarSource source) { return sourceInfo[static_cast<std::size_t>(source)]; }

// `value` with `decimals` digits after a full stop, whatever the process locale (Qt takes the user's
// locale at start-up, and printf would then write a decimal comma in some of them); `sign` writes "+" before
// values that have no "-".
std::string printed(double value, int decimals, std::string_view unit = {}, bool sign = false) {
    std::string out = text::fixed(value, decimals, sign);
    if (!unit.empty()) out.append(1, ' ').append(unit);
    return out;
}

// Whole numbers are written without a sign; read-outs of non-finite values (never shown for a valid rig)
// read as a dash rather than converting NaN to an integer.
std::string whole(double value) {
    if (!std::isfinite(value)) return "-";
    // fabs keeps a negative zero from being printed as "-0". It also drops the sign of any other
    // negative value, so signed read-outs call `printed` directly.
    return printed(std::fabs(value), 0);
}
std::string truncated(double value) { return whole(std::trunc(value)); }
std::string rounded(double value) { return whole(std::round(value)); }
std::string percent(double value) { return rounded(100 * value); }

// NaN fails both comparisons and so counts as out of range, which lets `valid` refuse it without a
// separate test.
bool unit(double v) { return v >= 0 && v <= 1; }

}  // namespace

std::string_view raw(Genre genre) { return genre == Genre::rock ? "rock" : "classical"; }

std::optional<Genre> parseGenre(std::string_view raw) {
    if (raw == "rock") return Genre::rock;
    if (raw == "classical") return Genre::classical;
    return std::nullopt;
}

// Dereferencing `g` relies on `fail` not returning; the two other enum readers below are built the
// same way.
Genre genreFromJson(const json::In& in) {
    auto g = parseGenre(in.view());
    if (!g) in.fail("unknown genre");
    return *g;
}

std::string_view raw(GuitarSource source) { return info(source).raw; }

std::optional<GuitarSource> parseGuitarSource(std::string_view raw) {
    // The match is exact and case-sensitive. The loop walks the list in the header, so a new
    // source must be added there as well as to the table, or its word is never recognised.
    for (GuitarSource s : allGuitarSources)
        if (info(s).raw == raw) return s;
    return std::nullopt;
}

GuitarSource guitarSourceFromJson(const json::In& in) {
    auto s = parseGuitarSource(in.view());
    if (!s) in.fail("unknown guitar source");
    return *s;
}

std::string_view title(GuitarSource source, bool english) {
    return english ? info(source).en : info(source).cn;
}

std::uint8_t program(GuitarSource source) { return info(source).program; }

std::string_view raw(EffectKind kind) { return info(kind).raw; }

std::optional<EffectKind> parseEffectKind(std::string_view raw) {
    for (EffectKind k : allEffectKinds)
        if (info(k).raw == raw) return k;
    return std::nullopt;
}

EffectKind effectKindFromJson(const json::In& in) {
    auto k = parseEffectKind(in.view());
    if (!k) in.fail("unknown effect kind");
    return *k;
}

std::string_view title(EffectKind kind, bool english) { return english ? info(kind).en : info(kind).cn; }
std::uint32_t colour(EffectKind kind) { return info(kind).colour; }
std::string_view knobNames(EffectKind kind, bool english) {
    return english ? info(kind).enKnobs : info(kind).cnKnobs;
}
std::array<double, 3> defaults(EffectKind kind) { return info(kind).defaults; }

std::vector<std::string> labels(EffectKind kind, bool english) {
    std::vector<std::string> out;
    std::string_view rest = knobNames(kind, english);
    // "Thresh Hold Release" gives "Thresh", then "Hold"; the last round finds no space, and substr
    // with npos takes the whole rest, "Release", before the loop ends.
    for (;;) {
        std::size_t space = rest.find(' ');
        out.emplace_back(rest.substr(0, space));
        if (space == std::string_view::npos) break;
        rest.remove_prefix(space + 1);
    }
    return out;
}

// Knobs with a physical unit have a formula here; the others, and knob numbers without a case,
// leave the switch and are shown as 0 to 100 without a percent sign.
std::string display(EffectKind kind, int knob, double v) {
    switch (kind) {
        case EffectKind::gate:
            // Runs from -72 to -18 dB; the default 0.35 gives -53.1 and reads "-53 dB".
            if (knob == 0) return printed(54 * v - 72, 0, "dB");
            // Milliseconds are cut, not rounded: the default 0.15 gives 22.5 and reads "22 ms".
            if (knob == 1) return truncated(150 * v) + " ms";
            if (knob == 2) return truncated(550 * v + 20) + " ms";
            break;
        case EffectKind::compressor:
            if (knob == 1) return truncated(59 * v + 1) + " ms";
            // The plus can be fixed text because 15 * v is not negative for a knob in range; 0.36
            // reads "+5.4 dB".
            if (knob == 2) return "+" + printed(15 * v, 1, "dB");
            break;
        case EffectKind::wah:
        case EffectKind::chorus:
        case EffectKind::flanger:
            // Squaring the position spreads the slow rates over more of the knob's travel. The
            // range is 0.08 to 4.08 Hz, and 0.30 gives 0.36 + 0.08, shown as "0.44 Hz".
            if (knob == 0) return printed(4 * v * v + 0.08, 2, "Hz");
            break;
        case EffectKind::eq:
            // The middle position is flat and the ends are -12 and +12 dB. 0.61 gives 2.64 and
            // reads "+2.6 dB", the sign coming from the last argument.
            if (knob >= 0 && knob <= 2) return printed(24 * (v - 0.5), 1, "dB", true);
            break;
        case EffectKind::tremolo:
            if (knob == 0) return printed(11 * v + 0.5, 1, "Hz");
            break;
        case EffectKind::delay:
            // Unlike the gate and compressor times this one is rounded: 0.32 gives 315.2 and reads
            // "315 ms".
            if (knob == 0) return rounded(860 * v + 40) + " ms";
            break;
        default:
            break;
    }
    return percent(v);
}

Pedal Pedal::make(EffectKind kind) {
    auto d = defaults(kind);
    return Pedal{Uuid::make(), kind, true, {d[0], d[1], d[2]}};
}

json::Value Pedal::toJson() const {
    json::Value v = json::Value::object();
    v.set("id", id.text());
    v.set("kind", raw(kind));
    v.set("on", on);
    json::Value knobs = json::Value::array(values.size());
    for (double x : values) knobs.push(x);
    v.set("values", std::move(knobs));
    return v;
}

Pedal Pedal::fromJson(const json::In& in) {
    Pedal p;
    // Kept in a variable so that a bad identifier is reported at "id" and not at the pedal as a
    // whole.
    json::In idIn = in["id"];
    auto id = Uuid::parse(idIn.view());
    if (!id) idIn.fail("invalid identifier");
    p.id = *id;
    p.kind = effectKindFromJson(in["kind"]);
    p.on = in["on"].boolean();
    // Neither the number of values nor their range is checked here. Code that indexes the three
    // knobs needs `valid` to have passed first.
    in["values"].each([&](const json::In& x) { p.values.push_back(x.number()); });
    return p;
}

bool GuitarRig::valid() const {
    if (!unit(output)) return false;
    if (pedals.size() > maxPedals) return false;
    // `ordered` returns nothing for a patch that breaks a rule, so the optional itself serves as
    // the verdict and the computed order is dropped.
    if (!ordered()) return false;
    std::unordered_set<Uuid> ids;
    // insert reports false for an identifier already seen. Identifiers double as node names in the
    // cable graph, so two equal ones could not be told apart there.
    for (const Pedal& p : pedals)
        if (!ids.insert(p.id).second) return false;
    for (const Pedal& p : pedals) {
        if (p.values.size() != 3) return false;
        for (double x : p.values)
            if (!unit(x)) return false;
    }
    return true;
}

// Effects change the program only for the electric source without bypass; the other sources keep
// the program of their table row. Pedals that are switched off do not count.
std::uint8_t GuitarRig::program() const {
    if (!bypass && source == GuitarSource::electric) {
        if (pedals.empty()) return 27;
        auto anyOn = [&](auto&& pick) {
            for (const Pedal& p : pedals)
                if (p.on && pick(p.kind)) return true;
            return false;
        };
        // Tested before overdrive, so a rig with both gets 30 whatever their order in the chain.
        // The crunch rig has only its overdrive on and gets 29.
        if (anyOn([](EffectKind k) { return k == EffectKind::distortion || k == EffectKind::fuzz; })) return 30;
        if (anyOn([](EffectKind k) { return k == EffectKind::overdrive; })) return 29;
    }
    // The qualification is needed: inside the class, the member `program` hides the free function
    // of that name.
    return quillmar::program(source);
}

namespace {

Pedal pedal(EffectKind kind, double a, double b, double c, bool on = true) {
    return Pedal{Uuid::make(), kind, on, {a, b, c}};
}

// `links` stays absent, so the pedals run in series in the order given; `bypass` and `output` keep
// their defaults.
GuitarRig rig(GuitarSource source, std::vector<Pedal> pedals) {
    GuitarRig r;
    r.source = source;
    r.pedals = std::move(pedals);
    return r;
}

}  // namespace

// A local static is built once, on the first call, even with several threads. Its pedals therefore
// keep the same identifiers until the program ends. The delay is in the chain but switched off.
const GuitarRig& GuitarRig::crunch() {
    static const GuitarRig r = rig(GuitarSource::electric, {
                                                               pedal(EffectKind::overdrive, 0.33, 0.58, 0.61),
                                                               pedal(EffectKind::amp, 0.42, 0.60, 0.63),
                                                               pedal(EffectKind::eq, 0.46, 0.56, 0.52),
                                                               pedal(EffectKind::delay, 0.27, 0.26, 0.14, false),
                                                               pedal(EffectKind::reverb, 0.24, 0.62, 0.14),
                                                           });
    return r;
}

const GuitarRig& GuitarRig::nylon() {
    static const GuitarRig r = rig(GuitarSource::nylon, {
                                                            pedal(EffectKind::eq, 0.56, 0.48, 0.46),
                                                            pedal(EffectKind::reverb, 0.60, 0.51, 0.26),
                                                        });
    return r;
}

// The entries for crunch and nylon are copies of those shared rigs and carry the same pedal
// identifiers. Two rigs taken from one preset likewise share theirs unless new ones are assigned.
const std::vector<RigPreset>& GuitarRig::presets() {
    using K = EffectKind;
    using S = GuitarSource;
    static const std::vector<RigPreset> list{
        {"英式摇滚", "British Crunch", crunch()},
        {"重型节奏", "Heavy Rhythm",
         rig(S::electric, {pedal(K::gate, 0.35, 0.15, 0.38), pedal(K::distortion, 0.58, 0.53, 0.46),
                           pedal(K::amp, 0.42, 0.45, 0.60), pedal(K::eq, 0.61, 0.35, 0.62)})},
        {"布鲁斯主音", "Blues Lead",
         rig(S::electric, {pedal(K::compressor, 0.46, 0.23, 0.36), pedal(K::overdrive, 0.24, 0.46, 0.46),
                           pedal(K::amp, 0.36, 0.55, 0.55), pedal(K::delay, 0.34, 0.42, 0.25),
                           pedal(K::reverb, 0.52, 0.60, 0.25)})},
        {"车库法兹", "Garage Fuzz",
         rig(S::electric, {pedal(K::fuzz, 0.54, 0.58, 0.43), pedal(K::amp, 0.20, 0.60, 0.62),
                           pedal(K::tremolo, 0.38, 0.25, 0.30)})},
        {"清音合唱", "Clean Chorus",
         rig(S::electric, {pedal(K::compressor, 0.46, 0.23, 0.36), pedal(K::chorus, 0.23, 0.53, 0.32),
                           pedal(K::reverb, 0.52, 0.60, 0.25)})},
        {"闷音律动", "Muted Funk",
         rig(S::muted, {pedal(K::compressor, 0.46, 0.23, 0.36), pedal(K::wah, 0.30, 0.80, 0.42),
                        pedal(K::amp, 0.10, 0.75, 0.55)})},
        {"原声钢弦", "Acoustic",
         rig(S::steel, {pedal(K::compressor, 0.20, 0.34, 0.13), pedal(K::reverb, 0.38, 0.50, 0.20)})},
        {"古典琴房", "Recital", nylon()},
        {"直通清音", "Direct", rig(S::electric, {})},
    };
    return list;
}

const GuitarRig& GuitarRig::parallel() {
    using K = EffectKind;
    static const GuitarRig r = [] {
        GuitarRig g = rig(GuitarSource::electric,
                          {pedal(K::overdrive, 0.42, 0.56, 0.52), pedal(K::amp, 0.36, 0.55, 0.55),
                           pedal(K::chorus, 0.23, 0.53, 0.32), pedal(K::delay, 0.32, 0.34, 0.21),
                           pedal(K::reverb, 0.52, 0.60, 0.25)});
        // Node names come from the random identifiers, so the cables and positions can only be
        // written once the pedals exist. The indices follow the pedal list just above.
        std::string od = g.pedals[0].name(), amp = g.pedals[1].name(), ch = g.pedals[2].name(),
                    dl = g.pedals[3].name(), rv = g.pedals[4].name();
        // "in" feeds two branches, overdrive to amp and chorus to delay, which meet again at the
        // reverb before "out".
        g.links = std::vector<Cable>{{"in", od}, {od, amp}, {"in", ch}, {ch, dl},
                                     {amp, rv},  {dl, rv},  {rv, "out"}};
        // The branches lie at heights 164 and 386; the shared nodes sit halfway between them, at
        // 275.
        g.positions = {{"in", {94, 275}},  {od, {330, 164}}, {amp, {590, 164}},  {ch, {330, 386}},
                       {dl, {590, 386}},   {rv, {846, 275}}, {"out", {1076, 275}}};
        return g;
    }();
    return r;
}

json::Value GuitarRig::toJson() const {
    json::Value v = json::Value::object();
    v.set("source", raw(source));
    v.set("bypass", bypass);
    v.set("output", output);
    json::Value list = json::Value::array(pedals.size());
    for (const Pedal& p : pedals) list.push(p.toJson());
    v.set("pedals", std::move(list));
    // The key is left out when there are no explicit links. An empty list is still written as an
    // empty array, so "pedals in series" and "no cables at all" remain different after reading
    // back.
    if (links) {
        json::Value cables = json::Value::array(links->size());
        for (const Cable& c : *links) cables.push(c.toJson());
        v.set("links", std::move(cables));
    }
    // Written even when empty. The map is sorted by node name, so equal layouts yield their
    // entries in the same order.
    json::Value places = json::Value::object();
    for (const auto& [name, point] : positions) places.set(name, point.toJson());
    v.set("positions", std::move(places));
    return v;
}

GuitarRig GuitarRig::fromJson(const json::In& in) {
    GuitarRig r;
    r.source = guitarSourceFromJson(in["source"]);
    r.bypass = in["bypass"].boolean();
    r.output = in["output"].number();
    in["pedals"].each([&](const json::In& p) { r.pedals.push_back(Pedal::fromJson(p)); });
    // Without the key `links` stays absent, which means the serial chain. The cables are collected
    // in a local first, so an empty array still sets the optional.
    if (auto links = in.optional("links")) {
        std::vector<Cable> cables;
        links->each([&](const json::In& c) { cables.push_back(Cable::fromJson(c)); });
        r.links = std::move(cables);
    }
    if (auto places = in.present("positions")) {
        places->members([&](std::string_view name, const json::In& point) {
            // A repeated key would make the layout depend on which copy came last.
            if (!r.positions.emplace(std::string(name), NodePoint::fromJson(point)).second)
                point.fail("duplicate node");
        });
    }
    return r;
}

// Appends to the caller's limits and leaves the entries already there. `fromJson` itself does not
// count elements, so these bounds are what can stop an oversized array before pedals or cables are
// built from it.
void GuitarRig::addJsonLimits(json::Limits& limits) {
    limits.arrays.push_back({"pedals", maxPedals});
    limits.arrays.push_back({"links", maxCables});
    // A pedal's knobs.
    limits.arrays.push_back({"values", 3});
}

}  // namespace quillmar
