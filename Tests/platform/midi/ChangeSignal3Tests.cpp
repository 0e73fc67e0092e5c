/*
 * Checks how long a subscriber goes on being called: the handle from `subscribe` holds the
 * subscription, and resetting it ends the calls, whether between sends, inside a callback or while
 * another thread is sending. The last test checks that the MIDI setup queue is one object.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "platform/midi/MIDIInput3.h"

namespace quillmar::platform {
namespace {

TEST(ChangeSignal3, ReachesEverySubscriberUntilItLeaves) {
    ChangeSignal3 signal;
    int a = 0, b = 0;
    auto first = signal.subscribe([&] { ++a; });
    auto second = signal.subscribe([&] { ++b; });
    signal.send();
    first.reset();
    signal.send();
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST(ChangeSignal3, ASubscriberMayLeaveDuringASignal) {
    ChangeSignal3 signal;
    std::unique_ptr<Subscription3> self, other;
    int otherCalls = 0;
    // Takes the handles by reference: `other` is still empty when this callback is made and is
    // filled before the first send.
    self = signal.subscribe([&] {
        self.reset();
        other.reset();  // the later subscriber is not called once it has left
    });
    other = signal.subscribe([&] { ++otherCalls; });
    signal.send();
    signal.send();
    EXPECT_EQ(otherCalls, 0);
}

TEST(ChangeSignal3, NoCallRunsAfterLeavingFromAnotherThread) {
    ChangeSignal3 signal;
    std::atomic<bool> left{false};
    std::atomic<int> late{0};
    auto subscription = signal.subscribe([&] {
        if (left) ++late;
    });
    std::jthread sender([&](std::stop_token stop) {
        while (!stop.stop_requested()) signal.send();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    subscription.reset();
    // Set only once `reset` has returned, so a callback that sees it true ran past the end of its
    // subscription.
    left = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    sender.request_stop();
    sender.join();
    EXPECT_EQ(late, 0);
}

TEST(MidiSetupQueue, IsOneSharedWorker) {
    EXPECT_EQ(&midiSetupQueue(), &midiSetupQueue());
    EXPECT_EQ(midiSetupQueue().label(), "quillmar.midi.setup");
}

}  // namespace
}  // namespace quillmar::platform
