/*
 * Renders one track's notes, clips and plug-in instrument into numbered stereo blocks, shapes them
 * with the guitar rig, equalizer and insert, and adds them to the mix and two sends. `fill` makes
 * the next block: `sound` generates the audio and `sides` does whatever shaping was put off, and
 * afterwards a `mix` overload passes the block to `run`. Block b lives in slot b % held, so it can
 * be read until block b + held takes the slot. Voices, clip and cue cursors, filters and the
 * ducking detector carry over from block to block, so blocks have to be made and mixed in order.
 */
#include "engine/Channel3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include "core/Failure.h"
#include "engine/AUSource3.h"
#include "engine/Bank3.h"
#include "engine/Plugins3.h"

namespace quillmar::engine {

namespace {

constexpr double rate = 44100;
constexpr int sampleSeconds = 900;
constexpr std::int64_t drumKit = 3;
constexpr std::int64_t chokedPitch = 5;  // the open hi-hat
constexpr std::int64_t chokeRing = 500;  // frames an open hi-hat may still sound after a closing hit
// Spacing of gain evaluations when the part has curves; being a multiple of four, a full stretch
// leaves no odd frames for the scalar loop in `run`.
constexpr std::size_t rampFrames = 64;
// Notes started a second for each group of voices a busy track plays in, and the most groups.
constexpr double startsPerGroup = 6;
constexpr std::size_t mostGroups = 4;

// A rig with no links, no pedals and an output of exactly 0.5 counts as having no effect even when
// not bypassed, so its bus is not run at all.
bool changesSound(const GuitarRig& rig) {
    return !rig.bypass && ((rig.links && !rig.links->empty()) || !rig.pedals.empty() || rig.output != 0.5);
}

}  // namespace

// The plug-in instrument and insert of a channel, kept out of the header so that users of channels do not
// depend on plug-in hosting.
class ChannelPlugins {
public:
    explicit ChannelPlugins(std::stop_token stop) : stop_(std::move(stop)) {}

    std::optional<AUSource3> instrument;
    std::optional<Plugins3::Insert> insert;

    void play(std::span<float> l, std::span<float> r) {
        if (instrument) instrument->run(l, r, stop_);
    }
    void process(std::span<float> l, std::span<float> r) {
        if (insert) insert->run(l, r, stop_);
    }

private:
    std::stop_token stop_;
};

// The address of `set` is kept and used whenever a voice starts, so it has to outlive the channel.
Channel3::Channel3(const document::Part3& part, const document::BeatClock3& clock, Bank3& bank, bool audible,
                   std::int64_t& budget, std::int64_t until, std::stop_token stop, const Ensemble& set)
    : p_(part),
      clock_(clock),
      audible_(audible),
      eq_(part.lowDB, part.midDB, part.highDB, rate),
      ls_{std::vector<float>(block, 0.0f), std::vector<float>(block, 0.0f), std::vector<float>(block, 0.0f)},
      rs_{std::vector<float>(block, 0.0f), std::vector<float>(block, 0.0f), std::vector<float>(block, 0.0f)},
      scratch_(block, 0.0f),
      curves_(!part.curves->empty()),
      drums_(part.instrument == drumKit),
      set_(&set) {
    for (const document::Clip3& clip : *p_.clips)
        if (clip.enabled) clips_.emplace_back(clip, bank, clock_, until);
    // The clip cursor stops at the first clip that starts after the block, so an unsorted clip
    // would hold back those behind it. The stable sort keeps clips with equal starts in document
    // order, which fixes the order in which they are summed.
    std::stable_sort(clips_.begin(), clips_.end(),
                     [](const Region3& a, const Region3& b) { return a.start < b.start; });

    // Created even when the part has no plug-ins, because `latency`, `sound` and `sides` use the
    // pointer without testing it.
    plugins_ = std::make_unique<ChannelPlugins>(stop);
    if (p_.auInstrument) plugins_->instrument.emplace(p_, clock_, until);
    // With a plug-in instrument no layers or attacks are made, so `groups_` stays empty too. That
    // matters because the instrument is played in the ungrouped path of `sound` and nowhere else.
    if (!plugins_->instrument) {
        if (!p_.zones->empty()) {
            layers_.reserve(p_.zones->size());
            for (const document::Zone3& zone : *p_.zones)
                layers_.push_back(Layer3{zone.root, zone.maxVelocity, bank.load(zone.audio, sampleSeconds)});
            std::stable_sort(layers_.begin(), layers_.end(),
                             [](const Layer3& a, const Layer3& b) { return a.velocity < b.velocity; });
        } else if (p_.sample) {
            layers_.push_back(Layer3{p_.root, 127, bank.load(*p_.sample, sampleSeconds)});
        }
        events_ = Attack3::list(p_, clock_, budget, until);
    }
    if (events_.size() > 1) {
        // Average density between the first and last attack decides the grouping. 200 attacks over
        // 10 seconds are 20 a second, and 20 / 6 truncates to 3 groups; 11 a second gives 1, which
        // keeps the single list. Attacks that all start together span 0 seconds and count as
        // density 0, which avoids the division.
        const double seconds = static_cast<double>(events_.back().start - events_.front().start) / rate;
        const double starts = seconds > 0 ? static_cast<double>(events_.size()) / seconds : 0;
        const auto count = std::min(mostGroups, static_cast<std::size_t>(starts / startsPerGroup));
        if (count > 1) {
            groups_.resize(count);
            for (Group& g : groups_) {
                g.active.reserve(maxVoices);
                g.scratch.assign(block, 0.0f);
                // Two buffers per group, picked by the parity of the block number, so that one
                // block's voices can be written while the block before is still to be gathered.
                for (std::size_t k = 0; k < 2; ++k) {
                    g.l[k].assign(block, 0.0f);
                    g.r[k].assign(block, 0.0f);
                }
            }
        }
    }

    cues_.reserve(p_.rigCues->size());
    for (const document::RigCue3& cue : *p_.rigCues) {
        // Beats at or before zero become frame 0, so such a cue takes effect with the first block.
        // The cues stay in the part's order and are consumed front to back, up to the first one
        // still ahead.
        const std::int64_t frame =
            cue.beat <= 0 ? 0 : std::max<std::int64_t>(std::llround(clock_.seconds(cue.beat) * rate), 0);
        cues_.emplace_back(frame, cue.rig);
    }

    if (p_.au) plugins_->insert.emplace(*p_.au);

    configure(p_.rig);
    active_.reserve(maxVoices);
    // An insert takes both sides at once, after the rig; without one the sides can run apart.
    staged_ = !plugins_->insert && (rigOn_[0] || !cues_.empty() || eq_.enabled);

    // The channel runs ahead by the insert's delay so that its output lines up with the other tracks.
    const std::int64_t ahead = latency();
    while (origin_ < ahead) fill(static_cast<std::size_t>(std::min<std::int64_t>(ahead - origin_, block)));
}

// Defined here because deleting `plugins_` needs the complete `ChannelPlugins`, which the header
// does not have.
Channel3::~Channel3() = default;

std::int64_t Channel3::latency() const noexcept {
    return plugins_->insert ? plugins_->insert->latencyFrames() : 0;
}

// Sets both sides together; `shape` can run the two buses jointly only while their flags and cue
// cursors agree.
void Channel3::configure(const GuitarRig& rig) {
    rigOn_ = {changesSound(rig), changesSound(rig)};
    leftBus_.configure(rig);
    rightBus_.configure(rig);
}

// `last_` moves on once the block is finished, so the `mix` without a block number reads a
// complete block, and still the previous one if a step here throws.
void Channel3::fill(std::size_t n) {
    const std::uint64_t b = filled_++;
    sound(b, n);
    if (staged()) sides(b);
    last_ = b;
}

// Fixes the start and length of block b for the later steps, which may run when `origin_` has
// already moved on. It has to come before `voices`, which takes the block's length from `ls_`. The
// old samples are not cleared; `gather` overwrites them.
void Channel3::begin(std::uint64_t b, std::size_t n) {
    from_[b % held] = origin_;
    origin_ += static_cast<std::int64_t>(n);
    if (ls_[b % held].size() != n) {
        ls_[b % held].resize(n);
        rs_[b % held].resize(n);
    }
}

// Renders group g's share of block b. It writes to its own group alone and reads from the others
// just the survivor counts of the previous block, so the groups of one block do not depend on the
// order in which they run.
void Channel3::voices(std::uint64_t b, std::size_t g) {
    Group& group = groups_[g];
    const std::int64_t from = from_[b % held];
    const std::size_t n = ls_[b % held].size();
    const std::int64_t to = from + static_cast<std::int64_t>(n);
    std::vector<float>& l = group.l[b % 2];
    std::vector<float>& r = group.r[b % 2];
    if (l.size() != n) {
        l.resize(n);
        r.resize(n);
        group.scratch.resize(n);
    }
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    // Every group passes over every attack: a closing hi-hat chokes the open ones of each group, and the
    // count of voices is the one a single list would hold.
    std::size_t alive = 0;
    // (b + 1) % 2 is the slot of block b - 1: block 6 reads slot 1, written by block 5, and stores
    // its own counts in slot 0. Reading the current slot would mix in groups that have already
    // finished this block.
    for (const Group& other : groups_) alive += other.survivors[(b + 1) % 2];
    std::size_t k = group.next;
    while (k < events_.size() && events_[k].start < to) ++k;
    if (alive + (k - group.next) > maxVoices) throw OpusError("「" + p_.name + "」同时发声音符过多");
    for (std::size_t i = group.next; i < k; ++i) {
        const Attack3& attack = events_[i];
        // The choke moves `stop` so that the release ends `chokeRing` frames after the closing
        // hit: a hit at frame 10000 and a release of 200 give 10300, and the voice ends by 10500.
        // The minimum keeps it from lengthening a voice. Attacks are taken in order, so an open
        // hi-hat that comes after the closing hit is not affected.
        if (drums_ && (attack.note.pitch == 2 || attack.note.pitch == 10)) {
            for (Player3& voice : group.active)
                if (voice.event.note.pitch == chokedPitch)
                    voice.stop = std::min(voice.stop, attack.start - voice.release + chokeRing);
        }
        // Attacks are dealt out in turn: with 3 groups, group 0 gets attacks 0, 3, 6 and so on.
        // The voice receives its index in the whole list, the same number the ungrouped path would
        // pass.
        if (i % groups_.size() == g) group.active.emplace_back(attack, p_, layers_, static_cast<std::int64_t>(i), *set_);
    }
    group.next = k;
    // Read before finished voices are removed, so a voice that ends inside this block still marks
    // it as sounding.
    group.sounded[b % 2] = !group.active.empty();
    // The predicate does the rendering: each voice adds its part of the block once, and those that
    // report they are finished are erased.
    std::erase_if(group.active,
                  [&](Player3& voice) { return !voice.render(l, r, group.scratch, from, p_, clock_); });
    group.survivors[b % 2] = group.active.size();
}

// The groups' sum of block b, in group order, then the clips: the block as `sound` makes it.
void Channel3::gather(std::uint64_t b) {
    std::vector<float>& l = ls_[b % held];
    std::vector<float>& r = rs_[b % held];
    const std::int64_t from = from_[b % held];
    const std::int64_t to = from + static_cast<std::int64_t>(l.size());
    bool sounded = false;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const std::vector<float>& gl = groups_[g].l[b % 2];
        const std::vector<float>& gr = groups_[g].r[b % 2];
        sounded = sounded || groups_[g].sounded[b % 2];
        // The first group is copied, not added, because the slot still holds the samples of an
        // older block.
        if (g == 0) {
            std::copy(gl.begin(), gl.end(), l.begin());
            std::copy(gr.begin(), gr.end(), r.begin());
            continue;
        }
        for (std::size_t i = 0; i < l.size(); ++i) {
            l[i] += gl[i];
            r[i] += gr[i];
        }
    }
    while (region_ < clips_.size() && clips_[region_].start < to) playing_.push_back(region_++);
    sounds_[b % held] = sounded || !playing_.empty();
    for (std::size_t k : playing_) clips_[k].mix(from, l, r);
    std::erase_if(playing_, [&](std::size_t k) { return clips_[k].end <= to; });
}

// With groups this only renders the separate voice lists; summing, clips, shaping and the insert
// wait for `sides`. Without groups it produces the dry block here and also finishes it, unless the
// channel is staged.
void Channel3::sound(std::uint64_t b, std::size_t n) {
    if (!groups_.empty()) {
        begin(b, n);
        for (std::size_t g = 0; g < groups_.size(); ++g) voices(b, g);
        return;
    }
    std::vector<float>& l = ls_[b % held];
    std::vector<float>& r = rs_[b % held];
    const std::int64_t from = origin_;
    const std::int64_t to = from + static_cast<std::int64_t>(n);
    origin_ = to;
    from_[b % held] = from;
    if (l.size() != n) {
        l.resize(n);
        r.resize(n);
    }
    if (scratch_.size() != n) scratch_.resize(n);
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);

    while (next_ < events_.size() && events_[next_].start < to) {
        const Attack3& attack = events_[next_];
        if (drums_ && (attack.note.pitch == 2 || attack.note.pitch == 10)) {
            for (Player3& voice : active_)
                if (voice.event.note.pitch == chokedPitch)
                    voice.stop = std::min(voice.stop, attack.start - voice.release + chokeRing);
        }
        if (active_.size() >= maxVoices) throw OpusError("「" + p_.name + "」同时发声音符过多");
        active_.emplace_back(attack, p_, layers_, static_cast<std::int64_t>(next_), *set_);
        ++next_;
    }
    while (region_ < clips_.size() && clips_[region_].start < to) playing_.push_back(region_++);

    const bool instrument = plugins_->instrument.has_value();
    // Has to be set before the finished voices and clips are dropped below. An instrument leaves
    // no voices to count, so its blocks are all taken as sounding.
    sounds_[b % held] = instrument || !active_.empty() || !playing_.empty();
    plugins_->play(l, r);

    std::erase_if(active_, [&](Player3& voice) { return !voice.render(l, r, scratch_, from, p_, clock_); });

    for (std::size_t k : playing_) clips_[k].mix(from, l, r);
    std::erase_if(playing_, [&](std::size_t k) { return clips_[k].end <= to; });

    // Shaping is left to `side` or `sides`. Skipping the insert loses nothing, since `staged_` is
    // false whenever there is one.
    if (staged_) return;
    shape(b);
    plugins_->process(l, r);
}

// The rig, changing at its cues, and the equalizer on one side of block b: the sides share nothing, so
// each gives what the two together give.
void Channel3::side(std::uint64_t b, int lane) {
    std::vector<float>& x = lane == 0 ? ls_[b % held] : rs_[b % held];
    GuitarBus& bus = lane == 0 ? leftBus_ : rightBus_;
    std::size_t& cue = cue_[static_cast<std::size_t>(lane)];
    bool& rig = rigOn_[static_cast<std::size_t>(lane)];
    const std::int64_t from = from_[b % held];
    const std::int64_t to = from + static_cast<std::int64_t>(x.size());
    // Splits the block at cues. For frames 1000 to 1512 and a cue at 1200, 200 frames run through
    // the old rig and 312 through the new one. When several cues have come due by the same frame,
    // the last one stays in force.
    for (std::int64_t s = from; s < to;) {
        while (cue < cues_.size() && cues_[cue].first <= s) {
            rig = changesSound(cues_[cue].second);
            bus.configure(cues_[cue].second);
            ++cue;
        }
        const std::int64_t t = cue < cues_.size() ? std::min(cues_[cue].first, to) : to;
        if (rig)
            bus.run(std::span<float>(x).subspan(static_cast<std::size_t>(s - from), static_cast<std::size_t>(t - s)),
                    sounds_[b % held]);
        s = t;
    }
    if (eq_.enabled)
        for (float& v : x) v = static_cast<float>(eq_.run(static_cast<double>(v), lane));
}

// A grouped channel gets its insert here, because `sound` returned before reaching it. The insert
// must follow the shaping and needs both sides finished.
void Channel3::sides(std::uint64_t b) {
    if (groups_.empty()) return shape(b);
    gather(b);
    shape(b);
    plugins_->process(ls_[b % held], rs_[b % held]);
}

void Channel3::shape(std::uint64_t b) {
    // The sides can be out of step when `side` has been called for one lane alone; each then
    // follows its own cursor, as one joint pass would skip or repeat cues for one of them.
    if (cue_[0] != cue_[1] || rigOn_[0] != rigOn_[1]) {
        side(b, 0);
        side(b, 1);
        return;
    }
    std::vector<float>& l = ls_[b % held];
    std::vector<float>& r = rs_[b % held];
    std::size_t& cue = cue_[0];
    const std::int64_t from = from_[b % held];
    const std::int64_t to = from + static_cast<std::int64_t>(l.size());
    for (std::int64_t s = from; s < to;) {
        while (cue < cues_.size() && cues_[cue].first <= s) {
            rigOn_[0] = changesSound(cues_[cue].second);
            leftBus_.configure(cues_[cue].second);
            rightBus_.configure(cues_[cue].second);
            ++cue;
        }
        const std::int64_t t = cue < cues_.size() ? std::min(cues_[cue].first, to) : to;
        if (rigOn_[0]) {
            const auto at = static_cast<std::size_t>(s - from), n = static_cast<std::size_t>(t - s);
            GuitarBus::run(leftBus_, std::span<float>(l).subspan(at, n), rightBus_, std::span<float>(r).subspan(at, n),
                           sounds_[b % held]);
        }
        s = t;
    }
    // Only lane 0's cursor and flag were advanced above. Without this copy the next block would
    // take the split path and configure the right bus with cues already applied.
    cue_[1] = cue;
    rigOn_[1] = rigOn_[0];
    if (eq_.enabled) {
        for (float& v : l) v = static_cast<float>(eq_.run(static_cast<double>(v), 0));
        for (float& v : r) v = static_cast<float>(eq_.run(static_cast<double>(v), 1));
    }
}

// Gains at song frame f for left, right, send A and send B. Pan has to lie within -1 to 1 for the
// roots to be real, and the squares of the two side gains add up to 2v² wherever it stands: pan 0
// gives v on both sides, pan 1 gives 0 and about 1.414v. The sends follow volume and expression
// but not pan.
std::array<float, 4> Channel3::values(std::int64_t f) const {
    const double beat = clock_.beat(static_cast<double>(f) / rate);
    const auto v = static_cast<float>(p_.value("volume", beat) * p_.value("expression", beat));
    const auto pan = static_cast<float>(p_.value("pan", beat));
    return {v * std::sqrt(1.0f - pan), v * std::sqrt(1.0f + pan), v * static_cast<float>(p_.value("sendA", beat)),
            v * static_cast<float>(p_.value("sendB", beat))};
}

namespace {

using Four = float __attribute__((vector_size(16)));

// Copies through memcpy because a block may start at an address that is not a multiple of 16.
Four load(const float* p) noexcept {
    Four v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void store(float* p, Four v) noexcept { std::memcpy(p, &v, sizeof v); }

// Compares addresses as integers, since ordering pointers into different arrays is unspecified.
// Four floats at address 100 end at 116, so a buffer at 116 is apart and one at 112 is not. An
// empty range is apart from everything, which lets a key with no frames pass.
bool apart(const float* a, const float* b, std::size_t n) noexcept {
    const auto x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
    return x + n * sizeof(float) <= y || y + n * sizeof(float) <= x;
}

}  // namespace

// `x` is both the song frame for the gain curves and the offset into `left` and `right`, which
// must have room for the whole block from there. The sends are not offset: they point at the
// block's own first frame.
void Channel3::mix(std::int64_t x, const Channel3* key, std::span<float> left, std::span<float> right, float* sendA,
                   float* sendB) {
    // A key filled through `fill` shows its own latest block.
    const std::span<const float> kl = key ? key->l() : std::span<const float>();
    const std::span<const float> kr = key ? key->r() : std::span<const float>();
    run(last_, x, key, kl, kr, left.data() + x, right.data() + x, sendA, sendB);
}

// The key is read at the same block number, so block b must still be in its slot in both channels.
void Channel3::mix(std::uint64_t b, std::int64_t x, const Channel3* key, std::span<float> left, std::span<float> right,
                   float* sendA, float* sendB) {
    const std::span<const float> kl = key ? key->l(b) : std::span<const float>();
    const std::span<const float> kr = key ? key->r(b) : std::span<const float>();
    run(b, x, key, kl, kr, left.data() + x, right.data() + x, sendA, sendB);
}

// Here the four outputs already point at the block's first frame, and `x` serves only to place the
// gain curves in time.
void Channel3::mix(std::uint64_t b, std::int64_t x, const Channel3* key, const std::array<float*, 4>& out) {
    const std::span<const float> kl = key ? key->l(b) : std::span<const float>();
    const std::span<const float> kr = key ? key->r(b) : std::span<const float>();
    run(b, x, key, kl, kr, out[0], out[1], out[2], out[3]);
}

void Channel3::run(std::uint64_t b, std::int64_t x, const Channel3* key, std::span<const float> keyL,
                   std::span<const float> keyR, float* outL, float* outR, float* sendA, float* sendB) {
    const std::size_t n = ls_[b % held].size();
    const bool ducks = p_.ducking > 0 && key != nullptr;
    const auto ducking = static_cast<float>(p_.ducking);
    const std::size_t length = curves_ ? rampFrames : block;
    const float* kl = ducks ? keyL.data() : nullptr;
    const float* kr = ducks ? keyR.data() : nullptr;
    // A key block shorter than this one counts as silence for the remaining frames, so the
    // detector decays there.
    const std::size_t keyFrames = ducks ? std::min(keyL.size(), n) : 0;
    const float* l = ls_[b % held].data();
    const float* r = rs_[b % held].data();
    float* const outs[4] = {outL, outR, sendA, sendB};
    // Four frames at a time when no output overlaps another buffer, so that the order of the updates
    // cannot matter; each frame's arithmetic is the same as in the frame-by-frame loop.
    bool separate = true;
    for (int j = 0; j < 4; ++j) {
        separate = separate && apart(outs[j], l, n) && apart(outs[j], r, n);
        if (ducks) separate = separate && apart(outs[j], kl, keyFrames) && apart(outs[j], kr, keyFrames);
        for (int k = j + 1; k < 4; ++k) separate = separate && apart(outs[j], outs[k], n);
    }
    float detector = detector_;
    // Moves the detector one frame, so it must be called exactly once per frame, in order. It
    // rises 60 times faster than it falls. With ducking 1, a detector at 0.1 gives 1 / (1.8 + 1),
    // about 0.36; from 0.5 upwards the product is capped at 9 and the gain stays at 0.1.
    const auto duck = [&](std::size_t u) {
        const float level = u < keyFrames ? std::max(std::fabs(kl[u]), std::fabs(kr[u])) : 0.0f;
        detector += (level - detector) * (detector < level ? 0.009f : 0.00015f);
        return 1.0f / (std::min(detector * 18.0f, 9.0f) * ducking + 1.0f);
    };

    std::array<float, 4> c = values(x);
    for (std::size_t i = 0; i < n;) {
        const std::size_t e = std::min(i + length, n);
        std::array<float, 4> step{0, 0, 0, 0};
        std::array<float, 4> target = c;
        if (curves_) {
            target = values(x + static_cast<std::int64_t>(e));
            // `step` is the change over the whole stretch, not per frame. From 0.2 to 0.6 over 64
            // frames, frame 16 gets 0.2 + 16 * 0.4 / 64 = 0.3. The target itself is first used at
            // the start of the next stretch.
            for (int j = 0; j < 4; ++j) step[j] = target[j] - c[j];
        }
        const auto span = static_cast<float>(e - i);
        std::size_t u = i;
        if (separate) {
            const Four half = {0.5f, 0.5f, 0.5f, 0.5f};
            for (; u + 4 <= e; u += 4) {
                Four gL = {c[0], c[0], c[0], c[0]}, gR = {c[1], c[1], c[1], c[1]}, gA = {c[2], c[2], c[2], c[2]},
                     gB = {c[3], c[3], c[3], c[3]};
                if (curves_) {
                    const auto k0 = static_cast<float>(u - i);
                    const Four k = {k0, static_cast<float>(u + 1 - i), static_cast<float>(u + 2 - i),
                                    static_cast<float>(u + 3 - i)};
                    // Multiplies before dividing, as the scalar loop does; another order could
                    // round differently and make the result depend on where the buffers lie.
                    gL += k * step[0] / span;
                    gR += k * step[1] / span;
                    gA += k * step[2] / span;
                    gB += k * step[3] / span;
                }
                Four a = load(l + u);
                Four b = load(r + u);
                if (ducks) {
                    Four d;
                    for (int j = 0; j < 4; ++j) d[j] = duck(u + static_cast<std::size_t>(j));
                    a = d * a;
                    b = d * b;
                }
                store(outL + u, load(outL + u) + a * gL);
                store(outR + u, load(outR + u) + b * gR);
                // The sends take the mean of both sides after ducking but before the side gains.
                const Four m = (a + b) * half;
                store(sendA + u, load(sendA + u) + m * gA);
                store(sendB + u, load(sendB + u) + m * gB);
            }
        }
        // Finishes what the vector loop left, at most three frames, or does the whole stretch when
        // buffers overlap. A stretch of 10 frames leaves 2.
        for (; u < e; ++u) {
            float gL = c[0], gR = c[1], gA = c[2], gB = c[3];
            if (curves_) {
                const auto k = static_cast<float>(u - i);
                gL += k * step[0] / span;
                gR += k * step[1] / span;
                gA += k * step[2] / span;
                gB += k * step[3] / span;
            }
            const float d = ducks ? duck(u) : 1.0f;
            const float a = d * l[u];
            const float b = d * r[u];
            outL[u] += a * gL;
            outR[u] += b * gR;
            const float m = (a + b) * 0.5f;
            sendA[u] += m * gA;
            sendB[u] += m * gB;
        }
        c = target;
        i = e;
    }
    // Kept for the next block so that the ducking runs on smoothly; mixing the same block twice
    // with a key would advance it twice.
    detector_ = detector;
}

}  // namespace quillmar::engine
