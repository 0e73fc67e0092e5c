/*
 * Exercises Exchange3::readMIDI on MIDI files built byte by byte in memory. Accepted files are
 * checked through the fields of the resulting Opus, refused ones through the message of the error
 * thrown. Tests of content call read, while tests of refusals and limits call failure, which turns
 * the outcome into a string that is empty on success. A track is a chain of events, each with a
 * delta time in ticks, and smf or header puts a format and a division in front. Ticks divided by
 * the division give the beats the tests expect.
 */
#include <gtest/gtest.h>

#include "core/Catalogue.h"
#include "notation/Exchange3.h"
#include "notation/Smf.h"

namespace quillmar::notation {
namespace {

using document::Opus;
using namespace notation::testing;

Opus read(const ByteList& file) { return Exchange3::readMIDI(std::span<const std::uint8_t>(file)); }

// The "other: " prefix keeps a plain Failure distinguishable from an ExchangeError3, so a
// comparison with an expected message also checks the exception's type. Exceptions of other types
// pass through and fail the calling test.
std::string failure(const ByteList& file) {
    try {
        (void)read(file);
    } catch (const ExchangeError3& e) {
        return e.message();
    } catch (const Failure& e) {
        return "other: " + e.message();
    }
    return "";
}

// Lasts one beat at division 480. The same 480 ticks are 5 beats at division 96, which the refusal
// tests use.
TrackBytes oneNote() { return TrackBytes{}.at(0, {0x90, 60, 100}).at(480, {0x80, 60, 0}).end(); }

// The file has no name, tempo, meter, program or controller, so the title, 4/4, 120 BPM,
// instrument 0 and volume checked here are what the reader fills in by itself.
TEST(MidiReader, FormatZeroSingleNote) {
    const Opus opus = read(smf(0, 480, {oneNote()}));
    EXPECT_EQ(opus.title, "MIDI");
    ASSERT_EQ(opus.parts->size(), 1u);
    const auto& part = opus.parts->front();
    EXPECT_EQ(part.instrument, 0);
    EXPECT_EQ(part.name, "钢琴");
    ASSERT_EQ(part.notes->size(), 1u);
    EXPECT_EQ(part.notes->front().start, 0);
    EXPECT_EQ(part.notes->front().duration, 1);
    EXPECT_EQ(part.notes->front().velocity, 100);
    ASSERT_EQ(opus.bars->size(), 1u);
    EXPECT_EQ(opus.bars->front().n, 4);
    EXPECT_EQ(opus.bars->front().bpm, 120);
    EXPECT_EQ(opus.parts->front().volume, 0.83);
    EXPECT_EQ(opus.halls, Opus().halls);
}

// A track with notes on two channels becomes two parts, each named after the track and its channel
// counted from 1: status 0x90 gives "· 1" and 0x99 gives "· 10". The title comes from the first
// track, which has no notes and so yields no part. Pad 40 starts at tick 0 and the track ends at
// 96 + 96 = 192, hence 2 beats.
TEST(MidiReader, TitleTrackAndChannelsOfOneTrack) {
    const auto conductor = TrackBytes{}.meta(0, 0x03, "Song").at(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}).end();
    const auto band = TrackBytes{}
                          .meta(0, 0x03, "Band")
                          .at(0, {0x90, 60, 90})
                          .at(0, {0x99, 36, 80})
                          .at(0, {0x99, 40, 80})
                          .at(96, {0x89, 36, 0})
                          .at(0, {0x80, 60, 0})
                          .end(96);
    const Opus opus = read(smf(1, 96, {conductor, band}));
    EXPECT_EQ(opus.title, "Song");
    ASSERT_EQ(opus.parts->size(), 2u);
    EXPECT_EQ((*opus.parts)[0].name, "Band · 1");
    EXPECT_EQ((*opus.parts)[1].name, "Band · 10");
    EXPECT_EQ((*opus.parts)[1].instrument, 3);
    ASSERT_EQ((*opus.parts)[1].notes->size(), 2u);
    EXPECT_EQ((*(*opus.parts)[1].notes)[0].pitch, 0);
    EXPECT_EQ((*(*opus.parts)[1].notes)[1].pitch, 1);
    // The pad 40 never switched off lasts until the track's last event.
    EXPECT_EQ((*(*opus.parts)[1].notes)[1].duration, 2);
}

// Key 60 sounds twice from tick 0, with velocities 100 and 70. The close at tick 48 ends the first
// (48 / 96 = 0.5 beats) and the one at tick 96 ends the second (1 beat). All four notes start
// together, and the indices below rely on them keeping the order of the file.
TEST(MidiReader, NoteMatchingAndRunningStatus) {
    // Running status carries the note-on; velocity 0 closes; same key twice closes first-in first-out.
    const auto track = TrackBytes{}
                           .at(0, {0x90, 60, 100})
                           .raw({0x00, 62, 100})  // running status
                           .at(0, {0x90, 64, 100})
                           .at(0, {0x80, 64, 0})  // same tick: 1/division long
                           .at(0, {0x90, 60, 70})
                           .at(48, {0x90, 60, 0})
                           .at(48, {0x80, 60, 0})
                           .at(0, {0x80, 62, 0})
                           .end();
    const Opus opus = read(smf(0, 96, {track}));
    const auto& notes = *opus.parts->front().notes;
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_EQ(notes[0].pitch, 60);
    EXPECT_EQ(notes[0].duration, 0.5);
    EXPECT_EQ(notes[0].velocity, 100);
    EXPECT_EQ(notes[1].pitch, 62);
    EXPECT_EQ(notes[1].duration, 1);
    EXPECT_EQ(notes[2].duration, 1.0 / 96);
    EXPECT_EQ(notes[3].velocity, 70);
    EXPECT_EQ(notes[3].duration, 1);
}

// Deltas add up: the tempo falls at beat 6, marker and key at beat 8, the 3/4 at beat 10. A tempo
// change inside a bar shows as that bar's endBPM and as the bpm of the next. The note ends at beat
// 18, which is 4 + 4 + 4 + 3 + 3, so five bars are needed. In the key event 0xFE is the signed
// byte -2 and 1 means minor.
TEST(MidiReader, BarsFromTemposMetersLabelsAndKeys) {
    // 120 → 90 in the middle of bar 2; 3/4 in the middle of bar 3 takes effect at bar 4; marker and key
    // at bar 3's first tick.
    const auto conductor = TrackBytes{}
                               .at(0, {0xFF, 0x58, 0x04, 4, 2, 24, 8})
                               .at(6 * 96, {0xFF, 0x51, 0x03, 0x0A, 0x2C, 0x2B})  // 90 BPM: 666,667 µs
                               .meta(2 * 96, 0x06, "B")
                               .at(0, {0xFF, 0x59, 0x02, 0xFE, 0x01})
                               .at(2 * 96, {0xFF, 0x58, 0x04, 3, 2, 24, 8})
                               .end();
    const auto notes = TrackBytes{}.at(0, {0x90, 60, 100}).at(18 * 96, {0x80, 60, 0}).end();
    const Opus opus = read(smf(1, 96, {conductor, notes}));
    const auto& bars = *opus.bars;
    ASSERT_EQ(bars.size(), 5u);
    EXPECT_EQ(bars[0].bpm, 120);
    EXPECT_EQ(bars[0].endBPM, 120);
    EXPECT_EQ(bars[1].bpm, 120);
    EXPECT_EQ(bars[1].endBPM, 90);  // 60,000,000 / 666,667 to a thousandth
    EXPECT_EQ(bars[2].bpm, 90);
    EXPECT_EQ(bars[2].n, 4);
    EXPECT_EQ(bars[2].label, "B");
    ASSERT_TRUE(bars[2].keySignature);
    EXPECT_EQ(bars[2].keySignature->fifths, -2);
    EXPECT_EQ(bars[2].keySignature->mode, "minor");
    EXPECT_EQ(bars[3].n, 3);
    EXPECT_EQ(bars[4].n, 3);
    EXPECT_TRUE(bars[1].label.empty());
    EXPECT_FALSE(bars[1].keySignature);
}

// Controller values 0 to 127 become lane values: volume 127 is 127 / 127 = 1 and pan 0 is -1. The
// bend bytes 0x00, 0x60 carry the low seven bits first: 0x60 * 128 = 12,288, which is 4,096 above
// the centre 8,192, half the upward range, and is expected as 1. Volume already has an event at
// tick 0, so it gets no added knot.
TEST(MidiReader, ControllerLanes) {
    const auto track = TrackBytes{}
                           .at(0, {0x90, 60, 100})
                           .at(0, {0xB0, 7, 10})
                           .at(0, {0xB0, 7, 127})  // same tick: only the second stays
                           .at(0, {0xB0, 1, 50})   // modulation is no lane
                           .at(192, {0xB0, 10, 0})  // pan from beat 2 gets a knot at 0
                           .at(0, {0xE0, 0x00, 0x60})
                           .at(0, {0x80, 60, 0})
                           .end();
    const Opus opus = read(smf(0, 96, {track}));
    const auto& curves = *opus.parts->front().curves;
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves.at("volume"), (std::vector<document::Knot3>{{0, 1, "hold"}}));
    EXPECT_EQ(curves.at("pan"), (std::vector<document::Knot3>{{0, 0, "hold"}, {2, -1, "hold"}}));
    EXPECT_EQ(curves.at("pitch"), (std::vector<document::Knot3>{{0, 0, "hold"}, {2, 1, "hold"}}));
}

// The cut comes before the repair. 239 letters and the first byte of the character make 240 bytes,
// then the lone byte is replaced by U+FFFD, itself three bytes, so the title ends up 242 bytes
// long.
TEST(MidiReader, NamesAreCutAt240BytesAndRepaired) {
    std::string name(239, 'a');
    name += "中";  // three bytes, cut after the first
    const auto track = TrackBytes{}.meta(0, 0x03, name).at(0, {0x90, 60, 100}).end(10);
    const Opus opus = read(smf(0, 96, {track}));
    EXPECT_EQ(opus.title, std::string(239, 'a') + "\xEF\xBF\xBD");
}

// Faults of files from outside, each with its message.
TEST(MidiReader, RefusesBrokenFiles) {
    // These strings must outlive the case table, whose message fields are views into them.
    const std::string general(messages::general), truncated(messages::midiTruncated),
        format(messages::midiFormat), chunk(messages::midiChunk);
    const auto good = smf(0, 96, {oneNote()});
    struct Case {
        const char* what;
        ByteList file;
        std::string_view message;
    };
    // The declared track count and division are free of what follows, so a header can contradict
    // its contents. The track needs no end event either, which lets a row stop right after the
    // bytes under test.
    auto withTrack = [](std::uint16_t fmt, std::uint16_t tracks, std::uint16_t division, const TrackBytes& t) {
        ByteList out = header(fmt, tracks, division);
        append(out, t);
        return out;
    };
    // The length field says 4 where the standard has 6: there is room for format and track count
    // but none for the division.
    ByteList shortHeader{'M', 'T', 'h', 'd', 0, 0, 0, 4, 0, 0, 0, 1};
    ByteList beyond = good;
    // The header chunk takes bytes 0 to 13, the track's tag 14 to 17 and its big-endian length 18
    // to 21. Setting the last of these to 0x7F claims 127 bytes, far more than the track holds.
    beyond[21] = 0x7F;  // the track's length byte
    ByteList unknownTag = good;
    unknownTag[14] = 'X';
    // Several rows fix the order of the checks. The header with 257 tracks has no track behind it,
    // yet must report the count and not a truncated file. With a division whose top bit is set,
    // the format message wins over the count. A meter power of 7 is refused as malformed, while
    // 5/32 is well formed and gets the meter message. The "no notes" row has a note-on of velocity
    // 0, which counts as a note-off.
    std::vector<Case> cases{
        {"empty file", {}, truncated},
        {"half a header", ByteList(good.begin(), good.begin() + 10), general},
        {"short header", shortHeader, general},
        {"track length beyond the file", beyond, general},
        {"track cut off", ByteList(good.begin(), good.end() - 3), general},
        {"missing track", header(1, 2, 96), truncated},
        {"five-byte quantity", withTrack(0, 1, 96, TrackBytes{}.raw({0x81, 0x81, 0x81, 0x81, 0x00})), messages::midiVariableLength},
        {"division 0", withTrack(0, 1, 0, oneNote()), format},
        {"division 0x8000", withTrack(0, 1, 0x8000, oneNote()), format},
        {"format 2", withTrack(2, 1, 96, oneNote()), format},
        {"format 0 with two tracks", smf(0, 96, {oneNote(), oneNote()}), format},
        {"format 1 with 257 tracks", header(1, 257, 96), messages::midiTracks},
        {"format 1 with 65535 tracks", header(1, 65535, 96), messages::midiTracks},
        {"format 1 with 257 tracks and frame timing", header(1, 257, 0xE728), format},
        {"format 1 with no tracks", header(1, 0, 96), format},
        {"unknown chunk tag", unknownTag, chunk},
        {"SysEx past its chunk", withTrack(0, 1, 96, TrackBytes{}.at(0, {0xF0, 0x05, 1, 2})), truncated},
        {"meta past its chunk", withTrack(0, 1, 96, TrackBytes{}.at(0, {0xFF, 0x03, 0x09, 'a'})), truncated},
        {"data byte after meta", withTrack(0, 1, 96, TrackBytes{}.meta(0, 0x01, "x").raw({0x00, 60, 100})), messages::midiStatus},
        {"data byte first", withTrack(0, 1, 96, TrackBytes{}.raw({0x00, 60, 100})), messages::midiStatus},
        {"status F4", withTrack(0, 1, 96, TrackBytes{}.at(0, {0xF4})), general},
        {"status F8", withTrack(0, 1, 96, TrackBytes{}.at(0, {0xF8})), general},
        {"data byte with top bit", withTrack(0, 1, 96, TrackBytes{}.at(0, {0x90, 0x80, 1})), general},
        {"8 sharps", withTrack(0, 1, 96, TrackBytes{}.at(0, {0xFF, 0x59, 0x02, 8, 0}).raw({0, 0x90, 60, 1})), general},
        {"mode 2", withTrack(0, 1, 96, TrackBytes{}.at(0, {0xFF, 0x59, 0x02, 0, 2})), general},
        {"meter power 7", withTrack(0, 1, 96, TrackBytes{}.at(0, {0xFF, 0x58, 0x04, 4, 7, 24, 8})), general},
        {"meter 0", withTrack(0, 1, 96, TrackBytes{}.at(0, {0xFF, 0x58, 0x04, 0, 2, 24, 8})), general},
        {"tempo 0", withTrack(0, 1, 96, TrackBytes{}.at(0, {0xFF, 0x51, 0x03, 0, 0, 0})), general},
        {"tempo of 2 bytes", withTrack(0, 1, 96, TrackBytes{}.at(0, {0xFF, 0x51, 0x02, 1, 0})), general},
        {"end of track with data", withTrack(0, 1, 96, TrackBytes{}.at(0, {0xFF, 0x2F, 0x01, 0})), general},
        {"tick beyond the limit", withTrack(0, 1, 1, TrackBytes{}.at(0x7FFFF, {0x90, 60, 1}).at(0x7FFFF, {0x80, 60, 0})), messages::midiLimits},
        {"no notes", withTrack(0, 1, 96, TrackBytes{}.at(0, {0x90, 60, 0}).end()), messages::midiNoNotes},
        {"5/32", withTrack(0, 1, 96, TrackBytes{}.at(0, {0xFF, 0x58, 0x04, 5, 5, 24, 8}).at(0, {0x90, 60, 1}).end()), messages::meterOrTempo},
        {"513 bars", withTrack(0, 1, 1, TrackBytes{}.at(0, {0x90, 60, 1}).end(513 * 4)), messages::midiBars},
    };
    // The row's name is printed on a mismatch, since the messages alone repeat across many rows.
    for (const Case& c : cases) EXPECT_EQ(failure(c.file), c.message) << c.what;

    // Exactly 512 bars still fit.
    const auto fast = TrackBytes{}.at(0, {0xFF, 0x51, 0x03, 0x02, 0xDC, 0x6C}).at(0, {0x90, 60, 1});
    // At division 1 a 4/4 bar is 4 ticks. One tick past 512 * 4 starts bar 513, and a bar that has
    // only begun already counts. Both calls extend a copy of fast, so they differ in the end time
    // alone.
    EXPECT_EQ(failure(withTrack(0, 1, 1, TrackBytes(fast).end(512 * 4))), "");
    EXPECT_EQ(failure(withTrack(0, 1, 1, TrackBytes(fast).end(512 * 4 + 1))), messages::midiBars);
    // Bytes after the last declared track are ignored.
    ByteList trailing = good;
    // The header still declares one track, so reading stops before these four bytes and does not
    // take them for a chunk with an unknown tag.
    trailing.insert(trailing.end(), {'J', 'U', 'N', 'K'});
    EXPECT_EQ(failure(trailing), "");
}

TEST(MidiReader, CountLimits) {
    // 800,001 events: meta text events of zero length.
    {
        TrackBytes t;
        t.at(0, {0x90, 60, 1});
        // The note-on above is the first event, so the loop adds 800,000 to reach 800,001. Each
        // group is a delta of 0, the meta status, type 1 and length 0.
        for (int i = 1; i < 800'001; ++i) t.raw({0x00, 0xFF, 0x01, 0x00});
        EXPECT_EQ(failure(smf(0, 96, {t})), messages::midiLimits);
    }
    // 100,001 note-ons, with running status.
    {
        TrackBytes t;
        t.at(0, {0x90, 60, 1});
        // Three bytes make a note-on here: a delta of 0, then key and velocity under the status
        // set by the first event.
        for (int i = 1; i < 100'001; ++i) t.raw({0x00, 60, 1});
        EXPECT_EQ(failure(smf(0, 96, {t})), messages::midiNotes);
    }
    // The 8,193rd knot of one lane, and 8,192 that still fit.
    for (const int knots : {8'192, 8'193}) {
        TrackBytes t;
        t.at(0, {0x90, 60, 1});
        // The first event sits at tick 0, so the reader adds no knot of its own, and the others
        // are one tick apart, so none replaces another. The number of events is then exactly the
        // number of knots.
        for (int i = 0; i < knots; ++i) t.at(i == 0 ? 0 : 1, {0xB0, 7, std::uint8_t(i % 128)});
        const auto got = failure(smf(0, 96, {t}));
        EXPECT_EQ(got, knots == 8'192 ? std::string() : std::string(messages::midiLane));
    }
}

TEST(MidiReader, SizeCap) {
    ByteList big = smf(0, 96, {oneNote()});
    // The padding lies after the last declared track and is ignored, so a file of exactly midiCap
    // bytes reads normally and one more byte is refused for its size alone.
    big.resize(std::size_t(Exchange3::midiCap), 0);
    EXPECT_EQ(failure(big), "");
    big.push_back(0);
    EXPECT_EQ(failure(big), messages::midiTooLarge);
}

// Every cut of a valid file and every one-byte corruption of it ends in an exchange error or a
// project, never a crash.
TEST(MidiReader, TruncatedAndCorruptedFilesNeverCrash) {
    // The two tracks mix event kinds on purpose: names, meter, tempo, SysEx, program, controller,
    // bend, running status and drum notes. The cuts and changed bytes below therefore land in many
    // branches of the reader.
    const auto conductor = TrackBytes{}
                               .meta(0, 0x03, "Song")
                               .at(0, {0xFF, 0x58, 0x04, 6, 3, 36, 8})
                               .at(0, {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20})
                               .at(0, {0xF0, 0x03, 0x7E, 0x7F, 0xF7})
                               .end();
    const auto band = TrackBytes{}
                          .at(0, {0xC0, 40})
                          .at(0, {0xB0, 7, 100})
                          .at(0, {0x90, 60, 90})
                          .raw({0x10, 64, 90})
                          .at(30, {0xE0, 0, 0x40})
                          .at(0, {0x99, 36, 80})
                          .at(96, {0x80, 60, 0})
                          .end(20);
    const ByteList file = smf(1, 96, {conductor, band});
    // The untouched file must read, otherwise the refusals counted below would prove nothing about
    // the cuts.
    ASSERT_EQ(failure(file), "");
    int refused = 0;
    for (std::size_t cut = 0; cut < file.size(); ++cut) {
        const auto got = failure(ByteList(file.begin(), file.begin() + cut));
        EXPECT_FALSE(got.empty()) << cut;
        // Counts the cuts that ended in an ExchangeError3. A successful read would be counted too,
        // as its string is empty, but the check above has already failed for it.
        refused += got.rfind("other: ", 0) != 0;
    }
    EXPECT_EQ(refused, int(file.size()));
    // Results are not compared, because some changes still leave a readable file. Only a crash or
    // an exception that failure does not catch fails here. The values sit at the edges of the
    // encoding: 0x7F is the largest data byte, 0x80 the smallest byte with the top bit set.
    for (std::size_t at = 0; at < file.size(); ++at)
        for (const std::uint8_t value : {0x00, 0x7F, 0x80, 0xFF, 0xF7, 0x2F}) {
            ByteList broken = file;
            broken[at] = value;
            (void)failure(broken);
        }
}

}  // namespace
}  // namespace quillmar::notation
