/*
 * Renders live notes into audio blocks. `add`, `sequence` and the setters prepare voices, guitar
 * rigs and reverb cues on the caller's thread and hand them over under a lock; `fill` takes them
 * up at their frames, calls `render` for each piece between changes and moves the frame counter
 * on. Voices go to the output or, for guitar, to a separate bus with its own effects; then come
 * the shared reverb and a final soft curve. What `fill` drops goes to retired lists, which
 * `collect` passes to other threads to free.
 */
#include "engine/Mixer.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "core/Denormals.h"
#include "core/SongHalls.h"
#include "engine/FastTanh.h"

namespace quillmar::engine {

namespace {

constexpr double rate = 44'100;
constexpr std::int64_t guitarTrack = 1, drumTrack = 3, voiceTrack = 4, timpaniTrack = 21, clickTrack = -1;
constexpr float voiceGain = 0.85f;  // the voice track's recorded samples
constexpr float noteGain = 0.105f;  // every other track
constexpr float audibleSend = 0.00001f;
// Frames until a tone has decayed to 1/e: 795 is 18 ms, 15,360 about 348 ms.
constexpr float clickDecay = 795, toneDecay = 15'360;
constexpr float roomFeedback = 0.819f, roomDamping = 0.49f, roomLevel = 0.58f;
constexpr std::int64_t chokeRelease = 500;  // an open hi-hat ends this long after a closing hit
// Frames and lengths beyond this are not stage input; refusing them keeps every frame sum exact.
constexpr std::int64_t frameLimit = std::int64_t{1} << 52;

const std::array<float, 2048>& sine() {
    static const std::array<float, 2048> table = [] {
        std::array<float, 2048> t{};
        for (std::size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<float>(std::sin(static_cast<double>(i) * std::numbers::pi / 1024));
        return t;
    }();
    return table;
}

// The track's tone settings: level, brightness, length, hall send. Entries a short list lacks are the
// defaults.
std::array<double, 4> toneOf(const Song& song, std::int64_t track) {
    std::array<double, 4> tone = Song::defaultTones;
    if (auto it = song.tones.find(track); it != song.tones.end())
        for (std::size_t i = 0; i < std::min<std::size_t>(4, it->second.size()); ++i) tone[i] = it->second[i];
    return tone;
}

// Frame `origin` plus `steps` stage steps, held inside the range the mixer works in.
std::int64_t stepFrame(std::int64_t origin, double steps, std::int64_t bpm) {
    // A step is a quarter of a beat, 15 / bpm seconds: at 120 bpm sixteen steps are 2 s or 88,200
    // frames. A zero tempo makes `y` infinite or NaN, and both take the limit below instead of
    // reaching `llround`.
    const double y = 15.0 / static_cast<double>(bpm) * steps * rate;
    const std::int64_t offset = y > -static_cast<double>(frameLimit) && y < static_cast<double>(frameLimit)
                                    ? std::llround(y)
                                    : (y > 0 ? frameLimit : -frameLimit);
    return std::clamp(origin, -frameLimit, frameLimit) + offset;
}

float finiteOr(double value, float fallback) {
    const auto f = static_cast<float>(value);
    return std::isfinite(f) ? f : fallback;
}

// Values that would turn into NaN in a square root or a sum are taken as their nearest sensible value.
void sanitize(HallCue& cue) {
    for (float& s : cue.sends) s = std::isfinite(s) ? s : 0.0f;
}

}  // namespace

// Priority inheritance raises a low-priority holder while a more urgent thread waits, so a render
// thread is not held up by threads of middling priority.
PriorityMutex::PriorityMutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    pthread_mutex_init(&mutex_, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

PriorityMutex::~PriorityMutex() { pthread_mutex_destroy(&mutex_); }
void PriorityMutex::lock() noexcept { pthread_mutex_lock(&mutex_); }
bool PriorityMutex::try_lock() noexcept { return pthread_mutex_trylock(&mutex_) == 0; }
void PriorityMutex::unlock() noexcept { pthread_mutex_unlock(&mutex_); }

// The older fixed room: a four-line feedback delay network.
class Mixer::Room {
public:
    // All four are prime, so the echoes of the lines, 29 to 47 ms long, rarely fall together.
    static constexpr std::array<std::size_t, 4> lengths{1'297, 1'543, 1'789, 2'063};

    Room() {
        for (std::size_t i = 0; i < 4; ++i) taps_[i].assign(lengths[i], 0.0f);
    }

    float run(float x, float feedback, float damping) noexcept {
        float sum = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            filtered_[i] += damping * (taps_[i][heads_[i]] - filtered_[i]);
            sum += filtered_[i];
        }
        const float s = 0.5f * sum;
        for (std::size_t i = 0; i < 4; ++i) {
            // Half the sum minus the line's own value mixes the four lines without changing their
            // total energy, so a feedback below 1 makes the room die away. All four must be
            // filtered before the first is written, since `s` depends on each.
            taps_[i][heads_[i]] = x + feedback * (s - filtered_[i]);
            if (++heads_[i] == lengths[i]) heads_[i] = 0;
        }
        return 0.47f * s;
    }

private:
    std::array<std::vector<float>, 4> taps_;
    std::array<std::size_t, 4> heads_{};
    std::array<float, 4> filtered_{};
};

// Keeps only a pointer to `set`, which must outlive the mixer. Lists and buffers get their working
// size here, so that `fill` finds them ready.
Mixer::Mixer(const Ensemble& set)
    : set_(&set),
      bus_(std::make_unique<GuitarBus>()),
      hallDSP_(std::make_unique<HallDSP>()),
      room_(std::make_unique<Room>()),
      guitar_(blockFrames, 0.0f),
      sends_(blockFrames, 0.0f),
      dry_((maxVoices + 1) * static_cast<std::size_t>(voiceChunk), 0.0f) {
    volumes_.fill(0.15f);
    // One more than the limit: `add` appends before the list can shrink again.
    sounds_.reserve(maxVoices + 1);
    retiredSounds_.reserve(maxVoices + 1);
    retiredBuses_.reserve(4);
    sine();  // built here, not on the render thread
}

Mixer::~Mixer() = default;

// Call with the lock held and with empty lists that already have capacity, since these become the
// ones `fill` appends to.
void Mixer::collect(std::vector<std::unique_ptr<Sound>>& voices, std::vector<std::unique_ptr<GuitarBus>>& buses) {
    // The spare lists become the new retired lists, so `fill` finds room for whatever it retires next;
    // the caller frees the old ones after unlocking.
    retiredSounds_.swap(voices);
    retiredBuses_.swap(buses);
    if (retiredSounds_.capacity() < maxVoices + 1) retiredSounds_.reserve(maxVoices + 1);
    if (retiredBuses_.capacity() < changes_.size()) retiredBuses_.reserve(changes_.size());
}

void Mixer::add(const Note& note, std::int64_t start, std::int64_t frames, const Song& song, Take table, float level) {
    const std::int64_t t = note.t;
    if (t < clickTrack || t >= tracks) return;
    if (start < -frameLimit || start > frameLimit || frames < 0 || frames > frameLimit) return;

    std::array<double, 4> tone = toneOf(song, t);
    GuitarSource source = song.rig.source;
    if (t == guitarTrack) {
        if (note.s >= 0 && !song.scenes.empty()) source = song.rigAt(note.s).source;
    } else {
        // `level` leaves the guitar alone, whose volume is applied to its bus in `render`.
        tone[0] *= level;
    }

    auto sound = std::make_unique<Sound>();
    sound->t = t;
    sound->n = note.n;
    sound->id = note.id;
    sound->start = start;
    // Drums and timpani ring for a fixed time whatever length the caller gives.
    sound->stop = start + (t == timpaniTrack || t == drumTrack ? ringFrames : frames);
    if (note.sourceOffset) {
        const double offset = *note.sourceOffset * rate;
        // A take is never played from before its beginning.
        sound->offset = offset > 0 && offset < static_cast<double>(frameLimit) ? std::llround(offset) : 0;
    }
    sound->space = static_cast<float>(tone[3] / 3);
    const double g = t == voiceTrack ? voiceGain : noteGain;
    // A tone level of 0.75 with `v` at 96 gives exactly the track's base gain; `v` at 48 gives
    // half of it.
    sound->gain = static_cast<float>(g * (tone[0] * (static_cast<double>(note.v) / 96) / 0.75));
    // Rejected before an index is taken, so a dropped note does not shift the indices of later
    // ones.
    if (!std::isfinite(sound->gain) || !std::isfinite(sound->space)) return;

    const std::int64_t index = index_.fetch_add(1, std::memory_order_relaxed);
    if (t == voiceTrack) {
        sound->table = std::move(table);
    } else if (t >= 0) {
        // If this yields no voice, `render` falls back to a decaying sine; clicks use that path
        // too.
        sound->sampleVoice = SampleVoice::make(note, tone, index, source, song.piano, *set_);
    }

    // Declared outside the locked block, so that whatever lands in these lists is destroyed after
    // unlocking, not while `fill` waits.
    std::vector<std::unique_ptr<Sound>> voices;
    voices.reserve(maxVoices + 2);
    std::vector<std::unique_ptr<GuitarBus>> buses;
    buses.reserve(4);
    {
        std::lock_guard guard(lock);
        collect(voices, buses);
        // A closing hit shortens open hi-hats. The release follows `stop`, so it is taken off
        // first: for a hit at 10,000 and a release of 2,000, `stop` becomes at most 8,500 and the
        // sound ends by 10,500.
        if (t == drumTrack && (note.n == 2 || note.n == 10)) {
            for (const auto& other : sounds_)
                if (other->t == drumTrack && other->n == 5)
                    other->stop = std::min(other->stop, start - other->release() + chokeRelease);
        }
        // At the limit the voice that was added first gives way, however far it has sounded.
        if (sounds_.size() >= maxVoices) {
            voices.push_back(std::move(sounds_.front()));
            sounds_.erase(sounds_.begin());
        }
        sounds_.push_back(std::move(sound));
    }
}

void Mixer::setGuitar(const Song& song, bool stem) { configureGuitar(song.rig, song, stem); }

void Mixer::configureGuitar(const GuitarRig& rig, const Song& song, bool stem) {
    // A stem is rendered at full guitar volume, even when the song mutes the track.
    float volume = 0;
    if (stem)
        volume = 1;
    else if (song.audible(guitarTrack) && song.volume.size() > guitarTrack)
        volume = finiteOr(song.volume[guitarTrack], 0);
    const float base = finiteOr(toneOf(song, guitarTrack)[3], 0);

    std::lock_guard guard(lock);
    bus_->configure(rig);
    guitarVolume_ = volume;
    // Kept apart from `guitarSpace_`, which a bypassed rig sets to 0, so that `prime` can give a
    // later rig its send back.
    baseSpace_ = base;
    guitarSpace_ = rig.bypass ? 0.0f : base;
}

void Mixer::setRoom(const Song& song, std::int64_t origin, std::int64_t first, bool sequence) {
    const bool automate = sequence && song.reverbAutomation;
    std::optional<HallScene> inForce;
    std::vector<HallCue> later;
    if (automate) {
        for (const HallScene& scene : song.halls) {
            // The last scene at or before `first` wins and later ones become cues. With `first` at
            // 40 and scenes at bars 0, 2 and 4 (steps 0, 32 and 64), bar 2 is in force and bar 4
            // waits. `fill` takes cues front to back, so `song.halls` must be in bar order.
            if (scene.bar * 16 <= first)
                inForce = scene;
            else
                later.push_back(hallCue(song, scene, stepFrame(origin, static_cast<double>(scene.bar * 16), song.bpm)));
        }
    }
    HallCue current = hallCue(song, inForce, 0);
    sanitize(current);
    for (HallCue& cue : later) sanitize(cue);

    // Pans must lie in −1 to 1, because `render` takes the square roots of 1 − pan and 1 + pan; a
    // missing or non-finite one is centred.
    std::array<float, tracks> pans{};
    for (std::int64_t i = 0; i < tracks; ++i)
        if (auto it = song.pan.find(i); it != song.pan.end())
            pans[static_cast<std::size_t>(i)] = std::clamp(finiteOr(it->second, 0), -1.0f, 1.0f);

    std::lock_guard guard(lock);
    pans_ = pans;
    apply(current);
    cues_.swap(later);  // the old cues are freed after unlocking
    nextCue_ = 0;
}

// `origin` is the frame of step 0, not of `first`. The guitar must be configured before `prime`
// runs, because that sets the send which `prime` gives to each change it builds.
void Mixer::sequence(const Song& song, std::int64_t origin, std::int64_t first, bool stem) {
    configureGuitar(song.rigAt(first), song, stem);
    setRoom(song, origin, first, true);
    std::vector<Pending> next;
    if (song.automation)
        for (const RigScene& scene : song.scenes)
            if (scene.step > first)
                next.push_back({stepFrame(origin, static_cast<double>(scene.step), song.bpm), scene.rig});
    {
        std::lock_guard guard(lock);
        pending_.swap(next);
        // Tells a `prime` that is building a rig outside the lock that its list is out of date.
        ++pendingGeneration_;
    }
    prime();
}

// Builds buses for the pending rigs due within `primeHorizon` frames of now; rigs further ahead
// stay pending until another call.
void Mixer::prime() {
    std::vector<std::unique_ptr<Sound>> voices;
    voices.reserve(maxVoices + 1);
    std::vector<std::unique_ptr<GuitarBus>> buses;
    buses.reserve(4);
    std::int64_t horizon = 0;
    {
        std::lock_guard guard(lock);
        collect(voices, buses);
        if (pending_.empty()) return;
        horizon = counter() + primeHorizon;
    }
    for (;;) {
        GuitarRig rig;
        std::int64_t frame = 0;
        std::uint64_t generation = 0;
        {
            std::lock_guard guard(lock);
            if (pending_.empty() || pending_.front().frame > horizon) return;
            rig = pending_.front().rig;
            frame = pending_.front().frame;
            generation = pendingGeneration_;
        }
        // Declared before the second guard, so a bus that turns out stale is freed after
        // unlocking.
        auto bus = std::make_unique<GuitarBus>();
        bus->configure(rig);  // compiling a rig may take a while: never under the lock
        std::lock_guard guard(lock);
        if (generation != pendingGeneration_) continue;  // `sequence` or `clear` replaced the list meanwhile
        changes_.push_back({frame, std::move(bus), rig.bypass ? 0.0f : baseSpace_});
        pending_.erase(pending_.begin());
        // Every built change will retire one bus in `fill`, which must not grow the list.
        if (retiredBuses_.capacity() < retiredBuses_.size() + changes_.size())
            retiredBuses_.reserve(retiredBuses_.size() + changes_.size() + 4);
    }
}

// The new reverbs are built, and the old contents destroyed, outside the lock: the locals come
// before the guard and so outlive it. The frame counter is left as it is.
void Mixer::clear() {
    auto hallDSP = std::make_unique<HallDSP>();
    auto room = std::make_unique<Room>();
    std::vector<std::unique_ptr<Sound>> sounds;
    sounds.reserve(maxVoices + 1);
    std::vector<std::unique_ptr<Sound>> voices;
    voices.reserve(maxVoices + 1);
    std::vector<std::unique_ptr<GuitarBus>> buses;
    buses.reserve(4);
    std::vector<Change> changes;
    std::vector<Pending> pending;
    std::vector<HallCue> cues;

    std::lock_guard guard(lock);
    changes.swap(changes_);
    pending.swap(pending_);
    ++pendingGeneration_;
    sounds.swap(sounds_);
    cues.swap(cues_);
    collect(voices, buses);
    bus_->reset();
    hallDSP_.swap(hallDSP);
    room_.swap(room);
    nextCue_ = 0;
    roomTail_ = 0;
    index_.store(0, std::memory_order_relaxed);
}

void Mixer::advance(std::int64_t frame) {
    std::lock_guard guard(lock);
    // The counter moves forward only; a frame in the past leaves it where it is.
    const std::int64_t now = std::max(counter(), frame);
    counter_.store(now, std::memory_order_relaxed);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < sounds_.size(); ++i) {
        // Voices the jump has passed entirely are retired; the others close ranks in their old
        // order.
        if (sounds_[i]->stop + Sound::toneRelease <= now)
            retiredSounds_.push_back(std::move(sounds_[i]));
        else
            sounds_[kept++] = std::move(sounds_[i]);
    }
    sounds_.erase(sounds_.begin() + static_cast<std::ptrdiff_t>(kept), sounds_.end());
}

void Mixer::apply(const HallCue& cue) noexcept {
    hall_ = cue.hall;
    std::copy_n(cue.sends.begin(), std::min<std::size_t>(cue.sends.size(), volumes_.size()), volumes_.begin());
    // The legacy room keeps the hall reverb's state as it is.
    if (!hall_.legacy) hallDSP_->configure(hall_);
}

// Without a right buffer the output is mono. With two of different lengths the shorter sets how
// many frames are rendered, and the rest of the longer stays silent.
void Mixer::fill(std::span<float> left, std::optional<std::span<float>> right) noexcept {
    const DenormalGuard denormals;
    std::fill(left.begin(), left.end(), 0.0f);
    std::size_t n = left.size();
    float* r = nullptr;
    if (right) {
        std::fill(right->begin(), right->end(), 0.0f);
        n = std::min(n, right->size());
        r = right->data();
    }

    std::lock_guard guard(lock);
    std::size_t p = 0;
    while (p < n) {
        const std::int64_t now = counter();
        while (!changes_.empty() && changes_.front().frame <= now) {
            // Room for it was reserved when the change was built.
            retiredBuses_.push_back(std::move(bus_));
            bus_ = std::move(changes_.front().bus);
            guitarSpace_ = changes_.front().space;
            changes_.erase(changes_.begin());
        }
        while (nextCue_ < cues_.size() && cues_[nextCue_].frame <= now) apply(cues_[nextCue_++]);

        const auto block = static_cast<std::int64_t>(blockFrames);
        const std::int64_t e = changes_.empty() ? now + block : changes_.front().frame;
        const std::int64_t h = nextCue_ < cues_.size() ? cues_[nextCue_].frame : now + block;
        // Everything due at `now` has been applied, so the piece has at least one frame. With
        // `now` at 1,000 and a change at 1,100 it ends at 1,100 at the latest, and the new bus
        // starts on its exact frame.
        const std::int64_t m = std::min({std::min(e, h) - now, block, static_cast<std::int64_t>(n - p)});
        render(m, left.data() + p, r ? r + p : nullptr);
        counter_.store(now + m, std::memory_order_relaxed);

        std::size_t kept = 0;
        for (std::size_t i = 0; i < sounds_.size(); ++i) {
            // With the retired list full, a voice that is due stays in `sounds_` until a later
            // round, as growing the list here would allocate.
            if (sounds_[i]->due(now + m) && retiredSounds_.size() < retiredSounds_.capacity())
                retiredSounds_.push_back(std::move(sounds_[i]));
            else
                sounds_[kept++] = std::move(sounds_[i]);
        }
        sounds_.erase(sounds_.begin() + static_cast<std::ptrdiff_t>(kept), sounds_.end());
        p += static_cast<std::size_t>(m);
    }
}

// The order matters: voices first, since they fill the guitar bus and the send; then the bus
// effects, since their output feeds the send; then the reverb and the final curve.
void Mixer::render(std::int64_t k, float* left, float* right) noexcept {
    const auto size = static_cast<std::size_t>(k);
    float* guitar = guitar_.data();
    float* sends = sends_.data();
    std::fill_n(guitar, size, 0.0f);
    std::fill_n(sends, size, 0.0f);
    const std::int64_t B = counter();
    const bool stereo = right != nullptr;
    const std::array<float, 2048>& table = sine();

    bool guitarActive = false;
    for (const auto& voice : sounds_) guitarActive = guitarActive || voice->t == guitarTrack;
    const std::size_t voices = std::min(sounds_.size(), leftZone_.size());
    std::fill_n(leftZone_.begin(), voices, false);

    // Chunk by chunk, so that the sampled voices' signals stay in cache between their rendering, several
    // at a time, and their mixing in list order, which keeps every sum as if each voice were added whole.
    for (std::int64_t c0 = 0; c0 < k; c0 += voiceChunk) {
        const std::int64_t c1 = std::min(k, c0 + voiceChunk);
        std::size_t parts = 0;
        for (std::size_t v = 0; v < voices; ++v) {
            Sound& s = *sounds_[v];
            if (s.finished || !s.sampleVoice || leftZone_[v]) continue;
            dryVoices_[parts] = {&*s.sampleVoice, dry_.data() + parts * static_cast<std::size_t>(voiceChunk),
                                 s.start, s.stop};
            // Remembers which voice each dry part belongs to, in rising order, so the mixing loop
            // below can pair them with one running index.
            dryOwners_[parts++] = v;
        }
        SampleVoice::renderDry(std::span(dryVoices_.data(), parts), B + c0, c1 - c0);

        std::size_t part = 0;
        for (std::size_t v = 0; v < voices; ++v) {
            Sound& s = *sounds_[v];
            if (s.finished) continue;
            const auto track = static_cast<std::size_t>(std::max<std::int64_t>(s.t, 0));

            if (s.sampleVoice) {
                if (part == parts || dryOwners_[part] != v) continue;  // it left its zone in an earlier chunk
                const SampleVoice::Dry& d = dryVoices_[part++];
                // From the next chunk on this voice is not rendered, and it is marked finished
                // once the whole block is mixed.
                if (!d.inside) leftZone_[v] = true;
                const bool onBus = s.t == guitarTrack;
                // The guitar's send is added after its effects, further down. In legacy mode
                // `space * 3` undoes the division in `add`, giving back the fourth tone setting.
                const float send = onBus ? 0.0f : hall_.legacy ? s.space * 3 : volumes_[track];
                const bool toRight = stereo && !onBus;
                const float pan = onBus ? 0.0f : pans_[track];
                // Constant power: pan 0 gives 1 and 1, pan 0.5 gives 0.707 and 1.225, and the
                // squares add up to 2. Mono ignores the pan.
                const float leftGain = toRight ? std::sqrt(1.0f - pan) : 1.0f;
                const float rightGain = std::sqrt(1.0f + pan);
                float* __restrict out = (onBus ? guitar : left) + c0;
                float* __restrict toSend = sends + c0;
                const float* __restrict x = d.out;
                if (toRight) {
                    float* __restrict r = right + c0;
                    for (std::int64_t i = d.first; i < d.done; ++i) {
                        out[i] += x[i] * leftGain;
                        r[i] += x[i] * rightGain;
                        toSend[i] += x[i] * send;
                    }
                } else {
                    for (std::int64_t i = d.first; i < d.done; ++i) {
                        out[i] += x[i] * leftGain;
                        toSend[i] += x[i] * send;
                    }
                }
                continue;
            }

            // Positions count from the block's start: with `B` at 1,000 a voice starting at 1,050
            // begins at 50, and one already under way begins at the chunk's first frame.
            const std::int64_t first = std::max(std::max<std::int64_t>(s.start - B, 0), c0);
            const std::int64_t end = std::min({s.stop + Sound::toneRelease - B, k, c1});
            if (s.t == voiceTrack) {
                const float send = hall_.legacy ? 0.0f : volumes_[voiceTrack];
                const float pan = pans_[voiceTrack];
                const float leftGain = stereo ? std::sqrt(1 - pan) : 1.0f;
                const float rightGain = std::sqrt(1 + pan);
                const float* samples = s.table ? s.table->data() : nullptr;
                const auto length = s.table ? static_cast<std::int64_t>(s.table->size()) : 0;
                for (std::int64_t i = first; i < end; ++i) {
                    // Not negative, as the offset is at least 0 and `i` does not precede the
                    // start. With no recording the length is 0, so the voice finishes here before
                    // the null pointer is read.
                    const std::int64_t x = B + i - s.start + s.offset;
                    if (x >= length) {
                        s.finished = true;
                        break;
                    }
                    // Full level up to `stop`, then a straight line down over `toneRelease`
                    // frames.
                    const float fade =
                        std::min(static_cast<float>(s.stop + Sound::toneRelease - B - i) / Sound::toneRelease, 1.0f);
                    const float d = fade * samples[x] * s.gain;
                    left[i] += leftGain * d;
                    if (stereo) right[i] += rightGain * d;
                    sends[i] += send * d;
                }
                continue;
            }

            // An `n` of 69 is 440 Hz and each 12 more doubles it, so 81 is 880 Hz.
            const double frequency =
                s.t == clickTrack ? (s.n == 1 ? 1'700.0 : 1'120.0) : 440 * std::exp2(static_cast<double>(s.n - 69) / 12);
            const float tau = s.t == clickTrack ? clickDecay : toneDecay;
            float* out = s.t == guitarTrack ? guitar : left;
            const bool toRight = stereo && s.t != guitarTrack;
            for (std::int64_t i = first; i < end; ++i) {
                const std::int64_t a = B + i - s.start;
                // Computed from the voice's start each time, so block borders leave no trace: 440
                // Hz at frame 100 is position 2,043.4, index 2,043. The bound below keeps the
                // integer conversion defined for extreme pitches.
                const double position = frequency * static_cast<double>(a) * 2'048 / rate;
                const std::size_t j =
                    position < 0x1p62 ? static_cast<std::size_t>(static_cast<std::int64_t>(position) & 2'047) : 0;
                const float d = table[j] * std::exp(-static_cast<float>(a) / tau) * s.gain;
                out[i] += d;
                if (toRight) right[i] += d;
            }
        }
    }
    for (std::size_t v = 0; v < voices; ++v) {
        Sound& s = *sounds_[v];
        if (s.sampleVoice && !s.finished) s.finished = leftZone_[v] || !s.sampleVoice->sounding(B, k, s.stop);
    }

    bus_->run(std::span<float>(guitar, size), guitarActive);

    const bool legacy = hall_.legacy;
    const float guitarSend = legacy ? guitarSpace_ : volumes_[guitarTrack];
    const float pan = pans_[guitarTrack];
    const float leftGain = std::sqrt(1 - pan);
    const float rightGain = std::sqrt(1 + pan);
    constexpr auto chunk = static_cast<std::size_t>(voiceChunk);
    for (std::size_t from = 0; from < size; from += chunk) {
        const std::size_t n = std::min(chunk, size - from);
        float* send = sends + from;
        const float* bus = guitar + from;
        // Which frames the reverb runs on: a silent mix costs nothing for reverb once its tail has run out.
        for (std::size_t i = 0; i < n; ++i) {
            // The guitar send is taken after the track volume, so turning the guitar down lowers
            // its reverb too.
            send[i] += bus[i] * guitarVolume_ * guitarSend;
            // Each audible frame restarts the countdown, and the reverb keeps running until it
            // falls below 1.
            if (std::abs(send[i]) > audibleSend) roomTail_ = legacy ? legacyTail : hallTail;
            wetting_[i] = std::abs(send[i]) > audibleSend || roomTail_ >= 1;
            if (wetting_[i]) roomTail_ -= 1;
        }
        float* wetLeft = wetLeft_.data();
        float* wetRight = wetRight_.data();
        // Splits the chunk into runs of equal state, so the hall gets whole stretches rather than
        // single frames.
        for (std::size_t i = 0; i < n;) {
            std::size_t j = i;
            while (j < n && wetting_[j] == wetting_[i]) ++j;
            if (!wetting_[i] || (legacy && !hall_.enabled)) {
                std::fill(wetLeft + i, wetLeft + j, 0.0f);
                std::fill(wetRight + i, wetRight + j, 0.0f);
            } else if (legacy) {
                for (std::size_t k = i; k < j; ++k)
                    wetLeft[k] = wetRight[k] = roomLevel * room_->run(send[k], roomFeedback, roomDamping);
            } else {
                hallDSP_->run(send + i, wetLeft + i, wetRight + i, j - i);
            }
            i = j;
        }
        float* outLeft = left + from;
        if (stereo) {
            float* outRight = right + from;
            for (std::size_t i = 0; i < n; ++i) {
                const float g = bus[i] * guitarVolume_;
                // The curve is applied to the complete sum of reverb, guitar and voices; the
                // guitar gets its pan here, having skipped it in the voice loop.
                outLeft[i] = fastTanh(wetLeft[i] + leftGain * g + outLeft[i]);
                outRight[i] = fastTanh(wetRight[i] + rightGain * g + outRight[i]);
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                const float g = bus[i] * guitarVolume_;
                // Mono takes the mean of the two reverb sides and the guitar without pan.
                outLeft[i] = fastTanh((wetLeft[i] + wetRight[i]) * 0.5f + g + outLeft[i]);
            }
        }
    }
}

}  // namespace quillmar::engine
