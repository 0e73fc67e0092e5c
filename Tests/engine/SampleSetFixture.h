#pragma once

// Sample-set folders for tests: the fixture index beside a data file of known samples, written into a
// private scratch folder, and the set that setup generated.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "ExternalTools.h"
#include "engine/Ensemble.h"
#include "engine/Resources.h"

namespace quillmar::testing {

// Sample k of the fixture data: a ramp, so that every position and every interpolation is recognisable.
inline std::int16_t rampSample(std::int64_t k) { return static_cast<std::int16_t>(16 * k - 1600); }
inline constexpr std::int64_t rampSamples = 200;

inline void writeFile(const std::filesystem::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
}

inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `bytes` bytes of the little-endian ramp (an odd count ends in half a sample).
inline std::string rampData(std::size_t bytes = rampSamples * 2) {
    std::string out;
    for (std::int64_t k = 0; out.size() < bytes; ++k) {
        const auto u = static_cast<std::uint16_t>(rampSample(k));
        out.push_back(static_cast<char>(u & 0xff));
        if (out.size() < bytes) out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

inline std::string fixtureIndex() { return readFile(std::string(QUILLMAR_FIXTURES) + "/samplesets/zones.json"); }

// A folder holding "Ensemble.dat" and "Ensemble.json" with the given contents.
class SampleSetFolder {
public:
    SampleSetFolder(const std::string& data, const std::string& index) {
        writeFile(scratch_.file("Ensemble.dat"), data);
        writeFile(scratch_.file("Ensemble.json"), index);
    }
    SampleSetFolder() : SampleSetFolder(rampData(), fixtureIndex()) {}
    engine::Resources resources() const { return engine::Resources({folder()}); }
    std::filesystem::path folder() const { return std::filesystem::path(scratch_.file("")); }
    const TempFolder& scratch() const { return scratch_; }

private:
    TempFolder scratch_;
};

// The set setup generated; a missing set is a failure of the test, not a reason to skip it.
inline std::filesystem::path generatedFolder() { return std::string(QUILLMAR_SOURCE) + "/Resources/generated"; }

inline const engine::Ensemble& generatedSet() {
    static const engine::Ensemble set = engine::Ensemble::load(engine::Resources({generatedFolder()}));
    return set;
}

}  // namespace quillmar::testing
