/*
 * Checks scores for exchange and translates between the program's own instruments, drum indices
 * and control values and the numbers used outside. `imported` repairs what it can in an incoming
 * score and then passes it to `starts`, the strict check, which also yields the tick where each
 * bar begins. Scores that break a rule are refused by throwing `ExchangeError3`, while the lookup
 * functions always return some value. Notes are measured in beats and bars in ticks. The tables
 * are built on first use and stay constant afterwards.
 */
#include "notation/Exchange3.h"

#include <algorithm>
#include <cmath>

#include "core/Catalogue.h"

namespace quillmar::Exchange3 {

using document::Bar3;
using document::Opus;
using notation::ExchangeError3;
namespace messages = notation::messages;

namespace {

// Powers of two keep 4.0 / d exact in floating point, so bar lengths in beats carry no rounding
// error.
bool allowedDenominator(std::int64_t d) { return d == 1 || d == 2 || d == 4 || d == 8 || d == 16; }

[[noreturn]] void fail(std::string_view message) { throw ExchangeError3(message); }

}  // namespace

// A beat is a quarter note: 6/8 gives 6 * 4 / 8 = 3 beats, and 3/16 gives 0.75. The denominator
// must not be zero; `starts` checks the meter before it calls this.
std::int64_t barTicks(const Bar3& bar) {
    return static_cast<std::int64_t>(std::llround(static_cast<double>(bar.n) * 4.0 / static_cast<double>(bar.d) *
                                                  static_cast<double>(ticksPerBeat)));
}

// Returns one entry more than there are bars, the last being the end of the piece: two bars of 4/4
// give the ticks of beats 0, 4 and 8.
std::vector<std::int64_t> starts(const Opus& opus) {
    (void)opus.checked();
    const auto& bars = *opus.bars;
    const auto& parts = *opus.parts;
    if (parts.empty() || parts.size() > 96 || bars.empty() || bars.size() > 512 || opus.title.size() > 1024)
        fail(messages::general);
    std::vector<std::int64_t> result;
    result.reserve(bars.size() + 1);
    result.push_back(0);
    for (const Bar3& bar : bars) {
        if (bar.n < 1 || bar.n > 32 || !allowedDenominator(bar.d)) fail(messages::general);
        // Written so that a tempo that is not a number fails too.
        if (!(bar.bpm >= 20 && bar.bpm <= 320 && bar.endBPM >= 20 && bar.endBPM <= 320)) fail(messages::general);
        result.push_back(result.back() + barTicks(bar));
    }
    const std::int64_t total = result.back();
    // Tested after the loop without risk of overflow, since 512 bars of at most 128 beats each
    // make at most 65,536 beats.
    if (total > 268'435'454) fail(messages::general);
    const double end = static_cast<double>(total) / static_cast<double>(ticksPerBeat);
    const auto catalogue = static_cast<std::int64_t>(cn().size());
    std::int64_t notes = 0;
    for (const auto& part : parts) {
        // The limit applies to all parts together, and is tested before the notes of the part that
        // exceeds it are walked.
        notes += static_cast<std::int64_t>(part.notes->size());
        if (notes > 100'000) fail(messages::general);
        if (part.instrument < 0 || part.instrument >= catalogue || part.name.size() > 1024) fail(messages::general);
        // Instrument 3 is the drum track, whose pitch is a drum index from 0 to 10 and not a key
        // number.
        const std::int64_t top = part.instrument == 3 ? 10 : 127;
        for (const auto& note : *part.notes) {
            if (note.pitch < 0 || note.pitch > top || note.velocity < 1 || note.velocity > 127) fail(messages::general);
            if (!(note.start >= 0 && note.start < end)) fail(messages::general);
            // The small allowance lets rounding in start plus duration pass: with the end at 4, a
            // note ending at 4.000001 is accepted and one ending at 4.001 is refused.
            if (!(note.duration > 0 && note.start + note.duration <= end + 0.00001)) fail(messages::general);
            if (!(std::abs(note.bend) <= 96)) fail(messages::general);
        }
    }
    return result;
}

// Approximates a gradual tempo change by steps, each point holding a tick within the bar and the
// tempo from there on. A steady bar needs just one point.
std::vector<std::pair<std::int64_t, double>> tempoMap(const Bar3& bar) {
    if (bar.bpm == bar.endBPM) return {{0, bar.bpm}};
    const std::int64_t ticks = barTicks(bar);
    const double beats = static_cast<double>(bar.n) * 4.0 / static_cast<double>(bar.d);
    // Eight steps a beat, held between 2 and 64: a 4/4 bar gets 32, a 1/16 bar gets 2, and a 32/4
    // bar is cut from 256 to 64.
    const std::int64_t steps = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(beats * 8)), 2, 64);
    std::vector<std::pair<std::int64_t, double>> points;
    points.reserve(static_cast<std::size_t>(steps) + 1);
    for (std::int64_t i = 0; i <= steps; ++i) {
        // The last step would fall on the first tick of the next bar, so it is pulled back by one
        // tick to stay inside this one.
        const std::int64_t tick = std::min(ticks * i / steps, ticks - 1);
        // The last point carries the end tempo exactly, whatever the division rounds to.
        const double tempo = i == steps ? bar.endBPM
                                        : bar.bpm + (bar.endBPM - bar.bpm) * static_cast<double>(i) /
                                                        static_cast<double>(steps);
        points.emplace_back(tick, tempo);
    }
    return points;
}

// Clamps tempos, lengthens very short notes and shifts pitches by octaves; bad counts, meters,
// instruments and tempos that are not finite are refused. The score is taken by value, so the
// caller's copy stays as it was.
Opus imported(Opus opus) {
    if (opus.bars->empty() || opus.bars->size() > 512 || opus.parts->empty() || opus.parts->size() > 96)
        fail(messages::counts);
    for (Bar3& bar : opus.bars.edit()) {
        if (bar.n < 1 || bar.n > 32 || !allowedDenominator(bar.d) || !std::isfinite(bar.bpm) ||
            !std::isfinite(bar.endBPM))
            fail(messages::meterOrTempo);
        // 400 BPM becomes 320. The finite test must come first, as clamping would quietly turn
        // infinity into 320.
        bar.bpm = std::clamp(bar.bpm, 20.0, 320.0);
        bar.endBPM = std::clamp(bar.endBPM, 20.0, 320.0);
    }
    const double length = opus.length();
    constexpr double shortest = 1.0 / 3840.0;
    const auto catalogue = static_cast<std::int64_t>(cn().size());
    for (auto& part : opus.parts.edit()) {
        if (part.instrument < 0 || part.instrument >= catalogue || part.instrument == 4) fail(messages::general);
        if (part.notes->empty()) continue;
        const std::int64_t low = quillmar::low()[static_cast<std::size_t>(part.instrument)];
        const std::int64_t high = quillmar::high()[static_cast<std::size_t>(part.instrument)];
        for (auto& note : part.notes.edit()) {
            if (note.duration < shortest) {
                note.duration = shortest;
                // Moves a lengthened note back if it would now pass the end: in a piece of 4
                // beats, an empty note at 4 starts 1/3840 of a beat earlier and ends exactly at 4.
                note.start = std::min(note.start, length - shortest);
            }
            // A drum index must not be moved by octaves; its range is left to `starts`.
            if (part.instrument == 3) continue;
            // Tested before the shifts, which also bounds how often they repeat. With a lowest
            // pitch of 55, a pitch of 40 goes to 52 and then 64.
            if (note.pitch < 0 || note.pitch > 127) fail(messages::general);
            while (note.pitch < low) note.pitch += 12;
            while (note.pitch > high) note.pitch -= 12;
        }
    }
    (void)starts(opus);
    return opus;
}

// The position is the instrument index and the entry its program, so the order must match the
// catalogue; the extras begin at index 22.
const std::vector<std::int64_t>& programs() {
    static const std::vector<std::int64_t> table = [] {
        std::vector<std::int64_t> list{0, 24, 33, 0, 52, 19, 46, 107, 110, 40, 41,
                                       42, 43, 73, 68, 71, 70, 60, 56, 57, 58, 47};
        for (const auto& extra : extras()) list.push_back(extra.program);
        return list;
    }();
    return table;
}

// 128 lies outside the MIDI controller range of 0 to 127, so the pitch entry cannot collide with a
// real controller.
const std::map<std::int64_t, std::string>& controllers() {
    static const std::map<std::int64_t, std::string> table{{7, "volume"},  {10, "pan"},   {11, "expression"},
                                                            {64, "sustain"}, {91, "sendA"}, {93, "sendB"},
                                                            {128, "pitch"}};
    return table;
}

const std::vector<Value>& values() {
    static const std::vector<Value> table = [] {
        struct Base {
            const char* type;
            std::int64_t ticks;
            std::int64_t flags;
        };
        constexpr Base bases[] = {{"whole", 3840, 0}, {"half", 1920, 0}, {"quarter", 960, 0}, {"eighth", 480, 1},
                                  {"16th", 240, 2},   {"32nd", 120, 3},  {"64th", 60, 4}};
        std::vector<Value> list;
        for (const Base& base : bases) {
            list.push_back({base.ticks, base.type, false, false, base.flags});
            // Each base length also appears dotted and as a triplet: 960 ticks give 1440 and 640.
            // All the base lengths divide evenly, so the integer arithmetic loses nothing.
            list.push_back({base.ticks * 3 / 2, base.type, true, false, base.flags});
            list.push_back({base.ticks * 2 / 3, base.type, false, true, base.flags});
        }
        // Longest first (5760, 3840, 2880, 2560 and so on), so a scan from the front meets the
        // longest fitting value first.
        std::stable_sort(list.begin(), list.end(), [](const Value& a, const Value& b) { return a.ticks > b.ticks; });
        return list;
    }();
    return table;
}

// Tries the drum flag, an exact name in either language, the exact program, a range of related
// programs and finally instrument 0, so an unknown program still gets an instrument.
std::int64_t instrument(std::int64_t program, std::string_view hint, bool drum) {
    if (drum) return 3;
    const auto& table = programs();
    const auto byProgram = [&](std::int64_t wanted) -> std::int64_t {
        // Skips the drum and voice entries, whose programs 0 and 52 would otherwise let a melodic
        // part land on them.
        for (std::size_t i = 0; i < table.size(); ++i)
            if (i != 3 && i != 4 && table[i] == wanted) return static_cast<std::int64_t>(i);
        return -1;
    };
    // A name that matches the voice track falls through to the program: the voice carries no notes.
    for (const auto* names : {&cn(), &en()}) {
        const auto found = std::find(names->begin(), names->end(), hint);
        if (found == names->end()) continue;
        const auto index = static_cast<std::int64_t>(found - names->begin());
        if (index != 4) return index;
        break;
    }
    if (const std::int64_t index = byProgram(program); index >= 0) return index;
    if (program >= 24 && program <= 31) return 1;
    if (program >= 32 && program <= 39) return 2;
    // Index 32 lies among the extras, so this line depends on their order.
    if (program >= 48 && program <= 51) return 32;
    // 53 and 54 borrow the instrument listed with program 52; if there is none, the -1 is raised
    // to instrument 0.
    if (program >= 52 && program <= 54) return std::max<std::int64_t>(byProgram(52), 0);
    return 0;
}

// Keys found in `drums` win, so the switch sees only the others. Its results are positions in that
// list and must follow if the list is reordered; a key known to neither gives 2.
std::int64_t drumIndex(std::int64_t key) {
    if (const auto found = std::find(drums.begin(), drums.end(), key); found != drums.end())
        return static_cast<std::int64_t>(found - drums.begin());
    switch (key) {
        case 35: return 0;
        case 39:
        case 40: return 1;
        case 43:
        case 45: return 7;
        case 48: return 3;
        case 52:
        case 55:
        case 57: return 4;
        case 53:
        case 59: return 8;
        default: return 2;
    }
}

double decodeControl(std::int64_t number, std::int64_t value) {
    const auto v = static_cast<double>(value);
    switch (number) {
        case 7:
        case 11:
        case 91:
        case 93: return v / 127.0;
        // The centre is 64, leaving 64 steps below and 63 above. Two divisors make 0, 64 and 127
        // come out as exactly -1, 0 and 1.
        case 10: return value < 64 ? (v - 64.0) / 64.0 : (v - 64.0) / 63.0;
        case 64: return value < 64 ? 0.0 : 1.0;
        // The centre 8192 gives 0, and the ends 0 and 16383 give -2 and just under 2.
        case 128: return (v - 8192.0) / 4096.0;
        default: return 0.0;
    }
}

std::int64_t encodeControl(std::int64_t number, double x) {
    // The first test also sends a value that is not a number to 0, and the second stops huge
    // values before `llround`, whose result would not fit.
    const auto rounded = [](double v, std::int64_t top) {
        if (!(v > 0)) return std::int64_t{0};
        if (v >= static_cast<double>(top)) return top;
        return std::clamp<std::int64_t>(std::llround(v), 0, top);
    };
    switch (number) {
        // Mirrors the two halves of decoding: -0.5 gives 32, which decodes to -0.5 again.
        case 10: return rounded(x < 0 ? x * 64 + 64 : x * 63 + 64, 127);
        case 64: return x >= 0.5 ? 127 : 0;
        // 1.0 gives 12288, while 2.0 would give 16384 and is held at 16383, the largest 14-bit
        // value.
        case 128: return rounded(x * 4096 + 8192, 16383);
        default: return rounded(x * 127, 127);
    }
}

}  // namespace quillmar::Exchange3
