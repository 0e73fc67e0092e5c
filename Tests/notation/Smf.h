/*
 * Assembles Standard MIDI Files byte by byte. A test chains calls on a TrackBytes to collect one
 * track's events, then smf writes the header and wraps each body in its own chunk. Event bytes go
 * in unchecked, so malformed tracks can be built as well.
 */
#pragma once

// Small Standard MIDI Files built by hand for the reader's tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/Bytes.h"
#include "core/Exchange3.h"

namespace quillmar::notation::testing {

using ByteList = std::vector<std::uint8_t>;

// Writes the low bytes of value, most significant first: 480 in two bytes gives 0x01 0xE0. Higher
// bits are dropped.
inline void be(ByteList& out, std::uint64_t value, int bytes) {
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(std::uint8_t((value >> shift) & 0xFF));
}

// One track body: events as delta time and bytes, written in order.
struct TrackBytes {
    ByteList body;

    TrackBytes& at(std::uint64_t delta, std::initializer_list<std::uint8_t> bytes) {
        const auto d = Exchange3::vl(delta);
        body.insert(body.end(), d.begin(), d.end());
        body.insert(body.end(), bytes);
        return *this;
    }
    TrackBytes& meta(std::uint64_t delta, std::uint8_t type, std::string_view text) {
        at(delta, {0xFF, type});
        const auto n = Exchange3::vl(text.size());
        body.insert(body.end(), n.begin(), n.end());
        body.insert(body.end(), text.begin(), text.end());
        return *this;
    }
    // Adds bytes without a delta time, for what at cannot express.
    TrackBytes& raw(std::initializer_list<std::uint8_t> bytes) {
        body.insert(body.end(), bytes);
        return *this;
    }
    // Neither append nor smf adds the end-of-track event, so a complete track has to call this
    // last.
    TrackBytes& end(std::uint64_t delta = 0) { return at(delta, {0xFF, 0x2F, 0x00}); }
};

inline ByteList header(std::uint16_t format, std::uint16_t tracks, std::uint16_t division) {
    ByteList out{'M', 'T', 'h', 'd', 0, 0, 0, 6};
    be(out, format, 2);
    be(out, tracks, 2);
    be(out, division, 2);
    return out;
}

inline void append(ByteList& out, const TrackBytes& track) {
    out.insert(out.end(), {'M', 'T', 'r', 'k'});
    be(out, track.body.size(), 4);
    out.insert(out.end(), track.body.begin(), track.body.end());
}

// The track count in the header follows the list.
inline ByteList smf(std::uint16_t format, std::uint16_t division, std::initializer_list<TrackBytes> tracks) {
    ByteList out = header(format, std::uint16_t(tracks.size()), division);
    for (const auto& t : tracks) append(out, t);
    return out;
}

}  // namespace quillmar::notation::testing
