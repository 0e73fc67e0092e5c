// The tracker on real audio: tones synthesized by sox, melodies rendered by FluidSynth from recorded
// instrument samples, and the program's own sampled erhu and guzheng notes, with aubio as a second
// opinion on the same files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "core/Failure.h"
#include "platform/media/Media.h"
#include "transcription/AudioScore3.h"
#include "support/Tools.h"
#include "transcription/AudioTranscription3.h"
#include "transcription/Support.h"

namespace quillmar::transcription {
namespace {

using quillmar::testing::aubioPitches;
using quillmar::testing::mustRun;
using quillmar::testing::readAll;
using quillmar::testing::TempFolder;
using testing::hz;
using Event = AudioTranscription3::Event;

constexpr double rate = 12000;

// Decodes a whole file and converts it to the rate hz in one call. The parameter hides the pitch
// function of the same name. The bytes stay in a local for as long as decode reads from them.
std::vector<float> load(const std::filesystem::path& file, double hz) {
    const Bytes data(readAll(file));
    return platform::decode(data.span(), hz);
}

// The passage reader's counterpart for whole files: analyses everything for pitches 28 to 100. The
// sine test below runs through exactly these values, so both ends have to be included.
std::vector<Event> track(const std::filesystem::path& file, double hz = rate) {
    return AudioTranscription3::analyze(load(file, hz), hz, 28, 100, AudioTranscription3::noteLimit);
}

// Fixed notation with four decimals, for sox's command line. The rounding is at most 0.00005 Hz,
// while a cent at the lowest pitch used here, about 41 Hz, is some 0.02 Hz.
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", v);
    return text;
}

// `sox -n` synthesis of one tone of `seconds` at 12 kHz.
std::filesystem::path synth(const TempFolder& folder, const std::string& name, const std::string& shape, double f,
                            double seconds = 1) {
    // A name used twice overwrites the earlier file. The tests that reuse one, such as the cents
    // test, track each tone before they make the next.
    const std::string file = folder.file(name + ".wav");
    // Written as floating point, so the tone is not rounded to 16 bits on its way to the tracker;
    // half volume leaves headroom.
    mustRun({"sox", "-n", "-r", "12000", "-b", "32", "-e", "floating-point", file, "synth", number(seconds), shape,
             number(f), "vol", "0.5"});
    return file;
}

TEST(RealAudio, SoxSineAtEveryPitchIsOneEventOfThatPitch) {
    TempFolder folder;
    for (int midi = 28; midi <= 100; ++midi) {
        const auto events = track(synth(folder, "sine" + std::to_string(midi), "sine", hz(midi)));
        // Asserted and not just expected, because events[0] below needs an event to exist.
        ASSERT_EQ(events.size(), 1u) << midi;
        EXPECT_EQ(events[0].pitch, midi);
        EXPECT_LE(events[0].start, 0.05) << midi;
    }
}

// Tones 47 cents either side of a note round to it; 53 cents away they round to the neighbour.
TEST(RealAudio, PitchesAreRightWithinAFewCents) {
    TempFolder folder;
    struct Case {
        double midi;
        int pitch;
    } cases[] = {{69.47, 69}, {68.53, 69}, {69.53, 70}, {68.47, 68}, {40.47, 40}, {40.53, 41}, {88.47, 88}, {88.53, 89}};
    for (const auto& c : cases) {
        const auto events = track(synth(folder, "cents", "sine", hz(c.midi)));
        ASSERT_EQ(events.size(), 1u) << c.midi;
        EXPECT_EQ(events[0].pitch, c.pitch) << c.midi;
    }
}

TEST(RealAudio, SquareAndSawtoothKeepTheirOctave) {
    TempFolder folder;
    // Both shapes have strong overtones, a square wave the odd ones and a sawtooth the whole
    // series, which a tracker could take for a higher octave or for a second note.
    for (const char* shape : {"square", "sawtooth"})
        for (int midi : {36, 45, 57, 64, 72, 84}) {
            const auto events = track(synth(folder, shape, shape, hz(midi)));
            ASSERT_EQ(events.size(), 1u) << shape << " " << midi;
            EXPECT_EQ(events[0].pitch, midi) << shape;
        }
}

TEST(RealAudio, SilenceGivesNoNotes) {
    TempFolder folder;
    const std::string file = folder.file("silence.wav");
    // The null input has no end of its own, so trim sets the length to 2 s.
    mustRun({"sox", "-n", "-r", "12000", "-b", "16", file, "trim", "0", "2"});
    EXPECT_TRUE(track(file).empty());
    // Quiet noise without a pitch gives none either.
    const std::string noise = folder.file("noise.wav");
    mustRun({"sox", "-n", "-r", "12000", "-b", "16", noise, "synth", "2", "whitenoise", "vol", "0.2"});
    EXPECT_TRUE(track(noise).empty());
}

TEST(RealAudio, OnsetsOfASequenceWithGapsLieWithinTwoFrames) {
    TempFolder folder;
    const int pitches[] = {60, 64, 67, 72, 62};
    std::vector<std::string> parts;
    for (std::size_t i = 0; i < std::size(pitches); ++i) {
        // Each tone of 0.4 s is followed by 0.2 s of silence, so note i should start at 0.6 i; the
        // fourth, for example, at 1.8 s.
        parts.push_back(synth(folder, "n" + std::to_string(i), "sine", hz(pitches[i]), 0.4));
        const std::string gap = folder.file("g" + std::to_string(i) + ".wav");
        mustRun({"sox", "-n", "-r", "12000", "-b", "32", "-e", "floating-point", gap, "trim", "0", "0.2"});
        parts.push_back(gap);
    }
    const std::string all = folder.file("sequence.wav");
    // Given several inputs and no combining option, sox joins them end to end in this order.
    std::vector<std::string> argv{"sox"};
    argv.insert(argv.end(), parts.begin(), parts.end());
    argv.push_back(all);
    mustRun(argv);
    const auto events = track(all);
    // The loop compares events and pitches by position, which only works when the counts are
    // equal.
    ASSERT_EQ(events.size(), std::size(pitches));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].pitch, pitches[i]);
        EXPECT_NEAR(events[i].start, 0.6 * static_cast<double>(i), 0.02) << i;
        EXPECT_NEAR(events[i].duration, 0.4, 0.05) << i;
    }
}

// ---- FluidSynth takes against aubio --------------------------------------------------------------------

struct Truth {
    double start, end;
    int pitch;
};

// A one-track format-0 MIDI file of `notes` on `program`, 480 ticks per quarter at 120 BPM.
std::string midiFile(int program, const std::vector<Truth>& notes) {
    // Appends a MIDI variable-length number: seven bits to a byte, highest group first, with the
    // top bit set on all but the last byte. 240 becomes 0x81 0x70.
    auto vlq = [](std::string& out, std::uint32_t v) {
        std::string bytes(1, char(v & 0x7f));
        while (v >>= 7) bytes.insert(bytes.begin(), char(0x80 | (v & 0x7f)));
        out += bytes;
    };
    struct Message {
        std::uint32_t tick;
        std::string bytes;
    };
    std::vector<Message> messages;
    // 480 ticks a quarter at two quarters a second make 960 ticks a second, so 0.25 s is tick 240.
    // The factor has to change together with the tempo event and the division in the header.
    auto tick = [](double seconds) { return static_cast<std::uint32_t>(std::llround(seconds * 960)); };
    for (const Truth& n : notes) {
        // Note on and note off for the first channel, with velocity 100 and 0.
        messages.push_back({tick(n.start), {char(0x90), char(n.pitch), char(100)}});
        messages.push_back({tick(n.end), {char(0x80), char(n.pitch), char(0)}});
    }
    // At equal ticks a note off goes before a note on; otherwise the end of one note could cut off
    // the next one at the same pitch. The stable sort leaves the remaining ties in the order of
    // notes.
    std::stable_sort(messages.begin(), messages.end(), [](const Message& a, const Message& b) {
        return a.tick < b.tick || (a.tick == b.tick && a.bytes[0] == char(0x80) && b.bytes[0] != char(0x80));
    });
    std::string track;
    // The length is given explicitly because the bytes include zeros, at which a plain literal
    // would end. The same holds for the other byte strings below.
    track += std::string("\x00\xff\x51\x03\x07\xa1\x20", 7);  // 500,000 µs a quarter
    track += std::string("\x00", 1) + char(0xc0) + char(program);
    std::uint32_t at = 0;
    for (const auto& m : messages) {
        // MIDI stores the time since the previous event. The sort above makes the ticks ascend, so
        // this unsigned difference cannot wrap.
        vlq(track, m.tick - at);
        at = m.tick;
        track += m.bytes;
    }
    // The end-of-track event that every MIDI track must close with.
    track += std::string("\x00\xff\x2f\x00", 4);
    // MIDI chunk lengths are stored with the highest byte first.
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    };
    // The header holds six bytes: format 0, one track, and 0x01e0 = 480 ticks a quarter. The
    // track's length comes before its data, so the track has to be complete by now.
    return std::string("MThd", 4) + be32(6) + std::string("\x00\x00\x00\x01\x01\xe0", 6) + "MTrk" +
           be32(static_cast<std::uint32_t>(track.size())) + track;
}

std::vector<double> aubioOnsets(const std::string& file) {
    // A short hop: aubionotes names a note only after its pitch has held for a few hops.
    std::istringstream in(mustRun({"aubionotes", "-i", file, "-B", "512", "-H", "64"}));
    std::vector<double> onsets;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream row(line);
        double pitch, onset, offset;
        // A line counts as a note only if it holds three numbers; other lines of the output are
        // skipped.
        if (row >> pitch >> onset >> offset) onsets.push_back(onset);
    }
    return onsets;
}

TEST(RealAudio, FluidSynthTakesAgreeWithTheTruthAndWithAubio) {
    const std::string font = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    // Without the sound font the test fails at once instead of passing without a take.
    ASSERT_TRUE(std::filesystem::exists(font));
    struct Take {
        const char* name;
        int program;
        int base;    // the melody's lowest note
        bool crisp;  // a quick attack: the sound starts where the note is written (bows and voices swell)
    } takes[] = {{"flute", 73, 72, true}, {"violin", 40, 62, false}, {"choir aah", 52, 60, false},
                 {"nylon guitar", 24, 52, true}, {"fiddle", 110, 64, false}};
    // Semitones above the take's base. The lowest is 0 and the last leaps up a full octave, which
    // would show up an octave error.
    const int steps[] = {0, 2, 4, 5, 7, 5, 4, 9, 7, 2, 0, 12};
    TempFolder folder;
    // Sums over all takes, because agreement with aubio is judged on the whole set and not for
    // each instrument.
    std::size_t allEvents = 0, allAgreeing = 0, allOnsets = 0, allNear = 0;
    for (const Take& take : takes) {
        std::vector<Truth> truth;
        // A note starts every 0.5 s from 0.25 s on and is held for 0.42 s, leaving 0.08 s before
        // the next.
        for (std::size_t i = 0; i < std::size(steps); ++i)
            truth.push_back({0.25 + 0.5 * static_cast<double>(i), 0.25 + 0.5 * static_cast<double>(i) + 0.42,
                             take.base + steps[i]});
        const std::string mid = folder.file(std::string(take.name) + ".mid");
        quillmar::testing::writeAll(mid, midiFile(take.program, truth));
        const std::string rendered = folder.file(std::string(take.name) + "-44k.wav");
        // Renders the MIDI file to a WAV without a shell or MIDI input, at a reduced gain.
        mustRun({"fluidsynth", "-ni", "-q", "-g", "0.6", "-r", "44100", "-F", rendered, font, mid});
        const std::string wav = folder.file(std::string(take.name) + ".wav");
        mustRun({"sox", rendered, "-r", "12000", "-c", "1", "-b", "32", "-e", "floating-point", wav});

        // Ours reads the take at 12 kHz, the rate the passage reader hands the tracker; aubio reads it as
        // rendered, at the rate its default buffers are made for.
        const auto events = track(wav);
        const auto frames = aubioPitches(rendered);
        const auto onsets = aubioOnsets(rendered);
        ASSERT_FALSE(events.empty()) << take.name;

        std::printf("\n%s (GM %d): %zu notes of %zu\n  start    dur   ours truth aubio  onset Δ\n", take.name,
                    take.program, events.size(), truth.size());
        std::size_t agreeing = 0, right = 0, onTime = 0;
        for (const Event& e : events) {
            // aubio's pitches within this event, without the frames in which it heard none. Their
            // median ignores a few stray frames at the attack or the release.
            std::vector<double> inside;
            for (const auto& f : frames)
                if (f.time >= e.start && f.time < e.start + e.duration && f.pitch > 0) inside.push_back(f.pitch);
            std::sort(inside.begin(), inside.end());
            // An event in which aubio heard nothing gets 0, which matches no pitch in use and so
            // counts as disagreement.
            const double median = inside.empty() ? 0 : inside[inside.size() / 2];
            // The first written note that overlaps the event in time. It stays null for an event
            // that falls into silence, so each use below tests it first. The pointer stays good
            // because truth no longer changes.
            const Truth* t = nullptr;
            for (const Truth& n : truth)
                if (e.start < n.end && e.start + e.duration > n.start) {
                    t = &n;
                    break;
                }
            double nearest = 1e9;
            for (double o : onsets) nearest = std::min(nearest, std::abs(o - e.start));
            if (t && t->pitch == e.pitch) ++right;
            if (t && std::abs(e.start - t->start) <= 0.030) ++onTime;
            // Agreement is threefold: the tracker, aubio's median rounded to a semitone, and the
            // written note all have to name the same pitch.
            const bool agrees = t && std::lround(median) == e.pitch && t->pitch == e.pitch;
            if (agrees) ++agreeing;
            std::printf("  %6.3f %6.3f %5d %5d %6.2f %6.0f ms%s\n", e.start, e.duration, e.pitch, t ? t->pitch : -1,
                        median, nearest * 1000, agrees ? "" : "  ←");
        }
        std::size_t near = 0;  // aubio's onsets that have one of ours within 30 ms
        for (double o : onsets)
            if (std::any_of(events.begin(), events.end(), [&](const Event& e) { return std::abs(e.start - o) <= 0.030; }))
                ++near;
        std::printf("  aubionotes: %zu onsets, %zu within 30 ms of ours\n", onsets.size(), near);
        // The 1 is added on the left, as in the onset check below, so that the unsigned sizes are
        // not subtracted. With 12 notes written, 11 correct events are enough.
        EXPECT_GE(right + 1, truth.size()) << take.name << ": at most one note wrong";
        if (take.crisp) { EXPECT_GE(onTime + 2, truth.size()) << take.name << ": onsets within 30 ms of the written ones"; }
        // One event too many is tolerated, so up to 13 for the 12 notes.
        EXPECT_LE(events.size(), truth.size() + 1) << take.name;
        allEvents += events.size();
        allAgreeing += agreeing;
        allOnsets += onsets.size();
        allNear += near;
    }
    // Over all five takes together: of 60 events, for instance, 57 would have to agree.
    EXPECT_GE(static_cast<double>(allAgreeing), 0.95 * static_cast<double>(allEvents));
    EXPECT_GT(2 * allNear, allOnsets) << "most of aubio's onsets lie within 30 ms of ours";
}

// The program's own sampled instrument notes, each named by its MIDI note.
TEST(RealAudio, SampledErhuAndGuzhengNotes) {
    const std::filesystem::path samples = std::filesystem::path(QUILLMAR_SOURCE) / "Resources/generated";
    int checked = 0;
    for (const auto& entry : std::filesystem::directory_iterator(samples)) {
        const std::string name = entry.path().stem().string();
        // rfind with position 0 can only match at the start of the name, so these are prefix
        // tests.
        const bool erhu = name.rfind("Erhu", 0) == 0, zheng = name.rfind("Zheng", 0) == 0;
        if (entry.path().extension() != ".wav" || !(erhu || zheng)) continue;
        // The prefixes are four and five letters long and the rest is the number: a stem such as
        // Erhu62 gives 62. A name with something other than digits after the prefix would make
        // stoi throw.
        const int midi = std::stoi(name.substr(erhu ? 4 : 5));
        const auto events = track(entry.path());
        ASSERT_FALSE(events.empty()) << name;
        // The longest event is the note itself; a pluck may add a short one as it rings off.
        const Event& longest = *std::max_element(events.begin(), events.end(), [](const Event& a, const Event& b) {
            return a.duration < b.duration;
        });
        EXPECT_EQ(longest.pitch, midi) << name;
        ++checked;
    }
    // Guards against an empty or renamed set of samples, with which the loop would pass without
    // checking anything.
    EXPECT_GE(checked, 20);
}

}  // namespace
}  // namespace quillmar::transcription

namespace quillmar::transcription {
namespace {

// ---- the passage reader against sox and against compressed copies --------------------------------------

struct CodecFixture {
    TempFolder folder;
    desk::testing::FakeDeskServices3 fakes;
    // Its initializer calls folder, so it has to be declared after it.
    std::string wav = folder.file("source.wav");

    CodecFixture() {
        // Three seconds of stereo 44.1 kHz: a chord on the left, the same an octave up and louder on the right.
        chord("l.wav", {440, 1234, 3000}, "0.2");
        chord("r.wav", {880, 2468, 600}, "0.3");
        // Merges the two mono files into the channels of one, in the order given: l.wav left,
        // r.wav right. The right one is louder, so it is the channel the passage reader should
        // pick.
        mustRun({"sox", "-M", folder.file("l.wav"), folder.file("r.wav"), wav});
    }
    // Makes one sine file for each frequency, mixes them and writes the result as 16 bit. The
    // sines are named after their frequency, so a repeated one would just be made again.
    void chord(const std::string& name, std::initializer_list<int> hz, const char* volume) {
        std::vector<std::string> mix{"sox", "-m"};
        for (int f : hz) {
            const std::string tone = folder.file(std::to_string(f) + ".wav");
            mustRun({"sox", "-n", "-r", "44100", "-c", "1", "-b", "32", "-e", "floating-point", tone, "synth", "3", "sine",
                     std::to_string(f), "vol", volume});
            mix.push_back(tone);
        }
        // Options before the last name apply to the output file, so they have to be added after
        // all the inputs.
        mix.insert(mix.end(), {"-b", "16", folder.file(name)});
        mustRun(mix);
    }
    // Reads a passage of any file the way the program does, through a recording on a desk. left
    // and right count from the clip's start, which lies offset seconds into the file; duration is
    // what the clip claims and is not measured.
    std::vector<float> read(const std::string& file, double offset, double left, double right, double duration = 3) {
        testing::Recording r(Bytes(readAll(file)), duration, 0, offset);
        desk::Desk3 desk(r.opus, fakes.services());
        desk.setFocus(r.audioTrack);
        return AudioSelection3(desk, r.clip, left, right).read();
    }
};

// The first channel of a file, decoded whole at its own rate.
std::vector<float> samplesOf(const std::string& file) {
    const Bytes data(readAll(file));  // the reader reads from it
    auto reader = platform::media().open(data.span());
    // The reader fills a buffer for every channel, so each one needs room although only the first
    // is kept.
    std::vector<std::vector<float>> block(reader->info().channels, std::vector<float>(8192));
    std::vector<float*> planes;
    // These point into block, which must not be resized from here on.
    for (auto& c : block) planes.push_back(c.data());
    std::vector<float> out;
    while (const std::size_t n = reader->read(planes.data(), 8192)) out.insert(out.end(), block[0].begin(), block[0].begin() + n);
    return out;
}

TEST(PassageReader, AgreesWithSox) {
    CodecFixture f;
    const std::vector<float> ours = f.read(f.wav, 0.25, 0.5, 1.75);  // frames 0.75 s … 2 s
    const std::string theirs = f.folder.file("sox.wav");
    // remix 2 takes the right channel, the louder one that the reader should have chosen. trim is
    // given a start and a length: 0.75 s plus 1.25 s ends at the same 2 s, and 1.25 s at 12 kHz
    // are 15,000 samples.
    mustRun({"sox", f.wav, "-r", "12000", "-b", "32", "-e", "floating-point", theirs, "remix", "2", "trim", "0.75", "1.25"});
    const std::vector<float> reference = samplesOf(theirs);
    ASSERT_EQ(ours.size(), 15000u);
    // sox may come out a few samples short; the comparison below stops at 14,800 and so stays
    // inside both.
    ASSERT_GE(reference.size(), 14990u);
    // The converters start apart: sox filters from the file's start, ours from the passage's.
    double error = 0, energy = 0;
    for (std::size_t i = 200; i < 14800; ++i) {
        error += (ours[i] - reference[i]) * (ours[i] - reference[i]);
        energy += reference[i] * reference[i];
    }
    const double db = 10 * std::log10(error / energy);
    std::printf("passage reader against sox: %.1f dB of difference\n", db);
    EXPECT_LT(db, -60);
}

// The lag (in samples, −50 … 50) at which `b` best matches `a`.
int lag(const std::vector<float>& a, const std::vector<float>& b) {
    int best = 0;
    // Lower than any sum that can occur, so the first shift tried always becomes the best so far.
    double most = -1e300;
    for (int d = -50; d <= 50; ++d) {
        double sum = 0;
        // The margin of 100 samples at either end exceeds the largest shift of 50, so i + d stays
        // inside b. It also keeps the number of products the same for every shift, which makes the
        // sums comparable.
        for (std::size_t i = 100; i + 100 < std::min(a.size(), b.size()); ++i) sum += a[i] * b[i + d];
        if (sum > most) {
            most = sum;
            best = d;
        }
    }
    return best;
}

TEST(PassageReader, CompressedCopiesStartWhereTheWavDoes) {
    CodecFixture f;
    const std::vector<float> wav = f.read(f.wav, 0, 1, 2);
    // FLAC gives back the samples as they were. MP3 and AAC encoders put padding in front of the
    // sound, and a reader that did not skip it would start the passage late.
    struct Copy {
        const char* name;
        std::vector<std::string> codec;
    } copies[] = {{"flac", {"-c:a", "flac"}}, {"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
                  {"m4a", {"-c:a", "aac", "-b:a", "192k"}}};
    for (const Copy& c : copies) {
        const std::string file = f.folder.file(std::string("copy.") + c.name);
        std::vector<std::string> argv{"ffmpeg", "-v", "error", "-y", "-i", f.wav};
        argv.insert(argv.end(), c.codec.begin(), c.codec.end());
        argv.push_back(file);
        mustRun(argv);
        const std::vector<float> copy = f.read(file, 0, 1, 2);
        // Up to 32 of the 12,000 samples may be missing, the same allowance as for the WAV
        // passages in the selection tests.
        ASSERT_GE(copy.size(), 11968u) << c.name;
        EXPECT_LE(std::abs(lag(wav, copy)), 1) << c.name;
    }
}

}  // namespace
}  // namespace quillmar::transcription

namespace quillmar::transcription {
namespace {

// An MP3 states a length a little longer than it decodes to (the encoder's padding): a passage ending in
// that tail passes the length check and is refused as short, wordlessly, without a crash.
TEST(PassageReader, AnMp3sPaddedTailIsRefusedAsShort) {
    CodecFixture f;
    const std::string mp3 = f.folder.file("tail.mp3");
    mustRun({"ffmpeg", "-v", "error", "-y", "-i", f.wav, "-c:a", "libmp3lame", "-b:a", "128k", mp3});
    const Bytes data(readAll(mp3));
    const auto reader = platform::media().open(data.span());
    // What the file claims, taken from its header; the next lines find the real length by decoding
    // all of it.
    const double stated = static_cast<double>(reader->info().frames) / reader->info().rate;
    const std::size_t decoded = samplesOf(mp3).size();
    const double real = static_cast<double>(decoded) / reader->info().rate;
    std::printf("mp3: states %.4f s, decodes %.4f s\n", stated, real);
    // The selection tests let 1 ms of missing audio pass and refuse 3 ms, so a shorter tail would
    // not have to cause a refusal.
    ASSERT_GT(stated, real + 0.003) << "the copy has no padded tail to test";
    try {
        // The clip is given the stated length, so the passage ends exactly at the clip's end and
        // only decoding can show that sound is missing.
        f.read(mp3, 0, stated - 0.5, stated, stated);
        FAIL() << "read past the decoded end";
    } catch (const Failure& e) {
        EXPECT_TRUE(e.isInvalid()) << e.message();
    }
    // The same file gives a full second from its middle, so the refusal above was about the range
    // and not the format.
    EXPECT_EQ(f.read(mp3, 0, 1, 2).size(), 12000u);

    // Cut off halfway: refused one way or another, never a crash.
    const std::string cut = f.folder.file("cut.mp3");
    quillmar::testing::writeAll(cut, data.view().substr(0, data.size() / 2));
    // The passage runs to 2.9 s of a 3 s file of which only half the bytes are left, so its end
    // cannot be decoded.
    EXPECT_THROW(f.read(cut, 0, 1, 2.9), Failure);
}

}  // namespace
}  // namespace quillmar::transcription
