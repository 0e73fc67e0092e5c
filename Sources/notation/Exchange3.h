#pragma once

#include <array>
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

// ---- Measure layout, shared by the MusicXML writer and the notation pages ----

// The part of one note inside one measure, in ticks from the measure's start.
struct Fragment {
    std::int64_t start = 0;
    std::int64_t end = 0;  // always after start
    document::Tone3 note;
    bool inTie = false;   // the note began before this measure
    bool outTie = false;  // the note goes on past this measure
    std::int64_t voice = 0;  // the voice it is written in, the same for every piece of one note
};

// One chord: fragments sharing start and end, in ascending pitch.
struct Group {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::vector<Fragment> notes;
};

using Voice = std::vector<Group>;

// Fragments of one export, all tracks together.
inline constexpr std::int64_t fragmentBudget = 120'000;

// The shortest written resolution: every written start and end lies on this grid.
inline constexpr std::int64_t writtenGrid = 20;

// Readers keep four voices of a staff and drop the notes of any further one.
inline constexpr std::size_t readableVoices = 4;

// A track's notes as written pieces, one list per measure, in note start order. Starts and ends go to
// the nearest multiple of `writtenGrid`; a note ends on the next onset when it missed it by less than
// the shortest written value, and is at least that value long; a note or rest piece that would be
// shorter than it is absorbed by its neighbour. Overlapping notes, and every two notes of one pitch
// that sound at once, get separate voices, one voice for all pieces of a note, never more than four
// voices: beyond four a note shares a voice where its pitch is not sounding, cut into tied pieces; a
// fifth stroke of one key within the shortest value is written that value after the fourth before it,
// and only where the piece ends too soon lengthens the note of its pitch sounding in all four. Each piece is cut at the barlines and then into the shortest chain of
// tied written values. Every piece takes one unit of the shared budget; running out throws
// "跨小节连音过多，请缩小导出范围". `strokes`, when given, gets for every measure the number of notes
// whose written attack falls in it, those lengthening another note among them.
std::vector<std::vector<Fragment>> partition(const document::Part3& part, const std::vector<std::int64_t>& starts,
                                             std::int64_t& budget, std::vector<std::int64_t>* strokes = nullptr);

// A measure's fragments as chords spread over at most 64 voices, each fragment in its own voice when it
// fits there and else first-fit after it; never empty.
std::vector<Voice> voices(const std::vector<Fragment>& fragments);

// The shortest chain of written values that sums to `ticks`, longest first; empty when none does
// (below 40 ticks, or not a sum of them).
std::vector<std::int64_t> spelled(std::int64_t ticks);

// The nearest written value (the earlier, longer one on a tie).
const Value& value(std::int64_t ticks);

// The MusicXML type, dot and triplet text of a duration that is exactly a written value, else empty.
std::string kind(std::int64_t ticks);

// Whether a track is written in bass clef.
bool bass(const document::Part3& part);

// Text made safe for XML and HTML content and attribute values, and valid UTF-8 whatever came in.
std::string escaped(std::string_view text);

// The written note number of each kit pad, and the step letter of each pitch class.
inline constexpr std::array<std::int64_t, 11> drumDisplay{53, 60, 67, 62, 69, 67, 64, 57, 65, 60, 52};
inline constexpr std::array<char, 12> steps{'C', 'C', 'D', 'D', 'E', 'F', 'F', 'G', 'G', 'A', 'A', 'B'};

// A real number in its shortest round-trip decimal form, fixed notation, always with a fraction
// ("100.0", "-1.5", "0.0000001"); independent of the locale.
std::string real(double value);

// ---- MusicXML ----

// The project as a MusicXML 4.0 partwise score. Validates through `starts`; at most 32,000,000 bytes.
// Instrument names are the catalogue's Chinese ones, or its English ones for an English file; the reader
// knows both.
Bytes xml(const document::Opus& opus, bool english = false);

// Strokes of one measure of one part that the written score holds no attack of their own for: more
// strokes of one key at once than four voices hold, where the piece ends before they can be written
// later, or strokes a reader would merge with another of their key.
struct LeftOut {
    std::int64_t part = 0;     // from 0; written as part "P1" and on
    std::string name;          // the part's name as the score writes it
    std::int64_t measure = 0;  // from 1
    std::int64_t strokes = 0;

    friend bool operator==(const LeftOut&, const LeftOut&) = default;
};

// A MusicXML score and what it left out, in part and measure order; empty when every stroke is written.
struct XmlScore {
    Bytes data;
    std::vector<LeftOut> leftOut;
};

// `xml` with the strokes it left out; the bytes are the same.
XmlScore xmlScore(const document::Opus& opus, bool english = false);

// What an export that left strokes out tells its user, in Chinese or English, naming the count and every
// place (the first few, then how many more); empty when nothing was left out.
std::string leftOutNotice(const std::vector<LeftOut>& leftOut, bool english);

// One note element; `part` is the part id, used by kit tracks only.
std::string xmlTone(const Fragment& fragment, std::int64_t voice, bool chord, std::string_view part);

// The largest MusicXML file read or written.
inline constexpr std::int64_t xmlCap = 32'000'000;

namespace testing {
// Lowers the cap of the files `xml` writes (not of those it reads) to `bytes` while it lives, so that a
// test reaches it with a small project. One at a time.
class LowerXmlCap {
public:
    explicit LowerXmlCap(std::int64_t bytes);
    ~LowerXmlCap();
    LowerXmlCap(const LowerXmlCap&) = delete;
    LowerXmlCap& operator=(const LowerXmlCap&) = delete;
};
}  // namespace testing

// A new project from an uncompressed partwise MusicXML file. The bytes are untrusted: nothing but them
// is read (no DTD, no entity), and hard limits bound depth, element count, sizes and notes.
document::Opus readXML(std::span<const std::uint8_t> data);
inline document::Opus readXML(const Bytes& data) { return readXML(data.span()); }
inline document::Opus readXML(std::string_view data) {
    return readXML(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
}

}  // namespace quillmar::Exchange3
