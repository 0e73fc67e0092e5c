/*
 * Checks the instrument source in two ways. The schedule tests compare the timed MIDI events made
 * from a part, without opening an instrument. The others open one and listen: fake plugins for
 * refusals, failures and latency, installed LV2 and General MIDI instruments for pitch, loudness
 * and timing. A test that installs a fake host has to put `nullptr` back before it ends, since the
 * host is a local object and the setting would outlive it. The last tests go through the whole
 * render, to see that a failure leaves nothing behind and that an insert's latency is made up for.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>
#include <thread>

#include "RenderProjects.h"
#include "PluginSupport.h"
#include "engine/AUSource3.h"
#include "engine/Render3.h"
#include "platform/plugins/fake/FakePlugins.h"

namespace quillmar::engine {
namespace {

using document::BeatClock3;
using document::Knot3;
using document::Part3;
using testing::tone;

using testing::background;
const std::string& piano = testing::mdaPiano;
const std::string gmId(Plugins3::gm);

// Gives the text of the `Failure` that the work throws, or "no error" when it ends normally. It
// relies on `background` to bring the exception back to the caller; exceptions of other types pass
// through.
std::string message(const std::function<void()>& work) {
    try {
        background(work);
    } catch (const Failure& f) {
        return f.message();
    }
    return "no error";
}

// 120 BPM: a beat is 22,050 frames.
BeatClock3 clock120(int bars = 2) {
    document::Bar3 bar;
    // Start and end tempo are equal, so the bar has no tempo change and frames follow from beats
    // by one factor.
    bar.bpm = bar.endBPM = 120;
    return BeatClock3(Shared<std::vector<document::Bar3>>(std::vector<document::Bar3>(bars, bar)));
}

// Without an explicit `au` the part plays the General MIDI instrument, and `notes` may be empty
// for tests of curves and programmes alone.
Part3 part(std::vector<document::Tone3> notes, std::int64_t instrument = 0, std::string au = gmId) {
    Part3 p = testing::track("T", instrument);
    p.notes.set(std::move(notes));
    p.auInstrument = std::move(au);
    return p;
}

using E = AUSource3::Event;

// An event is a frame, a rank and three MIDI bytes. Within one frame the lower rank goes first: 0
// for programme and controllers, 1 for note off, 2 for note on. So a note that ends at frame 22050
// is let go before the next one starts there.
TEST(AUSource3Schedule, NotesProgrammeAndDrums) {
    const std::int64_t none = AUSource3::noLimit;
    struct Case {
        const char* name;
        Part3 track;
        std::int64_t until;
        std::vector<E> expected;
    } cases[] = {
        {"an off before an on at one frame", part({tone(60, 0, 1, 90), tone(62, 1, 1, 80)}), none,
         {{0, 2, {0x90, 60, 90}}, {22050, 1, {0x80, 60, 0}}, {22050, 2, {0x90, 62, 80}}, {44100, 1, {0x80, 62, 0}}}},
        {"a note shorter than a frame lasts one frame", part({tone(60, 0, 1e-9)}), none,
         {{0, 2, {0x90, 60, 100}}, {1, 1, {0x80, 60, 0}}}},
        {"until drops late notes and cuts long ones", part({tone(60, 0, 4), tone(64, 2, 1)}), 30000,
         {{0, 2, {0x90, 60, 100}}, {30000, 1, {0x80, 60, 0}}}},
        {"the GM programme, clamped and truncated", part({}, 0, gmId + "?18446744073709551614=40.9"), none,
         {{0, 0, {0xC0, 40, 0}}}},
        {"a programme above 127", part({}, 0, gmId + "?18446744073709551614=300.0"), none, {{0, 0, {0xC0, 127, 0}}}},
        {"no programme without the key", part({}, 0, gmId + "?5=3.0"), none, {}},
        {"no programme for another instrument", part({}, 0, piano + "?18446744073709551614=40.0"), none, {}},
        {"no programme on drums", part({}, 3, gmId + "?18446744073709551614=40.0"), none, {}},
        {"drums on channel 10 through the pad table", part({tone(2, 0, 1), tone(40, 1, 1)}, 3), none,
         {{0, 2, {0x99, 42, 100}}, {22050, 1, {0x89, 42, 0}}, {22050, 2, {0x99, 40, 100}}, {44100, 1, {0x89, 40, 0}}}},
    };
    auto clock = clock120();
    // With `until` at 30000, the 4 beat note is cut from 88200 to 30000 and the note at 44100 is
    // dropped. Programme 40.9 becomes 40 and 300 becomes 127. On drums, status bytes 0x99 and 0x89
    // address channel 10; pad 2 is turned into key 42, while 40 stays as it is.
    for (const auto& c : cases) EXPECT_EQ(AUSource3::schedule(c.track, clock, c.until), c.expected) << c.name;
}

TEST(AUSource3Schedule, SustainPedal) {
    auto clock = clock120(4);
    Part3 hold = part({});
    // A held 0 up to beat 2, then 1: the pedal is sent as controller 64 with 0 for up and 127 for
    // down. Without a limit no closing pedal-up is added.
    hold.curves.edit()["sustain"] = {Knot3{0, 0, "hold"}, Knot3{2, 1, "linear"}};
    EXPECT_EQ(AUSource3::schedule(hold, clock, AUSource3::noLimit),
              (std::vector<E>{{0, 0, {0xB0, 64, 0}}, {44100, 0, {0xB0, 64, 127}}}));
    // Linear from 0 to 1 over two beats: down at beat 1, to within 28 halvings; a final pedal-up at until.
    Part3 linear = part({});
    linear.curves.edit()["sustain"] = {Knot3{0, 0, "linear"}, Knot3{2, 1, "linear"}, Knot3{3, 0, "hold"}};
    auto events = AUSource3::schedule(linear, clock, 100000);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], (E{0, 0, {0xB0, 64, 0}}));
    // The pedal goes down where the curve reaches one half, which is beat 1 on a line from 0 to 1
    // over two beats.
    EXPECT_EQ(events[1], (E{22050, 0, {0xB0, 64, 127}}));
    EXPECT_EQ(events[2], (E{55125, 0, {0xB0, 64, 0}}));  // 1 → 0 from beat 2 to 3: up at beat 2.5
    EXPECT_EQ(events[3], (E{100000, 0, {0xB0, 64, 0}}));
    // Nothing at or after until, but the pedal-up.
    EXPECT_EQ(AUSource3::schedule(linear, clock, 20000),
              (std::vector<E>{{0, 0, {0xB0, 64, 0}}, {20000, 0, {0xB0, 64, 0}}}));
}

TEST(AUSource3Schedule, PitchBendRangeAndSteps) {
    auto clock = clock120(4);
    // The standard MIDI sequence for the bend range: select registered parameter 0, enter the
    // range in semitones, then deselect with 127, 127 so that later data entry does not change it.
    auto rpn = [](std::uint8_t range) {
        return std::vector<E>{{0, 0, {0xB0, 101, 0}}, {0, 0, {0xB0, 100, 0}}, {0, 0, {0xB0, 6, range}},
                              {0, 0, {0xB0, 38, 0}},  {0, 0, {0xB0, 101, 127}}, {0, 0, {0xB0, 100, 127}}};
    };
    Part3 small = part({});
    // The curve is in semitones. 0.3 fits the range of 2, so the wider range is not asked for.
    small.curves.edit()["pitch"] = {Knot3{0, 0.3, "hold"}, Knot3{1, 0.3, "linear"}};
    auto expected = rpn(2);
    // 0.3 × 8192 / 2 + 8192 = 9420.8 → 9421
    expected.push_back({0, 0, {0xE0, 9421 & 127, 9421 >> 7}});
    // The second knot sends its bend again although the value has not changed.
    expected.push_back({22050, 0, {0xE0, 9421 & 127, 9421 >> 7}});
    EXPECT_EQ(AUSource3::schedule(small, clock, AUSource3::noLimit), expected);

    Part3 wide = part({});
    // A rise of 30 semitones in 0.1 beat, 2205 frames; the range asked for is 24, so the end of
    // the curve lies beyond it.
    wide.curves.edit()["pitch"] = {Knot3{0, 0, "linear"}, Knot3{0.1, 30, "linear"}};
    auto events = AUSource3::schedule(wide, clock, 10);  // bends ignore until
    auto head = rpn(24);
    // More than eight events, so that the indexes up to 8 used below exist.
    ASSERT_GT(events.size(), head.size() + 2);
    EXPECT_EQ(std::vector<E>(events.begin(), events.begin() + 6), head);
    // The middle position 8192 is 0 in the low seven bits and 64 in the high seven.
    EXPECT_EQ(events[6], (E{0, 0, {0xE0, 0, 64}}));
    // Steps every 441 frames up to beat 0.1 (frame 2205), then the maximum bend there.
    std::vector<std::int64_t> frames;
    for (std::size_t i = 7; i < events.size(); ++i) frames.push_back(events[i].frame);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{441, 882, 1323, 1764, 2205}));
    // 30 semitones would need 18432, more than 14 bits hold, so the bend stays at its maximum of
    // 16383.
    EXPECT_EQ(events.back(), (E{2205, 0, {0xE0, 127, 127}}));
    // The curve's value at frame 882: 30 × 882 / 2205 = 12 → 12 × 8192 / 24 + 8192 = 12288.
    EXPECT_EQ(events[8].data, (std::array<std::uint8_t, 3>{0xE0, 12288 & 127, 12288 >> 7}));
}

TEST(AUSource3, WithoutInstrumentOrMidiIsRefused) {
    Part3 none = part({});
    none.auInstrument.reset();
    auto clock = clock120();
    EXPECT_EQ(message([&] { AUSource3(none, clock, AUSource3::noLimit); }), "未选择 LV2 乐器");
    EXPECT_EQ(message([&] { AUSource3(part({}, 0, "http://example.org/none"), clock, AUSource3::noLimit); }),
              "找不到此 LV2 插件");
    platform::FakePluginHost host;
    platform::FakePlugin deaf;
    // Its second flag is false where the playable fakes below have true.
    deaf.info = {"urn:fake:deaf", "Deaf", "Fake", true, false, 0, 2};
    host.add(deaf);
    platform::usePluginHost(&host);
    EXPECT_EQ(message([&] { AUSource3(part({}, 0, "urn:fake:deaf"), clock, AUSource3::noLimit); }),
              "LV2 乐器不支持 MIDI 或 44.1 kHz 浮点输出");
    platform::usePluginHost(nullptr);
}

TEST(AUSource3, LatencyIsPreRolledAndEventsArriveAtTheirFrames) {
    platform::FakePluginHost host;
    platform::FakePlugin synth;
    synth.info = {"urn:fake:synth", "Synth", "Fake", true, true, 0, 1};
    synth.sound = platform::FakeSound::tone;
    synth.gain = 0.5f;
    synth.latency = 441;
    host.add(synth);
    platform::usePluginHost(&host);
    background([&] {
        auto clock = clock120();
        Part3 track = part({tone(60, 1, 1)}, 0, "urn:fake:synth");
        AUSource3 source(track, clock, AUSource3::noLimit);
        EXPECT_EQ(source.latencyFrames(), 441);
        // The source has already run the plugin's 441 frames of latency before the first `run`, so
        // its position starts there and not at 0.
        EXPECT_EQ(source.position(), 441);
        // Two bars of four beats plus the latency: 176400 + 441 frames.
        EXPECT_EQ(source.end(), 4 * 2 * 22050 + 441);
        // Spans of odd sizes, so that blocks do not start on multiples of 512.
        std::vector<float> l, r;
        std::int64_t first = -1, at = 0;
        std::vector<std::size_t> spans{1000, 333, 1};
        while (at < 60000 && spans.size() < 40) spans.push_back(2048);
        // The 40 spans come to 77110 frames, which is past the end of the note at frame 44100.
        for (std::size_t span : spans) {
            l.assign(span, 0.0f);
            r.assign(span, 0.0f);
            source.run(l, r);
            for (std::size_t k = 0; k < span; ++k)
                if (first < 0 && l[k] != 0.0f) first = at + static_cast<std::int64_t>(k);
            at += static_cast<std::int64_t>(span);
        }
        // The mono instrument's note starts at beat 1 on the render's time line, on both sides.
        EXPECT_EQ(first, 22050 + 1);  // the tone's first sample (sin 0) is 0
        auto received = host.received();
        ASSERT_EQ(received.size(), 2u);
        // The plugin gets the note at its musical frame, with no latency added. Its sound comes
        // 441 frames later, and dropping the first 441 frames of output puts it back on the beat.
        EXPECT_EQ(received[0].frame, 22050);
        EXPECT_EQ(received[1].frame, 44100);
    });
    platform::usePluginHost(nullptr);
}

TEST(AUSource3, SilentOrBrokenInstrumentsFailNamingTheTrack) {
    platform::FakePluginHost host;
    platform::FakePlugin silent;
    silent.info = {"urn:fake:silent", "Silent", "Fake", true, true, 0, 2};
    silent.sound = platform::FakeSound::silent;
    host.add(silent);
    // A copy with another URI and another sound, so nothing else can explain the different
    // failure.
    platform::FakePlugin broken = silent;
    broken.info.uri = "urn:fake:broken";
    broken.sound = platform::FakeSound::broken;
    host.add(broken);
    platform::usePluginHost(&host);
    EXPECT_EQ(message([] { AUSource3::audition("urn:fake:silent"); }),
              "「AU」LV2 乐器没有声音，请配置音色库或切回内置音源");
    EXPECT_EQ(message([] { AUSource3::audition("urn:fake:broken"); }), "LV2 乐器输出异常");
    // A track with no notes may stay silent.
    EXPECT_EQ(message([] {
                  auto clock = clock120(1);
                  AUSource3 source(part({}, 0, "urn:fake:silent"), clock, AUSource3::noLimit);
                  // 88200 frames are the whole bar, so the first run plays the track to its end in
                  // silence. The second passes sides of unequal length on purpose: getting that
                  // message, and not the one about silence, shows that the first run went through.
                  std::vector<float> l(88200), r(88200), shorter(3);
                  source.run(l, r);
                  source.run(l, shorter);
              }),
              "LV2 乐器左右声道长度不一致");
    platform::usePluginHost(nullptr);
}

// Frequency of the strongest partial between `low` and `high` Hz (a fine scan of the spectrum).
double peakHz(const std::vector<float>& x, std::size_t from, std::size_t count, double low, double high) {
    // Evaluates the spectrum directly every 0.05 Hz, about 0.2 cents at 440 Hz. The bins of a
    // plain transform of 16384 frames would lie 2.7 Hz apart, some 10 cents, too coarse for the 5
    // cents asked below. `x` has to hold `from + count` samples.
    double best = 0, bestHz = 0;
    for (double hz = low; hz <= high; hz += 0.05) {
        double w = 2 * M_PI * hz / 44100, re = 0, im = 0;
        for (std::size_t i = 0; i < count; ++i) {
            // The Hann window fades both ends, so other partials leak less into the scanned band.
            double hann = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / static_cast<double>(count));
            re += hann * x[from + i] * std::cos(w * static_cast<double>(i));
            im += hann * x[from + i] * std::sin(w * static_cast<double>(i));
        }
        if (re * re + im * im > best) {
            best = re * re + im * im;
            bestHz = hz;
        }
    }
    return bestHz;
}

// Positive when `a` is the higher one; a semitone is 100 cents.
double cents(double a, double b) { return 1200 * std::log2(a / b); }

// Renders in blocks of 2048 frames with a shorter last one: 22050 frames are ten full blocks and
// one of 1570. The left side is returned, the right only if asked for.
std::vector<float> play(const Part3& track, const BeatClock3& clock, std::size_t frames, std::vector<float>* right = nullptr) {
    AUSource3 source(track, clock, AUSource3::noLimit);
    std::vector<float> l(frames), r(frames);
    for (std::size_t start = 0; start < frames; start += 2048) {
        std::size_t n = std::min<std::size_t>(2048, frames - start);
        std::vector<float> a(n), b(n);
        source.run(a, b);
        std::copy(a.begin(), a.end(), l.begin() + static_cast<std::ptrdiff_t>(start));
        std::copy(b.begin(), b.end(), r.begin() + static_cast<std::ptrdiff_t>(start));
    }
    if (right) *right = r;
    return l;
}

// Sums over `from` up to but not including `to`; both have to lie within `x`.
double energy(const std::vector<float>& x, std::size_t from, std::size_t to) {
    double e = 0;
    for (std::size_t i = from; i < to; ++i) e += static_cast<double>(x[i]) * x[i];
    return e;
}

TEST(AUSource3, PianoPlaysInTuneAndTheSustainPedalHolds) {
    background([] {
        auto clock = clock120(4);
        Part3 a = part({tone(69, 0, 0.5)}, 0, piano + "?10=0.0");
        auto out = play(a, clock, 88200);
        // Key 69 is A4, 440 Hz. The window starts 2000 frames in, past the hammer's attack.
        EXPECT_LT(std::fabs(cents(peakHz(out, 2000, 16384, 420, 460), 440)), 5.0);
        Part3 held = a;
        held.curves.edit()["sustain"] = {Knot3{0, 1, "hold"}};
        auto pedal = play(held, clock, 88200);
        // Half a second after the key went up, the held note rings much louder.
        EXPECT_GT(energy(pedal, 44100, 66150), 4 * energy(out, 44100, 66150));
        EXPECT_GT(AUSource3::audition(piano), 0.0f);
        auto [knobs, presets] = AUSource3::inspect(piano);
        EXPECT_EQ(presets.size(), 8u);
        EXPECT_EQ(presets[3].id, 3);
        EXPECT_FALSE(knobs.empty());
    });
}

TEST(AUSource3, GeneralMidiInstrumentAuditions) {
    EXPECT_GT(AUSource3::audition(gmId), 0.0f);  // a system instrument opens on the main thread too
    auto [knobs, presets] = AUSource3::inspect(gmId);
    EXPECT_TRUE(knobs.empty());
    EXPECT_TRUE(presets.empty());
    // The names are indexed by programme number from 0, so 40 is the violin that programme 40
    // plays.
    ASSERT_EQ(AUSource3::gmNames().size(), 128u);
    EXPECT_EQ(AUSource3::gmNames()[0], "大钢琴");
    EXPECT_EQ(AUSource3::gmNames()[40], "小提琴");
    EXPECT_EQ(AUSource3::gmNames()[127], "枪声");
}

// A format 0 Standard MIDI file at 480 ticks a beat and 120 BPM.
std::string midiFile(const std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>>& events) {
    std::string track;
    // A variable-length number: seven bits a byte, highest first, with the top bit set on all but
    // the last. 480 becomes 0x83 0x60.
    auto var = [&](std::uint32_t v) {
        std::string bytes(1, static_cast<char>(v & 0x7F));
        while (v >>= 7) bytes.insert(bytes.begin(), static_cast<char>((v & 0x7F) | 0x80));
        track += bytes;
    };
    var(0);
    // The tempo event: 0x07A120 is 500000 µs a beat, 120 BPM.
    track += std::string("\xFF\x51\x03\x07\xA1\x20", 6);
    std::uint32_t now = 0;
    for (const auto& [tick, data] : events) {
        // The file stores the distance from the previous event, so the events have to be in order
        // of their ticks; the unsigned difference would wrap otherwise.
        var(tick - now);
        now = tick;
        track.append(data.begin(), data.end());
    }
    var(0);
    track += std::string("\xFF\x2F\x00", 3);
    auto be32 = [](std::uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    // The header's 6 bytes are format 0, one track and 0x01E0, 480 ticks a beat. The explicit
    // length keeps the zero bytes, at which a plain C string would end.
    return std::string("MThd", 4) + be32(6) + std::string("\x00\x00\x00\x01\x01\xE0", 6) + "MTrk" +
           be32(static_cast<std::uint32_t>(track.size())) + track;
}

// The first sample above 1e-4, or the size of `x` when it stays below that throughout.
std::size_t onset(const std::vector<float>& x) {
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::fabs(x[i]) > 1e-4f) return i;
    return x.size();
}

// The range must not be empty, as its length is the divisor.
double rms(const std::vector<float>& x, std::size_t from, std::size_t to) {
    return std::sqrt(energy(x, from, to) / static_cast<double>(to - from));
}

TEST(AUSource3, GeneralMidiMatchesTheFluidsynthProgram) {
    testing::TempFolder folder;
    // Programme 40 (violin), A4 from beat 1 for 2 beats.
    testing::writeAll(folder.file("a.mid"),
                      midiFile({{0, {0xC0, 40}}, {480, {0x90, 69, 100}}, {1440, {0x80, 69, 0}}}));
    // Needs the fluidsynth program and this sound font on the machine; its rendering is the
    // reference for pitch, timing and loudness.
    testing::mustRun({"fluidsynth", "-ni", "-q", "-r", "44100", "-O", "float", "-T", "wav", "-F",
                      folder.file("a.wav"), "/usr/share/sounds/sf2/FluidR3_GM.sf2", folder.file("a.mid")});
    auto reference = testing::readFloatWav(folder.file("a.wav"));
    ASSERT_EQ(reference.size(), 2u);
    // The measurements below read up to frame 66150, so a shorter reference would be read past its
    // end.
    ASSERT_GT(reference[0].size(), 80000u);

    auto clock = clock120(2);
    Part3 violin = part({tone(69, 1, 2)}, 0, gmId + "?18446744073709551614=40.0");
    std::vector<float> right;
    auto left = play(violin, clock, reference[0].size(), &right);

    std::size_t ours = onset(left), theirs = onset(reference[0]);
    EXPECT_GE(ours, 22050u);  // the violin's attack takes a while to pass the threshold, in both
    // 64 frames are about 1.5 ms.
    EXPECT_NEAR(static_cast<double>(ours), static_cast<double>(theirs), 64.0) << ours << " " << theirs;
    EXPECT_LT(std::fabs(cents(peakHz(left, 30000, 16384, 420, 460), peakHz(reference[0], 30000, 16384, 420, 460))), 5.0);
    for (int side = 0; side < 2; ++side) {
        const auto& mine = side == 0 ? left : right;
        // Compares the stretch in which the note is held, beats 1 to 3, for each side by itself.
        double db = 20 * std::log10(rms(mine, 22050, 66150) / rms(reference[side], 22050, 66150));
        EXPECT_LT(std::fabs(db), 1.0) << side;
    }
}

TEST(AUSource3, DrumKitPlaysOnChannelTen) {
    auto clock = clock120(1);
    auto kit = play(part({tone(0, 0, 1)}, 3), clock, 22050);
    // Channel 10 plays the bass drum of the kit; on channel 1 the same key is a low piano note.
    auto melodic = play(part({tone(36, 0, 1)}, 0), clock, 22050);
    EXPECT_GT(rms(kit, 0, 22050), 1e-3);
    // Two equal levels would suggest that the drum part had been played by the melodic piano.
    EXPECT_GT(std::fabs(rms(kit, 0, 22050) - rms(melodic, 0, 22050)), 1e-3);
}

TEST(AUSource3, AProjectNamingAMissingPluginFailsAndLeavesNothing) {
    testing::TempFolder folder;
    Part3 track = part({tone(60, 0, 1)}, 0, "http://example.org/not-installed");
    auto opus = testing::project({track});
    // A copy to compare with afterwards, since a failed render must not change the project.
    auto before = opus;
    auto to = folder.path() / "remix";
    EXPECT_EQ(message([&] { Render3::bounce(opus); }), "找不到此 LV2 插件");
    EXPECT_EQ(message([&] { Render3::remix(opus, to); }), "找不到此 LV2 插件");
    EXPECT_EQ(opus, before);
    EXPECT_FALSE(std::filesystem::exists(to));
    // The folder has to be empty too, so no partly written or temporary file may stay beside the
    // target.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(AUSource3, AnInsertWithLatencyRendersLikeTheTrackWithoutIt) {
    background([] {
        Part3 dry = testing::track("dry");
        dry.notes.set({tone(60, 0, 1), tone(64, 1, 1)});
        Part3 wet = dry;
        // The insert delays the sound by 441 frames. The render has to make up for that, or every
        // sample of `b` would come 441 frames late.
        wet.au = "http://gareus.org/oss/lv2/nodelay?0=441.0";
        auto a = Render3::bounce(testing::project({dry}));
        auto b = Render3::bounce(testing::project({wet}));
        // The length has to match as well: the latency must not be left as extra frames at the
        // end.
        ASSERT_EQ(a.left.size(), b.left.size());
        for (std::size_t i = 0; i < a.left.size(); ++i) {
            ASSERT_NEAR(a.left[i], b.left[i], 1e-6f) << i;
            ASSERT_NEAR(a.right[i], b.right[i], 1e-6f) << i;
        }
    });
}

}  // namespace
}  // namespace quillmar::engine
