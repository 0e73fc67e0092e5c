#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "core/Bytes.h"
#include "core/Hall.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"
#include "engine/HallDSP.h"
#include "engine/Impulse3.h"

namespace quillmar::engine {

class Bank3;

// One send return of the offline render: the channels add a mono share of their signal into `send()`,
// and once per block `add` turns it into stereo reverb added to the mix. Either the algorithmic hall
// reverb or, when the project carries an impulse response for the return, a convolution with it, gated
// by the hall's `enabled`, scaled by its `mix` and pre-delayed by its `predelay`. Room cues change the
// hall at their frames.
//
// Owned by one render task. `add`, `process` and `mixInto` allocate nothing, take no lock and throw
// nothing; `process` flushes denormals for its own duration.
class Return3 {
public:
    static constexpr std::size_t block = 2048;
    static constexpr std::size_t ring = 8192;
    static constexpr double predelayFrames = 5292;     // predelay 1 = 0.12 s
    static constexpr std::int64_t runOn = 573'300;     // 13 s: longer than any response plus predelay
    static constexpr int impulseSeconds = 12;

    // Decodes non-empty `impulse` bytes through the bank with the 12-second limit; its errors pass on.
    Return3(const Hall& hall, const Bytes& impulse, const std::vector<document::RoomCue3>& cues,
            const document::BeatClock3& clock, Bank3& bank);
    // A return with the impulse response of `like` (made from the same bytes), whose decoded and
    // transformed response it shares instead of decoding it again.
    Return3(const Hall& hall, const Return3& like, const std::vector<document::RoomCue3>& cues,
            const document::BeatClock3& clock);

    // The block's send input, `block` samples; cleared by every `add`.
    float* send() noexcept { return send_.data(); }

    // Consumes send()[0 ..< n] (n ≤ `block`) for the frames [x, x + n) and adds the return's output into
    // left and right [x ..< x + n]; both spans must reach x + n.
    void add(std::int64_t x, std::size_t n, std::span<float> left, std::span<float> right) noexcept;
    // `add` in two halves, so that returns can run on other threads while the mix stays in order: the
    // return's output of the frames [x, x + n) made from send(), then added into left and right from x.
    void process(std::int64_t x, std::size_t n) noexcept;
    void mixInto(std::int64_t x, std::span<float> left, std::span<float> right) const noexcept;

    // `process` in stages for a render that overlaps blocks on several threads. Block b (the frames
    // [x, x + n), blocks numbered 0, 1, 2 … without gaps) is prepared from send() (the hall runs whole
    // here), then, for a convolution, summed in slices of bins and concluded; `mixOut` adds it into the
    // mix. The render calls prepare(b) with accumulate(b − 1) and conclude(b − 2), each stage of a block
    // after the one before, and mixOut(b) after conclude(b) and before prepare(b + kept), which
    // reuses its place.
    static constexpr std::size_t kept = 4;  // blocks whose output is held at once
    void prepare(std::uint64_t b, std::int64_t x, std::size_t n) noexcept;
    void accumulate(std::uint64_t b, std::size_t slice, std::size_t slices) noexcept;
    void conclude(std::uint64_t b) noexcept;
    void mixOut(std::uint64_t b, std::span<float> left, std::span<float> right) const noexcept;

    bool convolves() const noexcept { return impulse_ != nullptr; }
    const Impulse3* impulse() const noexcept { return impulse_.get(); }
    const Hall& hall() const noexcept { return hall_; }
    const std::vector<std::pair<std::int64_t, Hall>>& cues() const noexcept { return cues_; }
    // Frames of convolution still to run after the last non-silent input.
    std::int64_t pending() const noexcept { return pending_; }

private:
    Return3(const Hall& hall, std::unique_ptr<Impulse3> impulse, const std::vector<document::RoomCue3>& cues,
            const document::BeatClock3& clock);
    void apply(const Hall& hall) noexcept;

    std::array<float, block> send_{};
    std::array<float, block> l_{};
    std::array<float, block> r_{};
    std::array<float, ring> delay_{};
    std::unique_ptr<Impulse3> impulse_;
    HallDSP algo_;
    Hall hall_;
    std::vector<std::pair<std::int64_t, Hall>> cues_;
    std::size_t next_ = 0;
    std::int64_t pending_ = 0;
    std::int64_t predelay_ = 0;
    std::size_t made_ = 0;  // frames of l_ and r_ that `process` made for `mixInto`
    // The staged blocks' outputs, by block number modulo `kept`.
    struct Staged {
        std::int64_t x = 0;
        std::size_t made = 0;          // frames of output
        bool convolved = false;
        std::uint64_t sequence = 0;    // the block's number for the convolution, which skips silent blocks
        std::vector<float> l, r;
    };
    std::array<Staged, kept> staged_;
    std::uint64_t convolved_ = 0;
};

}  // namespace quillmar::engine
