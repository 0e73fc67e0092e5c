/*
 * Checks a choice of bars and tracks against a project and turns it into a range of beats that the
 * other methods measure by. The constructor does the checks first, because the clock is indexed
 * with the checked bar numbers, and then keeps the clock and both edges. Testing a note and
 * locating a bar use only those kept values, while the JSON description is given a project again
 * and rechecks the bars and instruments it is about to index.
 */
#include "ideas/Selection3.h"

#include <algorithm>
#include <cmath>

#include "core/Catalogue.h"
#include "core/Lang.h"

namespace quillmar::ideas {

namespace {

[[noreturn]] void refuse() { throw OpusError(Selection3::message(Lang::english())); }

// Rounds to the nearest whole frame: 0.5 s gives 22050.
std::int64_t frames(double seconds) { return std::llround(seconds * Selection3::rate); }

}  // namespace

std::string Selection3::message(bool english) {
    return english ? "Select existing bars and instrument tracks." : "请选择有效的小节和乐器轨。";
}

Selection3::Selection3(const document::Opus& project, std::string base_, std::int64_t first_, std::int64_t count_,
                       std::set<Uuid> tracks_)
    : base(std::move(base_)), first(first_), count(count_), tracks(std::move(tracks_)) {
    const auto bars = static_cast<std::int64_t>(project.bars->size());
    if (base.empty()) refuse();
    if (first < 0 || first >= bars) refuse();
    // Subtracting avoids the overflow that `first + count` could have with a huge count. Of 8 bars
    // with `first` 6, a count of 2 passes and 3 is refused.
    if (count <= 0 || count > bars - first) refuse();
    if (tracks.empty()) refuse();
    for (const Uuid& id : tracks) {
        const auto& parts = *project.parts;
        const auto part = std::find_if(parts.begin(), parts.end(), [&](const document::Part3& p) { return p.id == id; });
        if (part == parts.end() || part->instrument == 4) refuse();
    }
    clock = document::BeatClock3(project.bars);
    start = clock.beats()[static_cast<std::size_t>(first)];
    // `beats()` has one entry more than there are bars, the last being the project's end: 8 bars
    // with `first` 6 and `count` 2 read entry 8.
    end = clock.beats()[static_cast<std::size_t>(first + count)];
}

bool Selection3::complete(const document::Tone3& note) const {
    // The comparisons are negated so that a NaN, for which every comparison is false, makes the
    // note fail instead of slipping through.
    if (!(note.start >= start)) return false;
    if (!(note.start < end)) return false;
    if (!(note.duration > 0)) return false;
    if (!(note.start + note.duration <= end)) return false;
    // The lag is in seconds, so it is added after the beats are converted. A note that ends
    // exactly on `end` passes with no lag and fails with a lag of 0.01; the tolerance only absorbs
    // rounding.
    return clock.seconds(note.start + note.duration) + note.lag <= clock.seconds(end) + 1e-9;
}

std::optional<double> Selection3::offset(std::int64_t bar) const {
    if (bar < first || bar >= first + count) return std::nullopt;
    const std::int64_t at = frames(clock.seconds(clock.beats()[static_cast<std::size_t>(bar)]));
    // Both points are rounded before subtracting, so the difference is a whole number of frames. A
    // phrase starting at 10 s has its window open at 8 s, which puts its first bar at 2.0; one
    // starting at 1.5 s has the window at 0 and its first bar at 1.5.
    const std::int64_t origin = frames(std::max(clock.seconds(start) - 2, 0.0));
    return static_cast<double>(at - origin) / rate;
}

json::Value Selection3::context(const document::Opus& project) const {
    const auto& bars = *project.bars;
    // The project given may be a later state with fewer bars; this must come before the bar loop,
    // which indexes up to `first + count - 1`.
    if (static_cast<std::int64_t>(bars.size()) < first + count) refuse();

    // Counts over all selected tracks together: note 4096 is still accepted and the next one
    // throws.
    std::size_t total = 0;
    json::Value list = json::Value::array();
    for (const document::Part3& part : *project.parts) {
        // Walking the project's parts lists the tracks in project order, not in the order of the
        // id set.
        if (!tracks.contains(part.id)) continue;
        json::Value notes = json::Value::array();
        for (const document::Tone3& note : *part.notes) {
            if (!complete(note)) continue;
            if (++total > mostNotes) throw OpusError("Select a shorter phrase.");
            notes.push(note.toJson());
        }
        const auto& low = quillmar::low();
        const auto& high = quillmar::high();
        // The instrument number indexes both range tables, so it is checked before either is read.
        if (part.instrument < 0 || static_cast<std::size_t>(part.instrument) >= low.size()) refuse();
        json::Value range = json::Value::array(2);
        range.push(low[static_cast<std::size_t>(part.instrument)]);
        range.push(high[static_cast<std::size_t>(part.instrument)]);
        json::Value track = json::Value::object();
        track.set("trackId", part.id.text());
        track.set("instrument", part.instrument);
        track.set("range", std::move(range));
        track.set("notes", std::move(notes));
        list.push(std::move(track));
    }

    json::Value barList = json::Value::array();
    for (std::int64_t b = first; b < first + count; ++b) {
        const document::Bar3& bar = bars[static_cast<std::size_t>(b)];
        json::Value o = json::Value::object();
        o.set("n", static_cast<double>(bar.n));
        o.set("d", static_cast<double>(bar.d));
        o.set("bpm", bar.bpm);
        o.set("endBPM", bar.endBPM);
        barList.push(std::move(o));
    }

    json::Value context = json::Value::object();
    context.set("v", 1);
    context.set("base", base);
    context.set("firstBar", first);
    context.set("bars", std::move(barList));
    context.set("start", start);
    context.set("end", end);
    context.set("tracks", std::move(list));
    return context;
}

}  // namespace quillmar::ideas
