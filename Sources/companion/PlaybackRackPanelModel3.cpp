/*
 * Holds the effect rack panel's rules with no widget code: the reading functions turn a profile
 * into header, rows and readouts, and the changing functions hand the rack a small closure through
 * edit(). Nothing is cached between calls apart from the fixed control tables, so the caller
 * derives header and rows again after a change. A Control3 ties the two directions together, as
 * its field picks the same profile number for value() and store().
 */
#include "companion/PlaybackRackPanelModel3.h"

#include <algorithm>
#include <cmath>

#include "appaudio/PlaybackRack3.h"
#include "core/Text.h"

namespace quillmar::companion::playbackRackPanel {

using appaudio::PlaybackProfile3;
using appaudio::PlaybackRack3;
using Field = Control3::Field;
using Format = Control3::Format;

Words3 title(Insert insert) noexcept {
    return insert == Insert::eq ? Words3{"三段均衡器", "Three-band EQ"} : Words3{"压缩器", "Compressor"};
}

double Control3::value(const PlaybackProfile3& p) const noexcept {
    switch (field) {
        case Field::eqLow: return p.eq.lowDB;
        case Field::eqMid: return p.eq.midDB;
        case Field::eqHigh: return p.eq.highDB;
        case Field::threshold: return p.compressor.thresholdDB;
        case Field::ratio: return p.compressor.ratio;
        case Field::attack: return p.compressor.attackMS;
        case Field::release: return p.compressor.releaseMS;
    }
    // Reached only if field holds a value outside the enumerators.
    return 0;
}

void Control3::store(PlaybackProfile3& p, double v) const noexcept {
    switch (field) {
        case Field::eqLow: p.eq.lowDB = v; break;
        case Field::eqMid: p.eq.midDB = v; break;
        case Field::eqHigh: p.eq.highDB = v; break;
        case Field::threshold: p.compressor.thresholdDB = v; break;
        case Field::ratio: p.compressor.ratio = v; break;
        case Field::attack: p.compressor.attackMS = v; break;
        case Field::release: p.compressor.releaseMS = v; break;
    }
}

// Both tables are built once and live until the program ends, so the reference stays valid. The
// position in a table is the index the view hands out and takes back, so reordering one changes
// which fader an index means.
const std::vector<Control3>& controls(Insert insert) {
    static const std::vector<Control3> eq{
        {Field::eqLow, {"低频", "Low"}, -12, 12, 0.5, Format::signedDB},
        {Field::eqMid, {"中频", "Mid"}, -12, 12, 0.5, Format::signedDB},
        {Field::eqHigh, {"高频", "High"}, -12, 12, 0.5, Format::signedDB},
    };
    static const std::vector<Control3> compressor{
        {Field::threshold, {"阈值", "Threshold"}, -48, 0, 1, Format::wholeDB},
        {Field::ratio, {"压缩比", "Ratio"}, 1, 12, 0.5, Format::ratio},
        {Field::attack, {"启动", "Attack"}, 1, 50, 1, Format::wholeMS},
        {Field::release, {"释放", "Release"}, 30, 500, 5, Format::wholeMS},
    };
    return insert == Insert::eq ? eq : compressor;
}

// A low band at 3.5 reads "+3.5 dB", a threshold of -18 reads "-18 dB" and a ratio of 4 reads
// "4.0:1".
std::string readout(Format format, double value) {
    switch (format) {
        case Format::signedDB: return text::fixed(value, 1, true) + " dB";
        case Format::wholeDB: return text::fixed(value, 0) + " dB";
        case Format::ratio: return text::fixed(value, 1) + ":1";
        case Format::wholeMS: return text::fixed(value, 0) + " ms";
    }
    return {};
}

// With a step of 0.5, 3.3 gives 6.6, rounds to 7 and comes back as 3.5. The step must not be zero.
double snapped(double value, double step) noexcept {
    // llround() has no defined result for NaN or infinity, so these pass through unchanged.
    if (!std::isfinite(value)) return value;
    return step * static_cast<double>(std::llround(value / step));
}

Header3 header(const PlaybackProfile3& profile) {
    Header3 h;
    h.signalChain = profile.inserts.size() > 1;
    if (!h.signalChain) {
        // Walking allInserts and not the chain keeps the menu order fixed whatever was removed.
        for (Insert kind : PlaybackProfile3::allInserts) {
            if (std::find(profile.inserts.begin(), profile.inserts.end(), kind) == profile.inserts.end())
                h.addable.push_back(kind);
        }
    }
    h.reset = !(profile == PlaybackProfile3{});
    h.bypassAll = !profile.inserts.empty();
    return h;
}

std::vector<Row3> rows(const PlaybackProfile3& profile, bool standalone) {
    std::vector<Row3> out;
    for (std::size_t i = 0; i < profile.inserts.size(); ++i) {
        const Insert insert = profile.inserts[i];
        const bool first = i == 0;
        const bool own = insert == Insert::eq ? profile.eq.bypassed : profile.compressor.bypassed;
        // With two inserts, the first can only go down and the second only up, so both buttons
        // mean the same swap.
        Row3 row{insert, first ? "01" : "02", first ? Words3{"下移", "Move down"} : Words3{"上移", "Move up"},
                 first ? "arrow.down" : "arrow.up"};
        row.moveEnabled = profile.inserts.size() >= 2;
        // The chain's bypass makes a row inactive even when the effect's own flag is off.
        row.inactive = profile.bypassed || own;
        row.tint = row.inactive ? AudioTint3::quiet : AudioTint3::accent;
        row.opacity = row.inactive && standalone ? 0.7 : 1.0;
        out.push_back(row);
    }
    return out;
}

std::string bypassLabel(Insert insert, bool english) {
    return std::string(title(insert).in(english)) + " · " + std::string(bypass.in(english));
}

std::string moveLabel(const Row3& row, bool english) {
    return std::string(row.moveTitle.in(english)) + " · " + std::string(title(row.insert).in(english));
}

std::string removeLabel(Insert insert, bool english) {
    return std::string(removeWord.in(english)) + " · " + std::string(title(insert).in(english));
}

void add(PlaybackRack3& rack, Insert insert) {
    rack.edit([insert](PlaybackProfile3& p) {
        // A kind already in the chain is not added twice: the menu never offers it, a stale one might.
        if (std::find(p.inserts.begin(), p.inserts.end(), insert) == p.inserts.end()) p.inserts.push_back(insert);
    });
}

// Reversing is an exchange for a chain of two and leaves a shorter one as it was.
void swap(PlaybackRack3& rack) {
    rack.edit([](PlaybackProfile3& p) { std::reverse(p.inserts.begin(), p.inserts.end()); });
}

void remove(PlaybackRack3& rack, Insert insert) {
    rack.edit([insert](PlaybackProfile3& p) { p.remove(insert); });
}

// Sets the chain's flag alone; the effects keep their own, so lifting the chain's bypass brings
// back the earlier mix of active and bypassed effects.
void setBypassAll(PlaybackRack3& rack, bool bypassed) {
    rack.edit([bypassed](PlaybackProfile3& p) { p.bypassed = bypassed; });
}

void setBypass(PlaybackRack3& rack, Insert insert, bool bypassed) {
    rack.edit([insert, bypassed](PlaybackProfile3& p) {
        (insert == Insert::eq ? p.eq.bypassed : p.compressor.bypassed) = bypassed;
    });
}

void change(PlaybackRack3& rack, const Control3& control, double proposed) {
    const double v = snapped(proposed, control.step);
    rack.edit([&control, v](PlaybackProfile3& p) { control.store(p, v); });
}

void reset(PlaybackRack3& rack) {
    rack.drag(false);
    rack.reset();
}

}  // namespace quillmar::companion::playbackRackPanel
