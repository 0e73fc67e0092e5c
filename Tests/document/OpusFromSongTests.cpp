/*
 * Builds small songs by hand, converts them with Opus::from and checks the resulting project field
 * by field. Helpers make the notes and a WAV take for the input, then find a track or the raw
 * sample bytes in the output. Songs count time in steps, four to a beat, while projects count
 * beats, so the expected positions are steps divided by four. Several tests also call checked(),
 * which throws when the converted project breaks a project rule.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Song.h"
#include "document/Opus.h"

using namespace quillmar;
using namespace quillmar::document;

namespace {

// Start and length are in steps: step 6 with length 2 becomes start 1.5 and duration 0.5 in the
// project. Voice notes below pass pitch 0.
Note event(std::int64_t track, std::int64_t step, std::int64_t length, std::int64_t pitch = 60) {
    Note n;
    n.t = track;
    n.s = step;
    n.d = length;
    n.n = pitch;
    return n;
}

std::vector<std::int64_t> instruments(const Opus& o) {
    std::vector<std::int64_t> out;
    for (const Part3& p : *o.parts) out.push_back(p.instrument);
    return out;
}

// Gives the first part with this instrument, or null when the conversion made none. The pointer
// leads into o.parts, so o must outlive it and stay unedited while it is used.
const Part3* track(const Opus& o, std::int64_t instrument) {
    for (const Part3& p : *o.parts)
        if (p.instrument == instrument) return &p;
    return nullptr;
}

void put16(std::string& s, unsigned v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, std::uint32_t v) {
    // Low half first, so the bytes come out little-endian as RIFF needs: 44100 is 0x0000AC44 and
    // is written 44 AC 00 00.
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// A 16-bit mono PCM WAV whose every sample differs from its neighbours, with a LIST chunk before the data
// as many recorders write.
std::string wav(std::uint32_t rate, std::uint32_t frames) {
    std::string data;
    data.reserve(frames * 2);
    // Neighbours lie 7919 apart modulo 65536: 13, 7932, 15851. As 7919 is odd, no value returns
    // within 65536 frames, so a cut that is off by one frame gives different bytes.
    for (std::uint32_t i = 0; i < frames; ++i) put16(data, (i * 7919u + 13u) & 0xFFFF);
    std::string out = "RIFF";
    // The RIFF size counts what follows it: 4 for "WAVE", 24 for the fmt chunk with its header, 14
    // for LIST (8 + 5 + 1 pad), 8 for the data header, then the samples.
    put32(out, static_cast<std::uint32_t>(4 + 24 + 14 + 8 + data.size()));
    out += "WAVE";
    out += "fmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, rate);
    put32(out, rate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "LIST";
    // The size says 5 although 6 bytes follow, because a pad byte is not counted in its chunk's
    // size.
    put32(out, 5);
    out += "INFOx";
    out.push_back('\0');  // pad byte of the odd chunk
    out += "data";
    put32(out, static_cast<std::uint32_t>(data.size()));
    out += data;
    return out;
}

// The sample frames of a WAV written by the converter (canonical layout: fmt, then data).
std::string_view frames(const Bytes& audio) {
    std::string_view b = audio.view();
    // The first chunk starts at 12, after "RIFF", the size and "WAVE". In a take from wav() the
    // walk goes from 12 to LIST at 36, then to data at 50, and returns the samples from 58. The
    // result is a view into audio, which must stay alive.
    std::size_t at = 12;
    while (at + 8 <= b.size()) {
        // Each byte is read as unsigned since a plain char may be negative. The top byte is
        // widened to 32 unsigned bits before its shift, because 128 or more shifted by 24 does not
        // fit an int.
        std::uint32_t size = static_cast<unsigned char>(b[at + 4]) | static_cast<unsigned char>(b[at + 5]) << 8 |
                             static_cast<unsigned char>(b[at + 6]) << 16 |
                             static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 7])) << 24;
        if (b.substr(at, 4) == "data") return b.substr(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return {};
}

}  // namespace

TEST(OpusFromSong, BarsTakeChordsOrTheSectionStartingThere) {
    Song song;
    song.title = "Night drive";
    song.bpm = 110;
    song.chords = {"C", "Am", "F", "G"};
    song.sections = {"B"};
    // Marker 2 pairs with the first section name, so bar 2 shows "B" in place of its chord "F".
    song.markers = {2};
    Opus o = Opus::from(song);
    EXPECT_EQ(o.title, "Night drive");
    ASSERT_EQ(o.bars->size(), 4u);
    const std::vector<std::string> labels{"C", "Am", "B", "G"};
    for (std::size_t i = 0; i < 4; ++i) {
        const Bar3& bar = o.bars.get()[i];
        EXPECT_EQ(bar.label, labels[i]);
        EXPECT_EQ(bar.n, 4);
        EXPECT_EQ(bar.d, 4);
        EXPECT_EQ(bar.bpm, 110);
        EXPECT_EQ(bar.endBPM, 110);
        EXPECT_FALSE(bar.keySignature);
    }
    // A marker without its section name keeps the chord.
    song.markers = {2, 3};
    EXPECT_EQ(Opus::from(song).bars.get()[3].label, "G");
}

TEST(OpusFromSong, TracksNotesAndMixFollowTheSong) {
    Song song;
    song.events = {event(1, 6, 2, 64), event(1, 16, 4, 67)};
    song.events[0].v = 90;
    song.events[0].lag = 0.01;
    song.volume = {0.5, 0.7, 0.86, 0.86, 0.86};
    song.mute = {false, true, false, false, false};
    song.solo = {true, false, false, false, false};
    song.pan = {{1, -0.25}};
    song.tones = {{1, {0.6, 0.4, 0.3, 0.35}}};
    song.piano = PianoVoice::felt;
    song.automation = false;
    Opus o = Opus::from(song);
    EXPECT_EQ(instruments(o), (std::vector<std::int64_t>{0, 1}));  // the empty piano track first

    const Part3& piano = o.parts.get()[0];
    EXPECT_EQ(piano.name, cn()[0]);
    EXPECT_TRUE(piano.notes->empty());
    EXPECT_EQ(piano.piano, PianoVoice::felt);
    EXPECT_EQ(piano.volume, 0.5);
    EXPECT_TRUE(piano.solo);
    EXPECT_EQ(piano.tone, (std::vector<double>{0.75, 0.5, 0.5, 0.15}));
    // The send is the fourth tone value: 0.15 from the default tone here, 0.35 from the song's own
    // tones for the guitar below.
    EXPECT_EQ(piano.sendA, 0.15);

    const Part3& guitar = o.parts.get()[1];
    EXPECT_EQ(guitar.name, "吉他");
    EXPECT_TRUE(guitar.mute);
    EXPECT_EQ(guitar.pan, -0.25);
    EXPECT_EQ(guitar.sendA, 0.35);
    EXPECT_EQ(guitar.piano, PianoVoice::concert);
    EXPECT_EQ(guitar.rig, song.rig);
    EXPECT_TRUE(guitar.rigCues->empty());  // rig scenes are off
    ASSERT_EQ(guitar.notes->size(), 2u);
    const Tone3& first = guitar.notes.get()[0];
    EXPECT_EQ(first.start, 1.5);
    EXPECT_EQ(first.duration, 0.5);
    EXPECT_EQ(first.pitch, 64);
    EXPECT_EQ(first.velocity, 90);
    EXPECT_EQ(first.lag, 0.01);
    EXPECT_EQ(first.style, "normal");
    EXPECT_EQ(first.bend, 0);
    EXPECT_NE(guitar.id, piano.id);
    EXPECT_NO_THROW(o.checked());
}

TEST(OpusFromSong, HallAndRigScenesBecomeCuesAndHoldPoints) {
    Song song;
    song.chords = std::vector<std::string>(12, "C");
    song.events = {event(2, 0, 4, 40)};
    // The song's hall is off while both scenes have theirs on, so the checks can tell which source
    // each field comes from: halls[0] takes its mix from the scene at bar 0 but its on/off state
    // from here.
    song.reverb.enabled = false;
    HallScene a;
    a.bar = 0;
    a.hall.enabled = true;
    a.hall.mix = 0.3;
    a.hall.legacy = true;
    a.sends = {{2, 0.6}};
    HallScene b = a;
    b.bar = 8;
    b.hall.mix = 0.7;
    b.sends = {};
    song.halls = {a, b};
    RigScene scene;
    // Step 36 is beat 9, where the guitar's rig cue is expected.
    scene.step = 36;
    scene.rig = GuitarRig::nylon();
    song.scenes = {scene};
    song.events.push_back(event(1, 0, 4));
    Opus o = Opus::from(song);

    EXPECT_EQ(o.halls[0].mix, 0.3);
    EXPECT_FALSE(o.halls[0].enabled);  // the song's own hall is off
    EXPECT_FALSE(o.halls[0].legacy);
    ASSERT_EQ(o.rooms->size(), 2u);
    EXPECT_EQ(o.rooms.get()[0].beat, 0);
    EXPECT_EQ(o.rooms.get()[1].beat, 32);
    EXPECT_EQ(o.rooms.get()[1].hall, b.hall);  // cues keep the scene's hall as it is

    for (const Part3& p : *o.parts) {
        ASSERT_EQ(p.curves->count("sendA"), 1u) << p.name;
        const auto& points = p.curves->at("sendA");
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[0].shape, "hold");
        EXPECT_EQ(points[1].beat, 32);
        // Track 2 alone has a send in the first scene. The other parts, and every part in the
        // second scene with its empty sends, fall back to their own sendA, so each part still gets
        // one point per scene.
        EXPECT_EQ(points[0].value, p.instrument == 2 ? 0.6 : p.sendA);
        EXPECT_EQ(points[1].value, p.sendA);
    }
    const Part3* guitar = track(o, 1);
    ASSERT_TRUE(guitar);
    ASSERT_EQ(guitar->rigCues->size(), 1u);
    EXPECT_EQ(guitar->rigCues.get()[0].beat, 9);
    EXPECT_EQ(guitar->rigCues.get()[0].rig, GuitarRig::nylon());
    EXPECT_EQ(track(o, 2)->rig, GuitarRig{});
    EXPECT_NO_THROW(o.checked());

    // Without hall automation the base hall stands and nothing is automated.
    song.reverbAutomation = false;
    song.reverb.enabled = true;
    song.reverb.mix = 0.9;
    Opus plain = Opus::from(song);
    EXPECT_EQ(plain.halls[0].mix, 0.9);
    EXPECT_FALSE(plain.halls[0].legacy);
    EXPECT_TRUE(plain.rooms->empty());
    EXPECT_TRUE(plain.parts->front().curves->empty());
}

TEST(OpusFromSong, VoiceNotesBecomeAtMostSixtyFourClipsOfTheTake) {
    Song song;
    song.bpm = 120;
    song.chords = std::vector<std::string>(40, "");
    song.voice = Bytes(wav(44100, 44100 * 2));
    for (int i = 0; i < 70; ++i) {
        // Eight steps are 2 beats, which last 1 second at 120 BPM. Clips keep their start in beats
        // but their duration in seconds, hence i * 2.0 and 1 in the checks.
        Note n = event(4, i * 8, 8, 0);
        if (i % 2) n.sourceOffset = 0.25;
        song.events.push_back(n);
    }
    Opus o = Opus::from(song);
    const Part3* voice = track(o, 4);
    ASSERT_TRUE(voice);
    EXPECT_TRUE(voice->notes->empty());
    ASSERT_EQ(voice->clips->size(), 64u);
    for (std::size_t i = 0; i < 64; ++i) {
        const Clip3& c = voice->clips.get()[i];
        EXPECT_EQ(c.name, "人声");
        EXPECT_EQ(c.audio, *song.voice);
        EXPECT_EQ(c.start, i * 2.0);
        EXPECT_EQ(c.offset, i % 2 ? 0.25 : 0);
        EXPECT_EQ(c.duration, 1);
        EXPECT_EQ(c.fadeIn, 0.005);
        EXPECT_EQ(c.fadeOut, 0.02);
        EXPECT_EQ(c.gain, 1);
        EXPECT_TRUE(c.enabled);
    }
    EXPECT_NO_THROW(o.checked());
}

TEST(OpusFromSong, LongTakeInManyNotesGivesEachClipOnlyItsOwnSpan) {
    // 34 s of 16-bit mono at 44.1 kHz is 2,998,800 bytes; 64 clips of the whole take would carry
    // 191,923,200 bytes, past the 180 MiB of embedded audio a project may hold.
    Song song;
    song.bpm = 120;
    song.chords = std::vector<std::string>(16, "");
    const std::string take = wav(44100, 44100 * 34);
    song.voice = Bytes(take);
    for (int i = 0; i < 64; ++i) {
        Note n = event(4, i * 4, 4, 0);
        // The extra 0.0101 s is 445.41 frames, so no note starts exactly on a frame and the cut
        // has to round. The last note starts at 33.4001 s and still ends inside the 34 s take.
        n.sourceOffset = i * 0.53 + 0.0101;
        song.events.push_back(n);
    }
    Opus o = Opus::from(song);
    ASSERT_NO_THROW(o.checked());
    const Part3* voice = track(o, 4);
    ASSERT_TRUE(voice);
    ASSERT_EQ(voice->clips->size(), 64u);
    // This views the bytes of song.voice, so it may be used only until the take is replaced
    // further down.
    const std::string_view takeFrames = frames(*song.voice);
    ASSERT_EQ(takeFrames.size(), 44100u * 34 * 2);
    for (std::size_t i = 0; i < 64; ++i) {
        const Clip3& c = voice->clips.get()[i];
        EXPECT_EQ(c.offset, 0);
        EXPECT_EQ(c.duration, 0.5);
        EXPECT_EQ(c.fadeIn, 0.005);
        EXPECT_EQ(c.fadeOut, 0.02);
        EXPECT_EQ(c.start, i * 1.0);
        const double source = *song.events[i].sourceOffset;
        // Note 1 starts at 0.5401 s, which is frame 23818.41 and rounds to 23818; its half second
        // is 22050 frames. A frame is 2 bytes, so both numbers are doubled for the comparison.
        const auto first = static_cast<std::size_t>(std::llround(source * 44100));
        const auto count = static_cast<std::size_t>(std::llround(c.duration * 44100));
        EXPECT_EQ(frames(c.audio), takeFrames.substr(first * 2, count * 2)) << "clip " << i;
        EXPECT_EQ(c.audio.view().substr(0, 4), "RIFF");
        EXPECT_EQ(c.audio.view().substr(12, 24), take.substr(12, 24));  // the same format chunk
    }

    // A take that is not PCM WAV stays whole in every clip, and the commit refuses it as before.
    song.voice = Bytes(std::string(take.size(), 'x'));
    // The take has 2,998,858 bytes with its headers, so 64 whole copies come to 191,926,912, more
    // than the 188,743,680 that make 180 MiB.
    Opus whole = Opus::from(song);
    EXPECT_EQ(track(whole, 4)->clips.get()[5].audio, *song.voice);
    EXPECT_EQ(track(whole, 4)->clips.get()[5].offset, *song.events[5].sourceOffset);
    try {
        whole.checked();
        FAIL() << "accepted";
    } catch (const OpusError& e) {
        EXPECT_STREQ(e.what(), "内嵌音频合计上限 180 MiB");
    }
}

TEST(OpusFromSong, SongsOutsideTheExpectedShapeConvertWithoutReadingPastTheirLists) {
    Song song;
    song.extraTracks = {30, 200, 40, 30};  // 200 is outside the table; 40 outside the mixer lists; 30 twice
    // With 31 entries, track 30 is the last one the mixer lists cover.
    song.volume = std::vector<double>(31, 0.8);
    song.mute = std::vector<bool>(31, false);
    song.solo = std::vector<bool>(31, false);
    // Two values are too few, so track 30 gets the default tone. Of the five for track 2 the first
    // four are kept, and the fourth becomes its send.
    song.tones = {{30, {0.2, 0.3}}, {2, {0.1, 0.2, 0.3, 0.4, 0.5}}};
    song.events = {event(30, 0, 4, 60), event(200, 0, 4), event(40, 0, 4), event(2, 0, 4, 40),
                   event(4, 0, 4, 0)};  // a voice event without a take
    Opus o = Opus::from(song);
    EXPECT_EQ(instruments(o), (std::vector<std::int64_t>{0, 2, 30}));
    EXPECT_EQ(track(o, 30)->tone, (std::vector<double>{0.75, 0.5, 0.5, 0.15}));
    EXPECT_EQ(track(o, 2)->tone, (std::vector<double>{0.1, 0.2, 0.3, 0.4}));
    EXPECT_EQ(track(o, 2)->sendA, 0.4);
    EXPECT_NO_THROW(o.checked());

    Song shortLists;
    shortLists.volume.clear();
    EXPECT_TRUE(Opus::from(shortLists).parts->empty());  // the commit refuses it; nothing is read past the end
}
