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
    return sv;
}

bool SampleVoice::render(std::span<float> left, std::span<float> send, std::int64_t from, std::int64_t start,
                         std::int64_t stop, float space, std::span<float> right, float pan, double speedScale,
                         double speedStep) {
    std::size_t size = std::min(left.size(), send.size());
    if (!right.empty()) size = std::min(size, right.size());
    const auto frames = static_cast<std::int64_t>(size);
    const std::int64_t first = std::max<std::int64_t>(0, start - from);
    const std::int64_t end = std::min(stop + release - from, frames);
    const float leftGain = right.empty() ? 1.0f : std::sqrt(1.0f - pan);
    const float rightGain = std::sqrt(1.0f + pan);

    const std::int16_t* data = samples + region.start;
    const bool loops = region.loopEnd >= 1;
    const double loopEnd = static_cast<double>(region.loopEnd);
    const double loopStart = static_cast<double>(region.loopStart);
    const double loopLength = loopEnd - loopStart;
    const double last = static_cast<double>(region.count - 1);
    const bool resonates = vibrato > 0 || buzz > 0;

    for (std::int64_t i = first; i < end; ++i) {
        if (loops && phase >= loopEnd) {
            phase -= loopLength;
            // Only a step longer than the loop gets here; the remainder ends the wrap for any finite phase.
            if (phase >= loopEnd) phase = loopStart + std::fmod(phase - loopStart, loopLength);
        }
        // A non-finite or negative position would read outside the zone.
        if (!(phase >= 0)) return false;
        // Only a zone without a loop runs out; a looped zone may end its loop on its last sample.
        if (!loops && phase >= last) return false;
        const auto k = static_cast<std::int64_t>(phase);
        const float a = data[k];
        const float b = loops && k + 1 == region.loopEnd ? data[region.loopStart] : data[k + 1];

        double step = (speedScale + speedStep * static_cast<double>(i - first)) * speed;
        const std::int64_t age = from + i - start;
        const double ageFrames = static_cast<double>(age);
        if (vibrato > 0)
            step *= 1 + std::sin(ageFrames * 0.00076) * std::min(ageFrames / 13000, 1.0) * vibrato -
                    0.014 * std::max(0.0, 1 - ageFrames / 2800);
        const double position = phase;
        phase += step;

        const float x = a + (b - a) * static_cast<float>(position - static_cast<double>(k));
        lp += filter * (x - lp);
        float y = lp;
        if (resonates) {
            state1 += body * state2;
            state2 += body * (y - state1 - 0.32f * state2);
            y += (buzz + 0.1f) * state2;
        }
        const float r = std::min(static_cast<float>(stop + release - from - i) / static_cast<float>(release), 1.0f);
        const float g = std::min(attack * static_cast<float>(age), 1.0f);
        const float out = r * r * y * scale * envelope * g;
        envelope *= decay;
        left[static_cast<std::size_t>(i)] += out * leftGain;
        if (!right.empty()) right[static_cast<std::size_t>(i)] += out * rightGain;
        send[static_cast<std::size_t>(i)] += out * space;
    }
    return from + end < stop + release && envelope > 0.00001f;
}

}  // namespace quillmar::engine
