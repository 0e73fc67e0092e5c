/*
 * Writes the song as a format 1 MIDI file: a conductor track with tempo, metre, section names and
 * chords, then one track for each instrument. The voice track is left out. Events are gathered
 * with absolute ticks, and writeTrack() sorts them, turns the ticks into deltas and adds the chunk
 * header.
 */
#include "core/SongMidi.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "core/Catalogue.h"
#include "core/Drums.h"
#include "core/Exchange3.h"
#include "core/GeneralMidi.h"

namespace quillmar {

namespace {

constexpr std::int64_t ticksPerQuarter = 960;
// 240 ticks a step, and so 3,840 a bar.
constexpr std::int64_t ticksPerStep = ticksPerQuarter / 4;
constexpr std::int64_t ticksPerBar = ticksPerStep * 16;
// The largest delta a variable-length quantity of a MIDI file can hold; absolute ticks stay at or below
// it so that no delta exceeds it.
constexpr std::int64_t maxTick = 0x0FFFFFFF;
constexpr std::int64_t drumTrack = 3;
constexpr std::int64_t voiceTrack = 4;
// Channels count from 0 in the status byte, so this is General MIDI's percussion channel 10.
constexpr std::uint8_t drumChannel = 9;

using Buffer = std::vector<std::uint8_t>;

// `tick` is absolute and `bytes` is the complete message without its delta, which writeTrack()
// puts in front.
struct Event {
    std::int64_t tick;
    Buffer bytes;
};

// A data byte of 128 or more would read as a status byte and derail every reader after it.
std::uint8_t dataByte(std::int64_t v) { return static_cast<std::uint8_t>(std::clamp<std::int64_t>(v, 0, 127)); }

// Clamping before the multiplication rules out overflow: at most 1,118,481 steps, or 268,435,440
// ticks, come out.
std::int64_t stepTicks(std::int64_t steps) { return std::clamp<std::int64_t>(steps, 0, maxTick / ticksPerStep) * ticksPerStep; }

// Lag in seconds at 16 × bpm ticks per second, halves away from zero.
std::int64_t lagTicks(double lag, std::int64_t bpm) {
    // A quarter has 960 ticks and a minute `bpm` quarters: 960 × bpm / 60 = 16 × bpm. At 96 bpm a
    // lag of 0.01 s is 15.36 ticks, rounded to 15. The clamp keeps llround within its range.
    const double ticks = lag * 16.0 * static_cast<double>(bpm);
    if (!std::isfinite(ticks)) return 0;
    return std::llround(std::clamp(ticks, -static_cast<double>(maxTick), static_cast<double>(maxTick)));
}

void append(Buffer& out, const Buffer& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// MIDI files store numbers high byte first: 960 in two bytes is 03 C0.
void appendBig(Buffer& out, std::uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFF));
}

void appendText(Buffer& out, std::string_view text) {
    out.insert(out.end(), text.begin(), text.end());
}

Event meta(std::int64_t tick, std::uint8_t type, std::string_view text) {
    Event e{tick, {0xFF, type}};
    append(e.bytes, Exchange3::vl(text.size()));
    appendText(e.bytes, text);
    return e;
}

// Events of equal tick keep the order in which they were made (a note's on before its off).
void writeTrack(Buffer& file, std::vector<Event> events, std::int64_t endTick) {
    // Sorting keeps the deltas from going negative before the unsigned cast. Being stable, it also
    // leaves port, name and program, made first at tick 0, ahead of any note there.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.tick < b.tick; });
    Buffer body;
    std::int64_t previous = 0;
    for (const Event& e : events) {
        append(body, Exchange3::vl(static_cast<std::uint64_t>(e.tick - previous)));
        append(body, e.bytes);
        previous = e.tick;
    }
    // A note ringing past the last bar pushes the end of the track back; otherwise the track lasts
    // as long as the song.
    const std::int64_t end = std::max(endTick, previous);
    append(body, Exchange3::vl(static_cast<std::uint64_t>(end - previous)));
    append(body, {0xFF, 0x2F, 0x00});

    appendText(file, "MTrk");
    appendBig(file, body.size(), 4);
    append(file, body);
}

// Piano and guitar follow the song's own choice, the guitar by the base rig and not by rig scenes.
// A track without a program gets 0.
std::uint8_t programOf(const Song& song, std::int64_t track) {
    if (track == 0) return gm::program(song.piano);
    if (track == 1) return song.rig.program();
    return gm::program(track).value_or(0);
}

std::string_view nameOf(std::int64_t track) {
    if (track < 0 || track >= catalogueSize) return {};
    return en()[static_cast<std::size_t>(track)];
}

}  // namespace

Bytes midi(const Song& song) {
    const std::int64_t bars = static_cast<std::int64_t>(song.chords.size());
    const std::int64_t endTick = std::min(bars, maxTick / ticksPerBar) * ticksPerBar;

    std::vector<std::int64_t> instruments;
    for (std::int64_t t : song.tracks())
        if (t != voiceTrack) instruments.push_back(t);

    Buffer file;
    appendText(file, "MThd");
    appendBig(file, 6, 4);
    appendBig(file, 1, 2);
    // The extra track is the conductor.
    appendBig(file, std::min<std::size_t>(instruments.size() + 1, 0xFFFF), 2);
    appendBig(file, ticksPerQuarter, 2);

    // Conductor track. A tempo below 4 bpm would not fit three bytes (and 0 would divide by zero).
    std::vector<Event> conductor;
    // Microseconds per quarter: 96 bpm gives 625,000. The slowest tempo, 4 bpm, gives 15,000,000,
    // still below the three-byte limit of 16,777,215.
    const auto tempo = static_cast<std::uint64_t>(60'000'000 / std::clamp<std::int64_t>(song.bpm, 4, 60'000'000));
    Event tempoEvent{0, {0xFF, 0x51, 0x03}};
    appendBig(tempoEvent.bytes, tempo, 3);
    conductor.push_back(std::move(tempoEvent));
    // 4/4 time: the denominator is stored as a power of two, so 2 stands for 4.
    conductor.push_back({0, {0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08}});
    for (std::size_t j = 0; j < song.markers.size() && j < song.sections.size(); ++j) {
        const std::int64_t bar = song.markers[j];
        if (bar < 0) continue;
        conductor.push_back(meta(std::min(bar, maxTick / ticksPerBar) * ticksPerBar, 0x06, song.sections[j]));
    }
    for (std::size_t i = 0; i < song.chords.size(); ++i)
        if (!song.chords[i].empty())
            conductor.push_back(meta(static_cast<std::int64_t>(i) * ticksPerBar, 0x06, song.chords[i]));
    writeTrack(file, std::move(conductor), endTick);

    std::int64_t k = 0;  // channel counter over all ports; channel 10 of each port stays free for the drums
    for (std::int64_t track : instruments) {
        // The first nine melodic tracks take channels 0 to 8 and the tenth takes 10. After
        // fifteen, `k` reaches 16, which is channel 0 on port 1. Drums use channel 9 and do not
        // advance `k`.
        if (k % 16 == 9) ++k;
        const bool drums = track == drumTrack;
        const std::uint8_t channel = drums ? drumChannel : static_cast<std::uint8_t>(k % 16);
        const auto port = static_cast<std::uint8_t>(std::min<std::int64_t>(k / 16, 127));

        std::vector<Event> events;
        events.push_back({0, {0xFF, 0x21, 0x01, port}});
        events.push_back(meta(0, 0x03, nameOf(track)));
        if (!drums) {
            events.push_back({0, {static_cast<std::uint8_t>(0xC0 | channel), programOf(song, track)}});
            ++k;
        }
        for (const Note& note : song.events) {
            if (note.t != track) continue;
            std::int64_t key = note.n;
            if (drums) {
                // An unknown drum piece is dropped, since clamping its number would sound a
                // different drum.
                if (note.n < 0 || note.n >= static_cast<std::int64_t>(quillmar::drums.size())) continue;
                key = quillmar::drums[static_cast<std::size_t>(note.n)];
            }
            // A negative lag may pull a note ahead of its step, but not before tick 0. At 96 bpm,
            // step 4 with a lag of 0.01 s starts at 960 + 15 = 975; the length counts from there,
            // so two steps end at 1,455.
            const std::int64_t on = std::clamp<std::int64_t>(stepTicks(note.s) + lagTicks(note.lag, song.bpm), 0, maxTick);
            const std::int64_t off = std::min(on + stepTicks(note.d), maxTick);
            events.push_back({on, {static_cast<std::uint8_t>(0x90 | channel), dataByte(key), dataByte(note.v)}});
            events.push_back({off, {static_cast<std::uint8_t>(0x80 | channel), dataByte(key), 0}});
        }
        writeTrack(file, std::move(events), endTick);
    }
    return Bytes(file);
}

}  // namespace quillmar
