#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stop_token>
#include <utility>
#include <vector>

#include "core/GuitarRig.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"
#include "engine/Attack3.h"
#include "engine/Equalizer3.h"
#include "engine/GuitarBus.h"
#include "engine/Player3.h"
#include "engine/Region3.h"

namespace quillmar::engine {

class Bank3;
class ChannelPlugins;

// One track of the offline render, block by block: its note voices (own sample layers or the built-in
// set) or its plug-in instrument, its enabled clips, then the guitar rig (changing at rig cues), the tone
// equalizer and an optional plug-in insert. `mix` adds the block with automated volume, expression, pan and
// two post-fader sends, ducked by a key channel.
//
// Calling order: build; then for every block `fill` once, then `mix` once (audible channels only). Every
// channel of a render is filled for a block before any is mixed, so that key channels hold the same block.
// Belongs to one render task; no locks.
class Channel3 {
public:
    static constexpr std::size_t block = 2048;
    static constexpr std::size_t maxVoices = 512;

    // Builds the channel of `part`. `budget` is the render's shared count of note attacks, lowered here;
    // `until` the cut-off frame (the largest integer for none). The bank's, the attacks' and the plug-ins'
    // errors pass on; so does cancellation through `stop` while a plug-in runs.
    Channel3(const document::Part3& part, const document::BeatClock3& clock, Bank3& bank, bool audible,
             std::int64_t& budget, std::int64_t until, std::stop_token stop = {},
             const Ensemble& set = Ensemble::shared());
    ~Channel3();
    Channel3(const Channel3&) = delete;
    Channel3& operator=(const Channel3&) = delete;

    // Renders the next n frames (1 … 2,048) of the dry signal into `l()` and `r()`. Throws
    // "「" + name + "」同时发声音符过多" for a 513th simultaneous voice, and the plug-ins' errors.
    void fill(std::size_t n);

    // `fill` in stages for a render that overlaps blocks on several threads: `sound(b, n)` renders the
    // voices and clips of block b (numbered 0, 1, 2 … by the render) and, when the channel is not
    // `staged`, everything else; a staged channel then runs its rig and equalizer side by side in
    // `side(b, 0)` and `side(b, 1)`, which may run beside `sound(b + 1, …)`. Three blocks are held, by
    // number: block b's output, `l(b)` and `r(b)`, lasts until `sound(b + 3, …)`, so that block b can be
    // mixed beside `sound(b + 2, …)`.
    static constexpr std::size_t held = 3;
    void sound(std::uint64_t b, std::size_t n);
    void side(std::uint64_t b, int lane);
    // Both sides of block b on one thread: `side(b, 0)` and `side(b, 1)` to the bit, with the two rig
    // buses in one pass over each pedal. For a channel in `groups`, first the groups' sum and the clips,
    // and after the rig the insert.
    void sides(std::uint64_t b);
    bool staged() const noexcept { return staged_ || !groups_.empty(); }

    // A track that starts many notes a second plays its voices in groups (attack i in group i modulo
    // their count), each summed apart and the groups added in order: how many follows from the notes
    // alone, so the sound is the same however the groups are shared out. Such a channel is `staged`;
    // in place of `sound(b, n)` a render calls `begin(b, n)` and then, side by side, `voices(b, g)` for
    // each group, which may run beside `sides(b − 1)`; block b then ends in `sides(b)` (never `side`).
    std::size_t groups() const noexcept { return groups_.size(); }
    void begin(std::uint64_t b, std::size_t n);
    void voices(std::uint64_t b, std::size_t group);
    std::span<const float> l(std::uint64_t b) const noexcept { return ls_[b % held]; }
    std::span<const float> r(std::uint64_t b) const noexcept { return rs_[b % held]; }

    // The mix gains at absolute frame `f`: left, right, send A, send B.
    std::array<float, 4> values(std::int64_t f) const;

    // Adds the current block, which belongs at absolute frame `x`, into left and right [x ..< x + n] and
    // into the two send buffers [0 ..< n], n being the block's length. `key` is the filled channel of the
    // track's sidechain, when there is one.
    void mix(std::int64_t x, const Channel3* key, std::span<float> left, std::span<float> right, float* sendA,
             float* sendB);
    // `mix` of block b, which `sound` (and `side`) made; `key` made its block b too.
    void mix(std::uint64_t b, std::int64_t x, const Channel3* key, std::span<float> left, std::span<float> right,
             float* sendA, float* sendB);
    // `mix` of block b into buffers that hold that block alone: out[0 ..< n] for left, right, send A and
    // send B. Added into zeroed buffers and then into a mix, the block gives the mix `mix` would give.
    void mix(std::uint64_t b, std::int64_t x, const Channel3* key, const std::array<float*, 4>& out);

    const document::Part3& part() const noexcept { return p_; }
    bool audible() const noexcept { return audible_; }
    std::span<const float> l() const noexcept { return ls_[last_ % held]; }
    std::span<const float> r() const noexcept { return rs_[last_ % held]; }

    const std::vector<Attack3>& events() const noexcept { return events_; }
    const std::vector<Layer3>& layers() const noexcept { return layers_; }
    const std::vector<Region3>& clips() const noexcept { return clips_; }
    const std::vector<std::pair<std::int64_t, GuitarRig>>& cues() const noexcept { return cues_; }
    // Frames rendered so far, the insert's pre-roll included.
    std::int64_t origin() const noexcept { return origin_; }
    std::size_t voices() const noexcept {
        std::size_t n = active_.size();
        for (const Group& g : groups_) n += g.active.size();
        return n;
    }
    bool hasRig() const noexcept { return rigOn_[0]; }
    float detector() const noexcept { return detector_; }
    // Frames the channel runs ahead of the render to cancel its insert's delay.
    std::int64_t latency() const noexcept;

private:
    struct Group {
        std::vector<Player3> active;
        std::size_t next = 0;                       // its pass through the attacks
        std::array<std::vector<float>, 2> l, r;     // by block number modulo 2
        std::array<bool, 2> sounded{};
        std::array<std::size_t, 2> survivors{};     // voices left after the block
        std::vector<float> scratch;
    };
    void configure(const GuitarRig& rig);
    void shape(std::uint64_t b);
    void gather(std::uint64_t b);
    void run(std::uint64_t b, std::int64_t x, const Channel3* key, std::span<const float> keyL,
             std::span<const float> keyR, float* outL, float* outR, float* sendA, float* sendB);

    document::Part3 p_;
    document::BeatClock3 clock_;
    bool audible_;
    std::vector<Attack3> events_;
    std::vector<Layer3> layers_;
    std::vector<Region3> clips_;
    std::vector<std::pair<std::int64_t, GuitarRig>> cues_;
    std::unique_ptr<ChannelPlugins> plugins_;
    GuitarBus leftBus_;
    GuitarBus rightBus_;
    Equalizer3 eq_;
    std::array<std::vector<float>, held> ls_;  // the blocks held, by block number modulo `held`
    std::array<std::vector<float>, held> rs_;
    std::array<std::int64_t, held> from_{};    // their first frames
    std::array<bool, held> sounds_{};          // whether anything played in them
    std::uint64_t filled_ = 0;              // `fill`'s next block number
    std::uint64_t last_ = 0;                // the block `l()` and `r()` show
    std::vector<float> scratch_;
    std::size_t next_ = 0;
    std::array<std::size_t, 2> cue_{};      // each side's next rig cue
    std::array<bool, 2> rigOn_{};           // each side's rig changes the sound
    bool staged_ = false;
    std::int64_t origin_ = 0;
    std::size_t region_ = 0;
    std::vector<Player3> active_;
    std::vector<Group> groups_;  // none: the voices play straight into the block
    std::vector<std::size_t> playing_;  // indexes into clips_
    float detector_ = 0;
    bool curves_ = false;
    bool drums_ = false;
    const Ensemble* set_;
};

}  // namespace quillmar::engine
