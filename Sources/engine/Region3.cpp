/*
 * Places a clip's audio on the timeline and adds its share of each block to the mix. The
 * constructor converts times to frames once, and `mix` changes no state, so blocks may come in any
 * order.
 */
#include "engine/Region3.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "engine/Bank3.h"

namespace quillmar::engine {

namespace {

constexpr double rate = 44100;
constexpr int clipSeconds = 900;

std::int64_t frames(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * rate)); }

}  // namespace

Region3::Region3(const document::Clip3& clip, Bank3& bank, const document::BeatClock3& clock, std::int64_t until)
    : pcm(bank.load(clip.audio, clipSeconds)) {
    start = frames(clock.seconds(clip.start));
    offset = frames(clip.offset);
    const std::int64_t duration = frames(clip.duration);
    // Limited by the material: a 10 s file at offset 8 s with a duration of 5 s gives 2 s, or
    // 88,200 frames.
    count = std::min(static_cast<std::int64_t>(pcm.frames()) - offset, duration);
    if (count < 1) throw OpusError("音频片段「" + clip.name + "」超出素材时长");
    // `until` cuts `end` but not `count`, so the fade-out stays where the full clip would end.
    end = std::min(start + count, until);
    fadeIn = frames(clip.fadeIn);
    fadeOut = frames(clip.fadeOut);
    gain = static_cast<float>(clip.gain);
}

void Region3::mix(std::int64_t from, std::span<float> l, std::span<float> r) const noexcept {
    const auto n = static_cast<std::int64_t>(l.size());
    const std::int64_t first = std::max<std::int64_t>(start - from, 0);
    const std::int64_t last = std::min(end - from, n);
    const float* left = pcm.l.data() + offset;
    const float* right = pcm.r.data() + offset;
    for (std::int64_t u = first; u < last; ++u) {
        const std::int64_t v = from + u - start;
        float w = v < fadeIn ? gain * static_cast<float>(v) / static_cast<float>(fadeIn) : gain;
        const std::int64_t remaining = count - v - 1;
        // The last frame has remaining = 0 and is silent. With no fade-out the branch is not
        // taken, so nothing divides by zero.
        if (remaining < fadeOut) w *= static_cast<float>(remaining) / static_cast<float>(fadeOut);
        l[u] += w * left[v];
        r[u] += w * right[v];
    }
}

}  // namespace quillmar::engine
