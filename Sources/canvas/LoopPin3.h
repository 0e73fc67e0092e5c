#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "core/Uuid.h"
#include "routing/LoopPatch3.h"

// One socket of the patch canvas: a source's, or a bus's.
namespace quillmar::canvas {

class LoopPin3 {
public:
    static LoopPin3 source(routing::LoopSource3 source) { return LoopPin3(std::move(source)); }
    static LoopPin3 bus(Uuid id) { return LoopPin3(id); }

    bool isSource() const noexcept { return value_.index() == 0; }
    bool isBus() const noexcept { return value_.index() == 1; }
    // The payload of the pin's own kind; none for the other kind.
    const routing::LoopSource3* sourceValue() const noexcept { return std::get_if<0>(&value_); }
    const Uuid* busValue() const noexcept { return std::get_if<1>(&value_); }

    // The two pins as a cable's ends, whichever of them is the source; none when both are of one kind.
    std::optional<std::pair<routing::LoopSource3, Uuid>> pair(const LoopPin3& other) const;

    std::size_t hash() const noexcept;
    friend bool operator==(const LoopPin3&, const LoopPin3&) = default;

private:
    explicit LoopPin3(routing::LoopSource3 source) : value_(std::in_place_index<0>, std::move(source)) {}
    explicit LoopPin3(Uuid id) : value_(std::in_place_index<1>, id) {}

    std::variant<routing::LoopSource3, Uuid> value_;
};

struct LoopPinHash {
    std::size_t operator()(const LoopPin3& pin) const noexcept { return pin.hash(); }
};

// The source whose card carries this one: both sides of an application, and of system audio, share the
// card of their left side; every input and interface channel has its own.
routing::LoopSource3 cardKey(const routing::LoopSource3& source);
// The order of sources within one card: left sides (-1) before channels (0) before right sides (+1).
int sideRank(const routing::LoopSource3& source);
// The text whose colour a source's cables take in the companion's own window: the application id (both
// sides share it), "system", "input-<n>" or "<device>-<channel>".
std::string colorKey(const routing::LoopSource3& source);

}  // namespace quillmar::canvas

template <>
struct std::hash<quillmar::canvas::LoopPin3> : quillmar::canvas::LoopPinHash {};
