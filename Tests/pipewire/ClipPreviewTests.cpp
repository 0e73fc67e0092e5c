#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "Tools.h"
#include "desk/Desk3.h"
#include "editors/WaveEdit3.h"
#include "platform/defaults/Folders.h"

namespace quillmar {
namespace {

using namespace std::chrono_literals;
using pipewiretest::application;
using pipewiretest::spin;
using quillmar::testing::runTool;

// "Play selection" on half a second of a 3-s tone is heard for about half a second on the default output,
// and then the output is silent again.
TEST(ClipPreview, PlaySelectionSoundsForTheSelectionOnly) {
    application();
    platform::TemporaryFolder folder("quillmar-clip-preview");
    const auto tone = (folder.path() / "tone.wav").string();
    ASSERT_EQ(runTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", tone, "synth", "3", "sine", "440", "vol", "0.5"})
                  .status,
              0);
    document::Clip3 clip;
    clip.id = Uuid::make();
    clip.name = "Take";
    clip.audio = Bytes(quillmar::testing::readAll(tone));
    clip.duration = 3;
    document::Opus opus;
    document::Part3 voice;
    voice.id = Uuid::make();
    voice.name = "Voice";
    voice.instrument = 4;
    voice.clips.set({clip});
    opus.parts.edit().push_back(voice);
    desk::Desk3 desk{opus.checked()};
    desk.setFocus(voice.id);
    editors::WaveEdit3 editor(desk, voice, document::BeatClock3(opus.bars), 0, [&](const document::Part3& p) { desk.apply(p); });

    const auto wav = (folder.path() / "out.wav").string();
    {
        pipewiretest::Recording record("quillmar-test-sink", wav);
        ASSERT_TRUE(record.hears()) << "the recorder never linked";
        editor.select(1.0 / 3, 1.0 / 3 + 0.5 / 3);  // 1.0 … 1.5 s
        editor.preview();
        ASSERT_TRUE(editor.playing());
        ASSERT_TRUE(spin([&] { return !editor.playing(); }, 20'000ms)) << editor.errorText();
        EXPECT_EQ(editor.errorText(), "");
        ASSERT_TRUE(record.takes(0.8)) << "the end of the preview reaches the recording";
        record.stop(SIGINT);
    }
    const auto raw = (folder.path() / "out.raw").string();
    ASSERT_EQ(runTool({"sox", wav, "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "1", raw, "remix", "1"}).status, 0);
    const std::string bytes = quillmar::testing::readAll(raw);
    std::vector<float> x(bytes.size() / sizeof(float));
    std::memcpy(x.data(), bytes.data(), x.size() * sizeof(float));
    std::ptrdiff_t first = -1, last = -1;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (std::abs(x[i]) > 0.05f) {
            if (first < 0) first = static_cast<std::ptrdiff_t>(i);
            last = static_cast<std::ptrdiff_t>(i);
        }
    ASSERT_GE(first, 0) << "nothing was heard";
    const double heard = static_cast<double>(last - first) / 48000;
    // The stop is timed from the moment playing begins, while the first sound still has the graph's
    // latency ahead of it, so the tail may lose up to about a tenth of a second on a loaded machine.
    EXPECT_NEAR(heard, 0.5, 0.12);
    // Silence after the stretch, to the end of the recording.
    EXPECT_GT(static_cast<double>(x.size() - static_cast<std::size_t>(last)) / 48000, 0.5);
}

}  // namespace
}  // namespace quillmar
