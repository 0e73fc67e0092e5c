#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Bytes.h"
#include "core/Drums.h"
#include "core/Exchange3.h"
#include "document/Opus.h"
#include "notation/ExchangeError3.h"

// What the project's file exchange shares: the 960-tick grid and the checks every exporter runs first,
// the tempo points of a bar, the finishing step of every importer, and the General MIDI tables. The
// drum kit's keys are `quillmar::drums`, the one table the live MIDI input reads too.
namespace quillmar::Exchange3 {

inline constexpr std::int64_t ticksPerBeat = 960;

// Ticks of a bar on the 960 grid: 3840 × n / d for the denominators the exchange accepts.
std::int64_t barTicks(const document::Bar3& bar);

// The bar start ticks, one per bar and one more for the song end; also the validation every exporter
// runs first. The document's own check goes first and its error passes unchanged; any other limit
// broken throws `ExchangeError3` with the general message.
std::vector<std::int64_t> starts(const document::Opus& opus);

// The tempo points of one bar as (tick offset, BPM): one point for a constant bar; for a ramp 3 to 65
// points, the last one tick before the bar end carrying the end tempo exactly.
std::vector<std::pair<std::int64_t, double>> tempoMap(const document::Bar3& bar);

// The finishing step of the importers: counts, meters and finite tempos (then clamped to 20…320 BPM),
// the voice track refused, notes at least 1/3840 beat long inside the song and folded by octaves into
// their instrument's range; then `starts`.
document::Opus imported(document::Opus opus);

// The General MIDI program of every catalogue index.
const std::vector<std::int64_t>& programs();

// The curves that travel as MIDI controller lanes, in ascending controller number; 128 is pitch bend.
const std::map<std::int64_t, std::string>& controllers();

// One written note value on the 960 grid.
struct Value {
    std::int64_t ticks = 0;
    std::string type;  // the MusicXML note type
    bool dot = false;
    bool triplet = false;
    std::int64_t flags = 0;

    friend bool operator==(const Value&, const Value&) = default;
};

// The 21 written note values, longest first.
const std::vector<Value>& values();

// The catalogue index for an imported track, from its program, a name hint and the percussion flag.
// Never the voice track.
std::int64_t instrument(std::int64_t program, std::string_view hint, bool drum);

// The kit pad (0 to 10) for any General MIDI drum key.
std::int64_t drumIndex(std::int64_t key);

// A controller lane's MIDI value as a curve value (lane 128: the 14-bit pitch bend). Unlisted lanes give 0.
double decodeControl(std::int64_t number, std::int64_t value);

// A curve value as the lane's MIDI value: 7 bits, or 14 for pitch bend, clamped after rounding.
std::int64_t encodeControl(std::int64_t number, double value);

// The project as a Standard MIDI File, format 1 at 960 ticks per quarter note. Validates through
// `starts` before it produces anything; its only failures are that validation's. Deterministic.
Bytes midi(const document::Opus& opus);

// The largest Standard MIDI File the reader takes: 24 MiB.
inline constexpr std::int64_t midiCap = 25'165'824;

// A new project from the bytes of a format 0 or 1 Standard MIDI File with ticks-per-quarter timing.
// Throws `ExchangeError3` (or the document check's error) and never touches any other project.
document::Opus readMIDI(std::span<const std::uint8_t> data);
inline document::Opus readMIDI(const Bytes& data) { return readMIDI(data.span()); }

}  // namespace quillmar::Exchange3
