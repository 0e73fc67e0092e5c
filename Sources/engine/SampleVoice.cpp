#include "engine/SampleVoice.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string_view>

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

// Frames [i, end) of the buffers. Returns the frame it stopped at, or −1 when the read position left the
// zone.
template <bool vibrating, bool resonating, Ramps ramps, bool stereo>
std::int64_t run(const Setup& setup, State& st, std::int64_t i, std::int64_t end) noexcept {
    // A private copy, which no output pointer can reach, so its fields may stay in registers.
    const Setup c = setup;
    double phase = st.phase;
    float lp = st.lp, envelope = st.envelope, state1 = st.state1, state2 = st.state2;
    std::int64_t result = end;
    for (; i < end; ++i) {
        if (c.loops && phase >= c.loopEnd) {
            phase -= c.loopLength;
            // Only a step longer than the loop gets here; the remainder ends the wrap for any finite phase.
            if (phase >= c.loopEnd) phase = c.loopStart + std::fmod(phase - c.loopStart, c.loopLength);
        }
        // A non-finite or negative position would read outside the zone; only a zone without a loop runs
        // out, a looped zone may end its loop on its last sample.
        if (!(phase >= 0) || (!c.loops && phase >= c.last)) {
            result = -1;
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
        c.left[i] += out * c.leftGain;
        if constexpr (stereo) c.right[i] += out * c.rightGain;
        if (c.send) c.send[i] += out * c.space;
    }
    st.phase = phase;
    st.lp = lp;
    st.envelope = envelope;
    st.state1 = state1;
    st.state2 = state2;
    return result;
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

template <bool vibrating, bool resonating, bool stereo>
bool play(const Setup& c, State& st, std::int64_t end, std::int64_t stop, std::int64_t from) noexcept {
    // The attack: up to the first frame whose ramp is exactly 1.
    const std::int64_t done = attackDone(c.attack);
    const std::int64_t attackEnd = done < 0 ? end : std::clamp(done - c.age0, c.first, end);
    // The body runs to the note-off frame, where the release ramp is still exactly 1 (a negative release
    // has no body).
    const std::int64_t bodyEnd = c.release >= 0 ? std::clamp(stop - from + 1, attackEnd, end) : attackEnd;

    if (run<vibrating, resonating, Ramps::both, stereo>(c, st, c.first, attackEnd) < 0) return false;
    if (run<vibrating, resonating, Ramps::none, stereo>(c, st, attackEnd, bodyEnd) < 0) return false;
    // After the attack (a body ends where it does) only the release ramp is left.
    if (done >= 0) return run<vibrating, resonating, Ramps::release, stereo>(c, st, bodyEnd, end) >= 0;
    return run<vibrating, resonating, Ramps::both, stereo>(c, st, bodyEnd, end) >= 0;
}

template <bool vibrating, bool resonating>
bool playOn(const Setup& c, State& st, std::int64_t end, std::int64_t stop, std::int64_t from) noexcept {
    return c.right ? play<vibrating, resonating, true>(c, st, end, stop, from)
                   : play<vibrating, resonating, false>(c, st, end, stop, from);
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

    Setup c;
    c.data = samples + region.start;
    c.loops = region.loopEnd >= 1;
    c.loopEndIndex = region.loopEnd;
    c.loopStartIndex = region.loopStart;
    c.loopEnd = static_cast<double>(region.loopEnd);
    c.loopStart = static_cast<double>(region.loopStart);
    c.loopLength = c.loopEnd - c.loopStart;
    c.last = static_cast<double>(region.count - 1);
    c.speed = speed;
    c.vibrato = vibrato;
    c.filter = filter;
    c.body = body;
    c.buzz = buzz;
    c.scale = scale;
    c.attack = attack;
    c.decay = decay;
    c.release = release;
    c.releaseFrames = static_cast<float>(release);
    c.releaseEnd = stop + release - from;
    c.age0 = from - start;
    c.leftGain = right.empty() ? 1.0f : std::sqrt(1.0f - pan);
    c.rightGain = std::sqrt(1.0f + pan);
    c.space = space;
    c.left = left.data();
    c.right = right.empty() ? nullptr : right.data();
    c.send = send.empty() ? nullptr : send.data();
    // A zero scale keeps the general form, whose sum decides the sign of a zero step.
    c.steady = speedStep == 0 && speedScale != 0;
    c.steadyStep = speedScale * speed;
    c.speedScale = speedScale;
    c.speedStep = speedStep;
    c.first = first;
    c.table = nullptr;

    State st{phase, lp, envelope, state1, state2};
    bool inside = true;
    if (first < end) {
        if (vibrato > 0) {
            c.table = &vibratoTable();
            inside = playOn<true, true>(c, st, end, stop, from);
        } else if (buzz > 0) {
            inside = playOn<false, true>(c, st, end, stop, from);
        } else {
            inside = playOn<false, false>(c, st, end, stop, from);
        }
    }
    phase = st.phase;
    lp = st.lp;
    envelope = st.envelope;
    state1 = st.state1;
    state2 = st.state2;
    if (!inside) return false;
    return from + end < stop + release && envelope > 0.00001f;
}

}  // namespace quillmar::engine
