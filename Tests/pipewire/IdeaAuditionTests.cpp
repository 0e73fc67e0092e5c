/*
 * Plays takes through an IdeaSession3 on a PipeWire test sink and checks the status texts, which
 * ideas count as heard and, in one test, the loudness of what was recorded. The fixture swaps only
 * the render step for a sine and waits until the session has prepared its clips, so a test body
 * begins with `play`. It then spins until `listening()` turns false, which happens after a failure
 * as well as after a full take, so the status text read afterwards tells the two apart.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "../ideas/IdeasFixture.h"
#include "Tools.h"
#include "core/Lang.h"
#include "engine/Bounce3.h"
#include "ideas/IdeaSession3.h"
#include "platform/defaults/Folders.h"

namespace quillmar::ideas {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::Recording;
using pipewiretest::spin;

// Both channels carry the same 440 Hz sine with a peak of 0.5. The frame count is seconds times
// 44100, so 0.6 gives 26460 frames and 3 gives 132300.
Bytes sine(double seconds) {
    engine::Bounce3 b;
    for (std::size_t i = 0; i < std::size_t(seconds * 44100); ++i) {
        b.left.push_back(float(0.5 * std::sin(2 * std::numbers::pi * 440 * double(i) / 44100)));
        b.right.push_back(b.left.back());
    }
    return b.wav(44100, 24);
}

// The real player and clock; the takes are a short sine so the test hears something known.
struct Audition : ::testing::Test {
    fixture::Project project;
    std::unique_ptr<IdeaSession3> session;
    std::vector<std::string> statuses;
    double seconds = 0.6;  // of every take

    void SetUp() override {
        application();
        IdeaSession3::Seams seams;
        // The length is copied into the lambda here, so changing `seconds` after SetUp has no
        // effect on the clips.
        seams.render = [seconds = seconds](const document::Opus&, const std::vector<Candidate3>& candidates, bool,
                                           std::stop_token) {
            Audition3::Clip clip;
            clip.wav = sine(seconds);
            clip.gain = 0.8f;
            clip.seconds = seconds;
            // One clip more than there are candidates: the single plan passed to `prepare` yields
            // the two clips that SetUp asserts.
            return std::vector<Audition3::Clip>(candidates.size() + 1, clip);
        };
        session = std::make_unique<IdeaSession3>(std::move(seams));
        // Connected before `prepare`, so the list holds every status signalled from preparation
        // onwards.
        QObject::connect(session.get(), &IdeaSession3::statusChanged,
                         [this] { statuses.push_back(session->status()); });
        session->prepare(project.opus, {Idea3(Idea3::soften).plan(project.opus, project.phrase())}, "Local rules");
        ASSERT_TRUE(spin([&] { return !session->busy(); }, 20'000ms));
        ASSERT_EQ(session->clips().size(), 2u);
    }
};

TEST_F(Audition, ATakePlayedOnTheSinkIsHeardInFull) {
    fixture::Language english(true);
    platform::TemporaryFolder folder("idea-audition");
    const auto wav = (folder.path() / "heard.wav").string();
    {
        Recording monitor("quillmar-test-sink", wav);
        ASSERT_TRUE(monitor.hears()) << "the recorder never linked";
        session->play("quillmar-test-sink", false);
        ASSERT_TRUE(spin([&] { return !session->listening(); }, 60'000ms)) << session->status();
        ASSERT_TRUE(monitor.takes(0.3)) << "the end of the take reaches the recording";
        monitor.stop(SIGINT);
    }
    // This status is gone again by the time the take ends, so it is looked for in the collected
    // history and not in the current status.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Listening · level matched"), statuses.end())
        << ::testing::PrintToString(statuses);
    EXPECT_EQ(session->status(), "Audition complete");
    EXPECT_TRUE(session->heard().contains(session->ideas()[0].id));
    EXPECT_TRUE(session->canKeep());
    // The sine's peak of 0.5 times the clip gain of 0.8 is 0.4; the bound is half of that.
    EXPECT_GT(pipewiretest::peakOf(wav), 0.2);
}

// The graph's own server held still now and then, as a busy desktop holds it: a take of 3 s is held up by
// three stalls of 2.5 s, more wall time than the take lasts, and is still heard in full.
struct StalledAudition : Audition {
    // GoogleTest constructs the fixture before it calls SetUp, so the 3 s are in place when the
    // render lambda copies them.
    StalledAudition() { seconds = 3; }
};

TEST_F(StalledAudition, ATakeThatTheGraphHoldsUpIsHeardInFull) {
    fixture::Language english(true);
    platform::TemporaryFolder folder("idea-audition-stalled");
    Recording monitor("quillmar-test-sink", (folder.path() / "heard.wav").string());
    ASSERT_TRUE(monitor.hears()) << "the recorder never linked";
    session->play("quillmar-test-sink", false);
    // The stalls must fall within playback, so the test waits for listening to begin before it
    // holds the graph up.
    ASSERT_TRUE(spin([&] { return session->status() == "Listening · level matched"; }, 20'000ms)) << session->status();
    ASSERT_TRUE(pipewiretest::holdUp(monitor, 3, 2500ms, [&] { return !session->listening(); }))
        << "the test graph's server could not be held";
    ASSERT_TRUE(spin([&] { return !session->listening(); }, 60'000ms)) << session->status();
    EXPECT_EQ(session->status(), "Audition complete") << ::testing::PrintToString(statuses);
    EXPECT_TRUE(session->heard().contains(session->ideas()[0].id));
}

TEST_F(Audition, ADeviceNotInTheGraphIsReportedInTheLanguageOfTheMoment) {
    // Both passes use the same session, so a failed `play` must leave it able to try again, and
    // the second message must follow the language set for that pass.
    for (bool english : {false, true}) {
        fixture::Language language(english);
        session->play("quillmar-no-such-sink", false);
        ASSERT_TRUE(spin([&] { return !session->listening(); }, 20'000ms));
        EXPECT_EQ(session->status(), english ? "Device unavailable. Select an output in Master."
                                             : "所选设备不可用，请在母带面板重新选择");
        EXPECT_TRUE(session->heard().empty());
    }
}

}  // namespace
}  // namespace quillmar::ideas
