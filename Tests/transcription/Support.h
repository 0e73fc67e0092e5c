#pragma once

#include <QCoreApplication>
#include <QTest>

#include <cmath>
#include <functional>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "frame/StudioLanguage.h"
#include "core/Bytes.h"
#include "core/Lang.h"
#include "core/Uuid.h"
#include "document/Opus.h"
#include "support/Tools.h"
#include "transcription/AudioTranscription3.h"

namespace quillmar::transcription::testing {

inline AudioTranscription3::Event note(double start, double duration, int pitch, double confidence = 0.9) {
    return AudioTranscription3::Event{start, duration, pitch, 90, confidence};
}

inline double hz(double midi) { return 440 * std::pow(2.0, (midi - 69) / 12); }

inline std::vector<float> tone(double frequency, double seconds, double rate, float amplitude = 0.5f) {
    std::vector<float> x(static_cast<std::size_t>(std::llround(seconds * rate)));
    for (std::size_t i = 0; i < x.size(); ++i)
        x[i] = amplitude * static_cast<float>(std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / rate));
    return x;
}

// A 32-bit float WAV of planar channels (all of one length) at `rate`.
inline Bytes wav(const std::vector<std::vector<float>>& channels, std::uint32_t rate) {
    const auto count = static_cast<std::uint16_t>(channels.size());
    const std::uint32_t frames = channels.empty() ? 0 : static_cast<std::uint32_t>(channels[0].size());
    std::string out;
    auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t data = frames * count * 4;
    out += "RIFF";
    u32(36 + data);
    out += "WAVEfmt ";
    u32(16);
    u16(3);  // IEEE float
    u16(count);
    u32(rate);
    u32(rate * count * 4);
    u16(static_cast<std::uint16_t>(count * 4));
    u16(32);
    out += "data";
    u32(data);
    for (std::uint32_t f = 0; f < frames; ++f)
        for (const auto& c : channels) {
            const float v = c[f];
            out.append(reinterpret_cast<const char*>(&v), 4);
        }
    return Bytes(std::move(out));
}

// A short sung line made by sox: C4 D4 E4 F4 G4, half a second each, of a voice-like tone (a softened
// sawtooth with a tremolo), as a 44.1 kHz 16-bit mono microphone take.
inline constexpr int sungPitches[] = {60, 62, 64, 65, 67};
inline constexpr double sungNote = 0.5;  // seconds
inline Bytes sungLine(const quillmar::testing::TempFolder& folder) {
    std::vector<std::string> join{"sox"};
    for (const int pitch : sungPitches) {
        const std::string piece = folder.file("sung" + std::to_string(pitch) + ".wav");
        quillmar::testing::mustRun({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", piece, "synth",
                                    std::to_string(sungNote), "sawtooth", std::to_string(hz(pitch)), "lowpass", "1800",
                                    "tremolo", "5.5", "20", "fade", "0.02", std::to_string(sungNote), "0.04", "vol",
                                    "0.6"});
        join.push_back(piece);
    }
    const std::string line = folder.file("sung.wav");
    join.push_back(line);
    quillmar::testing::mustRun(join);
    return Bytes(quillmar::testing::readAll(line));
}

// The interface language for one test.
struct Language {
    // The interface's one switch, which the stage's English flag and core/Lang follow.
    explicit Language(bool english) : was(frame::StudioLanguage::shared().english()) {
        frame::StudioLanguage::shared().setEnglish(english);
    }
    ~Language() { frame::StudioLanguage::shared().setEnglish(was); }
    bool was;
};

// A project with an audio track holding one clip of `audio`, `seconds` long, focused, and a piano track.
struct Recording {
    document::Opus opus;
    document::Clip3 clip;
    Uuid audioTrack;

    explicit Recording(Bytes audio, double seconds, double start = 0, double offset = 0) {
        clip.id = Uuid::make();
        clip.name = "Take 1";
        clip.audio = std::move(audio);
        clip.start = start;
        clip.offset = offset;
        clip.duration = seconds;
        document::Part3 piano = (*opus.parts)[0];
        document::Part3 voice;
        voice.id = Uuid::make();
        voice.name = "Voice";
        voice.instrument = 4;
        voice.clips.set({clip});
        audioTrack = voice.id;
        opus.parts.set({piano, voice});
    }
};

}  // namespace quillmar::transcription::testing
