/*
 * Exports small projects through Exchange3::midi and checks the bytes, either whole or decoded.
 * The helpers form a chain: bytesOf turns the result into a plain vector, tracks cuts that into
 * track bodies, and events turns one body into absolute ticks with raw messages. Track 0 carries
 * meters and tempos, and the part at index k sits in track k + 1. Time runs at 960 ticks per
 * quarter, so a 4/4 bar spans 3840 ticks in the expected tables.
 */
#include <gtest/gtest.h>

#include "core/Catalogue.h"
#include "notation/Exchange3.h"

namespace quillmar::notation {
namespace {

using document::Bar3;
using document::Knot3;
using document::Opus;
using document::Part3;
using document::Tone3;
using Bytes8 = std::vector<std::uint8_t>;

Bytes8 bytesOf(const Bytes& b) { return {b.data(), b.data() + b.size()}; }

Bytes8 text(std::string_view s) { return {s.begin(), s.end()}; }

// The tracks of a written file, bodies only, after checking each chunk's frame.
std::vector<Bytes8> tracks(const Bytes8& file) {
    std::vector<Bytes8> out;
    // The header chunk takes 14 bytes. Each track chunk then puts 8 bytes, a tag and a big-endian
    // length, before its body.
    std::size_t at = 14;
    while (at < file.size()) {
        EXPECT_EQ(Bytes8(file.begin() + at, file.begin() + at + 4), text("MTrk"));
        const std::size_t n = (std::size_t(file[at + 4]) << 24) | (std::size_t(file[at + 5]) << 16) |
                              (std::size_t(file[at + 6]) << 8) | file[at + 7];
        out.emplace_back(file.begin() + at + 8, file.begin() + at + 8 + n);
        at += 8 + n;
    }
    // The chunk lengths must tile the file exactly, so stray bytes or a wrong last length show up
    // here.
    EXPECT_EQ(at, file.size());
    return out;
}

// Events of one track body as (absolute tick, bytes), meta and channel messages of this writer only.
std::vector<std::pair<std::int64_t, Bytes8>> events(const Bytes8& body) {
    std::vector<std::pair<std::int64_t, Bytes8>> out;
    std::size_t i = 0;
    std::int64_t tick = 0;
    // Reads a variable-length number, seven bits per byte, where a set high bit means more
    // follows: 0x9E 0x00 gives 0x1E << 7 = 3840. It advances i itself, and at() throws on a
    // truncated body.
    const auto vl = [&] {
        std::int64_t v = 0;
        while (true) {
            const auto b = body.at(i++);
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) return v;
        }
    };
    while (i < body.size()) {
        tick += vl();
        const std::size_t from = i;
        const auto status = body.at(i++);
        if (status == 0xFF) {
            ++i;
            const auto n = vl();
            i += std::size_t(n);
        } else {
            // A program change has one data byte, the other channel messages here two. Running
            // status is not handled, so each event must bring its own status byte.
            i += (status & 0xF0) == 0xC0 ? 1 : 2;
        }
        out.emplace_back(tick, Bytes8(body.begin() + from, body.begin() + i));
    }
    return out;
}

Tone3 note(std::int64_t pitch, double start, double duration) {
    Tone3 t;
    t.id = Uuid::make();
    t.pitch = pitch;
    t.start = start;
    t.duration = duration;
    return t;
}

TEST(MidiWriter, EmptyEightBarProjectByteForByte) {
    Opus opus;
    opus.title = "T";
    opus.parts.edit()[0].name = "P";
    const Bytes8 file = bytesOf(Exchange3::midi(opus));
    const Bytes8 head{0x4D, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 1, 0, 2, 0x03, 0xC0};
    ASSERT_GE(file.size(), head.size());
    EXPECT_EQ(Bytes8(file.begin(), file.begin() + 14), head);

    // Eight equal bars give one meter event but eight tempo events, 3840 ticks apart. 0x098968 is
    // 625,000 µs per quarter, or 96 BPM.
    Bytes8 first{0x00, 0xFF, 0x03, 0x01, 'T', 0x00, 0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08};
    for (int i = 0; i < 8; ++i) {
        const Bytes8 tempo{0xFF, 0x51, 0x03, 0x09, 0x89, 0x68};
        if (i == 0) first.push_back(0x00);
        else first.insert(first.end(), {0x9E, 0x00});
        first.insert(first.end(), tempo.begin(), tempo.end());
    }
    first.insert(first.end(), {0x9E, 0x00, 0xFF, 0x2F, 0x00});
    const Bytes8 piano = text(cn()[0]);
    Bytes8 part{0x00, 0xFF, 0x21, 0x01, 0x00, 0x00, 0xFF, 0x03, 0x01, 'P', 0x00, 0xFF, 0x04, std::uint8_t(piano.size())};
    part.insert(part.end(), piano.begin(), piano.end());
    // 0x81 0xF0 0x00 decodes to 16384 + 14336 = 30720 ticks, eight bars of 3840, so a part without
    // notes still lasts to the song end.
    part.insert(part.end(), {0x00, 0xC0, 0x00, 0x81, 0xF0, 0x00, 0xFF, 0x2F, 0x00});
    EXPECT_EQ(piano, text("钢琴"));

    const auto bodies = tracks(file);
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], first);
    EXPECT_EQ(bodies[1], part);
    EXPECT_EQ(Exchange3::midi(opus), Exchange3::midi(opus));
}

Bar3 bar(std::int64_t n, std::int64_t d, double bpm = 120, double endBPM = -1) {
    Bar3 b;
    b.n = n;
    b.d = d;
    b.bpm = bpm;
    // A negative end tempo means none was given, and the bar then keeps one tempo throughout.
    b.endBPM = endBPM < 0 ? bpm : endBPM;
    return b;
}

TEST(MidiWriter, MetersClocksAndRamps) {
    Opus opus;
    opus.bars = std::vector<Bar3>{bar(6, 8), bar(3, 8), bar(6, 4), bar(3, 4), bar(3, 4), bar(4, 4, 60, 120)};
    const auto first = events(tracks(bytesOf(Exchange3::midi(opus)))[0]);
    std::vector<std::pair<std::int64_t, Bytes8>> meters;
    std::vector<std::pair<std::int64_t, std::int64_t>> tempos;
    for (const auto& [tick, bytes] : first) {
        if (bytes[1] == 0x58) meters.emplace_back(tick, bytes);
        if (bytes[1] == 0x51) tempos.emplace_back(tick, (bytes[3] << 16) | (bytes[4] << 8) | bytes[5]);
    }
    // Bar starts add up from the lengths 2880, 1440, 5760, 2880 and 2880. The second 3/4 bar, at
    // 12960, repeats the meter before it and gets no event. The denominator is stored as a power
    // of two, so 3 means 8.
    const std::vector<std::pair<std::int64_t, Bytes8>> expected{
        {0, {0xFF, 0x58, 4, 6, 3, 36, 8}},
        {2880, {0xFF, 0x58, 4, 3, 3, 24, 8}},
        {4320, {0xFF, 0x58, 4, 6, 2, 24, 8}},
        {10080, {0xFF, 0x58, 4, 3, 2, 24, 8}},
        {15840, {0xFF, 0x58, 4, 4, 2, 24, 8}}};
    EXPECT_EQ(meters, expected);
    // Five constant bars, then the ramp's 33 points ending one tick before the end at 500,000 µs.
    ASSERT_EQ(tempos.size(), 5u + 33u);
    EXPECT_EQ(tempos[5], (std::pair<std::int64_t, std::int64_t>{15840, 1'000'000}));
    EXPECT_EQ(tempos.back(), (std::pair<std::int64_t, std::int64_t>{15840 + 3839, 500'000}));
}

TEST(MidiWriter, NotesLanesAndChannels) {
    Opus opus;
    opus.bars = std::vector<Bar3>{bar(4, 4)};
    auto& parts = opus.parts.edit();
    Part3 piano = parts[0];
    // The first note lasts a quarter of a tick, yet its off is expected at tick 1: rounding must
    // not shrink a note to nothing.
    piano.notes = std::vector<Tone3>{note(60, 0, 1.0 / 3840), note(62, 1, 1), note(64, 2, 2)};
    // Pan maps -1, 0 and 1 to 0, 64 and 127, and pitch maps 2 and -2 to the two ends of the 14-bit
    // bend range. One message per knot is expected, with none in between.
    piano.curves.edit()["pan"] = {Knot3{0, -1, "hold"}, Knot3{1, 0, "linear"}, Knot3{2, 1, "smooth"}};
    piano.curves.edit()["sustain"] = {Knot3{0, 0.4, "hold"}};
    piano.curves.edit()["pitch"] = {Knot3{0, 2, "hold"}, Knot3{2, -2, "hold"}};
    Part3 kit = parts[0];
    kit.instrument = 3;
    kit.notes = std::vector<Tone3>{note(2, 0, 1)};
    parts = {piano};
    for (int i = 0; i < 15; ++i) parts.push_back(parts[0]);  // 16 melodic parts
    parts.push_back(kit);
    parts.push_back(kit);
    for (auto& part : parts) part.id = Uuid::make();
    const auto bodies = tracks(bytesOf(Exchange3::midi(opus)));
    ASSERT_EQ(bodies.size(), 19u);

    const auto first = events(bodies[1]);
    std::vector<std::pair<std::int64_t, Bytes8>> channel;
    for (const auto& e : first)
        if (e.second[0] != 0xFF) channel.push_back(e);
    const std::vector<std::pair<std::int64_t, Bytes8>> expected{
        {0, {0xC0, 0}},
        {0, {0xB0, 10, 0}},
        {0, {0xB0, 64, 0}},
        {0, {0xE0, 0x7F, 0x7F}},
        {0, {0x90, 60, 100}},
        {1, {0x80, 60, 0}},
        {960, {0xB0, 10, 64}},
        {960, {0x90, 62, 100}},
        {1920, {0x80, 62, 0}},  // an off comes before a controller and an on at one tick
        {1920, {0xB0, 10, 127}},
        {1920, {0xE0, 0, 0}},
        {1920, {0x90, 64, 100}},
        {3840, {0x80, 64, 0}}};
    EXPECT_EQ(channel, expected);
    // The note that ends at the song end leaves an end-of-track delta of 0.
    EXPECT_EQ(Bytes8(bodies[1].end() - 4, bodies[1].end()), (Bytes8{0x00, 0xFF, 0x2F, 0x00}));

    const auto statusOf = [&](std::size_t track) {
        for (const auto& e : events(bodies[track]))
            if (e.second[0] >= 0x80 && e.second[0] < 0xF0 && (e.second[0] & 0xF0) == 0x90) return e.second;
        return Bytes8{};
    };
    // Relies on the port event being the first in its track, with the port number as its last
    // byte.
    const auto portOf = [&](std::size_t track) { return events(bodies[track])[0].second.back(); };
    // Kits keep channel 9, which leaves 15 melodic channels per port: 0 to 8, then 10 to 15.
    EXPECT_EQ(statusOf(10)[0], 0x9A);  // the 10th melodic part: channel 10
    EXPECT_EQ(statusOf(16)[0], 0x90);  // the 16th: channel 0 of port 1
    EXPECT_EQ(portOf(16), 1);
    EXPECT_EQ(statusOf(17), (Bytes8{0x99, 42, 100}));  // a kit on channel 9, pad 2 as key 42
    EXPECT_EQ(portOf(17), 0);
    // The second kit also needs channel 9, which the first already holds on port 0, so it moves to
    // port 1.
    EXPECT_EQ(portOf(18), 1);
    for (const auto& e : events(bodies[17])) EXPECT_NE(e.second[0] & 0xF0, 0xC0) << "a kit gets no program";
}

TEST(MidiWriter, ValidationComesFirst) {
    Opus opus;
    opus.bars.edit()[0].bpm = 400;
    EXPECT_THROW((void)Exchange3::midi(opus), Failure);
}

}  // namespace
}  // namespace quillmar::notation
