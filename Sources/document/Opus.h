#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Bytes.h"
#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/GuitarRig.h"
#include "core/Hall.h"
#include "core/Json.h"
#include "core/Master3.h"
#include "core/Uuid.h"

namespace quillmar {
struct Song;
}

// The project document, format version 3. Every record is a plain value with memberwise equality. The
// large lists and every byte field sit in shared immutable buffers (`Shared`, `Bytes`) that are copied
// only when one copy is edited, so a copy of a whole project — as the undo history keeps dozens of —
// costs a handful of pointer copies. Edit a shared list through `edit()`; read it through `->` or `*`.
//
// `toJson()` of each record gives the record's own JSON object (owning its texts); `fromJson` reads one
// and throws `Failure` naming the key path for a missing key, a null, a wrong type, a fractional or
// overflowing integer, a bad UUID or bad Base64. Neither validates ranges: that is `Opus::checked()`.
namespace quillmar::document {

// Where a pattern's output sits in the project.
struct StrudelBinding3 {
    std::int64_t bar = 0;     // 0 … 511
    std::int64_t cycles = 1;  // 1 … 64
    std::vector<Uuid> partIDs;
    double startBeat = 0;     // 0 … 65,536

    json::Value toJson() const;
    static StrudelBinding3 fromJson(const json::In& in);
    friend bool operator==(const StrudelBinding3&, const StrudelBinding3&) = default;
};

struct KeySignature3 {
    std::int64_t fifths = 0;  // sharps when positive, flats when negative
    std::string mode = "major";

    // Fifths −7 … 7 and mode exactly "major" or "minor".
    bool valid() const;

    json::Value toJson() const;
    static KeySignature3 fromJson(const json::In& in);
    friend bool operator==(const KeySignature3&, const KeySignature3&) = default;
};

struct Bar3 {
    std::int64_t n = 4;   // meter numerator
    std::int64_t d = 4;   // meter denominator
    double bpm = 96;      // tempo at the start of the bar
    double endBPM = 96;   // tempo at its end; the tempo moves linearly over the bar's beats
    std::string label{};
    std::optional<KeySignature3> keySignature{};

    // n × 4 ÷ d beats, a denominator below 2 counting as 1.
    double length() const { return static_cast<double>(n) * 4.0 / static_cast<double>(d < 1 ? 1 : d); }

    json::Value toJson() const;
    static Bar3 fromJson(const json::In& in);
    friend bool operator==(const Bar3&, const Bar3&) = default;
};

// One note. Times are in beats from the project start.
struct Tone3 {
    Uuid id;
    std::int64_t pitch = 60;
    double start = 0;
    double duration = 1;
    std::int64_t velocity = 100;
    std::string style = "normal";
    double bend = 0;  // semitones
    double lag = 0;   // seconds added to the start when sounding

    static constexpr std::array<std::string_view, 9> styles{"normal",  "legato", "staccato", "pizzicato", "tremolo",
                                                            "roll",    "slide",  "vibrato",  "bend"};

    json::Value toJson() const;
    static Tone3 fromJson(const json::In& in);
    friend bool operator==(const Tone3&, const Tone3&) = default;
};

// One audio clip: a whole audio file placed at a beat. Offsets and lengths are in seconds.
struct Clip3 {
    Uuid id;
    std::string name;
    Bytes audio;
    double start = 0;
    double offset = 0;
    double duration = 0;
    double fadeIn = 0;
    double fadeOut = 0;
    double gain = 1;
    bool enabled = true;

    json::Value toJson() const;
    static Clip3 fromJson(const json::In& in);
    friend bool operator==(const Clip3&, const Clip3&) = default;
};

// One velocity layer of a sampled track.
struct Zone3 {
    std::int64_t root = 60;
    std::int64_t maxVelocity = 127;
    Bytes audio;

    json::Value toJson() const;
    static Zone3 fromJson(const json::In& in);
    friend bool operator==(const Zone3&, const Zone3&) = default;
};

// One automation point; `shape` is that of the segment that starts here: "linear", "smooth" or "hold".
struct Knot3 {
    double beat = 0;
    double value = 0;
    std::string shape = "linear";

    json::Value toJson() const;
    static Knot3 fromJson(const json::In& in);
    friend bool operator==(const Knot3&, const Knot3&) = default;
};

// From `beat` on, send return A uses `hall`.
struct RoomCue3 {
    double beat = 0;
    Hall hall;

    json::Value toJson() const;
    static RoomCue3 fromJson(const json::In& in);
    friend bool operator==(const RoomCue3&, const RoomCue3&) = default;
};

// From `beat` on, the part's rig is `rig`.
struct RigCue3 {
    double beat = 0;
    GuitarRig rig;

    json::Value toJson() const;
    static RigCue3 fromJson(const json::In& in);
    friend bool operator==(const RigCue3&, const RigCue3&) = default;
};

// Sorted by name; looked up by string_view without a copy.
using Curves3 = std::map<std::string, std::vector<Knot3>, std::less<>>;

// One track. The defaults are those of the blank project's piano track, except for `id` (all zero) and
// `name` (empty).
struct Part3 {
    Uuid id{};
    std::string name{};
    std::int64_t instrument = 0;  // index into the instrument catalogue; 4 is the voice (audio) track
    Shared<std::vector<Tone3>> notes{};
    Shared<std::vector<Clip3>> clips{};
    double volume = 0.83;
    double pan = 0;
    double sendA = 0.22;
    double sendB = 0;
    bool mute = false;
    bool solo = false;
    GuitarRig rig{};
    Shared<std::vector<RigCue3>> rigCues{};
    PianoVoice piano = PianoVoice::concert;
    std::vector<double> tone{0.75, 0.5, 0.5, 0.15};
    double lowDB = 0;
    double midDB = 0;
    double highDB = 0;
    std::optional<Uuid> sidechain{};
    double ducking = 0;
    Shared<Curves3> curves{};
    std::optional<Bytes> sample{};
    std::int64_t root = 60;
    Shared<std::vector<Zone3>> zones{};
    std::optional<std::string> au{};
    std::optional<std::string> auInstrument{};

    // The only curve names a project may hold.
    static constexpr std::array<std::string_view, 7> channels{"volume",     "pan",   "sendA",  "sendB",
                                                              "expression", "pitch", "sustain"};

    // The fixed value of a curve parameter while its curve has no points.
    double base(std::string_view name) const;
    // The automated value of a curve at a beat.
    double value(std::string_view name, double beat) const;
    // Sets a point: replaces every point less than 1e-6 beats from it, then keeps the curve sorted by beat
    // (stable, so equal beats keep their order).
    void point(std::string_view name, const Knot3& knot);
    // A copy for a duplicated track: fresh ids for the part, its notes and its clips; the name cut to 74
    // characters (and to whole characters within the name limit) followed by " · 2"; not soloed.
    Part3 duplicate() const;

    json::Value toJson() const;
    static Part3 fromJson(const json::In& in);
    friend bool operator==(const Part3&, const Part3&) = default;
};

// The name for a copy of a track whose name shows as `shown`, among tracks whose names show as `taken`:
// the name without a number an earlier copy was given (" 2", or the older " · 2", however often), cut
// like a duplicate's, then a space and the lowest number from 2 that no name in `taken` has.
std::string copyName(std::string_view shown, const std::vector<std::string>& taken);

class BeatClock3;

struct Opus {
    // The largest project document, read or written: 270 MiB.
    static constexpr std::int64_t cap = 283'115'520;

    std::int64_t version = 3;
    std::optional<Bytes> strudelOriginal;  // the pattern source, UTF-8
    std::optional<StrudelBinding3> strudelBinding;
    Uuid id;
    std::string title;
    Shared<std::vector<Bar3>> bars;
    Shared<std::vector<Part3>> parts;
    std::vector<Hall> halls;    // [0] send return A, [1] send return B
    Shared<std::vector<RoomCue3>> rooms;
    std::vector<Bytes> impulses;  // [0] return A, [1] return B; empty: the algorithmic hall
    Master3 master;

    // The blank project: eight bars of 4/4 at 96 BPM and one piano track.
    Opus();

    // Length in beats: the sum of the bar lengths.
    double length() const;
    // Length in seconds over the beat clock of the bars.
    double duration() const;
    // Notes over all parts.
    std::int64_t noteCount() const;

    // This project unchanged when every project rule holds; otherwise throws `OpusError` with the message
    // of the first rule broken. Never repairs anything.
    Opus checked() const;

    // Reads a project document: the size cap first ("工程文件过大", before any parsing), then the JSON
    // within `jsonLimits()` (a `Failure` naming the key path, or the place and the limit passed), then
    // `checked()`. Nothing of a refused document is kept.
    static Opus read(std::string_view data);
    static Opus read(const Bytes& data) { return read(data.view()); }
    // What `read` parses at most: the counts of a project at its limits, one meaning per key.
    static const json::Limits& jsonLimits();

    // The JSON document: keys sorted, slashes unescaped, no whitespace. Throws `OpusError` "工程文件过大，
    // 请减少内嵌媒体。 Project too large. Reduce embedded media." when it is longer than min(limit, cap), and
    // the writer's `Failure` for a number that is not finite or a text that is not UTF-8. Does not validate.
    Bytes data3(std::int64_t limit = cap) const;

    json::Value toJson() const;
    static Opus fromJson(const json::In& in);

    // The project of a stage song.
    static Opus from(const Song& song);

    friend bool operator==(const Opus&, const Opus&) = default;

private:
    // Empty of everything, for the reader to fill.
    struct Blank {};
    explicit Opus(Blank) {}
};

// The most embedded audio one project may carry: 180 MiB.
constexpr std::int64_t embeddedAudioLimit = 188'743'680;
// The bytes of embedded audio in a project: impulse responses, and every track's sample, zone audio and
// clip audio.
std::int64_t embeddedAudio(const Opus& score);

}  // namespace quillmar::document
