/*
 * Checks what the keyboard's own monitor plays, by reading the voices out of its mixer after each
 * message. Messages go straight into event(), so their effect on the mixer can be read at once,
 * without settling. A voice is judged by its stop frame: untouched means still sounding, and at or
 * before the mixer's counter means stopped.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "KeyboardHarness.h"
#include "engine/Audio.h"

namespace quillmar::testing {
namespace {

// A copy of one mixer voice, which stays valid after the lock is released. `t` holds the
// instrument, and the other two are frames on the mixer's counter.
struct Voice {
    std::int64_t t, start, stop;
};

class MonitorTest : public KeyboardTest {
protected:
    void connectMonitor(std::int64_t instrument = 0) {
        connect(track(instrument), 0, true);
        // A failed ASSERT returns from this helper only; the calling test runs on.
        ASSERT_TRUE(keyboard->audio());
    }
    // The mixer's voices, oldest first, with the frame counter read under the same lock.
    std::vector<Voice> voices(std::int64_t* counter = nullptr) {
        auto& mix = keyboard->audio()->mix();
        std::lock_guard guard(mix.lock);
        if (counter) *counter = mix.counter();
        std::vector<Voice> list;
        for (const auto& s : mix.sounds()) list.push_back({s->t, s->start, s->stop});
        return list;
    }
    // A voice starts with its stop set voiceFrames ahead, and a release moves it closer, so an
    // unchanged distance proves that nothing has released the note.
    static bool sounding(const Voice& v) { return v.stop == v.start + devices::Keyboard3::voiceFrames; }
    static bool stopped(const Voice& v, std::int64_t counter) { return v.stop <= counter; }

    void send(int status, int first, int second) { keyboard->event(clock->now(), status, 0, first, second); }
};

TEST_F(MonitorTest, ThePedalHoldsReleasedKeys) {
    connectMonitor();
    send(11, 64, 127);
    send(9, 60, 100);
    send(8, 60, 0);
    auto list = voices();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(sounding(list[0]));
    send(11, 64, 0);
    std::int64_t now = 0;
    list = voices(&now);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(stopped(list[0], now));
}

TEST_F(MonitorTest, PedalUpLeavesKeysStillDownSounding) {
    connectMonitor();
    send(11, 64, 127);
    send(9, 60, 100);
    send(11, 64, 0);
    auto list = voices();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(sounding(list[0]));
    send(8, 60, 0);
    std::int64_t now = 0;
    list = voices(&now);
    EXPECT_TRUE(stopped(list[0], now));
}

TEST_F(MonitorTest, ARepeatedNoteOnStopsTheEarlierVoice) {
    connectMonitor();
    send(9, 60, 100);
    send(9, 60, 80);
    std::int64_t now = 0;
    const auto list = voices(&now);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(stopped(list[0], now));
    EXPECT_TRUE(sounding(list[1]));
}

TEST_F(MonitorTest, DrumsAndTimpaniRingOut) {
    struct Case {
        std::int64_t instrument;
        int note;
    };
    for (const Case c : {Case{3, 36}, Case{21, 48}}) {
        connectMonitor(c.instrument);
        send(9, c.note, 100);
        send(8, c.note, 0);
        // Controller 123 is All Notes Off. Neither it nor the note off may cut these voices short,
        // so their stop stays ahead of the counter.
        send(11, 123, 0);
        std::int64_t now = 0;
        const auto list = voices(&now);
        ASSERT_EQ(list.size(), 1u) << c.instrument;
        EXPECT_EQ(list[0].t, c.instrument);
        EXPECT_GT(list[0].stop, now) << c.instrument;
    }
}

TEST_F(MonitorTest, PanicAndMonitorOffSilence) {
    connectMonitor();
    send(9, 60, 100);
    keyboard->panic();
    // A panic removes the voices altogether, whereas a note off leaves them in the list with an
    // earlier stop.
    EXPECT_TRUE(voices().empty());
    EXPECT_EQ(keyboard->label(), "已释放全部音符");
    send(9, 62, 100);
    keyboard->setMonitor(false);
    // The new monitor setting is applied to the audio output by listen().
    keyboard->listen();
    EXPECT_FALSE(keyboard->audio());
    send(9, 64, 100);  // heard nowhere, still shown
    EXPECT_EQ(keyboard->label(), "E4  ·  力度 100  ·  CH 1");
    keyboard->setMonitor(true);
    keyboard->listen();
    EXPECT_TRUE(keyboard->audio());
}

TEST_F(MonitorTest, AMonitorWithoutOutputSaysSoButKeepsTheConnection) {
    connectMonitor();
    settle();
    EXPECT_EQ(keyboard->label(), "监听输出未就绪，MIDI 仍可录入");
    EXPECT_TRUE(keyboard->connected());
    EXPECT_EQ(keyboard->audio()->state(), engine::Audio::State::silent);
    keyboard->disconnect();
    EXPECT_FALSE(keyboard->audio());
    // The message about the missing output must not come back over the idle label once the
    // keyboard is disconnected.
    clock->advance(3s);
    EXPECT_EQ(keyboard->label(), "等待 MIDI 输入");
}

}  // namespace
}  // namespace quillmar::testing
