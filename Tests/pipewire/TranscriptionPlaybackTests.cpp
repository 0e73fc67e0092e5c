/*
 * Two end-to-end checks that audio previews sound through the test sound server. Each builds its
 * input with sine(), starts a preview through the object that owns it, and polls with spin until
 * the state changes or 20 seconds pass. The first drives the review panel over a desk made of
 * fakes, the second a stage Studio with temporary folders and in-memory defaults. In both, the
 * objects built first are held by reference or used until the end, so the order of declaration
 * matters.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <numbers>

#include "Tools.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "engine/Bounce3.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "stage/Studio.h"
#include "transcription/AudioScorePanel3.h"
#include "transcription/Transcribe.h"

namespace quillmar::transcription {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::spin;

// Gives a stereo 16-bit WAV with the same 440 Hz samples on both sides. The frame count is seconds
// times 44100, so sine(2) holds 88200 frames and matches the clip duration of 2 set below.
Bytes sine(double seconds) {
    engine::Bounce3 b;
    for (std::size_t i = 0; i < std::size_t(seconds * 44100); ++i) {
        b.left.push_back(float(0.4 * std::sin(2 * std::numbers::pi * 440 * double(i) / 44100)));
        b.right.push_back(b.left.back());
    }
    return b.wav(44100, 16);
}

// Both previews of the review panel play for real on the test sink and end on their own timer.
TEST(TranscriptionPlayback, ReviewPanelPreviewsPlayAndEnd) {
    application();
    desk::testing::FakeDeskServices3 fakes;
    document::Opus opus;
    document::Clip3 clip;
    clip.id = Uuid::make();
    clip.name = "Take";
    clip.audio = sine(2);
    clip.duration = 2;
    document::Part3 voice;
    voice.id = Uuid::make();
    voice.name = "Voice";
    voice.instrument = 4;
    voice.clips.set({clip});
    opus.parts.edit().push_back(voice);
    desk::Desk3 desk(opus.checked(), fakes.services());
    desk.setFocus(voice.id);
    desk.setDevice("quillmar-test-sink");

    AudioScorePanel3::Services services;
    // Detection is replaced by one fixed event, so the result does not depend on analysing the
    // sine.
    services.detect = [](const AudioSelection3&, std::stop_token) {
        return std::vector<Event>{{0.1, 0.4, 69, 100, 0.95}};
    };
    AudioScorePanel3 panel(desk, AudioSelection3(desk, clip, 0.2, 0.8), services);
    panel.appear();
    ASSERT_TRUE(spin([&] { return !panel.loading(); }, 20'000ms));
    // Both previews run on the same panel, so the second pass also shows that a preview that ended
    // by itself leaves the panel able to start another.
    for (bool notes : {false, true}) {
        panel.play(notes);
        ASSERT_TRUE(panel.playing().has_value());
        // The window is the whole 0.6 s passage; the preview stops itself after it, with no message.
        EXPECT_TRUE(spin([&] { return !panel.playing().has_value(); }, 20'000ms)) << notes;
        EXPECT_EQ(panel.error(), "") << notes;
    }
}

// The stage panel's source preview is a real player on the sound server, kept as the stage's.
TEST(TranscriptionPlayback, StageSourcePreviewPlays) {
    application();
    platform::TemporaryFolder folder{"quillmar-transcribe-audio"};
    platform::MemoryDefaults defaults;
    stage::StageEnvironment env;
    env.ownershipFolder = folder.path() / "ownership";
    std::filesystem::create_directories(env.ownershipFolder);
    stage::Studio studio(false, folder.path() / "stage", defaults, env);
    Transcribe transcribe(studio);
    studio.setInput(sine(2));
    studio.setOffset(0.5);
    transcribe.previewSource();
    ASSERT_NE(studio.preview(), nullptr);
    EXPECT_TRUE(studio.preview()->playing());
    // The bound lies above the 0.5 offset, so a position that merely sits at the offset does not
    // pass; the player has to move.
    EXPECT_TRUE(spin([&] { return studio.preview()->currentTime() > 0.6; }, 20'000ms));
    transcribe.stopSource();
    // The preview is read again after the stop, so the studio must keep the player object and not
    // only silence it.
    EXPECT_FALSE(studio.preview()->playing());
    studio.audio().shutdown();
}

}  // namespace
}  // namespace quillmar::transcription
