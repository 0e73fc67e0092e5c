/*
 * Checks the decoding of audio files held in memory into mono samples at a wanted rate. The input
 * is made at run time, by sox and ffmpeg in a temporary folder or byte by byte through handWav, so
 * both tools must be installed. Good output is compared with ffmpeg's own result or with the
 * source samples, and bad input must end in a Failure. One test goes a level lower and reads
 * separate channels through the reader that media() opens.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "ToolRun.h"
#include "core/Failure.h"
#include "platform/media/Media.h"

namespace quillmar::platform {
namespace {

using mediatest::asBytes;
using mediatest::floats;
using quillmar::testing::mustRun;
using quillmar::testing::readAll;
using quillmar::testing::TempFolder;
using quillmar::testing::writeAll;

// A WAV file built by hand, so that its header can say things no tool would write.
std::string handWav(int format, int channels, std::uint32_t rate, int bits, const std::string& data,
                    std::int64_t claimedData = -1) {
    // WAV numbers are little-endian, so the low byte goes first whatever the order of the host. A
    // 32-bit number is written as two halves: 44100, or 0xAC44, becomes 44 AC 00 00.
    auto u16 = [](std::string& s, std::uint32_t v) { s += char(v & 0xFF); s += char((v >> 8) & 0xFF); };
    auto u32 = [&](std::string& s, std::uint32_t v) { u16(s, v & 0xFFFF); u16(s, v >> 16); };
    // A claimed size changes the header only, while the data is appended as it is, so the two can
    // disagree. A negative value stands for the true size; 0 is a claim of its own.
    const std::uint32_t size = claimedData >= 0 ? std::uint32_t(claimedData) : std::uint32_t(data.size());
    std::string w = "RIFF";
    // The 36 bytes are what follows this field before the samples: 4 for WAVE, 24 for the format
    // chunk and 8 for the head of the data chunk. With a claim of 0xFFFFFFFF the unsigned sum
    // wraps to 35.
    u32(w, 36 + size);
    w += "WAVEfmt ";
    u32(w, 16);
    u16(w, std::uint32_t(format));
    u16(w, std::uint32_t(channels));
    u32(w, rate);
    u32(w, rate * std::uint32_t(channels * bits / 8));
    // Only 16 bits are stored: 65,535 channels of 16 bits make 131,070 bytes a frame, which is
    // written as 65,534.
    u16(w, std::uint32_t(channels * bits / 8));
    u16(w, std::uint32_t(bits));
    w += "data";
    u32(w, size);
    return w + data;
}

// Copies the samples as they lie in memory, which matches the file's byte order on a little-endian
// host.
std::string floatData(const std::vector<float>& samples) {
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * sizeof(float));
}

// The reference: ffmpeg's own decoder, the plain mean of the channels, and ffmpeg's soxr resampler.
std::vector<float> reference(const std::string& file, int channels, double hz) {
    std::string filter = channels == 2 ? "pan=mono|c0=0.5*c0+0.5*c1," : "";
    filter += "aresample=resampler=soxr";
    // The rate is passed as a whole number, which is exact for the rates used here. The f32le
    // output has no header, so every byte belongs to a sample.
    return floats(mustRun({"ffmpeg", "-nostdin", "-v", "error", "-i", file, "-af", filter, "-ar",
                           std::to_string(int(hz)), "-f", "f32le", "-"}));
}

// Gives the energy of the error relative to that of the wanted signal, in decibels: -60 means a
// millionth of the energy, or a thousandth of the amplitude. Only the common length is compared,
// so a caller has to check the sizes itself.
double differenceDB(const std::vector<float>& got, const std::vector<float>& want) {
    const std::size_t n = std::min(got.size(), want.size());
    double error = 0, energy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        error += double(got[i] - want[i]) * (got[i] - want[i]);
        energy += double(want[i]) * want[i];
    }
    // The small term keeps the logarithm away from zero, so equal signals give -300 and not minus
    // infinity. The wanted signal must not be silent, since its energy is the divisor.
    return 10 * std::log10(error / energy + 1e-30);
}

class DecodeFiles : public ::testing::Test {
protected:
    TempFolder folder;
    std::string sox(const std::string& name, std::vector<std::string> format, std::vector<std::string> synth) {
        // The synthesised length counts samples at the input's rate, so the input gets the output's rate.
        std::vector<std::string> argv = {"sox"};
        // Comparing i + 1 with the size also holds for an empty list, where size() - 1 would wrap
        // around. The rate stays in the output options too, so both sides agree and sox does not
        // resample.
        for (std::size_t i = 0; i + 1 < format.size(); ++i)
            if (format[i] == "-r") argv.insert(argv.end(), {"-r", format[i + 1]});
        // The option -n gives sox an empty input, and the sound comes from the synth effect.
        // Effects must follow the name of the output file, which fixes the order of the steps
        // below.
        argv.push_back("-n");
        argv.insert(argv.end(), format.begin(), format.end());
        argv.push_back(folder.file(name));
        argv.insert(argv.end(), synth.begin(), synth.end());
        mustRun(argv);
        return folder.file(name);
    }
    std::string ffmpeg(const std::string& from, const std::string& name, std::vector<std::string> options) {
        std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", from};
        // ffmpeg applies options to the next file named, so placed here they choose the codec and
        // container of the output and not of the input.
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(folder.file(name));
        mustRun(argv);
        return folder.file(name);
    }
};

// Here rate and channels describe the source, while hz is the rate asked of decode; rows where the
// two rates differ also go through the resampler. Only whether encoder is null matters, as the
// codec itself is chosen by ffmpegOptions.
struct FormatCase {
    const char* name;
    int rate;
    int channels;
    double hz;
    const char* encoder;  // nullptr: written by sox directly in the named format
    std::vector<std::string> soxFormat;
    std::vector<std::string> ffmpegOptions;
    // The container states the exact length, so the output is the 1.5 s of the source, whatever the codec
    // adds; without one (ADTS) the length is what ffmpeg's decoder gives.
    bool statesLength = true;
};

TEST_F(DecodeFiles, MatchesFfmpegForEveryAcceptedFormat) {
    const std::vector<FormatCase> cases = {
        {"s16-mono-22050.wav", 22050, 1, 44100, nullptr, {"-b", "16"}, {}},
        {"s24-stereo-48000.wav", 48000, 2, 44100, nullptr, {"-b", "24"}, {}},
        {"f32-stereo-44100.wav", 44100, 2, 44100, nullptr, {"-e", "floating-point", "-b", "32"}, {}},
        {"u8-mono-8000.wav", 8000, 1, 22050, nullptr, {"-b", "8"}, {}},
        {"s16-stereo-32000.aiff", 32000, 2, 48000, nullptr, {"-b", "16"}, {}},
        {"f32-mono-44100.aifc", 44100, 1, 16000, nullptr, {"-e", "floating-point", "-b", "32", "-t", "aifc"}, {}},
        {"stereo-96000.flac", 96000, 2, 44100, nullptr, {"-b", "24"}, {}},
        {"stereo-44100.mp3", 44100, 2, 44100, "mp3", {"-b", "16"}, {"-c:a", "libmp3lame", "-b:a", "192k"}},
        {"mono-22050.mp3", 22050, 1, 48000, "mp3", {"-b", "16"}, {"-c:a", "libmp3lame", "-b:a", "96k"}},
        {"aac-stereo-48000.m4a", 48000, 2, 44100, "m4a", {"-b", "16"}, {"-c:a", "aac", "-b:a", "192k"}},
        {"aac-mono-44100.aac", 44100, 1, 16000, "aac", {"-b", "16"}, {"-c:a", "aac", "-f", "adts"}, false},
        {"alac-stereo-44100.m4a", 44100, 2, 22050, "m4a", {"-b", "16"}, {"-c:a", "alac"}},
        {"pcm-stereo-96000.caf", 96000, 2, 44100, "caf", {"-b", "16"}, {"-c:a", "pcm_s16le", "-f", "caf"}},
        {"alac-mono-48000.caf", 48000, 1, 44100, "caf", {"-b", "24"}, {"-c:a", "alac", "-f", "caf"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> format = {"-r", std::to_string(c.rate), "-c", std::to_string(c.channels)};
        format.insert(format.end(), c.soxFormat.begin(), c.soxFormat.end());
        // Different tones left and right, so that a wrong downmix shows.
        const std::vector<std::string> synth = {"synth", "1.5", "sine", "440", "sine", "1250", "vol", "0.4"};
        std::string file;
        if (c.encoder) {
            // With an encoder, soxFormat shapes this intermediate WAV file. The ending tells sox
            // the type, and the longer name keeps the source from being overwritten by the encoded
            // file.
            const std::string source = sox(std::string(c.name) + ".src.wav", format, synth);
            file = ffmpeg(source, c.name, c.ffmpegOptions);
        } else {
            file = sox(c.name, format, synth);
        }
        const std::string bytes = readAll(file);
        const std::vector<float> got = decode(asBytes(bytes), c.hz);
        const std::vector<float> want = reference(file, c.channels, c.hz);
        ASSERT_FALSE(want.empty());
        // For a stated length, 1.5 s at 44,100 Hz must give 66,150 samples, with two to spare for
        // rounding in the resampler.
        EXPECT_NEAR(double(got.size()), c.statesLength ? 1.5 * c.hz : double(want.size()), 2.0);
        EXPECT_LT(differenceDB(got, want), -60.0);
    }
}

// AAC decodes whole frames of 1,024 samples and so runs on into the encoder's padding; an MP4 states the
// recording's own length, and that is all that comes out, so that the length limit holds for it too.
TEST_F(DecodeFiles, AacInMp4EndsAtItsStatedLengthAndMeetsTheLimitExactly) {
    struct Case {
        std::int64_t frames;
        double hz;
        bool accepted;
    };
    // At 8,000 Hz, 4,928,800 frames last 616.1 s, the longest length accepted. The short length is
    // no multiple of 1,024: 12 frames hold 12,288 samples, and the 57 left over share a last frame
    // with padding that must not come out.
    for (const Case c : {Case{12'345, 8000, true}, Case{12'345, 44100, true}, Case{4'928'800, 8000, true},
                         Case{4'928'801, 8000, false}}) {
        SCOPED_TRACE(c.frames);
        const std::string source = sox("aac-" + std::to_string(c.frames) + ".wav", {"-r", "8000", "-c", "1", "-b", "16"},
                                       {"synth", std::to_string(c.frames) + "s", "sine", "100", "vol", "0.3"});
        const std::string file = ffmpeg(source, "aac-" + std::to_string(c.frames) + ".m4a",
                                        {"-c:a", "aac", "-aac_coder", "fast", "-b:a", "24k"});
        const std::string bytes = readAll(file);
        if (!c.accepted) {
            try {
                decode(asBytes(bytes), c.hz);
                ADD_FAILURE() << "accepted";
            } catch (const Failure& e) {
                EXPECT_TRUE(e.isInvalid());
            }
            continue;
        }
        // ffmpeg's muxer may state a few frames more than it was given; the stated length is the one that holds.
        const double stated = std::stod(mustRun({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                                                 "stream=duration_ts", "-of", "default=nw=1:nk=1", file}));
        ASSERT_NEAR(stated, double(c.frames), 16.0);
        const std::vector<float> got = decode(asBytes(bytes), c.hz);
        // The stated length is scaled to the wanted rate: 12,345 frames at 44,100 Hz come to
        // 68,051.8 samples.
        EXPECT_NEAR(double(got.size()), stated * c.hz / 8000, 1.0);
        // The end of the tone is still there: nothing of the recording itself was cut.
        float last = 0;
        // Looks at the last 10 ms, which is one full cycle of the 100 Hz tone, so a peak falls in
        // it whatever the phase. The tone has an amplitude of 0.3, and asking for 0.1 leaves room
        // for coding loss.
        for (std::size_t i = got.size() - std::size_t(c.hz / 100); i < got.size(); ++i) last = std::max(last, std::fabs(got[i]));
        EXPECT_GT(last, 0.1f);
    }
}

TEST_F(DecodeFiles, StereoBecomesTheMeanOfLeftAndRight) {
    const std::string file = sox("lr.wav", {"-r", "44100", "-c", "2", "-e", "floating-point", "-b", "32"},
                                 {"synth", "0.5", "sine", "300", "square", "1000", "vol", "0.5"});
    // sox hands the samples back interleaved, left at 2i and right at 2i + 1, so there are twice
    // as many as decode returns.
    const std::vector<float> lr = floats(mustRun({"sox", file, "-t", "f32", "-"}));
    const std::string bytes = readAll(file);
    const std::vector<float> got = decode(asBytes(bytes), 44100);
    ASSERT_EQ(got.size() * 2, lr.size());
    // Both rates are 44,100 Hz, so nothing is resampled and the mean can be compared exactly.
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], 0.5f * lr[2 * i] + 0.5f * lr[2 * i + 1]) << i;
}

TEST_F(DecodeFiles, AcceptsExactly616Point1SecondsAndRefusesOneFrameMore) {
    // At 8,000 Hz one frame lasts 0.125 ms, so the second length exceeds the limit by the least
    // that a file of this rate can.
    for (const std::int64_t frames : {std::int64_t(4'928'800), std::int64_t(4'928'801)}) {
        SCOPED_TRACE(frames);
        const std::string file = sox("long-" + std::to_string(frames) + ".wav", {"-r", "8000", "-c", "1", "-b", "16"},
                                     {"synth", std::to_string(frames) + "s", "sine", "100", "vol", "0.1"});
        const std::string bytes = readAll(file);
        if (frames == 4'928'800) {
            EXPECT_EQ(decode(asBytes(bytes), 8000).size(), 4'928'800u);
        } else {
            try {
                decode(asBytes(bytes), 8000);
                ADD_FAILURE() << "accepted";
            } catch (const Failure& e) {
                EXPECT_TRUE(e.isInvalid());
            }
        }
    }
}

TEST(Decode, RefusesSamplesThatAreNotFiniteOrBeyond64) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        float bad;
        bool refused;
    };
    // The bound belongs to the accepted range on both sides: 64 and -64 pass, while 64.5 is
    // refused.
    for (const Case c : {Case{nan, true}, Case{inf, true}, Case{-inf, true}, Case{100, true}, Case{-100, true},
                         Case{64.5f, true}, Case{64, false}, Case{-64, false}}) {
        SCOPED_TRACE(c.bad);
        std::vector<float> samples(4000, 0.25f);
        // A run of bad samples, so that resampling cannot smooth it away.
        std::fill(samples.begin() + 1200, samples.begin() + 1300, c.bad);
        const std::string wav = handWav(3, 1, 8000, 32, floatData(samples));
        if (c.refused) {
            for (const double hz : {8000.0, 44100.0}) {  // with and without resampling
                try {
                    decode(asBytes(wav), hz);
                    ADD_FAILURE() << "accepted at " << hz;
                } catch (const Failure& e) {
                    EXPECT_TRUE(e.isInvalid());
                }
            }
        } else {
            const auto got = decode(asBytes(wav), 8000);
            ASSERT_EQ(got.size(), samples.size());
            // Index 1234 lies inside the run from 1200 to 1299. The value must come through as it
            // was, neither clipped to 1 nor scaled.
            EXPECT_EQ(got[1234], c.bad);
        }
    }
}

TEST(Decode, RefusesRatesThatAreNotAPositiveNumberOrOutOfTheConvertersReach) {
    const std::string wav = handWav(3, 1, 8000, 32, floatData(std::vector<float>(100, 0.1f)));
    // Beyond a ratio of 65,536 from the file's 8 kHz the converter would hang or crash.
    for (const double hz : {std::nan(""), 0.0, -1.0, -0.0, std::numeric_limits<double>::infinity(), 1e-5, 0.1, 1e15,
                            1e300}) {
        SCOPED_TRACE(hz);
        try {
            decode(asBytes(wav), hz);
            ADD_FAILURE() << "accepted";
        } catch (const Failure& e) {
            EXPECT_TRUE(e.isInvalid());
        }
    }
}

// Every damaged or foreign input ends in a Failure: never a crash, a hang or another file opened.
TEST_F(DecodeFiles, DamagedAndForeignInputIsRefused) {
    // A file that really can be played, whose path the playlist and concat rows name. A decoder
    // that followed such paths would succeed in opening it, which the watch below would record.
    const std::string victim = sox("victim.wav", {"-r", "8000", "-c", "1", "-b", "16"}, {"synth", "0.2", "sine", "440"});
    const std::string source = sox("tone.wav", {"-r", "44100", "-c", "2", "-b", "16"}, {"synth", "3", "sine", "440"});
    auto half = [](const std::string& path) {
        const std::string all = readAll(path);
        return all.substr(0, all.size() / 2);
    };
    // The fixed seed makes the same noise on each run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(100000, '\0');
    for (char& c : noise) c = char(random());

    struct Case {
        std::string name;
        std::string bytes;
    };
    // ffmpeg writes the index of an m4a file last, so half of the file has lost it; with faststart
    // the index survives and promises samples that are missing. The WAV row with too large a claim
    // states 4,000,000 bytes and holds 4,000.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"random bytes", noise},
        {"m3u playlist", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:10,\n" + victim + "\n#EXT-X-ENDLIST\n"},
        {"plain playlist", "#EXTM3U\n#EXTINF:1,tone\nfile://" + victim + "\n"},
        {"concat list", "ffconcat version 1.0\nfile '" + victim + "'\n"},
        {"mp3 cut in half", half(ffmpeg(source, "cut.mp3", {"-c:a", "libmp3lame"}))},
        {"flac cut in half", half(ffmpeg(source, "cut.flac", {}))},
        {"m4a cut in half", half(ffmpeg(source, "cut.m4a", {"-c:a", "aac"}))},
        {"m4a with its index first, cut in half", half(ffmpeg(source, "cutfast.m4a", {"-c:a", "aac", "-movflags", "+faststart"}))},
        {"wav claiming more data than it holds", handWav(1, 2, 44100, 16, std::string(4000, '\1'), 4'000'000)},
        {"wav of 0 frames", handWav(1, 2, 44100, 16, "")},
        {"wav at rate 0", handWav(1, 1, 0, 16, std::string(4000, '\1'))},
        {"wav of 65535 channels", handWav(1, 65535, 44100, 16, std::string(65535 * 2 * 4, '\1'))},
        {"wav header only", handWav(1, 1, 44100, 16, "").substr(0, 30)},
    };

    // Set up after sox and ffmpeg have finished, so only the decodes below run while the victim is
    // watched. Without the non-blocking flag, the read at the end would wait forever when no event
    // has come.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, victim.c_str(), IN_OPEN | IN_ACCESS), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(decode(asBytes(c.bytes), 44100), Failure);
    }
    char events[4096];
    // A negative result means that no event is queued, so the victim was neither opened nor read.
    EXPECT_LT(read(watch, events, sizeof events), 0) << "a decode opened another file";
    close(watch);
}

TEST(Decode, WavFromAStreamingWriterKeepsWhatItHolds) {
    // Writers that cannot seek back leave the data size at 0 or at all ones; such a file is whole.
    std::vector<float> samples(3000);
    // The values climb from 0 to 0.495 and repeat every 100 samples, so a lost or shifted sample
    // shows.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = float(i % 100) / 200;
    for (const std::int64_t claimed : {std::int64_t(0), std::int64_t(0xFFFFFFFF)}) {
        SCOPED_TRACE(claimed);
        // The rate stays at 8,000 Hz, so all 3,000 samples must come back bit for bit under either
        // claim.
        const auto got = decode(asBytes(handWav(3, 1, 8000, 32, floatData(samples), claimed)), 8000);
        EXPECT_EQ(got, samples);
    }
}

// FFmpeg's own English never reaches the user: the caller words the failure.
TEST_F(DecodeFiles, MovieWithoutIndexFailsAsInvalid) {
    const std::string source = sox("t.wav", {"-r", "44100", "-c", "1", "-b", "16"}, {"synth", "2", "sine", "440"});
    const std::string all = readAll(ffmpeg(source, "t.m4a", {"-c:a", "aac"}));
    try {
        // The first half lacks the index, which ffmpeg puts at the end unless told otherwise, so
        // the samples that are present cannot be located.
        decode(asBytes(all.substr(0, all.size() / 2)), 44100);
        FAIL() << "accepted";
    } catch (const Failure& e) {
        EXPECT_TRUE(e.isInvalid()) << e.message();
    }
}

TEST_F(DecodeFiles, WritesNothingToTheTemporaryFolder) {
    // A second folder, apart from the one that receives the test files, so that anything found in
    // it at the end was put there as a temporary file.
    TempFolder tmp;
    const char* old = std::getenv("TMPDIR");
    // Copied before the variable changes, because setenv may invalidate the text behind old; after
    // that, old is only tested for null.
    const std::string saved = old ? old : "";
    setenv("TMPDIR", tmp.path().c_str(), 1);
    const std::string good = readAll(sox("ok.flac", {"-r", "44100", "-c", "2"}, {"synth", "0.3", "sine", "440"}));
    EXPECT_FALSE(decode(asBytes(good), 48000).empty());
    EXPECT_THROW(decode(asBytes(good.substr(0, good.size() / 3)), 48000), Failure);
    // These 16 bytes stop right after the name of the format chunk, before its size, so the header
    // gives no rate or channel count.
    EXPECT_THROW(decode(asBytes(std::string("RIFF....WAVEfmt ")), 48000), Failure);
    if (old) setenv("TMPDIR", saved.c_str(), 1); else unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
}

TEST_F(DecodeFiles, ReaderReportsTheFileBeforeDecoding) {
    struct Case {
        std::string file;
        int channels;
        double rate;
        std::int64_t frames;
    };
    // The s after a length makes sox count samples and not seconds, so the frame counts are exact.
    // Frames are counted per channel: the stereo file of 96,000 frames holds 192,000 samples.
    const std::vector<Case> cases = {
        {sox("i1.wav", {"-r", "22050", "-c", "1", "-b", "24"}, {"synth", "12345s", "sine", "100"}), 1, 22050, 12345},
        {sox("i2.flac", {"-r", "96000", "-c", "2"}, {"synth", "96000s", "sine", "100"}), 2, 96000, 96000},
        {sox("i3.aiff", {"-r", "48000", "-c", "2", "-b", "16"}, {"synth", "48000s", "sine", "100"}), 2, 48000, 48000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string bytes = readAll(c.file);
        const auto reader = media().open(asBytes(bytes));
        EXPECT_EQ(reader->info().channels, c.channels);
        EXPECT_EQ(reader->info().rate, c.rate);
        EXPECT_EQ(reader->info().frames, c.frames);
        EXPECT_FALSE(reader->info().estimated);
        // The reader hands out the file at its own rate and channel count.
        std::vector<float> a(4096), b(4096);
        // Two planes are enough, as no row has more than two channels; for the mono file the
        // second is spare.
        float* planes[2] = {a.data(), b.data()};
        // Each read returns the frames it delivered, and 0 ends the loop. With at most 4,096 at a
        // time, the file of 12,345 frames needs four reads or more, so the sum also covers the
        // joins between blocks.
        std::int64_t total = 0;
        while (const std::size_t n = reader->read(planes, 4096)) total += std::int64_t(n);
        EXPECT_EQ(total, c.frames);
    }
}

}  // namespace
}  // namespace quillmar::platform
