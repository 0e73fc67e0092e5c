// The project as a Standard MIDI File.
#include <algorithm>
#include <cmath>

#include "core/Catalogue.h"
#include "notation/Exchange3.h"

namespace quillmar::Exchange3 {

using document::Opus;

namespace {

// One track's events: each event's bytes live in one shared pool, so 100,000 notes make no 200,000
// small allocations.
class Track {
public:
    // Callers pass the status and data bytes without a delta time, in any order, since write()
    // sorts and adds the deltas.
    void add(std::int64_t tick, int order, std::initializer_list<std::uint8_t> bytes) {
        begin(tick, order);
        pool_.insert(pool_.end(), bytes);
        finish();
    }

    // A meta event carrying text: FF, type, the length as a variable-length quantity, the bytes.
    void text(std::int64_t tick, int order, std::uint8_t type, std::string_view text) {
        begin(tick, order);
        pool_.push_back(0xFF);
        pool_.push_back(type);
        const auto length = vl(text.size());
        pool_.insert(pool_.end(), length.begin(), length.end());
        pool_.insert(pool_.end(), text.begin(), text.end());
        finish();
    }

    // "MTrk", the body's length and the body: events sorted by tick and order (stable), then the end of
    // the track exactly at `end`.
    void write(std::string& out, std::int64_t end) {
        // At one tick the lower order goes first. Parts use 4 for note-off, 5 for controls and 6
        // for note-on, so a repeated key is released before it is struck again, and a new note
        // starts with its controls already set.
        std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
            return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
        });
        std::string body;
        body.reserve(pool_.size() + events_.size() * 2 + 8);
        std::int64_t last = 0;
        const auto delta = [&](std::int64_t tick) {
            // The clamp gives a zero delta when `end` lies before the last event written, because
            // a delta time cannot be negative.
            const auto bytes = vl(static_cast<std::uint64_t>(std::max<std::int64_t>(tick - last, 0)));
            body.append(bytes.begin(), bytes.end());
            last = std::max(last, tick);
        };
        for (const Event& event : events_) {
            delta(event.tick);
            body.append(reinterpret_cast<const char*>(pool_.data()) + event.offset, event.size);
        }
        delta(end);
        // The explicit length keeps the final zero byte, at which a plain C string would stop.
        body.append("\xFF\x2F\x00", 3);
        out.append("MTrk");
        const auto size = static_cast<std::uint32_t>(body.size());
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((size >> shift) & 0xFF));
        out.append(body);
    }

private:
    struct Event {
        std::int64_t tick;
        int order;
        // An offset rather than a pointer, because pool_ may move its storage as it grows.
        std::size_t offset;
        std::size_t size;
    };

    // Must be paired with finish(), which takes the size from how far the pool has grown since;
    // until then the event counts as empty.
    void begin(std::int64_t tick, int order) { events_.push_back({tick, order, pool_.size(), 0}); }
    void finish() { events_.back().size = pool_.size() - events_.back().offset; }

    std::vector<Event> events_;
    std::vector<std::uint8_t> pool_;
};

std::int64_t onGrid(double beats) { return std::llround(beats * static_cast<double>(ticksPerBeat)); }

// Keeps the low eight bits, so a negative number of fifths comes out in two's complement: -3
// becomes 0xFD.
std::uint8_t byte(std::int64_t value) { return static_cast<std::uint8_t>(value & 0xFF); }

// The smallest power of two not below d, as the meter event wants its denominator: 8 gives 3, and
// 1 gives 0.
std::uint8_t log2Of(std::int64_t d) {
    std::uint8_t power = 0;
    while ((std::int64_t{1} << power) < d) ++power;
    return power;
}

}  // namespace

Bytes midi(const Opus& opus) {
    const std::vector<std::int64_t> s = starts(opus);
    const std::int64_t end = s.back();
    const auto& bars = *opus.bars;
    const auto& parts = *opus.parts;

    std::string out;
    out.append("MThd\x00\x00\x00\x06\x00\x01\x00", 11);
    out.push_back(static_cast<char>(parts.size() + 1));
    // 0x03C0 is 960 ticks per quarter note. It is written as a literal, so it has to agree with
    // the ticksPerBeat that onGrid() uses.
    out.append("\x03\xC0", 2);

    Track first;
    first.text(0, 0, 0x03, opus.title);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto& bar = bars[i];
        const std::int64_t at = s[i];
        if (i == 0 || bar.n != bars[i - 1].n || bar.d != bars[i - 1].d) {
            // Metronome clocks run at 24 to the quarter. 6/8, 9/8 and 12/8 click on the dotted
            // quarter, 36 clocks, while 3/8 keeps 24.
            const std::uint8_t clocks = bar.d == 8 && bar.n >= 6 && bar.n % 3 == 0 ? 36 : 24;
            first.add(at, 1, {0xFF, 0x58, 0x04, byte(bar.n), log2Of(bar.d), clocks, 0x08});
        }
        if (!bar.label.empty()) first.text(at, 3, 0x06, bar.label);
        if (bar.keySignature)
            first.add(at, 1, {0xFF, 0x59, 0x02, byte(bar.keySignature->fifths),
                              std::uint8_t(bar.keySignature->mode == "minor" ? 1 : 0)});
        for (const auto& [offset, bpm] : tempoMap(bar)) {
            // Tempo is stored as microseconds per quarter in three bytes: 120 BPM gives 500,000,
            // written 07 A1 20.
            const std::int64_t micros = std::llround(60'000'000.0 / bpm);
            first.add(at + offset, 2, {0xFF, 0x51, 0x03, byte(micros >> 16), byte(micros >> 8), byte(micros)});
        }
    }
    first.write(out, end);

    std::int64_t drumKits = 0;
    std::int64_t melodic = 0;
    for (const auto& part : parts) {
        const bool kit = part.instrument == 3;
        std::int64_t channel = 9;
        std::int64_t port = 0;
        if (kit) {
            port = drumKits++;
        } else {
            channel = melodic % 15;
            // Steps over channel 9, which is kept for kits. Melodic part 8 gets channel 8, part 9
            // gets channel 10, part 14 gets channel 15, and part 15 starts again at channel 0 on
            // port 1.
            if (channel > 8) ++channel;
            port = melodic++ / 15;
        }
        Track track;
        track.add(0, 0, {0xFF, 0x21, 0x01, byte(port)});
        track.text(0, 1, 0x03, part.name);
        track.text(0, 2, 0x04, cn()[static_cast<std::size_t>(part.instrument)]);
        if (!kit)
            track.add(0, 3, {byte(0xC0 + channel), byte(programs()[static_cast<std::size_t>(part.instrument)])});
        for (const auto& [number, name] : controllers()) {
            const auto curve = part.curves->find(name);
            if (curve == part.curves->end()) continue;
            for (const auto& knot : curve->second) {
                // Lane 128 is pitch bend, sent as 14 bits with the low seven first: 8192 becomes
                // 00 40. The other lanes are controller numbers with a single data byte.
                const std::int64_t value = encodeControl(number, knot.value);
                if (number == 128)
                    track.add(onGrid(knot.beat), 5, {byte(0xE0 + channel), byte(value & 0x7F), byte(value >> 7)});
                else
                    track.add(onGrid(knot.beat), 5, {byte(0xB0 + channel), byte(number), byte(value)});
            }
        }
        for (const auto& note : *part.notes) {
            // Starting no later than end - 1 leaves room for a note of at least one tick that
            // still stops by `end`.
            const std::int64_t on = std::min(end - 1, onGrid(note.start));
            const std::int64_t off = std::max(on + 1, std::min(end, onGrid(note.start + note.duration)));
            const std::int64_t key = kit ? drums[static_cast<std::size_t>(note.pitch)] : note.pitch;
            track.add(on, 6, {byte(0x90 + channel), byte(key), byte(note.velocity)});
            track.add(off, 4, {byte(0x80 + channel), byte(key), 0x00});
        }
        track.write(out, end);
    }
    return Bytes(std::move(out));
}

}  // namespace quillmar::Exchange3
