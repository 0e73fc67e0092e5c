#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "canvas/LoopLayout3.h"
#include "routing/LoopPatch3.h"

// Small patches for the canvas tests: buses and cables with ids that read as numbers.
namespace quillmar::canvas::testing {

using routing::LoopBus3;
using routing::LoopCable3;
using routing::LoopGraph3;
using routing::LoopSource3;

inline Uuid id(std::uint8_t n, std::uint8_t kind = 0) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[0] = kind;
    bytes[15] = n;
    return Uuid(bytes);
}
// Bus k has id(k, 1), cable k id(k, 2).
inline Uuid busId(int k) { return id(static_cast<std::uint8_t>(k), 1); }
inline Uuid cableId(int k) { return id(static_cast<std::uint8_t>(k), 2); }

inline LoopSource3 input(int n) { return LoopSource3::input(n); }
inline LoopSource3 app(std::string bundle, int side) { return LoopSource3::application(std::move(bundle), side); }
inline LoopSource3 device(std::string uid, int channel) { return LoopSource3::interface(std::move(uid), channel); }

struct Wire {
    LoopSource3 source;
    int bus;
};

// `buses` buses and one cable per wire, cable k from the k-th wire.
inline LoopGraph3 graph(int buses, std::initializer_list<Wire> wires = {}) {
    LoopGraph3 g;
    for (int k = 0; k < buses; ++k) g.buses.push_back({busId(k), "Bus " + std::to_string(k + 1)});
    int k = 0;
    for (const auto& w : wires) g.cables.push_back({cableId(k++), w.source, busId(w.bus)});
    return g;
}

inline Point socketOf(const LoopLayout3& layout, const LoopPin3& pin) {
    const auto p = layout.socket(pin);
    return p ? *p : Point{-1e9, -1e9};
}

}  // namespace quillmar::canvas::testing
