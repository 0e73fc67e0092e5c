#pragma once

// What the app-audio tests on the graph share: a test player that is an application (pw-play stating
// application.id, matched by a desktop entry in a private XDG_DATA_HOME), and tone measurements.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "Tools.h"
#include "core/Lang.h"
#include "platform/defaults/Folders.h"

namespace quillmar::pipewiretest {

inline constexpr const char* testPlayerId = "org.quillmar.TestPlayer";
// A second application, never routed by the tests.
inline constexpr const char* otherPlayerId = "org.quillmar.OtherPlayer";

// English messages for one test; Chinese again when it ends, however it ends.
struct EnglishMessages {
    EnglishMessages() { Lang::setEnglish(true); }
    ~EnglishMessages() { Lang::setEnglish(false); }
};

// Private application folders holding the test players' desktop entries, for the life of the object.
struct TestApplications {
    platform::TemporaryFolder folder{"quillmar-apps"};
    std::string previous;
    bool had = false;

    TestApplications() {
        if (const char* v = std::getenv("XDG_DATA_HOME")) {
            previous = v;
            had = true;
        }
        std::filesystem::create_directories(folder.path() / "applications");
        for (const auto& [id, name] : {std::pair{testPlayerId, "Test Player"}, std::pair{otherPlayerId, "Other Player"}})
            std::ofstream(folder.path() / "applications" / (std::string(id) + ".desktop"))
                << "[Desktop Entry]\nType=Application\nName=" << name << "\nExec=pw-play %f\n";
        setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    }
    ~TestApplications() {
        if (had) setenv("XDG_DATA_HOME", previous.c_str(), 1);
        else unsetenv("XDG_DATA_HOME");
    }
};

// pw-play of a stereo sine at `hz` and `amplitude`, stating application id `id`.
struct TestPlayer {
    platform::TemporaryFolder folder{"quillmar-player"};
    std::string wav = (folder.path() / "tone.wav").string();
    std::unique_ptr<Background> process;

    explicit TestPlayer(double hz = 440, double amplitude = 0.5, int seconds = 30, std::string target = {},
                        const std::string& id = testPlayerId) {
        auto made = testing::runTool({"sox", "-n", "-r", "48000", "-c", "2", "-b", "32", "-e", "floating-point", wav,
                                      "synth", std::to_string(seconds), "sine", std::to_string(hz), "vol",
                                      std::to_string(amplitude)});
        EXPECT_EQ(made.status, 0) << made.output();
        std::vector<std::string> argv{"pw-play", "-P", "{ application.id = \"" + id + "\" }"};
        if (!target.empty()) {
            argv.push_back("--target");
            argv.push_back(target);
        }
        argv.push_back(wav);
        process = std::make_unique<Background>(argv);
    }
};

// The power of `hz` in `samples` at 48 kHz (Goertzel), as an amplitude: a full sine of amplitude A gives A.
inline double toneAmplitude(const std::vector<float>& samples, double hz) {
    if (samples.empty()) return 0;
    const double w = 2 * std::numbers::pi * hz / 48000.0, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float x : samples) {
        const double s = x + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return 2 * std::sqrt(std::max(power, 0.0)) / double(samples.size());
}

// The strongest tone of a recording (one channel after sox `effects`, at 48 kHz), to 0.05 Hz: the peak of
// its spectrum between 20 Hz and 4 kHz; 0 when sox cannot read it. A loaded machine may drop a few
// blocks of a real-time stream, which throws a count of zero crossings off by several hertz but leaves
// the peak where the tone is.
inline double pitchOf(const std::string& wav, const std::vector<std::string>& effects = {}) {
    std::vector<std::string> command{"sox", wav, "-t", "f32", "-r", "48000", "-c", "1", "-"};
    command.insert(command.end(), effects.begin(), effects.end());
    const auto raw = testing::runTool(command);
    if (raw.status != 0 || raw.out.size() < sizeof(float) * 480) return 0;
    std::vector<float> samples(raw.out.size() / sizeof(float));
    std::memcpy(samples.data(), raw.out.data(), samples.size() * sizeof(float));
    double best = 0, strongest = -1;
    const auto scan = [&](double from, double to, double step) {
        for (double hz = from; hz <= to; hz += step)
            if (const double a = toneAmplitude(samples, hz); a > strongest) {
                strongest = a;
                best = hz;
            }
    };
    scan(20, 4000, 1);
    scan(best - 1, best + 1, 0.05);
    return best;
}

// The frequency by rising zero crossings, interpolated.
inline double frequencyOf(const std::vector<float>& samples) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            const double at = double(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]);
            if (first < 0) first = at;
            else ++crossings;
            last = at;
        }
    }
    return crossings > 0 ? crossings * 48000.0 / (last - first) : 0;
}

inline double peak(const std::vector<float>& samples) {
    double p = 0;
    for (float x : samples) p = std::max(p, double(std::fabs(x)));
    return p;
}

}  // namespace quillmar::pipewiretest
