/*
 * Cuts a parsed SoundFont 2 file down to one block of 16-bit samples and, for each bank and pitch,
 * a zone saying where to read, how fast and how loud. `run` reads the soundfont and hands the
 * banks of `plan` to `build`; there `choose` picks a layer for each key, `zoneFor` turns it into
 * numbers and `Store` copies the sample data. Zones hold positions in the store's block, so one
 * `Store` serves the whole build and gives up its data only after the last zone. The file images
 * and the rendered notes are gathered in memory before the first file is written.
 */
#include "Builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>

#include "core/Catalogue.h"
#include "core/Drums.h"
#include "core/Failure.h"
#include "core/GeneralMidi.h"
#include "core/GuitarRig.h"
#include "core/Json.h"
#include "core/Sha256.h"
#include "engine/Library3.h"

namespace quillmar::samplesets {

namespace {

// Zone speeds are relative to this rate: a 22,050 Hz sample played at its root key gets speed 0.5.
constexpr double outputRate = 44100;
// Zones whose velocity range leaves this value out are passed over, so a soundfont's softer and
// louder layers don't reach the set.
constexpr int velocity = 100;
constexpr std::uint16_t percussionBank = 128;

// Banks of the piano voices and guitar sources, in declaration order of their enums.
std::int64_t pianoBank(PianoVoice voice) {
    // The first voice takes bank 0 and the next ones 129, 130 and on; 128 is not used here.
    // Reordering the enum moves the banks.
    const auto i = static_cast<std::int64_t>(voice);
    return i == 0 ? 0 : 128 + i;
}

std::int64_t guitarBank(GuitarSource source) {
    switch (source) {
        case GuitarSource::electric: return 1;
        case GuitarSource::muted: return 25;
        case GuitarSource::steel: return 24;
        case GuitarSource::nylon: return 23;
    }
    // Reached only by a value outside the enumerators above.
    return 1;
}

// Generator values of one zone after the global zone's defaults are applied.
struct Values {
    // Indexed by generator number. 32 bits leave room to add a preset value to an instrument
    // value.
    std::array<std::int32_t, generatorCount> v{};

    static Values instrumentDefaults() {
        // A range packs its low end in the low byte and its high end in the high byte, so 0x7f00
        // is 0 to 127. Root key -1 means the zone sets none and the sample's own pitch counts.
        Values d;
        d.v[keyRange] = 0x7f00;
        d.v[velRange] = 0x7f00;
        d.v[scaleTuning] = 100;
        d.v[overridingRootKey] = -1;
        return d;
    }
    // Preset values are added to the instrument's, so all but the ranges start at zero. A scale
    // tuning of 100 here would double the step between keys.
    static Values presetDefaults() {
        Values d;
        d.v[keyRange] = 0x7f00;
        d.v[velRange] = 0x7f00;
        return d;
    }
    // Overwrites what is already set, so the global zone must be applied before the zone itself.
    void apply(const Sf2Zone& zone) {
        for (const Sf2Generator& g : zone.generators) {
            // Generator numbers come straight from the file and may lie past the table.
            if (g.oper >= generatorCount) continue;
            // A range is two packed bytes rather than a number, so its raw amount is kept.
            v[g.oper] = (g.oper == keyRange || g.oper == velRange) ? g.amount : g.value();
        }
    }
    // Both ends are inclusive: 0x3c24 covers keys 36 (0x24) to 60 (0x3c).
    bool covers(int key, int vel) const {
        const auto k = static_cast<std::uint16_t>(v[keyRange]);
        const auto w = static_cast<std::uint16_t>(v[velRange]);
        return key >= (k & 0xff) && key <= (k >> 8) && vel >= (w & 0xff) && vel <= (w >> 8);
    }
};

// Also tells a global zone from a playable one: the global zone comes first and names no
// instrument or sample.
bool has(const Sf2Zone& zone, std::uint16_t oper) {
    return std::any_of(zone.generators.begin(), zone.generators.end(),
                       [&](const Sf2Generator& g) { return g.oper == oper; });
}

// One playable layer found for a key: the instrument zone's values added to the preset zone's.
struct Layer {
    // Kept apart until `zoneFor`, which sums scale tuning, tuning and attenuation but takes the
    // root key and sample offsets from `inst` alone.
    Values inst;
    Values preset;
    std::uint16_t sample = 0;
};

// Returns the layers of the first preset zone that gives any for the key. Instruments stacked in
// later preset zones are not added.
std::vector<Layer> layers(const Sf2& sf, const Sf2Preset& preset, int key) {
    Values presetGlobal = Values::presetDefaults();
    std::size_t first = 0;
    if (!preset.zones.empty() && !has(preset.zones[0], instrumentGen)) {
        presetGlobal.apply(preset.zones[0]);
        first = 1;
    }
    for (std::size_t z = first; z < preset.zones.size(); ++z) {
        const Sf2Zone& pz = preset.zones[z];
        if (!has(pz, instrumentGen)) continue;
        Values pv = presetGlobal;
        pv.apply(pz);
        if (!pv.covers(key, velocity)) continue;
        // `Sf2::parse` has checked this index against the instrument list.
        const Sf2Instrument& in = sf.instruments[static_cast<std::size_t>(pv.v[instrumentGen])];
        Values instGlobal = Values::instrumentDefaults();
        std::size_t firstInst = 0;
        if (!in.zones.empty() && !has(in.zones[0], sampleID)) {
            instGlobal.apply(in.zones[0]);
            firstInst = 1;
        }
        // Several zones of one instrument may cover the key, as the two halves of a stereo pair
        // do; `choose` sorts them out.
        std::vector<Layer> found;
        for (std::size_t i = firstInst; i < in.zones.size(); ++i) {
            if (!has(in.zones[i], sampleID)) continue;
            Values iv = instGlobal;
            iv.apply(in.zones[i]);
            if (!iv.covers(key, velocity)) continue;
            found.push_back({iv, pv, static_cast<std::uint16_t>(iv.v[sampleID])});
        }
        // A preset zone can cover the key while its instrument does not; the search then goes on
        // with the next one.
        if (!found.empty()) return found;
    }
    return {};
}

// The stretch of the soundfont's sample block a layer plays, with its loop, in block positions.
struct Span {
    std::int64_t start, end, loopStart, loopEnd;
    bool loops;
};

Span span(const Sf2Sample& s, const Values& iv) {
    // The coarse generator counts steps of 32,768 samples: fine 100 with coarse 2 moves a point by
    // 65,636.
    auto offset = [&](Generator fine, Generator coarse) {
        return static_cast<std::int64_t>(iv.v[fine]) + 32768 * static_cast<std::int64_t>(iv.v[coarse]);
    };
    Span out;
    // The start is held inside the sample and the end between that start and the sample's end, so
    // the length can't be negative. Loop points are left as they come; `zoneFor` decides whether
    // they fit.
    out.start = std::clamp<std::int64_t>(s.start + offset(startAddrsOffset, startAddrsCoarseOffset), s.start, s.end);
    out.end = std::clamp<std::int64_t>(s.end + offset(endAddrsOffset, endAddrsCoarseOffset), out.start, s.end);
    out.loopStart = s.startLoop + offset(startloopAddrsOffset, startloopAddrsCoarseOffset);
    out.loopEnd = s.endLoop + offset(endloopAddrsOffset, endloopAddrsCoarseOffset);
    // Mode 3, which loops until the key is released, is treated like mode 1, the continuous loop.
    const int mode = iv.v[sampleModes] & 3;
    out.loops = mode == 1 || mode == 3;
    return out;
}

// Compares positions relative to each sample's own start. One zone will describe both halves and
// `Store` mixes them frame by frame, so length, offsets, loop and rate must agree.
bool sameShape(const Sf2& sf, const Layer& a, const Layer& b) {
    const Sf2Sample& x = sf.sampleHeaders[a.sample];
    const Sf2Sample& y = sf.sampleHeaders[b.sample];
    const Span p = span(x, a.inst);
    const Span q = span(y, b.inst);
    return x.rate == y.rate && p.end - p.start == q.end - q.start && p.loops == q.loops &&
           p.loopStart - p.start == q.loopStart - q.start && p.loopEnd - p.start == q.loopEnd - q.start &&
           x.end - x.start == y.end - y.start && p.start - x.start == q.start - y.start;
}

// The zone parameters of a key, as found by `layers`, before it is stored.
struct Choice {
    Layer layer;
    std::optional<std::uint16_t> partner;  // the right half mixed in
};

std::optional<Choice> choose(const Sf2& sf, const Sf2Preset& preset, int key) {
    const auto found = layers(sf, preset, key);
    if (found.empty()) return std::nullopt;
    // Prefers the first layer that is not a right half, and falls back to the first layer when all
    // are right halves.
    const Layer* primary = &found[0];
    for (const Layer& l : found)
        if (!sf.sampleHeaders[l.sample].right()) {
            primary = &l;
            break;
        }
    Choice c{*primary, std::nullopt};
    const Sf2Sample& s = sf.sampleHeaders[primary->sample];
    if (s.left()) {
        for (const Layer& l : found) {
            if (&l == primary) continue;
            const Sf2Sample& r = sf.sampleHeaders[l.sample];
            // The link is accepted from either side. The search ends at the first linked right
            // half: if its shape differs, the left half is used alone.
            if (r.right() && (l.sample == s.link || r.link == primary->sample)) {
                if (sameShape(sf, *primary, l)) c.partner = l.sample;
                break;
            }
        }
    }
    return c;
}

// Keeps a reference to the soundfont, which must outlive it.
class Store {
public:
    explicit Store(const Sf2& sf) : sf_(sf) {}

    // Offset in the output data of a soundfont sample (mixed with its partner), stored on first use.
    std::int64_t offset(std::uint16_t sample, std::optional<std::uint16_t> partner) {
        // The sample number sits above bit 16, bit 16 says there is a partner, and the partner
        // fills the low 16 bits. Sample 5 alone gives 655,360, with partner 6 it gives 720,902.
        // Without the flag, partner 0 would look like no partner.
        const std::int64_t key = (static_cast<std::int64_t>(sample) << 17) | (partner ? (1 << 16) | *partner : 0);
        if (auto it = placed_.find(key); it != placed_.end()) return it->second;
        const Sf2Sample& s = sf_.sampleHeaders[sample];
        const auto at = static_cast<std::int64_t>(data.size());
        // Copies the whole sample rather than the span in use, so zones with different offsets can
        // share one copy.
        for (std::uint32_t i = s.start; i < s.end; ++i) {
            std::int32_t x = sf_.samples[i];
            if (partner) {
                const Sf2Sample& r = sf_.sampleHeaders[*partner];
                // `sameShape` made sure both halves have the same length, so the partner's index
                // stays in its own range. The 32-bit sum can't overflow, and halving it brings it
                // back to 16 bits.
                x = (x + sf_.samples[r.start + (i - s.start)]) >> 1;
            }
            data.push_back(static_cast<std::int16_t>(x));
        }
        placed_.emplace(key, at);
        return at;
    }

    std::vector<std::int16_t> data;

private:
    const Sf2& sf_;
    std::map<std::int64_t, std::int64_t> placed_;
};

Zone zoneFor(const Sf2& sf, Store& store, const Choice& c, int key) {
    const Layer& l = c.layer;
    const Sf2Sample& s = sf.sampleHeaders[l.sample];
    const Span sp = span(s, l.inst);
    // Covers offsets that leave almost nothing of the sample, even an empty span.
    if (sp.end - sp.start < 3) throw Failure("sample '" + s.name + "' is too short");
    Zone z;
    // Moves the span from the soundfont's block to the store's: a sample starting at 1000 and
    // stored at 5000, with its span starting at 1020, gives 5020.
    z.start = store.offset(l.sample, c.partner) + (sp.start - s.start);
    z.count = sp.end - sp.start;
    if (sp.loops) {
        // Loop points are stored relative to the zone's start. A loop that leaves the span or is
        // shorter than 5 frames is dropped: both points stay 0 and the sample plays once.
        const std::int64_t ls = sp.loopStart - sp.start;
        const std::int64_t le = sp.loopEnd - sp.start;
        if (ls >= 0 && le <= z.count && le - ls > 4) {
            z.loopStart = ls;
            z.loopEnd = le;
        }
    }
    int root = l.inst.v[overridingRootKey];
    // The zone's root key comes first, then the sample's own pitch, then middle C when that pitch
    // is not a valid key.
    if (root < 0 || root > 127) root = s.originalPitch <= 127 ? s.originalPitch : 60;
    // Semitones per key: the usual 100 cents give 1.0, and 0 plays each key at the same pitch.
    const double scale = (l.inst.v[scaleTuning] + l.preset.v[scaleTuning]) / 100.0;
    // In semitones: the coarse values count whole ones, the fine values and the sample's
    // correction count cents.
    const double tuning = (l.inst.v[coarseTune] + l.preset.v[coarseTune]) +
                          (l.inst.v[fineTune] + l.preset.v[fineTune]) / 100.0 + s.pitchCorrection / 100.0;
    // A 44,100 Hz sample rooted at 60 and played at key 72 with no tuning gets speed 2.0, an
    // octave up.
    z.speed = s.rate / outputRate * std::exp2(((key - root) * scale + tuning) / 12.0);
    // Attenuation in centibels, with the customary 0.4 weighting of General MIDI soundfonts, so that
    // the banks keep the balance the soundfont was voiced for.
    const int attenuation = std::clamp(l.inst.v[initialAttenuation] + l.preset.v[initialAttenuation], 0, 1440);
    // 100 centibels become 10^(-0.2), about 0.63, or 4 dB down instead of 10. As the clamp removes
    // negative sums, the gain is at most 1.
    z.gain = static_cast<float>(std::pow(10.0, -0.4 * attenuation / 200.0));
    return z;
}

std::string describe(const Instrument& i) {
    std::ostringstream s;
    s << i.label << " (bank " << i.sfBank << ", preset " << i.sfPreset << ")";
    return s.str();
}

}  // namespace

std::vector<Instrument> plan() {
    std::vector<Instrument> out;
    for (PianoVoice v : allPianoVoices)
        out.push_back({pianoBank(v), 0, gm::program(v), low()[0], high()[0], false,
                       "piano " + std::string(raw(v))});
    for (GuitarSource s : allGuitarSources)
        out.push_back({guitarBank(s), 0, program(s), low()[1], high()[1], false, "guitar " + std::string(raw(s))});
    // Tracks 0 and 1 are the piano and the guitar, already added above with a bank per voice or
    // source.
    for (std::int64_t t = 2; t < catalogueSize; ++t) {
        const auto i = static_cast<std::size_t>(t);
        // For the kit, `lo` and `hi` are indices into `drums`; `build` turns each into its
        // percussion key.
        if (t == 3) {
            out.push_back({3, percussionBank, 0, low()[i], high()[i], true, en()[i]});
            continue;
        }
        const auto p = gm::program(t);
        if (!p) continue;  // the voice track
        // From `coreInstruments` on the bank is the track number plus 10, so whoever looks up a
        // zone must apply the same shift.
        out.push_back({t < coreInstruments ? t : t + 10, 0, *p, low()[i], high()[i], false, en()[i]});
    }
    return out;
}

std::string versionText() {
    Sha256 hash;
    // Labels are left out, as they don't affect the output: renaming an instrument doesn't change
    // the version.
    for (const Instrument& i : plan()) {
        std::ostringstream s;
        s << i.bank << ' ' << i.sfBank << ' ' << i.sfPreset << ' ' << i.lo << ' ' << i.hi << ' ' << i.drums << '\n';
        hash.update(s.str());
    }
    // The comma keeps lists apart that would otherwise run together, such as 1, 23 and 12, 3.
    for (std::int64_t k : drums) hash.update(std::to_string(k) + ",");
    for (std::int64_t r : engine::Library3::zhengRoots) hash.update(std::to_string(r) + ",");
    for (std::int64_t r : engine::Library3::erhuRoots) hash.update(std::to_string(r) + ",");
    // The hash sees the tables alone. A change in how zones or samples are computed shows only
    // through `builderVersion`.
    return "quillmar_samplesets " + std::to_string(builderVersion) + " " + Sha256::hex(hash.finish()).substr(0, 16);
}

SampleSet build(const Sf2& sf, const std::vector<Instrument>& banks) {
    Store store(sf);
    SampleSet set;
    for (const Instrument& ins : banks) {
        const Sf2Preset* preset = sf.find(ins.sfBank, ins.sfPreset);
        if (!preset) throw Failure("the soundfont has no preset for " + describe(ins));
        for (std::int64_t n = ins.lo; n <= ins.hi; ++n) {
            const int key = static_cast<int>(ins.drums ? drums[static_cast<std::size_t>(n)] : n);
            std::optional<Choice> c = choose(sf, *preset, key);
            // A key the preset leaves out borrows the nearest covered key's sample, played at its own pitch.
            for (int d = 1; !c && !ins.drums && d < 128; ++d) {
                // At equal distance the lower key wins: with 28 and 32 covered, key 30 borrows
                // from 28. Drums are left out of this search because a neighbouring percussion key
                // is a different instrument.
                if (key - d >= 0) c = choose(sf, *preset, key - d);
                if (!c && key + d <= 127) c = choose(sf, *preset, key + d);
            }
            if (!c) throw Failure("no sample for key " + std::to_string(key) + " of " + describe(ins));
            // Stored under the pitch or piece number, so piece 2 of bank 3 gets 386. `zoneFor`
            // receives the wanted key, not the borrowed one, and thus works out the right speed.
            set.zones[ins.bank * 128 + n] = zoneFor(sf, store, *c, key);
        }
    }
    set.data = std::move(store.data);
    return set;
}

std::string dataFile(const SampleSet& set) {
    std::string out;
    out.reserve(set.data.size() * 2);
    for (std::int16_t x : set.data) {
        // The low byte goes first whatever the host's byte order: -2 is written as FE FF.
        const auto u = static_cast<std::uint16_t>(x);
        out.push_back(static_cast<char>(u & 0xff));
        out.push_back(static_cast<char>(u >> 8));
    }
    return out;
}

std::string indexFile(const SampleSet& set) {
    json::Value root = json::Value::object(set.zones.size());
    // The map runs in ascending key order, so equal sets list their zones in the same order.
    for (const auto& [key, z] : set.zones) {
        json::Value zone = json::Value::object(6);
        zone.set("start", z.start);
        zone.set("count", z.count);
        zone.set("loopStart", z.loopStart);
        zone.set("loopEnd", z.loopEnd);
        zone.set("speed", z.speed);
        zone.set("gain", z.gain);
        root.set(std::to_string(key), std::move(zone));
    }
    return json::write(root);
}

std::string wavFile(const std::vector<std::int16_t>& samples) {
    std::string out;
    auto put16 = [&](std::uint32_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>((v >> 8) & 0xff));
    };
    auto put32 = [&](std::uint32_t v) {
        put16(v & 0xffff);
        put16(v >> 16);
    };
    // The size after "RIFF" counts what follows it: 36 header bytes and the data. Three samples
    // give 6 data bytes, a size of 42 and a file of 50 bytes.
    const auto bytes = static_cast<std::uint32_t>(samples.size() * 2);
    out += "RIFF";
    put32(36 + bytes);
    out += "WAVEfmt ";
    // The format chunk has 16 bytes: PCM, one channel, frames per second, bytes per second, bytes
    // per frame and bits per sample.
    put32(16);
    put16(1);
    put16(1);
    put32(44100);
    put32(44100 * 2);
    put16(2);
    put16(16);
    out += "data";
    put32(bytes);
    for (std::int16_t x : samples) put16(static_cast<std::uint16_t>(x));
    return out;
}

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Failure("cannot open " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    if (!in.good() && !in.eof()) throw Failure("cannot read " + path.string());
    return s.str();
}

void writeFile(const std::filesystem::path& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, so the check after it also catches a write that fails at the
    // very end.
    out.close();
    if (!out) throw Failure("cannot write " + path.string());
}

}  // namespace

void run(const std::filesystem::path& soundfont, const std::filesystem::path& out,
         const std::filesystem::path& license) {
    const std::string bytes = readFile(soundfont);
    const Sf2 sf = Sf2::parse({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    const SampleSet set = build(sf, plan());

    // Nothing is written until each entry is ready, so a failed render or an unreadable licence
    // leaves the folder as it was.
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back("Ensemble.dat", dataFile(set));
    files.emplace_back("Ensemble.json", indexFile(set));
    const auto zheng = gm::program(7), erhu = gm::program(8);
    // Each note lasts 2.6 s held and 0.9 s of release, 154,350 frames. `renderNote` loads the
    // soundfont from its path again for each root.
    for (std::int64_t root : engine::Library3::zhengRoots)
        files.emplace_back(std::string(engine::Library3::zhengPrefix) + std::to_string(root) + ".wav",
                           wavFile(renderNote(soundfont, *zheng, static_cast<int>(root), 2.6, 0.9)));
    for (std::int64_t root : engine::Library3::erhuRoots)
        files.emplace_back(std::string(engine::Library3::erhuPrefix) + std::to_string(root) + ".wav",
                           wavFile(renderNote(soundfont, *erhu, static_cast<int>(root), 3.0, 0.5)));

    std::string notice = "The built-in sample set is made from the General MIDI soundfont \"" + sf.name + "\".\n";
    if (!sf.copyright.empty()) notice += "Copyright notice of the soundfont: " + sf.copyright + "\n";
    // An empty path means there is no licence text to append.
    if (!license.empty()) notice += "\n" + readFile(license);
    files.emplace_back("SoundfontCopyright.txt", notice);

    for (const auto& [name, data] : files) writeFile(out / name, data);
}

}  // namespace quillmar::samplesets
