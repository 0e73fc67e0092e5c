/*
 * Drives AudioNoteTiming3 with a hand-moved clock and a fake wait, and checks when a note starts,
 * outlives a gap and ends. A test feeds signal states to a Note and moves time with
 * FakeWait::advance, which shifts the shared clock and then fires the pending callback if it is
 * due. No real time passes, so start times can be compared exactly.
 */
#include <gtest/gtest.h>

#include "audiokit/AudioNoteTiming3.h"

using quillmar::audiokit::AudioNoteTiming3;
using quillmar::audiokit::NoteWait3;
using Signal = AudioNoteTiming3::Signal;

namespace {

// A clock and a wait that move only when the test says so.
struct Time {
    double now = 100;
    int waits = 0;  // waits started
    int live = 0;   // waits running at once, at most
};

class FakeWait final : public NoteWait3 {
public:
    explicit FakeWait(Time& time) : time_(time) {}
    // Starting again replaces the pending callback and counts the delay anew from the current
    // time.
    void start(int ms, std::function<void()> done) override {
        ++time_.waits;
        ms_ = ms;
        since_ = time_.now;
        done_ = std::move(done);
    }
    void cancel() override { done_ = nullptr; }
    // There is no separate flag: a wait runs exactly as long as it holds a callback.
    bool running() const override { return static_cast<bool>(done_); }
    void advance(double seconds) {
        time_.now += seconds;
        // Seconds are subtracted as doubles, so (101.38 - 101) * 1000 may land a hair below 380.
        // The small slack keeps a wait of that length from missing its deadline.
        if (done_ && (time_.now - since_) * 1000 >= ms_ - 1e-6) {
            // Taken out of the member before the call, so the callback may start a new wait
            // without overwriting the function being run.
            auto done = std::move(done_);
            done();
        }
    }

private:
    Time& time_;
    int ms_ = 0;
    double since_ = 0;
    std::function<void()> done_;
};

struct Note {
    // Declared first so that it is destroyed last, because the wait inside timing keeps a
    // reference to it. The clock lambda captures this, so a Note must stay at its address.
    Time time;
    FakeWait* wait = nullptr;
    std::unique_ptr<AudioNoteTiming3> timing;
    Note() {
        auto owned = std::make_unique<FakeWait>(time);
        // A non-owning pointer, taken before ownership moves into timing and valid only as long as
        // timing lives.
        wait = owned.get();
        timing = std::make_unique<AudioNoteTiming3>([this] { return time.now; }, std::move(owned));
        timing->setShown(true);
    }
    std::optional<double> started() { return timing->feedback().startedAt(); }
};

TEST(AudioNoteTiming, SoundingStartsOnceOnTheMediaClock) {
    Note note;
    note.timing->setSignalState(Signal::Sounding);
    EXPECT_EQ(note.started(), 100);
    note.wait->advance(5);
    note.timing->setSignalState(Signal::Sounding);
    EXPECT_EQ(note.started(), 100);
}

TEST(AudioNoteTiming, AGapEndsTheNoteOnlyAfterItsWait) {
    struct Case {
        double gap;
        bool running;
    };
    // The note starts at 100 and the gap opens at 101. After 0.37 s it is still the same note;
    // after 0.38 s it has ended, and sound returning then starts one at 101.38.
    for (const Case c : {Case{0.37, true}, Case{0.38, false}, Case{2, false}}) {
        Note note;
        note.timing->setSignalState(Signal::Sounding);
        note.wait->advance(1);
        note.timing->setSignalState(Signal::Gap);
        note.wait->advance(c.gap);
        note.timing->setSignalState(Signal::Sounding);
        if (c.running)
            EXPECT_EQ(note.started(), 100) << "gap " << c.gap;
        else
            EXPECT_EQ(note.started(), 101 + c.gap) << "gap " << c.gap << " starts anew";
    }
}

TEST(AudioNoteTiming, RapidTogglesKeepOneWaitAndAnIdleGapDoesNothing) {
    Note note;
    note.timing->setSignalState(Signal::Gap);
    EXPECT_EQ(note.time.waits, 0);
    EXPECT_FALSE(note.started());
    note.timing->setSignalState(Signal::Sounding);
    // The fifty gaps add up to 0.5 s, longer than the wait, yet the note survives because each
    // return of sound cancels the wait and every gap is timed alone.
    for (int i = 0; i < 50; ++i) {
        note.timing->setSignalState(Signal::Gap);
        note.wait->advance(0.01);
        note.timing->setSignalState(Signal::Sounding);
        EXPECT_FALSE(note.timing->waiting());
    }
    EXPECT_EQ(note.started(), 100);
    note.timing->setSignalState(Signal::Gap);
    EXPECT_TRUE(note.timing->waiting());
    note.wait->advance(0.38);
    EXPECT_FALSE(note.started());
    EXPECT_FALSE(note.timing->feedback().pending);
}

TEST(AudioNoteTiming, ReducedMotionAndLeavingTheScreenEndItAtOnce) {
    Note note;
    note.timing->setSignalState(Signal::Sounding);
    note.timing->setReduced(true);
    EXPECT_FALSE(note.started());
    EXPECT_EQ(note.timing->effective(), Signal::Stopped);
    note.timing->setSignalState(Signal::Gap);
    note.timing->setSignalState(Signal::Sounding);
    EXPECT_FALSE(note.started()) << "stays idle under reduced motion";
    note.timing->setReduced(false);
    // The last signal was remembered while motion was reduced, so lifting it starts a note without
    // a new signal. The clock has not moved, hence 100 again.
    EXPECT_EQ(note.started(), 100);

    note.timing->setSignalState(Signal::Gap);
    note.timing->setShown(false);
    EXPECT_FALSE(note.started());
    EXPECT_FALSE(note.timing->waiting());
    note.timing->setShown(true);
    EXPECT_FALSE(note.started()) << "a gap seen when shown again starts nothing";
    note.timing->setSignalState(Signal::Sounding);
    EXPECT_EQ(note.started(), 100);
}

TEST(AudioNoteTiming, StoppedClearsAndHiddenNotesDoNotStart) {
    Note note;
    note.timing->setShown(false);
    note.timing->setSignalState(Signal::Sounding);
    EXPECT_FALSE(note.started());
    note.timing->setShown(true);
    EXPECT_EQ(note.started(), 100);
    note.timing->setSignalState(Signal::Stopped);
    EXPECT_FALSE(note.started());
}

}  // namespace
