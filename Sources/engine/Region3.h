#pragma once

#include <cstdint>
#include <span>

#include "document/BeatClock3.h"
#include "document/Opus.h"
#include "engine/PCM3.h"

namespace quillmar::engine {

class Bank3;

// One audio clip of a track placed on the render's time line at 44,100 Hz.
struct Region3 {
    PCM3 pcm;
    std::int64_t start = 0;    // absolute frame where the clip begins
    std::int64_t offset = 0;   // first frame of the audio that is played
    std::int64_t count = 0;    // audio frames played
    std::int64_t end = 0;      // absolute frame where playing stops: min(start + count, until)
    std::int64_t fadeIn = 0;   // frames
    std::int64_t fadeOut = 0;  // frames
    float gain = 1;

    // Decodes the clip's audio through the bank (900 s limit; its errors pass on) and places it. Throws
    // "音频片段「" + name + "」超出素材时长" when the offset leaves nothing of the audio or the duration
    // rounds to no frame. `until` is the cut-off frame of the render.
    Region3(const document::Clip3& clip, Bank3& bank, const document::BeatClock3& clock, std::int64_t until);

    // Adds the clip's share of the block of l.size() frames that starts at absolute frame `from` into `l`
    // and `r` (equal lengths). Fades are linear; the last played frame of a fade-out is 0.
    void mix(std::int64_t from, std::span<float> l, std::span<float> r) const noexcept;
};

}  // namespace quillmar::engine
