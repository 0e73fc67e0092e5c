#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "core/Song.h"
#include "frame/StudioLanguage.h"
#include "platform/audio/fake/FakeAudio.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "stage/Studio.h"

namespace quillmar::stage::testing {

// Six full-length guitar wires, ids 0 … 5 (string = id + 1), as a board would attach them.
inline strings::StringPath3 guitarPath() {
    strings::StringPath3 path;
    const std::int64_t open[] = {40, 45, 50, 55, 59, 64};
    for (std::int64_t i = 0; i < 6; ++i) {
        path.wires.push_back(strings::StringWire3{.id = i,
                                                  .note = open[i],
                                                  .a = {0, 10.0 * double(i)},
                                                  .b = {300, 10.0 * double(i)},
                                                  .width = 1,
                                                  .fullLength = true});
    }
    return path;
}

// A 44.1 kHz mono 16-bit WAV of `frames` samples of a quiet 440 Hz tone.
inline std::string toneWave(std::int64_t frames) {
    auto put = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(char((v >> (8 * i)) & 0xff));
    };
    const auto size = std::uint32_t(frames * 2);
    std::string out = "RIFF";
    put(out, 36 + size, 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, 1, 2);
    put(out, 44100, 4);
    put(out, 88200, 4);
    put(out, 2, 2);
    put(out, 16, 2);
    out += "data";
    put(out, size, 4);
    for (std::int64_t i = 0; i < frames; ++i) {
        const double s = 0.25 * std::sin(2 * M_PI * 440.0 * double(i) / 44100.0);
        put(out, std::uint16_t(std::int16_t(std::lrint(s * 32767))), 2);
    }
    return out;
}

// What the fake microphone does and what it was asked.
struct MicrophonePlan {
    std::string contents;            // written to the file at stop
    std::optional<Failure> create;   // thrown when the recorder is made
    bool refusePrepare = false;
    std::optional<Failure> prepareError;  // thrown by prepare, with words of its own
    std::optional<Failure> recordError;   // thrown when asked to record
    std::optional<Failure> stopError;     // thrown at stop, after the file is written
    double deviceTime = 1000;
    std::optional<std::pair<double, double>> recorded;  // at, seconds
    std::function<void()> whileRecording;                // runs inside `record`, as its own work would
    std::filesystem::path file;
    bool stopped = false;
};

class FakeMicrophone final : public MicrophoneRecorder {
public:
    FakeMicrophone(MicrophonePlan& plan, std::filesystem::path file) : plan_(plan), file_(std::move(file)) {
        std::ofstream(file_, std::ios::binary);
    }
    void prepare() override {
        if (plan_.refusePrepare) throw Failure::invalid();
        if (plan_.prepareError) throw *plan_.prepareError;
    }
    double deviceTime() const override { return plan_.deviceTime; }
    void record(double at, double seconds) override {
        if (plan_.recordError) throw *plan_.recordError;
        plan_.recorded = {at, seconds};
        if (plan_.whileRecording) plan_.whileRecording();
    }
    void stop() override {
        plan_.stopped = true;
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << plan_.contents;
        if (plan_.stopError) throw *plan_.stopError;
    }

private:
    MicrophonePlan& plan_;
    std::filesystem::path file_;
};

// A stage on a fake sound server whose clock moves only when the test says, with the transport driven
// by hand, its own lock folder and a fake microphone.
class StageTest : public ::testing::Test {
public:
    // Each test starts in Chinese, whatever language an earlier test of the program left on.
    struct Chinese {
        Chinese() { frame::StudioLanguage::shared().setEnglish(false); }
    } chinese;
    platform::FakeAudio server;
    platform::TemporaryFolder folder{"stage-test"};
    platform::MemoryDefaults defaults;
    MicrophonePlan microphone;
    double media = 500;

    StageEnvironment environment() {
        StageEnvironment env;
        env.audio = &server;
        env.timer = false;
        env.mediaTime = [this] { return media; };
        env.ownershipFolder = folder.path() / "ownership";
        env.microphone = [this](const std::filesystem::path& file) {
            microphone.file = file;
            if (microphone.create) throw *microphone.create;
            return std::make_unique<FakeMicrophone>(microphone, file);
        };
        return env;
    }

    std::unique_ptr<Studio> make(bool restore = false, std::optional<std::filesystem::path> stageFolder = std::nullopt) {
        if (!stageFolder) stageFolder = folder.path() / "stage";
        return std::make_unique<Studio>(restore, stageFolder, defaults, environment());
    }

    // A plain four-bar song at 120 BPM with the given events, no hall scenes.
    static Song song(std::vector<Note> events = {}) {
        Song s;
        s.bpm = 120;
        s.chords = std::vector<std::string>(4, "C");
        s.events = std::move(events);
        return s;
    }

    struct Heard {
        Uuid id;
        std::int64_t t, n, start, stop;
    };
    static std::vector<Heard> sounds(Studio& studio) {
        auto& mix = studio.audio().mix();
        std::lock_guard guard(mix.lock);
        std::vector<Heard> out;
        for (const auto& s : mix.sounds()) out.push_back({s->id, s->t, s->n, s->start, s->stop});
        return out;
    }
    static std::optional<Heard> sound(Studio& studio, const Uuid& id) {
        for (const auto& s : sounds(studio)) {
            if (s.id == id) return s;
        }
        return std::nullopt;
    }
    static std::int64_t counter(Studio& studio) { return studio.audio().mix().counter(); }
    static void advance(Studio& studio, std::int64_t frame) { studio.audio().mix().advance(frame); }
};

}  // namespace quillmar::stage::testing
