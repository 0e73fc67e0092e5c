#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "devices/Keyboard3.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/midi/fake/FakeMIDI3.h"
#include "support/Patience.h"

namespace quillmar::testing {

using namespace std::chrono_literals;

// Lets queued work finish: main-thread posts, then the MIDI setup queue, which may post again.
inline void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        platform::midiSetupQueue().sync([] {});
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Only the main thread's posted work (for while the setup queue is held up on purpose).
inline void pump() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Waits for a held opening to reach the MIDI setup queue, which runs it off the main thread; whether one did.
template <class MIDI>
bool openingHeld(const MIDI& midi) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience);
    while (midi.waitingOpens() == 0) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// A clock that moves only when the test says so. Delayed work runs in time order, each task at its own
// due time, with queued work settled after each.
class ManualClock final : public devices::KeyboardClock3 {
public:
    std::uint64_t now() override { return now_.load(); }
    void after(std::chrono::nanoseconds delay, QObject* context, std::function<void()> task) override {
        tasks_.push_back({now_.load() + static_cast<std::uint64_t>(delay.count()), next_++, context, std::move(task)});
    }

    void advance(std::chrono::nanoseconds by, bool settleQueue = true) {
        const std::uint64_t until = now_.load() + static_cast<std::uint64_t>(by.count());
        for (;;) {
            auto due = std::min_element(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (due == tasks_.end() || due->due > until) break;
            Task task = std::move(*due);
            tasks_.erase(due);
            now_ = std::max(now_.load(), task.due);
            if (task.context) task.run();
            if (settleQueue)
                settle();
            else
                pump();
        }
        now_ = until;
    }

    // Seconds since the clock was made.
    double seconds() const { return static_cast<double>(now_.load() - start) / 1e9; }

    static constexpr std::uint64_t start = 10'000'000'000ull;

private:
    struct Task {
        std::uint64_t due;
        std::uint64_t order;
        QPointer<QObject> context;
        std::function<void()> run;
    };
    std::atomic<std::uint64_t> now_{start};
    std::uint64_t next_ = 0;
    std::vector<Task> tasks_;
};

// A recorder over a fake input and a hand-moved clock; the monitor plays into an audio layer without a
// server, so its engine runs on the silent clock.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto audio = std::make_shared<platform::FakeAudio>();
        audio->setAvailable(false);
        previousAudio_ = platform::installAudioSystem(audio);
        keyboard = std::make_unique<devices::Keyboard3>(midi, clock);
        keyboard->onDisconnect = [this] { ++disconnects; };
    }
    void TearDown() override {
        midi->releaseOpens();
        keyboard.reset();
        settle();
        platform::installAudioSystem(previousAudio_);
    }

    static platform::Port3 keys(std::int32_t uid = 42) { return {0x1400, "Keys", true, uid}; }

    static document::Part3 track(std::int64_t instrument = 0) {
        document::Part3 part;
        part.id = Uuid::make();
        part.instrument = instrument;
        return part;
    }

    // Connects to `keys()` and lets the opening finish.
    void connect(document::Part3 part = track(), int channel = 0, bool monitor = false) {
        midi->setSources({keys()});
        keyboard->setMonitor(monitor);
        keyboard->connect(keys().id, part, channel);
        settle();
        ASSERT_TRUE(keyboard->connected());
    }

    std::shared_ptr<platform::FakeMIDI3> midi = std::make_shared<platform::FakeMIDI3>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<devices::Keyboard3> keyboard;
    int disconnects = 0;

private:
    std::shared_ptr<platform::AudioSystem> previousAudio_;
};

}  // namespace quillmar::testing
