#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "core/GuitarRig.h"
#include "core/Hall.h"
#include "core/Song.h"
#include "engine/Ensemble.h"
#include "engine/GuitarBus.h"
#include "engine/HallDSP.h"
#include "engine/Sound.h"

namespace quillmar::engine {

// A mutex whose holder inherits the priority of the threads waiting for it, so that a main-thread holder
// cannot keep the real-time render thread waiting behind ordinary work. Usable with std::lock_guard.
class PriorityMutex {
public:
    PriorityMutex();
    ~PriorityMutex();
    PriorityMutex(const PriorityMutex&) = delete;
    PriorityMutex& operator=(const PriorityMutex&) = delete;

    void lock() noexcept;
    bool try_lock() noexcept;
    void unlock() noexcept;
    pthread_mutex_t* native_handle() noexcept { return &mutex_; }

private:
    pthread_mutex_t mutex_;
};

// Everything that sounds on the live stage, rendered block by block in the render callback. The main
// thread schedules voices at absolute frames of `counter` and hands over songs; `fill` runs on the
// render thread, holding `lock` for the whole call. `fill` allocates and frees nothing: voices and guitar
// buses are built before the lock is taken, and whatever it retires is released by the next main-thread
// call (`add`, `prime`, `clear`).
class Mixer {
public:
    static constexpr std::int64_t tracks = catalogueSize;  // every per-track list has this length
    static constexpr std::size_t maxVoices = 64;
    static constexpr std::size_t blockFrames = 8'192;     // longest block rendered in one go
    static constexpr std::int64_t primeHorizon = 11'200;  // rig changes are built this far ahead
    static constexpr std::int64_t ringFrames = 176'400;   // drums and timpani ring this long
    static constexpr std::int64_t legacyTail = 132'300;   // reverb run-on after the last send, legacy room
    static constexpr std::int64_t hallTail = 352'800;     // the same for the hall reverb
    static constexpr std::int64_t voiceChunk = 512;       // frames of the sampled voices rendered in one go

    // Sampled voices come from `set` (the program's set by default), which must outlive the mixer.
    explicit Mixer(const Ensemble& set = Ensemble::shared());
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    // Guards every field. `fill` holds it for a whole render call; readers of `counter` and `sounds` from
    // other threads take it briefly.
    mutable PriorityMutex lock;

    // Schedules `note` as a voice from frame `start` lasting `frames` frames. `table` is the voice take for
    // track 4 (empty elsewhere); `level` scales the track's tone level (the stage passes the track's
    // volume, the click 1). A note on a track outside -1 … 106, or one whose settings give no finite
    // sound, is dropped.
    void add(const Note& note, std::int64_t start, std::int64_t frames, const Song& song, Take table, float level);
    // Prepares playback from step `first`: the rig in force there, the hall and the later hall and rig
    // scenes, with step 0 of the song at frame `origin` (which may be negative). `stem` plays the guitar at
    // full level whatever the song's mixer settings.
    void sequence(const Song& song, std::int64_t origin, std::int64_t first, bool stem);
    // Puts the song's pans and the hall in force at step `first`; with `sequence` and the song's hall
    // automation on, schedules its later hall scenes too.
    void setRoom(const Song& song, std::int64_t origin, std::int64_t first, bool sequence);
    // Configures the guitar bus in force and the guitar levels from the song.
    void setGuitar(const Song& song, bool stem);
    // Builds the buses of the rig changes due within `primeHorizon` frames, outside the lock.
    void prime();
    // Drops every voice, scheduled rig change and hall cue, resets the guitar bus and starts with fresh
    // reverbs; the new hall reverb stays silent until the next cue. `counter`, pans, sends, the hall and
    // the guitar levels stay.
    void clear();
    // Renders left.size() frames. Without `right` the output is mono in `left`; a `right` buffer must be
    // as long as `left` (otherwise only the common length is rendered and the rest of both is zeroed).
    void fill(std::span<float> left, std::optional<std::span<float>> right = std::nullopt) noexcept;
    // Moves the clock on without sound (no output device): voices 4,000 frames past their stop go.
    void advance(std::int64_t frame);

    // The frame clock; it never decreases. Safe to read at any time.
    std::int64_t counter() const noexcept { return counter_.load(std::memory_order_relaxed); }
    // The live voices, oldest first. Read under `lock`.
    const std::vector<std::unique_ptr<Sound>>& sounds() const noexcept { return sounds_; }

    // The state in force, for views and checks. Read under `lock`.
    const Hall& hall() const noexcept { return hall_; }
    const std::array<float, tracks>& pans() const noexcept { return pans_; }
    const std::array<float, tracks>& volumes() const noexcept { return volumes_; }
    float guitarVolume() const noexcept { return guitarVolume_; }
    float guitarSpace() const noexcept { return guitarSpace_; }
    float baseSpace() const noexcept { return baseSpace_; }
    std::int64_t roomTail() const noexcept { return roomTail_; }
    std::size_t pendingChanges() const noexcept { return pending_.size(); }
    std::size_t builtChanges() const noexcept { return changes_.size(); }
    std::size_t cueCount() const noexcept { return cues_.size(); }
    std::size_t nextCue() const noexcept { return nextCue_; }
    const GuitarBus& bus() const noexcept { return *bus_; }

private:
    class Room;
    struct Pending {
        std::int64_t frame;
        GuitarRig rig;
    };
    struct Change {
        std::int64_t frame;
        std::unique_ptr<GuitarBus> bus;
        float space;
    };

    void configureGuitar(const GuitarRig& rig, const Song& song, bool stem);
    void apply(const HallCue& cue) noexcept;
    void render(std::int64_t k, float* left, float* right) noexcept;
    void collect(std::vector<std::unique_ptr<Sound>>& voices, std::vector<std::unique_ptr<GuitarBus>>& buses);

    const Ensemble* set_;
    std::unique_ptr<GuitarBus> bus_;
    std::vector<Pending> pending_;
    std::uint64_t pendingGeneration_ = 0;  // bumped whenever `pending_` is replaced
    std::vector<Change> changes_;
    float baseSpace_ = 0;
    std::array<float, tracks> pans_{};
    Hall hall_ = Hall::liveStart();
    std::unique_ptr<HallDSP> hallDSP_;
    std::array<float, tracks> volumes_{};
    std::vector<HallCue> cues_;
    std::size_t nextCue_ = 0;
    std::unique_ptr<Room> room_;
    float guitarVolume_ = 1;
    float guitarSpace_ = 0;
    std::vector<float> guitar_;
    std::vector<float> sends_;
    // The sampled voices' signals of one chunk, before their gains, and which voice each belongs to.
    std::vector<float> dry_;
    std::array<SampleVoice::Dry, maxVoices + 1> dryVoices_{};
    std::array<std::size_t, maxVoices + 1> dryOwners_{};
    std::array<bool, maxVoices + 1> leftZone_{};  // per voice of the block: its read position left the zone
    // One chunk of the reverb's input gate and output.
    std::array<bool, voiceChunk> wetting_{};
    std::array<float, voiceChunk> wetLeft_{};
    std::array<float, voiceChunk> wetRight_{};
    std::int64_t roomTail_ = 0;
    std::vector<std::unique_ptr<Sound>> sounds_;
    std::atomic<std::int64_t> counter_{0};
    std::atomic<std::int64_t> index_{0};
    // What `fill` took out of service, kept until a main-thread call releases it.
    std::vector<std::unique_ptr<Sound>> retiredSounds_;
    std::vector<std::unique_ptr<GuitarBus>> retiredBuses_;
};

}  // namespace quillmar::engine
