/*
 * Decodes big-endian numbers, variable-length quantities and chunk headers from a private copy of
 * the data. The reads here all draw their bytes through take, which checks the bound and then
 * advances, so a caller confines them to a track by setting end.
 */
#include "notation/MIDIReader3.h"

#include <cstring>

#include "notation/ExchangeError3.h"

namespace quillmar::notation {

MIDIReader3::MIDIReader3(std::span<const std::uint8_t> data)
    : end(static_cast<std::int64_t>(data.size())), bytes_(data.begin(), data.end()) {}

std::span<const std::uint8_t> MIDIReader3::take(std::int64_t n) {
    // Comparing with the bytes left, instead of adding n to position, avoids overflow for a huge
    // n.
    if (n < 0 || n > end - position) throw ExchangeError3(messages::midiTruncated);
    const std::span<const std::uint8_t> slice(bytes_.data() + position, static_cast<std::size_t>(n));
    position += n;
    return slice;
}

std::uint64_t MIDIReader3::integer(std::int64_t n) {
    std::uint64_t value = 0;
    for (const std::uint8_t b : take(n)) value = (value << 8) | b;
    return value;
}

std::uint64_t MIDIReader3::vl() {
    std::uint64_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t b = take(1)[0];
        // Seven bits a byte, highest first: 0x81 0x48 gives 1 × 128 + 72 = 200.
        value = (value << 7) | (b & 0x7F);
        if ((b & 0x80) == 0) return value;
    }
    throw ExchangeError3(messages::midiVariableLength);
}

std::uint8_t MIDIReader3::channelByte() {
    const std::uint8_t b = take(1)[0];
    if (b & 0x80) throw ExchangeError3(messages::general);
    return b;
}

std::int64_t MIDIReader3::chunk(std::string_view tag) {
    const auto found = take(4);
    if (std::memcmp(found.data(), tag.data(), 4) != 0) throw ExchangeError3(messages::midiChunk);
    const auto length = static_cast<std::int64_t>(integer(4));
    if (length > end - position) throw ExchangeError3(messages::general);
    return position + length;
}

}  // namespace quillmar::notation
