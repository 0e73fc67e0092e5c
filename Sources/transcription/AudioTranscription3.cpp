/*
 * Turns a mono recording into a list of notes in one pass. The samples are low-passed, decimated
 * to about 12 kHz and cut into frames of roughly 10 ms. A level gate derived from the passage
 * picks the frames worth tracking, an autocorrelation tracker gives those a pitch and a clarity,
 * and sudden rises in level are marked as attacks. The segmenter then joins the frames into notes.
 * The stages share one frame list and must run in this order: the gate needs all the levels,
 * tracking and attacks need the gate, and segmentation needs all three.
 */
#include "transcription/AudioTranscription3.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "transcription/Sums.h"

namespace quillmar::transcription {

namespace {

constexpr double lowestRate = 8000;
constexpr double highestRate = 384000;
constexpr double analysisRate = 12000;
constexpr double shortest = 0.05;  // seconds
constexpr double longest = 900;    // seconds
constexpr float loudestSample = 64;
constexpr std::size_t cancelEvery = 65536;
constexpr double passBand = 2650;  // Hz
constexpr double rumbleOmega = 144.51326206513048;  // 2π · 23 Hz
// A peak above candidateFloor may compete within a window, but the window counts as pitched only
// if the chosen peak reaches this higher floor.
constexpr double clarityFloor = 0.72;
constexpr double candidateFloor = 0.55;
constexpr double octaveGuard = 0.935;
constexpr double attackRise = 1.9;

bool cancelled(const std::stop_token& stop) { return stop.stop_requested(); }

// Low-pass, decimate by `factor`, then take out the rumble below about 23 Hz. Empty when cancelled.
std::vector<float> filtered(const float* x, std::size_t n, double hz, int factor, const std::stop_token& stop) {
    const int half = 6 * factor;
    const int taps = 2 * half + 1;
    // Cutoff as a fraction of the input rate. At 48000 Hz, hz is 12000 and factor 4, so c = 2650 /
    // 12000 / 4, about 0.055.
    const double c = std::min(passBand / hz, 0.41) / factor;
    std::vector<float> kernel(taps);
    for (int k = -half; k <= half; ++k) {
        double tap;
        if (k == 0) {
            tap = 2 * c;
        } else {
            const double pk = std::numbers::pi * k;
            // Sinc tap shaped by a Hann window, which falls to zero at k = ±half. The centre tap
            // is set apart because this form would divide by zero there.
            tap = std::sin(2 * std::numbers::pi * c * k) / pk * (0.5 + 0.5 * std::cos(pk / half));
        }
        kernel[k + half] = static_cast<float>(tap);
    }
    if (n < static_cast<std::size_t>(taps)) return {};
    // Counts only the positions where the whole kernel lies inside the input, so the dot products
    // never read past the end.
    const std::size_t length = (n - taps) / factor + 1;
    std::vector<float> out(length);
    for (std::size_t m = 0; m < length; ++m) out[m] = sums::dot(x + m * factor, kernel.data(), taps);

    const float a = static_cast<float>(std::exp(-rumbleOmega / hz));
    const float b = 1.0f - a;
    // Starting the running average at the first sample makes the first output zero, so a constant
    // offset causes no jump at the start.
    float y = out[0];
    for (std::size_t i = 0; i < length; ++i) {
        if (i % cancelEvery == 0 && cancelled(stop)) return {};
        const float v = out[i];
        y = y + b * (v - y);
        out[i] = v - y;
    }
    return out;
}

// The normalised square-difference function over one window, with a cosine fit through the chosen peak.
class Tracker {
public:
    Tracker(int longestLag, double rate) : longest_(std::max(1, longestLag)), rate_(rate), nsdf_(longest_ + 1, 0.0f) {}

    std::optional<std::pair<double, double>> detect(const float* x, int count) {
        const int w = count;
        const int k = std::min(longest_, w - 1);
        // Energy of both halves of the comparison at lag 0. Each lag drops one sample from either
        // end, which keeps m exact for the overlap without summing it again.
        float m = 2 * sums::squares(x, w);
        int negative = 0;
        for (int tau = 1; tau <= k; ++tau) {
            const float r = sums::dot(x, x + tau, w - tau);
            m = m - x[tau - 1] * x[tau - 1];
            m = m - x[w - tau] * x[w - tau];
            const float v = 2 * r / std::max(m, 1e-12f);
            nsdf_[tau] = v;
            if (negative == 0 && v < 0) negative = tau;
        }
        // The values near lag 0 are high for any smooth signal. Peaks count only after the first
        // negative value; with none there is no pitch.
        if (negative == 0) return std::nullopt;
        const int s = negative + 1;
        if (s >= k) return std::nullopt;
        double best = 0, bestLag = 0, clarity = 0;
        const float* n = nsdf_.data();
        // Stops before k because the test reads entry tau + 1, and entries beyond k may be left
        // over from an earlier window.
        for (int tau = s; tau < k; ++tau) {
            if (!(n[tau] > candidateFloor && n[tau - 1] < n[tau] && n[tau + 1] <= n[tau])) continue;
            const double here = n[tau], before = n[tau - 1], after = n[tau + 1];
            // Fits a cosine through the three points: q is the cosine of its step, phi its phase.
            // With 0.80, 0.90 and 0.85, omega is about 0.411 and phi 0.069, so the peak lies 0.17
            // lag later with height 0.902.
            const double q = std::clamp((before + after) / (2 * here), -1.0, 1.0);
            const double omega = std::acos(q);
            if (!(omega > 0 && omega < std::numbers::pi)) continue;
            const double phi = std::atan2(after - before, 2 * here * std::sin(omega));
            const double amplitude = std::min(here / std::cos(phi), 1.0);
            if (amplitude > best) {
                // A later, longer period wins only when clearly stronger: that keeps octave-down errors out.
                if (clarity < octaveGuard * amplitude) {
                    bestLag = tau + phi / omega;
                    clarity = amplitude;
                }
                // Raised even when the earlier lag is kept. After a peak of 0.90, one of 0.95 does
                // not replace it (0.935 · 0.95 = 0.888), but a third must now exceed 0.95 to be
                // considered.
                best = amplitude;
            }
        }
        if (clarity < clarityFloor) return std::nullopt;
        // Period to fractional MIDI pitch: at 12000 Hz a lag of 27.27 samples is 440 Hz, which
        // gives 69.
        return std::pair{69 + 12 * std::log2(rate_ / (bestLag * 440)), clarity};
    }

private:
    int longest_;
    double rate_;
    std::vector<float> nsdf_;  // entry τ: the value at lag τ of the latest window; entry 0 unused
};

// The intervals are the second to fifth harmonics in semitones, such as 12 · log2(3) = 19.02 for
// the third.
bool harmonicJump(double delta) {
    for (double interval : {12.0, 19.02, 24.0, 27.86})
        if (std::abs(delta - interval) <= 0.52) return true;
    return false;
}

}  // namespace

AudioTranscription3::Plan AudioTranscription3::plan(double sampleRate) {
    Plan p;
    p.factor = std::max(1, static_cast<int>(std::round(sampleRate / analysisRate)));
    // The true rate after decimation, seldom exactly 12000: 44100 Hz gives factor 4, rate 11025
    // and hop 110.
    p.rate = sampleRate / p.factor;
    p.hop = static_cast<int>(std::round(p.rate * 0.01));
    return p;
}

AudioTranscription3::Window AudioTranscription3::window(double rate, int hop, int lo, std::size_t filteredCount) {
    Window w;
    // Two semitones below the lowest wanted note, so its peak lies inside the searched lags and
    // not on their edge. For lo = 40 this is about 73.4 Hz, and at 12000 Hz the longest lag is
    // 164.
    w.fmin = std::max(440 * std::pow(2.0, (lo - 71) / 12.0), 25.0);
    w.maxLag0 = static_cast<int>(std::ceil(rate / w.fmin));
    w.length = static_cast<int>(std::min<std::size_t>(std::max(2 * w.maxLag0, 5 * hop), filteredCount));
    // Keeps at least half the window overlapping at the longest lag, even when a short passage has
    // cut the length.
    w.longestLag = std::min(w.maxLag0, w.length / 2);
    return w;
}

std::vector<AudioTranscription3::Event> AudioTranscription3::segment(const std::vector<Frame>& frames, double gate,
                                                                     double period, double duration,
                                                                     std::int64_t limit) {
    std::vector<Event> events;
    const std::size_t count = frames.size();
    double previousEnd = 0;
    std::size_t i = 0;
    while (i < count) {
        if (!(frames[i].clarity > 0)) {
            ++i;
            continue;
        }
        int accepted = 0, jumps = 0;
        std::size_t last = i;
        double mean = frames[i].pitch, spread = 0, clarity = 0, loudest = 0;
        bool belowGate = false;
        for (std::size_t k = i; k < count; ++k) {
            const Frame& f = frames[k];
            // An attack splits repeated notes of the same pitch, but only once five frames fit, so
            // a note's own attack does not end it.
            if (f.attack && accepted >= 5) break;
            if (f.rms < gate) {
                // One quiet frame is tolerated; a second in a row ends the note.
                if (belowGate) break;
                belowGate = true;
            } else {
                belowGate = false;
            }
            if (k - last > 6) break;
            const bool pitched = f.clarity > 0;
            const double delta = std::abs(f.pitch - mean);
            // In a decaying tail the tracker may lock onto a harmonic. Such frames extend the note
            // but leave its mean pitch and clarity alone.
            if (accepted >= 10 && pitched && f.rms < 0.43 * loudest && harmonicJump(delta)) {
                ++jumps;
                last = k;
            } else if (pitched && delta < 0.79) {
                ++accepted;
                const double next = mean + (f.pitch - mean) / accepted;
                // Running sum of squared deviations, using the mean before and after the update:
                // pitches 60 and 60.4 move the mean to 60.2 and add 0.4 · 0.2 = 0.08.
                spread += (f.pitch - mean) * (f.pitch - next);
                mean = next;
                clarity += f.clarity;
                loudest = std::max(loudest, f.rms);
                last = k;
            }
        }
        const std::size_t start = i;
        // Resumes right after the last fitting frame, so the unmatched frames behind it can begin
        // the next note. The first frame fits its own mean, so i always advances.
        i = last + 1;
        // At least half the frames must fit: six fitting frames may span 12 but not 13.
        if (accepted < 5 || last - start + 1 > static_cast<std::size_t>(2 * (accepted + jumps))) continue;

        // Moves the start back over up to three loud frames before the first pitched one, stopping
        // at an attack.
        std::size_t onset = start;
        const std::size_t earliest = start >= 3 ? start - 3 : 0;
        while (onset > earliest && frames[onset - 1].rms >= gate && !frames[onset].attack) --onset;

        const double confidence =
            (clarity / accepted) * (1 - 0.45 * std::min(std::sqrt(std::max(spread / accepted, 0.0)), 1.0));
        if (confidence < 0.73 || (accepted < 10 && confidence < 0.78)) continue;
        // One note too many discards the whole result, so a caller never gets a cut-off list.
        if (static_cast<std::int64_t>(events.size()) >= limit) return {};

        Event e;
        // The onset may have moved back into the previous note; this keeps notes from overlapping.
        e.start = std::max(onset * period, previousEnd);
        const double end = std::min((last + 1) * period, duration);
        e.duration = end - e.start;
        e.pitch = static_cast<int>(std::round(mean));
        // An RMS of 0.3 gives 108 and each tenfold drop takes off 30, so 0.03 gives 78. The floor
        // avoids the logarithm of zero.
        const double velocity = std::round(30 * std::log10(std::max(loudest, 0.000001) / 0.3) + 108);
        e.velocity = static_cast<int>(std::clamp(velocity, 1.0, 127.0));
        e.confidence = confidence;
        previousEnd = end;
        events.push_back(e);
    }
    return events;
}

std::vector<AudioTranscription3::Event> AudioTranscription3::analyze(const float* samples, std::size_t n,
                                                                     double r, int lo, int hi,
                                                                     std::int64_t maxNotes, std::stop_token stop) {
    // Written as a negated range so that a NaN rate is refused too.
    if (!(r >= lowestRate && r <= highestRate)) return {};
    if (maxNotes < 1) return {};
    if (lo < 0 || lo > 127 || hi < 0 || hi > 127 || lo > hi) return {};
    const double count = static_cast<double>(n);
    if (!(count >= shortest * r && count <= longest * r)) return {};
    if (cancelled(stop)) return {};
    for (std::size_t i = 0; i < n; ++i) {
        if (i % cancelEvery == 0 && cancelled(stop)) return {};
        const float v = samples[i];
        if (!std::isfinite(v) || std::abs(v) > loudestSample) return {};
    }

    const Plan p = plan(r);
    const std::vector<float> x = filtered(samples, n, p.rate, p.factor, stop);
    if (x.empty()) return {};
    const std::size_t m = x.size();
    const std::size_t hop = static_cast<std::size_t>(p.hop);

    const std::size_t frameCount = (m + hop - 1) / hop;
    std::vector<Frame> frames(frameCount);
    for (std::size_t j = 0; j < frameCount; ++j) {
        const std::size_t from = j * hop, to = std::min(from + hop, m);
        const float sum = sums::squares(x.data() + from, static_cast<int>(to - from));
        // The last frame may be shorter than a hop, so it is averaged over its own size.
        frames[j].rms = std::sqrt(static_cast<double>(sum) / static_cast<double>(to - from));
    }

    std::vector<double> sorted(frameCount);
    for (std::size_t j = 0; j < frameCount; ++j) sorted[j] = frames[j].rms;
    std::sort(sorted.begin(), sorted.end());
    const double p95 = sorted[(95 * frameCount) / 100];
    const double p12 = sorted[frameCount / 8];
    const double top = sorted.back();
    // When notes fill little of the passage the 95th percentile can be near silence; a tenth of
    // the peak then stands in.
    const double loud = std::max(p95, 0.1 * top);
    // Follows the quiet frames, but stays within 0.8 % and 7 % of the loud level. With p12 = 0.002
    // and loud = 0.2 it is 0.0036; with p12 = 0.1 the cap gives 0.014.
    const double gate = std::max({std::min(1.8 * p12, 0.07 * loud), 0.008 * loud, 0.00035});
    if (top <= gate) return {};

    const Window w = window(p.rate, p.hop, lo, m);
    Tracker tracker(w.longestLag, p.rate);
    const long long span = static_cast<long long>(m) - w.length;
    for (std::size_t j = 0; j < frameCount; ++j) {
        if (j % 100 == 0 && cancelled(stop)) return {};
        if (frames[j].rms < gate) continue;
        // Centres the window on the frame, in signed arithmetic because the offset is usually
        // negative. With hop 120 and length 600, frame 5 starts at 360, while frame 0 gives -240
        // and is clamped to 0.
        long long s = static_cast<long long>(j * hop) + (static_cast<long long>(hop) - w.length) / 2;
        s = std::clamp(s, 0LL, span);
        const auto found = tracker.detect(x.data() + s, w.length);
        if (!found) continue;
        const double rounded = std::round(found->first);
        if (rounded < lo || rounded > hi) continue;
        frames[j].pitch = found->first;
        frames[j].clarity = found->second;
    }
    if (cancelled(stop)) return {};

    for (std::size_t k = 3; k < frameCount; ++k) {
        // Two frames in a row must exceed the two before them, so a single-frame click is no
        // attack. After 0.02 and 0.03 the bar is 0.057; 0.06 and 0.08 pass, and the first of them
        // is marked.
        const double before = attackRise * std::max({gate, frames[k - 3].rms, frames[k - 2].rms});
        if (before < std::min(frames[k - 1].rms, frames[k].rms)) frames[k - 1].attack = true;
    }

    // The period comes from the rounded hop, not a nominal 10 ms: at 44100 Hz it is 110 / 11025,
    // about 9.977 ms, and assuming 10 would drift over a long passage.
    return segment(frames, gate, static_cast<double>(p.hop) / p.rate, count / r,
                   std::min<std::int64_t>(maxNotes, noteLimit));
}

}  // namespace quillmar::transcription
