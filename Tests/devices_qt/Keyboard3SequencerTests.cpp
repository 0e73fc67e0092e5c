/*
 * Runs the keyboard against the real ALSA sequencer instead of a scripted one. The test acts as a
 * second sequencer client, is listed and connected as a source, and sends one note to prove the
 * route. Then aplaymidi plays a small file into the recorder's input port, and the merged take is
 * compared with that file. Everything runs in real time, so waits have a limit and beats are
 * compared with a tolerance.
 */
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <QCoreApplication>
#include <QTest>

#include <cmath>
#include <filesystem>
#include <stdexcept>

#include "devices/Keyboard3.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/midi/linux/SystemMIDI3.h"
#include "support/Tools.h"
#include "support/Patience.h"

namespace quillmar::testing {
namespace {

// The sequencer side of the test: a client of its own with one readable port, as a keyboard has.
class SequencerKeys {
public:
    SequencerKeys() {
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) throw std::runtime_error("no client");
        snd_seq_set_client_name(seq_, "Quillmar Test Piano");
        // SUBS_READ lets other clients subscribe to this port, which the recorder must do to
        // receive from it.
        port_ = snd_seq_create_simple_port(seq_, "Quillmar Test Piano Out",
                                           SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port_ < 0) throw std::runtime_error("no port");
    }
    ~SequencerKeys() { snd_seq_close(seq_); }

    // Client in the upper bits, port in the low eight: client 128, port 0 gives 32768. It has to
    // match the ids in Keyboard3::ports(), as the test looks itself up by this value.
    std::uint32_t id() const { return std::uint32_t(snd_seq_client_id(seq_)) << 8 | std::uint32_t(port_); }
    void removePort() { snd_seq_delete_simple_port(seq_, port_); }
    void noteOn(int note, int velocity) {
        snd_seq_event_t e{};
        snd_seq_ev_set_noteon(&e, 0, note, velocity);
        snd_seq_ev_set_source(&e, port_);
        // Addressed to the port's subscribers, so the note arrives only once the keyboard has
        // connected. Direct delivery bypasses the queues, and output_direct needs no later drain.
        snd_seq_ev_set_subs(&e);
        snd_seq_ev_set_direct(&e);
        snd_seq_event_output_direct(seq_, &e);
    }
    // "client:port" of the recorder's input port.
    std::string inputPort(std::uint32_t client) {
        snd_seq_port_info_t* info = nullptr;
        snd_seq_port_info_alloca(&info);
        snd_seq_port_info_set_client(info, int(client));
        // The query returns the port after the one given, so -1 makes it begin with the first.
        snd_seq_port_info_set_port(info, -1);
        while (snd_seq_query_next_port(seq_, info) >= 0)
            if (std::string(snd_seq_port_info_get_name(info)) == "Velun Studio In")
                return std::to_string(client) + ":" + std::to_string(snd_seq_port_info_get_port(info));
        return {};
    }

private:
    snd_seq_t* seq_ = nullptr;
    int port_ = -1;
};

TEST(Keyboard3Sequencer, RecordsWhatTheSequencerPlays) {
    if (!std::filesystem::exists("/dev/snd/seq")) GTEST_SKIP() << "no ALSA sequencer: /dev/snd/seq is missing";
    auto silent = std::make_shared<platform::FakeAudio>();
    // Without an output no sound is played. The system is installed before the keyboard is made
    // and restored only after the block has destroyed it.
    silent->setAvailable(false);
    auto previous = platform::installAudioSystem(silent);
    {
        SequencerKeys keys;
        devices::Keyboard3 keyboard;
        keyboard.setMonitor(false);
        int disconnects = 0;
        keyboard.onDisconnect = [&] { ++disconnects; };
        keyboard.scan();
        auto listed = [&] {
            for (const auto& p : keyboard.ports())
                if (p.id == keys.id()) return !p.hardware;
            return false;
        };
        ASSERT_TRUE(QTest::qWaitFor(listed, quillmar::testing::patience));

        document::Part3 part;
        part.id = Uuid::make();
        keyboard.connect(keys.id(), part, 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return keyboard.connected(); }, quillmar::testing::patience)) << keyboard.label();
        keys.noteOn(60, 100);
        EXPECT_TRUE(QTest::qWaitFor([&] { return keyboard.label() == "C4  ·  力度 100  ·  CH 1"; }, quillmar::testing::patience));

        // A file made by csvmidi, played into our input port by aplaymidi: two notes a beat long two
        // beats apart at 120 BPM, the pedal down for the first beat and a bend of +1 half a beat in.
        TempFolder folder;
        const auto file = folder.file("take.mid");
        ASSERT_TRUE(runToolOrFail({"csvmidi", std::string(QUILLMAR_SOURCE) + "/Tests/devices_qt/take.csv", file}));
        const auto target = keys.inputPort(platform::SystemMIDI3::shared().client());
        ASSERT_FALSE(target.empty());
        document::Bar3 bar;
        bar.bpm = 120;
        bar.endBPM = 120;
        document::Part3 merged;
        keyboard.begin(document::BeatClock3(std::vector<document::Bar3>(4, bar)), 0, 100,
                       [&](document::Part3 p) { merged = std::move(p); });
        ASSERT_TRUE(runToolOrFail({"aplaymidi", "-p", target, file}));
        // Runs the event loop a little longer, so that messages still queued reach the take before
        // stop() closes it.
        QTest::qWait(200);
        keyboard.stop();

        ASSERT_EQ(merged.notes->size(), 2u);
        const auto& first = (*merged.notes)[0];
        const auto& second = (*merged.notes)[1];
        // At 120 BPM a beat lasts 0.5 s, so this allows 50 ms.
        constexpr double jitter = 0.1;  // beats
        EXPECT_EQ(first.pitch, 60);
        EXPECT_EQ(second.pitch, 64);
        EXPECT_EQ(second.velocity, 90);
        // Only distances are compared, because the time between begin() and the first note depends
        // on how fast aplaymidi starts.
        EXPECT_NEAR(second.start - first.start, 2, jitter);
        EXPECT_NEAR(first.duration, 1, jitter);
        EXPECT_NEAR(second.duration, 0.5, jitter);
        const auto& sustain = merged.curves->at("sustain");
        ASSERT_GE(sustain.size(), 3u);
        // Point 0 is the value the lane opens with at the start of the take, so the pedal press is
        // point 1 and its release point 2. The pitch lane below is built the same way.
        EXPECT_EQ(sustain[1].value, 1);
        EXPECT_NEAR(sustain[1].beat, first.start, jitter);
        EXPECT_EQ(sustain[2].value, 0);
        EXPECT_NEAR(sustain[2].beat - sustain[1].beat, 1, jitter);
        const auto& pitch = merged.curves->at("pitch");
        ASSERT_EQ(pitch.size(), 2u);
        EXPECT_EQ(pitch[1].value, 1);
        EXPECT_NEAR(pitch[1].beat - first.start, 0.5, jitter);

        // Only the port goes; the client stays open. That alone has to end the connection.
        keys.removePort();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !keyboard.connected(); }, quillmar::testing::patience));
        EXPECT_EQ(keyboard.label(), "MIDI 设备已断开，请重新连接");
        EXPECT_EQ(disconnects, 1);
        keyboard.shutdown();
    }
    platform::installAudioSystem(previous);
}

}  // namespace
}  // namespace quillmar::testing
