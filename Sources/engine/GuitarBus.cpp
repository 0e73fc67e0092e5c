#include "engine/GuitarBus.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "core/Denormals.h"
#include "engine/FastExp2.h"
#include "engine/FastSine.h"
#include "engine/FastTanh.h"

namespace quillmar::engine {

namespace {

constexpr float rate = 44'100.0f;
constexpr float twoPi = 6.283185f;

// Beyond this the feedback paths could overflow to inf and then NaN, which would stick in the stage state
// for good; no real signal comes near it (80 dB above full scale).
constexpr float inputLimit = 1.0e4f;

float lfoStep(float hz) { return hz * twoPi / rate; }

void advance(float& phase, float step) {
    phase += step;
    if (phase > twoPi) phase -= twoPi;
}

using Four = float __attribute__((vector_size(16)));
using Lanes = std::int32_t __attribute__((vector_size(16)));

Four load(const float* p) noexcept {
    Four v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store(float* p, Four v) noexcept { std::memcpy(p, &v, sizeof v); }

// A one-pole filter, y ← y + a (x − y), run four samples at a time: y[k] = b y[k − 1] + a x[k] with
// b = 1 − a is a prefix scan, two shifted multiply-adds per group, and only the last output of a group
// waits for the one before. Groups are counted from the filter's first sample, not from the block's, and a
// group cut by the end of a block is finished by the next from the inputs it kept: an output depends only
// on the inputs before it, so it is the same however the samples are split into blocks.
class Pole {
public:
    // The output at the end of the last whole group, the scaled inputs of the group begun and the last
    // output.
    struct State {
        float y = 0;
        Four begun{};
        float last = 0;

        // Makes the last output the start of a new group: the scaled inputs kept belong to the old
        // coefficient, so after a change the filter must go on from what it last gave out.
        void settle() noexcept {
            y = last;
            begun = Four{};
        }
    };

    explicit Pole(float a) noexcept : a_(a) {
        const float b = 1.0f - a;
        b_ = Four{b, b, b, b};
        b2_ = b_ * b_;
        powers_ = Four{b, b * b, b * b * b, b * b * b * b};
    }

    // Filters x[0 ..< n] into out (which may be x), `done` samples of the current group having run before.
    [[gnu::always_inline]] void run(State& s, std::size_t done, const float* x, float* out,
                                    std::size_t n) const noexcept {
        std::size_t j = 0;
        if (done > 0) {
            const std::size_t m = std::min(4 - done, n);
            Four v = s.begun;
            for (std::size_t i = 0; i < m; ++i) v[done + i] = a_ * x[i];
            const Four z = group(v, s.y);
            for (std::size_t i = 0; i < m; ++i) out[i] = z[done + i];
            if (done + m == 4) {
                s.y = z[3];
                s.begun = Four{};
            } else {
                s.begun = v;
            }
            j = m;
        }
        const Four a{a_, a_, a_, a_};
        for (; j + 4 <= n; j += 4) {
            const Four z = group(load(x + j) * a, s.y);
            store(out + j, z);
            s.y = z[3];
        }
        if (j < n) {
            Four v{};
            for (std::size_t i = 0; j + i < n; ++i) v[i] = a_ * x[j + i];
            const Four z = group(v, s.y);
            for (std::size_t i = 0; j + i < n; ++i) out[j + i] = z[i];
            s.begun = v;
        }
        if (n > 0) s.last = out[n - 1];
    }

private:
    Four group(Four v, float y) const noexcept {
        v += b_ * __builtin_shuffle(Four{}, v, Lanes{0, 4, 5, 6});
        v += b2_ * __builtin_shuffle(Four{}, v, Lanes{0, 1, 4, 5});
        return v + powers_ * y;
    }

    float a_;
    Four b_, b2_, powers_;
};

}  // namespace

// Four-line feedback delay network of the reverb pedal.
class GuitarBus::Room {
public:
    static constexpr std::array<std::size_t, 4> lengths{1'297, 1'543, 1'789, 2'063};

    Room() {
        for (std::size_t i = 0; i < 4; ++i) taps[i].assign(lengths[i], 0.0f);
    }

    static constexpr std::size_t most = 256;
    using Wet = std::array<float, most>;

    // Runs the network of each room on its x[c][0 ..< n] (n ≤ 256) and writes its outputs to wet[c][0 ..< n].
    // Every line is longer than a block, so a block reads only samples written before it: the reads come
    // out as one contiguous copy per line, the damping filters run on those copies as one-pole scans
    // (`done` samples of their current group having run before), and the writes go back as contiguous
    // stores.
    template <std::size_t C>
    static void run(const std::array<Room*, C>& rooms, const std::array<const float*, C>& x, std::array<Wet, C>& wet,
                    std::size_t n, float feedback, float damping, std::size_t done) noexcept {
        const Pole damper(damping);
        alignas(32) std::array<std::array<float, most>, 4> e;
        for (std::size_t c = 0; c < C; ++c) {
            Room& room = *rooms[c];
            for (std::size_t i = 0; i < 4; ++i) {
                room.ring(i, n, [&](float* line, std::size_t at, std::size_t j, std::size_t m) {
                    std::copy_n(line + at, m, e[i].data() + j);
                });
                damper.run(room.filtered[i], done, e[i].data(), e[i].data(), n);
            }
            Wet& s = wet[c];
            for (std::size_t j = 0; j < n; ++j) s[j] = 0.5f * (((e[0][j] + e[1][j]) + e[2][j]) + e[3][j]);
            for (std::size_t i = 0; i < 4; ++i) {
                room.ring(i, n, [&](float* line, std::size_t at, std::size_t j, std::size_t m) {
                    const float* fi = e[i].data() + j;
                    const float* sj = s.data() + j;
                    const float* xj = x[c] + j;
                    float* out = line + at;
                    for (std::size_t q = 0; q < m; ++q) out[q] = xj[q] + feedback * (sj[q] - fi[q]);
                });
                room.heads[i] = (room.heads[i] + n) % lengths[i];
            }
            for (std::size_t j = 0; j < n; ++j) s[j] *= 0.47f;
        }
    }

    // The damping filters go on from their last outputs (see `Pole::State::settle`).
    void settle() noexcept {
        for (Pole::State& pole : filtered) pole.settle();
    }

private:
    // Calls visit(line, index, offset, count) for the one or two contiguous runs that the next n samples of
    // line i occupy.
    template <typename Visit>
    void ring(std::size_t i, std::size_t n, Visit&& visit) noexcept {
        const std::size_t head = heads[i], first = std::min(n, lengths[i] - head);
        visit(taps[i].data(), head, 0, first);
        if (first < n) visit(taps[i].data(), 0, first, n - first);
    }

    std::array<std::vector<float>, 4> taps;
    std::array<std::size_t, 4> heads{};
    std::array<Pole::State, 4> filtered{};
};

// One pedal that is on: its knobs, the coefficients derived from them and its running state.
//
// The kernels run C stages of the same kind and knobs at once (the two sides of a track: C = 2), each on
// its own samples and with its own filters, envelopes and delay lines, so that the recursions of the two
// sides overlap instead of running one after the other. What depends only on time (the LFO phase, the
// write position of a delay line, the glide of a delay time) is equal in such stages (`inStep`), so it
// is computed once and stored back into all of them. For every side, the result is the same to the bit
// as a run of its stage alone.
class GuitarBus::Stage {
public:
    template <std::size_t C>
    using Stages = std::array<Stage*, C>;
    template <std::size_t C>
    using Sides = std::array<float*, C>;

    explicit Stage(const Pedal& pedal) {
        switch (pedal.kind) {
        case EffectKind::delay: ring.assign(44'102, 0.0f); break;
        case EffectKind::chorus:
        case EffectKind::flanger: ring.assign(2'048, 0.0f); break;
        case EffectKind::reverb: room = std::make_unique<Room>(); break;
        default: break;
        }
        set(pedal);
    }

    // Takes new knob values and keeps the state. The filters start a new group of four from here.
    void set(const Pedal& next) {
        pedal = next;
        for (Pole::State& pole : poles) pole.settle();
        if (room) room->settle();
        done = 0;
        const std::array<double, 3> fallback = defaults(pedal.kind);
        for (std::size_t i = 0; i < 3; ++i) {
            double v = i < pedal.values.size() ? pedal.values[i] : fallback[i];
            if (!std::isfinite(v)) v = fallback[i];
            k[i] = static_cast<float>(std::clamp(v, 0.0, 1.0));
        }
        derive();
    }

    // Whether `other` plays the same sound from the same point in time, so that the two can run together.
    bool inStep(const Stage& other) const noexcept {
        return pedal.kind == other.pedal.kind && k == other.k && phase == other.phase && pos == other.pos &&
               done == other.done &&
               glide == other.glide;
    }

    template <std::size_t C>
    static void process(const Stages<C>& s, const Sides<C>& x, std::size_t n) noexcept {
        switch (s[0]->pedal.kind) {
        case EffectKind::gate: gate<C>(s, x, n); break;
        case EffectKind::compressor: compressor<C>(s, x, n); break;
        case EffectKind::wah: wah<C>(s, x, n); break;
        case EffectKind::tremolo: tremolo<C>(s, x, n); break;
        case EffectKind::eq: eq<C>(s, x, n); break;
        case EffectKind::overdrive: shape<EffectKind::overdrive, C>(s, x, n); break;
        case EffectKind::distortion: shape<EffectKind::distortion, C>(s, x, n); break;
        case EffectKind::fuzz: shape<EffectKind::fuzz, C>(s, x, n); break;
        case EffectKind::amp: shape<EffectKind::amp, C>(s, x, n); break;
        case EffectKind::chorus:
        case EffectKind::flanger: swept<C>(s, x, n); break;
        case EffectKind::delay: echo<C>(s, x, n); break;
        case EffectKind::reverb: reverb<C>(s, x, n); break;
        }
        for (Stage* stage : s) stage->done = (stage->done + n) % 4;
    }

    Pedal pedal;
    float low = 0, high = 0;  // the wah's filter
    float env = 0;            // the gate's and the compressor's envelope
    float glide = 0;          // the delay time on its way to the knob's
    float phase = 0;
    std::int64_t pos = 0, hold = 0;
    std::array<Pole::State, 4> poles{};
    std::size_t done = 0;  // samples run in the filters' current group of four
    std::vector<float> ring;
    std::unique_ptr<Room> room;

private:
    // Coefficients of the kind, recomputed whenever the knobs change. Their meaning depends on the kind.
    void derive() {
        const float k0 = k[0], k1 = k[1], k2 = k[2];
        switch (pedal.kind) {
        case EffectKind::gate:
            threshold = std::pow(10.0f, (54.0f * k0 - 72.0f) / 20.0f);
            holdLength = static_cast<std::int64_t>(6'615.0f * k1);
            release = 1.0f / ((0.55f * k2 + 0.02f) * rate);
            break;
        case EffectKind::compressor:
            compLevel = 0.38f * std::pow(0.06f, k0);
            exponent = 0.96f * k0;
            makeUp = std::pow(10.0f, 0.75f * k2);
            attack = 1.0f / ((0.059f * k1 + 0.001f) * rate);
            break;
        case EffectKind::wah:
        case EffectKind::chorus:
        case EffectKind::flanger: step = lfoStep(4.0f * k0 * k0 + 0.08f); break;
        case EffectKind::tremolo: step = lfoStep(11.0f * k0 + 0.5f); break;
        case EffectKind::eq:
            gainLow = std::pow(10.0f, 1.2f * (k0 - 0.5f));
            gainMid = std::pow(10.0f, 1.2f * (k1 - 0.5f));
            gainHigh = std::pow(10.0f, 1.2f * (k2 - 0.5f));
            break;
        case EffectKind::overdrive:
        case EffectKind::distortion:
        case EffectKind::fuzz:
        case EffectKind::amp: {
            float corner = 0, g = 1;
            switch (pedal.kind) {
            case EffectKind::overdrive:
                pre = 1.0f - std::exp(-twoPi * 225.0f / rate);
                drive = 34.0f * k0 * k0 + 2.0f;
                subtract = 0.74f;
                corner = 6'600.0f * k1 * k1 + 700.0f;
                break;
            case EffectKind::distortion:
                pre = 1.0f - std::exp(-twoPi * 116.0f / rate);
                drive = 84.0f * k0 * k0 + 5.0f;
                subtract = 1.0f;
                corner = 6'600.0f * k1 * k1 + 700.0f;
                break;
            case EffectKind::fuzz:
                pre = 1.0f - std::exp(-twoPi * 116.0f / rate);
                drive = 160.0f * k0 * k0 + 12.0f;
                subtract = 1.0f;
                corner = 3'200.0f;
                bias = 1.4f * (k1 - 0.5f);
                break;
            default:
                pre = 0.0104878545f;
                drive = 13.0f * k0 * k0 + 1.3f;
                subtract = 1.0f;
                corner = 4'100.0f * k1 + 1'800.0f;
                g = 1.22f;
                break;
            }
            tone = 1.0f - std::exp(-twoPi * corner / rate);
            gain = (0.66f * k2 * k2 + 0.06f) * g;
            break;
        }
        case EffectKind::delay:
            base = (0.86f * k0 + 0.04f) * rate;
            break;
        case EffectKind::reverb:
            feedback = 0.54f * k0 + 0.4f;
            damping = 0.83f * k1 + 0.12f;
            break;
        }
    }

    // Each kernel keeps the running state in locals for the length of the block and stores it back at the
    // end: the sample stores could otherwise alias the members and force reloads on every sample.

    // The gate's branches follow the signal; two sides in one loop would only mix up their guesses, so
    // each runs on its own.
    template <std::size_t C>
    static void gate(const Stages<C>& s, const Sides<C>& x, std::size_t n) noexcept {
        const Stage& o = *s[0];
        const float open = o.threshold, fall = o.release;
        const std::int64_t holding = o.holdLength;
        for (std::size_t c = 0; c < C; ++c) {
            float e = s[c]->env;
            std::int64_t h = s[c]->hold;
            float* y = x[c];
            for (std::size_t j = 0; j < n; ++j) {
                if (std::fabs(y[j]) > open) {
                    h = holding;
                    e = std::min(e + 0.018f, 1.0f);
                } else if (h >= 1) {
                    h -= 1;
                    e = std::min(e + 0.018f, 1.0f);
                } else {
                    e = std::max(e - fall, 0.0f);
                }
                y[j] = e * y[j];
            }
            s[c]->env = e;
            s[c]->hold = h;
        }
    }

    // The envelope is a recursion and runs alone; the gain curve (floor / e)^power has none, so it runs
    // as exp2(power × log2(…)) over the whole stretch, a fixed trip count that vectorises.
    template <std::size_t C>
    static void compressor(const Stages<C>& s, const Sides<C>& x, std::size_t n) noexcept {
        const Stage& o = *s[0];
        std::array<float, C> e;
        for (std::size_t c = 0; c < C; ++c) e[c] = s[c]->env;
        const float rise = o.attack, gainUp = o.makeUp, floor = o.compLevel, power = o.exponent;
        constexpr std::size_t stretch = 64;
        alignas(32) std::array<std::array<float, stretch>, C> v;
        for (auto& lane : v) lane.fill(floor);
        for (std::size_t start = 0; start < n; start += stretch) {
            const std::size_t m = std::min(stretch, n - start);
            for (std::size_t j = 0; j < m; ++j) {
                for (std::size_t c = 0; c < C; ++c) {
                    const float a = std::fabs(x[c][start + j]);
                    e[c] += (e[c] < a ? rise : 0.00024f) * (a - e[c]);
                    v[c][j] = std::max(e[c], floor);
                }
            }
            for (std::size_t c = 0; c < C; ++c) {
                for (std::size_t j = 0; j < stretch; ++j) v[c][j] = fastExp2(power * fastLog2(floor / v[c][j]));
                float* y = x[c] + start;
                for (std::size_t j = 0; j < m; ++j) y[j] = y[j] * gainUp * v[c][j];
            }
        }
        for (std::size_t c = 0; c < C; ++c) s[c]->env = e[c];
    }

    // The LFO pedals in passes over a stretch: the phase (a short recursion), its sine (none, so it
    // vectorises over the whole stretch), then the rest.
    static constexpr std::size_t sweep = 64;

    // Phases before (`after` false) or after each step of the LFO for the next m samples.
    static float phases(float p, float rate, std::size_t m, bool after, std::array<float, sweep>& out) noexcept {
        for (std::size_t j = 0; j < m; ++j) {
            if (!after) out[j] = p;
            advance(p, rate);
            if (after) out[j] = p;
        }
        return p;
    }

    static void sines(std::array<float, sweep>& v) noexcept {
        for (std::size_t j = 0; j < sweep; ++j) v[j] = sweepSine(v[j]);
    }

    // The filter's recursion bounds the wah, so its sine stays in the same loop, where it overlaps the
    // recursion instead of running as a pass of its own.
    template <std::size_t C>
    static void wah(const Stages<C>& s, const Sides<C>& x, std::size_t n) noexcept {
        const Stage& o = *s[0];
        const float q = 1.15f - 0.88f * o.k[2];
        const float depth = o.k[1], rate = o.step;
        float p = o.phase;
        std::array<float, C> lo, hi;
        for (std::size_t c = 0; c < C; ++c) {
            lo[c] = s[c]->low;
            hi[c] = s[c]->high;
        }
        for (std::size_t j = 0; j < n; ++j) {
            const float sine = sweepSine(p);
            advance(p, rate);
            const float f = 0.3f * (0.5f * depth * sine + 0.5f) + 0.036f;
            for (std::size_t c = 0; c < C; ++c) {
                float& v = x[c][j];
                lo[c] = lo[c] + f * hi[c];
                hi[c] = hi[c] + f * (v - lo[c] - q * hi[c]);
                v = 0.25f * v + 0.78f * hi[c];
            }
        }
        for (std::size_t c = 0; c < C; ++c) {
            s[c]->phase = p;
            s[c]->low = lo[c];
            s[c]->high = hi[c];
        }
    }

    template <std::size_t C>
    static void tremolo(const Stages<C>& s, const Sides<C>& x, std::size_t n) noexcept {
        const Stage& o = *s[0];
        const float sharpness = 8.0f * o.k[2] + 1.0f;
        const float depth = o.k[1], rate = o.step;
        float p = o.phase;
        alignas(32) std::array<float, sweep> g{};
        for (std::size_t start = 0; start < n; start += sweep) {
            const std::size_t m = std::min(sweep, n - start);
            p = phases(p, rate, m, false, g);
            sines(g);
            for (std::size_t j = 0; j < sweep; ++j)
                g[j] = 1.0f - 0.5f * depth * (std::clamp(sharpness * g[j], -1.0f, 1.0f) + 1.0f);
            for (std::size_t c = 0; c < C; ++c) {
                float* y = x[c] + start;
                for (std::size_t j = 0; j < m; ++j) y[j] = g[j] * y[j];
            }
        }
        for (std::size_t c = 0; c < C; ++c) s[c]->phase = p;
    }

    template <std::size_t C>
    static void eq(const Stages<C>& s, const Sides<C>& x, std::size_t n) noexcept {
        const Stage& o = *s[0];
        const float gl = o.gainLow, gm = o.gainMid, gh = o.gainHigh;
        const Pole bass(0.033616185f), treble(0.2845319f);
        const std::size_t done = o.done;
        constexpr std::size_t stretch = 64;
        alignas(32) std::array<float, stretch> lo, hi;
        for (std::size_t c = 0; c < C; ++c) {
            Stage& st = *s[c];
            for (std::size_t start = 0; start < n; start += stretch) {
                const std::size_t m = std::min(stretch, n - start);
                float* y = x[c] + start;
                bass.run(st.poles[0], done, y, lo.data(), m);
                treble.run(st.poles[1], done, y, hi.data(), m);
                for (std::size_t j = 0; j < m; ++j) y[j] = gh * (y[j] - hi[j]) + gl * lo[j] + gm * (hi[j] - lo[j]);
            }
        }
    }

    // The drives in passes over a short stretch: the input filter, the curve (the tanh curves always
    // run the whole stretch, a fixed trip count that vectorises), the tone filters and the DC blocker.
    template <EffectKind kind, std::size_t C>
    static void shape(const Stages<C>& s, const Sides<C>& x, std::size_t n) noexcept {
        const Stage& o = *s[0];
        const float amount = o.drive, minus = o.subtract, out = o.gain, shift = o.bias;
        const Pole input(o.pre), tone(o.tone), blocker(0.004f);  // the blocker tracks DC near 28 Hz
        const std::size_t done = o.done;
        constexpr std::size_t stretch = 64;
        const float offset = fastTanh(0.15f);  // the same curve, so silence stays exactly silent
        alignas(32) std::array<float, stretch> lo{}, v{};
        for (std::size_t c = 0; c < C; ++c) {
            Stage& st = *s[c];
            for (std::size_t start = 0; start < n; start += stretch) {
                const std::size_t m = std::min(stretch, n - start);
                float* y = x[c] + start;
                input.run(st.poles[0], done, y, lo.data(), m);
                for (std::size_t j = 0; j < m; ++j) v[j] = amount * (y[j] - minus * lo[j]);
                if constexpr (kind == EffectKind::distortion)
                    for (std::size_t j = 0; j < m; ++j) v[j] = std::clamp(v[j], -0.94f, 0.94f);
                else if constexpr (kind == EffectKind::fuzz)
                    for (std::size_t j = 0; j < m; ++j) v[j] = std::clamp(shift + v[j], -1.0f, 1.0f) - shift;
                else if constexpr (kind == EffectKind::overdrive)
                    for (std::size_t j = 0; j < stretch; ++j) v[j] = fastTanh(0.15f + v[j]) - offset;
                else
                    for (std::size_t j = 0; j < stretch; ++j) v[j] = fastTanh(v[j]);
                tone.run(st.poles[1], done, v.data(), v.data(), m);
                if constexpr (kind == EffectKind::amp) tone.run(st.poles[2], done, v.data(), v.data(), m);
                blocker.run(st.poles[3], done, v.data(), lo.data(), m);
                for (std::size_t j = 0; j < m; ++j) y[j] = out * (v[j] - lo[j]);
            }
        }
    }

    // The echo in passes over a stretch: the glide of the delay time (a recursion, skipped while the time
    // holds, where it changes nothing), the read positions, then on each side the reads, the feedback
    // filter, the writes and the mix. The delay is never under 1,764 samples, so a stretch reads only
    // samples written before it.
    template <std::size_t C>
    static void echo(const Stages<C>& s, const Sides<C>& x, std::size_t n) noexcept {
        const Stage& o = *s[0];
        const auto length = static_cast<std::int32_t>(o.ring.size());
        const float fb = 0.88f * o.k[1];
        const float dry = 1.0f - 0.35f * o.k[2];
        const float wet = o.k[2], time = o.base;
        const Pole tone(0.58f);
        const std::size_t done = o.done;
        float fi = o.glide == 0 ? time : o.glide;
        auto at = static_cast<std::int32_t>(o.pos);
        constexpr std::size_t stretch = 256;
        alignas(32) std::array<float, stretch> d, frac, y, h;
        alignas(32) std::array<std::int32_t, stretch> from0, from1;
        for (std::size_t start = 0; start < n; start += stretch) {
            const std::size_t m = std::min(stretch, n - start);
            if (fi == time) {
                std::fill_n(d.data(), m, fi);
            } else {
                for (std::size_t j = 0; j < m; ++j) {
                    fi += 0.001f * (time - fi);  // a time change glides instead of jumping
                    d[j] = fi;
                }
            }
            for (std::size_t j = 0; j < m; ++j) {
                const std::int32_t here = at + static_cast<std::int32_t>(j);
                const std::int32_t now = here >= length ? here - length : here;
                const float r = static_cast<float>(now + length) - d[j];
                const auto i = static_cast<std::int32_t>(r);
                frac[j] = r - static_cast<float>(i);
                // i lies in [0, 2 × length): a subtraction wraps it, no division per sample.
                const std::int32_t i0 = i >= length ? i - length : i;
                from0[j] = i0;
                from1[j] = i0 + 1 == length ? 0 : i0 + 1;
            }
            const auto first = static_cast<std::size_t>(std::min(static_cast<std::int32_t>(m), length - at));
            for (std::size_t c = 0; c < C; ++c) {
                float* line = s[c]->ring.data();
                float* xs = x[c] + start;
                for (std::size_t j = 0; j < m; ++j) y[j] = (1.0f - frac[j]) * line[from0[j]] + frac[j] * line[from1[j]];
                tone.run(s[c]->poles[0], done, y.data(), h.data(), m);
                float* to = line + at;
                for (std::size_t j = 0; j < first; ++j) to[j] = xs[j] + fb * h[j];
                for (std::size_t j = first; j < m; ++j) line[j - first] = xs[j] + fb * h[j];
                for (std::size_t j = 0; j < m; ++j) xs[j] = wet * y[j] + dry * xs[j];
            }
            at += static_cast<std::int32_t>(m);
            if (at >= length) at -= length;
        }
        for (std::size_t c = 0; c < C; ++c) {
            s[c]->glide = fi;
            s[c]->pos = at;
        }
    }

    // Chorus and flanger in passes: the sweep over a stretch, then in pieces the reads, the feedback
    // recursion, the writes and the mix. The flanger's delay never falls under 9 samples, so a piece of 8
    // only reads samples written before it; the chorus has no feedback (its lines take the dry input as
    // it is, with no recursion to run) and a delay of at least 415.
    template <std::size_t C>
    static void swept(const Stages<C>& s, const Sides<C>& x, std::size_t n) noexcept {
        const Stage& o = *s[0];
        const bool chorus = o.pedal.kind == EffectKind::chorus;
        const std::size_t piece = chorus ? sweep : 8;
        const auto length = static_cast<std::int32_t>(o.ring.size());
        const float fb = 0.88f * o.k[1];
        const float dry = 1.0f - 0.6f * o.k[2];
        const float wet = o.k[2], rate = o.step;
        const float scale = chorus ? 335.0f * o.k[1] : 106.0f, middle = chorus ? 750.0f : 115.0f;
        float p = o.phase;
        auto at = static_cast<std::int32_t>(o.pos);
        // Pieces and stretches are whole groups of the filter but for the last, so all start at `done`.
        const Pole tone(0.58f);
        const std::size_t done = o.done;
        std::array<float*, C> line;
        for (std::size_t c = 0; c < C; ++c) line[c] = s[c]->ring.data();
        alignas(32) std::array<float, sweep> d{}, frac{};
        alignas(32) std::array<std::int32_t, sweep> from0{}, from1{};
        alignas(32) std::array<std::array<float, sweep>, C> y{}, h{};
        for (std::size_t start = 0; start < n; start += sweep) {
            const std::size_t count = std::min(sweep, n - start);
            p = phases(p, rate, count, true, d);
            sines(d);
            for (std::size_t j = 0; j < sweep; ++j) d[j] = scale * d[j] + middle;
            // The read positions of the whole stretch: the write position moves by one a sample whatever
            // the pieces, so they depend on the sweep alone.
            for (std::size_t j = 0; j < count; ++j) {
                const std::int32_t here = at + static_cast<std::int32_t>(j);
                const std::int32_t now = here >= length ? here - length : here;
                const float r = static_cast<float>(now + length) - d[j];
                const auto i = static_cast<std::int32_t>(r);
                frac[j] = r - static_cast<float>(i);
                // i lies in [0, 2 × length): a subtraction wraps it, no division per sample.
                const std::int32_t i0 = i >= length ? i - length : i;
                from0[j] = i0;
                from1[j] = i0 + 1 == length ? 0 : i0 + 1;
            }
            for (std::size_t from = 0; from < count; from += piece) {
                const std::size_t m = std::min(piece, count - from);
                for (std::size_t c = 0; c < C; ++c) {
                    const float* l = line[c];
                    for (std::size_t j = from; j < from + m; ++j)
                        y[c][j] = (1.0f - frac[j]) * l[from0[j]] + frac[j] * l[from1[j]];
                }
                if (!chorus)
                    for (std::size_t c = 0; c < C; ++c)
                        tone.run(s[c]->poles[0], done, y[c].data() + from, h[c].data() + from, m);
                const auto first = static_cast<std::size_t>(std::min(static_cast<std::int32_t>(m), length - at));
                for (std::size_t c = 0; c < C; ++c) {
                    float* xs = x[c] + start + from;
                    float* l = line[c];
                    const float* hs = h[c].data() + from;
                    const float* ys = y[c].data() + from;
                    if (chorus) {
                        std::copy_n(xs, first, l + at);
                        std::copy_n(xs + first, m - first, l);
                    } else {
                        float* to = l + at;
                        for (std::size_t j = 0; j < first; ++j) to[j] = xs[j] + fb * hs[j];
                        for (std::size_t j = first; j < m; ++j) l[j - first] = xs[j] + fb * hs[j];
                    }
                    for (std::size_t j = 0; j < m; ++j) xs[j] = wet * ys[j] + dry * xs[j];
                }
                at += static_cast<std::int32_t>(m);
                if (at >= length) at -= length;
            }
        }
        for (std::size_t c = 0; c < C; ++c) {
            s[c]->phase = p;
            s[c]->pos = at;
        }
    }

    template <std::size_t C>
    static void reverb(const Stages<C>& s, const Sides<C>& x, std::size_t n) noexcept {
        const Stage& o = *s[0];
        const float dry = 1.0f - 0.5f * o.k[2];
        const float wetLevel = o.k[2];
        std::array<Room*, C> rooms;
        for (std::size_t c = 0; c < C; ++c) rooms[c] = s[c]->room.get();
        std::array<Room::Wet, C> wet;
        for (std::size_t start = 0; start < n; start += Room::most) {
            const std::size_t m = std::min(Room::most, n - start);
            std::array<const float*, C> in;
            for (std::size_t c = 0; c < C; ++c) in[c] = x[c] + start;
            Room::run<C>(rooms, in, wet, m, o.feedback, o.damping, o.done);
            for (std::size_t c = 0; c < C; ++c) {
                float* y = x[c] + start;
                for (std::size_t j = 0; j < m; ++j) y[j] = dry * y[j] + wetLevel * wet[c][j];
            }
        }
    }

    std::array<float, 3> k{};
    float threshold = 0, release = 0;
    std::int64_t holdLength = 0;
    float compLevel = 0, exponent = 0, makeUp = 0, attack = 0;
    float step = 0;
    float gainLow = 0, gainMid = 0, gainHigh = 0;
    float pre = 0, drive = 0, subtract = 0, tone = 0, gain = 0, bias = 0;
    float base = 0;
    float feedback = 0, damping = 0;
};

GuitarBus::GuitarBus() = default;
GuitarBus::~GuitarBus() = default;

void GuitarBus::configure(const GuitarRig& rig) {
    if (rig == config_) return;
    std::vector<std::unique_ptr<Stage>> next;
    if (!rig.bypass) {
        for (const Pedal& pedal : rig.pedals) {
            if (!pedal.on) continue;
            auto same = std::find_if(stages_.begin(), stages_.end(), [&](const std::unique_ptr<Stage>& stage) {
                return stage && stage->pedal.id == pedal.id && stage->pedal.kind == pedal.kind;
            });
            if (same != stages_.end()) {
                (*same)->set(pedal);
                next.push_back(std::move(*same));
            } else {
                next.push_back(std::make_unique<Stage>(pedal));
            }
        }
    }
    graph_.clear();  // it points into the stages about to be replaced
    stages_ = std::move(next);
    config_ = rig;
    compile();
    const double output = std::isfinite(rig.output) ? std::clamp(rig.output, 0.0, 1.0) : 0.5;
    level_ = rig.bypass ? 1.0f : std::pow(10.0f, 1.2f * (static_cast<float>(output) - 0.5f));
}

void GuitarBus::reset() {
    GuitarRig previous = config_;
    config_ = GuitarRig{};
    stages_.clear();
    graph_.clear();
    tail_ = 0;
    level_ = 1;
    configure(previous);
}

void GuitarBus::compile() {
    graph_.clear();
    if (config_.bypass || !config_.links) return;
    const std::optional<std::vector<std::string>> order = config_.ordered();
    if (!order || order->size() < 2) return;
    // Grown before the nodes exist, so no node ever points past the scratch area.
    if (audio_.size() < slot * order->size()) audio_.resize(slot * order->size(), 0.0f);

    for (std::size_t k = 1; k < order->size(); ++k) {
        const std::string& name = (*order)[k];
        std::size_t count = 0;
        for (const Cable& cable : *config_.links) count += cable.to == name ? 1 : 0;
        const float s = 1.0f / std::sqrt(static_cast<float>(std::max<std::size_t>(count, 1)));

        PathNode node;
        for (const Cable& cable : *config_.links) {
            if (cable.to != name || cable.mute) continue;
            const auto source = std::find(order->begin(), order->begin() + static_cast<std::ptrdiff_t>(k), cable.from);
            if (source == order->begin() + static_cast<std::ptrdiff_t>(k)) continue;
            const auto index = static_cast<std::size_t>(source - order->begin());
            const float gain = s * static_cast<float>(std::pow(10.0, cable.gainDB / 20.0));
            node.inputs.push_back({slot * index, gain});
        }
        if (k + 1 < order->size()) {
            for (const std::unique_ptr<Stage>& stage : stages_) {
                if (stage->pedal.name() == name) {
                    node.stage = stage.get();
                    break;
                }
            }
        }
        graph_.push_back(std::move(node));
    }

    // A node fed by one unit-gain cable from a node that feeds nothing else works in its source's slot, so
    // a chain of pedals runs in one buffer instead of copying from slot to slot (1 × x is x, to the bit).
    std::vector<std::size_t> readers(order->size(), 0), home(order->size());
    for (std::size_t k = 0; k < order->size(); ++k) home[k] = k;
    for (const PathNode& node : graph_)
        for (const Input& input : node.inputs) ++readers[input.offset / slot];
    for (std::size_t k = 1; k < order->size(); ++k) {
        PathNode& node = graph_[k - 1];
        const std::size_t first = node.inputs.empty() ? 0 : node.inputs[0].offset / slot;
        for (Input& input : node.inputs) input.offset = slot * home[input.offset / slot];
        if (node.inputs.size() == 1 && node.inputs[0].gain == 1.0f && readers[first] == 1) {
            home[k] = home[first];
            node.inPlace = true;
        }
        node.offset = slot * home[k];
    }
}

// Whether the tail lets the block through; counts it off.
bool GuitarBus::enter(std::size_t n, bool active) noexcept {
    if (active) {
        tail_ = tailLength;
    } else if (tail_ <= 0) {
        return false;
    }
    tail_ -= static_cast<std::int64_t>(n);
    return true;
}

void GuitarBus::run(std::span<float> samples, bool active) noexcept {
    if (!enter(samples.size(), active)) return;
    const DenormalGuard denormals;
    play<1>({this}, {samples.data()}, samples.size());
}

bool GuitarBus::inStep(const GuitarBus& other) const noexcept {
    if (stages_.size() != other.stages_.size() || graph_.size() != other.graph_.size() || level_ != other.level_ ||
        tail_ != other.tail_)
        return false;
    for (std::size_t i = 0; i < stages_.size(); ++i)
        if (!stages_[i]->inStep(*other.stages_[i])) return false;
    for (std::size_t k = 0; k < graph_.size(); ++k) {
        const PathNode& a = graph_[k];
        const PathNode& b = other.graph_[k];
        if (a.inputs.size() != b.inputs.size() || a.offset != b.offset || a.inPlace != b.inPlace ||
            (a.stage == nullptr) != (b.stage == nullptr))
            return false;
        for (std::size_t i = 0; i < a.inputs.size(); ++i)
            if (a.inputs[i].offset != b.inputs[i].offset || a.inputs[i].gain != b.inputs[i].gain) return false;
        if (a.stage && !a.stage->inStep(*b.stage)) return false;
    }
    return true;
}

void GuitarBus::run(GuitarBus& left, std::span<float> l, GuitarBus& right, std::span<float> r, bool active) noexcept {
    if (&left == &right || l.size() != r.size() || !left.inStep(right)) {
        left.run(l, active);
        right.run(r, active);
        return;
    }
    // In step, the two tails agree on whether the block runs.
    if (!left.enter(l.size(), active) || !right.enter(r.size(), active)) return;
    const DenormalGuard denormals;
    play<2>({&left, &right}, {l.data(), r.data()}, l.size());
}

template <std::size_t C>
void GuitarBus::play(const std::array<GuitarBus*, C>& buses, const std::array<float*, C>& x,
                     std::size_t count) noexcept {
    const GuitarBus& bus = *buses[0];
    if (!bus.stages_.empty()) {
        // One bad sample must not poison the filters and delay lines for good.
        for (float* side : x)
            for (std::size_t j = 0; j < count; ++j) {
                const float v = side[j];
                side[j] = std::isfinite(v) ? std::clamp(v, -inputLimit, inputLimit) : 0.0f;
            }
    }
    if (!bus.graph_.empty()) {
        route<C>(buses, x, count);
    } else {
        for (std::size_t i = 0; i < bus.stages_.size(); ++i) {
            Stage::Stages<C> stages;
            for (std::size_t c = 0; c < C; ++c) stages[c] = buses[c]->stages_[i].get();
            Stage::process<C>(stages, x, count);
        }
    }
    if (bus.level_ != 1.0f) {
        for (float* side : x)
            for (std::size_t j = 0; j < count; ++j) side[j] *= bus.level_;
    }
}

template <std::size_t C>
void GuitarBus::route(const std::array<GuitarBus*, C>& buses, const std::array<float*, C>& samples,
                      std::size_t count) noexcept {
    const std::vector<PathNode>& graph = buses[0]->graph_;
    std::array<float*, C> audio;
    for (std::size_t c = 0; c < C; ++c) audio[c] = buses[c]->audio_.data();
    for (std::size_t start = 0; start < count; start += slot) {
        const std::size_t n = std::min(slot, count - start);
        for (std::size_t c = 0; c < C; ++c) std::copy_n(samples[c] + start, n, audio[c]);
        for (std::size_t k = 0; k < graph.size(); ++k) {
            Stage::Sides<C> target;
            const std::vector<Input>& inputs = graph[k].inputs;
            for (std::size_t c = 0; c < C; ++c) {
                float* t = audio[c] + graph[k].offset;
                target[c] = t;
                if (graph[k].inPlace) continue;
                if (inputs.empty()) {
                    std::fill_n(t, n, 0.0f);
                    continue;
                }
                // The first input sets the slot, so a node in a chain costs one pass, not a clear and a sum.
                const float* first = audio[c] + inputs[0].offset;
                const float g = inputs[0].gain;
                for (std::size_t j = 0; j < n; ++j) t[j] = g * first[j];
                for (std::size_t i = 1; i < inputs.size(); ++i) {
                    const float* source = audio[c] + inputs[i].offset;
                    const float gi = inputs[i].gain;
                    for (std::size_t j = 0; j < n; ++j) t[j] += gi * source[j];
                }
            }
            if (graph[k].stage) {
                Stage::Stages<C> stages;
                for (std::size_t c = 0; c < C; ++c) stages[c] = buses[c]->graph_[k].stage;
                Stage::process<C>(stages, target, n);
            }
        }
        for (std::size_t c = 0; c < C; ++c) std::copy_n(audio[c] + graph.back().offset, n, samples[c] + start);
    }
}

}  // namespace quillmar::engine
