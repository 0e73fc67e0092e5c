#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/Uuid.h"
#include "engine/SampleVoice.h"

namespace quillmar::engine {

// The decoded samples of the song's voice take, shared by every note that plays from it: a take is
// decoded once and never copied per note, and the last holder frees it off the render thread.
using Take = std::shared_ptr<const std::vector<float>>;

// One live voice of the mixer: a sampled note, a recorded voice-track note, or the mixer's own decaying
// sine for the click and for notes the sample set cannot play.
struct Sound {
    // Frames a voice without a sampled voice keeps sounding after its note-off.
    static constexpr std::int64_t toneRelease = 4'000;

    std::optional<SampleVoice> sampleVoice;
    std::int64_t t = 0;       // track; -1 is the click
    std::int64_t n = 0;       // pitch; a drum piece on the drums; 1 = accented click
    Uuid id;                  // the note's
    std::int64_t start = 0;   // first frame
    float space = 0;          // legacy hall send
    std::int64_t offset = 0;  // frames into `table` at which playback starts
    Take table;               // voice track only
    float gain = 0;
    std::int64_t stop = 0;  // note-off frame
    bool finished = false;

    // Frames the voice sounds after `stop`.
    std::int64_t release() const noexcept { return sampleVoice ? sampleVoice->release : toneRelease; }
    // Done once it finished early or its release ran out at `counter`.
    bool due(std::int64_t counter) const noexcept { return finished || counter >= stop + release(); }
};

}  // namespace quillmar::engine
