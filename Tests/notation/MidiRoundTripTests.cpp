/*
 * Checks that writing a project with Exchange3::midi and reading it with readMIDI gives the same
 * project back. The helpers bar, part and note build the sample projects, and projects returns
 * them with values the MIDI format can hold without loss. The single test exports each one, reads
 * it, compares titles, bars, parts, notes and curves by position, then exports the result again
 * and expects identical bytes. Ids are made fresh for each object and are not compared.
 */
#include <gtest/gtest.h>

#include "notation/Exchange3.h"

namespace quillmar::notation {
namespace {

using document::Bar3;
using document::KeySignature3;
using document::Knot3;
using document::Opus;
using document::Part3;
using document::Tone3;

// An empty label and an absent key mean that the bar carries neither, and both must come back that
// way.
Bar3 bar(std::int64_t n, std::int64_t d, double bpm, double endBPM, std::string label = {},
         std::optional<KeySignature3> key = {}) {
    Bar3 b;
    b.n = n;
    b.d = d;
    b.bpm = bpm;
    b.endBPM = endBPM;
    b.label = std::move(label);
    b.keySignature = std::move(key);
    return b;
}

// Notes should be given in order of start, as the test compares them by index with what the reader
// returns.
Part3 part(std::string name, std::int64_t instrument, std::vector<Tone3> notes, document::Curves3 curves = {}) {
    Part3 p;
    p.id = Uuid::make();
    p.name = std::move(name);
    p.instrument = instrument;
    p.notes = std::move(notes);
    p.curves = std::move(curves);
    return p;
}

Tone3 note(std::int64_t pitch, double start, double duration, std::int64_t velocity = 100) {
    Tone3 t;
    t.id = Uuid::make();
    t.pitch = pitch;
    t.start = start;
    t.duration = duration;
    t.velocity = velocity;
    return t;
}

// Projects whose values lie on the MIDI grids: no voice track, every part with notes and a name.
std::vector<Opus> projects() {
    std::vector<Opus> list;
    {
        Opus o;
        o.title = "Plain";
        o.bars = std::vector<Bar3>(4, bar(4, 4, 96, 96));
        // The last note ends at beat 16, exactly the end of the fourth bar, so reading must not
        // add a fifth.
        o.parts = std::vector<Part3>{part("Piano", 0, {note(60, 0, 1), note(64, 1.5, 0.25, 64), note(67, 15, 1)})};
        list.push_back(o);
    }
    {
        Opus o;
        o.title = "Meters, ramps and kits";
        // Tempos ramp inside the first and last bars and jump from 120 to 100 between the second
        // and third, so both bpm and endBPM have to survive.
        o.bars = std::vector<Bar3>{bar(4, 4, 60, 120, "Intro", KeySignature3{2, "major"}), bar(6, 8, 120, 120),
                                   bar(3, 4, 100, 100, "B", KeySignature3{-3, "minor"}), bar(4, 4, 150.5, 80)};
        document::Curves3 lanes{{"pan", {Knot3{0, -1, "hold"}, Knot3{2, 0, "hold"}}},
                                {"pitch", {Knot3{0, 0, "hold"}, Knot3{1, 0.5, "hold"}}},
                                {"sustain", {Knot3{0, 0, "hold"}, Knot3{3, 1, "hold"}}},
                                {"volume", {Knot3{0, 127.0 / 127, "hold"}, Knot3{4, 64.0 / 127, "hold"}}}};
        // Lane values lie on the controller steps, such as 64 / 127, and each lane starts at beat
        // 0, so the reader has no knot to add. Two parts use the kit instrument and must stay
        // separate. The longest note ends at beat 13 of 4 + 3 + 3 + 4 = 14, so the last bar is
        // only partly filled.
        o.parts = std::vector<Part3>{part("Strings", 9, {note(55, 0, 4), note(62, 4, 2)}, lanes),
                                     part("Kit", 3, {note(0, 0, 0.5), note(2, 0.5, 0.5), note(10, 1, 0.25)}),
                                     part("Bass", 2, {note(40, 0, 13)}), part("Kit 2", 3, {note(1, 2, 1)})};
        list.push_back(o);
    }
    {
        Opus o;
        o.title = "十六声部";
        o.bars = std::vector<Bar3>{bar(2, 2, 200, 200), bar(7, 16, 90, 90)};
        std::vector<Part3> parts;
        // Seventeen melodic parts exceed the 15 channels left beside the drum channel, so parts
        // can't be told apart by channel number alone.
        for (int i = 0; i < 17; ++i) parts.push_back(part("声部 " + std::to_string(i), 13, {note(72 + i % 5, i * 0.25, 0.25)}));
        o.parts = parts;
        list.push_back(o);
    }
    return list;
}

TEST(MidiRoundTrip, ReadingAnExportGivesTheProjectBack) {
    for (const Opus& p : projects()) {
        SCOPED_TRACE(p.title);
        const Bytes first = Exchange3::midi(p);
        const Opus back = Exchange3::readMIDI(first);
        EXPECT_EQ(back.title, p.title);
        // Sizes are asserted before indexing; a mismatch ends the whole test, including the
        // projects not yet reached.
        ASSERT_EQ(back.bars->size(), p.bars->size());
        for (std::size_t i = 0; i < p.bars->size(); ++i) {
            const auto& a = (*p.bars)[i];
            const auto& b = (*back.bars)[i];
            EXPECT_EQ(b.n, a.n);
            EXPECT_EQ(b.d, a.d);
            // MIDI stores whole microseconds per quarter note. 60,000,000 / 150.5 is about
            // 398,671.1, so a tempo may return slightly off, while meters, beats and velocities
            // must match exactly.
            EXPECT_NEAR(b.bpm, a.bpm, 0.0015) << i;
            EXPECT_NEAR(b.endBPM, a.endBPM, 0.0015) << i;
            EXPECT_EQ(b.label, a.label);
            EXPECT_EQ(b.keySignature, a.keySignature);
        }
        ASSERT_EQ(back.parts->size(), p.parts->size());
        for (std::size_t k = 0; k < p.parts->size(); ++k) {
            const auto& a = (*p.parts)[k];
            const auto& b = (*back.parts)[k];
            EXPECT_EQ(b.name, a.name);
            EXPECT_EQ(b.instrument, a.instrument);
            ASSERT_EQ(b.notes->size(), a.notes->size());
            for (std::size_t n = 0; n < a.notes->size(); ++n) {
                EXPECT_EQ((*b.notes)[n].pitch, (*a.notes)[n].pitch);
                EXPECT_EQ((*b.notes)[n].start, (*a.notes)[n].start);
                EXPECT_EQ((*b.notes)[n].duration, (*a.notes)[n].duration);
                EXPECT_EQ((*b.notes)[n].velocity, (*a.notes)[n].velocity);
            }
            for (const auto& [name, knots] : *a.curves) {
                // The lane must exist before at() is called on it. The size check after the loop
                // catches lanes that the reader added.
                ASSERT_TRUE(b.curves->contains(name)) << name;
                const auto& got = b.curves->at(name);
                ASSERT_EQ(got.size(), knots.size()) << name;
                for (std::size_t i = 0; i < knots.size(); ++i) {
                    EXPECT_EQ(got[i].beat, knots[i].beat);
                    EXPECT_NEAR(got[i].value, knots[i].value, 1e-12) << name;
                    EXPECT_EQ(got[i].shape, "hold");
                }
            }
            EXPECT_EQ(b.curves->size(), a.curves->size());
        }
        // Comparing bytes catches drift that the tolerances above let through: a tempo read back
        // slightly off must still encode to the same number of microseconds.
        EXPECT_EQ(Exchange3::midi(back), first) << "a second export differs";
    }
}

}  // namespace
}  // namespace quillmar::notation
