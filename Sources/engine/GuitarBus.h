#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "core/GuitarRig.h"

namespace quillmar::engine {

// Plays a guitar rig on mono 44.1 kHz blocks of Float samples, in place. Stage state (filters, envelopes,
// delay lines) survives blocks and rig changes that keep a pedal's identifier and kind, so turning a knob
// never cuts a delay or reverb tail.
//
// Not thread-safe: the owner serializes configure, reset and run. `run` allocates nothing, takes no lock and
// throws nothing; everything it needs is allocated by `configure`.
class GuitarBus {
public:
    // Samples still processed after the last active block so that delays and reverbs ring out (9 s).
    static constexpr std::int64_t tailLength = 396'900;
    // Graph routing works in slots of this many samples.
    static constexpr std::size_t slot = 512;

    GuitarBus();
    ~GuitarBus();
    GuitarBus(const GuitarBus&) = delete;
    GuitarBus& operator=(const GuitarBus&) = delete;

    // Makes the bus play `rig`. A rig equal to the one last configured costs nothing. Callers pass rigs that
    // passed `GuitarRig::valid()`; a patch without a processing order plays its pedals in series, and missing,
    // out-of-range or non-finite knob values and output levels are taken as the nearest sensible value.
    void configure(const GuitarRig& rig);
    // Drops every stage's state and rebuilds the current rig from silence.
    void reset();
    // Processes `samples` in place. `active` tells that the source sounds in this block; without it the
    // block is processed only while the tail lasts, and returned untouched after.
    void run(std::span<float> samples, bool active) noexcept;
    // Runs the two sides of a track, each bus on its own samples, as `left.run(l, active)` and then
    // `right.run(r, active)` would, to the bit. When the buses play the same rig from the same point (as
    // two buses configured and run alike do), both go through each pedal in one pass, which overlaps
    // their recursions; otherwise they run one after the other.
    static void run(GuitarBus& left, std::span<float> l, GuitarBus& right, std::span<float> r, bool active) noexcept;

    const GuitarRig& config() const { return config_; }
    // The output gain applied after the pedals.
    float level() const { return level_; }
    // Samples still to process after the last active block.
    std::int64_t tail() const { return tail_; }

private:
    class Room;
    class Stage;

    struct Input {
        std::size_t offset;  // first sample of the source node's slot in `audio_`
        float gain;
    };
    struct PathNode {
        std::vector<Input> inputs;
        Stage* stage = nullptr;  // absent for "out" and for pedals that are off
        std::size_t offset = 0;  // first sample of its own slot in `audio_`
        bool inPlace = false;    // works in its one source's slot, which nothing else reads
    };

    void compile();
    bool enter(std::size_t n, bool active) noexcept;
    bool inStep(const GuitarBus& other) const noexcept;
    template <std::size_t C>
    static void play(const std::array<GuitarBus*, C>& buses, const std::array<float*, C>& x,
                     std::size_t count) noexcept;
    template <std::size_t C>
    static void route(const std::array<GuitarBus*, C>& buses, const std::array<float*, C>& samples,
                      std::size_t count) noexcept;

    std::vector<PathNode> graph_;
    std::vector<float> audio_;
    std::vector<std::unique_ptr<Stage>> stages_;
    GuitarRig config_;
    float level_ = 1;
    std::int64_t tail_ = 0;
};

}  // namespace quillmar::engine
