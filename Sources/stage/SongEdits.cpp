/*
 * Edits a song in place or computes replacement notes, on a timeline of 16 steps to a bar.
 * Splicing first runs each note through the cutting function into a separate list, and touches the
 * song once the event limit is known to hold. It then moves hall and rig scenes, rebuilds sections
 * and chords bar by bar, and last shifts the loop range. Switching tracks relies on the mixer
 * lists having 5 entries without extra tracks and one per catalogue index with them.
 */
#include "stage/SongEdits.h"

#include <algorithm>
#include <string>

#include "core/Catalogue.h"
#include "core/SongHalls.h"

namespace quillmar::stage {

namespace {

constexpr std::int64_t stepsPerBar = 16;
constexpr std::int64_t drumTrack = 3;
constexpr std::int64_t voiceTrack = 4;
// A voice tail that would begin later than this in the recording has no audio left to play.
constexpr double maxSourceOffset = 616;

// An index outside the list is ignored, so a list that was not grown is left as it is.
template <class T>
void setEntry(std::vector<T>& list, std::int64_t index, T value) {
    if (index >= 0 && static_cast<std::uint64_t>(index) < list.size()) list[static_cast<std::size_t>(index)] = value;
}

template <class T>
void dropExtras(std::vector<T>& list) {
    // The min keeps the subtraction from wrapping below zero: a list shorter than the extra part
    // ends up empty.
    const auto extras = static_cast<std::size_t>(catalogueSize - 5);
    list.resize(list.size() - std::min(list.size(), extras));
}

// Index into `markers` of the section that holds bar b: the largest marker not above it, 0 when none is.
std::size_t sectionOf(const std::vector<std::int64_t>& markers, std::int64_t bar) {
    // Scans the whole list, so the markers need not be sorted, and the later of two equal markers
    // wins. Markers 0, 4, 8 and bar 5 give index 1.
    std::size_t found = 0;
    std::int64_t best = 0;
    bool any = false;
    for (std::size_t i = 0; i < markers.size(); ++i) {
        if (markers[i] <= bar && (!any || markers[i] >= best)) {
            best = markers[i];
            found = i;
            any = true;
        }
    }
    return found;
}

}  // namespace

void toggle(Song& song, std::int64_t index) {
    // Indices 0 to 4 are the core tracks, which cannot be switched.
    if (index < 5 || index >= catalogueSize) return;
    auto& extras = song.extraTracks;
    if (std::find(extras.begin(), extras.end(), index) != extras.end()) {
        std::erase(extras, index);
        std::erase_if(song.events, [&](const Note& note) { return note.t == index; });
        song.tones.erase(index);
        song.pan.erase(index);
        for (HallScene& scene : song.halls) scene.sends.erase(static_cast<int>(index));
        // While other extra tracks remain the lists keep their length, so this entry must go back
        // to its defaults or the track would return with its old mixer settings.
        setEntry(song.mute, index, false);
        setEntry(song.solo, index, false);
        setEntry(song.volume, index, defaultVolume);
        if (extras.empty()) {
            dropExtras(song.volume);
            dropExtras(song.mute);
            dropExtras(song.solo);
        }
        return;
    }
    // Tested before the push below, because an empty list is what marks the first extra track. 5
    // entries plus catalogueSize − 5 make one per catalogue index.
    if (extras.empty()) {
        const auto extra = static_cast<std::size_t>(catalogueSize - 5);
        song.volume.insert(song.volume.end(), extra, defaultVolume);
        song.mute.insert(song.mute.end(), extra, false);
        song.solo.insert(song.solo.end(), extra, false);
    }
    extras.push_back(index);
}

std::vector<Note> cut(const Song& song, const Note& note, std::int64_t from, std::int64_t to, std::int64_t shift) {
    const std::int64_t end = note.s + note.d;
    if (from >= end) return {note};
    if (note.s >= to) {
        Note moved = note;
        moved.s += shift;
        return {moved};
    }
    // A note that spans a closed gap only loses the removed steps, so it stays one note with its identity.
    // Drum hits and voice parts are cut apart instead: a hit sounds at its start only, and a voice part
    // must skip the removed audio.
    if (note.s < from && to < end && shift == from - to && note.t != drumTrack && note.t != voiceTrack) {
        // A note at step 0 of length 32, with steps 16 to 24 closed up (shift −8), becomes one
        // note of length 24.
        Note shorter = note;
        shorter.d += shift;
        return {shorter};
    }
    // What is left may have a head before the range, a tail after it, both or neither; a note
    // wholly inside the range gives an empty result.
    std::vector<Note> out;
    if (note.s < from) {
        Note head = note;
        head.d = from - note.s;
        out.push_back(head);
    }
    if (to < end && note.t != drumTrack) {
        Note tail = note;
        // The head keeps the old id, so the tail needs a fresh one for ids to stay distinct.
        tail.id = Uuid::make();
        // With from and to both 16 and shift 16, a note at step 8 of length 16 leaves a head of 8
        // steps and a tail of 8 at step 32.
        tail.s = to + shift;
        tail.d = end - to;
        tail.lag = 0;
        bool keep = true;
        if (note.t == voiceTrack) {
            // A step is a quarter of a 60/bpm beat, so 0.125 s at 120 bpm. A tempo of zero or less
            // gives 0 instead of a division by zero.
            const double step = song.bpm > 0 ? 15.0 / static_cast<double>(song.bpm) : 0.0;
            // Lag counts against the recording time already used: 16 steps at 120 bpm with lag 0.1
            // skip 1.9 s. The tail itself starts with lag 0.
            const double skipped = std::max(0.0, step * static_cast<double>(to - note.s) - note.lag);
            const double offset = note.sourceOffset.value_or(0) + skipped;
            keep = offset <= maxSourceOffset;
            tail.sourceOffset = offset;
        }
        if (keep) out.push_back(tail);
    }
    return out;
}

void splice(Song& song, std::int64_t at, std::int64_t removed, std::int64_t inserted, bool copy) {
    const auto bars = static_cast<std::int64_t>(song.chords.size());
    // Comparing removed with bars - at avoids adding two unchecked numbers, and bounding inserted
    // here keeps the arithmetic below from overflowing.
    if (at < 0 || removed < 0 || inserted < 0 || at > bars || removed > bars - at || inserted > maxBars) return;
    const std::int64_t delta = inserted - removed;
    const std::int64_t count = bars + delta;
    if (count < 1 || count > maxBars) return;

    const std::int64_t first = stepsPerBar * at;
    const std::int64_t end = stepsPerBar * (at + removed);
    std::vector<Note> events;
    events.reserve(song.events.size());
    // Collected apart from the song, so that passing the event limit can still return with nothing
    // changed.
    for (const Note& note : song.events) {
        for (Note& part : cut(song, note, first, end, stepsPerBar * delta)) events.push_back(std::move(part));
        if (events.size() > maxEvents) return;
    }
    if (copy) {
        for (const Note& note : song.events) {
            if (note.s / stepsPerBar + 1 != at) continue;
            Note repeat = note;
            repeat.id = Uuid::make();
            repeat.s += stepsPerBar;
            // Clips the copy to the end of its bar: with at = 3, a note at step 40 of length 12
            // repeats at 56 with length 8.
            repeat.d = std::min(repeat.d, stepsPerBar * (at + 1) - repeat.s);
            events.push_back(std::move(repeat));
            if (events.size() > maxEvents) return;
        }
    }

    // The song changes from here on, so a new check that can refuse the edit belongs above. Halls
    // are spliced in bars, scenes in steps.
    spliceHalls(song, at, removed, inserted, copy);
    song.spliceScenes(first, end, stepsPerBar * inserted, copy);
    song.events = std::move(events);

    // Sections and chords per bar: the replaced bars give way to copies of the bar before them.
    std::vector<std::size_t> sectionIndex(static_cast<std::size_t>(bars));
    for (std::int64_t b = 0; b < bars; ++b) sectionIndex[static_cast<std::size_t>(b)] = sectionOf(song.markers, b);
    // New bars join the section of the bar before them, or the first bar's section when they go in
    // at the front.
    const std::size_t fillSection = at > 0 ? sectionIndex[static_cast<std::size_t>(at - 1)]
                                           : (bars > 0 ? sectionIndex[0] : 0);
    // Without a bar before the insertion there is no chord to repeat.
    const std::string fillChord = copy && at > 0 ? song.chords[static_cast<std::size_t>(at - 1)] : std::string();

    const auto cutFrom = static_cast<std::ptrdiff_t>(at);
    const auto cutTo = static_cast<std::ptrdiff_t>(at + removed);
    // With markers 0 and 4 in 8 bars, one bar inserted at 4 gives indices 0,0,0,0,0,1,1,1,1 and so
    // markers 0 and 5.
    std::vector<std::size_t> newIndex(sectionIndex.begin(), sectionIndex.begin() + cutFrom);
    newIndex.insert(newIndex.end(), static_cast<std::size_t>(inserted), fillSection);
    newIndex.insert(newIndex.end(), sectionIndex.begin() + cutTo, sectionIndex.end());
    std::vector<std::string> chords(song.chords.begin(), song.chords.begin() + cutFrom);
    chords.insert(chords.end(), static_cast<std::size_t>(inserted), fillChord);
    chords.insert(chords.end(), song.chords.begin() + cutTo, song.chords.end());

    std::vector<std::int64_t> markers;
    std::vector<std::string> sections;
    for (std::size_t b = 0; b < newIndex.size(); ++b) {
        // A marker appears where the section index changes, so a section that lost all its bars
        // vanishes, and bar 0 always gets one.
        if (b > 0 && newIndex[b] == newIndex[b - 1]) continue;
        markers.push_back(static_cast<std::int64_t>(b));
        sections.push_back(newIndex[b] < song.sections.size() ? song.sections[newIndex[b]] : std::string());
    }
    song.chords = std::move(chords);
    song.markers = std::move(markers);
    song.sections = std::move(sections);

    const std::int64_t last = count - 1;
    // Looping ends when the cut swallows the whole loop range.
    if (at <= song.lo && song.hi < at + removed) song.loop = false;
    std::int64_t lo = song.lo < at + removed ? std::min(at, song.lo) : song.lo + delta;
    lo = std::clamp<std::int64_t>(lo, 0, last);
    // An end inside the cut falls back to the bar before it. Removing bars 4 and 5 turns a loop of
    // 5 to 7 into 4 to 5.
    std::int64_t hi = song.hi < at + removed ? std::min(at - 1, song.hi) : song.hi + delta;
    hi = std::min(std::max(hi, lo), last);
    song.lo = lo;
    song.hi = hi;
}

}  // namespace quillmar::stage
