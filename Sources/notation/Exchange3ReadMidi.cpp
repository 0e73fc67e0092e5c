// A Standard MIDI File read into a new project. The input is untrusted: every read is bounded by the
// cursor, and the event, note, knot and bar limits bound the work and the size of the result.
#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

#include "core/Catalogue.h"
#include "core/Text.h"
#include "notation/Exchange3.h"
#include "notation/MIDIReader3.h"

namespace quillmar::Exchange3 {

using document::Bar3;
using document::KeySignature3;
using document::Knot3;
using document::Opus;
using document::Part3;
using document::Tone3;
using notation::ExchangeError3;
using notation::MIDIReader3;
namespace messages = notation::messages;

namespace {

constexpr std::int64_t maxEvents = 800'000;
// Counted over the whole file, like the events; maxKnots holds for each curve of each channel.
constexpr std::int64_t maxNotes = 100'000;
constexpr std::size_t maxKnots = 8'192;
constexpr std::size_t maxBars = 512;
constexpr std::size_t nameBytes = 240;

[[noreturn]] void fail(std::string_view message) { throw ExchangeError3(message); }

// The cut at 240 bytes can fall inside a character, so invalid UTF-8 is replaced after cutting,
// not before.
std::string name(std::span<const std::uint8_t> bytes) {
    const std::size_t kept = std::min(bytes.size(), nameBytes);
    return text::replacingInvalidUtf8(std::string_view(reinterpret_cast<const char*>(bytes.data()), kept));
}

// The defaults stand for any stretch before the first meter event.
struct Meter {
    std::int64_t n = 4;
    std::int64_t d = 4;
};

// What the whole file gathers across its tracks. A later entry at the same key replaces an earlier one.
struct Song {
    std::int64_t notes = 0;
    std::int64_t events = 0;
    std::int64_t end = 0;  // in ticks
    std::map<std::int64_t, double> tempos;
    std::map<std::int64_t, Meter> meters;
    // The other maps are keyed by plain ticks. bars() scales tempos and meters itself, looks
    // labels up at start / 16, and uses these keys as they are.
    std::map<std::int64_t, KeySignature3> keys;  // by tick × 16
    std::map<std::int64_t, std::string> labels;
};

// The notes started with one key on one channel, first started first closed.
struct OpenKey {
    // Indexes into the channel's note list, which stay valid while that list grows.
    std::vector<std::size_t> notes;
    std::size_t closed = 0;
};

// What one track gathers; made afresh for every track.
struct TrackState {
    // The program last set on each channel. It is read only when the channel's first note makes
    // its part, so a later program change does not alter the instrument.
    std::array<std::int64_t, 16> programs{};
    // Empty until the channel's first sounding note. A channel that holds nothing but controls
    // therefore yields no part, and its curves are dropped.
    std::array<std::optional<Part3>, 16> parts;
    std::array<std::vector<Tone3>, 16> notes;
    std::array<document::Curves3, 16> curves;
    std::vector<OpenKey> open = std::vector<OpenKey>(16 * 128);
    std::string trackName;
    std::string instrumentName;
};

// Reads one MTrk chunk with reader.end narrowed to it, gathers notes and curves per channel, then
// turns each channel that has notes into a part. Tempo, meter, key and label events go into
// `song`, because they apply to the whole file whichever track carries them.
void readTrack(MIDIReader3& reader, Song& song, Opus& opus, bool firstTrack, std::int64_t division,
               std::int64_t tickLimit) {
    const std::int64_t chunkEnd = reader.chunk("MTrk");
    reader.end = chunkEnd;
    TrackState track;
    const auto beats = [&](std::int64_t ticks) { return static_cast<double>(ticks) / static_cast<double>(division); };
    const double shortest = 1.0 / static_cast<double>(division);
    std::int64_t tick = 0;
    std::optional<std::uint8_t> running;

    while (reader.position < reader.end) {
        tick += static_cast<std::int64_t>(reader.vl());
        // Checked at each event, so a file that breaks a limit is refused before the rest of it is
        // read.
        if (++song.events > maxEvents || tick > tickLimit) fail(messages::midiLimits);
        std::uint8_t status = reader.take(1)[0];
        if (status < 0x80) {
            // A data byte with no status in force has no message to belong to.
            if (!running) fail(messages::midiStatus);
            --reader.position;  // the byte is the first data byte of the running status's message
            status = *running;
        }
        if (status < 0xF0) {
            running = status;
            const std::size_t channel = status & 0x0F;
            const std::uint8_t kind = status & 0xF0;
            const std::uint8_t first = reader.channelByte();
            // Channel pressure has one data byte and is dropped. Leaving here matters, because the
            // read of a second byte below would swallow the start of the next event.
            if (kind == 0xD0) continue;
            if (kind == 0xC0) {
                track.programs[channel] = first;
                continue;
            }
            const std::uint8_t second = reader.channelByte();
            // Controllers outside the table, and key pressure, match no branch below, but both
            // their data bytes have been consumed by now.
            if ((kind == 0xB0 && controllers().contains(first)) || kind == 0xE0) {
                const std::int64_t lane = kind == 0xE0 ? 128 : first;
                // Pitch bend sends its low seven bits first, so the bytes 00 40 give 0 + 128 * 64
                // = 8192.
                const std::int64_t value = kind == 0xE0 ? first + 128 * second : second;
                auto& curve = track.curves[channel][controllers().at(lane)];
                const double beat = beats(tick);
                // A second value at the same tick replaces the first. Exact comparison works
                // because equal ticks give equal quotients, and popping before the limit check
                // lets a full curve still replace its last knot.
                if (!curve.empty() && curve.back().beat == beat) curve.pop_back();
                if (curve.size() >= maxKnots) fail(messages::midiLane);
                curve.push_back({beat, decodeControl(lane, value), "hold"});
            } else if (kind == 0x90 && second > 0) {
                if (++song.notes > maxNotes) fail(messages::midiNotes);
                const bool drum = channel == 9;
                if (!track.parts[channel]) {
                    Part3 part;
                    // Uses the names read so far; a name event that follows the first note comes
                    // too late to influence the instrument.
                    part.instrument = instrument(track.programs[channel],
                                                 track.instrumentName.empty() ? track.trackName : track.instrumentName,
                                                 drum);
                    track.parts[channel] = std::move(part);
                }
                Tone3 note;
                note.pitch = drum ? drumIndex(first) : first;
                note.start = beats(tick);
                // A placeholder of one tick, overwritten by the matching note-off or by the sweep
                // after the loop.
                note.duration = shortest;
                note.velocity = second;
                auto& notes = track.notes[channel];
                // Must come before the push_back below, while notes.size() is still the index this
                // note is about to take.
                track.open[first + 128 * channel].notes.push_back(notes.size());
                notes.push_back(std::move(note));
                song.end = std::max(song.end, tick + 1);
            } else if (kind == 0x80 || kind == 0x90) {
                // A note-on with velocity 0 also lands here and counts as a release. With 480
                // ticks to the beat, the same key struck at 0 and 480 and released at 960 and 1440
                // gives two notes of 2 beats each. A release with nothing open is ignored.
                OpenKey& key = track.open[first + 128 * channel];
                if (key.notes.size() > key.closed) {
                    Tone3& note = track.notes[channel][key.notes[key.closed++]];
                    note.duration = std::max(beats(tick) - note.start, shortest);
                }
            }
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            // A system exclusive event cancels running status, as a meta event does below, so the
            // next channel message must bring its own status byte.
            running.reset();
            reader.take(static_cast<std::int64_t>(reader.vl()));
            continue;
        }
        if (status != 0xFF) fail(messages::general);
        running.reset();
        const std::uint8_t type = reader.take(1)[0];
        const auto data = reader.take(static_cast<std::int64_t>(reader.vl()));
        switch (type) {
            case 0x2F:
                if (!data.empty()) fail(messages::general);
                // Jumping to the chunk's end stops the loop and skips whatever follows the
                // end-of-track event.
                reader.position = chunkEnd;
                break;
            case 0x03: track.trackName = name(data); break;
            case 0x04: track.instrumentName = name(data); break;
            case 0x06: song.labels[tick] = name(data); break;
            case 0x51: {
                if (data.size() != 3) fail(messages::general);
                const std::int64_t micros = (std::int64_t{data[0]} << 16) | (std::int64_t{data[1]} << 8) | data[2];
                // Zero is refused because the next line divides by it. 500,000 microseconds give
                // 120 BPM.
                if (micros <= 0) fail(messages::general);
                song.tempos[tick] = 60'000'000.0 / static_cast<double>(micros);
                break;
            }
            case 0x58:
                // The second byte is a power of two, so a limit of 6 allows denominators up to 64.
                if (data.size() != 4 || data[0] < 1 || data[0] > 64 || data[1] > 6) fail(messages::general);
                song.meters[tick] = {data[0], std::int64_t{1} << data[1]};
                break;
            case 0x59: {
                if (data.size() != 2 || data[1] > 1) fail(messages::general);
                KeySignature3 key;
                // The byte is signed: 0xFD means -3, three flats.
                key.fifths = static_cast<std::int8_t>(data[0]);
                key.mode = data[1] == 1 ? "minor" : "major";
                if (!key.valid()) fail(messages::general);
                song.keys[tick * 16] = std::move(key);
                break;
            }
            default: break;
        }
    }

    // Notes never released last until the track's final tick, and at least one tick.
    for (std::size_t channel = 0; channel < 16; ++channel)
        for (std::size_t k = 0; k < 128; ++k) {
            OpenKey& key = track.open[k + 128 * channel];
            for (std::size_t i = key.closed; i < key.notes.size(); ++i) {
                Tone3& note = track.notes[channel][key.notes[i]];
                note.duration = std::max(beats(tick) - note.start, shortest);
            }
        }
    // Counts silence after the last note too, so trailing empty bars survive.
    song.end = std::max(song.end, tick);
    if (firstTrack && !track.trackName.empty()) opus.title = track.trackName;

    // Decides whether names need a channel number: a track "Piano" sounding on channels 0 and 1
    // gives "Piano · 1" and "Piano · 2", while a single part keeps the bare name.
    const auto made = std::count_if(track.parts.begin(), track.parts.end(), [](const auto& p) { return p.has_value(); });
    auto& parts = opus.parts.edit();
    for (std::size_t channel = 0; channel < 16; ++channel) {
        if (!track.parts[channel]) continue;
        Part3 part = std::move(*track.parts[channel]);
        if (track.trackName.empty())
            part.name = cn()[static_cast<std::size_t>(part.instrument)];
        else if (made > 1)
            part.name = track.trackName + " · " + std::to_string(channel + 1);
        else
            part.name = track.trackName;
        // A curve that starts later gets a knot at beat 0 with the part's base value, so the
        // stretch before its first event is defined.
        for (auto& [curveName, knots] : track.curves[channel])
            if (!knots.empty() && knots.front().beat > 0)
                knots.insert(knots.begin(), Knot3{0, part.base(curveName), "hold"});
        part.curves = std::move(track.curves[channel]);
        part.notes = std::move(track.notes[channel]);
        parts.push_back(std::move(part));
    }
    // Opens the window again; otherwise the next track's chunk header would lie beyond the end.
    reader.end = reader.size();
}

// The entry in force at `key`: the last at or before it (`inclusive`) or strictly before it.
template <class Map>
const typename Map::mapped_type* inForce(const Map& map, std::int64_t key, bool inclusive) {
    // With entries at 0 and 1920, key 1920 finds the one at 1920 when inclusive and the one at 0
    // when not. Null means nothing precedes the key, and the caller supplies a default.
    auto found = inclusive ? map.upper_bound(key) : map.lower_bound(key);
    if (found == map.begin()) return nullptr;
    return &std::prev(found)->second;
}

// Lays bars end to end from tick 0 until they cover the song's end. Positions in here are
// sixteenths of a tick. At least one bar is made, because the end is tested only after a bar has
// been added.
std::vector<Bar3> bars(const Song& song, std::int64_t division) {
    // Sixteenths of a tick make every bar length up to a denominator of 64 a whole number.
    std::map<std::int64_t, double> tempos;
    for (const auto& [tick, bpm] : song.tempos) tempos.emplace(tick * 16, bpm);
    std::map<std::int64_t, Meter> meters;
    for (const auto& [tick, meter] : song.meters) meters.emplace(tick * 16, meter);
    // Microseconds rarely give a round tempo: 500,001 works out at 119.99976 BPM and is kept as
    // 120.
    const auto thousandth = [](double bpm) { return std::round(bpm * 1000.0) / 1000.0; };

    const std::int64_t songEnd = song.end * 16;
    std::vector<Bar3> result;
    std::int64_t start = 0;
    while (result.size() < maxBars) {
        // Meter is looked up at bar starts only, so a change in the middle of a bar takes effect
        // from the next one.
        const Meter* meterHere = inForce(meters, start, true);
        const Meter meter = meterHere ? *meterHere : Meter{};
        const double* startTempo = inForce(tempos, start, true);
        // A whole note is four beats of `division` ticks, times 16. For 7/8 at 480 that is 7 * 480
        // * 64 / 8 = 26,880, or 1,680 ticks.
        const std::int64_t length = meter.n * division * 64 / meter.d;
        const std::int64_t barEnd = start + length;
        // Strictly before the barline, so a tempo set exactly there belongs to the next bar. With
        // 120 at the start and 90 halfway through, this bar runs from 120 to 90 and the next
        // starts at 90.
        const double* endTempo = inForce(tempos, barEnd, false);
        Bar3 bar;
        bar.n = meter.n;
        bar.d = meter.d;
        bar.bpm = thousandth(startTempo ? *startTempo : 120.0);
        bar.endBPM = thousandth(endTempo ? *endTempo : 120.0);
        // Labels and key signatures are taken only where they fall on a bar's start; those inside
        // a bar are not carried over.
        if (const auto label = song.labels.find(start / 16); label != song.labels.end()) bar.label = label->second;
        if (const auto key = song.keys.find(start); key != song.keys.end()) bar.keySignature = key->second;
        result.push_back(std::move(bar));
        if (barEnd >= songEnd) return result;
        start = barEnd;
    }
    fail(messages::midiBars);
}

}  // namespace

Opus readMIDI(std::span<const std::uint8_t> data) {
    if (static_cast<std::int64_t>(data.size()) > midiCap) fail(messages::midiTooLarge);
    MIDIReader3 reader(data);
    const std::int64_t headerEnd = reader.chunk("MThd");
    // A longer header is accepted; its extra bytes are skipped when the position is set to
    // headerEnd below.
    if (headerEnd - reader.position < 6) fail(messages::general);
    const auto format = reader.integer(2);
    const auto tracks = reader.integer(2);
    const auto division = static_cast<std::int64_t>(reader.integer(2));
    // A format 1 file of more tracks than a project holds is refused for that, not for its format.
    if (format == 1 && tracks > 256 && division >= 1 && division <= 32767) fail(messages::midiTracks);
    const bool layout = (format == 1 && tracks >= 1 && tracks <= 256) || (format == 0 && tracks == 1);
    // A division above 32767 has its top bit set, which marks time-code units instead of ticks per
    // beat; those are refused.
    if (!layout || division < 1 || division > 32767) fail(messages::midiFormat);
    reader.position = headerEnd;

    Opus opus;
    opus.bars = std::vector<Bar3>{};
    opus.parts = std::vector<Part3>{};
    opus.title = "MIDI";
    // Allows 131,072 beats whatever the division is.
    const std::int64_t tickLimit = division * 131'072;

    Song song;
    for (std::uint64_t i = 0; i < tracks; ++i) readTrack(reader, song, opus, i == 0, division, tickLimit);
    if (opus.parts->empty()) fail(messages::midiNoNotes);
    // Fresh ids for every part and note, drawn at once: one draw per note would cost more than the read.
    auto& parts = opus.parts.edit();
    // Counts one id per part and one per note. The loop below must walk the same lists, so that it
    // uses exactly as many as were drawn.
    std::size_t count = parts.size();
    for (const auto& part : parts) count += part.notes->size();
    const std::vector<Uuid> ids = Uuid::many(count);
    std::size_t next = 0;
    for (auto& part : parts) {
        part.id = ids[next++];
        for (auto& note : part.notes.edit()) note.id = ids[next++];
    }
    // Has to follow all the tracks, since any of them may add tempos or meters or move the song's
    // end.
    opus.bars = bars(song, division);
    return imported(std::move(opus));
}

}  // namespace quillmar::Exchange3
