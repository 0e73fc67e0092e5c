#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "document/BeatClock3.h"
#include "document/Opus.h"
#include "engine/Attack3.h"
#include "engine/Ensemble.h"
#include "engine/PCM3.h"
#include "engine/SampleVoice.h"

namespace quillmar::engine {

// One sample layer of a sampled track.
struct Layer3 {
    std::int64_t root = 60;       // the pitch at which the audio sounds unchanged
    std::int64_t velocity = 127;  // the highest note velocity the layer serves
    PCM3 pcm;
};

// One sounding voice of a track channel: an attack played from the track's sample layers or from the
// built-in sample set, with pitch curves, bends, slides and vibrato. Created when the channel reaches the
// attack; `render` then allocates nothing, takes no lock and throws nothing.
class Player3 {
public:
    static constexpr std::size_t segment = 64;  // frames between pitch evaluations of a moving voice

    // The voice of `attack` on `part`. `layers` are the track's sample layers sorted by velocity (none for a
    // built-in instrument); `index` is the attack's position in the channel's list, which varies repeated
    // drum hits. Throws "内置音色缺少采样：" + track name + " · " + pitch when the built-in set has nothing
    // for the note. `set` is the built-in sample set, which must outlive the voice.
    Player3(const Attack3& attack, const document::Part3& part, std::span<const Layer3> layers, std::int64_t index,
            const Ensemble& set = Ensemble::shared());

    // The playback-rate factor of the voice's pitch at absolute frame `f`.
    double ratio(std::int64_t f, const document::Part3& part, const document::BeatClock3& clock) const noexcept;

    // Adds the voice's sound for the block of left.size() frames that starts at absolute frame `from` into
    // `left` and `right` (`scratch` at least as long is the channel's spare buffer). True while the voice
    // still sounds after the block.
    bool render(std::span<float> left, std::span<float> right, std::span<float> scratch, std::int64_t from,
                const document::Part3& part, const document::BeatClock3& clock) noexcept;

    Attack3 event;
    std::optional<SampleVoice> synth;
    std::optional<PCM3> pcm;
    float gain = 1;
    double tuning = 1;
    std::int64_t release = 0;  // frames after note-off
    std::int64_t stop = 0;     // note-off; a choke may bring it forward
    double phase = 0;
    bool moving = false;

private:
    enum class Style : std::uint8_t { plain, slide, vibrato, bend };
    Style style_ = Style::plain;
    double bend_ = 0;
    bool ended_ = false;

    bool renderLayer(std::span<float> left, std::span<float> right, std::int64_t from, std::int64_t first,
                     std::int64_t end, double r0, double step) noexcept;
};

}  // namespace quillmar::engine
