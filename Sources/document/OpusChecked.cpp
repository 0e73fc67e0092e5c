/*
 * Decides whether a project keeps the document rules, throwing the message of the first rule it
 * breaks. The size constants serve twice: `checked()` tests a finished project against them, and
 * `jsonLimits()` turns them into the counts the JSON reader may accept, so raising one moves both.
 * Checks run from the pattern source and the bars to the song's length, then the track list, then
 * each track's content, and last the embedded audio total. Later checks use what earlier ones
 * proved or collected, chiefly the length in beats and the set of track ids, so their order
 * matters.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Text.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"

namespace quillmar::document {

namespace {

constexpr std::size_t maxStrudelBytes = 262'144;
constexpr std::size_t maxTextBytes = 1'024;
constexpr std::size_t maxBars = 512;
constexpr std::size_t maxParts = 96;
constexpr std::size_t maxNotes = 100'000;
constexpr std::size_t maxCues = 512;
constexpr std::size_t maxClips = 512;
constexpr std::size_t maxZones = 128;
constexpr std::size_t maxCurvePoints = 8'192;
constexpr std::size_t maxProjectPoints = 250'000;
constexpr std::size_t maxPluginBytes = 65'536;  // exclusive
constexpr double maxSeconds = 900;
constexpr std::int64_t voiceTrack = 4;

// Inclusive ranges; every comparison with NaN is false, so NaN is never within one.
bool within(double x, double lo, double hi) { return x >= lo && x <= hi; }
// The type of `x` picks the overload, so whole numbers are compared exactly instead of being
// rounded to double.
bool within(std::int64_t x, std::int64_t lo, std::int64_t hi) { return x >= lo && x <= hi; }

[[noreturn]] void refuse(std::string message) { throw OpusError(std::move(message)); }

// A stored text: valid UTF-8 within a byte limit. Texts that could not be written out are refused here,
// so a project that passes can always be saved.
bool fits(std::string_view text, std::size_t maxBytes) { return text.size() <= maxBytes && text::validUtf8(text); }

bool unitHall(const Hall& h) {
    return within(h.mix, 0, 1) && within(h.decay, 0, 1) && within(h.damping, 0, 1) && within(h.predelay, 0, 1);
}

bool oneOf(std::string_view value, auto const& list) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// An open-addressing set of UUIDs, reused across the parts of one check so that proving ids distinct
// costs no allocation per id.
class IdSet {
public:
    // Empties the set and makes room for `n` ids.
    void reset(std::size_t n) {
        // A power of two at least twice `n`: `mask_` can then replace a division, and half the
        // slots stay free, so a probe always meets an empty one. For 96 ids the size goes 16, 32,
        // 64, 128, 256.
        std::size_t size = 16;
        while (size < n * 2) size *= 2;
        // The vectors grow but do not shrink; `mask_` confines a smaller round to their first
        // `size` slots.
        if (slots_.size() < size) {
            slots_.resize(size);
            used_.resize(size);
        }
        // Only the slots in use are cleared, so a small part after a large one stays cheap.
        std::fill(used_.begin(), used_.begin() + static_cast<std::ptrdiff_t>(size), 0);
        mask_ = size - 1;
    }
    // False when the id was there already.
    bool insert(const Uuid& id) {
        // Linear probing: start at the hash and step on, wrapping at the mask, until the id or a
        // free slot turns up.
        std::size_t i = std::hash<Uuid>()(id) & mask_;
        while (used_[i]) {
            if (slots_[i] == id) return false;
            i = (i + 1) & mask_;
        }
        used_[i] = 1;
        slots_[i] = id;
        return true;
    }
    // Needs an earlier `reset`, since a new set has no slots to read. Stopping at the first free
    // slot is right because ids are not removed one by one.
    bool contains(const Uuid& id) const {
        std::size_t i = std::hash<Uuid>()(id) & mask_;
        while (used_[i]) {
            if (slots_[i] == id) return true;
            i = (i + 1) & mask_;
        }
        return false;
    }

private:
    std::vector<Uuid> slots_;
    std::vector<std::uint8_t> used_;
    std::size_t mask_ = 0;
};

// Beats must rise strictly and lie from 0 up to, but not including, `length`. With a length of 32,
// cues at 0 and 16 pass, while 0 and 0, or a cue at 32, fail. The tests are written negated so
// that NaN fails too; an empty list passes.
template <class Cue>
bool cuesInOrder(const std::vector<Cue>& cues, double length) {
    for (std::size_t i = 0; i < cues.size(); ++i) {
        double beat = cues[i].beat;
        if (!(beat >= 0 && beat < length)) return false;
        if (i > 0 && !(beat > cues[i - 1].beat)) return false;
    }
    return true;
}

double curveMin(std::string_view name) {
    if (name == "pitch") return -24;
    if (name == "pan") return -1;
    return 0;
}

// Volume reaches 1.5 like the track's fixed volume. A name that is no channel would get 0 to 1
// here, so the caller must test the name first.
double curveMax(std::string_view name) {
    if (name == "volume") return 1.5;
    if (name == "pitch") return 24;
    return 1;
}

// The JSON values of one record at its largest, counting each container once and each member's value once;
// a little generous where a record's optional members may be there or not.
constexpr std::size_t hallValues = 7;
// The bar object, its five members, then three more for a key signature: 9 values.
constexpr std::size_t barValues = 1 + 5 + 3;
constexpr std::size_t noteValues = 1 + 8;
constexpr std::size_t clipValues = 1 + 10;
constexpr std::size_t zoneValues = 1 + 3;
constexpr std::size_t knotValues = 1 + 3;
// Notes and curve points are left out here because their limits hold for the whole project;
// `projectValues` adds them once instead of once per track.
constexpr std::size_t partValues = 1 + 28 + 4 + Part3::channels.size() + GuitarRig::maxJsonValues +
                                   maxClips * clipValues + maxZones * zoneValues +
                                   maxCues * (2 + GuitarRig::maxJsonValues);
constexpr std::size_t projectValues = 1 + 11 + (4 + maxParts) + maxBars * barValues + 2 * hallValues + 2 + 8 +
                                      maxCues * (2 + hallValues) + maxParts * partValues + maxNotes * noteValues +
                                      maxProjectPoints * knotValues;

}  // namespace

// Built on the first call and shared from then on; the reference stays valid.
const json::Limits& Opus::jsonLimits() {
    static const json::Limits limits = [] {
        json::Limits l;
        l.values = projectValues;
        // Every list of a project is named below; an unknown one is held to the longest cue list.
        l.items = maxCues;
        // The widest record has 28 members; room is left for keys a later version adds.
        l.members = 256;
        // A project nests 9 deep (parts, rig cues, rigs, pedals, knobs).
        l.depth = 32;
        l.uniqueKeys = true;
        l.arrays = {
            {"bars", maxBars},   {"halls", 2},          {"impulses", 2},  {"parts", maxParts},
            {"rooms", maxCues},  {"partIDs", maxParts}, {"clips", maxClips}, {"zones", maxZones},
            {"rigCues", maxCues}, {"tone", 4},          {"notes", maxNotes, maxNotes},
        };
        // Channel names such as "volume" and "pan" are also plain fields of `Part3`, so these
        // entries carry "curves" as well. Both curve limits, 8,192 points in one curve and 250,000
        // in the project, are those `checked()` applies.
        for (std::string_view channel : Part3::channels)
            l.arrays.push_back({channel, maxCurvePoints, maxProjectPoints, "curves"});
        GuitarRig::addJsonLimits(l);
        return l;
    }();
    return limits;
}

// `refuse` does not return, so the code after a check may rely on it. Returning a copy is cheap
// because the large lists are shared buffers.
Opus Opus::checked() const {
    if (strudelOriginal && !(strudelOriginal->size() <= maxStrudelBytes && text::validUtf8(strudelOriginal->view())))
        refuse("Invalid Strudel source");

    if (strudelBinding) {
        const StrudelBinding3& b = *strudelBinding;
        // A binding needs a source that is present and not empty, although a project without a
        // binding may hold an empty one.
        bool ok = strudelOriginal && !strudelOriginal->empty() && within(b.bar, 0, 511) && within(b.cycles, 1, 64) &&
                  !b.partIDs.empty() && b.partIDs.size() <= maxParts && within(b.startBeat, 0, 65'536);
        // The id set is sized from the list only after the count has passed.
        if (ok) {
            IdSet ids;
            ids.reset(b.partIDs.size());
            for (const Uuid& id : b.partIDs)
                if (!ids.insert(id)) ok = false;
        }
        if (!ok) refuse("Invalid Strudel binding");
    }

    // Length is tested alone first so that a long title gets its own message; the next check
    // covers an empty title and bad UTF-8.
    if (title.size() > maxTextBytes) refuse("曲名最多 1024 字节");
    if (version != 3 || title.empty() || !fits(title, maxTextBytes)) refuse("工程版本或曲名不正确");

    for (const Bar3& bar : *bars)
        if (bar.keySignature && !bar.keySignature->valid()) refuse("Invalid key signature");

    {
        bool ok = !bars->empty() && bars->size() <= maxBars;
        for (const Bar3& bar : *bars) {
            if (!ok) break;
            ok = within(bar.n, 1, 32) && (bar.d == 1 || bar.d == 2 || bar.d == 4 || bar.d == 8 || bar.d == 16) &&
                 within(bar.bpm, 20, 320) && within(bar.endBPM, 20, 320) && fits(bar.label, maxTextBytes);
        }
        if (!ok) refuse("请检查拍号与速度（20–320 BPM）");
    }

    // The clock is built only now, when there is at least one bar and each tempo is at least 20.
    // At 96 BPM a 4/4 bar lasts 2.5 seconds, so eight last 20 seconds, while 512 would last 1,280
    // and be refused.
    const double seconds = BeatClock3(bars).times().back();
    if (!(seconds <= maxSeconds && seconds > 0)) refuse("工程需在 15 分钟内");
    const double length = this->length();

    // Declared outside the block because the sidechain check below looks tracks up in it. It is
    // filled completely first, so a track may name one that comes later in the list.
    IdSet partIds;
    {
        bool ok = !parts->empty() && parts->size() <= maxParts;
        std::size_t notes = 0;
        if (ok) {
            partIds.reset(parts->size());
            for (const Part3& part : *parts) {
                if (!partIds.insert(part.id)) ok = false;
                notes += part.notes->size();
            }
        }
        if (!ok || notes > maxNotes) refuse("最多 96 条独立音轨和 100000 个音符，轨道 ID 不能重复");
    }

    // The count is tested before `halls[0]` and `halls[1]` are read.
    if (halls.size() != 2 || !unitHall(halls[0]) || !unitHall(halls[1]) || impulses.size() != 2 || !master.valid())
        refuse("混响或母带参数越界");

    {
        bool ok = rooms->size() <= maxCues && cuesInOrder(*rooms, length);
        for (const RoomCue3& cue : *rooms)
            if (ok && !unitHall(cue.hall)) ok = false;
        if (!ok) refuse("混响场景无效");
    }

    // Runs on across the tracks, since the limit on points is for the project.
    std::size_t points = 0;
    // One set serves the notes and then the clips of each track, with a `reset` before each use,
    // so these ids must be distinct within their list, not across tracks.
    IdSet ids;
    const auto& low = quillmar::low();
    const auto& high = quillmar::high();
    const auto instruments = static_cast<std::int64_t>(cn().size());

    for (const Part3& part : *parts) {
        {
            const auto& cues = *part.rigCues;
            bool ok = cues.size() <= maxCues && cuesInOrder(cues, length);
            for (const RigCue3& cue : cues)
                if (ok && !cue.rig.valid()) ok = false;
            if (!ok) refuse("轨道效果场景无效");
        }

        if (part.name.size() > maxTextBytes) refuse("轨道名称最多 1024 字节");
        {
            bool ok = within(part.instrument, 0, instruments - 1) && fits(part.name, maxTextBytes) && part.rig.valid() &&
                      part.tone.size() == 4;
            for (double t : part.tone)
                if (!within(t, 0, 1)) ok = false;
            if (!ok) refuse("请检查轨道音色和蓝图");
        }

        if (!within(part.volume, 0, 1.5) || !within(part.pan, -1, 1) || !within(part.sendA, 0, 1) ||
            !within(part.sendB, 0, 1) || !within(part.ducking, 0, 1) || !within(part.lowDB, -18, 18) ||
            !within(part.midDB, -18, 18) || !within(part.highDB, -18, 18))
            refuse("混音参数越界");

        // A track cannot be its own sidechain source, and the source must exist in this project.
        if (part.sidechain && (*part.sidechain == part.id || !partIds.contains(*part.sidechain)))
            refuse("侧链来源无效");

        const auto& notes = *part.notes;
        {
            bool ok = notes.size() <= maxNotes && !(part.instrument == voiceTrack && !notes.empty());
            if (ok) {
                ids.reset(notes.size());
                for (const Tone3& note : notes)
                    if (!ids.insert(note.id)) {
                        ok = false;
                        break;
                    }
            }
            if (!ok) refuse("音符重复或放在音频轨");
        }

        {
            const auto instrument = static_cast<std::size_t>(part.instrument);
            // An instrument without an entry gets the empty range 0 to -1, so its track passes
            // only without notes.
            const std::int64_t lowest = instrument < low.size() ? low[instrument] : 0;
            const std::int64_t highest = instrument < high.size() ? high[instrument] : -1;
            for (const Tone3& note : notes) {
                // The small allowance lets a note ending on the last beat survive rounding. In a
                // project of 32 beats, a note at 31.75 lasting 0.25 passes, and one lasting 0.5
                // ends at 32.25 and is refused.
                bool ok = within(note.pitch, lowest, highest) && note.start >= 0 && note.duration >= 1.0 / 3840 &&
                          note.start + note.duration <= length + 0.000001 && within(note.velocity, 1, 127) &&
                          oneOf(note.style, Tone3::styles) && within(note.bend, -24, 24) && within(note.lag, 0, 0.3);
                if (!ok) refuse("「" + part.name + "」存在超出音域、时值或工程长度的音符");
            }
        }

        const auto& clips = *part.clips;
        const auto& zones = *part.zones;
        {
            bool ok = clips.size() <= maxClips && zones.size() <= maxZones && within(part.root, 0, 127);
            if (ok) {
                ids.reset(clips.size());
                for (const Clip3& clip : clips)
                    if (!ids.insert(clip.id) || !text::validUtf8(clip.name)) {
                        ok = false;
                        break;
                    }
            }
            if (!ok) refuse("音频片段或采样分层无效");
        }

        for (const Zone3& zone : zones) {
            if (!within(zone.root, 0, 127) || !within(zone.maxVelocity, 1, 127) || zone.audio.empty())
                refuse("采样根音或力度层无效");
        }

        for (const Clip3& clip : clips) {
            // The start is in beats and held to `length`; the other times are in seconds and held
            // to 900. A clip may therefore sound past the last beat.
            bool ok = !clip.audio.empty() && clip.start >= 0 && clip.start < length && clip.duration > 0 &&
                      clip.duration <= maxSeconds && within(clip.offset, 0, maxSeconds) &&
                      within(clip.fadeIn, 0, maxSeconds) && within(clip.fadeOut, 0, maxSeconds) &&
                      within(clip.gain, 0, 4);
            if (!ok) refuse("请检查音频偏移与长度");
        }

        for (const auto& [name, knots] : *part.curves) points += knots.size();
        // The plug-in limit is exclusive, so 65,535 bytes pass and 65,536 do not.
        if (points > maxProjectPoints || (part.au && !fits(*part.au, maxPluginBytes - 1)) ||
            (part.auInstrument && !fits(*part.auInstrument, maxPluginBytes - 1)))
            refuse("工程自动化点或 LV2 插件参数过多");

        for (const auto& [name, knots] : *part.curves) {
            if (!oneOf(name, Part3::channels) || knots.size() > maxCurvePoints) refuse("不支持的自动化参数");
            const double lo = curveMin(name);
            const double hi = curveMax(name);
            // Starting below zero admits a first point at beat 0. Beats must then rise strictly,
            // but unlike a cue a point may sit exactly at `length`.
            double previous = -1;
            for (const Knot3& knot : knots) {
                bool ok = knot.beat > previous && within(knot.beat, 0, length) && within(knot.value, lo, hi) &&
                          (knot.shape == "linear" || knot.shape == "smooth" || knot.shape == "hold");
                if (!ok) refuse("请按时间排列曲线点，检查数值范围");
                previous = knot.beat;
            }
        }
    }

    if (embeddedAudio(*this) > embeddedAudioLimit) refuse("内嵌音频合计上限 180 MiB");
    return *this;
}

// Adds sizes per use, not per buffer: a 3 MiB take shared by 64 clips counts as 192 MiB.
std::int64_t embeddedAudio(const Opus& score) {
    std::uint64_t sum = 0;
    for (const Bytes& impulse : score.impulses) sum += impulse.size();
    for (const Part3& part : *score.parts) {
        if (part.sample) sum += part.sample->size();
        for (const Zone3& zone : *part.zones) sum += zone.audio.size();
        for (const Clip3& clip : *part.clips) sum += clip.audio.size();
    }
    return static_cast<std::int64_t>(sum);
}

}  // namespace quillmar::document
