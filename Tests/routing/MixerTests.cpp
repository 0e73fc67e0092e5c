// The routing mixer on a clock the test moves: placement of blocks, gains, readers, levels and takes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "core/Failure.h"
#include "routing/LoopMixer3.h"
#include "support/AllocationCounter.h"

using namespace quillmar;
using namespace quillmar::routing;

namespace {

// Host time of frame 0, in nanoseconds. It is kept well above zero so that blocks before the start
// still have a positive time and 0 stays free to mean "no time".
constexpr std::uint64_t origin = 1'000'000'000;

// Turns a frame at 48 kHz into host time, rounded to the nearest nanosecond: frame 1 is origin +
// 20,833. A negative frame wraps in the unsigned cast, and the addition wraps it back to a time
// before origin.
std::uint64_t at(std::int64_t frame) {
    return origin + static_cast<std::uint64_t>(std::llround(static_cast<double>(frame) * 1e9 / 48000.0));
}

// Returns the message of the Failure that f throws, or an empty string when f completes, so
// comparing with "" asserts success. An exception of another type passes through and fails the
// test.
std::string refusal(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& e) {
        return e.message();
    }
    return "";
}

// Holds the patch and the clock for the mixers it makes. Their clock callback captures this rig by
// address, so the rig must outlive them. A copied rig has a separate clock.
struct Rig {
    LoopPatch3 patch = LoopPatch3::standard();
    std::int64_t nowFrame = 0;

    Rig() { patch.graph.buses[0].monitor = true; }
    Uuid bus(int i = 0) const { return patch.graph.buses[i].id; }
    // The callback reads nowFrame at each call, so a test can move time after the mixer is built.
    std::unique_ptr<LoopMixer3> make(double seconds = 10, std::int64_t bytes = 100'663'296,
                                     std::optional<Uuid> published = std::nullopt) {
        return std::make_unique<LoopMixer3>(patch.graph, seconds, bytes, published, [this] { return at(nowFrame); });
    }
};

std::vector<float> ones(std::size_t n, float v = 0.5f) {
    return std::vector<float>(n, v);
}

// Reads one 16-bit sample after the 44-byte header, with 4 bytes per stereo frame and side 0 for
// left. Frame 10 on the right is at byte 44 + 40 + 2 = 86. There is no bounds check, so frame must
// lie inside the take.
std::int16_t sample(const Bytes& wav, std::int64_t frame, int side) {
    std::int16_t s;
    std::memcpy(&s, wav.data() + 44 + 4 * frame + 2 * side, 2);
    return s;
}

// Reads a 32-bit header field in the host's byte order. The parameter hides the function of the
// same name here.
std::uint32_t word(const Bytes& wav, std::size_t at) {
    std::uint32_t w;
    std::memcpy(&w, wav.data() + at, 4);
    return w;
}

}  // namespace

// At centre both sides get sqrt(0.5), so the squares of left and right still add up to 1.
TEST(LoopMixer, GainsAreConstantPower) {
    auto graph = LoopGraph3::standard();
    LoopPatch3 p{graph, {}};
    for (double pan : {-1.0, 0.0, 1.0}) {
        // Pans -1, 0 and 1 map to inputs 0, 1 and 2. Distinct sources give one cable each, so the
        // index of a pair matches the order of this loop.
        p.connect(LoopSource3::input(static_cast<int>(pan + 1)), p.graph.buses[0].id);
        p.graph.cables.back().pan = pan;
    }
    p.graph.cables[1].gainDB = -6;
    auto pairs = LoopMixer3::gains(p.graph);
    ASSERT_TRUE(pairs);
    EXPECT_FLOAT_EQ((*pairs)[0].left, 1);
    EXPECT_NEAR((*pairs)[0].right, 0, 1e-7);
    // -6 dB is a factor of about 0.5012; times 0.7071 for the centre pan this gives about 0.3544
    // on each side.
    const float centre = static_cast<float>(std::pow(10.0, -6.0 / 20) * std::sqrt(0.5));
    EXPECT_FLOAT_EQ((*pairs)[1].left, centre);
    EXPECT_FLOAT_EQ((*pairs)[1].right, centre);
    EXPECT_EQ((*pairs)[2].left, 0.0f);
    EXPECT_FLOAT_EQ((*pairs)[2].right, 1);

    // Muting the source's trim zeroes the pair although the cable itself is not muted.
    p.graph.setMix({0, true}, LoopSource3::input(0));
    EXPECT_EQ((*LoopMixer3::gains(p.graph))[0], LoopMixer3::Pair{});
    // A bus gain out of range empties the whole result instead of being clamped.
    p.graph.buses[0].gainDB = 13;
    EXPECT_FALSE(LoopMixer3::gains(p.graph));
}

TEST(LoopMixer, FrameRoundsKeepsSignAndHolds) {
    EXPECT_EQ(LoopMixer3::frame(at(12345), origin), 12345);
    // This host time lies before the origin, so the unsigned difference has to come out as a
    // negative frame.
    EXPECT_EQ(LoopMixer3::frame(origin - 1'000'000'000, origin), -48000);
    EXPECT_EQ(LoopMixer3::frame(origin + 10'417, origin), 1);  // 0.5000016 frames
    // 10,416 ns is 0.499968 frames, just under the half, and goes to 0.
    EXPECT_EQ(LoopMixer3::frame(origin + 10'416, origin), 0);
    // The widest host-time difference converts without overflow.
    EXPECT_EQ(LoopMixer3::frame(0, std::numeric_limits<std::uint64_t>::max()), -885'443'715'538'058);
}

TEST(LoopMixer, ConstructionRefusals) {
    const std::string invalid = "Invalid routing, gain or recording duration.";
    Rig rig;
    EXPECT_EQ(refusal([&] { rig.make(); }), invalid);  // no cables
    rig.patch.connect(LoopSource3::input(0), rig.bus());
    // The accepted baseline: the refusals below each change one thing from this rig.
    EXPECT_EQ(refusal([&] { rig.make(); }), "");
    EXPECT_EQ(refusal([&] { rig.make(0.09); }), invalid);
    EXPECT_EQ(refusal([&] { rig.make(900.5); }), invalid);
    // NaN compares false with every bound, so a check that looks just for values too small or too
    // large would let it pass.
    EXPECT_EQ(refusal([&] { rig.make(std::nan("")); }), invalid);
    EXPECT_EQ(refusal([&] { rig.make(10, -1); }), invalid);
    // The published id must belong to a bus of the graph; a fresh id matches none.
    EXPECT_EQ(refusal([&] { rig.make(10, 1 << 24, Uuid::make()); }), invalid);
    // Changes are made on copies, so that rig stays valid for the checks that follow. With monitor
    // and record both off and nothing published, the mix has nowhere to go.
    auto quiet = rig;
    quiet.patch.graph.buses[0].monitor = quiet.patch.graph.buses[0].record = false;
    EXPECT_EQ(refusal([&] { quiet.make(); }), invalid);
    auto loud = rig;
    loud.patch.graph.cables[0].gainDB = 13;
    EXPECT_EQ(refusal([&] { loud.make(); }), invalid);
    // The routing is valid here, so the refusal is about space and has its own message. 9,643
    // bytes hold the header and 2,399 whole stereo frames.
    EXPECT_EQ(refusal([&] { rig.make(10, 9643); }), "Insufficient space for a stereo recording.");
}

// Capacity in frames is the smaller of the requested duration and what the space allows.
TEST(LoopMixer, CapacityRule) {
    Rig rig;
    rig.patch.graph.buses.push_back(LoopBus3::make("Two"));
    rig.patch.connect(LoopSource3::input(0), rig.bus(0));
    rig.patch.connect(LoopSource3::input(0), rig.bus(1));
    // Two buses share the space: 100,663,296 / 2 = 50,331,648 bytes each, less 44 for the header,
    // over 4 bytes per frame gives 12,582,901. The 900 seconds would need 43,200,000 frames.
    EXPECT_EQ(rig.make(900, 100'663'296)->capacity(), 12'582'901);
    // Ten times the space gives the same figure, so the space put to use has a ceiling.
    EXPECT_EQ(rig.make(900, 1'000'000'000)->capacity(), 12'582'901);
    EXPECT_EQ(rig.make(2.5)->capacity(), 120'000);

    rig.patch.graph.buses[0].record = rig.patch.graph.buses[1].record = false;
    EXPECT_EQ(rig.make(2.5)->capacity(), 120'000);
    // With a published bus and nothing recorded, zero bytes are enough and the 2.5 seconds no
    // longer limit the run.
    EXPECT_EQ(rig.make(2.5, 0, rig.bus(1))->capacity(), (std::int64_t(1) << 61) - 1);
}

TEST(LoopMixer, BlocksJoinSkipAndCut) {
    Rig rig;
    rig.patch.connect(LoopSource3::input(0), rig.bus());
    rig.patch.graph.cables[0].pan = 0;
    auto mixer = rig.make(0.25);  // 12,000 frames
    const auto src = LoopSource3::input(0);
    auto block = ones(1000);

    mixer->push(src, at(0), block);  // before begin: ignored
    mixer->begin(origin);
    mixer->push(src, 0, block);                        // no time
    mixer->push(LoopSource3::input(5), at(0), block);  // no cables
    mixer->push(src, at(-200), block);                 // head before frame 0 is lost: 0..800
    mixer->push(src, at(801), block);                  // one frame late: joins at 800
    mixer->push(src, at(1500), block);                 // overlaps: only 1800..2499 is new
    mixer->push(src, at(5000), block);                 // a gap stays silent
    mixer->push(src, at(11500), block);                // cut at capacity
    // The clock is past the capacity, so the capacity and not the clock ends the take at 12,000
    // frames.
    rig.nowFrame = 20'000;
    auto takes = mixer->close();
    ASSERT_EQ(takes.size(), 1u);
    const auto& wav = takes[0].wav;
    ASSERT_EQ(wav.size(), 44u + 4 * 12'000);
    EXPECT_DOUBLE_EQ(takes[0].duration, 0.25);
    // 0.5 at centre pan is about 0.3536, or 11,585 as a 16-bit sample. That is below 0.9, where
    // the limiter starts to act.
    const auto level = static_cast<std::int16_t>(std::llround(32767 * 0.5 * std::sqrt(0.5)));
    // Checks the half-open range on both sides. A failed ASSERT leaves just this lambda, so one
    // mismatch is reported for a range and the later ranges are still checked.
    auto expectRange = [&](std::int64_t from, std::int64_t to, bool sound) {
        for (std::int64_t f = from; f < to; ++f) {
            ASSERT_EQ(sample(wav, f, 0), sound ? level : 0) << f;
            ASSERT_EQ(sample(wav, f, 1), sound ? level : 0) << f;
        }
    };
    expectRange(0, 2500, true);
    expectRange(2500, 5000, false);
    expectRange(5000, 6000, true);
    expectRange(6000, 11500, false);
    expectRange(11500, 12000, true);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    // The RIFF size leaves out its own first 8 bytes, hence 36 and not 44. Offset 24 holds the
    // sample rate and offset 40 the size of the sample data.
    EXPECT_EQ(word(wav, 4), 36u + 4 * 12'000);
    EXPECT_EQ(word(wav, 24), 48'000u);
    EXPECT_EQ(word(wav, 40), 4u * 12'000);
}

TEST(LoopMixer, SamplesAreClampedSkippedAndLimited) {
    Rig rig;
    rig.patch.connect(LoopSource3::input(0), rig.bus());
    rig.patch.graph.cables[0].pan = -1;  // left only, gain 1
    auto mixer = rig.make(1);
    mixer->begin(origin);
    std::vector<float> block{0.9f, 0.5f, std::nanf(""), std::numeric_limits<float>::infinity(), 3.0f, 100.0f};
    mixer->push(LoopSource3::input(0), at(0), block);
    // Six frames were pushed, but the take lasts as long as the clock ran: 4,800 frames, the
    // shortest that close accepts.
    rig.nowFrame = 4800;
    auto takes = mixer->close();
    ASSERT_EQ(takes.size(), 1u);
    const auto& wav = takes[0].wav;
    EXPECT_EQ(sample(wav, 0, 0), static_cast<std::int16_t>(std::llround(32767 * 0.9f)));
    // 0.5 * 32767 is 16383.5, and the half rounds away from zero.
    EXPECT_EQ(sample(wav, 1, 0), 16384);
    // NaN and infinity become silence for their own frame, and the frames after them are
    // unaffected.
    EXPECT_EQ(sample(wav, 2, 0), 0);
    EXPECT_EQ(sample(wav, 3, 0), 0);
    // Amounts above the 0.9 threshold: 3 - 0.9, and 64 - 0.9 because an input of 100 is first
    // clamped to 64.
    const float over3 = 2.1f, over64 = 63.1f;
    // The curve bends towards 1.0 without reaching it: 3 gives 0.9 + 2.1 / 22 = 0.99545, or
    // 32,618. Dividing and multiplying by p expresses it as a gain applied to the sample, with the
    // float rounding that brings.
    const auto limited = [](float p, float over) { return (0.9f + over / (1 + 10 * over)) / p * p; };
    EXPECT_EQ(sample(wav, 4, 0), static_cast<std::int16_t>(std::llround(32767 * limited(3, over3))));
    EXPECT_LT(sample(wav, 4, 0), 32767);
    EXPECT_EQ(sample(wav, 5, 0), static_cast<std::int16_t>(std::llround(32767 * limited(64, over64))));
    EXPECT_EQ(sample(wav, 4, 1), 0);
}

// A bus whose sole cable is muted yields no take at all, not a silent one, even though blocks for
// its source arrived.
TEST(LoopMixer, MutedCablesOpenNoLane) {
    Rig rig;
    rig.patch.graph.buses.push_back(LoopBus3::make("Muted"));
    rig.patch.connect(LoopSource3::input(0), rig.bus(0));
    rig.patch.connect(LoopSource3::input(1), rig.bus(1));
    rig.patch.graph.cables[1].muted = true;
    auto mixer = rig.make(1);
    mixer->begin(origin);
    mixer->push(LoopSource3::input(1), at(0), ones(4800));
    mixer->push(LoopSource3::input(0), at(0), ones(4800));
    rig.nowFrame = 6000;
    auto takes = mixer->close();
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_EQ(takes[0].bus.name, "Mix");

    auto silent = rig.make(1);
    silent->begin(origin);
    // 0.125 seconds is long enough to close, so the refusal comes from the missing audio and not
    // from the length.
    rig.nowFrame = 6000;
    EXPECT_EQ(refusal([&] { silent->close(); }), "No audio buffers arrived. Check the selected sources.");
}

TEST(LoopMixer, CloseRules) {
    Rig rig;
    rig.patch.connect(LoopSource3::input(0), rig.bus());
    auto never = rig.make(1);
    EXPECT_EQ(refusal([&] { never->close(); }), "No active loopback take.");

    auto shortRun = rig.make(1);
    shortRun->begin(origin);
    shortRun->push(LoopSource3::input(0), at(0), ones(100));
    // One frame short of 4,800, which is 0.1 seconds.
    rig.nowFrame = 4799;
    EXPECT_EQ(refusal([&] { shortRun->close(); }), "Record at least 0.1 seconds.");
    // The refused close has already ended the run, so a second try finds none active, while status
    // still gives its length.
    EXPECT_EQ(refusal([&] { shortRun->close(); }), "No active loopback take.");
    EXPECT_DOUBLE_EQ(shortRun->status().elapsed, 4799.0 / 48000);

    // Stopping freezes the end; later pushes are cut there.
    auto stopped = rig.make(1);
    stopped->begin(origin);
    rig.nowFrame = 6000;
    stopped->stopReceiving();
    rig.nowFrame = 9000;
    // The block covers 5000..7999 and arrives after the stop. The end was fixed at 6,000, so its
    // first 1,000 frames are kept.
    stopped->push(LoopSource3::input(0), at(5000), ones(3000));
    auto takes = stopped->close();
    ASSERT_EQ(takes.size(), 1u);
    EXPECT_EQ(takes[0].wav.size(), 44u + 4 * 6000);
    EXPECT_NE(sample(takes[0].wav, 5999, 0), 0);
}

TEST(LoopMixer, ReadersStayBehindAndKeepTheirCues) {
    Rig rig;
    rig.patch.connect(LoopSource3::input(0), rig.bus());
    // Hard left has gain 1, so what is read on the left equals what was pushed as long as it stays
    // below the limiter.
    rig.patch.graph.cables[0].pan = -1;
    auto mixer = rig.make(10, 100'663'296, rig.bus());
    std::vector<float> l(512), r(512), odd(511);
    mixer->begin(origin);
    std::vector<float> ramp(20'000);
    // Values run from 0 to 0.099 and repeat every 100 frames, so a sample shows its position
    // modulo 100.
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 100) / 1000;
    mixer->push(LoopSource3::input(0), at(0), ramp);

    rig.nowFrame = 3839;
    mixer->read(l, r, false);
    EXPECT_EQ(l, std::vector<float>(512, 0));  // within the first 80 ms

    rig.nowFrame = 3840 + 1000;  // play point 1000: a first read starts there
    mixer->read(l, r, false);
    EXPECT_FLOAT_EQ(l[0], ramp[1000]);
    EXPECT_FLOAT_EQ(l[511], ramp[1511]);
    mixer->read(l, odd, false);  // mismatched lengths: silence, cue unchanged
    EXPECT_EQ(l, std::vector<float>(512, 0));
    // The play point is now 5,640 - 3,840 = 1,800 and the cue is 1,512, so the reader is 288
    // frames behind.
    rig.nowFrame += 800;  // less than the window behind: continues exactly at the cue
    mixer->read(l, r, false);
    EXPECT_FLOAT_EQ(l[0], ramp[1512]);
    EXPECT_FLOAT_EQ(l[511], ramp[2023]);

    // The published reader has its own cue.
    mixer->read(l, r, true);
    // This is the first published read, so it starts at play point 1,800 and not at the other
    // reader's cue of 2,024.
    EXPECT_FLOAT_EQ(l[0], ramp[1800]);

    // Far behind: jumps to the play point minus the window.
    rig.nowFrame += 5000;
    // The play point is 6,800 and the cue 2,024, a lag of 4,776 frames, so reading resumes at
    // 6,288.
    mixer->read(l, r, false);
    EXPECT_FLOAT_EQ(l[0], ramp[6800 - 512]);
}

// A callback that runs late, or a device that plays a block later than its callback, still hears the
// input 80 ms after it came in: the first read starts at the frame heard, not at the callback's clock.
TEST(LoopMixer, AReadStartsAtWhenItsBlockIsHeard) {
    Rig rig;
    rig.patch.connect(LoopSource3::input(0), rig.bus());
    rig.patch.graph.cables[0].pan = -1;
    auto mixer = rig.make();
    std::vector<float> ramp(20'000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i % 100) / 1000;
    mixer->begin(origin);
    mixer->push(LoopSource3::input(0), at(0), ramp);
    std::vector<float> l(256), r(256);

    struct Case {
        std::int64_t callback;  // the clock when the callback runs
        std::int64_t heard;     // when its first frame is heard
    };
    // Heard 5 frames after the callback, 200 after it and 10 before it: the reads must start at
    // frames 1005, 1200 and 990.
    for (const Case c : {Case{3840 + 1000, 3840 + 1005}, Case{3840 + 1000, 3840 + 1200}, Case{3840 + 1000, 3840 + 990}}) {
        // A new mixer for each case, since a first read sets the cue and a later read would
        // continue from there.
        auto fresh = rig.make();
        fresh->begin(origin);
        fresh->push(LoopSource3::input(0), at(0), ramp);
        rig.nowFrame = c.callback;
        fresh->read(l, r, false, at(c.heard));
        SCOPED_TRACE(c.heard);
        EXPECT_FLOAT_EQ(l[0], ramp[static_cast<std::size_t>(c.heard - 3840)]);
        EXPECT_FLOAT_EQ(l[255], ramp[static_cast<std::size_t>(c.heard - 3840 + 255)]);
    }
    // Without a time the clock at the call stands in.
    rig.nowFrame = 3840 + 700;
    mixer->read(l, r, false, 0);
    EXPECT_FLOAT_EQ(l[0], ramp[700]);
}

TEST(LoopMixer, UnmuteGlidesMuteIsImmediateAndSilencesTheShare) {
    Rig rig;
    rig.patch.connect(LoopSource3::input(0), rig.bus());
    rig.patch.graph.cables[0].pan = -1;
    rig.patch.graph.cables[0].muted = true;
    const auto muted = rig.patch.graph;
    // The copy keeps the ids of buses and cables and differs in one mute flag, so update can take
    // it as a change of gain alone.
    auto unmuted = muted;
    unmuted.cables[0].muted = false;

    // Unmuted after the run began: the gain glides over 240 frames.
    auto fresh = rig.make(10, 100'663'296, rig.bus());
    fresh->begin(origin);
    fresh->update(unmuted);
    fresh->push(LoopSource3::input(0), at(0), ones(480, 0.5f));
    rig.nowFrame = 3840;
    std::vector<float> a(480), b(480);
    fresh->read(a, b, false);  // frames 0..479
    // The gain after frame n is (n + 1) / 240, so frame 0 already sounds a little and frame 239
    // has the full level.
    EXPECT_NEAR(a[0], 0.5f / 240, 1e-6);
    EXPECT_NEAR(a[119], 0.5f * 120 / 240, 1e-5);
    EXPECT_FLOAT_EQ(a[239], 0.5f);
    EXPECT_FLOAT_EQ(a[400], 0.5f);

    // Muting the published bus's only cable silences what was already mixed for it.
    fresh->update(muted);
    // The published reader has not read yet and starts at play point 0, where the other reader has
    // just heard sound. The silence therefore comes from the mute.
    fresh->read(a, b, true);
    EXPECT_EQ(a, std::vector<float>(480, 0));

    auto mixer = rig.make(10, 100'663'296, rig.bus());
    mixer->begin(origin);
    mixer->update(unmuted);
    mixer->push(LoopSource3::input(0), at(0), ones(1000, 1));
    rig.nowFrame = 3840 + 400;
    std::vector<float> l(600), r(600);
    mixer->read(l, r, false);                // frames 400..999: the glide is over
    EXPECT_FLOAT_EQ(l[0], 0.9f + 0.1f / 2);  // 1.0 through the limiter
    EXPECT_FLOAT_EQ(l[599], 0.95f);

    // Muting is immediate, and a structural change afterwards is ignored, so it stays muted.
    mixer->update(muted);
    auto other = unmuted;
    // Changing record alters the structure, so the whole graph is refused, including the unmuted
    // cable it carries.
    other.buses[0].record = false;
    mixer->update(other);
    mixer->push(LoopSource3::input(0), at(1000), ones(100, 1));
    rig.nowFrame = 3840 + 1200;
    // The cue is 1,000, 200 frames behind the play point, so the read continues there. The buffers
    // still hold 0.95 from the last read, so the zeros must have been written by this one.
    mixer->read(l, r, false);  // frames 1000..1599
    EXPECT_EQ(l, std::vector<float>(600, 0));
}

TEST(LoopMixer, StatusPeaksOverTheLastTenthOfASecond) {
    Rig rig;
    rig.patch.connect(LoopSource3::input(0), rig.bus());
    rig.patch.graph.cables[0].pan = -1;
    auto mixer = rig.make(10);
    // Status may be asked before begin; it then gives one zero level for the bus.
    auto before = mixer->status();
    EXPECT_EQ(before.elapsed, 0);
    EXPECT_EQ(before.levels, std::vector<float>{0});
    mixer->begin(origin);
    // A peak right at the ring's wrap is found.
    std::vector<float> block(2000, 0.1f);
    // Pushed at 64,000, this lands on frame 65,535, the last one before a multiple of 65,536.
    block[1535] = 0.7f;
    mixer->push(LoopSource3::input(0), at(64'000), block);
    rig.nowFrame = 66'000;
    auto live = mixer->status();
    EXPECT_FLOAT_EQ(live.levels[0], 0.7f);
    EXPECT_DOUBLE_EQ(live.elapsed, 66'000.0 / 48'000);
    EXPECT_FALSE(live.full);
    // The last tenth now begins at 67,200, after the block's end at 66,000, so the peak has left
    // the window.
    rig.nowFrame = 72'000;
    EXPECT_EQ(mixer->status().levels[0], 0);
    // Five frames past the 480,000 that ten seconds hold.
    rig.nowFrame = 10 * 48'000 + 5;
    EXPECT_TRUE(mixer->status().full);
    mixer->close();
    auto closed = mixer->status();
    EXPECT_TRUE(closed.full);
    EXPECT_EQ(closed.levels[0], 0);
}

// Push and read must not touch the heap. The names are too long for a string's inline buffer, so
// copying one inside either call would show up in the count.
TEST(LoopMixer, PushAndReadAllocateNothing) {
    Rig rig;
    rig.patch.graph.device = "a fairly long device name that does not fit a short string buffer";
    rig.patch.connect(LoopSource3::interface("another long device identifier, beyond any small buffer", 1), rig.bus());
    auto mixer = rig.make(10);
    mixer->begin(origin);
    const auto source = LoopSource3::interface("another long device identifier, beyond any small buffer", 1);
    auto block = ones(4096);
    std::vector<float> l(512), r(512);
    rig.nowFrame = 8000;
    // Everything that allocates, the source and the buffers included, is built before the counter
    // starts.
    quillmar::testing::AllocationCounter counter;
    mixer->push(source, at(0), block);
    mixer->read(l, r, false);
    EXPECT_EQ(counter.allocations(), 0u);
}
