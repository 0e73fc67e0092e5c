#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

namespace quillmar::transcription {

// The pitch tracker and note segmenter: monophonic audio (a sung line, a solo instrument) in, notes out.
// Pure and wordless: every refusal and every cancellation gives an empty list.
struct AudioTranscription3 {
    struct Event {
        double start = 0;     // seconds from the first input sample
        double duration = 0;  // seconds
        int pitch = 0;        // MIDI number
        int velocity = 0;     // 1 … 127
        double confidence = 0;

        friend bool operator==(const Event&, const Event&) = default;
    };

    // Notes of `samples` (mono, nominally −1 … 1, at `sampleRate` Hz) whose rounded pitch lies in
    // lo … hi, at most `maxNotes` of them (a passage giving more gives none).
    static std::vector<Event> analyze(const float* samples, std::size_t count, double sampleRate, int lo,
                                      int hi, std::int64_t maxNotes, std::stop_token stop = {});
    static std::vector<Event> analyze(const std::vector<float>& samples, double sampleRate, int lo, int hi,
                                      std::int64_t maxNotes, std::stop_token stop = {}) {
        return analyze(samples.data(), samples.size(), sampleRate, lo, hi, maxNotes, std::move(stop));
    }

    // The decimation the analysis uses for a rate: the factor and the hop in samples after decimation.
    struct Plan {
        int factor = 1;
        double rate = 0;  // analysis rate
        int hop = 0;
    };
    static Plan plan(double sampleRate);

    // Per-frame analysis, exposed so the segmenter can be tested on frames made by hand.
    struct Frame {
        double rms = 0;
        double pitch = 0;    // fractional MIDI pitch; 0 when unpitched
        double clarity = 0;  // > 0 exactly when pitched
        bool attack = false;
    };
    static std::vector<Event> segment(const std::vector<Frame>& frames, double gate, double period,
                                      double duration, std::int64_t limit);

    // The window the tracker uses for a lowest wanted pitch: the lowest frequency, the window length and
    // the longest lag, for `filteredCount` samples at `rate`.
    struct Window {
        double fmin = 0;
        int maxLag0 = 0;
        int length = 0;
        int longestLag = 0;
    };
    static Window window(double rate, int hop, int lo, std::size_t filteredCount);

    // The most notes a passage may give.
    static constexpr std::int64_t noteLimit = 16384;
};

}  // namespace quillmar::transcription
