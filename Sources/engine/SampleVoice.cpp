#include "engine/SampleVoice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string_view>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillmar::engine {

namespace {

constexpr double rate = 44100;
constexpr double twoPi = 2 * std::numbers::pi;

// Levels of the drum pieces 0 to 10, and the slight detuning that keeps repeated hits from sounding
// identical.
constexpr std::array<double, 11> drumLevels{0.79, 0.72, 0.29, 0.63, 0.44, 0.31, 0.63, 0.65, 0.31, 0.48, 0.30};
constexpr std::array<double, 4> drumDetune{1.0, 1.004, 0.996, 1.009};

constexpr std::int64_t piano = 0, guitar = 1, bass = 2, drums = 3, voiceTrack = 4, organ = 5;

bool chinese(std::int64_t t) { return std::string_view(family(t, false)).starts_with("中国"); }

bool sustained(std::int64_t t) {
    if (t == organ || (t >= 8 && t <= 20)) return true;
    if (t < coreInstruments) return false;
    const std::int64_t p = extras()[static_cast<std::size_t>(t - coreInstruments)].program;
    return (p >= 16 && p <= 23) || (p >= 40 && p <= 44) || (p >= 48 && p <= 79) || (p >= 109 && p <= 111);
}

// The age-only terms of the vibrato for the first `ages` frames of a note, computed once with exactly the
// expressions the frame loop would evaluate: `wave[a]` = sin(a × 0.00076) × min(a / 13000, 1) and
// `dip[a]` = 0.014 × max(0, 1 − a / 2800), which is 0 from frame 2800 on.
struct VibratoTable {
    static constexpr std::int64_t ages = 1 << 16;
    static constexpr std::int64_t dipping = 2800;
    std::array<double, ages> wave;
    std::array<double, dipping> dip;

    VibratoTable() {
        for (std::int64_t a = 0; a < ages; ++a) {
            const double ageFrames = static_cast<double>(a);
            wave[static_cast<std::size_t>(a)] = std::sin(ageFrames * 0.00076) * std::min(ageFrames / 13000, 1.0);
        }
        for (std::int64_t a = 0; a < dipping; ++a)
            dip[static_cast<std::size_t>(a)] = 0.014 * std::max(0.0, 1 - static_cast<double>(a) / 2800);
    }
};

// Built on first use; `make` asks for it so that the audio thread finds it ready.
const VibratoTable& vibratoTable() {
    static const VibratoTable table;
    return table;
}

std::int64_t guitarBank(GuitarSource source) {
    switch (source) {
        case GuitarSource::electric: return 1;
        case GuitarSource::muted: return 25;
        case GuitarSource::steel: return 24;
        case GuitarSource::nylon: return 23;
    }
    return 1;
}

}  // namespace

std::optional<std::int64_t> SampleVoice::key(std::int64_t t, std::int64_t n, GuitarSource source, PianoVoice voice) {
    if (t < 0 || t >= catalogueSize || t == voiceTrack || n < 0 || n > 127) return std::nullopt;
    std::int64_t bank = t;
    if (t == piano) {
        const auto position = static_cast<std::int64_t>(voice);
        bank = position == 0 ? 0 : 128 + position;
    } else if (t == guitar) {
        bank = guitarBank(source);
    } else if (t == drums) {
        if (n > 10) return std::nullopt;
    } else if (t >= coreInstruments) {
        bank = t + 10;
    }
    return bank * 128 + n;
}

std::optional<SampleVoice> SampleVoice::make(const Note& note, std::span<const double> tone, std::int64_t counter,
                                             GuitarSource source, PianoVoice voice, const Ensemble& set) {
    const std::int64_t t = note.t;
    const auto key = SampleVoice::key(t, note.n, source, voice);
    if (!key) return std::nullopt;
    const SampleZone* zone = set.zone(*key);
    if (!zone) return std::nullopt;

    const double toneLevel = tone.size() > 0 ? tone[0] : 0.75;
    const double toneBright = tone.size() > 1 ? tone[1] : 0.0;
    const double toneLength = tone.size() > 2 ? tone[2] : 0.5;
    const double v = static_cast<double>(note.v);

    SampleVoice sv;
    sv.samples = set.data().data();
    sv.region = *zone;
    sv.speed = zone->speed;
    if (t == drums) sv.speed *= drumDetune[static_cast<std::size_t>(((counter % 4) + 4) % 4)];

    double level = 0.25;
    if (t == drums) level = drumLevels[static_cast<std::size_t>(note.n)];
    else if (t == piano) level = 0.27;
    else if (t == guitar) level = 0.31;
    else if (t == bass) level = 0.43;
    else if (t >= 9 && t <= 12) level = 0.29;
    sv.scale = static_cast<float>(static_cast<double>(zone->gain) * level * (toneLevel / 0.75) * std::pow(v / 96, 1.25) *
                                  std::ldexp(1.0, -15));

    const bool isChinese = chinese(t);
    double brightness = 1.0;
    if (t == piano) {
        if (voice == PianoVoice::bright) brightness = 1.85;
        else if (voice == PianoVoice::felt) brightness = 0.25;
        else if (voice == PianoVoice::upright) brightness = 0.8;
    } else if (isChinese) {
        brightness = static_cast<float>(static_cast<double>(t % 7) * 0.12 + 0.65);
    }
    const double base = t == drums ? 2600 : 1000;
    const double cutoff = brightness * std::min((v / 127 + 0.64) * base * std::exp2(4.2 * toneBright), 20000.0);
    sv.filter = static_cast<float>(1 - std::exp(-twoPi * cutoff / rate));

    const bool isSustained = sustained(t);
    if (isChinese && isSustained) {
        sv.vibrato = static_cast<double>(t % 6) * 0.0014 + 0.002;
    } else if (isChinese) {
        sv.buzz = static_cast<float>(static_cast<double>(t % 5) * 0.047 + 0.06);
    }
    sv.body = static_cast<float>(twoPi * static_cast<double>((71 * t) % 1030 + 265) / rate);
    sv.attack = isSustained ? 1.0f / 530 : t == drums ? 1.0f / 9 : 1.0f / 36;

    const double lengthFactor = std::exp2((toneLength - 0.5) * 2.6);
    const double releaseFrames = (isSustained ? 10500.0 : t == guitar ? 2100.0 : t == bass ? 1700.0 : 5700.0) * lengthFactor;
    if (!(releaseFrames >= 0 && releaseFrames < 0x1p62)) return std::nullopt;
    sv.release = static_cast<std::int64_t>(releaseFrames);

    double decaySeconds = 2.7;
    if (t == piano) decaySeconds = voice == PianoVoice::upright ? 2.1 : voice == PianoVoice::felt ? 1.45 : 3.8;
    else if (isSustained) decaySeconds = 60;
    else if (t == drums) decaySeconds = 4.0;
    else if (isChinese) decaySeconds = static_cast<double>(t % 6) * 0.3 + 0.8;
    else if (t == guitar) decaySeconds = 4.3;
    sv.decay = static_cast<float>(std::exp(-1 / (lengthFactor * decaySeconds * rate)));

    if (!std::isfinite(sv.scale) || !std::isfinite(sv.filter) || !std::isfinite(sv.decay) || !std::isfinite(sv.speed))
        return std::nullopt;
    if (sv.vibrato > 0) vibratoTable();
    return sv;
}

namespace {

// Everything the frame loop reads but never changes.
struct Setup {
    const std::int16_t* data;
    bool loops;
    std::int64_t loopEndIndex, loopStartIndex;
    double loopEnd, loopStart, loopLength, last;
    double speed, vibrato;
    float filter, body, buzz, scale, attack, decay;
    std::int64_t release;
    float releaseFrames;
    std::int64_t releaseEnd;  // stop + release − from: the frames left at buffer frame i are releaseEnd − i
    std::int64_t age0;        // the age at buffer frame 0
    float leftGain, rightGain, space;
    float* left;
    float* right;  // null for a mono voice
    float* send;   // null without a send
    bool steady;
    double steadyStep;
    double speedScale, speedStep;
    std::int64_t first;
    const VibratoTable* table;
};

// The running state, in locals while a loop runs: written through the voice, every output store could
// alias it and would force a reload on each frame's critical path.
struct State {
    double phase;
    float lp, envelope, state1, state2;
    bool left = false;  // the read position left the zone
};

// The pitch factor's step for buffer frame i.
template <bool vibrating>
inline double stepAt(const Setup& c, std::int64_t i, std::int64_t age) noexcept {
    // Without a ramp the step is the same on every frame.
    double step = c.steady ? c.steadyStep : (c.speedScale + c.speedStep * static_cast<double>(i - c.first)) * c.speed;
    if constexpr (vibrating) {
        if (age < VibratoTable::ages) {
            const auto a = static_cast<std::size_t>(age);
            double f = 1 + c.table->wave[a] * c.vibrato;
            // The dip term is exactly 0 from its last frame on, and subtracting 0 changes nothing.
            if (age < VibratoTable::dipping) f -= c.table->dip[a];
            step *= f;
        } else {
            const double ageFrames = static_cast<double>(age);
            step *= 1 + std::sin(ageFrames * 0.00076) * std::min(ageFrames / 13000, 1.0) * c.vibrato -
                    0.014 * std::max(0.0, 1 - ageFrames / 2800);
        }
    }
    return step;
}

// Which ramps a range of frames evaluates; a ramp left out is exactly 1 over the range, and so is its
// factor in the product (a product with 1 is exact).
enum class Ramps { both, release, none };

// Where a frame's value goes: added into the buffers with the pan and send gains, or stored as it is.
enum class Output { mix, dry };

// Frames [i, end) of the buffers. Returns the frame it stopped at: `end`, or the frame at which the read
// position left the zone (then `st.left` is set).
template <bool vibrating, bool resonating, Ramps ramps, bool stereo, Output output>
std::int64_t run(const Setup& setup, State& st, std::int64_t i, std::int64_t end) noexcept {
    // A private copy, which no output pointer can reach, so its fields may stay in registers.
    const Setup c = setup;
    double phase = st.phase;
    float lp = st.lp, envelope = st.envelope, state1 = st.state1, state2 = st.state2;
    for (; i < end; ++i) {
        if (c.loops && phase >= c.loopEnd) {
            phase -= c.loopLength;
            // Only a step longer than the loop gets here; the remainder ends the wrap for any finite phase.
            if (phase >= c.loopEnd) phase = c.loopStart + std::fmod(phase - c.loopStart, c.loopLength);
        }
        // A non-finite or negative position would read outside the zone; only a zone without a loop runs
        // out, a looped zone may end its loop on its last sample.
        if (!(phase >= 0) || (!c.loops && phase >= c.last)) {
            st.left = true;
            break;
        }
        const auto k = static_cast<std::int64_t>(phase);
        const float a = c.data[k];
        const float b = c.loops && k + 1 == c.loopEndIndex ? c.data[c.loopStartIndex] : c.data[k + 1];

        const std::int64_t age = c.age0 + i;
        const double step = stepAt<vibrating>(c, i, age);
        const double position = phase;
        phase += step;

        const float x = a + (b - a) * static_cast<float>(position - static_cast<double>(k));
        lp += c.filter * (x - lp);
        float y = lp;
        if constexpr (resonating) {
            state1 += c.body * state2;
            state2 += c.body * (y - state1 - 0.32f * state2);
            y += (c.buzz + 0.1f) * state2;
        }
        float out;
        if constexpr (ramps == Ramps::both) {
            const std::int64_t remaining = c.releaseEnd - i;
            // Before the release the quotient is at least 1, so the ramp is exactly 1.
            const float r = c.release > 0 && remaining >= c.release
                                ? 1.0f
                                : std::min(static_cast<float>(remaining) / c.releaseFrames, 1.0f);
            const float g = std::min(c.attack * static_cast<float>(age), 1.0f);
            out = r * r * y * c.scale * envelope * g;
        } else if constexpr (ramps == Ramps::release) {
            const float r = std::min(static_cast<float>(c.releaseEnd - i) / c.releaseFrames, 1.0f);
            out = r * r * y * c.scale * envelope;
        } else {
            out = y * c.scale * envelope;
        }
        envelope *= c.decay;
        if constexpr (output == Output::dry) {
            c.left[i] = out;
        } else {
            c.left[i] += out * c.leftGain;
            if constexpr (stereo) c.right[i] += out * c.rightGain;
            if (c.send) c.send[i] += out * c.space;
        }
    }
    st.phase = phase;
    st.lp = lp;
    st.envelope = envelope;
    st.state1 = state1;
    st.state2 = state2;
    return i;
}

// The first age at which the attack ramp is exactly 1 (it stays 1 after: its product only grows with the
// age), or −1 when no such age is known.
std::int64_t attackDone(float attack) {
    if (!(attack > 0 && attack < 1e30f)) return -1;
    const double estimate = std::ceil(1.0 / static_cast<double>(attack));
    if (!(estimate < 0x1p40)) return -1;
    auto a = static_cast<std::int64_t>(estimate);
    const auto reaches = [&](std::int64_t age) { return std::min(attack * static_cast<float>(age), 1.0f) >= 1.0f; };
    while (a > 0 && reaches(a - 1)) --a;
    while (!reaches(a)) ++a;
    return a;
}

// The ranges of a note's frames [first, end) in one buffer: the attack up to the first frame whose ramp is
// exactly 1, then the body up to the note-off frame, where the release ramp is still exactly 1 (a negative
// release has no body), then the release.
struct Segments {
    std::int64_t attackEnd, bodyEnd;
    bool attackKnown;  // the attack ramp is exactly 1 from `attackEnd` on
};

Segments segments(const Setup& c, std::int64_t end, std::int64_t stop, std::int64_t from) {
    const std::int64_t done = attackDone(c.attack);
    const std::int64_t attackEnd = done < 0 ? end : std::clamp(done - c.age0, c.first, end);
    const std::int64_t bodyEnd = c.release >= 0 ? std::clamp(stop - from + 1, attackEnd, end) : attackEnd;
    return {attackEnd, bodyEnd, done >= 0};
}

// Frames [i, to) of the note's range, each with the ramps of its segment. Returns the frame reached.
template <bool vibrating, bool resonating, bool stereo, Output output>
std::int64_t play(const Setup& c, State& st, const Segments& s, std::int64_t i, std::int64_t to) noexcept {
    if (i < s.attackEnd) {
        i = run<vibrating, resonating, Ramps::both, stereo, output>(c, st, i, std::min(to, s.attackEnd));
        if (st.left || i >= to) return i;
    }
    if (i < s.bodyEnd) {
        i = run<vibrating, resonating, Ramps::none, stereo, output>(c, st, i, std::min(to, s.bodyEnd));
        if (st.left || i >= to) return i;
    }
    // After the attack (a body ends where it does) only the release ramp is left.
    if (s.attackKnown) return run<vibrating, resonating, Ramps::release, stereo, output>(c, st, i, to);
    return run<vibrating, resonating, Ramps::both, stereo, output>(c, st, i, to);
}

template <Output output>
std::int64_t playAny(const Setup& c, State& st, const Segments& s, std::int64_t i, std::int64_t to) noexcept {
    const bool stereo = output == Output::mix && c.right;
    if (c.vibrato > 0)
        return stereo ? play<true, true, true, output>(c, st, s, i, to) : play<true, true, false, output>(c, st, s, i, to);
    if (c.buzz > 0)
        return stereo ? play<false, true, true, output>(c, st, s, i, to)
                      : play<false, true, false, output>(c, st, s, i, to);
    return stereo ? play<false, false, true, output>(c, st, s, i, to) : play<false, false, false, output>(c, st, s, i, to);
}

Setup setupOf(const SampleVoice& v, std::int64_t from, std::int64_t start, std::int64_t stop, std::int64_t first,
              float* left, float* right, float* send, float pan, float space, double speedScale,
              double speedStep) {
    Setup c;
    c.data = v.samples + v.region.start;
    c.loops = v.region.loopEnd >= 1;
    c.loopEndIndex = v.region.loopEnd;
    c.loopStartIndex = v.region.loopStart;
    c.loopEnd = static_cast<double>(v.region.loopEnd);
    c.loopStart = static_cast<double>(v.region.loopStart);
    c.loopLength = c.loopEnd - c.loopStart;
    c.last = static_cast<double>(v.region.count - 1);
    c.speed = v.speed;
    c.vibrato = v.vibrato;
    c.filter = v.filter;
    c.body = v.body;
    c.buzz = v.buzz;
    c.scale = v.scale;
    c.attack = v.attack;
    c.decay = v.decay;
    c.release = v.release;
    c.releaseFrames = static_cast<float>(v.release);
    c.releaseEnd = stop + v.release - from;
    c.age0 = from - start;
    c.leftGain = right ? std::sqrt(1.0f - pan) : 1.0f;
    c.rightGain = std::sqrt(1.0f + pan);
    c.space = space;
    c.left = left;
    c.right = right;
    c.send = send;
    // A zero scale keeps the general form, whose sum decides the sign of a zero step.
    c.steady = speedStep == 0 && speedScale != 0;
    c.steadyStep = speedScale * v.speed;
    c.speedScale = speedScale;
    c.speedStep = speedStep;
    c.first = first;
    c.table = v.vibrato > 0 ? &vibratoTable() : nullptr;
    return c;
}

// One voice of `renderDry` while it renders.
struct Lane {
    Setup c;
    State st;
    Segments segments;
    std::int64_t end;
    SampleVoice::Dry* dry;
};

#if defined(__SSE2__)

// Frames and ages stay below this in the side-by-side loop, so that their sums and differences in doubles
// are exact and their float values are those of the integers.
constexpr std::int64_t exactFrames = std::int64_t{1} << 52;

// Whether the side-by-side loop computes this voice exactly as `run` does: a steady step, positions that
// fit 32-bit indices, and a loop end inside the zone, so that the two samples around any position can be
// read as one pair.
bool sideBySide(const Lane& l, std::int64_t frames) {
    const Setup& c = l.c;
    const SampleZone& z = l.dry->voice->region;
    if (!c.steady || z.count >= (std::int64_t{1} << 31)) return false;
    if (c.loops && (z.loopEnd >= z.count || z.loopStart < 0)) return false;
    const auto small = [](std::int64_t x) { return x > -exactFrames && x < exactFrames; };
    return frames < (std::int64_t{1} << 31) && small(c.releaseEnd) && small(c.age0) && small(c.age0 + frames);
}

// Frames [i, end) of four voices at once, one in each lane of the vector registers: each lane evaluates the
// very operations `run` does for its voice, in the same order and precision, so every value is identical.
// With `ramped`, both ramps are computed on every frame (each is exactly 1 where `run` leaves it out);
// without, every lane must be in its body over the range. With `vibrating`, the pitch follows the vibrato
// table, as far as it reaches. Returns the frame reached: `end`, or the first frame at which a lane would
// leave its zone or outlive the vibrato table, which is left to `run`.
template <bool vibrating, bool resonating, bool ramped>
std::int64_t four(Lane* const* lanes, std::int64_t i, std::int64_t end) noexcept {
    const Setup& c0 = lanes[0]->c;
    const Setup& c1 = lanes[1]->c;
    const Setup& c2 = lanes[2]->c;
    const Setup& c3 = lanes[3]->c;
    const auto pd = [&](auto field) { return std::pair{_mm_set_pd(field(c1), field(c0)), _mm_set_pd(field(c3), field(c2))}; };
    const auto ps = [&](auto field) { return _mm_set_ps(field(c3), field(c2), field(c1), field(c0)); };
    const double noLimit = std::numeric_limits<double>::quiet_NaN();  // compares false: no end check

    const auto [loopEnd01, loopEnd23] = pd([](const Setup& c) { return c.loopEnd; });
    const auto [limit01, limit23] = pd([&](const Setup& c) { return c.loops ? noLimit : c.last; });
    const auto [step01, step23] = pd([](const Setup& c) { return c.steadyStep; });
    const auto [releaseEnd01, releaseEnd23] = pd([](const Setup& c) { return static_cast<double>(c.releaseEnd); });
    const auto [age01, age23] = pd([](const Setup& c) { return static_cast<double>(c.age0); });
    const auto mask = [](bool on) { return on ? std::int64_t{-1} : std::int64_t{0}; };
    const __m128d loops01 = _mm_castsi128_pd(_mm_set_epi64x(mask(c1.loops), mask(c0.loops)));
    const __m128d loops23 = _mm_castsi128_pd(_mm_set_epi64x(mask(c3.loops), mask(c2.loops)));
    const auto loopIndex = [](const Setup& c) { return c.loops ? static_cast<std::int32_t>(c.loopEndIndex) : -1; };
    const __m128i loopEndIndex = _mm_set_epi32(loopIndex(c3), loopIndex(c2), loopIndex(c1), loopIndex(c0));
    const __m128 wrapped = ps([](const Setup& c) { return c.loops ? static_cast<float>(c.data[c.loopStartIndex]) : 0.0f; });
    const __m128 filter = ps([](const Setup& c) { return c.filter; });
    const __m128 scale = ps([](const Setup& c) { return c.scale; });
    const __m128 decay = ps([](const Setup& c) { return c.decay; });
    const __m128 body = ps([](const Setup& c) { return c.body; });
    const __m128 buzz = ps([](const Setup& c) { return c.buzz + 0.1f; });
    const __m128 releaseFrames = ps([](const Setup& c) { return c.releaseFrames; });
    const __m128 attack = ps([](const Setup& c) { return c.attack; });
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 damping = _mm_set1_ps(0.32f);
    const __m128i oneIndex = _mm_set1_epi32(1);
    const __m128d zero = _mm_setzero_pd();
    const std::int16_t* const data[4] = {c0.data, c1.data, c2.data, c3.data};
    const std::int64_t ageAt0[4] = {c0.age0, c1.age0, c2.age0, c3.age0};
    const auto [vibrato01, vibrato23] = pd([](const Setup& c) { return c.vibrato; });
    const VibratoTable* const table = c0.table;
    const __m128d unity = _mm_set1_pd(1.0);
    float* const out[4] = {c0.left, c1.left, c2.left, c3.left};

    State* const st[4] = {&lanes[0]->st, &lanes[1]->st, &lanes[2]->st, &lanes[3]->st};
    __m128d phase01 = _mm_set_pd(st[1]->phase, st[0]->phase);
    __m128d phase23 = _mm_set_pd(st[3]->phase, st[2]->phase);
    __m128 lp = _mm_set_ps(st[3]->lp, st[2]->lp, st[1]->lp, st[0]->lp);
    __m128 envelope = _mm_set_ps(st[3]->envelope, st[2]->envelope, st[1]->envelope, st[0]->envelope);
    __m128 state1 = _mm_set_ps(st[3]->state1, st[2]->state1, st[1]->state1, st[0]->state1);
    __m128 state2 = _mm_set_ps(st[3]->state2, st[2]->state2, st[1]->state2, st[0]->state2);

    // One frame of every lane into `o`; false, changing nothing but a loop wrap, when a lane would leave
    // its zone.
    const auto frame = [&](std::int64_t f, __m128& o) __attribute__((always_inline)) {
        const __m128d wrap01 = _mm_and_pd(loops01, _mm_cmpge_pd(phase01, loopEnd01));
        const __m128d wrap23 = _mm_and_pd(loops23, _mm_cmpge_pd(phase23, loopEnd23));
        if (_mm_movemask_pd(_mm_or_pd(wrap01, wrap23)) != 0) {
            alignas(16) double p[4];
            _mm_store_pd(p, phase01);
            _mm_store_pd(p + 2, phase23);
            for (int j = 0; j < 4; ++j) {
                const Setup& c = lanes[j]->c;
                if (c.loops && p[j] >= c.loopEnd) {
                    p[j] -= c.loopLength;
                    if (p[j] >= c.loopEnd) p[j] = c.loopStart + std::fmod(p[j] - c.loopStart, c.loopLength);
                }
            }
            phase01 = _mm_load_pd(p);
            phase23 = _mm_load_pd(p + 2);
        }
        const __m128d out01 = _mm_or_pd(_mm_cmpnge_pd(phase01, zero), _mm_cmpge_pd(phase01, limit01));
        const __m128d out23 = _mm_or_pd(_mm_cmpnge_pd(phase23, zero), _mm_cmpge_pd(phase23, limit23));
        if (_mm_movemask_pd(_mm_or_pd(out01, out23)) != 0) return false;
        __m128d stepNow01 = step01, stepNow23 = step23;
        if constexpr (vibrating) {
            std::int64_t age[4];
            for (int j = 0; j < 4; ++j) age[j] = ageAt0[j] + f;
            if (std::max({age[0], age[1], age[2], age[3]}) >= VibratoTable::ages) return false;
            const auto wave = [&](int j) { return table->wave[static_cast<std::size_t>(age[j])]; };
            // Subtracting 0 once the dip is over changes nothing, as its test in `stepAt` leaves it out.
            const auto dip = [&](int j) {
                return age[j] < VibratoTable::dipping ? table->dip[static_cast<std::size_t>(age[j])] : 0.0;
            };
            stepNow01 = _mm_mul_pd(step01, _mm_sub_pd(_mm_add_pd(unity, _mm_mul_pd(_mm_set_pd(wave(1), wave(0)), vibrato01)),
                                                      _mm_set_pd(dip(1), dip(0))));
            stepNow23 = _mm_mul_pd(step23, _mm_sub_pd(_mm_add_pd(unity, _mm_mul_pd(_mm_set_pd(wave(3), wave(2)), vibrato23)),
                                                      _mm_set_pd(dip(3), dip(2))));
        }

        const __m128i k01 = _mm_cvttpd_epi32(phase01);
        const __m128i k23 = _mm_cvttpd_epi32(phase23);
        const __m128i k = _mm_unpacklo_epi64(k01, k23);
        const std::int64_t at[4] = {_mm_cvttsd_si64(phase01), _mm_cvttsd_si64(_mm_unpackhi_pd(phase01, phase01)),
                                    _mm_cvttsd_si64(phase23), _mm_cvttsd_si64(_mm_unpackhi_pd(phase23, phase23))};
        // Samples k and k + 1 of each lane, as one 32-bit word: the low half is k (little-endian).
        // Built in registers: four narrow stores read back as one vector would stall the load.
        const auto word = [&](int j) {
            std::int32_t w;
            std::memcpy(&w, data[j] + at[j], sizeof w);
            return _mm_cvtsi32_si128(w);
        };
        const __m128i pairs = _mm_unpacklo_epi64(_mm_unpacklo_epi32(word(0), word(1)), _mm_unpacklo_epi32(word(2), word(3)));
        const __m128 a = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16));
        __m128 b = _mm_cvtepi32_ps(_mm_srai_epi32(pairs, 16));
        const __m128 atLoopEnd = _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_add_epi32(k, oneIndex), loopEndIndex));
        b = _mm_or_ps(_mm_and_ps(atLoopEnd, wrapped), _mm_andnot_ps(atLoopEnd, b));

        const __m128d position01 = phase01;
        const __m128d position23 = phase23;
        phase01 = _mm_add_pd(phase01, stepNow01);
        phase23 = _mm_add_pd(phase23, stepNow23);
        const __m128 fraction = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(position01, _mm_cvtepi32_pd(k01))),
                                              _mm_cvtpd_ps(_mm_sub_pd(position23, _mm_cvtepi32_pd(k23))));
        const __m128 x = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), fraction));
        lp = _mm_add_ps(lp, _mm_mul_ps(filter, _mm_sub_ps(x, lp)));
        __m128 y = lp;
        if constexpr (resonating) {
            state1 = _mm_add_ps(state1, _mm_mul_ps(body, state2));
            state2 = _mm_add_ps(state2, _mm_mul_ps(body, _mm_sub_ps(_mm_sub_ps(y, state1), _mm_mul_ps(damping, state2))));
            y = _mm_add_ps(y, _mm_mul_ps(buzz, state2));
        }
        if constexpr (ramped) {
            const __m128d frameIndex = _mm_set1_pd(static_cast<double>(f));
            const __m128 remaining = _mm_movelh_ps(_mm_cvtpd_ps(_mm_sub_pd(releaseEnd01, frameIndex)),
                                                   _mm_cvtpd_ps(_mm_sub_pd(releaseEnd23, frameIndex)));
            const __m128 age = _mm_movelh_ps(_mm_cvtpd_ps(_mm_add_pd(age01, frameIndex)),
                                             _mm_cvtpd_ps(_mm_add_pd(age23, frameIndex)));
            // min(1, q) is std::min(q, 1.0f): 1 where 1 < q, else q.
            const __m128 r = _mm_min_ps(one, _mm_div_ps(remaining, releaseFrames));
            const __m128 g = _mm_min_ps(one, _mm_mul_ps(attack, age));
            o = _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(_mm_mul_ps(r, r), y), scale), envelope), g);
        } else {
            o = _mm_mul_ps(_mm_mul_ps(y, scale), envelope);
        }
        envelope = _mm_mul_ps(envelope, decay);
        return true;
    };
    const auto scatter = [&](std::int64_t f, __m128 o) {
        alignas(16) float v[4];
        _mm_store_ps(v, o);
        for (int j = 0; j < 4; ++j) out[j][f] = v[j];
    };

    bool stopped = false;
    for (; i + 4 <= end && !stopped; i += 4) {
        __m128 o0, o1, o2, o3;
        if (!frame(i, o0)) {
            stopped = true;
            break;
        }
        if (!frame(i + 1, o1)) {
            scatter(i, o0);
            i += 1;
            stopped = true;
            break;
        }
        if (!frame(i + 2, o2)) {
            scatter(i, o0);
            scatter(i + 1, o1);
            i += 2;
            stopped = true;
            break;
        }
        if (!frame(i + 3, o3)) {
            scatter(i, o0);
            scatter(i + 1, o1);
            scatter(i + 2, o2);
            i += 3;
            stopped = true;
            break;
        }
        _MM_TRANSPOSE4_PS(o0, o1, o2, o3);
        _mm_storeu_ps(out[0] + i, o0);
        _mm_storeu_ps(out[1] + i, o1);
        _mm_storeu_ps(out[2] + i, o2);
        _mm_storeu_ps(out[3] + i, o3);
    }
    for (; i < end && !stopped; ++i) {
        __m128 o;
        if (!frame(i, o)) break;
        scatter(i, o);
    }

    alignas(16) double p[4];
    alignas(16) float l[4], e[4], s1[4], s2[4];
    _mm_store_pd(p, phase01);
    _mm_store_pd(p + 2, phase23);
    _mm_store_ps(l, lp);
    _mm_store_ps(e, envelope);
    _mm_store_ps(s1, state1);
    _mm_store_ps(s2, state2);
    for (int j = 0; j < 4; ++j) {
        st[j]->phase = p[j];
        st[j]->lp = l[j];
        st[j]->envelope = e[j];
        st[j]->state1 = s1[j];
        st[j]->state2 = s2[j];
    }
    return i;
}

// Four voices of the same kind: each runs alone up to the first frame they all play, then side by side as
// long as they all play and stay in their zones, then alone again to its own end.
template <bool vibrating, bool resonating>
void playFour(Lane* const* lanes) noexcept {
    std::int64_t lo = lanes[0]->c.first, hi = lanes[0]->end;
    std::int64_t bodyLo = lanes[0]->segments.attackEnd, bodyHi = lanes[0]->segments.bodyEnd;
    for (int j = 1; j < 4; ++j) {
        lo = std::max(lo, lanes[j]->c.first);
        hi = std::min(hi, lanes[j]->end);
        bodyLo = std::max(bodyLo, lanes[j]->segments.attackEnd);
        bodyHi = std::min(bodyHi, lanes[j]->segments.bodyEnd);
    }
    std::int64_t reached[4];
    bool together = true;
    for (int j = 0; j < 4; ++j) {
        Lane& l = *lanes[j];
        reached[j] = l.c.first;
        if (hi - lo < 8) continue;
        reached[j] = playAny<Output::dry>(l.c, l.st, l.segments, l.c.first, lo);
        together = together && !l.st.left;
    }
    if (together && hi - lo >= 8) {
        std::int64_t i = lo;
        while (i < hi) {
            std::int64_t target = hi;
            std::int64_t at = 0;
            if (i < bodyLo) {
                target = std::min(bodyLo, hi);
                at = four<vibrating, resonating, true>(lanes, i, target);
            } else if (i < bodyHi) {
                target = std::min(bodyHi, hi);
                at = four<vibrating, resonating, false>(lanes, i, target);
            } else {
                at = four<vibrating, resonating, true>(lanes, i, target);
            }
            i = at;
            if (at < target) break;
        }
        for (std::int64_t& r : reached) r = i;
    }
    for (int j = 0; j < 4; ++j) {
        Lane& l = *lanes[j];
        if (!l.st.left) reached[j] = playAny<Output::dry>(l.c, l.st, l.segments, reached[j], l.end);
        l.dry->done = reached[j];
    }
}

#endif

void playAlone(Lane& l) noexcept { l.dry->done = playAny<Output::dry>(l.c, l.st, l.segments, l.c.first, l.end); }

void finish(Lane& l) noexcept {
    SampleVoice& v = *l.dry->voice;
    v.phase = l.st.phase;
    v.lp = l.st.lp;
    v.envelope = l.st.envelope;
    v.state1 = l.st.state1;
    v.state2 = l.st.state2;
    l.dry->inside = !l.st.left;
}

}  // namespace

bool SampleVoice::render(std::span<float> left, std::span<float> send, std::int64_t from, std::int64_t start,
                         std::int64_t stop, float space, std::span<float> right, float pan, double speedScale,
                         double speedStep) {
    std::size_t size = left.size();
    if (!send.empty()) size = std::min(size, send.size());
    if (!right.empty()) size = std::min(size, right.size());
    const auto frames = static_cast<std::int64_t>(size);
    const std::int64_t first = std::max<std::int64_t>(0, start - from);
    const std::int64_t end = std::min(stop + release - from, frames);

    State st{phase, lp, envelope, state1, state2};
    if (first < end) {
        const Setup c = setupOf(*this, from, start, stop, first, left.data(), right.empty() ? nullptr : right.data(),
                                send.empty() ? nullptr : send.data(), pan, space, speedScale, speedStep);
        playAny<Output::mix>(c, st, segments(c, end, stop, from), first, end);
    }
    phase = st.phase;
    lp = st.lp;
    envelope = st.envelope;
    state1 = st.state1;
    state2 = st.state2;
    if (st.left) return false;
    return sounding(from, frames, stop);
}

bool SampleVoice::sounding(std::int64_t from, std::int64_t frames, std::int64_t stop) const noexcept {
    const std::int64_t end = std::min(stop + release - from, frames);
    return from + end < stop + release && envelope > 0.00001f;
}

void SampleVoice::renderDry(std::span<Dry> voices, std::int64_t from, std::int64_t frames) noexcept {
    // Voices wait here until four of one kind can run side by side: plain, with a body resonance, and with
    // the resonance and a vibrato.
    Lane waiting[3][4];
    int count[3] = {0, 0, 0};
    for (Dry& d : voices) {
        SampleVoice& v = *d.voice;
        d.first = std::max<std::int64_t>(0, d.start - from);
        const std::int64_t end = std::min(d.stop + v.release - from, frames);
        d.done = d.first;
        d.inside = true;
        if (d.first >= end) continue;
        Lane l;
        l.c = setupOf(v, from, d.start, d.stop, d.first, d.out, nullptr, nullptr, 0, 0, 1.0, 0.0);
        l.st = State{v.phase, v.lp, v.envelope, v.state1, v.state2};
        l.segments = segments(l.c, end, d.stop, from);
        l.end = end;
        l.dry = &d;
#if defined(__SSE2__)
        if (sideBySide(l, frames)) {
            const int kind = v.vibrato > 0 ? 2 : v.buzz > 0 ? 1 : 0;
            waiting[kind][count[kind]++] = l;
            if (count[kind] == 4) {
                Lane* lanes[4] = {&waiting[kind][0], &waiting[kind][1], &waiting[kind][2], &waiting[kind][3]};
                if (kind == 2)
                    playFour<true, true>(lanes);
                else if (kind == 1)
                    playFour<false, true>(lanes);
                else
                    playFour<false, false>(lanes);
                for (Lane* x : lanes) finish(*x);
                count[kind] = 0;
            }
            continue;
        }
#endif
        playAlone(l);
        finish(l);
    }
    for (int kind = 0; kind < 3; ++kind)
        for (int j = 0; j < count[kind]; ++j) {
            playAlone(waiting[kind][j]);
            finish(waiting[kind][j]);
        }
}

}  // namespace quillmar::engine
