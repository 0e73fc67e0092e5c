/*
 * Feeds generated audio to opus::loadAudio and checks what it stores, what it refuses and with
 * which message. Sound files come from sox and ffmpeg, which must be installed, while the WAV
 * without frames is built byte by byte. Tests start from a small project of constant tempo, so
 * beats, seconds and bar counts can be worked out by hand: one bar is 4 beats or 2 s. Limits are
 * tested from both sides, at the exact value and just past it.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "desk/OpusLoadAudio.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"
#include "support/Tools.h"

namespace quillmar::desk {
namespace {

using document::Opus;
using testing::mustRun;
using testing::readAll;
using testing::runTool;
using testing::TempFolder;

// A project of `bars` 4/4 bars at 120 BPM with one track.
Opus project(std::size_t bars = 4) {
    Opus opus;
    std::vector<document::Bar3> list(bars);
    // Equal start and end tempo keeps the bar free of any tempo ramp. The beat count is not set
    // here, so the four beats come from Bar3's default.
    for (auto& bar : list) bar.bpm = bar.endBPM = 120;
    opus.bars = list;
    // Guarantees that part index 0 is valid. Parts that a new Opus already has are kept, so the
    // count must be read from the project and not assumed to be 1.
    if (opus.parts->empty()) opus.parts.edit().push_back(document::Part3{});
    return opus;
}

// Folds the outcome into one string: a Failure without text becomes "(invalid)", one with text
// gives that text, and a normal return gives "(no failure)". Other exception types pass through
// and fail the test.
std::string failureOf(const std::function<void()>& load) {
    try {
        load();
    } catch (const Failure& e) {
        return e.message().empty() ? "(invalid)" : e.message();
    }
    return "(no failure)";
}

// Audio files made by sox and ffmpeg, whose own probes confirm what they hold.
class Audio {
public:
    Bytes sine(const std::string& name, double seconds, int channels = 1, int rate = 8000) {
        const std::string path = folder.file(name);
        // The format options stand before the path, so they describe the output; -n means there is
        // no input file. The low default rate keeps long clips small: 900 s of 16-bit mono at 8000
        // Hz is about 14.4 MB.
        mustRun({"sox", "-n", "-r", std::to_string(rate), "-c", std::to_string(channels), "-b", "16", path, "synth",
                 std::to_string(seconds), "sine", "440"});
        return Bytes(readAll(path));
    }
    // The named file must have been made by this object first. stod reads the leading number and
    // ignores the line break after it.
    double soxDuration(const std::string& name) { return std::stod(mustRun({"soxi", "-D", folder.file(name)})); }
    Bytes mp3(const std::string& name, double seconds) {
        const std::string path = folder.file(name);
        mustRun({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=" + std::to_string(seconds),
                 "-c:a", "libmp3lame", "-b:a", "64k", path});
        return Bytes(readAll(path));
    }
    TempFolder folder;
};

// A WAV file of 16-bit mono at 8 kHz that holds no frames.
Bytes emptyWav() {
    std::string wav = "RIFF";
    auto put = [&](std::uint32_t v, int n) {
        // Appends the low n bytes, least significant first, as WAV requires: put(8000, 4) adds 40
        // 1F 00 00 in hex.
        for (int i = 0; i < n; ++i) wav.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    // The RIFF size counts what follows it: 4 for WAVE, 24 for the fmt chunk and 8 for the data
    // header, making 36 in a 44-byte file.
    put(36, 4);
    wav += "WAVEfmt ";
    // The fields must agree with each other: 2 bytes per frame at 8000 frames per second give the
    // 16000 bytes per second.
    put(16, 4), put(1, 2), put(1, 2), put(8000, 4), put(16000, 4), put(2, 2), put(16, 2);
    wav += "data";
    put(0, 4);
    return Bytes(wav);
}

TEST(OpusLoadAudio, RefusalsGiveTheirMessageAndChangeNothing) {
    Audio audio;
    const Bytes mono = audio.sine("mono.wav", 1);
    const Bytes three = audio.sine("three.wav", 1, 3);
    const Bytes silentHeader = emptyWav();
    // At 8000 Hz this is exactly 96080 frames, 80 past the 12 s limit. The probe below confirms
    // that the length was not rounded down to an accepted one.
    const Bytes ir = audio.sine("ir.wav", 12.01);
    EXPECT_NEAR(audio.soxDuration("ir.wav"), 12.01, 1e-6);
    const Bytes longest = audio.sine("long.wav", 900.01);
    const Bytes mp3 = audio.mp3("full.mp3", 5);
    const Bytes truncated(std::string(mp3.view().substr(0, 300)));
    // One byte past the size limit.
    const Bytes oversized(std::string(opus::maxAudioBytes + 1, '\0'));
    struct Case {
        const char* what;
        Bytes data;
        const char* kind;
        std::int64_t index;
        std::string message;
    };
    const std::string range = "仅支持 15 分钟内单声道或立体声素材";
    const std::vector<Case> cases{
        {"empty", Bytes(), "clip", 0, "(invalid)"},
        {"oversized", oversized, "clip", 0, "(invalid)"},
        {"index -1", mono, "clip", -1, "(invalid)"},
        {"index = count", mono, "zone", static_cast<std::int64_t>(project().parts->size()), "(invalid)"},
        {"three channels", three, "clip", 0, range},
        {"0 frames", silentHeader, "clip", 0, range},
        {"900.01 s", longest, "clip", 0, range},
        {"12.01 s IR", ir, "B", 0, "IR 最长 12 秒"},
        {"three-channel IR", three, "A", 0, range},
        {"empty-sample IR", silentHeader, "B", 0, range},
        {"garbage", Bytes(std::string(4096, 'x')), "clip", 0, ""},
        {"truncated MP3", truncated, "A", 0, ""},
    };
    for (const auto& c : cases) {
        // A fresh project for each case, so a change left by one load cannot hide in the
        // comparison of the next.
        Opus opus = project();
        const Opus before = opus;
        const std::string message = failureOf([&] { opus::loadAudio(opus, c.data, "a", c.kind, c.index, 0, 60, 127); });
        // An empty expected message accepts any failure text, since for undecodable data only the
        // refusal itself is fixed.
        if (c.message.empty())
            EXPECT_NE(message, "(no failure)") << c.what;
        else
            EXPECT_EQ(message, c.message) << c.what;
        EXPECT_EQ(opus, before) << c.what;
    }
}

TEST(OpusLoadAudio, ImpulsesZonesAndClipsAtTheirLimits) {
    Audio audio;
    // Exactly 12 s is still accepted, in stereo and at a higher rate; 12.01 s is refused above.
    const Bytes twelve = audio.sine("twelve.wav", 12, 2, 48000);
    Opus opus = project();
    opus::loadAudio(opus, twelve, "ir", "B", 0, 0, 60, 127);
    EXPECT_EQ(opus.impulses.at(1), twelve);
    opus::loadAudio(opus, twelve, "ir", "A", 0, 0, 60, 127);
    EXPECT_EQ(opus.impulses.at(0), twelve);

    const Bytes first = audio.sine("first.wav", 1);
    const Bytes second = audio.sine("second.wav", 2);
    // Three loads leave two zones. The last argument is the zone's maximum velocity: 127 is
    // stored, 100 is added and sorts before it, and the second 127 replaces the earlier one, so
    // zone 1 ends up with the 2 s audio.
    opus::loadAudio(opus, first, "z", "zone", 0, 0, 60, 127);
    opus::loadAudio(opus, first, "z", "zone", 0, 0, 60, 100);
    opus::loadAudio(opus, second, "z", "zone", 0, 0, 60, 127);
    ASSERT_EQ(opus.parts->at(0).zones->size(), 2u);
    EXPECT_EQ(opus.parts->at(0).zones->at(0).maxVelocity, 100);
    EXPECT_EQ(opus.parts->at(0).zones->at(1).audio, second);

    const Bytes longest = audio.sine("long.wav", 900);
    // 450 bars of 2 s last exactly 900 s, so the longest accepted clip fits from beat 0.
    Opus wide = project(450);
    opus::loadAudio(wide, longest, "long", "clip", 0, 0, 60, 127);
    EXPECT_DOUBLE_EQ(wide.parts->at(0).clips->at(0).duration, 900);
}

TEST(OpusLoadAudio, AClipAppendsExactlyTheBarsItNeeds) {
    Audio audio;
    const Bytes clip = audio.sine("thirty.wav", 30);
    // 4 bars at 120 BPM last 8 s; a 30 s clip at the last bar (6 s) ends at 36 s: 14 bars of 2 s more.
    Opus opus = project();
    // The position is in beats: 12 beats at 120 BPM are 6 s.
    opus::loadAudio(opus, clip, "Thirty", "clip", 0, 12, 60, 127);
    ASSERT_EQ(opus.bars->size(), 18u);
    for (const auto& bar : *opus.bars) {
        EXPECT_EQ(bar.n, 4);
        EXPECT_EQ(bar.bpm, 120);
        EXPECT_EQ(bar.endBPM, 120);
    }
    const auto& placed = opus.parts->at(0).clips->at(0);
    EXPECT_EQ(placed.name, "Thirty");
    EXPECT_EQ(placed.start, 12);
    EXPECT_DOUBLE_EQ(placed.duration, 30);
    EXPECT_EQ(placed.offset, 0);
    EXPECT_EQ(placed.fadeIn, 0.005);
    EXPECT_EQ(placed.fadeOut, 0.02);
    EXPECT_EQ(placed.gain, 1);
    EXPECT_TRUE(placed.enabled);
    EXPECT_EQ(placed.audio, clip);

    // At the 512-bar limit the clip does not fit; the appended bars stay, as documented.
    Opus full = project(510);
    const double last = document::BeatClock3(full.bars).beats().back() - 4;
    // From 510 bars only 2 more, or 4 s, can be added, far too little for 30 s. Unlike the
    // refusals above, this failure comes after the project has changed.
    EXPECT_EQ(failureOf([&] { opus::loadAudio(full, clip, "c", "clip", 0, last, 60, 127); }), "音频超出工程范围");
    EXPECT_EQ(full.bars->size(), 512u);
    EXPECT_TRUE(full.parts->at(0).clips->empty());
}

// Imported audio is probed and decoded in memory: the shared temporary folder never sees it.
TEST(OpusLoadAudio, WritesNoTemporaryFile) {
    Audio audio;
    // Both files are made before TMPDIR is redirected, so nothing the tools write can land in the
    // watched folder.
    const Bytes wav = audio.sine("a.wav", 1);
    const Bytes mp3 = audio.mp3("b.mp3", 1);
    TempFolder tmp;
    const char* old = std::getenv("TMPDIR");
    // Copied because the later setenv may invalidate the text that getenv points to. Afterwards
    // the old pointer serves only to tell an unset variable from an empty one.
    const std::string kept = old ? old : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    Opus opus = project();
    opus::loadAudio(opus, wav, "a", "clip", 0, 0, 60, 127);
    opus::loadAudio(opus, mp3, "b", "zone", 0, 0, 60, 127);
    // Data that fails to decode must leave the folder empty as well.
    EXPECT_THROW(opus::loadAudio(opus, Bytes(std::string(100, 'x')), "c", "clip", 0, 0, 60, 127), Failure);
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    if (old) setenv("TMPDIR", kept.c_str(), 1); else unsetenv("TMPDIR");
}

}  // namespace
}  // namespace quillmar::desk
