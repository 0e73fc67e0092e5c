#pragma once

#include <cstdint>
#include <vector>

// Building blocks of the MIDI file format shared by the stage song's export and the project's MIDI exchange.
namespace quillmar::Exchange3 {

// `value` as a MIDI variable-length quantity: groups of 7 bits, most significant first, bit 7 set on
// every byte but the last; 0 is the single byte 00.
std::vector<std::uint8_t> vl(std::uint64_t value);

}  // namespace quillmar::Exchange3
