/*
 * Runs the live audio engine against PipeWire sinks and checks its sound, its state changes and
 * its clock. The mixer's frame counter is the time base throughout: notes are scheduled relative
 * to it, and whether it advances shows if anything is pulling audio. One test schedules the same
 * notes in the live mixer and in a private one, then compares pitch and level of the two WAV
 * files. The others remove the device or switch it, and watch the counter and the state.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cmath>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "AppAudioTests.h"
#include "TestNode.h"
#include "Tools.h"
#include "core/Json.h"
#include "core/Song.h"
#include "devices/AudioPort3.h"
#include "engine/Audio.h"
#include "engine/Bounce3.h"
#include "platform/defaults/Folders.h"

namespace quillmar::engine {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::spin;
using pipewiretest::Recording;
using pipewiretest::statValue;
using pipewiretest::TestNode;
using quillmar::testing::runTool;

// Function-local static, so the reference stays valid for every Audio and Mixer built from it.
const Ensemble& noSamples() {
    static const Ensemble none;
    return none;
}

// A song without reverb, so what is heard is the voices alone.
Song dry() {
    Song song;
    song.reverb.enabled = false;
    song.reverbAutomation = false;
    return song;
}

// The notes both mixers play, from frame `base`: a recorded 440 Hz sine on the voice track for 2.5 s,
// then from 3 s four tone voices of pitch 69, a quarter second apart.
void schedule(Mixer& mixer, std::int64_t base) {
    Song song = dry();
    mixer.setRoom(song, 0, 0, false);
    // 110,250 frames are the 2.5 s of the take at 44.1 kHz.
    auto take = std::make_shared<std::vector<float>>(110'250);
    for (std::size_t i = 0; i < take->size(); ++i) (*take)[i] = float(0.5 * std::sin(2 * std::numbers::pi * 440 * double(i) / 44100));
    Note voice;
    voice.t = 4;
    voice.n = 0;
    mixer.add(voice, base, 110'250, song, take, 1.0f);
    for (int k = 0; k < 4; ++k) {
        Note tone;
        tone.t = 0;
        tone.n = 69;
        // 132,300 frames are 3 s and 11,025 are a quarter second, so the tones start at 3, 3.25,
        // 3.5 and 3.75 s and the last one's length runs out at 4 s after `base`.
        mixer.add(tone, base + 132'300 + k * 11'025, 11'025, song, nullptr, 1.0f);
    }
}

struct Measure {
    double frequency = 0, rms = 0;
};

// One channel of a WAV from its first sound on: `from` seconds in, `length` seconds long.
Measure measure(const std::string& wav, double from, double length) {
    // The silence effect drops everything before the first sound above 1 %, so `from` counts from
    // the first note in both files. Without it the live file would be offset by however long the
    // recorder ran before the notes began.
    auto stat = runTool({"sox", wav, "-n", "remix", "1", "silence", "1", "0.0005", "1%", "trim", std::to_string(from),
                         std::to_string(length), "stat"});
    // A function that returns a value cannot use ASSERT, so a failed run is recorded here and the
    // figures missing from its output become 0, which the caller's comparisons then reject.
    EXPECT_EQ(stat.status, 0) << stat.output();
    return {pipewiretest::pitchOf(wav, {"remix", "1", "silence", "1", "0.0005", "1%", "trim", std::to_string(from),
                                        std::to_string(length)}),
            statValue(stat.output(), "RMS     amplitude").value_or(0)};
}

double decibels(double a, double b) { return 20 * std::log10(a / b); }

TEST(LiveOutput, SoundsOnTheTestSinkAsTheOfflineMixerRendersIt) {
    application();
    Audio audio([](platform::OutputStream& s) { devices::AudioPort3::route(s, "quillmar-test-sink"); },
                platform::audioSystem(), noSamples());
    std::vector<bool> changes;
    audio.onOutputChanged = [&](bool lost) { changes.push_back(lost); };
    audio.start();
    ASSERT_TRUE(spin([&] { return audio.state() == Audio::State::online; }, 20'000ms))
        << "state " << int(audio.state()) << ", reports " << changes.size();
    // Coming online is reported exactly once, with `lost` false.
    EXPECT_EQ(changes, std::vector<bool>{false});

    platform::TemporaryFolder folder("quillmar-live");
    const auto live = (folder.path() / "live.wav").string();
    const auto offline = (folder.path() / "offline.wav").string();
    {
        Recording record("quillmar-test-sink", live);
        ASSERT_TRUE(record.hears()) << "the recorder never linked";
        // A lead of 4410 frames, a tenth of a second, keeps the first note from being scheduled at
        // a frame the running mixer has already passed.
        const auto base = audio.mix().counter() + 4410;
        schedule(audio.mix(), base);

        // While it plays, the studio's stream runs at its own 44.1 kHz.
        auto dump = runTool({"pw-dump"});
        ASSERT_EQ(dump.status, 0) << dump.err;
        auto graph = json::parse(dump.out);
        bool found = false;
        for (const auto& object : graph.items()) {
            const auto* type = object.find("type");
            if (!type || type->string() != "PipeWire:Interface:Node") continue;
            const auto* info = object.find("info");
            const auto* props = info ? info->find("props") : nullptr;
            const auto* name = props ? props->find("node.name") : nullptr;
            // The dump holds every node of the graph, so nodes without a name or with another one
            // are skipped; `found` catches the case where none matched and the checks below never
            // ran.
            if (!name || name->string() != "Quillmar") continue;
            const auto* params = info->find("params");
            const auto* format = params ? params->find("Format") : nullptr;
            ASSERT_TRUE(format && !format->items().empty());
            const auto* rate = format->items()[0].find("rate");
            ASSERT_NE(rate, nullptr);
            EXPECT_EQ(rate->integer(), 44100);
            const auto* kind = format->items()[0].find("format");
            ASSERT_NE(kind, nullptr);
            EXPECT_EQ(kind->string(), "F32P");
            found = true;
        }
        EXPECT_TRUE(found) << "no stream named Quillmar in pw-dump";

        // By the mixer's clock, past the last tone voice; then the recorder catches up with the sink.
        ASSERT_TRUE(spin([&] { return audio.mix().counter() >= base + 44100 * 47 / 10; }, 60'000ms))
            << "the output's clock stands still";
        ASSERT_TRUE(record.takes(0.3)) << "the end reaches the recording";
        record.stop(SIGINT);
    }
    EXPECT_EQ(audio.state(), Audio::State::online);
    audio.shutdown();

    // The same notes through a private mixer, block by block as the callback pulls them.
    Mixer mixer(noSamples());
    // The same 4410 frame lead as in the live run, here as an absolute frame because this mixer
    // has not yet been filled.
    schedule(mixer, 4410);
    Bounce3 mix;
    mix.left.resize(44100 * 5);
    mix.right.resize(mix.left.size());
    // 220,500 frames do not divide evenly by 512: after 430 full blocks a last one of 340 frames
    // remains, hence the minimum.
    for (std::size_t at = 0; at < mix.left.size(); at += 512) {
        const std::size_t n = std::min<std::size_t>(512, mix.left.size() - at);
        mixer.fill(std::span<float>(mix.left).subspan(at, n), std::span<float>(mix.right).subspan(at, n));
    }
    Bytes wav = mix.wav(44100, 32);
    std::ofstream(offline, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));

    struct Segment {
        const char* name;
        double from, length;
    };
    // Both windows lie inside steady sound: 0.3 to 1.8 s within the 2.5 s take, and 3.02 to 3.92 s
    // within the tones that span 3 to 4 s.
    for (auto s : {Segment{"voice take", 0.3, 1.5}, Segment{"tone voices", 3.02, 0.9}}) {
        SCOPED_TRACE(s.name);
        auto heard = measure(live, s.from, s.length);
        auto rendered = measure(offline, s.from, s.length);
        EXPECT_NEAR(heard.frequency, 440, 1);
        EXPECT_NEAR(rendered.frequency, 440, 1);
        EXPECT_NEAR(heard.frequency, rendered.frequency, 1);
        // Must hold before the decibel comparison, which divides by this value and would mean
        // nothing if the offline render were silent as well.
        ASSERT_GT(rendered.rms, 0.01);
        EXPECT_NEAR(decibels(heard.rms, rendered.rms), 0, 0.5) << heard.rms << " vs " << rendered.rms;
    }
}

TEST(LiveOutput, AVanishedDeviceHandsTheClockToTheSilentClock) {
    application();
    TestNode device("quillmar-test-stall-sink");
    Audio audio([&](platform::OutputStream& s) { devices::AudioPort3::route(s, device.name()); },
                platform::audioSystem(), noSamples());
    std::vector<bool> changes;
    audio.onOutputChanged = [&](bool lost) { changes.push_back(lost); };
    audio.start();
    ASSERT_TRUE(spin([&] { return audio.state() == Audio::State::online; }, 20'000ms));
    // Past the first heartbeat with the stream calling back.
    spin({}, 900ms);
    ASSERT_EQ(audio.state(), Audio::State::online);

    device.destroy();
    ASSERT_TRUE(spin([&] { return audio.state() == Audio::State::silent; }, 20'000ms));
    auto atSwitch = audio.mix().counter();
    // 441 * 20 frames are 0.2 s of mixer time, counted from the switch so that frames played on
    // the device don't satisfy it.
    EXPECT_TRUE(spin([&] { return audio.mix().counter() > atSwitch + 441 * 20; }, 20'000ms))
        << "time goes on without the device";
    // The first entry is the stream coming up, the second the loss of the device; a repeated
    // report would fail the comparison too.
    EXPECT_EQ(changes, (std::vector<bool>{false, true}));
}


// Routing connects the stream to check which device it reaches; until `start` that stream plays nothing
// and the clock stands still, and a switch to another device stops playback until the next `start`.
TEST(LiveOutput, PlaysNothingBeforeStartOrAfterASwitch) {
    application();
    TestNode second("quillmar-test-idle-sink");
    // The name is captured by value, because the returned function can be called after the
    // argument is gone.
    auto routeTo = [](const std::string& name) {
        return [name](platform::OutputStream& s) { devices::AudioPort3::route(s, name); };
    };
    Audio audio(routeTo("quillmar-test-sink"), platform::audioSystem(), noSamples());
    // A full second of waiting gives a stream that wrongly ran the time to move the counter off
    // zero.
    spin({}, 1000ms);
    EXPECT_EQ(audio.mix().counter(), 0);
    EXPECT_EQ(audio.state(), Audio::State::idle);

    audio.start();
    ASSERT_TRUE(spin([&] { return audio.state() == Audio::State::online; }, 20'000ms));
    auto running = audio.mix().counter();
    EXPECT_TRUE(spin([&] { return audio.mix().counter() > running + 441 * 10; }, 20'000ms)) << "the clock runs";

    audio.chooseOutput(second.name(), routeTo(second.name()));
    spin({}, 1000ms);  // the new stream is routed and linked meanwhile
    // Read only after the switch has settled, so frames mixed before it are already counted and
    // any later change means that the new stream is playing.
    auto stopped = audio.mix().counter();
    spin({}, 300ms);
    EXPECT_EQ(audio.mix().counter(), stopped);

    audio.start();
    ASSERT_TRUE(spin([&] { return audio.state() == Audio::State::online; }, 20'000ms));
    // Measured from the frame where the clock stopped; 4410 frames further on is a tenth of a
    // second of playback.
    EXPECT_TRUE(spin([&] { return audio.mix().counter() > stopped + 441 * 10; }, 20'000ms)) << "the clock runs again";
}

}  // namespace
}  // namespace quillmar::engine
