// Audio to notes the way the window runs it, on a sung line made by sox at test time, against the command
// line's own path (decode at 16 kHz, then `melody` over the song) on the same file.
#include <gtest/gtest.h>

#include <atomic>

#include "core/Failure.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "platform/media/Media.h"
#include "stage/StageFixture.h"
#include "support/EventLoop.h"
#include "transcription/AudioScorePanel3.h"
#include "transcription/Melody.h"
#include "transcription/Support.h"
#include "transcription/Transcribe.h"

namespace quillmar::transcription {
namespace {

using quillmar::testing::mustRun;
using quillmar::testing::readAll;
using quillmar::testing::TempFolder;
using quillmar::testing::waitFor;

// What the notes say, whatever their ids.
struct Heard {
    std::int64_t t, n, s, d, v;
    friend bool operator==(const Heard&, const Heard&) = default;
};
std::vector<Heard> heard(const std::vector<Note>& notes) {
    std::vector<Heard> out;
    for (const Note& n : notes) out.push_back({n.t, n.n, n.s, n.d, n.v});
    return out;
}

struct WindowPath : stage::testing::StageTest {
    TempFolder folder;
    Bytes audio = testing::sungLine(folder);

    // The command line's transcription of `audio` over the plain four-bar song.
    static std::vector<Note> commandLine(const Bytes& audio) {
        const Song s = song();
        return melody(platform::decode(audio.span(), 16000), 0, 15.0 / static_cast<double>(s.bpm),
                      static_cast<std::int64_t>(s.chords.size()) * 16);
    }
};

TEST_F(WindowPath, CommandLineHearsTheSungLine) {
    const std::vector<Note> notes = commandLine(audio);
    ASSERT_EQ(notes.size(), std::size(testing::sungPitches));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].n, testing::sungPitches[i]);
        EXPECT_EQ(notes[i].s, static_cast<std::int64_t>(i) * 4);  // half a second is four steps at 120 BPM
    }
}

TEST_F(WindowPath, StagePanelGivesTheCommandLinesNotes) {
    auto studio = make();
    studio->setSong(song());
    Transcribe t(*studio);
    studio->setInput(audio);
    t.analyze();
    ASSERT_TRUE(waitFor([&] { return !studio->busy(); }, 20000));
    EXPECT_EQ(heard(studio->analysis()), heard(commandLine(audio)));
    EXPECT_TRUE(studio->alert().empty());
}

// The panel goes while its analysis runs (the desk changes mode): the stage is not left busy, and the run
// that was stopped lands nothing, neither notes nor the alert of an empty result.
TEST_F(WindowPath, StagePanelThatGoesStopsItsAnalysis) {
    auto studio = make();
    studio->setSong(song());
    std::atomic<bool> sawStop{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    quillmar::testing::ThreadEnds ends;
    Transcribe::Services held;
    held.decode = [&, released](const Bytes& data, std::stop_token stop) {
        ends.enter();
        released.wait();
        sawStop = stop.stop_requested();
        return platform::decode(data.span(), Transcribe::rate, stop);
    };
    {
        Transcribe t(*studio, held);
        studio->setInput(audio);
        t.analyze();
        EXPECT_TRUE(studio->busy());
        t.disappear();
        EXPECT_FALSE(studio->busy());
        release.set_value();
        ASSERT_TRUE(ends.settled(1));
        EXPECT_TRUE(sawStop);
        EXPECT_TRUE(studio->analysis().empty());
        EXPECT_TRUE(studio->alert().empty());
    }
    // A panel destroyed with its run pending does not leave the stage busy either.
    std::promise<void> second;
    held.decode = [f = second.get_future().share()](const Bytes&, std::stop_token) {
        f.wait();
        return std::vector<float>{};
    };
    {
        Transcribe t(*studio, held);
        t.analyze();
        EXPECT_TRUE(studio->busy());
        second.set_value();
    }
    EXPECT_FALSE(studio->busy());
}

struct ReviewPath : WindowPath {
    desk::testing::FakeDeskServices3 fakes;
    testing::Recording recording{audio, 2.5};
    std::unique_ptr<desk::Desk3> desk;
    void SetUp() override {
        desk = std::make_unique<desk::Desk3>(recording.opus.checked(), fakes.services());
        desk->setFocus(recording.audioTrack);
    }
};

// The clip editor's sheet makes its view twice over one panel (the view that goes first stops the
// detection it started); the panel still finishes, with the command line's notes.
TEST_F(ReviewPath, ReviewPanelFinishesWithTheCommandLinesNotesWhenItsViewIsMadeAgain) {
    AudioScorePanel3 panel(*desk, AudioSelection3(*desk, recording.clip, 0, 2.5));
    panel.appear();
    panel.disappear();
    panel.appear();
    ASSERT_TRUE(waitFor([&] { return !panel.loading(); }, 20000)) << "the detection never lands";
    EXPECT_TRUE(panel.error().empty()) << panel.error();

    const std::vector<Note> cli = commandLine(audio);
    const double step = 15.0 / static_cast<double>(song().bpm);
    const auto& events = panel.review().events;
    ASSERT_EQ(events.size(), cli.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].pitch, cli[i].n) << i;
        EXPECT_NEAR(events[i].start, static_cast<double>(cli[i].s) * step, step) << i;
        EXPECT_NEAR(events[i].start + events[i].duration, static_cast<double>(cli[i].s + cli[i].d) * step, step) << i;
    }

    // Shown again once finished, nothing runs again: the review stays as it is.
    panel.next();
    panel.disappear();
    panel.appear();
    ASSERT_TRUE(quillmar::testing::delivered());
    EXPECT_FALSE(panel.loading());
    EXPECT_EQ(panel.index(), 1);
}

// Cancel stops the real detection where it is (it sees its stop and throws the cancellation), and
// nothing lands on the panel afterwards.
TEST_F(ReviewPath, CancelStopsTheDetection) {
    // Five minutes of the line: long enough that a detection left to run would still be going.
    std::vector<std::string> join{"sox"};
    const std::string once = folder.file("sung.wav");
    for (int i = 0; i < 120; ++i) join.push_back(once);
    const std::string longer = folder.file("long.wav");
    join.push_back(longer);
    mustRun(join);
    testing::Recording take(Bytes(readAll(longer)), 300);
    desk::Desk3 longDesk(take.opus.checked(), fakes.services());
    longDesk.setFocus(take.audioTrack);

    std::atomic<int> outcome{0};  // 1 finished, 2 cancelled, 3 another failure
    quillmar::testing::ThreadEnds ends;
    AudioScorePanel3::Services s;
    s.detect = [&](const AudioSelection3& selection, std::stop_token stop) {
        ends.enter();
        try {
            auto events = selection.detect(stop);
            outcome = 1;
            return events;
        } catch (const Failure& f) {
            outcome = f.isCancelled() ? 2 : 3;
            throw;
        }
    };
    AudioScorePanel3 panel(longDesk, AudioSelection3(longDesk, take.clip, 0, 300), s);
    int dismissed = 0;
    QObject::connect(&panel, &AudioScorePanel3::dismissed, [&] { ++dismissed; });
    panel.appear();
    panel.cancel();
    EXPECT_EQ(dismissed, 1);
    ASSERT_TRUE(waitFor([&] { return outcome != 0; }, 20000));
    EXPECT_EQ(outcome, 2);
    ASSERT_TRUE(ends.settled(1));
    EXPECT_TRUE(panel.review().events.empty());
    EXPECT_TRUE(panel.error().empty());
}

}  // namespace
}  // namespace quillmar::transcription
