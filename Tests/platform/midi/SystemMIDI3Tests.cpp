/*
 * Tests the ALSA MIDI client in both situations a machine can be in. Without a sequencer device,
 * listing and opening must fail with a worded message and try the device again on each listing.
 * With one, a test client plays the keyboard: it is listed, opened by id, sends events that arrive
 * through a callback into a locked inbox, and then removes its port, which must be announced. The
 * message texts are checked on any machine, through the same helper the failure test uses.
 */
#include <gtest/gtest.h>

#include <alsa/asoundlib.h>

#include <array>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Failure.h"
#include "core/HostTime.h"
#include "platform/midi/linux/SystemMIDI3.h"

namespace quillmar::platform {
namespace {

// Splits the two groups of tests: the failure test skips when the device node exists, the
// real-sequencer test when it does not.
bool sequencerExists() { return std::filesystem::exists("/dev/snd/seq"); }

// "MIDI 连接失败（" + the reason in words + "）", never the bare error number.
bool clientFailure(const std::string& message) {
    const std::string head = "MIDI 连接失败（", tail = "）";
    // Sizes are in bytes, and a Chinese character takes three in UTF-8, so a reason of one such
    // character passes while an empty one is refused. The check comes first because the
    // subtractions below would wrap around on a message shorter than head and tail together.
    if (message.size() <= head.size() + tail.size() + 1) return false;
    if (message.compare(0, head.size(), head) != 0) return false;
    if (message.compare(message.size() - tail.size(), tail.size(), tail) != 0) return false;
    const std::string reason = message.substr(head.size(), message.size() - head.size() - tail.size());
    return reason.find_first_of("0123456789") == std::string::npos;
}

// ALSA reports every failed attempt to open the sequencer device through its error handler.
std::atomic<int> deviceOpenAttempts{0};
// The signature is the one ALSA requires of an error handler. Only reports from the function that
// opens the device count; the null check comes first because a `string_view` cannot be built from
// a null pointer.
void countDeviceOpens(const char*, int, const char* function, int, const char*, ...) {
    if (function && std::string_view(function) == "snd_seq_hw_open") ++deviceOpenAttempts;
}

TEST(MIDIFailure, SaysWhatFailedInWords) {
    // The codes are negative errno values, as ALSA returns them. 0 is no error, yet it must still
    // give a complete sentence.
    const std::pair<int, std::string> cases[] = {
        {-ENOENT, "MIDI 连接失败（找不到 MIDI 音序器）"},
        {-EACCES, "MIDI 连接失败（无权使用 MIDI 音序器）"},
        {-EPERM, "MIDI 连接失败（无权使用 MIDI 音序器）"},
        {-ENODEV, "MIDI 连接失败（MIDI 音序器不可用）"},
        {-EBUSY, "MIDI 连接失败（MIDI 设备正忙）"},
        {-EINVAL, "MIDI 连接失败（MIDI 端口无效）"},
        {-ENOMEM, "MIDI 连接失败（MIDI 资源不足）"},
        {-EMFILE, "MIDI 连接失败（打开的文件过多）"},
        {-EAGAIN, "MIDI 连接失败（MIDI 音序器暂时无响应）"},
        // A code without words of its own still says so in words.
        {-9999, "MIDI 连接失败（未知错误）"},
        {0, "MIDI 连接失败（未知错误）"},
    };
    for (const auto& [code, message] : cases) {
        EXPECT_EQ(midiFailureText(code), message) << code;
        EXPECT_TRUE(clientFailure(midiFailureText(code))) << code;
    }
}

TEST(SystemMIDI3, WithoutSequencerEveryListingFailsAndTriesAgain) {
    if (sequencerExists()) GTEST_SKIP() << "the ALSA sequencer exists: /dev/snd/seq is present";
    snd_lib_error_set_handler(&countDeviceOpens);
    // Two rounds, because a client that kept its first failure would pass the first and report no
    // new open attempt in the second.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int before = deviceOpenAttempts.load();
        try {
            SystemMIDI3::shared().sources();
            FAIL() << "listing succeeded without a sequencer";
        } catch (const OpusError& e) {
            EXPECT_TRUE(clientFailure(e.message())) << e.message();
        }
        EXPECT_GT(deviceOpenAttempts.load(), before) << "the failed client is not remembered: each listing tries";
        EXPECT_EQ(SystemMIDI3::shared().client(), 0u);
    }
    // Null puts ALSA's own error handler back, so later failures are not counted here.
    snd_lib_error_set_handler(nullptr);
    // Opening goes through the same client and fails the same way.
    try {
        // 0x8000 is client 128, port 0, in the packing `TestSource::id` uses.
        SystemMIDI3::shared().open(0x8000, [](std::uint64_t, int, int, int, int) {});
        FAIL() << "opening succeeded without a sequencer";
    } catch (const OpusError& e) {
        EXPECT_TRUE(clientFailure(e.message())) << e.message();
    }
}

// A client of the test's own with one readable port, standing in for a keyboard.
class TestSource {
public:
    // The read and subscribe-read capabilities together let another client connect to this port
    // and receive what it sends.
    TestSource() {
        if (snd_seq_open(&seq_, "default", SND_SEQ_OPEN_DUPLEX, 0) < 0) throw std::runtime_error("no client");
        snd_seq_set_client_name(seq_, "Quillmar Test Keys");
        port_ = snd_seq_create_simple_port(seq_, "Quillmar Test Keys Out",
                                           SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                           SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
        if (port_ < 0) throw std::runtime_error("no port");
    }
    ~TestSource() { snd_seq_close(seq_); }

    // The client number goes above the low eight bits, which hold the port: client 128 with port 1
    // gives 0x8001.
    std::uint32_t id() const { return static_cast<std::uint32_t>(snd_seq_client_id(seq_)) << 8 | std::uint32_t(port_); }
    void removePort() { snd_seq_delete_simple_port(seq_, port_); }
    // Takes a copy because the macros write the addressing into the event. It goes to whoever is
    // subscribed to the port, without a queue, and is written at once, so no drain call is needed.
    void send(snd_seq_event_t event) {
        snd_seq_ev_set_source(&event, port_);
        snd_seq_ev_set_subs(&event);
        snd_seq_ev_set_direct(&event);
        snd_seq_event_output_direct(seq_, &event);
    }

private:
    snd_seq_t* seq_ = nullptr;
    int port_ = -1;
};

// Filled by callbacks that may run on another thread and read by the test, so both `messages` and
// `changes` are touched only under `lock`. The waits answer false after three seconds instead of
// hanging.
struct Inbox {
    std::mutex lock;
    std::condition_variable arrived;
    std::vector<std::array<std::int64_t, 5>> messages;
    int changes = 0;

    bool waitFor(std::size_t count) {
        std::unique_lock guard(lock);
        return arrived.wait_for(guard, std::chrono::seconds(3), [&] { return messages.size() >= count; });
    }
    bool waitForChange(int count) {
        std::unique_lock guard(lock);
        return arrived.wait_for(guard, std::chrono::seconds(3), [&] { return changes >= count; });
    }
};

TEST(SystemMIDI3, RealSequencerListsConnectsAndAnnounces) {
    if (!sequencerExists()) GTEST_SKIP() << "no ALSA sequencer: /dev/snd/seq is missing";
    TestSource keys;
    auto& midi = SystemMIDI3::shared();
    const auto first = midi.sources();
    const auto second = midi.sources();
    auto find = [&](const std::vector<Port3>& ports) -> std::optional<Port3> {
        for (const auto& p : ports)
            if (p.id == keys.id()) return p;
        return std::nullopt;
    };
    const auto listed = find(first);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->name, "Quillmar Test Keys Out");
    EXPECT_FALSE(listed->hardware);
    ASSERT_TRUE(listed->uniqueID);
    // Compares the whole entry, so name and unique id must also stay the same between two
    // listings.
    EXPECT_EQ(find(second), listed);
    EXPECT_NE(midi.client(), 0u);
    for (const auto& p : first) EXPECT_NE(p.id >> 8, midi.client()) << "our own ports are not listed";

    // Declared before the subscription and the link, so it is destroyed after them; their
    // callbacks hold references to it.
    Inbox inbox;
    auto subscription = midi.changes([&] {
        std::lock_guard guard(inbox.lock);
        ++inbox.changes;
        inbox.arrived.notify_all();
    });
    // Read before the port is opened, so the time of any message received, less this, cannot be
    // negative.
    const auto before = hostTime();
    auto link = midi.open(keys.id(), [&](std::uint64_t time, int status, int channel, int a, int b) {
        std::lock_guard guard(inbox.lock);
        inbox.messages.push_back({static_cast<std::int64_t>(time - before), status, channel, a, b});
        inbox.arrived.notify_all();
    });
    snd_seq_event_t on{};
    snd_seq_ev_set_noteon(&on, 2, 64, 90);
    keys.send(on);
    snd_seq_event_t bend{};
    snd_seq_ev_set_pitchbend(&bend, 0, -8192);
    keys.send(bend);
    // Sent between the bend and the pedal on purpose: a program change gives no message, so the
    // pedal must arrive third, not fourth.
    snd_seq_event_t program{};
    snd_seq_ev_set_pgmchange(&program, 0, 3);
    keys.send(program);
    snd_seq_event_t pedal{};
    snd_seq_ev_set_controller(&pedal, 0, 64, 127);
    keys.send(pedal);
    ASSERT_TRUE(inbox.waitFor(3));
    {
        std::lock_guard guard(inbox.lock);
        ASSERT_EQ(inbox.messages.size(), 3u);
        EXPECT_GE(inbox.messages[0][0], 0) << "stamped on receipt with the host clock";
        EXPECT_EQ((std::array<std::int64_t, 4>{inbox.messages[0][1], inbox.messages[0][2], inbox.messages[0][3],
                                                inbox.messages[0][4]}),
                  (std::array<std::int64_t, 4>{9, 2, 64, 90}));
        EXPECT_EQ(inbox.messages[1][1], 14);
        // The full downward bend, -8192, arrives shifted by 8192, as 0.
        EXPECT_EQ(inbox.messages[1][3], 0);
        EXPECT_EQ(inbox.messages[2][1], 11);
        EXPECT_EQ(inbox.messages[2][3], 64);
    }

    // After the handle goes, nothing more is delivered.
    link.reset();
    keys.send(on);
    midiSetupQueue().sync([] {});
    // A message that should not come can only be given time to come, so the count is read after a
    // pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        std::lock_guard guard(inbox.lock);
        EXPECT_EQ(inbox.messages.size(), 3u);
    }

    // Earlier steps may already have caused announcements, so the wait below asks for one more
    // than were seen, not for a fixed number.
    int seen = 0;
    {
        std::lock_guard guard(inbox.lock);
        seen = inbox.changes;
    }
    // The client itself stays open, so `id()` still gives the id of the port that has gone.
    keys.removePort();
    EXPECT_TRUE(inbox.waitForChange(seen + 1));
    EXPECT_FALSE(find(midi.sources()));
    try {
        midi.open(keys.id(), [](std::uint64_t, int, int, int, int) {});
        FAIL() << "opened a source that is gone";
    } catch (const OpusError& e) {
        EXPECT_EQ(e.message(), "MIDI 设备已断开，请重新连接");
    }
}

}  // namespace
}  // namespace quillmar::platform
