#include "engine/GuitarBus.h"

#include <algorithm>
#include <array>
#include <cmath>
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

}  // namespace

// Four-line feedback delay network of the reverb pedal.
class GuitarBus::Room {
public:
    static constexpr std::array<std::size_t, 4> lengths{1'297, 1'543, 1'789, 2'063};

    Room() {
        for (std::size_t i = 0; i < 4; ++i) taps[i].assign(lengths[i], 0.0f);
    }

    // Runs the network on x[0 ..< n] (n ≤ 256) and writes its outputs to wet[0 ..< n]. Every line is longer
    // than a block, so a block reads only samples written before it: the reads come out as one contiguous
    // copy per line, the recursion runs on those copies, and the writes go back as contiguous stores.
    static constexpr std::size_t most = 256;

    void run(const float* x, float* wet, std::size_t n, float feedback, float damping) noexcept {
        alignas(32) std::array<std::array<float, most>, 4> e;
        for (std::size_t i = 0; i < 4; ++i) ring(i, n, [&](float* line, std::size_t at, std::size_t j, std::size_t m) {
            std::copy_n(line + at, m, e[i].data() + j);
        });
        std::array<float, 4> f = filtered;
        alignas(32) std::array<float, most> s;
        for (std::size_t j = 0; j < n; ++j) {
            float sum = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                f[i] += damping * (e[i][j] - f[i]);
                e[i][j] = f[i];
                sum += f[i];
            }
            s[j] = 0.5f * sum;
        }
        for (std::size_t j = 0; j < n; ++j) wet[j] = 0.47f * s[j];
        for (std::size_t i = 0; i < 4; ++i) ring(i, n, [&](float* line, std::size_t at, std::size_t j, std::size_t m) {
            const float* fi = e[i].data() + j;
            const float* sj = s.data() + j;
            const float* xj = x + j;
            float* out = line + at;
            for (std::size_t q = 0; q < m; ++q) out[q] = xj[q] + feedback * (sj[q] - fi[q]);
        });
        for (std::size_t i = 0; i < 4; ++i) heads[i] = (heads[i] + n) % lengths[i];
        filtered = f;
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
    std::array<float, 4> filtered{};
};

// One pedal that is on: its knobs, the coefficients derived from them and its running state.
class GuitarBus::Stage {
public:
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

    // Takes new knob values and keeps the state.
    void set(const Pedal& next) {
        pedal = next;
        const std::array<double, 3> fallback = defaults(pedal.kind);
        for (std::size_t i = 0; i < 3; ++i) {
            double v = i < pedal.values.size() ? pedal.values[i] : fallback[i];
            if (!std::isfinite(v)) v = fallback[i];
            k[i] = static_cast<float>(std::clamp(v, 0.0, 1.0));
        }
        derive();
    }

    void process(float* x, std::size_t n) noexcept {
        switch (pedal.kind) {
        case EffectKind::gate: gate(x, n); break;
        case EffectKind::compressor: compressor(x, n); break;
        case EffectKind::wah: wah(x, n); break;
        case EffectKind::tremolo: tremolo(x, n); break;
        case EffectKind::eq: eq(x, n); break;
        case EffectKind::overdrive:
        case EffectKind::distortion:
        case EffectKind::fuzz:
        case EffectKind::amp: shape(x, n); break;
        case EffectKind::chorus:
        case EffectKind::flanger:
        case EffectKind::delay: modulatedDelay(x, n); break;
        case EffectKind::reverb: reverb(x, n); break;
        }
    }

    Pedal pedal;
    float low = 0, high = 0, env = 0, filter = 0, prev = 0, phase = 0;
    std::int64_t pos = 0, hold = 0;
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

    // Each kind keeps its running state in locals for the length of the block and stores it back at the
    // end: the sample stores could otherwise alias the members and force reloads on every sample.

    void gate(float* x, std::size_t n) noexcept {
        float e = env;
        std::int64_t h = hold;
        const float open = threshold, fall = release;
        const std::int64_t holding = holdLength;
        for (std::size_t j = 0; j < n; ++j) {
            if (std::fabs(x[j]) > open) {
                h = holding;
                e = std::min(e + 0.018f, 1.0f);
            } else if (h >= 1) {
                h -= 1;
                e = std::min(e + 0.018f, 1.0f);
            } else {
                e = std::max(e - fall, 0.0f);
            }
            x[j] = e * x[j];
        }
        env = e;
        hold = h;
    }

    // The envelope is a recursion and runs alone; the gain curve (floor / e)^power has none, so it runs
    // as exp2(power × log2(…)) over the whole stretch, a fixed trip count that vectorises.
    void compressor(float* x, std::size_t n) noexcept {
        float e = env;
        const float rise = attack, gainUp = makeUp, floor = compLevel, power = exponent;
        constexpr std::size_t stretch = 64;
        alignas(32) std::array<float, stretch> v;
        v.fill(floor);
        for (std::size_t start = 0; start < n; start += stretch) {
            const std::size_t m = std::min(stretch, n - start);
            float* y = x + start;
            for (std::size_t j = 0; j < m; ++j) {
                const float a = std::fabs(y[j]);
                e += (e < a ? rise : 0.00024f) * (a - e);
                v[j] = std::max(e, floor);
            }
            for (std::size_t j = 0; j < stretch; ++j) v[j] = fastExp2(power * fastLog2(floor / v[j]));
            for (std::size_t j = 0; j < m; ++j) y[j] = y[j] * gainUp * v[j];
        }
        env = e;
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
    void wah(float* x, std::size_t n) noexcept {
        const float q = 1.15f - 0.88f * k[2];
        const float depth = k[1], rate = step;
        float p = phase, lo = low, hi = high;
        for (std::size_t j = 0; j < n; ++j) {
            const float s = sweepSine(p);
            advance(p, rate);
            const float f = 0.3f * (0.5f * depth * s + 0.5f) + 0.036f;
            lo = lo + f * hi;
            hi = hi + f * (x[j] - lo - q * hi);
            x[j] = 0.25f * x[j] + 0.78f * hi;
        }
        phase = p;
        low = lo;
        high = hi;
    }

    void tremolo(float* x, std::size_t n) noexcept {
        const float sharpness = 8.0f * k[2] + 1.0f;
        const float depth = k[1], rate = step;
        float p = phase;
        alignas(32) std::array<float, sweep> g{};
        for (std::size_t start = 0; start < n; start += sweep) {
            const std::size_t m = std::min(sweep, n - start);
            float* y = x + start;
            p = phases(p, rate, m, false, g);
            sines(g);
            for (std::size_t j = 0; j < sweep; ++j)
                g[j] = 1.0f - 0.5f * depth * (std::clamp(sharpness * g[j], -1.0f, 1.0f) + 1.0f);
            for (std::size_t j = 0; j < m; ++j) y[j] = g[j] * y[j];
        }
        phase = p;
    }

    void eq(float* x, std::size_t n) noexcept {
        float lo = low, hi = high;
        const float gl = gainLow, gm = gainMid, gh = gainHigh;
        for (std::size_t j = 0; j < n; ++j) {
            lo += 0.033616185f * (x[j] - lo);
            hi += 0.2845319f * (x[j] - hi);
            x[j] = gh * (x[j] - hi) + gl * lo + gm * (hi - lo);
        }
        low = lo;
        high = hi;
    }

    void shape(float* x, std::size_t n) noexcept {
        switch (pedal.kind) {
        case EffectKind::overdrive: shape<EffectKind::overdrive>(x, n); break;
        case EffectKind::distortion: shape<EffectKind::distortion>(x, n); break;
        case EffectKind::fuzz: shape<EffectKind::fuzz>(x, n); break;
        default: shape<EffectKind::amp>(x, n); break;
        }
    }

    // The clipping curves are cheap and stay in one loop. The tanh curves run in three passes over a
    // short stretch: the input filter (a recursion), the curve (none, so it vectorises: it always runs
    // the whole stretch, a fixed trip count), the tone filters.
    template <EffectKind kind>
    void shape(float* x, std::size_t n) noexcept {
        const float into = pre, amount = drive, minus = subtract, bright = tone, out = gain, shift = bias;
        float lo = low, hi = high, fi = filter, dc = prev;
        if constexpr (kind == EffectKind::distortion || kind == EffectKind::fuzz) {
            for (std::size_t j = 0; j < n; ++j) {
                lo += into * (x[j] - lo);
                const float v = amount * (x[j] - minus * lo);
                float u;
                if constexpr (kind == EffectKind::distortion) u = std::clamp(v, -0.94f, 0.94f);
                else u = std::clamp(shift + v, -1.0f, 1.0f) - shift;
                hi += bright * (u - hi);
                dc += 0.004f * (hi - dc);  // tracks DC near 28 Hz
                x[j] = out * (hi - dc);
            }
        } else {
            constexpr std::size_t stretch = 64;
            const float offset = fastTanh(0.15f);  // the same curve, so silence stays exactly silent
            alignas(32) std::array<float, stretch> v{};
            for (std::size_t start = 0; start < n; start += stretch) {
                const std::size_t m = std::min(stretch, n - start);
                float* y = x + start;
                for (std::size_t j = 0; j < m; ++j) {
                    lo += into * (y[j] - lo);
                    v[j] = amount * (y[j] - minus * lo);
                }
                if constexpr (kind == EffectKind::overdrive)
                    for (std::size_t j = 0; j < stretch; ++j) v[j] = fastTanh(0.15f + v[j]) - offset;
                else
                    for (std::size_t j = 0; j < stretch; ++j) v[j] = fastTanh(v[j]);
                for (std::size_t j = 0; j < m; ++j) {
                    hi += bright * (v[j] - hi);
                    fi += bright * (hi - fi);
                    const float z = kind == EffectKind::amp ? fi : hi;
                    dc += 0.004f * (z - dc);  // tracks DC near 28 Hz
                    y[j] = out * (z - dc);
                }
            }
        }
        low = lo;
        high = hi;
        filter = fi;
        prev = dc;
    }

    void modulatedDelay(float* x, std::size_t n) noexcept {
        if (pedal.kind == EffectKind::delay) echo(x, n);
        else swept(x, n);
    }

    void echo(float* x, std::size_t n) noexcept {
        const auto length = static_cast<std::int64_t>(ring.size());
        const float fb = 0.88f * k[1];
        const float dry = 1.0f - 0.35f * k[2];
        if (filter == 0) filter = base;
        const float wet = k[2], time = base;
        float* line = ring.data();
        float fi = filter, hi = high;
        std::int64_t at = pos;
        for (std::size_t j = 0; j < n; ++j) {
            fi += 0.001f * (time - fi);  // a time change glides instead of jumping
            const float r = static_cast<float>(at + length) - fi;
            const auto i = static_cast<std::int64_t>(r);
            const float a = r - static_cast<float>(i);
            // i lies in [0, 2 × length): a subtraction wraps it, no division per sample.
            const auto i0 = i >= length ? i - length : i;
            const auto i1 = i0 + 1 == length ? 0 : i0 + 1;
            const float y0 = (1.0f - a) * line[static_cast<std::size_t>(i0)] + a * line[static_cast<std::size_t>(i1)];
            hi += 0.58f * (y0 - hi);
            line[static_cast<std::size_t>(at)] = x[j] + fb * hi;
            at = at + 1 == length ? 0 : at + 1;
            x[j] = wet * y0 + dry * x[j];
        }
        filter = fi;
        high = hi;
        pos = at;
    }

    // Chorus and flanger in passes: the sweep over a stretch, then in pieces the reads, the feedback
    // recursion, the writes and the mix. The flanger's delay never falls under 9 samples, so a piece of 8
    // only reads samples written before it; the chorus has no feedback and a delay of at least 415.
    void swept(float* x, std::size_t n) noexcept {
        const bool chorus = pedal.kind == EffectKind::chorus;
        const std::size_t piece = chorus ? sweep : 8;
        const auto length = static_cast<std::int32_t>(ring.size());
        const float fb = chorus ? 0.0f : 0.88f * k[1];
        const float dry = 1.0f - 0.6f * k[2];
        const float wet = k[2], rate = step;
        const float scale = chorus ? 335.0f * k[1] : 106.0f, middle = chorus ? 750.0f : 115.0f;
        float* line = ring.data();
        float p = phase, hi = high;
        auto at = static_cast<std::int32_t>(pos);
        alignas(32) std::array<float, sweep> d{}, y{}, h{};
        for (std::size_t start = 0; start < n; start += sweep) {
            const std::size_t count = std::min(sweep, n - start);
            p = phases(p, rate, count, true, d);
            sines(d);
            for (std::size_t j = 0; j < sweep; ++j) d[j] = scale * d[j] + middle;
            for (std::size_t from = 0; from < count; from += piece) {
                const std::size_t m = std::min(piece, count - from);
                float* xs = x + start + from;
                for (std::size_t j = 0; j < m; ++j) {
                    const std::int32_t here = at + static_cast<std::int32_t>(j);
                    const std::int32_t now = here >= length ? here - length : here;
                    const float r = static_cast<float>(now + length) - d[from + j];
                    const auto i = static_cast<std::int32_t>(r);
                    const float a = r - static_cast<float>(i);
                    // i lies in [0, 2 × length): a subtraction wraps it, no division per sample.
                    const std::int32_t i0 = i >= length ? i - length : i;
                    const std::int32_t i1 = i0 + 1 == length ? 0 : i0 + 1;
                    y[j] = (1.0f - a) * line[i0] + a * line[i1];
                }
                for (std::size_t j = 0; j < m; ++j) {
                    hi += 0.58f * (y[j] - hi);
                    h[j] = hi;
                }
                const auto first = static_cast<std::size_t>(std::min(static_cast<std::int32_t>(m), length - at));
                for (std::size_t j = 0; j < first; ++j) line[static_cast<std::size_t>(at) + j] = xs[j] + fb * h[j];
                for (std::size_t j = first; j < m; ++j) line[j - first] = xs[j] + fb * h[j];
                at += static_cast<std::int32_t>(m);
                if (at >= length) at -= length;
                for (std::size_t j = 0; j < m; ++j) xs[j] = wet * y[j] + dry * xs[j];
            }
        }
        phase = p;
        high = hi;
        pos = at;
    }

    void reverb(float* x, std::size_t n) noexcept {
        const float dry = 1.0f - 0.5f * k[2];
        const float wetLevel = k[2];
        std::array<float, Room::most> wet;
        for (std::size_t start = 0; start < n; start += wet.size()) {
            const std::size_t m = std::min(wet.size(), n - start);
            float* y = x + start;
            room->run(y, wet.data(), m, feedback, damping);
            for (std::size_t j = 0; j < m; ++j) y[j] = dry * y[j] + wetLevel * wet[j];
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
}

void GuitarBus::run(std::span<float> samples, bool active) noexcept {
    if (active) {
        tail_ = tailLength;
    } else if (tail_ <= 0) {
        return;
    }
    tail_ -= static_cast<std::int64_t>(samples.size());
    const DenormalGuard denormals;

    if (!stages_.empty()) {
        // One bad sample must not poison the filters and delay lines for good.
        for (float& x : samples) x = std::isfinite(x) ? std::clamp(x, -inputLimit, inputLimit) : 0.0f;
    }
    if (!graph_.empty()) {
        route(samples.data(), samples.size());
    } else {
        for (const std::unique_ptr<Stage>& stage : stages_) stage->process(samples.data(), samples.size());
    }
    if (level_ != 1.0f) {
        for (float& x : samples) x *= level_;
    }
}

void GuitarBus::route(float* samples, std::size_t count) noexcept {
    float* audio = audio_.data();
    for (std::size_t start = 0; start < count; start += slot) {
        const std::size_t n = std::min(slot, count - start);
        std::copy_n(samples + start, n, audio);
        for (std::size_t k = 0; k < graph_.size(); ++k) {
            float* target = audio + slot * (k + 1);
            std::fill_n(target, n, 0.0f);
            for (const Input& input : graph_[k].inputs) {
                const float* source = audio + input.offset;
                for (std::size_t j = 0; j < n; ++j) target[j] += input.gain * source[j];
            }
            if (graph_[k].stage) graph_[k].stage->process(target, n);
        }
        std::copy_n(audio + slot * graph_.size(), n, samples + start);
    }
}

}  // namespace quillmar::engine
