/*
 * Plays one attack in one of two ways fixed at construction: from the best matching sample layer
 * of the track or, when there are no layers, through a voice of the built-in set. `render` then
 * adds one block at a time, splitting a moving voice into segments whose end points get their
 * pitch from `ratio`. The read position and the ended flag carry over between calls, so blocks
 * must be rendered in time order, while `stop` and `release` are read afresh for each block.
 */
#include "engine/Player3.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Catalogue.h"
#include "core/Failure.h"
#include "core/Song.h"

namespace quillmar::engine {

namespace {

constexpr double rate = 44100;
constexpr float layerAttack = 0.03125f;  // 32 frames
constexpr std::int64_t shortRelease = 1150;
constexpr std::int64_t rollReleaseCap = 700;
constexpr std::int64_t shortReleaseCap = 1500;
constexpr std::int64_t pizzicatoProgram = 45;
constexpr double slideSeconds = 0.24;
// The glide is also over after 1 / 1.4, about 71%, of the note, so a note shorter than 0.336 s
// arrives before 0.24 s are up.
constexpr double slideShare = 1.4;
// Radians per second: 34.56 / 2π is about 5.5 swings a second.
constexpr double vibratoRate = 34.56;
constexpr double vibratoOnset = 5;

double toneAt(const document::Part3& part, std::size_t k) {
    static constexpr double defaults[4]{0.75, 0.5, 0.5, 0.15};
    return k < part.tone.size() ? part.tone[k] : defaults[k];
}

bool isShort(const std::string& style) {
    return style == "staccato" || style == "pizzicato" || style == "tremolo" || style == "roll";
}

// The extra that borrows its sound for bowed strings played pizzicato, if the catalogue has one.
std::int64_t pizzicatoInstrument(std::int64_t instrument, std::int64_t pitch) {
    if (instrument < 9 || instrument > 12 || pitch < 36 || pitch > 91) return instrument;
    const auto& list = extras();
    // An extra's instrument number is 22 plus its place in the list, so the first one is 22.
    for (std::size_t k = 0; k < list.size(); ++k)
        if (list[k].program == pizzicatoProgram) return 22 + static_cast<std::int64_t>(k);
    return instrument;
}

}  // namespace

Player3::Player3(const Attack3& attack, const document::Part3& part, std::span<const Layer3> layers,
                 std::int64_t index, const Ensemble& set)
    : event(attack), stop(attack.stop) {
    const document::Tone3& note = event.note;
    const auto pitchCurve = part.curves->find("pitch");
    const bool curved = pitchCurve != part.curves->end() && !pitchCurve->second.empty();
    if (note.style == "slide") style_ = Style::slide;
    else if (note.style == "vibrato") style_ = Style::vibrato;
    else if (note.style == "bend") style_ = Style::bend;
    bend_ = note.bend;
    // A plain note with a bend moves too, because `ratio` treats it like the bend style. `render`
    // skips `ratio` for a steady voice.
    moving = curved || note.bend != 0 || style_ != Style::plain;
    const bool brief = isShort(note.style);

    if (!layers.empty()) {
        // Covers notes louder than every layer. With layers at 60, 100 and 127, a note of velocity
        // 80 takes 100.
        std::int64_t threshold = layers.back().velocity;
        for (const Layer3& layer : layers)
            if (layer.velocity >= note.velocity) {
                threshold = layer.velocity;
                break;
            }
        const Layer3* chosen = nullptr;
        for (const Layer3& layer : layers) {
            if (layer.velocity != threshold) continue;
            // Among layers of equal velocity the nearest root wins, and a tie keeps the earlier
            // one. `threshold` came from one of the layers, so `chosen` cannot stay null.
            if (!chosen || std::abs(layer.root - note.pitch) < std::abs(chosen->root - note.pitch)) chosen = &layer;
        }
        pcm = chosen->pcm;
        tuning = std::exp2(static_cast<double>(note.pitch - chosen->root) / 12);
        gain = static_cast<float>(toneAt(part, 0) * std::pow(static_cast<double>(note.velocity) / 127, 1.2));
        release = brief ? shortRelease : static_cast<std::int64_t>(1000 + toneAt(part, 2) * 7500);
        // The release fade in `renderLayer` divides by this.
        release = std::max<std::int64_t>(release, 1);
        return;
    }

    Note stageNote;
    stageNote.t = note.style == "pizzicato" ? pizzicatoInstrument(part.instrument, note.pitch) : part.instrument;
    stageNote.n = note.pitch;
    stageNote.s = 0;
    stageNote.d = 1;
    stageNote.v = note.velocity;
    stageNote.lag = 0;
    auto voice = SampleVoice::make(stageNote, part.tone, index, attack.source, part.piano, set);
    if (!voice) throw OpusError("内置音色缺少采样：" + part.name + " · " + std::to_string(note.pitch));
    if (brief) voice->release = std::min(voice->release, note.style == "roll" ? rollReleaseCap : shortReleaseCap);
    release = voice->release;
    synth = *voice;
}

double Player3::ratio(std::int64_t f, const document::Part3& part, const document::BeatClock3& clock) const noexcept {
    double v = part.value("pitch", clock.beat(static_cast<double>(f) / rate));
    const auto d = static_cast<double>(f - event.start);
    double span = static_cast<double>(event.stop - event.start);
    // Avoids a division by zero for an empty note. The span uses `event.stop`, so a choke that
    // moves `stop` leaves the shape of the bend alone.
    if (span < 2) span = 1;
    const double q = std::min(d / span, 1.0);
    const double s = std::max(d, 0.0) / rate;
    switch (style_) {
    case Style::slide: {
        const double k = std::max(0.0, 1 - std::max(s / slideSeconds, q * slideShare));
        // Starts the full bend (3 semitones if none is given) below the note and eases up: 0.12 s
        // into a one-second note, k = 0.5 leaves 0.75 semitones to go.
        v -= k * k * (bend_ == 0 ? 3 : bend_);
        break;
    }
    case Style::vibrato:
        v += std::sin(s * vibratoRate) * std::min(s * vibratoOnset, 1.0) * (bend_ == 0 ? 0.25 : bend_);
        break;
    case Style::bend:
    case Style::plain: {
        const double r = style_ == Style::bend && bend_ == 0 ? 2 : bend_;
        // Flat for the first tenth of the note, complete at 60% and held from there. At q = 0.35,
        // u is 0.5 and the curve gives half of `r`.
        const double u = std::clamp((q - 0.1) * 2, 0.0, 1.0);
        v += (3 - 2 * u) * u * u * r;
        break;
    }
    }
    return std::exp2(v / 12);
}

bool Player3::render(std::span<float> left, std::span<float> right, std::span<float> scratch, std::int64_t from,
                     const document::Part3& part, const document::BeatClock3& clock) noexcept {
    if (ended_) return false;
    const std::size_t size = std::min({left.size(), right.size(), scratch.size()});
    const auto n = static_cast<std::int64_t>(size);
    const std::int64_t first = std::max<std::int64_t>(event.start - from, 0);
    const std::int64_t end = std::min(stop + release - from, n);

    const std::int64_t length = moving ? static_cast<std::int64_t>(segment) : std::max<std::int64_t>(end - first, 1);
    double r0 = moving && first < end ? ratio(from + first, part, clock) : 1;
    for (std::int64_t s = first; s < end; s += length) {
        const std::int64_t e = std::min(s + length, end);
        const double r1 = moving ? ratio(from + e, part, clock) : 1;
        // The rate changes linearly inside a segment. Its end ratio is the next segment's start,
        // and the next block begins at the same frame this one ended on, so the pitch does not
        // jump.
        const double step = (r1 - r0) / static_cast<double>(e - s);
        bool sounding;
        if (synth) {
            const auto at = static_cast<std::size_t>(s);
            const auto count = static_cast<std::size_t>(e - s);
            synth->release = release;
            // Panning and sends happen in the channel: centred here, and no send buffer.
            sounding = synth->render(left.subspan(at, count), {}, from + s, event.start, stop, 0.0f,
                                     right.subspan(at, count), 0.0f, r0, step);
        } else {
            sounding = renderLayer(left, right, from, s, e, r0, step);
        }
        if (!sounding) {
            ended_ = true;
            return false;
        }
        r0 = r1;
    }
    return from + n < stop + release;
}

bool Player3::renderLayer(std::span<float> left, std::span<float> right, std::int64_t from, std::int64_t first,
                          std::int64_t end, double r0, double step) noexcept {
    const float* l = pcm->l.data();
    const float* r = pcm->r.data();
    // Interpolation reads frame j + 1, so the position must stay below the last frame. Subtracting
    // as a double makes an empty sample -1, which ends the voice at once.
    const double last = static_cast<double>(pcm->frames()) - 1;
    const auto span = static_cast<float>(release);
    for (std::int64_t i = first; i < end; ++i) {
        // Also ends a position that is not a number.
        if (!(phase < last)) return false;
        const auto j = static_cast<std::size_t>(phase);
        const auto frac = static_cast<float>(phase - static_cast<double>(j));
        const auto age = static_cast<float>(from + i - event.start);
        // Stays 1 until note-off and falls towards 0 over the release. It is squared below, so
        // halfway through the level is a quarter.
        const float rel = std::min(static_cast<float>(stop + release - from - i) / span, 1.0f);
        const float g = std::min(age * layerAttack, 1.0f) * rel * rel * gain;
        const auto at = static_cast<std::size_t>(i);
        left[at] += g * (l[j] + (l[j + 1] - l[j]) * frac);
        right[at] += g * (r[j] + (r[j + 1] - r[j]) * frac);
        phase += (r0 + step * static_cast<double>(i - first)) * tuning;
    }
    return true;
}

}  // namespace quillmar::engine
