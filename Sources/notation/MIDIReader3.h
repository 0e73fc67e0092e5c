#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quillmar::notation {

// A cursor over one copy of a Standard MIDI File. Every read is bounded by `end`, which is the end of the
// data except while a track is read, when it is that track's chunk end; each fault throws
// `ExchangeError3` with its message.
class MIDIReader3 {
public:
    explicit MIDIReader3(std::span<const std::uint8_t> data);

    // The next n bytes, advancing: "MIDI 数据截断" when fewer are left.
    std::span<const std::uint8_t> take(std::int64_t n);
    // n bytes as an unsigned big-endian number (n = 0 gives 0).
    std::uint64_t integer(std::int64_t n);
    // A variable-length quantity of 1 to 4 bytes: "MIDI 变长整数无效" for a fifth.
    std::uint64_t vl();
    // One data byte; the general message when its top bit is set.
    std::uint8_t channelByte();
    // The tag `tag` and its 4-byte length; returns the offset just past the chunk, leaving the position on
    // its first data byte. "无法识别 MIDI 区块" for another tag, the general message for a length beyond
    // the remaining bytes.
    std::int64_t chunk(std::string_view tag);

    std::int64_t position = 0;
    std::int64_t end = 0;

    std::int64_t size() const noexcept { return static_cast<std::int64_t>(bytes_.size()); }
    // The byte at the position, not consumed; only while position < end.
    std::uint8_t peek() const noexcept { return bytes_[static_cast<std::size_t>(position)]; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace quillmar::notation
