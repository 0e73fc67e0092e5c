/*
 * Joins two pins into a cable's source and bus in either order, hashes pins for use as map keys,
 * and derives the card, side order and colour text of a source.
 */
#include "canvas/LoopPin3.h"

#include <functional>

namespace quillmar::canvas {

using routing::LoopSource3;

std::optional<std::pair<LoopSource3, Uuid>> LoopPin3::pair(const LoopPin3& other) const {
    if (const auto* source = sourceValue())
        if (const auto* bus = other.busValue()) return std::pair{*source, *bus};
    if (const auto* bus = busValue())
        if (const auto* source = other.sourceValue()) return std::pair{*source, *bus};
    return std::nullopt;
}

std::size_t LoopPin3::hash() const noexcept {
    // Source hashes come out even and bus hashes odd, also after wraparound, so a source and a bus
    // never share a hash: 5 becomes 10 or 11.
    if (const auto* source = sourceValue()) return routing::LoopSourceHash{}(*source) * 2;
    return busValue()->hash() * 2 + 1;
}

LoopSource3 cardKey(const LoopSource3& source) { return source.trimKey(); }

int sideRank(const LoopSource3& source) {
    switch (source.kind) {
    case LoopSource3::Kind::application:
    // Any index but 0 ranks as a right side.
    case LoopSource3::Kind::system: return source.index == 0 ? -1 : 1;
    default: return 0;
    }
}

std::string colorKey(const LoopSource3& source) {
    switch (source.kind) {
    case LoopSource3::Kind::application: return source.id;
    case LoopSource3::Kind::system: return "system";
    case LoopSource3::Kind::input: return "input-" + std::to_string(source.index);
    case LoopSource3::Kind::interface: return source.id + "-" + std::to_string(source.index);
    }
    return {};
}

}  // namespace quillmar::canvas
