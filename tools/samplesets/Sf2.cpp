/*
 * Reads a SoundFont 2 file from memory into tables of samples, instruments and presets, and throws
 * `Failure` at the first inconsistency. `chunks` splits a body into its parts, `list` and `sub`
 * find the needed ones, and `zonesOf` resolves the index tables into zones. Samples are read
 * first, then instruments, then presets, because each level's references are checked against the
 * one before. The builder indexes these tables without checking again, so it relies on the checks
 * made here.
 */
#include "Sf2.h"

#include <cstring>
#include <optional>

#include "core/Failure.h"

namespace quillmar::samplesets {

namespace {

[[noreturn]] void bad(const std::string& problem) { throw Failure("not a usable SoundFont 2 file: " + problem); }

// Built byte by byte, so neither the host's byte order nor the data's alignment matters.
std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A name that fills its whole field has no closing zero, so the field size ends it as well.
std::string fixedName(const std::uint8_t* p, std::size_t size) {
    std::size_t n = 0;
    while (n < size && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// `body` is a view into the file's bytes, which must stay alive while chunks are in use.
struct Chunk {
    std::string id;
    std::span<const std::uint8_t> body;
};

// The chunks of a chunk body, each size checked against what is left.
std::vector<Chunk> chunks(std::span<const std::uint8_t> data, const std::string& where) {
    std::vector<Chunk> out;
    std::size_t at = 0;
    while (at < data.size()) {
        if (data.size() - at < 8) bad("truncated chunk header in " + where);
        Chunk c;
        c.id.assign(reinterpret_cast<const char*>(data.data() + at), 4);
        const std::uint32_t size = u32(data.data() + at + 4);
        // Compares with what is left instead of adding to `at`, so a huge size can't wrap around.
        // The check for 8 header bytes above keeps the subtraction from wrapping.
        if (size > data.size() - at - 8) bad("chunk '" + c.id + "' in " + where + " runs past its end");
        c.body = data.subspan(at + 8, size);
        out.push_back(c);
        at += 8 + static_cast<std::size_t>(size);
        // Chunks start at even distances: a 5-byte body moves on by 8 + 5 + 1 = 14. A missing pad
        // byte at the very end is accepted.
        if (size % 2 != 0 && at < data.size()) ++at;  // pad byte
    }
    return out;
}

// Returns the first list of that type, without the four type bytes, so the result can go straight
// to `chunks`. `type` must have four characters.
std::optional<std::span<const std::uint8_t>> list(const std::vector<Chunk>& top, std::string_view type) {
    for (const Chunk& c : top)
        if (c.id == "LIST" && c.body.size() >= 4 && std::memcmp(c.body.data(), type.data(), 4) == 0)
            return c.body.subspan(4);
    return std::nullopt;
}

// Whole records are guaranteed to the caller, which can then step through the body by record size.
// `minimum` includes the terminal record.
std::span<const std::uint8_t> sub(const std::vector<Chunk>& in, std::string_view id, std::size_t record,
                                  std::size_t minimum) {
    for (const Chunk& c : in)
        if (c.id == id) {
            if (c.body.size() % record != 0) bad("'" + std::string(id) + "' size is not a multiple of its record");
            if (c.body.size() / record < minimum) bad("'" + std::string(id) + "' has too few records");
            return c.body;
        }
    bad("missing '" + std::string(id) + "' chunk");
}

struct Bag {
    std::uint16_t generator;
};

// Turns bag and generator tables into zones: owner i owns bags first[i] ..< first[i + 1].
std::vector<std::vector<Sf2Zone>> zonesOf(const std::vector<std::uint16_t>& first, std::span<const std::uint8_t> bags,
                                          std::span<const std::uint8_t> gens, const std::string& what) {
    const std::size_t bagCount = bags.size() / 4;  // the last one is the terminal record
    const std::size_t genCount = gens.size() / 4;
    std::vector<std::uint16_t> genStart(bagCount);
    // The first two bytes of a bag hold its first generator; the other two, for modulators, are
    // not read.
    for (std::size_t b = 0; b < bagCount; ++b) genStart[b] = u16(bags.data() + 4 * b);
    // With the starts in ascending order and the last one inside the list, each zone's generators
    // lie inside it too.
    for (std::size_t b = 0; b + 1 < bagCount; ++b)
        if (genStart[b] > genStart[b + 1]) bad(what + " zones are out of order");
    if (genStart.back() >= genCount) bad(what + " zones point past the generator list");

    // `first` has one entry more than there are owners. {0, 2, 3} gives owner 0 the bags 0 and 1,
    // and owner 1 the bag 2.
    std::vector<std::vector<Sf2Zone>> out(first.size() - 1);
    for (std::size_t i = 0; i + 1 < first.size(); ++i) {
        if (first[i] > first[i + 1]) bad(what + " headers are out of order");
        // Being below `bagCount` makes sure `genStart[b + 1]` exists for the last zone as well.
        if (first[i + 1] >= bagCount) bad(what + " header points past the zone list");
        for (std::size_t b = first[i]; b < first[i + 1]; ++b) {
            Sf2Zone zone;
            for (std::size_t g = genStart[b]; g < genStart[b + 1]; ++g) {
                const std::uint8_t* p = gens.data() + 4 * g;
                zone.generators.push_back({u16(p), u16(p + 2)});
            }
            out[i].push_back(std::move(zone));
        }
    }
    return out;
}

}  // namespace

Sf2 Sf2::parse(std::span<const std::uint8_t> file) {
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 || std::memcmp(file.data() + 8, "sfbk", 4) != 0)
        bad("no RIFF 'sfbk' header");
    const std::uint32_t riffSize = u32(file.data() + 4);
    // The RIFF size counts the four bytes of 'sfbk', hence the 4 here and the subtraction below.
    // Bytes after the RIFF body are ignored.
    if (riffSize < 4 || riffSize > file.size() - 8) bad("the file is truncated");
    const auto top = chunks(file.subspan(12, riffSize - 4), "the RIFF body");

    Sf2 sf;
    if (auto info = list(top, "INFO")) {
        for (const Chunk& c : chunks(*info, "INFO")) {
            if (c.id == "INAM") sf.name = fixedName(c.body.data(), c.body.size());
            if (c.id == "ICOP") sf.copyright = fixedName(c.body.data(), c.body.size());
        }
    }

    const auto sdta = list(top, "sdta");
    if (!sdta) bad("missing 'sdta' list");
    // The chunk list is a temporary, but the span it yields points into the file and stays valid.
    const auto smpl = sub(chunks(*sdta, "sdta"), "smpl", 2, 1);
    sf.samples.resize(smpl.size() / 2);
    for (std::size_t i = 0; i < sf.samples.size(); ++i)
        sf.samples[i] = static_cast<std::int16_t>(u16(smpl.data() + 2 * i));

    const auto pdta = list(top, "pdta");
    if (!pdta) bad("missing 'pdta' list");
    const auto hydra = chunks(*pdta, "pdta");
    // Headers need two records, a real one and the terminal one; bag and generator tables may hold
    // the terminal record alone.
    const auto phdr = sub(hydra, "phdr", 38, 2);
    const auto pbag = sub(hydra, "pbag", 4, 1);
    const auto pgen = sub(hydra, "pgen", 4, 1);
    const auto inst = sub(hydra, "inst", 22, 2);
    const auto ibag = sub(hydra, "ibag", 4, 1);
    const auto igen = sub(hydra, "igen", 4, 1);
    const auto shdr = sub(hydra, "shdr", 46, 2);

    const std::size_t sampleCount = shdr.size() / 46 - 1;
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const std::uint8_t* p = shdr.data() + 46 * i;
        Sf2Sample s;
        s.name = fixedName(p, 20);
        s.start = u32(p + 20);
        s.end = u32(p + 24);
        s.startLoop = u32(p + 28);
        s.endLoop = u32(p + 32);
        s.rate = u32(p + 36);
        s.originalPitch = p[40];
        s.pitchCorrection = static_cast<std::int8_t>(p[41]);
        s.link = u16(p + 42);
        s.type = u16(p + 44);
        // The top bit marks a ROM sample, whose positions don't refer to this file. Its header is
        // kept all the same, so that sample numbers still match their places in the list.
        if ((s.type & 0x8000) == 0) {
            if (s.start >= s.end || s.end > sf.samples.size())
                bad("sample '" + s.name + "' lies outside the sample data");
            if (s.rate == 0) bad("sample '" + s.name + "' has no sample rate");
        }
        // Checked for ROM samples as well, because the link is used as an index further down.
        if ((s.left() || s.right()) && s.link >= sampleCount) bad("sample '" + s.name + "' links past the list");
        sf.sampleHeaders.push_back(std::move(s));
    }

    const std::size_t instrumentCount = inst.size() / 22 - 1;
    std::vector<std::uint16_t> instrumentBags;
    // Includes the terminal record, whose bag index marks the end of the last instrument's zones.
    for (std::size_t i = 0; i <= instrumentCount; ++i) instrumentBags.push_back(u16(inst.data() + 22 * i + 20));
    auto instrumentZones = zonesOf(instrumentBags, ibag, igen, "instrument");
    for (std::size_t i = 0; i < instrumentCount; ++i) {
        Sf2Instrument in;
        in.name = fixedName(inst.data() + 22 * i, 20);
        in.zones = std::move(instrumentZones[i]);
        for (const Sf2Zone& z : in.zones)
            for (const Sf2Generator& g : z.generators)
                if (g.oper == sampleID) {
                    if (g.amount >= sampleCount) bad("instrument '" + in.name + "' names a sample past the list");
                    // A ROM sample's data is not in the file, so its range was never checked against it.
                    const Sf2Sample& s = sf.sampleHeaders[g.amount];
                    // A stereo half is refused for its partner too, since the builder may mix the
                    // partner's data in.
                    const bool rom = (s.type & 0x8000) != 0 ||
                                     ((s.left() || s.right()) && (sf.sampleHeaders[s.link].type & 0x8000) != 0);
                    if (rom) bad("instrument '" + in.name + "' names the ROM sample '" + s.name + "'");
                }
        sf.instruments.push_back(std::move(in));
    }

    const std::size_t presetCount = phdr.size() / 38 - 1;
    std::vector<std::uint16_t> presetBags;
    // As with instruments, the terminal record closes the last preset's zones.
    for (std::size_t i = 0; i <= presetCount; ++i) presetBags.push_back(u16(phdr.data() + 38 * i + 24));
    auto presetZones = zonesOf(presetBags, pbag, pgen, "preset");
    for (std::size_t i = 0; i < presetCount; ++i) {
        const std::uint8_t* p = phdr.data() + 38 * i;
        Sf2Preset pr;
        pr.name = fixedName(p, 20);
        pr.preset = u16(p + 20);
        pr.bank = u16(p + 22);
        pr.zones = std::move(presetZones[i]);
        // Instruments are complete by now, so their count is the limit for each reference.
        for (const Sf2Zone& z : pr.zones)
            for (const Sf2Generator& g : z.generators)
                if (g.oper == instrumentGen && g.amount >= instrumentCount)
                    bad("preset '" + pr.name + "' names an instrument past the list");
        sf.presets.push_back(std::move(pr));
    }
    return sf;
}

// With duplicates the first in file order wins. The pointer leads into `presets` and holds as long
// as that list is unchanged; null means there is no such preset.
const Sf2Preset* Sf2::find(std::uint16_t bank, std::uint16_t preset) const {
    for (const Sf2Preset& p : presets)
        if (p.bank == bank && p.preset == preset) return &p;
    return nullptr;
}

}  // namespace quillmar::samplesets
