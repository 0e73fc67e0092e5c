/*
 * Renders small songs through wav() and checks the bytes: header fields, length, mono or stereo,
 * the closing fade, stems against the mix, and the requests that must be refused. shortSong() is
 * the base and the tests change copies of it, so an expected value follows from one bar of 44,100
 * frames plus the change. sampleAt(), field16() and field32() read the result at fixed offsets,
 * which holds for a 44-byte header and 16-bit samples. The header test also writes real files and
 * needs the soxi program.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ExternalTools.h"
#include "core/Failure.h"
#include "engine/SongWav.h"

namespace quillmar::engine {
namespace {

using testing::mustRun;
using testing::TempFolder;

Note note(std::int64_t t, std::int64_t n, std::int64_t s, std::int64_t d) {
    Note x;
    x.t = t;
    x.n = n;
    x.s = s;
    x.d = d;
    return x;
}

// One bar at 240 bpm: exactly one second.
Song shortSong() {
    // A step lasts 15 / bpm seconds and a bar has 16 steps, so 15 / 240 × 16 = 1 second, or 44,100
    // frames. The stem test counts on exactly three events here.
    Song song;
    song.bpm = 240;
    song.chords = {"C"};
    song.events = {note(0, 60, 0, 4), note(2, 40, 4, 8), note(3, 1, 8, 1)};
    return song;
}

// The index counts samples, not frames, so it is the frame number just for a mono file. The low
// byte comes first and the cast restores the sign: FF FF joins to 65,535 and becomes −1.
std::int16_t sampleAt(const Bytes& wav, std::size_t index) {
    const std::size_t at = 44 + 2 * index;
    return static_cast<std::int16_t>(wav.data()[at] | (wav.data()[at + 1] << 8));
}

std::uint32_t field32(const Bytes& wav, std::size_t at) { return testing::wavdetail::get32(wav.string(), at); }

std::uint16_t field16(const Bytes& wav, std::size_t at) { return testing::wavdetail::get16(wav.string(), at); }

TEST(SongWav, HeaderMatchesTheSongAndSoxReadsIt) {
    struct Case {
        const char* name;
        std::function<void(Song&)> change;
        int channels;
        std::int64_t frames;
    };
    // A hall scene makes the file stereo while reverbAutomation is on, so the same scene with it
    // off must fall back to mono.
    const std::vector<Case> cases{
        {"default halls are mono", [](Song&) {}, 1, 44'100},
        {"a pan makes it stereo", [](Song& s) { s.pan[2] = -0.5; }, 2, 44'100},
        {"a hall base makes it stereo", [](Song& s) { s.reverb.legacy = false; }, 2, 44'100},
        {"a hall scene makes it stereo",
         [](Song& s) {
             s.halls = {HallScene{Uuid::make(), 0, "A", Hall{.legacy = false}, {}}};
         },
         2, 44'100},
        {"unless hall automation is off",
         [](Song& s) {
             s.halls = {HallScene{Uuid::make(), 0, "A", Hall{.legacy = false}, {}}};
             s.reverbAutomation = false;
         },
         1, 44'100},
        // 15 / 128 × 3 × 16 × 44,100 = 248,062.5, rounded away from zero.
        {"length rounds half away from zero",
         [](Song& s) {
             s.bpm = 128;
             s.chords.assign(3, "");
         },
         1, 248'063},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Song song = shortSong();
        c.change(song);
        const Bytes file = wav(song);
        const auto dataBytes = static_cast<std::uint32_t>(c.frames * 2 * c.channels);
        // Asserted, because the reads below would run past the end of a shorter file.
        ASSERT_EQ(file.size(), 44u + dataBytes);
        EXPECT_EQ(file.view().substr(0, 4), "RIFF");
        // The RIFF size leaves out its own first 8 bytes: one mono second gives 88,200 + 44 − 8 =
        // 88,236.
        EXPECT_EQ(field32(file, 4), dataBytes + 36);
        EXPECT_EQ(file.view().substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(field32(file, 16), 16u);
        EXPECT_EQ(field16(file, 20), 1u);
        EXPECT_EQ(field16(file, 22), c.channels);
        EXPECT_EQ(field32(file, 24), 44'100u);
        EXPECT_EQ(field32(file, 28), 44'100u * 2 * c.channels);
        EXPECT_EQ(field16(file, 32), 2 * c.channels);
        EXPECT_EQ(field16(file, 34), 16u);
        EXPECT_EQ(file.view().substr(36, 4), "data");
        EXPECT_EQ(field32(file, 40), dataBytes);

        const std::string path = folder.file("song.wav");
        testing::writeAll(path, file.view());
        EXPECT_EQ(mustRun({"soxi", "-c", path}), std::to_string(c.channels) + "\n");
        EXPECT_EQ(mustRun({"soxi", "-r", path}), "44100\n");
        EXPECT_EQ(mustRun({"soxi", "-b", path}), "16\n");
        EXPECT_EQ(mustRun({"soxi", "-s", path}), std::to_string(c.frames) + "\n");
        EXPECT_EQ(mustRun({"soxi", "-e", path}), "Signed Integer PCM\n");
    }
}

TEST(SongWav, TheLast441SamplesFadeToSilenceAndNoTailFollows) {
    // A voice take that sounds loudly through the end of the song.
    TempFolder folder;
    // 70,000 samples last about 1.59 seconds, so the take outlasts the one-second song and would
    // still be loud where the file ends.
    std::vector<float> tone(70'000);
    for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = 0.9f * static_cast<float>(std::sin(i * 0.05));
    testing::writeFloatWav(folder.file("take.wav"), 44'100, {tone});
    Song song = shortSong();
    song.voice = Bytes(testing::readAll(folder.file("take.wav")));
    song.events = {note(4, 0, 0, 32)};
    // With two bars the end of this render lies a second later, so its first 44,100 samples are
    // the unfaded reference.
    Song longer = song;
    longer.chords.assign(2, "");

    const Bytes faded = wav(song), full = wav(longer);
    const std::size_t frames = 44'100;
    ASSERT_EQ(faded.size(), 44 + 2 * frames);
    int loud = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        // The gain is still 441 / 441 = 1 at i = 43,659, then drops by 1/441 a sample. The last
        // sample has gain 1/441, not zero.
        const double fade = std::min(static_cast<double>(frames - i) / 441, 1.0);
        const double expected = fade * sampleAt(full, i);
        // Both are truncations of the same mixer output, so they differ by less than two steps.
        ASSERT_NEAR(sampleAt(faded, i), expected, 2.0) << i;
        // Counts loud samples just ahead of the fade, from 42,101 to 43,658. Without this, two
        // silent renders would pass the comparison above.
        if (i + 441 < frames && i + 2'000 > frames && std::abs(sampleAt(faded, i)) > 8'000) ++loud;
    }
    EXPECT_GT(loud, 100);
    // In integer division this is 74 + 1 = 75: the loudest possible sample at the last gain, with
    // a step of slack.
    EXPECT_LE(std::abs(sampleAt(faded, frames - 1)), 32'767 / 441 + 1);
}

TEST(SongWav, StemsAndTheMixFollowMuteSoloAndLevels) {
    Song song = shortSong();
    song.events.push_back(note(1, 52, 0, 8));
    song.events.push_back(note(1, 55, 8, 8));
    // At volume 1 a stem, which ignores the mix settings, can match a mix byte for byte.
    song.volume = {1, 1, 1, 1, 1};

    // The guitar stem plays the guitar at full level even while it is muted in the mix.
    Song muted = song;
    muted.mute[1] = true;
    Song guitarOnly = song;
    // Indices 3 and 4 are the two guitar notes pushed above, behind the three from shortSong().
    guitarOnly.events = {song.events[3], song.events[4]};
    const Bytes stem = wav(muted, 1);
    EXPECT_EQ(stem, wav(guitarOnly));
    Bytes silentGuitar = wav([&] {
        Song s = muted;
        s.events = guitarOnly.events;
        return s;
    }());
    EXPECT_TRUE(
        std::all_of(silentGuitar.view().begin() + 44, silentGuitar.view().end(), [](char b) { return b == 0; }));
    EXPECT_NE(stem, silentGuitar);

    // A solo leaves only the soloed track in the mix; a stem of it sounds the same at volume 1.
    Song solo = song;
    solo.solo[2] = true;
    EXPECT_EQ(wav(solo), wav(song, 2));
    EXPECT_NE(wav(solo), wav(song));

    // The mix takes each track at its volume.
    Song quieter = solo;
    quieter.volume[2] = 0.5;
    EXPECT_NE(wav(quieter), wav(solo));
}

TEST(SongWav, RefusesWhatCannotBeWritten) {
    struct Case {
        const char* name;
        std::function<void(Song&)> change;
        std::optional<std::int64_t> track;
    };
    // The limits follow from the 32-bit RIFF size, which holds the data plus 36: 2,147,483,629 × 2
    // + 36 = 4,294,967,294 fits, one frame more does not. At 1 bpm 203 mono bars make
    // 2,148,552,000 frames, too many, where 202 would fit. In stereo 102 bars make 1,079,568,000
    // and 101 would fit.
    const std::vector<Case> cases{
        // 15 / 1 × 16 × 44,100 = 10,584,000 frames a bar.
        {"mono beyond 2,147,483,629 frames",
         [](Song& s) {
             s.bpm = 1;
             s.chords.assign(203, "");
         },
         std::nullopt},
        {"stereo beyond 1,073,741,814 frames",
         [](Song& s) {
             s.bpm = 1;
             s.chords.assign(102, "");
             s.pan[0] = 0.1;
         },
         std::nullopt},
        {"a stem of a track past the table", [](Song&) {}, 107},
        {"a stem below the click", [](Song&) {}, -2},
        {"no tempo", [](Song& s) { s.bpm = 0; }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Song song = shortSong();
        c.change(song);
        try {
            wav(song, c.track);
            ADD_FAILURE() << "accepted";
        } catch (const Failure& failure) {
            EXPECT_TRUE(failure.isInvalid());
        }
    }
}

TEST(SongWav, AnUndecodableVoiceTakePassesOnItsError) {
    // No note here is on track 4, which plays the take in the fade test, yet the mix and the stem
    // of track 0 must both throw: a bad take is an error even when no note uses it.
    Song song = shortSong();
    song.voice = Bytes(std::string("RIFF....WAVEnot really audio at all"));
    EXPECT_THROW(wav(song), Failure);
    EXPECT_THROW(wav(song, 0), Failure);
}

}  // namespace
}  // namespace quillmar::engine
