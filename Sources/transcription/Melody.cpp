/*
 * Turns mono samples into notes in two layers: a pitch detector that judges one short window by
 * its difference function, and a pass over the step grid that lets the windows of a step vote. A
 * step whose winner holds at least half of the windows becomes a note or lengthens the one before
 * it. The two share no state, and the stop token is polled once per step.
 */
#include "transcription/Melody.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "transcription/Sums.h"

namespace quillmar::transcription {

namespace {
constexpr double rate = 16000;
constexpr std::size_t windowStride = 240;  // 15 ms
constexpr std::size_t fullWindow = 600;
constexpr std::size_t shortestRemainder = 640;
constexpr float quietPerSample = 0.000016f;  // rms 0.004
constexpr float dipThreshold = 0.21f;
constexpr double attackRise = 2.5;
constexpr std::int64_t velocity = 96;
}  // namespace

std::optional<int> detect(const std::vector<float>& samples, std::size_t position) {
    if (position >= samples.size()) return std::nullopt;
    const std::size_t remaining = samples.size() - position;
    std::size_t w;
    // The difference sums read up to sample 2w - 2, so a window needs twice its length: 1,200
    // samples left give 600, 1,000 give 500, and below 640 nothing is judged.
    if (remaining >= 2 * fullWindow) w = fullWindow;
    else if (remaining >= shortestRemainder) w = remaining / 2;
    else return std::nullopt;
    const float* x = samples.data() + position;
    const int n = static_cast<int>(w);
    // Comparing with 0.004² per sample spares the root: 600 samples need a sum of at least 0.0096.
    if (sums::squares(x, n) < quietPerSample * static_cast<float>(w)) return std::nullopt;

    // The cumulative mean normalised difference, lag by lag, up to the first dip below the threshold:
    // nothing past that dip can change the answer.
    float total = 0;
    float before2 = 0, before1 = 0;
    for (int i = 1; i < n; ++i) {
        const float d = sums::differences(x, i, n);
        total += d;
        const float now = d * static_cast<float>(i) / std::max(total, 0.000001f);
        if (i >= 5 && before1 < dipThreshold && now > before1) {
            // The value has begun to rise, so the dip is at lag i - 1; a parabola through the
            // three values refines it. With 0.10, 0.05 and 0.08 the shift is 0.01 / 0.08 = 0.125
            // of a lag.
            const double lag = (i - 1) + (static_cast<double>(before2) - now) * 0.5 /
                                             std::max(static_cast<double>(now) + before2 - 2.0 * before1, 0.000001);
            const double pitch = std::round(69 + 12 * std::log2(rate / lag / 440));
            if (pitch < 21 || pitch > 108) return std::nullopt;
            return static_cast<int>(pitch);
        }
        before2 = before1;
        before1 = now;
    }
    return std::nullopt;
}

std::vector<Note> melody(const std::vector<float>& samples, std::int64_t first, double step, std::int64_t count,
                         std::stop_token stop) {
    std::vector<Note> notes;
    if (count <= 0) return notes;
    const std::size_t total = samples.size();
    float previousPeak = 0;
    for (std::int64_t c = 0; c < count; ++c) {
        if (stop.stop_requested()) return {};
        const double from = std::trunc(step * static_cast<double>(c) * rate);
        const double to = std::trunc(step * static_cast<double>(c + 1) * rate);
        // Negated so that NaN ends the loop too; a step of zero ends it below, where a equals b.
        if (!(from >= 0) || !(to >= 0)) break;
        // Compared before the cast, because converting a double beyond the integer's range is
        // undefined.
        const std::size_t a = from >= static_cast<double>(total) ? total : static_cast<std::size_t>(from);
        const std::size_t b = std::min(total, to >= static_cast<double>(total) ? total : static_cast<std::size_t>(to));
        if (a >= b) break;

        // Equal votes go to the lowest pitch: the map iterates in ascending order and only a strictly
        // larger count replaces the winner.
        std::map<int, int> votes;
        std::size_t windows = 0;
        for (std::size_t p = a; p < b; p += windowStride) {
            ++windows;
            if (const auto found = detect(samples, p)) ++votes[*found];
        }
        float peak = 0;
        for (std::size_t j = a; j < b; ++j) peak = std::max(peak, std::abs(samples[j]));

        int winner = 0, most = 0;
        for (const auto& [pitch, n] : votes)
            if (n > most) {
                winner = pitch;
                most = n;
            }
        // Windows without a pitch count against the winner: a step of 2,000 samples has 9 windows
        // and needs 5 equal votes.
        if (most > 0 && 2 * static_cast<std::size_t>(most) >= windows) {
            const std::int64_t at = first + c;
            // A repeated pitch is held unless the peak jumps: after a peak of 0.1, one of 0.3
            // starts a new note.
            if (!notes.empty() && notes.back().n == winner && notes.back().s + notes.back().d == at &&
                peak < attackRise * previousPeak) {
                notes.back().d += 1;
            } else {
                Note note;
                note.t = 0;
                note.n = winner;
                note.s = at;
                note.d = 1;
                note.v = velocity;
                note.lag = 0;
                notes.push_back(note);
            }
        }
        previousPeak = peak;
    }
    return notes;
}

}  // namespace quillmar::transcription
