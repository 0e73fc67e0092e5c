#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "engine/Resources.h"

namespace quillmar::engine {

// One recorded stretch of the sample data, with an optional loop. Positions count samples.
struct SampleZone {
    std::int64_t start = 0;      // first sample in the data
    std::int64_t count = 0;      // samples in the zone
    std::int64_t loopStart = 0;  // from the zone's first sample
    std::int64_t loopEnd = 0;    // exclusive, from the zone's first sample; 0: the zone does not loop
    double speed = 0;            // zone samples per output frame at 44,100 Hz for the note of its key
    float gain = 0;

    friend bool operator==(const SampleZone&, const SampleZone&) = default;
};

// The built-in sample set: mono 16-bit samples ("Ensemble.dat", raw little-endian) and the zones of every
// instrument ("Ensemble.json", keyed by bank × 128 + pitch). The data file is mapped read-only rather
// than copied, so an idle studio holds only the pages it has played; the kernel is asked to read the
// whole file into the page cache at once, so a voice's first touch of a page is a minor fault, never a
// wait for the disk. The file is the program's own installed resource: upgrades replace it by rename,
// which leaves the mapping intact (only shrinking that very file in place would fault). Immutable once
// made, so any thread may read it; copies share the one mapping.
class Ensemble {
public:
    Ensemble() = default;

    // The program's set, loaded from `Resources::main()` on first use; thread-safe.
    static const Ensemble& shared();

    // Loads a set from the resources "Ensemble.dat" and "Ensemble.json". A missing or unreadable file or an
    // index that does not decode gives an empty set; invalid zones are dropped. Never reports anything.
    static Ensemble load(const Resources& resources);

    // Only the zones that keep every read inside the data: start >= 0, count >= 3, the zone inside the
    // data, loopEnd <= count, a loop longer than 4 samples that starts at or after the zone's start, and a
    // finite speed above 0 and a finite gain.
    static bool usable(const SampleZone& zone, std::int64_t dataSamples);

    const std::map<std::int64_t, SampleZone>& zones() const noexcept { return zones_; }
    std::span<const std::int16_t> data() const noexcept { return data_; }
    // Storage of the samples; a mapping of the file where the machine's byte order allows it.
    struct Storage;
    // The zone of a key, or null.
    const SampleZone* zone(std::int64_t key) const;

private:
    std::map<std::int64_t, SampleZone> zones_;
    std::shared_ptr<const Storage> storage_;
    std::span<const std::int16_t> data_;
};

}  // namespace quillmar::engine
