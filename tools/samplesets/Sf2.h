#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A reader for the parts of a SoundFont 2 file that the sample-set builder needs: the 16-bit sample
// block and the preset, instrument and sample tables. Every chunk size and every index between the tables
// is checked when the file is read, so later lookups cannot leave the file. Modulators are not read.
namespace quillmar::samplesets {

// Generator numbers used here.
enum Generator : std::uint16_t {
    startAddrsOffset = 0,
    endAddrsOffset = 1,
    startloopAddrsOffset = 2,
    endloopAddrsOffset = 3,
    startAddrsCoarseOffset = 4,
    endAddrsCoarseOffset = 12,
    instrumentGen = 41,
    keyRange = 43,
    velRange = 44,
    startloopAddrsCoarseOffset = 45,
    initialAttenuation = 48,
    endloopAddrsCoarseOffset = 50,
    coarseTune = 51,
    fineTune = 52,
    sampleID = 53,
    sampleModes = 54,
    scaleTuning = 56,
    overridingRootKey = 58,
    generatorCount = 61,
};

struct Sf2Generator {
    std::uint16_t oper = 0;
    std::uint16_t amount = 0;  // raw: signed value, or the low and high byte of a range
    std::int16_t value() const { return static_cast<std::int16_t>(amount); }
    std::uint8_t lo() const { return static_cast<std::uint8_t>(amount & 0xff); }
    std::uint8_t hi() const { return static_cast<std::uint8_t>(amount >> 8); }
};

// One zone: its generators in file order.
struct Sf2Zone {
    std::vector<Sf2Generator> generators;
};

struct Sf2Preset {
    std::string name;
    std::uint16_t preset = 0;
    std::uint16_t bank = 0;
    std::vector<Sf2Zone> zones;
};

struct Sf2Instrument {
    std::string name;
    std::vector<Sf2Zone> zones;
};

struct Sf2Sample {
    std::string name;
    std::uint32_t start = 0;  // in samples of the sample block; start < end <= block size
    std::uint32_t end = 0;    // exclusive
    std::uint32_t startLoop = 0;
    std::uint32_t endLoop = 0;
    std::uint32_t rate = 0;
    std::uint8_t originalPitch = 60;
    std::int8_t pitchCorrection = 0;  // cents
    std::uint16_t link = 0;
    std::uint16_t type = 1;  // 1 mono, 2 right, 4 left, 8 linked; bit 15 ROM

    bool left() const { return (type & 4) != 0; }
    bool right() const { return (type & 2) != 0; }
};

struct Sf2 {
    std::string name;       // INAM
    std::string copyright;  // ICOP
    std::vector<std::int16_t> samples;
    std::vector<Sf2Preset> presets;          // without the terminal record
    std::vector<Sf2Instrument> instruments;  // without the terminal record
    std::vector<Sf2Sample> sampleHeaders;    // without the terminal record

    // Throws `Failure` naming what is wrong for a file that is not a complete, consistent SoundFont 2.
    static Sf2 parse(std::span<const std::uint8_t> file);

    // The preset with this bank and number, or null.
    const Sf2Preset* find(std::uint16_t bank, std::uint16_t preset) const;
};

}  // namespace quillmar::samplesets
