/*
 * Reads and edits a nested map in which a channel's presence means it is selected and its number
 * is the pan: −1 left, 0 centre, 1 right. Lookups use find() and so add no entries, while edits
 * create the bus's entry on demand.
 */
#include "audiokit/AudioInputsDraft3.h"

#include <algorithm>

namespace quillmar::audiokit {

std::optional<double> AudioInputsDraft3::value(const Uuid& bus, std::int64_t ch) const {
    const auto b = map.find(bus);
    if (b == map.end()) return std::nullopt;
    const auto c = b->second.find(ch);
    if (c == b->second.end()) return std::nullopt;
    return c->second;
}

void AudioInputsDraft3::set(const Uuid& bus, std::int64_t ch, bool on) {
    auto& channels = map[bus];
    if (on)
        channels[ch] = 0;
    else
        channels.erase(ch);
}

bool AudioInputsDraft3::paired(const Uuid& bus, std::int64_t first) const {
    // An unselected channel gives an empty optional, which equals no number, so both channels must
    // be present.
    return value(bus, first) == -1.0 && value(bus, first + 1) == 1.0;
}

void AudioInputsDraft3::stereo(const Uuid& bus, std::int64_t first) {
    // Read before the writes, since the first one already changes what paired() would answer.
    const bool was = paired(bus, first);
    map[bus][first] = was ? 0.0 : -1.0;
    map[bus][first + 1] = was ? 0.0 : 1.0;
}

std::size_t AudioInputsDraft3::count(const Uuid& bus) const {
    const auto b = map.find(bus);
    return b == map.end() ? 0 : b->second.size();
}

routing::LoopChannelMap3 AudioInputsDraft3::trimmed() const {
    routing::LoopChannelMap3 out;
    for (const auto& [bus, channels] : map)
        if (!channels.empty()) out.emplace(bus, channels);
    return out;
}

std::int64_t AudioInputsDraft3::offered(std::int64_t channels) { return std::clamp<std::int64_t>(channels, 0, maxChannels); }

// Two channels make one row and 82 + 186 = 268; three rows would make 432 and are held at 430.
double AudioInputsDraft3::height(std::int64_t channels) { return std::min<double>(double(pairs(channels)) * 82 + 186, 430); }

}  // namespace quillmar::audiokit
