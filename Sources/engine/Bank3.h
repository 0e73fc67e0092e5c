#pragma once

#include <cstddef>
#include <cstdint>
#include <stop_token>
#include <vector>

#include "core/Bytes.h"
#include "engine/PCM3.h"
#include "platform/media/Media.h"

namespace quillmar::engine {

// The sample bank of one render: decodes the project's embedded audio (clips, sample zones, single
// samples, impulse responses) to 44,100 Hz once and shares the result with every user. Decoding runs from
// memory, so no project audio is ever written to disk. A budget bounds the decoded audio of a render at
// 1 GiB. Belongs to one render task; not thread-safe.
class Bank3 {
public:
    static constexpr std::int64_t budget = 1'073'741'824;  // bytes of decoded audio per render
    static constexpr double rate = 44100;
    static constexpr std::size_t buffer = 8192;  // frames per conversion buffer

    // `stop` is the render's cancellation, checked before every conversion step; `from` the audio file
    // reader, which must outlive the bank; `bytes` the decode budget.
    explicit Bank3(std::stop_token stop = {}, const platform::Media& from = platform::media(),
                   std::int64_t bytes = budget);

    // The audio of `audio` at 44,100 Hz, at most `seconds` long (900 for clips, zones and samples, 12 for
    // impulse responses). Throws `OpusError` for audio that is not mono or stereo, empty, at a rate outside
    // 1,000–384,000 Hz, too long, or beyond the budget, before or while decoding; `Failure::invalid()` for
    // a sample that is not finite or beyond ±64 or nothing decoded; the reader's own errors and the
    // cancellation error pass on. Bytes loaded before return the same audio at no cost to the budget, unless
    // they are too long for this limit ("脉冲响应请限制在 12 秒内"). A failed load changes nothing.
    PCM3 load(const Bytes& audio, int seconds);

    // Bytes of decoded audio the render may still add.
    std::int64_t remaining() const noexcept { return remaining_; }
    // Distinct audios decoded so far.
    std::size_t cached() const noexcept { return cache_.size(); }

private:
    struct Entry {
        std::size_t hash = 0;
        Bytes bytes;
        PCM3 pcm;
        double duration = 0;  // seconds of the source at its own rate
    };

    std::stop_token stop_;
    const platform::Media* media_;
    std::vector<Entry> cache_;
    std::int64_t remaining_ = budget;
};

}  // namespace quillmar::engine
