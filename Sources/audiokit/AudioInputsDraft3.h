#pragma once

#include <cstdint>
#include <optional>

#include "core/Uuid.h"
#include "routing/LoopInputs3.h"

namespace quillmar::audiokit {

// The channel selection of one interface being edited, for every bus at once: bus → channel → pan. A bus
// may keep an empty entry after its last channel went off; empty entries select nothing and are ignored
// when the draft is compared or applied.
struct AudioInputsDraft3 {
    // An interface offers at most this many channels.
    static constexpr std::int64_t maxChannels = 96;

    routing::LoopChannelMap3 map;

    // The pan of `ch` on `bus`; none when it is not selected.
    std::optional<double> value(const Uuid& bus, std::int64_t ch) const;
    // On stores the centre; off erases the channel and keeps the bus's entry.
    void set(const Uuid& bus, std::int64_t ch, bool on);
    // Exactly hard left and hard right.
    bool paired(const Uuid& bus, std::int64_t first) const;
    // Centres a paired pair, else pans it left and right: two writes, both channels selected after.
    void stereo(const Uuid& bus, std::int64_t first);
    std::size_t count(const Uuid& bus) const;
    // The map without its empty bus entries.
    routing::LoopChannelMap3 trimmed() const;
    bool same(const routing::LoopChannelMap3& other) const { return trimmed() == other; }

    // The channels offered of `channels`, the pair rows and the sheet's height in points.
    static std::int64_t offered(std::int64_t channels);
    static std::int64_t pairs(std::int64_t channels) { return (offered(channels) + 1) / 2; }
    static double height(std::int64_t channels);
};

}  // namespace quillmar::audiokit
