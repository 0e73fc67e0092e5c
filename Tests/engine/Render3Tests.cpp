#include <fftw3.h>
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <vector>

#include "RenderProjects.h"
#include "core/Failure.h"
#include "core/Drums.h"
#include "core/GeneralMidi.h"
#include "core/GuitarRig.h"
#include "core/Json.h"
#include "core/Song.h"
#include "engine/SampleVoice.h"
#include "engine/Attack3.h"
#include "engine/Bank3.h"
#include "engine/Channel3.h"
#include "document/BeatClock3.h"
#include "engine/Render3.h"
#include "engine/RenderCrew.h"

using namespace quillmar;
using namespace quillmar::engine;
using namespace quillmar::testing;

namespace {

std::string messageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const Failure& e) {
        return e.what();
    }
    return "(no error)";
}

// The project positions of the tracks a render mixes, read from the manifest of its package.
std::vector<std::int64_t> mixedTracks(const document::Opus& o, std::optional<Uuid> solo = std::nullopt) {
    TempFolder folder;
    Render3::bounce(o, solo, 0, folder.path());
    const std::string text = readAll(folder.file("manifest.json"));
    const json::Value root = json::parse(text);
    std::vector<std::int64_t> out;
    json::In(root)["dry"].each([&](const json::In& t) { out.push_back(t["index"].integer()); });
    return out;
}

double peak(std::span<const float> s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    double p = 0;
    for (std::size_t i = from; i < std::min(to, s.size()); ++i) p = std::max(p, std::fabs(double(s[i])));
    return p;
}

// A short piano phrase with both returns on, so that every stage of the render does some work.
document::Opus phrase() {
    document::Part3 piano = track("钢琴");
    piano.sendA = 0.4;
    piano.sendB = 0.2;
    piano.notes = std::vector<document::Tone3>{tone(60, 0, 1), tone(64, 1, 1, 90), tone(67, 2, 2, 110, "legato"),
                                               tone(72, 3, 0.5, 80, "staccato")};
    document::Part3 bass = track("贝斯", 2);
    bass.pan = -0.4;
    bass.notes = std::vector<document::Tone3>{tone(36, 0, 2), tone(43, 2, 2)};
    document::Opus o = project({piano, bass}, 2, 120);
    o.halls = document::Opus().halls;  // the blank project's two halls, both on
    o.master = Master3{};
    return o;
}

// A track of 100 rolls of 200 s: 300,000 strokes.
document::Part3 rolls(std::string name) {
    document::Part3 p = track(std::move(name), 6);
    std::vector<document::Tone3> notes;
    for (int k = 0; k < 100; ++k) notes.push_back(tone(60, 0, 400, 100, "roll"));
    p.notes = notes;
    return p;
}

}  // namespace

TEST(Render3FrameCount, LimitsAndRounding) {
    struct Case {
        double duration, tail;
        std::int64_t frames;  // -1: the tail message, -2: the length message
    };
    const double nan = std::nan("");
    const Case cases[] = {
        {1, 0, 44100},
        {1, -0.0, 44100},
        {1, 12, 44100 + 529200},
        {1, 12.0001, -1},
        {1, -0.5, -1},
        {1, nan, -1},
        {1, INFINITY, -1},
        {900, 0, 39'690'000},
        {899, 1, 39'690'000},
        {899, 2, -2},
        {0, 0, -2},
        {-1, 0, -2},
        {nan, 0, -2},
        {INFINITY, 0, -2},
        {0.5 / 44100, 0, 1},        // a half frame rounds up
        {1.5 / 44100, 1.5 / 44100, 4},  // each part rounds on its own
        {0.4 / 44100, 0, 0},
    };
    for (const Case& c : cases) {
        if (c.frames >= 0) {
            EXPECT_EQ(Render3::frameCount(c.duration, c.tail), c.frames) << c.duration << " + " << c.tail;
        } else {
            EXPECT_EQ(messageOf([&] { Render3::frameCount(c.duration, c.tail); }),
                      c.frames == -1 ? "尾音需在 0–12 秒内" : "含尾音的总时长需在 15 分钟内")
                << c.duration << " + " << c.tail;
        }
    }
}

TEST(Render3Bounce, RefusedInputs) {
    document::Opus tooLong = project({}, 75, 20);  // exactly 900 s
    document::Opus invalid = project({});
    invalid.master.ratio = 0;
    struct Case {
        document::Opus o;
        std::optional<Uuid> solo;
        double tail;
        std::string message;
    };
    const Case cases[] = {
        {project({}), Uuid::make(), 0, "分轨不存在，或工程长度无效"},
        {tooLong, std::nullopt, 0.5, "含尾音的总时长需在 15 分钟内"},
        {project({}), std::nullopt, 13, "尾音需在 0–12 秒内"},
        {invalid, std::nullopt, 0, "混响或母带参数越界"},
    };
    for (const Case& c : cases) {
        int calls = 0;
        EXPECT_EQ(messageOf([&] { Render3::bounce(c.o, c.solo, c.tail, std::nullopt, [&](double) { ++calls; }); }),
                  c.message);
        EXPECT_EQ(calls, 0);
    }
}

TEST(Render3Bounce, NoteBudgetIsSharedByAllTracks) {
    // 300,000 strokes each, 600,000 together.
    const document::Opus o = project({rolls("竖琴一"), rolls("竖琴二")}, 100, 120);
    EXPECT_EQ(messageOf([&] { Render3::bounce(o); }), "轮指和震奏展开后音符过多");
}

TEST(Render3Bounce, FifteenMinutesRenderWhole) {
    const document::Opus o = project({}, 75, 20);
    const Bounce3 b = Render3::bounce(o);
    EXPECT_EQ(b.left.size(), 39'690'000u);
    EXPECT_EQ(b.right.size(), 39'690'000u);
    EXPECT_EQ(b.lufs, -160);
}

TEST(Render3Bounce, WhoSounds) {
    // Each track plays a clip; the package's manifest lists what was mixed.
    const Bytes audio = floatWavBytes(44100, {constant(4410, 0.1f)});
    auto with = [&](std::string name, bool mute, bool solo) {
        document::Part3 p = track(std::move(name));
        p.clips = std::vector<document::Clip3>{clipOf(audio, 0, 0.1)};
        p.mute = mute;
        p.solo = solo;
        return p;
    };
    struct Case {
        std::vector<std::pair<bool, bool>> flags;  // mute, solo per track
        int solo;                                  // the solo argument: a track index, or -1
        std::vector<std::int64_t> mixed;
    };
    const Case cases[] = {
        {{{false, false}, {true, false}, {false, false}}, -1, {0, 2}},
        {{{false, true}, {false, false}, {false, true}}, -1, {0, 2}},  // two soloed, a third unmuted
        {{{true, true}, {false, true}, {false, false}}, -1, {1}},      // muted stays silent even if soloed
        {{{true, false}, {false, false}, {false, true}}, 0, {0}},      // the argument wins, muted or not
        {{{false, false}, {false, true}, {false, false}}, 2, {2}},
    };
    for (const Case& c : cases) {
        std::vector<document::Part3> parts;
        for (std::size_t k = 0; k < c.flags.size(); ++k)
            parts.push_back(with("轨" + std::to_string(k), c.flags[k].first, c.flags[k].second));
        const document::Opus o = project(parts);
        std::optional<Uuid> solo;
        if (c.solo >= 0) solo = parts[static_cast<std::size_t>(c.solo)].id;
        EXPECT_EQ(mixedTracks(o, solo), c.mixed);
    }
}

TEST(Render3Bounce, MutedKeyStillDucksButIsNotHeard) {
    const Bytes loud = floatWavBytes(44100, {constant(44100, 1.0f)});
    const Bytes soft = floatWavBytes(44100, {constant(44100, 0.2f)});
    document::Part3 key = track("底鼓");
    key.clips = std::vector<document::Clip3>{clipOf(loud, 0, 1)};
    key.mute = true;
    document::Part3 pad = track("铺底");
    pad.clips = std::vector<document::Clip3>{clipOf(soft, 0, 1)};
    pad.sidechain = key.id;
    pad.ducking = 1;
    document::Part3 plain = pad;
    plain.sidechain.reset();
    plain.ducking = 0;
    const Bounce3 ducked = Render3::bounce(project({key, pad}));
    const Bounce3 alone = Render3::bounce(project({key, plain}));
    EXPECT_NEAR(alone.left[30000], 0.2, 1e-6);
    EXPECT_NEAR(ducked.left[30000], 0.02, 1e-3);  // about 1 ÷ 10 under a full-scale key
    EXPECT_EQ(mixedTracks(project({key, pad})), (std::vector<std::int64_t>{1}));

    // A key with nothing to play builds no channel: the pad is mixed undimmed.
    document::Part3 empty = track("空键");
    empty.mute = true;
    pad.sidechain = empty.id;
    const Bounce3 keyless = Render3::bounce(project({empty, pad}));
    EXPECT_EQ(keyless.left, alone.left);
}

TEST(Render3Bounce, ProgressSequence) {
    std::vector<double> seen;
    Render3::bounce(phrase(), std::nullopt, 1, std::nullopt, [&](double p) { seen.push_back(p); });
    ASSERT_GE(seen.size(), 6u);
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[1], 0.04);
    EXPECT_EQ(seen.back(), 1);
    const std::vector<double> master(seen.end() - 4, seen.end() - 1);
    EXPECT_EQ(master, (std::vector<double>{0.91, 0.94, 0.97}));
    for (std::size_t k = 2; k + 4 < seen.size(); ++k) {
        EXPECT_GE(seen[k] - seen[k - 1], 0.01 - 1e-12) << k;
        EXPECT_LE(seen[k], 0.88 + 1e-12) << k;
    }
    EXPECT_NEAR(seen[seen.size() - 5], 0.88, 0.01);
}

TEST(Render3Bounce, TailLetsVoicesRingButCutsClips) {
    document::Part3 piano = track("钢琴");
    piano.notes = std::vector<document::Tone3>{tone(60, 0, 4)};  // to the end of the song (one bar, 2 s)
    document::Part3 tape = track("磁带");
    tape.clips = std::vector<document::Clip3>{clipOf(floatWavBytes(44100, {constant(44100 * 4, 0.1f)}), 0, 4)};
    const document::Opus voice = project({piano}, 1);
    const document::Opus clip = project({tape}, 1);
    const Bounce3 v0 = Render3::bounce(voice);
    const Bounce3 v1 = Render3::bounce(voice, std::nullopt, 1);
    const Bounce3 c1 = Render3::bounce(clip, std::nullopt, 1);
    EXPECT_EQ(v0.left.size(), 88200u);
    ASSERT_EQ(v1.left.size(), 88200u + 44100u);
    EXPECT_GT(peak(v1.left, 88200, 88200 + 500), 1e-4);   // the release rings into the tail
    EXPECT_LT(peak(v1.left, 88200 + 20000), 1e-6);        // and ends there
    EXPECT_NEAR(c1.left[88199 - 300], 0.1, 1e-6);
    EXPECT_EQ(peak(c1.left, 88200), 0.0);                 // the clip stops hard at the song's end
}

TEST(Render3Bounce, Cancellation) {
    std::stop_source before;
    before.request_stop();
    EXPECT_THROW(
        {
            try {
                Render3::bounce(phrase(), std::nullopt, 0, std::nullopt, {}, before.get_token());
            } catch (const Failure& e) {
                EXPECT_TRUE(e.isCancelled());
                throw;
            }
        },
        Failure);
    for (double at : {0.0, 0.3, 0.91}) {
        std::stop_source during;
        double last = -1;
        try {
            Render3::bounce(phrase(), std::nullopt, 0, std::nullopt,
                            [&](double p) {
                                last = p;
                                if (p >= at) during.request_stop();
                            },
                            during.get_token());
            ADD_FAILURE() << "finished despite a stop at " << at;
        } catch (const Failure& e) {
            EXPECT_TRUE(e.isCancelled()) << at;
        }
        EXPECT_LT(last, 1) << at;
    }
}

TEST(Render3Bounce, DeterministicAlsoOnTwoThreads) {
    const document::Opus o = phrase();
    const Bytes first = Render3::bounce(o, std::nullopt, 1).wav(44100, 16);
    const Bytes second = Render3::bounce(o, std::nullopt, 1).wav(44100, 16);
    EXPECT_EQ(first.view(), second.view());
    Bytes a, b;
    std::thread one([&] { a = Render3::bounce(o, std::nullopt, 1).wav(44100, 16); });
    std::thread two([&] { b = Render3::bounce(o, std::nullopt, 1).wav(44100, 16); });
    one.join();
    two.join();
    EXPECT_EQ(a.view(), first.view());
    EXPECT_EQ(b.view(), first.view());
}

// A band of six tracks (voices, a rig, drums, a clip and a ducked pad) over both returns, so that filling
// the tracks on threads is checked against every stage of the mix.
document::Opus band() {
    document::Opus o = phrase();
    auto parts = *o.parts;
    document::Part3 guitar = track("吉他", 1);
    guitar.rig = GuitarRig::crunch();
    guitar.sendA = 0.3;
    guitar.notes = std::vector<document::Tone3>{tone(52, 0, 1), tone(55, 1, 1), tone(59, 2, 2)};
    document::Part3 drums = track("鼓组", 3);
    drums.notes = std::vector<document::Tone3>{tone(0, 0, 0.5), tone(2, 1, 0.5), tone(1, 2, 0.5), tone(2, 3, 0.5)};
    document::Part3 tape = track("磁带");
    tape.clips = std::vector<document::Clip3>{clipOf(floatWavBytes(44100, {sine(88200, 220, 0.3f)}), 1, 4)};
    tape.sendB = 0.5;
    document::Part3 pad = track("铺底", 9);
    pad.notes = std::vector<document::Tone3>{tone(60, 0, 8), tone(64, 0, 8), tone(67, 0, 8)};
    pad.sidechain = drums.id;
    pad.ducking = 0.8;
    parts.insert(parts.end(), {guitar, drums, tape, pad});
    o.parts = parts;
    return o;
}

// The band with both returns sounding (the hall, and a convolution on B), automation, a sidechain and
// a master that compresses and limits: every stage that runs beside the others in a render.
document::Opus crowd() {
    document::Opus o = band();
    for (Hall& h : o.halls) h.enabled = true;
    std::vector<float> response(30'000);
    for (std::size_t i = 0; i < response.size(); ++i)
        response[i] = std::exp(-0.0003f * static_cast<float>(i)) * ((i * 7919) % 13 < 6 ? 0.4f : -0.4f);
    o.impulses[1] = floatWavBytes(44100, {response, response});
    auto parts = *o.parts;
    for (auto& p : parts) p.sendB = 0.3;
    parts[0].point("volume", {0, 0.2, "linear"});
    parts[0].point("volume", {6, 1.0, "smooth"});
    parts[0].point("pan", {0, -0.7, "linear"});
    parts[0].lowDB = 4;  // an equalizer without a rig
    parts[0].highDB = -3;
    for (auto& p : parts)
        if (p.name == "吉他") {
            p.midDB = 2;
            p.rigCues = std::vector<document::RigCue3>{{1.37, GuitarRig::nylon()}, {2.9, GuitarRig::crunch()}};
        }
    o.parts = parts;
    o.master.gainDB = 12;
    o.master.threshold = -20;
    o.master.ratio = 4;
    o.master.ceiling = -1;
    o.master.lowDB = 2;
    return o;
}

// The reference: one thread, the master run on the whole mix once it is made.
Bounce3 reference(const document::Opus& o, const std::optional<std::filesystem::path>& directory = std::nullopt) {
    return Render3::testing::bounce(o, 1, directory, false);
}

// The crowd played `times` over in a row: a mix long enough that its master measures the first stretches'
// peaks while later blocks are still being made.
document::Opus repeated(document::Opus o, int times) {
    const std::vector<document::Bar3> once = *o.bars;
    const double beats = static_cast<double>(once.size()) * 4;
    std::vector<document::Bar3> bars;
    for (int t = 0; t < times; ++t) bars.insert(bars.end(), once.begin(), once.end());
    o.bars = bars;
    auto parts = *o.parts;
    for (auto& p : parts) {
        std::vector<document::Tone3> notes;
        for (int t = 0; t < times; ++t)
            for (document::Tone3 n : *p.notes) {
                n.id = Uuid::make();
                n.start += beats * t;
                notes.push_back(n);
            }
        p.notes = notes;
    }
    o.parts = parts;
    return o;
}

// The crowd with two busy tracks that play their voices in groups: triads in sixteenths through a rig
// and ducked by the drums, and a roll on the kit.
document::Opus busy(document::Opus o) {
    auto parts = *o.parts;
    const auto drums = std::find_if(parts.begin(), parts.end(), [](const document::Part3& p) { return p.name == "鼓组"; });
    document::Part3 harp = track("琶音", 1);
    harp.rig = GuitarRig::crunch();
    harp.sendA = 0.4;
    harp.sendB = 0.2;
    harp.sidechain = drums->id;
    harp.ducking = 0.5;
    std::vector<document::Tone3> notes;
    for (int k = 0; k < 30; ++k)
        for (const int step : {0, 4, 7}) notes.push_back(tone(52 + step + k % 5, 0.25 * k, 0.4, 70 + k % 40));
    harp.notes = notes;
    document::Part3 roll = track("滚奏", 3);
    std::vector<document::Tone3> hits;
    for (int k = 0; k < 50; ++k) hits.push_back(tone(k % 7 == 0 ? 2 : k % 3 == 0 ? 5 : 1, 0.125 * k, 0.1, 60 + k % 60));
    roll.notes = hits;
    parts.insert(parts.end(), {harp, roll});
    o.parts = parts;
    return o;
}

TEST(Render3Bounce, BusyTracksPlayTheirVoicesInGroups) {
    Bank3 bank;
    std::int64_t budget = Attack3::budget;
    const document::Opus o = busy(crowd());
    const document::BeatClock3 clock(*o.bars);
    for (const document::Part3& p : *o.parts) {
        const Channel3 channel(p, clock, bank, true, budget, Render3::unlimited);
        EXPECT_EQ(channel.groups() > 1, p.name == "琶音" || p.name == "滚奏") << p.name;
    }
}

TEST(Render3Bounce, TheMixDoesNotDependOnHowManyThreadsRenderIt) {
    for (const document::Opus& o : {band(), crowd(), repeated(crowd(), 5), busy(crowd())}) {
        const Bounce3 alone = reference(o);
        ASSERT_GT(peak(alone.left), 0.01);
        // Six and ten threads put one and two halls on threads of their own.
        for (unsigned threads : {1u, 2u, 3u, 4u, 6u, 8u, 10u, 0u}) {
            const Bounce3 shared = Render3::testing::bounce(o, threads);
            EXPECT_EQ(shared.left, alone.left) << threads;
            EXPECT_EQ(shared.right, alone.right) << threads;
            EXPECT_EQ(shared.lufs, alone.lufs) << threads;
            EXPECT_EQ(shared.peakDB, alone.peakDB) << threads;
        }
    }
}

// The stems of every track, made in the mix's pass, by index into the stems asked for.
struct Stems {
    Bounce3 mix;
    std::vector<Bounce3> stems;
};
Stems withStems(const document::Opus& o, const std::vector<Uuid>& ids, unsigned threads,
                const std::optional<std::filesystem::path>& scratch) {
    Stems out;
    out.stems.resize(ids.size());
    std::vector<int> calls(ids.size(), 0);
    std::mutex lock;
    out.mix = Render3::testing::bounce(o, ids, threads, scratch, [&](const Render3::Stem& s) {
        const std::lock_guard hold(lock);
        ++calls.at(s.index);
        out.stems[s.index] = Bounce3{{s.left.begin(), s.left.end()}, {s.right.begin(), s.right.end()}, s.lufs, s.peakDB};
    });
    for (int c : calls) EXPECT_EQ(c, 1);
    return out;
}

std::vector<Uuid> idsOf(const document::Opus& o) {
    std::vector<Uuid> ids;
    for (const document::Part3& p : *o.parts) ids.push_back(p.id);
    return ids;
}

// The crowd with its sidechain key (the drums) and the guitar muted, and with the tape soloed: stems of
// tracks the mix builds only as a key, does not build at all, or does not let sound.
std::vector<document::Opus> stemProjects() {
    document::Opus muted = crowd();
    auto parts = *muted.parts;
    for (auto& p : parts)
        if (p.name == "鼓组" || p.name == "吉他") p.mute = true;
    muted.parts = parts;
    document::Opus soloed = crowd();
    parts = *soloed.parts;
    for (auto& p : parts)
        if (p.name == "磁带") p.solo = true;
    // A track that plays nothing still has a stem: its returns and master on silence.
    parts.push_back(track("空轨"));
    soloed.parts = parts;
    document::Opus hall = band();
    for (Hall& h : hall.halls) h.enabled = true;
    hall.master = crowd().master;
    return {band(), crowd(), muted, soloed, hall, busy(crowd())};
}

TEST(Render3Stems, EachStemEqualsTheTracksSoloRenderAndTheMixIsUnchanged) {
    TempFolder scratch;
    for (const document::Opus& o : stemProjects()) {
        const std::vector<Uuid> ids = idsOf(o);
        const Bounce3 mix = Render3::bounce(o);
        std::vector<Bounce3> solos;
        for (const Uuid& id : ids) solos.push_back(Render3::bounce(o, id));
        // Six and ten threads put the mix's halls on lanes of their own; the scratch folder keeps the
        // premasters in files.
        for (unsigned threads : {1u, 3u, 6u, 10u, 0u}) {
            const Stems made = withStems(o, ids, threads, threads == 6 ? std::nullopt : std::optional(scratch.path()));
            EXPECT_TRUE(made.mix == mix) << threads;
            ASSERT_EQ(made.stems.size(), solos.size());
            for (std::size_t k = 0; k < solos.size(); ++k) {
                EXPECT_TRUE(made.stems[k].left == solos[k].left) << (*o.parts)[k].name << " " << threads;
                EXPECT_TRUE(made.stems[k].right == solos[k].right) << (*o.parts)[k].name << " " << threads;
                EXPECT_EQ(made.stems[k].lufs, solos[k].lufs) << (*o.parts)[k].name << " " << threads;
                EXPECT_EQ(made.stems[k].peakDB, solos[k].peakDB) << (*o.parts)[k].name << " " << threads;
            }
        }
        EXPECT_TRUE(std::filesystem::is_empty(scratch.path())) << "the premasters leave no file";
    }
}

// A longer song's premasters in files: the render gives back what its masters are done with as it goes,
// and the sink gives back each stem as it reads it in order, as the export's file writer does; every
// stem still equals its track's solo render.
TEST(Render3Stems, PremastersGivenBackAsTheyAreReadStayExact) {
    document::Opus o = crowd();
    o.bars = std::vector<document::Bar3>(12, (*o.bars)[0]);
    auto parts = *o.parts;
    std::vector<document::Tone3> line;
    for (int k = 0; k < 90; ++k) line.push_back(tone(60 + k % 12, 0.5 * k, 0.4, 60 + k % 60));
    parts[0].notes = line;
    o.parts = parts;
    const std::vector<Uuid> ids = idsOf(o);
    TempFolder scratch;
    std::vector<Bounce3> made(ids.size());
    std::mutex lock;
    const Bounce3 mix = Render3::testing::bounce(o, ids, 4, scratch.path(), [&](const Render3::Stem& s) {
        Bounce3 copy{{}, {}, s.lufs, s.peakDB};
        constexpr std::size_t piece = 100'000;
        for (std::size_t from = 0; from < s.left.size(); from += piece) {
            const std::size_t to = std::min(s.left.size(), from + piece);
            copy.left.insert(copy.left.end(), s.left.begin() + from, s.left.begin() + to);
            copy.right.insert(copy.right.end(), s.right.begin() + from, s.right.begin() + to);
            s.release(to);
        }
        const std::lock_guard hold(lock);
        made[s.index] = std::move(copy);
    });
    ASSERT_GT(mix.left.size(), 1'000'000u) << "long enough to give back";
    EXPECT_TRUE(mix == Render3::bounce(o));
    for (std::size_t k = 0; k < ids.size(); ++k)
        EXPECT_TRUE(made[k] == Render3::bounce(o, ids[k])) << (*o.parts)[k].name;
    EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));
}

TEST(Render3Stems, ASubsetInAnyOrderAndRefusedLists) {
    const document::Opus o = crowd();
    const std::vector<Uuid> all = idsOf(o);
    const Stems made = withStems(o, {all[4], all[1]}, 4, std::nullopt);
    EXPECT_TRUE(made.stems[0].left == Render3::bounce(o, all[4]).left);
    EXPECT_TRUE(made.stems[1].left == Render3::bounce(o, all[1]).left);
    EXPECT_THROW(withStems(o, {all[1], all[1]}, 4, std::nullopt), Failure);
    EXPECT_EQ(messageOf([&] { withStems(o, {all[0], Uuid::make()}, 4, std::nullopt); }), "分轨不存在，或工程长度无效");
}

// A muted track and the key it ducks to count their attacks together, as the track's solo render does,
// though the mix builds only the key.
TEST(Render3Stems, AStemOverTheNoteBudgetFailsAsItsSoloRenderDoes) {
    document::Part3 key = rolls("竖琴一");
    key.mute = true;
    document::Part3 ducked = rolls("竖琴二");
    ducked.mute = true;
    ducked.sidechain = key.id;
    ducked.ducking = 0.5;
    document::Part3 third = track("笛");
    third.notes = std::vector<document::Tone3>{tone(72, 0, 1)};
    third.sidechain = key.id;
    third.ducking = 0.5;
    const document::Opus o = project({key, ducked, third}, 100, 120);
    EXPECT_EQ(messageOf([&] { Render3::bounce(o, ducked.id); }), "轮指和震奏展开后音符过多");
    EXPECT_EQ(messageOf([&] { withStems(o, {third.id, ducked.id}, 4, std::nullopt); }), "轮指和震奏展开后音符过多");
}

TEST(Render3Bounce, TheRemixPackageDoesNotDependOnHowManyThreadsRenderIt) {
    const document::Opus o = crowd();
    TempFolder alone;
    reference(o, alone.path());
    for (unsigned threads : {6u, 0u}) {
        TempFolder shared;
        Render3::testing::bounce(o, threads, shared.path());
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(alone.path())) {
            const auto name = entry.path().filename();
            EXPECT_TRUE(readAll(entry.path()) == readAll(shared.path() / name)) << name << " " << threads;  // not printed: too long
            ++files;
        }
        EXPECT_GE(files, 9u);  // six tracks, two returns, the premaster and the manifest
    }
}

// Under `taskset -c 0` or a container's CPU limit, threads beyond the allowed cores only take turns.
TEST(Render3Bounce, TheCrewIsSizedFromTheCoresTheProcessMayUse) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(RenderCrew::cores(), static_cast<unsigned>(CPU_COUNT(&all)));
    int first = 0;
    while (!CPU_ISSET(first, &all)) ++first;
    for (const int allowed : {1, 2}) {
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int c = first, n = 0; c < CPU_SETSIZE && n < allowed; ++c)
            if (CPU_ISSET(c, &all)) CPU_SET(c, &some), ++n;
        ASSERT_EQ(::sched_setaffinity(0, sizeof some, &some), 0);
        const unsigned expected = static_cast<unsigned>(CPU_COUNT(&some));
        EXPECT_EQ(RenderCrew::cores(), expected);
        EXPECT_EQ(RenderCrew(16).threads(), expected);
        EXPECT_EQ(RenderCrew(16, 5).threads(), 5u) << "a count the caller gives stands";
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
}

// Rounds of every width in quick succession: a thread that lags behind a round must never run a job of
// a later one, nor one twice, and a round ends only once each of its jobs has run.
TEST(RenderCrew, EveryJobOfEveryRoundRunsOnceWithinItsRound) {
    RenderCrew crew(64, 6);
    ASSERT_EQ(crew.threads(), 6u);
    std::vector<std::atomic<int>> runs(64);
    for (int round = 0; round < 20'000; ++round) {
        const std::size_t count = 1 + static_cast<std::size_t>(round * 7919) % 40;
        for (auto& r : runs) r.store(0);
        crew.run(count, [&](std::size_t i) { runs[i].fetch_add(1); });
        for (std::size_t i = 0; i < runs.size(); ++i)
            ASSERT_EQ(runs[i].load(), i < count ? 1 : 0) << "round " << round << ", job " << i << " of " << count;
    }
}

// Jobs that fan work out to their crew, several at once and in rounds after one another: each shared job
// runs once, on the crew's threads, before its caller goes on; the error of the lowest-numbered failing
// shared job passes to the caller, and through the round as its job's error.
TEST(RenderCrew, SharedJobsRunOnceOnTheCrewAndPassOnTheFirstError) {
    EXPECT_EQ(RenderCrew::current(), nullptr);
    for (const unsigned threads : {1u, 3u, 6u}) {
        RenderCrew crew(8, threads);
        for (int round = 0; round < 200; ++round) {
            const std::size_t callers = 1 + static_cast<std::size_t>(round) % 5;
            const std::size_t count = 1 + static_cast<std::size_t>(round * 31) % 9;
            std::vector<std::vector<std::atomic<int>>> runs(callers);
            for (auto& r : runs) r = std::vector<std::atomic<int>>(count);
            std::atomic<int> strangers{0};
            crew.run(callers, [&](std::size_t c) {
                ASSERT_EQ(RenderCrew::current(), &crew);
                crew.share(count, [&](std::size_t i) {
                    if (RenderCrew::current() != &crew) strangers.fetch_add(1);
                    runs[c][i].fetch_add(1);
                });
                for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(runs[c][i].load(), 1) << c << " " << i;
            });
            ASSERT_EQ(strangers.load(), 0) << threads << " threads, round " << round;
        }
        std::string message;
        try {
            crew.run(3, [&](std::size_t c) {
                crew.share(6, [&](std::size_t i) {
                    if (i >= 2) throw std::runtime_error("job " + std::to_string(c) + "." + std::to_string(i));
                });
            });
        } catch (const std::runtime_error& e) {
            message = e.what();
        }
        EXPECT_EQ(message, "job 0.2") << threads << " threads";
        EXPECT_EQ(RenderCrew::current(), nullptr);
    }
}

TEST(Render3Bounce, AFailingTrackFailsTheRenderWithTheFirstTracksError) {
    // 513 notes at once on a track: more voices than a channel holds.
    auto crowded = [](std::string name) {
        document::Part3 p = track(std::move(name));
        std::vector<document::Tone3> notes;
        for (int k = 0; k < 513; ++k) notes.push_back(tone(40 + k % 40, 1, 2));
        p.notes = notes;
        return p;
    };
    document::Opus o = band();
    auto parts = *o.parts;
    parts.insert(parts.begin() + 2, crowded("甲"));
    parts.push_back(crowded("乙"));
    o.parts = parts;
    for (unsigned threads : {1u, 4u, 0u}) {
        EXPECT_EQ(messageOf([&] { Render3::testing::bounce(o, threads); }), "「甲」同时发声音符过多") << threads;
    }
}

TEST(Render3Bounce, LoudnessAndPeakAgreeWithFfmpeg) {
    const Bounce3 b = Render3::bounce(phrase(), std::nullopt, 2);
    TempFolder folder;
    writeAll(folder.file("mix.wav"), b.wav(44100, 32).view());
    const ToolRun run = runTool({"ffmpeg", "-hide_banner", "-nostats", "-i", folder.file("mix.wav"), "-af",
                                 "ebur128=peak=true", "-f", "null", "-"});
    ASSERT_TRUE(run.started) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string summary = run.err.substr(run.err.rfind("Summary:"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(summary, m, std::regex(R"(I:\s+(-?[0-9.]+) LUFS)"))) << summary;
    const double lufs = std::stod(m[1]);
    ASSERT_TRUE(std::regex_search(summary, m, std::regex(R"(Peak:\s+(-?[0-9.]+) dBFS)"))) << summary;
    const double peakDB = std::stod(m[1]);
    EXPECT_GT(b.lufs, -40);
    EXPECT_NEAR(b.lufs, lufs, 0.1);
    EXPECT_NEAR(b.peakDB, peakDB, 0.1);
}

// ---- Single notes against FluidSynth on the soundfont the sample set comes from ----

namespace {

const char* const soundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

struct Voice {
    std::string what;
    std::int64_t instrument;
    int program;  // General MIDI programme; -1 for the percussion kit
    std::int64_t pitch;  // for the drums: the piece
    bool struck;
    PianoVoice piano = PianoVoice::concert;
    GuitarSource source = GuitarSource::electric;
    // FluidSynth layers two detuned samples for this preset where the set keeps one, so its peak lies
    // between them; ours is held to equal temperament instead.
    bool layered = false;
};

// A format-0 SMF at 480 ticks per beat and 120 BPM: one note from tick 0 for `beats` beats.
std::string smf(int program, int key, int beats) {
    std::string track;
    auto bytes = [&](std::initializer_list<int> b) {
        for (int v : b) track.push_back(static_cast<char>(v));
    };
    bytes({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500,000 µs per beat
    const int channel = program < 0 ? 9 : 0;
    if (program >= 0) bytes({0x00, 0xC0 | channel, program});
    bytes({0x00, 0x90 | channel, key, 100});
    const int ticks = 480 * beats;
    std::string delta;  // variable-length quantity
    for (int v = ticks, first = 1; first || v > 0; v >>= 7, first = 0)
        delta.insert(delta.begin(), static_cast<char>((v & 0x7F) | (first ? 0 : 0x80)));
    track += delta;
    bytes({0x80 | channel, key, 0});
    bytes({0x00, 0xFF, 0x2F, 0x00});
    std::string out = "MThd";
    out += std::string("\0\0\0\6\0\0\0\1\x01\xE0", 10);
    out += "MTrk";
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((track.size() >> s) & 0xFF));
    return out + track;
}

// FluidSynth's rendering, reverb and chorus off, as the mean of its two channels.
std::vector<float> fluidsynth(int program, int key, int beats) {
    TempFolder folder;
    writeAll(folder.file("note.mid"), smf(program, key, beats));
    mustRun({"fluidsynth", "-n", "-i", "-q", "-R", "0", "-C", "0", "-r", "44100", "-T", "wav", "-F",
             folder.file("raw.wav"), soundfont, folder.file("note.mid")});
    mustRun({"sox", folder.file("raw.wav"), "-e", "floating-point", "-b", "32", folder.file("f.wav")});
    const auto ch = readFloatWav(folder.file("f.wav"));
    if (ch.size() != 2) return {};
    std::vector<float> out(ch[0].size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = 0.5f * (ch[0][i] + ch[1][i]);
    return out;
}

// Ours: the note alone on a neutral master, no sends, centre pan, so the mix is the dry voice.
std::vector<float> ours(const Voice& v, int beats, std::int64_t bars) {
    document::Part3 p = track(v.what, v.instrument);
    p.piano = v.piano;
    p.rig.source = v.source;
    p.notes = std::vector<document::Tone3>{tone(v.pitch, 0, beats, 100)};
    return Render3::bounce(project({p}, bars)).left;
}

double rmsDB(std::span<const float> s, double from, double to) {
    const auto a = static_cast<std::size_t>(from * 44100);
    const auto b = std::min(s.size(), static_cast<std::size_t>(to * 44100));
    double e = 0;
    for (std::size_t i = a; i < b; ++i) e += double(s[i]) * s[i];
    return 10 * std::log10(std::max(e / double(std::max<std::size_t>(b - a, 1)), 1e-20));
}

std::size_t onset(std::span<const float> s) {
    const double threshold = 0.1 * peak(s);
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::fabs(s[i]) >= threshold) return i;
    return s.size();
}

// The strongest frequency within a semitone of `near`, from a Hann-windowed, zero-padded FFT of 0.6 s
// starting 0.15 s after the onset, refined by parabolic interpolation on the log magnitude.
double pitchNear(std::span<const float> s, double near) {
    constexpr std::size_t size = 1 << 18;
    const std::size_t from = onset(s) + 6615;
    const std::size_t length = 26460;
    std::vector<float> in(size, 0.0f);
    for (std::size_t i = 0; i < length && from + i < s.size(); ++i)
        in[i] = s[from + i] * static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * double(i) / double(length - 1)));
    std::vector<fftwf_complex> out(size / 2 + 1);
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(static_cast<int>(size), in.data(), out.data(), FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    auto mag = [&](std::size_t k) { return std::log(std::hypot(out[k][0], out[k][1]) + 1e-20); };
    const double bin = 44100.0 / size;
    const auto lo = static_cast<std::size_t>(near * std::pow(2, -1 / 12.0) / bin);
    const auto hi = static_cast<std::size_t>(near * std::pow(2, 1 / 12.0) / bin);
    std::size_t best = lo;
    for (std::size_t k = lo; k <= hi; ++k)
        if (mag(k) > mag(best)) best = k;
    const double a = mag(best - 1), b = mag(best), c = mag(best + 1);
    return (double(best) + 0.5 * (a - c) / (a - 2 * b + c)) * bin;
}

std::vector<Voice> voices() {
    std::vector<Voice> v;
    for (PianoVoice piano : allPianoVoices)
        v.push_back({"钢琴 " + std::string(raw(piano)), 0, gm::program(piano), 60, true, piano,
                     GuitarSource::electric, piano == PianoVoice::fm});
    const std::pair<GuitarSource, int> guitars[] = {
        {GuitarSource::electric, 27}, {GuitarSource::muted, 28}, {GuitarSource::steel, 25}, {GuitarSource::nylon, 24}};
    for (auto [source, program] : guitars)
        v.push_back({"吉他 " + std::string(raw(source)), 1, program, 52, true, PianoVoice::concert, source});
    v.push_back({"贝斯", 2, 33, 40, true});
    v.push_back({"竖琴", 6, 46, 60, true});
    v.push_back({"小提琴", 9, 40, 67, false});
    v.push_back({"大提琴", 11, 42, 48, false});
    v.push_back({"长笛", 13, 73, 72, false});
    v.push_back({"单簧管", 15, 71, 62, false});
    v.push_back({"小号", 18, 56, 67, false});
    v.push_back({"长号", 19, 57, 53, false});
    v.push_back({"管风琴", 5, 19, 60, false});
    v.push_back({"琵琶", 80, 107, 64, true});
    v.push_back({"曲笛", 93, 73, 72, false});
    v.push_back({"底鼓", 3, -1, 0, true});
    v.push_back({"军鼓", 3, -1, 1, true});
    v.push_back({"闭镲", 3, -1, 2, true});
    return v;
}

}  // namespace

TEST(Render3AgainstFluidsynth, SingleNotes) {
    struct Result {
        std::string what;
        double levelDifference;
    };
    std::vector<Result> levels;
    for (const Voice& v : voices()) {
        SCOPED_TRACE(v.what);
        const bool drum = v.instrument == 3;
        const int key = drum ? static_cast<int>(drums[static_cast<std::size_t>(v.pitch)]) : static_cast<int>(v.pitch);
        const std::vector<float> a = ours(v, 4, 2);
        const std::vector<float> f = fluidsynth(v.program, key, 4);
        ASSERT_GT(f.size(), 44100u);
        const double pa = peak(a), pf = peak(f);
        EXPECT_GT(pa, 1e-3);
        EXPECT_LT(pa, 1.0);
        EXPECT_GT(pf, 1e-3);

        if (v.struck) {
            const double ms = (double(onset(a)) - double(onset(f))) / 44.1;
            EXPECT_LT(std::fabs(ms), 5) << "onset " << onset(a) << " against " << onset(f);
            EXPECT_LT(rmsDB(a, 1.5, 1.9), rmsDB(a, 0.05, 0.3) - 3) << "a struck note decays";
        } else {
            EXPECT_NEAR(rmsDB(a, 1.4, 1.9), rmsDB(a, 0.4, 0.9), 6) << "a sustained note holds";
        }

        Note note;
        note.t = v.instrument;
        note.n = v.pitch;
        note.v = 100;
        const auto synth = SampleVoice::make(note, std::vector<double>{0.75, 0.5, 0.5, 0.15}, 0, v.source, v.piano);
        ASSERT_TRUE(synth.has_value());
        if (!drum && synth->vibrato == 0) {
            const double f0 = 440 * std::pow(2, (double(v.pitch) - 69) / 12);
            const double reference = v.layered ? f0 : pitchNear(f, f0);
            const double cents = 1200 * std::log2(pitchNear(a, f0) / reference);
            EXPECT_LT(std::fabs(cents), v.layered ? 10 : 5) << "ours " << pitchNear(a, f0) << " Hz, against " << reference;
        }
        levels.push_back({v.what, rmsDB(a, 0, 1) - rmsDB(f, 0, 1)});
    }
    double offset = 0;
    for (const Result& r : levels) offset += r.levelDifference / double(levels.size());
    for (const Result& r : levels) EXPECT_NEAR(r.levelDifference, offset, 10) << r.what;
}

TEST(Render3AgainstFluidsynth, HeldOrganIsSteadyThroughItsLoop) {
    const Voice organ{"管风琴", 5, 19, 60, false};
    const std::vector<float> a = ours(organ, 16, 5);  // 8 s held in a 10 s project
    const std::vector<float> f = fluidsynth(19, 60, 16);
    ASSERT_GE(a.size(), 441000u);
    ASSERT_GE(f.size(), 352800u);
    // The recorded organ swells a little on its own; FluidSynth shows the same short-time level, window by
    // window, and nothing drops out.
    std::vector<double> ourWindows, theirWindows;
    for (double t = 0.5; t + 0.05 <= 7.5; t += 0.05) {
        ourWindows.push_back(rmsDB(a, t, t + 0.05));
        theirWindows.push_back(rmsDB(f, t, t + 0.05));
    }
    double offset = 0;
    for (std::size_t k = 0; k < ourWindows.size(); ++k) offset += (ourWindows[k] - theirWindows[k]) / double(ourWindows.size());
    std::vector<double> sorted = ourWindows;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    for (std::size_t k = 0; k < ourWindows.size(); ++k) {
        EXPECT_NEAR(ourWindows[k] - theirWindows[k], offset, 1.5) << 0.5 + 0.05 * double(k) << " s";
        EXPECT_GT(ourWindows[k], median - 6) << 0.5 + 0.05 * double(k) << " s";
    }

    // A click at the loop point would be a jump far beyond the note's own steepest slopes.
    std::vector<double> steps;
    for (std::size_t i = 22050; i + 1 < 330750; ++i) steps.push_back(std::fabs(double(a[i + 1]) - a[i]));
    std::vector<double> order = steps;
    std::nth_element(order.begin(), order.begin() + long(order.size() * 999 / 1000), order.end());
    const double typical = order[order.size() * 999 / 1000];
    EXPECT_LT(*std::max_element(steps.begin(), steps.end()), 2 * typical);
}
