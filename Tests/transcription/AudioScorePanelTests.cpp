/*
 * Drives an AudioScorePanel3 on a Desk3 with fake services through detection, review, preview and
 * adding a track, then checks the note roll's geometry and the count line. PanelTest hands the
 * panel replaceable detection and render functions, a player that only records what it is asked to
 * play, and a clock moved by hand. A test thus decides when each step ends: appear() starts
 * detection, waitFor() waits for its result, play() makes a run, the run's ready callback reports
 * the start or a failure, and advancing the clock ends the preview.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/FailureText.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "support/CommaLocale.h"
#include "support/EventLoop.h"
#include "transcription/AudioScorePanel3.h"
#include "transcription/Support.h"

namespace quillmar::transcription {
namespace {

using testing::Language;
using testing::note;
using quillmar::testing::waitFor;
using testing::Recording;
using testing::tone;
using testing::wav;


// A preview player completed by hand: it records its runs and hands back their ready callbacks.
struct Runs {
    struct Run {
        Bytes data;
        double from = 0, length = 0;
        float level = 0;
        std::string device;
        // Called by the test in place of a real device: an empty optional means playback began, a
        // string is the failure to show.
        ScorePlayer::Ready ready;
        bool stopped = false;
    };
    // Shared with the player, so a run can still be inspected, or report late, after the panel has
    // dropped its player.
    std::vector<std::shared_ptr<Run>> all;
};

class HandPlayer final : public ScorePlayer {
public:
    // Keeps a reference, so the Runs object must outlive the player; in PanelTest it is declared
    // before the panel.
    explicit HandPlayer(Runs& runs) : runs_(runs) {}
    void run(Bytes data, double from, double length, float level, std::string device, Ready ready) override {
        run_ = std::make_shared<Runs::Run>(Runs::Run{std::move(data), from, length, level, std::move(device),
                                                     std::move(ready)});
        runs_.all.push_back(run_);
    }
    void stop() override {
        // There is no run yet if the player is stopped before it was started.
        if (run_) run_->stopped = true;
        stopped_ = true;
    }

private:
    Runs& runs_;
    std::shared_ptr<Runs::Run> run_;
    bool stopped_ = false;
};

// A monotonic clock the test moves.
struct HandClock {
    double now = 0;
    // Keyed by due time, so the earliest task comes first and tasks due at the same moment are all
    // kept.
    std::multimap<double, std::function<void()>> due;
    void advance(double seconds) {
        now += seconds;
        // The small tolerance lets steps of 5 and 0.35 reach a timer of 15 - 9.65 seconds despite
        // rounding.
        while (!due.empty() && due.begin()->first <= now + 1e-9) {
            // Moved out and erased before it runs, so the task may add timers of its own; the loop
            // then looks at the first entry again.
            auto task = std::move(due.begin()->second);
            due.erase(due.begin());
            task();
        }
    }
};

// Detection and rendering that finish when the test says so.
template <typename T>
struct Gate {
    std::promise<T> promise;
    // Must stay below promise, since members are initialized in declaration order and this one is
    // taken from it.
    std::shared_future<T> future = promise.get_future().share();
};


// Members are destroyed in reverse order, so the panel, declared last, goes before the desk,
// clock, runs and functions it uses.
struct PanelTest : ::testing::Test {
    desk::testing::FakeDeskServices3 fakes;
    // A 20-second tone whose clip starts 1.5 seconds into the audio; that offset returns in the
    // preview's start position.
    Recording recording{wav({tone(440, 20, 12000)}, 12000), 20, 0, 1.5};
    std::unique_ptr<desk::Desk3> desk;
    Runs runs;
    HandClock clock;
    std::vector<Event> detected{note(0.2, 0.5, 60), note(1, 0.5, 64, 0.8), note(10, 1, 67)};
    // Reads detected when it is called, so a test can change the notes before opening the panel.
    std::function<std::vector<Event>(std::stop_token)> detect = [this](std::stop_token) { return detected; };
    std::function<Bytes(const MelodyReview3&, std::int64_t, std::stop_token)> render =
        [](const MelodyReview3&, std::int64_t, std::stop_token) { return Bytes(std::string("RIFF notes")); };
    quillmar::testing::ThreadEnds ends;  // of the panel's detections and renders
    std::unique_ptr<AudioScorePanel3> panel;

    void SetUp() override {
        desk = std::make_unique<desk::Desk3>(recording.opus.checked(), fakes.services());
        desk->setFocus(recording.audioTrack);
        desk->setDevice("speakers");
    }
    void TearDown() override { panel.reset(); }

    // The default selection is a 15-second passage, 2 to 17. Note times count from its left edge,
    // not from the start of the clip.
    AudioScorePanel3& open(double left = 2, double right = 17) {
        AudioScorePanel3::Services s;
        // Goes through the fixture's member on each call, so a test can replace detect or render
        // even after the panel exists.
        s.detect = [this](const AudioSelection3&, std::stop_token stop) {
            // Registers the work with ends, so that a test can wait for it through settled().
            ends.enter();
            return detect(stop);
        };
        s.render = [this](const AudioSelection3&, const MelodyReview3& r, std::int64_t i, std::stop_token stop) {
            ends.enter();
            return render(r, i, stop);
        };
        s.player = [this] { return std::make_unique<HandPlayer>(runs); };
        s.after = [this](double seconds, std::function<void()> task) { clock.due.emplace(clock.now + seconds, std::move(task)); };
        // On a second call the new panel is built first and the old one destroyed by the
        // assignment; references from an earlier open() are dead after that.
        panel = std::make_unique<AudioScorePanel3>(*desk, AudioSelection3(*desk, recording.clip, left, right), s);
        return *panel;
    }
    AudioScorePanel3& reviewing() {
        open().appear();
        // Not an ASSERT, which returns without a value and so cannot be used in a function that
        // returns a reference.
        EXPECT_TRUE(waitFor([&] { return !panel->loading(); }));
        return *panel;
    }
};

TEST_F(PanelTest, DetectionFillsTheReview) {
    AudioScorePanel3& p = open();
    EXPECT_TRUE(p.loading());  // Detecting
    p.appear();
    ASSERT_TRUE(waitFor([&] { return !p.loading(); }));
    EXPECT_EQ(p.review().detected, detected);  // Reviewing
    EXPECT_EQ(p.review().events, detected);
    EXPECT_EQ(p.review().index, 0);
    EXPECT_TRUE(p.error().empty());
    EXPECT_FALSE(p.playing().has_value());
}

// An OpusError is shown in its own words, an invalid Failure as the generic text, and a
// cancellation leaves the message empty. In each case loading ends with no notes and nothing to
// add.
TEST_F(PanelTest, DetectionFailuresShowTheirMessageAndACancellationNothing) {
    Language english(true);
    struct Case {
        std::function<std::vector<Event>(std::stop_token)> detect;
        std::string shown;
    } cases[] = {
        {[](std::stop_token) -> std::vector<Event> { throw OpusError("No stable notes found."); }, "No stable notes found."},
        {[](std::stop_token) -> std::vector<Event> { throw Failure::invalid(); }, genericFailureText(true)},
        {[](std::stop_token) -> std::vector<Event> { throw Failure::cancelled(); }, ""},
    };
    for (auto& c : cases) {
        detect = c.detect;
        AudioScorePanel3& p = open();
        p.appear();
        ASSERT_TRUE(waitFor([&] { return !p.loading(); }));
        EXPECT_EQ(p.error(), c.shown);  // Failed
        EXPECT_EQ(p.count(), 0);
        EXPECT_FALSE(p.canAdd());
    }
}

TEST_F(PanelTest, ClosingDuringDetectionDropsTheResult) {
    Gate<int> gate;
    // Written in the detection function and read by the test, which may be on different threads.
    std::atomic<bool> sawStop{false};
    detect = [&](std::stop_token stop) {
        // Holds detection open until the panel has been closed, so the stop request is certain to
        // come first.
        gate.future.wait();
        sawStop = stop.stop_requested();
        return detected;
    };
    AudioScorePanel3& p = open();
    p.appear();
    p.disappear();
    gate.promise.set_value(0);
    // Waits for the detection to end before looking, and before the gate and flag it captured by
    // reference go out of scope.
    ASSERT_TRUE(ends.settled(1));
    EXPECT_TRUE(sawStop);
    EXPECT_TRUE(p.review().events.empty());
    EXPECT_TRUE(p.error().empty());
}

TEST_F(PanelTest, RecordingPreviewRunsFromTheClipOffsetAndEndsOnTheTimer) {
    AudioScorePanel3& p = reviewing();
    p.next();
    p.next();  // the note at 10 s: the window is 9.65 … 15 s of the 15-second passage
    p.play(false);
    EXPECT_EQ(p.playing(), std::optional<bool>(false));  // Preparing
    // A preview of the recording needs no render, so its run is there as soon as play() returns.
    ASSERT_EQ(runs.all.size(), 1u);
    const auto& run = *runs.all[0];
    EXPECT_EQ(run.data, recording.clip.audio);
    // Clip offset 1.5, selection start 2 and window start 9.65 add up to 13.15 seconds; the window
    // opens 0.35 seconds before the note at 10.
    EXPECT_NEAR(run.from, 1.5 + 2 + 9.65, 1e-9);
    EXPECT_NEAR(run.length, 15 - 9.65, 1e-9);
    EXPECT_FLOAT_EQ(run.level, 0.7f);
    EXPECT_EQ(run.device, "speakers");

    // The timer starts with this report, not with play(), so time spent preparing does not shorten
    // the preview.
    run.ready(std::nullopt);  // Previewing
    EXPECT_EQ(clock.due.size(), 1u);
    // The run lasts 5.35 seconds: still playing at 5, over after another 0.35.
    clock.advance(5);
    EXPECT_TRUE(p.playing().has_value());
    clock.advance(0.35);
    EXPECT_FALSE(p.playing().has_value());  // Reviewing again
    EXPECT_FALSE(p.hasPlayer());
    EXPECT_TRUE(run.stopped);
}

TEST_F(PanelTest, PressingTheRunningButtonStopsAndTheOtherSwitches) {
    AudioScorePanel3& p = reviewing();
    p.play(false);
    p.play(false);
    EXPECT_FALSE(p.playing().has_value());
    EXPECT_TRUE(runs.all[0]->stopped);

    p.play(false);
    p.play(true);
    EXPECT_EQ(p.playing(), std::optional<bool>(true));
    EXPECT_TRUE(runs.all[1]->stopped);
    // The notes are rendered first, so this run arrives later than one of the recording would.
    ASSERT_TRUE(waitFor([&] { return runs.all.size() == 3; }));
    EXPECT_EQ(runs.all[2]->data.view(), "RIFF notes");
    // The rendered audio holds just the passage, so neither the clip offset nor the selection
    // start is added.
    EXPECT_EQ(runs.all[2]->from, 0);
    EXPECT_NEAR(runs.all[2]->length, 15, 1e-9);  // 0 … 15 s for the first note at 0.2 s
}

TEST_F(PanelTest, StaleReportsChangeNothing) {
    AudioScorePanel3& p = reviewing();
    p.play(false);
    // A copy of the shared pointer, to be used after the panel has moved on to another preview.
    auto first = runs.all[0];
    p.play(true);  // replaces the recording preview
    first->ready(std::string("Output not ready"));
    EXPECT_TRUE(p.error().empty());
    EXPECT_EQ(p.playing(), std::optional<bool>(true));
    ASSERT_TRUE(waitFor([&] { return runs.all.size() == 2; }));

    // A render finishing after stop() plays nothing.
    Gate<int> gate;
    render = [&](const MelodyReview3&, std::int64_t, std::stop_token) {
        gate.future.wait();
        return Bytes(std::string("late"));
    };
    p.stop();
    p.play(true);
    // Comes while the gate still holds the render, so the finished bytes belong to a preview that
    // is already over.
    p.stop();
    gate.promise.set_value(0);
    ASSERT_TRUE(ends.settled(3));  // the detection and both renders
    EXPECT_EQ(runs.all.size(), 2u);
    EXPECT_FALSE(p.playing().has_value());

    // A ready report of a stopped preview starts no timer.
    p.play(false);
    auto last = runs.all.back();
    p.stop();
    last->ready(std::nullopt);
    EXPECT_TRUE(clock.due.empty());
}

TEST_F(PanelTest, PlayerAndRenderFailuresShowTheMessageAndStop) {
    Language english(true);
    AudioScorePanel3& p = reviewing();
    p.play(false);
    // The player's message is shown unchanged, and the preview ends.
    runs.all[0]->ready(std::string("The output device is not available."));
    EXPECT_EQ(p.error(), "The output device is not available.");
    EXPECT_FALSE(p.playing().has_value());

    render = [](const MelodyReview3&, std::int64_t, std::stop_token) -> Bytes {
        throw OpusError("Start the selection closer to the first note.");
    };
    p.play(true);
    EXPECT_TRUE(p.error().empty());  // a preview start clears the message
    ASSERT_TRUE(waitFor([&] { return !p.error().empty(); }));
    EXPECT_EQ(p.error(), "Start the selection closer to the first note.");
    EXPECT_FALSE(p.playing().has_value());
    // A failed preview leaves the reviewed notes alone.
    EXPECT_EQ(p.review().events, detected);
}

TEST_F(PanelTest, TheDesksStopSignalAndEveryEditStopThePreview) {
    AudioScorePanel3& p = reviewing();
    // These run in turn on the same panel, so disappear(), which closes it, comes last.
    const std::vector<std::function<void()>> actions{
        [&] { desk->stop(); },  [&] { p.next(); }, [&] { p.previous(); }, [&] { p.raise(); },
        [&] { p.lower(); },     [&] { p.reset(); }, [&] { p.tap(10, 100); }, [&] { p.setInstrument(9); },
        [&] { p.disappear(); },
    };
    for (std::size_t i = 0; i < actions.size(); ++i) {
        p.play(false);
        // Also catches an action that left the preview running, because play(false) would then
        // have stopped it instead of starting a new one.
        ASSERT_TRUE(p.playing().has_value());
        actions[i]();
        EXPECT_FALSE(p.playing().has_value()) << i;
        EXPECT_TRUE(runs.all.back()->stopped) << i;
    }
}

TEST_F(PanelTest, EnabledRulesAndReset) {
    Language english(true);
    AudioScorePanel3& p = reviewing();
    EXPECT_FALSE(p.canPrevious());
    EXPECT_TRUE(p.canNext());
    EXPECT_EQ(p.position(), "1 / 3");
    EXPECT_EQ(p.selectedName(), "C4");
    EXPECT_FALSE(p.canReset());
    p.next();
    p.next();
    EXPECT_TRUE(p.canPrevious());
    EXPECT_FALSE(p.canNext());
    EXPECT_EQ(p.position(), "3 / 3");

    // Flute 60 … 96: at the lowest pitch the semitone-down button is disabled.
    p.previous();
    p.previous();
    p.setInstrument(13);
    EXPECT_EQ(p.instrument(), 13);
    EXPECT_FALSE(p.canLower());
    EXPECT_TRUE(p.canRaise());
    // Has no effect at the limit: the pitch stays at 60 even when lower() is called directly.
    p.lower();
    EXPECT_EQ(p.review().events[0].pitch, 60);
    p.raise();
    EXPECT_EQ(p.review().events[0].pitch, 61);
    EXPECT_TRUE(p.canReset());
    p.reset();
    EXPECT_EQ(p.review().events[0], detected[0]);
    EXPECT_EQ(p.instrument(), 13);  // 60 is inside the flute

}

TEST_F(PanelTest, ResetOutsideTheVoiceFallsBackToPiano) {
    detected = {note(0.2, 0.5, 60)};
    AudioScorePanel3& p = reviewing();
    p.setInstrument(2);  // bass 28 … 67
    // Twenty semitones down from 60 gives 40, inside both the bass and the tuba. Resetting brings
    // back 60, above the tuba's 58, so the panel changes to instrument 0.
    for (int i = 0; i < 20; ++i) p.lower();
    EXPECT_EQ(p.review().events[0].pitch, 40);
    p.setInstrument(20);  // tuba 28 … 58: covers 40, not the detected 60
    p.reset();
    EXPECT_EQ(p.review().events[0].pitch, 60);
    EXPECT_EQ(p.instrument(), 0);
}

TEST_F(PanelTest, VoicesMissingANoteAreDisabled) {
    // A voice must reach every note: 90 rules out the guitar and 55 the flute, while the piano and
    // harp cover both.
    detected = {note(0.2, 0.5, 55), note(1, 0.5, 90)};
    AudioScorePanel3& p = reviewing();
    const QVariantList voices = p.voices();
    ASSERT_EQ(voices.size(), 10);
    std::map<int, bool> enabled;
    // Keyed by instrument index rather than list position, since the ten voices are not numbered
    // in a row; the last is 79.
    for (const QVariant& v : voices) enabled[v.toMap()["index"].toInt()] = v.toMap()["enabled"].toBool();
    EXPECT_TRUE(enabled[0]);    // piano 21 … 108
    EXPECT_FALSE(enabled[1]);   // guitar tops out at 88
    EXPECT_FALSE(enabled[13]);  // the flute starts at 60
    EXPECT_TRUE(enabled[6]);    // harp 24 … 103
    EXPECT_EQ(voices.back().toMap()["index"].toInt(), 79);
    EXPECT_EQ(voices.back().toMap()["name"].toString().toStdString(), Lang::english() ? "Guqin" : "古琴");
}

TEST_F(PanelTest, AddInsertsOrShowsTheRefusal) {
    Language english(true);
    AudioScorePanel3& p = reviewing();
    bool closed = false;
    QObject::connect(&p, &AudioScorePanel3::dismissed, [&] { closed = true; });
    p.setInstrument(13);  // the flute misses nothing here
    // Changes the score behind the open panel, so its selection no longer fits the project. The
    // refusal must keep the panel open with its notes and instrument.
    desk->commit(document::ProjectSession3::Edit::score([&] {
        auto o = desk->session().current().score;
        o.title = "Edited meanwhile";
        return o;
    }()));
    p.add();
    EXPECT_FALSE(closed);
    EXPECT_EQ(p.error(), "The project or track changed. Select the waveform again.");
    EXPECT_EQ(p.instrument(), 13);
    EXPECT_EQ(p.review().events, detected);

    // Replaces the panel, so p must not be used from here on. The new selection is made from the
    // edited project, and the signal is connected again because the first connection went with the
    // old panel.
    AudioScorePanel3& fresh = reviewing();
    QObject::connect(&fresh, &AudioScorePanel3::dismissed, [&] { closed = true; });
    const auto tracks = desk->session().current().score.parts->size();
    fresh.add();
    EXPECT_TRUE(closed);
    EXPECT_EQ(desk->session().current().score.parts->size(), tracks + 1);
}

// ---- roll and texts -------------------------------------------------------------------------------------

TEST(Roll, OneNoteAtMiddleC) {
    // Two seconds over 300 points put the note at 0.5 / 2 * 300 = 75 with a width of 150, less a
    // 1-point gap. One spare row on each side of the pitch makes three rows of 168 / 3 = 56
    // points, and the note sits half a point inside its own.
    const RollGeometry g = RollGeometry::make({note(0.5, 1, 60)}, 0, 300, 168, 2);
    EXPECT_EQ(g.bottom, 59);
    EXPECT_EQ(g.top, 61);
    EXPECT_DOUBLE_EQ(g.rowHeight, 56);
    ASSERT_EQ(g.bands.size(), 1u);  // only C♯4 is a black key
    EXPECT_DOUBLE_EQ(g.bands[0].y, 0);
    ASSERT_EQ(g.notes.size(), 1u);
    EXPECT_DOUBLE_EQ(g.notes[0].x, 75);
    EXPECT_DOUBLE_EQ(g.notes[0].y, 56.5);  // the middle row
    EXPECT_DOUBLE_EQ(g.notes[0].width, 149);
    EXPECT_DOUBLE_EQ(g.notes[0].height, 55);
    EXPECT_TRUE(g.notes[0].selected);
    EXPECT_EQ(g.notes[0].name, "C4");
    EXPECT_EQ(g.label, "C4");
}

TEST(Roll, NamesOnlyWhereTheyFitPaleUncertainNotesAndAShortLabel) {
    struct Case {
        double width, height, duration;
        bool named;
    } cases[] = {{100, 168, 0.32, true}, {100, 168, 0.31, false} /* 30 points */, {100, 45, 1, false} /* 15-point rows */,
                 {100, 46, 1, true}};
    for (const auto& c : cases) {
        // A name needs more than 30 points of width and rows taller than 15: 0.32 of 100 points
        // less the gap is 31, and 46 / 3 is about 15.3.
        const RollGeometry g = RollGeometry::make({note(0, c.duration, 60)}, 0, c.width, c.height, 1);
        EXPECT_EQ(!g.notes[0].name.empty(), c.named) << c.width << " " << c.height << " " << c.duration;
    }
    const RollGeometry pale =
        RollGeometry::make({note(0, 1, 60, 0.84), note(1, 1, 60, 0.85)}, 5, 100, 100, 2);
    // Confidence below 0.85 is drawn pale; 0.85 itself is already opaque. Index 5 lies past both
    // notes, so neither is selected.
    EXPECT_EQ(pale.notes[0].opacity, 0.54);
    EXPECT_EQ(pale.notes[1].opacity, 1);
    EXPECT_FALSE(pale.notes[0].selected || pale.notes[1].selected);

    std::vector<Event> many;
    for (int i = 0; i < 40; ++i) many.push_back(note(i, 0.5, 60 + i % 3));
    const RollGeometry g = RollGeometry::make(many, 0, 800, 168, 40);
    // 31 commas mean the label stops after 32 of the 40 names.
    EXPECT_EQ(std::count(g.label.begin(), g.label.end(), ','), 31);
    // With no notes the roll keeps the same bottom row as for a lone middle C.
    EXPECT_EQ(RollGeometry::make({}, 0, 100, 100, 1).bottom, 59);
}

TEST(CountLine, BothLanguagesWhateverTheLocale) {
    // Declared outside the block, so the results are compared after the locale object is gone.
    std::string en, zh;
    {
        quillmar::testing::CommaLocale comma;
        // Without a comma locale in force the test would prove nothing about the decimal point.
        ASSERT_TRUE(comma.active()) << comma.output();
        en = countLine(12, 3.5, true);
        zh = countLine(12, 3.5, false);
    }
    EXPECT_EQ(en, "12 notes · 3.50 s");
    EXPECT_EQ(zh, "12 个音符 · 3.50 秒");
}

}  // namespace
}  // namespace quillmar::transcription
