#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"
#include "core/Uuid.h"

namespace quillmar {

// The stage keeps one workspace per genre.
enum class Genre : std::uint8_t { rock, classical };
inline constexpr std::array<Genre, 2> allGenres{Genre::rock, Genre::classical};
std::string_view raw(Genre genre);
std::optional<Genre> parseGenre(std::string_view raw);
// Reads a raw value; an unknown string fails naming the key path.
Genre genreFromJson(const json::In& in);

// Which guitar sound feeds a rig.
enum class GuitarSource : std::uint8_t { electric, muted, steel, nylon };
inline constexpr std::array<GuitarSource, 4> allGuitarSources{GuitarSource::electric, GuitarSource::muted,
                                                              GuitarSource::steel, GuitarSource::nylon};
std::string_view raw(GuitarSource source);
std::optional<GuitarSource> parseGuitarSource(std::string_view raw);
GuitarSource guitarSourceFromJson(const json::In& in);
std::string_view title(GuitarSource source, bool english);
// General MIDI program, counted from 0.
std::uint8_t program(GuitarSource source);

enum class EffectKind : std::uint8_t {
    gate, compressor, wah, overdrive, distortion, fuzz, amp, eq, chorus, flanger, tremolo, delay, reverb
};
inline constexpr std::array<EffectKind, 13> allEffectKinds{
    EffectKind::gate,   EffectKind::compressor, EffectKind::wah,     EffectKind::overdrive, EffectKind::distortion,
    EffectKind::fuzz,   EffectKind::amp,        EffectKind::eq,      EffectKind::chorus,    EffectKind::flanger,
    EffectKind::tremolo, EffectKind::delay,     EffectKind::reverb};
std::string_view raw(EffectKind kind);
std::optional<EffectKind> parseEffectKind(std::string_view raw);
EffectKind effectKindFromJson(const json::In& in);
std::string_view title(EffectKind kind, bool english);
// Packed 0xRRGGBB.
std::uint32_t colour(EffectKind kind);
// The three knob names of the kind, separated by single spaces.
std::string_view knobNames(EffectKind kind, bool english);
// The three knob names split apart.
std::vector<std::string> labels(EffectKind kind, bool english);
std::array<double, 3> defaults(EffectKind kind);
// The read-out of knob `knob` at `value` (0 … 1), as the pedal shows it.
std::string display(EffectKind kind, int knob, double value);

struct Pedal {
    Uuid id;
    EffectKind kind = EffectKind::gate;
    // An off pedal stays in the chain and passes its signal unchanged.
    bool on = true;
    // Exactly three knob positions in catalogue order, each 0 … 1.
    std::vector<double> values;

    // A new pedal as the pedalboard adds it: fresh identifier, on, the kind's default knobs.
    static Pedal make(EffectKind kind);

    // The pedal's node name in the cable graph: its upper-case identifier.
    std::string name() const { return id.text(); }

    json::Value toJson() const;
    static Pedal fromJson(const json::In& in);

    friend bool operator==(const Pedal&, const Pedal&) = default;
};

// A patch cable between two nodes ("in", "out" or a pedal's name).
struct Cable {
    std::string from;
    std::string to;
    double gainDB = 0;  // −60 … +12
    // A muted cable carries nothing but still counts for its destination's level normalisation.
    bool mute = false;

    // Two cables with equal endpoints are duplicates.
    std::array<std::string, 2> endpoints() const { return {from, to}; }

    json::Value toJson() const;
    static Cable fromJson(const json::In& in);

    friend bool operator==(const Cable&, const Cable&) = default;
};

// A node's place on the blueprint canvas, each coordinate within ±100,000.
struct NodePoint {
    double x = 0;
    double y = 0;

    json::Value toJson() const;
    static NodePoint fromJson(const json::In& in);

    friend bool operator==(const NodePoint&, const NodePoint&) = default;
};

struct RigPreset;

struct GuitarRig {
    static constexpr std::size_t maxPedals = 12;
    static constexpr std::size_t maxCables = 91;
    static constexpr double maxCoordinate = 100'000;
    static constexpr double minGainDB = -60;
    static constexpr double maxGainDB = 12;

    GuitarSource source = GuitarSource::electric;
    // Silences every pedal and the output level: the signal passes untouched.
    bool bypass = false;
    // 0 … 1; 0.5 is unity gain.
    double output = 0.5;
    std::vector<Pedal> pedals{};
    // Absent: the pedals in series between "in" and "out" (`linear()`).
    std::optional<std::vector<Cable>> links{};
    // Node name → layout in the blueprint editor.
    std::map<std::string, NodePoint> positions{};

    // Output in range, at most 12 pedals, a well-formed acyclic patch, distinct pedal ids, three knobs each
    // in range — checked in that order.
    bool valid() const;
    // The General MIDI program (0-based) that best matches the rig.
    std::uint8_t program() const;

    // The default chain: "in", every pedal in order, "out", joined by 0 dB cables.
    std::vector<Cable> linear() const;
    // The processing order of node names from "in" to "out", or nothing when the patch breaks a rule.
    std::optional<std::vector<std::string>> ordered() const;
    // Adds a 0 dB cable when the rig stays valid with it; answers whether it was added.
    bool connect(std::string_view from, std::string_view to);
    // Removes every cable with the endpoints of `cable`; the rig then always has explicit links.
    void disconnect(const Cable& cable);
    // Appends a pedal (not beyond 12) and wires it before "out".
    void addPedal(Pedal pedal);
    // Removes the pedal and its position, bridging the cables that went through it.
    void removePedal(const Uuid& id);

    // Built-in rigs, built once per run (their pedal identifiers differ between runs).
    static const GuitarRig& crunch();
    static const GuitarRig& nylon();
    static const GuitarRig& parallel();
    static const std::vector<RigPreset>& presets();

    json::Value toJson() const;
    // "positions" may be missing (no layout yet) but not null.
    static GuitarRig fromJson(const json::In& in);

    // The most JSON values one valid rig holds, and the bounds of its arrays, for readers that bound a
    // whole document before reading it.
    static constexpr std::size_t maxJsonValues = 1 + 3 + (1 + maxPedals * 8) + (1 + maxCables * 5) +
                                                 (1 + (maxPedals + 2) * 3);
    static void addJsonLimits(json::Limits& limits);

    friend bool operator==(const GuitarRig&, const GuitarRig&) = default;
};

struct RigPreset {
    std::string cn;
    std::string en;
    GuitarRig rig;
};

}  // namespace quillmar

template <>
struct std::hash<quillmar::Cable> {
    std::size_t operator()(const quillmar::Cable& c) const noexcept {
        std::size_t h = std::hash<std::string>()(c.from);
        h = h * 31 + std::hash<std::string>()(c.to);
        h = h * 31 + std::hash<double>()(c.gainDB == 0 ? 0.0 : c.gainDB);  // −0 equals 0
        return h * 31 + (c.mute ? 1 : 0);
    }
};

template <>
struct std::hash<quillmar::NodePoint> {
    std::size_t operator()(const quillmar::NodePoint& p) const noexcept {
        return std::hash<double>()(p.x == 0 ? 0.0 : p.x) * 31 + std::hash<double>()(p.y == 0 ? 0.0 : p.y);
    }
};
