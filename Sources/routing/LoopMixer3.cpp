/*
 * Mixes timestamped mono blocks into one stereo ring per bus and, for recording buses, writes the
 * frames leaving the ring into a preallocated WAV image. The constructor checks the graph and does
 * the allocating; after `begin` sets the origin, `push` places blocks by host time, `read` plays
 * the rings back with a lag, and `stopReceiving` and `close` fix the length and cut the takes.
 * Lanes, routes, cues and the time marks are shared under one lock. A lane's ring holds its frames
 * from `first` up to `end`; older ones are sealed and their slots zeroed for reuse.
 */
#include "routing/LoopMixer3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <numbers>

#include "core/Failure.h"
#include "engine/Bounce3.h"

namespace quillmar::routing {

namespace {

// Works as a modulo because `ringFrames` is a power of two: frame 65,541 falls in slot 5.
constexpr std::int64_t mask = LoopMixer3::ringFrames - 1;

// NaN fails both comparisons, so it is refused too.
bool gainOK(double db) {
    return db >= LoopMixer3::minGainDB && db <= LoopMixer3::maxGainDB;
}

[[noreturn]] void fail(const char* text) {
    throw OpusError(text);
}

// Little-endian 16-bit PCM. The value must already have passed `limit`, which holds it within ±1;
// a larger one would not fit the 16 bits.
void store16(std::string& file, std::int64_t offset, float value) {
    const auto sample = static_cast<std::int16_t>(std::llround(LoopMixer3::sampleScale * value));
    const auto bits = static_cast<std::uint16_t>(sample);
    file[offset] = static_cast<char>(bits & 0xFF);
    file[offset + 1] = static_cast<char>(bits >> 8);
}

// The largest magnitude of a stretch of floats; a plain loop the compiler vectorises.
float peak(const float* data, std::size_t count) noexcept {
    float m = 0;
    for (std::size_t i = 0; i < count; ++i) m = std::max(m, std::fabs(data[i]));
    return m;
}

}  // namespace

// Whole milliseconds are exactly 48 frames, so only the rest needs rounding: 2,500,000 ns gives 2
// × 48 plus 24, frame 120. The smaller time is taken from the larger because the unsigned
// difference would wrap otherwise.
std::int64_t LoopMixer3::frame(std::uint64_t host, std::uint64_t origin) noexcept {
    const std::uint64_t d = host >= origin ? host - origin : origin - host;
    // |d| ns × 48,000 / 1e9, rounded, without overflowing.
    const std::uint64_t whole = d / 1'000'000;
    const std::uint64_t rest = d % 1'000'000;
    std::uint64_t frames = (rest * 48 + 500'000) / 1'000'000;
    if (whole > static_cast<std::uint64_t>(farthestFrame) / 48)
        frames = farthestFrame;
    else
        frames += whole * 48;
    const auto held = static_cast<std::int64_t>(std::min<std::uint64_t>(frames, farthestFrame));
    return host >= origin ? held : -held;
}

void LoopMixer3::limit(float& left, float& right) noexcept {
    const float p = std::max(std::fabs(left), std::fabs(right));
    if (p > knee) {
        const float over = p - knee;
        const float k = (knee + over / (1 + 10 * over)) / p;
        left *= k;
        right *= k;
    }
}

std::optional<std::vector<LoopMixer3::Pair>> LoopMixer3::gains(const LoopGraph3& graph) {
    if (graph.sourceMix) {
        if (graph.sourceMix->size() > maxTrims) return std::nullopt;
        for (const auto& [key, mix] : *graph.sourceMix) {
            if (!(key.trimKey() == key) || !gainOK(mix.gainDB)) return std::nullopt;
        }
    }
    for (const auto& bus : graph.buses)
        if (!gainOK(bus.gainDB)) return std::nullopt;
    std::vector<Pair> out;
    out.reserve(graph.cables.size());
    for (const auto& cable : graph.cables) {
        auto bus =
            std::find_if(graph.buses.begin(), graph.buses.end(), [&](const LoopBus3& b) { return b.id == cable.bus; });
        if (bus == graph.buses.end() || !gainOK(cable.gainDB) || !(cable.pan >= -1 && cable.pan <= 1))
            return std::nullopt;
        // Cable, source and bus levels add up in decibels, and a mute on any of the three silences
        // the cable. Only a mute gives an exactly zero pair, since even three times -60 dB leaves
        // a factor of 1e-9; `add` and `update` use that pair as the sign of a silent route.
        const auto trim = graph.mix(cable.source);
        const double gain = trim.muted || bus->muted || cable.muted
                                ? 0.0
                                : std::pow(10.0, (cable.gainDB + trim.gainDB + bus->gainDB) / 20);
        // Equal-power pan: -1 to 1 becomes 0 to π/2, so the centre gives about 0.707 on both
        // sides.
        const double angle = (cable.pan + 1) * std::numbers::pi / 4;
        Pair pair{static_cast<float>(std::cos(angle) * gain), static_cast<float>(std::sin(angle) * gain)};
        // The cosine of the rounded π/2 is not exactly zero and would leak a trace into the left
        // side.
        if (cable.pan == 1) pair.left = 0;
        out.push_back(pair);
    }
    return out;
}

LoopMixer3::LoopMixer3(LoopGraph3 graph, double seconds, std::int64_t bytes, std::optional<Uuid> publishedBus,
                       Clock clock)
    : graph_(std::move(graph)), clock_(std::move(clock)), publishedBus_(publishedBus) {
    const auto& g = graph_;
    auto invalid = [] { fail("Invalid routing, gain or recording duration."); };
    if (!(seconds >= minSeconds && seconds <= maxSeconds) || bytes < 0 || g.buses.empty() ||
        g.buses.size() > maxBuses || g.cables.empty() || g.cables.size() > maxCables)
        invalid();
    for (std::size_t i = 0; i < g.buses.size(); ++i)
        for (std::size_t j = i + 1; j < g.buses.size(); ++j)
            if (g.buses[i].id == g.buses[j].id) invalid();
    for (std::size_t i = 0; i < g.cables.size(); ++i)
        for (std::size_t j = i + 1; j < g.cables.size(); ++j)
            if (g.cables[i].id == g.cables[j].id) invalid();
    // A published bus must exist and have at least one cable, and the check below wants some bus
    // to be monitored, recorded or published, or the run would have no listener.
    if (publishedBus_) {
        const bool known = std::any_of(g.buses.begin(), g.buses.end(), [&](auto& b) { return b.id == *publishedBus_; });
        const bool fed =
            std::any_of(g.cables.begin(), g.cables.end(), [&](auto& c) { return c.bus == *publishedBus_; });
        if (!known || !fed) invalid();
    }
    if (std::none_of(g.buses.begin(), g.buses.end(), [&](const LoopBus3& b) {
            return b.monitor || b.record || (publishedBus_ && b.id == *publishedBus_);
        }))
        invalid();
    auto pairs = gains(g);
    if (!pairs) invalid();

    const auto frames = static_cast<std::int64_t>(std::floor(seconds * rate));
    const auto recording =
        static_cast<std::uint64_t>(std::count_if(g.buses.begin(), g.buses.end(), [](auto& b) { return b.record; }));
    if (recording > 0) {
        // The byte limit is split evenly among the recording buses, and four bytes hold one stereo
        // frame. Two buses at the full limit get 50,331,648 bytes each, which is 12,582,901 frames
        // or about 262 seconds.
        const std::uint64_t share = std::min(static_cast<std::uint64_t>(bytes), maxTakeBytes) / recording;
        const std::int64_t fit = (static_cast<std::int64_t>(share) - headerBytes) / 4;
        capacity_ = std::min(fit, frames);
    } else {
        // Without a recording nothing fills up, so a published run has no practical end, while a
        // run that just monitors keeps the requested duration.
        capacity_ = publishedBus_ ? unlimitedFrames : frames;
    }
    if (capacity_ < shortestFrames) fail("Insufficient space for a stereo recording.");

    try {
        lanes_.reserve(g.buses.size());
        for (const auto& bus : g.buses) {
            Lane lane;
            lane.bus = bus;
            lane.ring = std::make_unique<float[]>(2 * ringFrames);
            // The image gets its full size now, so sealing on the audio thread writes in place.
            // Its zero bytes double as silence for frames that no source delivers.
            if (bus.record) lane.file.emplace(static_cast<std::size_t>(headerBytes + 4 * capacity_), '\0');
            lanes_.push_back(std::move(lane));
        }
    } catch (const std::bad_alloc&) {
        fail("Insufficient recording memory.");
    } catch (const std::length_error&) {
        fail("Insufficient recording memory.");
    }
    routes_.reserve(g.cables.size());
    for (std::size_t i = 0; i < g.cables.size(); ++i) {
        const auto& cable = g.cables[i];
        auto lane = std::find_if(lanes_.begin(), lanes_.end(), [&](const Lane& l) { return l.bus.id == cable.bus; });
        if (lane == lanes_.end()) fail("Unknown mix bus.");
        // Current and target gain start equal, so the first block does not glide.
        routes_.push_back({static_cast<std::size_t>(lane - lanes_.begin()), (*pairs)[i], (*pairs)[i]});
        feeds_[cable.source].routes.push_back(routes_.size() - 1);
    }
}

// Needs `origin_` to be set; callers check that while holding the lock.
std::int64_t LoopMixer3::now() const {
    return frame(clock_(), *origin_);
}

std::int64_t LoopMixer3::heldNow() const {
    return std::clamp<std::int64_t>(now(), 0, capacity_);
}

// A host time of 0 counts as no time. Until an origin is set, pushed blocks are dropped and reads
// stay silent.
void LoopMixer3::begin(std::uint64_t host) {
    std::lock_guard guard(lock_);
    if (host != 0 && !origin_ && !closedAt_) origin_ = host;
}

void LoopMixer3::push(const LoopSource3& source, std::uint64_t host, std::span<const float> samples) {
    if (host == 0 || feeds_.empty() || samples.data() == nullptr || samples.empty()) return;
    auto it = feeds_.find(source);
    if (it == feeds_.end()) return;
    Feed& feed = it->second;
    std::lock_guard guard(lock_);
    if (!origin_ || closedAt_) return;
    std::int64_t g = frame(host, *origin_);
    std::int64_t h;
    if (!feed.next) {
        h = std::max<std::int64_t>(g, 0);
    } else {
        // Rounding of the stamps can shift a block by one frame; snapping it to the end of the
        // previous one avoids a gap or overlap. Larger gaps remain as silence.
        if (std::llabs(g - *feed.next) < 2) g = *feed.next;
        // Frames this source has already delivered are skipped, or they would be summed twice.
        // With `next` at 4,800, a block of 480 samples stamped 4,700 loses its first 100 and fills
        // 4,800 to 5,179.
        h = std::max({g, *feed.next, std::int64_t(0)});
    }
    const auto n = static_cast<std::int64_t>(samples.size());
    const std::int64_t skip = h - g;
    if (h >= capacity_ || skip >= n) return;
    // After `stopReceiving`, late blocks are still taken for frames before the stop.
    const std::int64_t limitFrame = stopAt_ ? *stopAt_ : capacity_;
    const std::int64_t end = std::min(g + n, limitFrame);
    if (end <= h) return;
    feed.next = end;
    received_ = true;
    // Short steps keep the cables of a source together. If one cable added a very long block at
    // once, it would seal frames that the next cable still has to add to.
    for (std::int64_t s = h; s < end; s += stepFrames) {
        const std::int64_t count = std::min(stepFrames, end - s);
        for (std::size_t r : feed.routes) add(routes_[r], samples.data() + (s - g), s, count);
    }
}

void LoopMixer3::add(Route& route, const float* values, std::int64_t start, std::int64_t count) {
    if (route.target == Pair{}) return;
    Lane& lane = lanes_[route.lane];
    const std::int64_t end = start + count;
    // Makes room before writing: for an end of 70,000, frames below 4,464 are sealed, since their
    // slots are about to be reused. Samples older than `first` come too late and are dropped.
    lane.seal(end - ringFrames);
    const std::int64_t from = std::max(lane.first, start);
    if (from >= end) return;
    lane.opened = true;
    lane.end = std::max(lane.end, end);
    std::int64_t glide = 0;
    Pair step{};
    if (!(route.gain == route.target)) {
        // A changed level is reached in a straight line over 240 frames, or over the stretch if
        // that is shorter. The last step takes the target itself, so rounding errors do not pile
        // up.
        glide = std::min(end - from, glideFrames);
        step = {(route.target.left - route.gain.left) / static_cast<float>(glide),
                (route.target.right - route.gain.right) / static_cast<float>(glide)};
    }
    Pair gain = route.gain;
    float* ring = lane.ring.get();
    for (std::int64_t v = from, k = 0; v < end; ++v) {
        if (k < glide) {
            ++k;
            if (k == glide)
                gain = route.target;
            else
                gain = {gain.left + step.left, gain.right + step.right};
        }
        float x = values[v - start];
        // The gain has already moved on here, so a bad sample does not delay the glide.
        if (!std::isfinite(x)) continue;
        x = std::clamp(x, -sampleClamp, sampleClamp);
        const std::int64_t slot = (v & mask) * 2;
        // Cables to the same bus are summed, which relies on `seal` having zeroed the slot.
        ring[slot] += x * gain.left;
        ring[slot + 1] += x * gain.right;
    }
    route.gain = route.target;
}

// Moves `first` up to `before`, limiting and storing the frames that hold audio. Frames past `end`
// need no writing, and lanes without a file are just cleared. Order matters: a slot must be stored
// before it is zeroed.
void LoopMixer3::Lane::seal(std::int64_t before) {
    if (first >= before) return;
    const std::int64_t stop = std::min(end, before);
    for (std::int64_t v = first; v < stop; ++v) {
        const std::int64_t slot = (v & mask) * 2;
        if (file) {
            float l = ring[slot], r = ring[slot + 1];
            limit(l, r);
            store16(*file, headerBytes + 4 * v, l);
            store16(*file, headerBytes + 4 * v + 2, r);
        }
        ring[slot] = 0;
        ring[slot + 1] = 0;
    }
    first = before;
}

// Seals what is left, fills the reserved header space and cuts the image to the length: 48,000
// frames make 192,044 bytes. The lane has no file afterwards, so this works once.
Bytes LoopMixer3::Lane::finish(std::int64_t frames) {
    seal(frames);
    if (!file) fail("Missing recording buffer.");
    const Bytes header = engine::Bounce3::wavHeader(frames, static_cast<int>(rate), 16);
    if (header.size() != static_cast<std::size_t>(headerBytes)) fail("Invalid stereo WAV header.");
    std::memcpy(file->data(), header.data(), header.size());
    file->resize(static_cast<std::size_t>(headerBytes + 4 * frames));
    // The buffer moves into the bytes: the take is never copied.
    Bytes out(std::move(*file));
    file.reset();
    return out;
}

void LoopMixer3::read(std::span<float> left, std::span<float> right, bool sharing, std::int64_t heard) {
    // Cleared first, so that every early return below leaves silence.
    std::fill(left.begin(), left.end(), 0.0f);
    std::fill(right.begin(), right.end(), 0.0f);
    const auto n = static_cast<std::int64_t>(left.size());
    if (n == 0 || left.size() != right.size()) return;
    std::unique_lock guard(lock_, std::try_to_lock);
    if (!guard.owns_lock()) return;
    if (!origin_ || closedAt_ || stopAt_) return;
    const std::int64_t f = (heard > 0 ? frame(std::uint64_t(heard), *origin_) : now()) - lagFrames;
    if (f < 0 || f >= capacity_) return;
    // Monitoring and sharing advance separately, so neither consumes frames of the other.
    auto& cue = sharing ? publishCue_ : cue_;
    const std::int64_t w = std::max(n, catchUpFrames);
    // Continues where the last read ended unless that is too far behind. With blocks of 480, `f`
    // at 10,000 and a cue of 9,000, reading jumps to 9,520; a cue of 10,700 is cut off at 10,960
    // and the rest of the block stays silent until the clock catches up.
    const std::int64_t start = std::max(cue.value_or(f), f - w);
    const std::int64_t end = std::min({start + n, capacity_, f + std::min(n + w, lagFrames)});
    if (start >= end) return;
    for (std::int64_t v = start; v < end; ++v) {
        if (sharing && v < discardPublishedBefore_) continue;
        float l = 0, r = 0;
        const std::int64_t slot = (v & mask) * 2;
        for (const auto& lane : lanes_) {
            const bool mine = sharing ? (publishedBus_ && lane.bus.id == *publishedBus_) : lane.bus.monitor;
            // Outside this range the slot may hold a different frame or nothing yet.
            if (!mine || v < lane.first || v >= lane.end) continue;
            l += lane.ring[slot];
            r += lane.ring[slot + 1];
        }
        limit(l, r);
        left[v - start] = l;
        right[v - start] = r;
    }
    cue = end;
}

LoopMixer3::Status LoopMixer3::status() {
    Status out;
    out.levels.assign(lanes_.size(), 0.0f);
    std::lock_guard guard(lock_);
    if (!origin_) return out;
    const std::int64_t e = closedAt_ ? *closedAt_ : heldNow();
    // `close` works on the lanes without the lock once `closedAt_` is set, so the levels are left
    // at zero from then on.
    if (!closedAt_) {
        for (std::size_t i = 0; i < lanes_.size(); ++i) {
            const Lane& lane = lanes_[i];
            const std::int64_t from = std::max({lane.first, e - shortestFrames, std::int64_t(0)});
            const std::int64_t to = std::min(lane.end, e);
            if (from >= to) continue;
            // Split where the ring wraps so each stretch is contiguous.
            const std::int64_t a = from & mask;
            const std::int64_t count = to - from;
            // For 4,800 frames from slot 65,000, the first stretch has 536 frames and the second
            // 4,264 from slot 0.
            const std::int64_t head = std::min(count, ringFrames - a);
            float p = peak(lane.ring.get() + 2 * a, static_cast<std::size_t>(2 * head));
            if (count > head) p = std::max(p, peak(lane.ring.get(), static_cast<std::size_t>(2 * (count - head))));
            out.levels[i] = std::min(p, 1.0f);
        }
    }
    out.elapsed = static_cast<double>(e) / rate;
    out.full = e == capacity_;
    return out;
}

// Routes and cables are matched by index, so ids, sources and order must equal those of the
// starting graph. The gains are worked out before locking to keep the audio threads waiting as
// little as possible.
void LoopMixer3::update(const LoopGraph3& graph) {
    const auto& g = graph_;
    if (graph.device != g.device || graph.output != g.output || graph.buses.size() != lanes_.size() ||
        graph.cables.size() != routes_.size())
        return;
    for (std::size_t i = 0; i < lanes_.size(); ++i) {
        const auto& a = graph.buses[i];
        const auto& b = lanes_[i].bus;
        if (a.id != b.id || a.record != b.record || a.monitor != b.monitor) return;
    }
    for (std::size_t i = 0; i < routes_.size(); ++i) {
        const auto& a = graph.cables[i];
        const auto& b = g.cables[i];
        if (a.id != b.id || !(a.source == b.source) || a.bus != b.bus) return;
    }
    const auto pairs = gains(graph);
    if (!pairs) return;
    std::lock_guard guard(lock_);
    if (closedAt_) return;
    const bool begun = origin_.has_value();
    for (std::size_t i = 0; i < routes_.size(); ++i) {
        Route& route = routes_[i];
        const Pair pair = (*pairs)[i];
        const Lane& lane = lanes_[route.lane];
        // Sharing reads run 80 ms behind, so a muted cable would still be heard from the ring. All
        // frames of the published bus mixed so far are withheld, including those of its other
        // cables.
        if (publishedBus_ && lane.bus.id == *publishedBus_ && pair == Pair{} && !(route.target == Pair{}) && begun)
            discardPublishedBefore_ = std::max({discardPublishedBefore_, lane.end, now()});
        route.target = pair;
        // A mute acts at once, and since `add` skips silent routes, the gain must be zeroed here
        // for a later unmute to glide up from silence.
        if (pair == Pair{} || !begun) route.gain = pair;
    }
}

// Fixes the length at this moment and silences `read`, while `close` is still to come.
void LoopMixer3::stopReceiving() {
    std::lock_guard guard(lock_);
    if (origin_ && !closedAt_ && !stopAt_) stopAt_ = heldNow();
}

// Marks the run closed before the checks below, so a take refused as too short or empty cannot be
// closed again. All takes get the same length, with silence where a bus had no audio, and buses
// that never opened are left out.
std::vector<LoopMixer3::Take> LoopMixer3::close() {
    std::int64_t length;
    {
        std::lock_guard guard(lock_);
        if (!origin_ || closedAt_) fail("No active loopback take.");
        length = stopAt_ ? *stopAt_ : heldNow();
        closedAt_ = length;
    }
    // Nothing writes into a lane once `closedAt_` is set, so the lanes finish outside the lock.
    if (length < shortestFrames) fail("Record at least 0.1 seconds.");
    if (!received_ && std::any_of(lanes_.begin(), lanes_.end(), [](const Lane& l) { return l.bus.record; }))
        fail("No audio buffers arrived. Check the selected sources.");
    std::vector<Take> takes;
    for (auto& lane : lanes_) {
        if (!lane.bus.record || !lane.opened) continue;
        takes.push_back({lane.bus, lane.finish(length), static_cast<double>(length) / rate});
    }
    return takes;
}

}  // namespace quillmar::routing
