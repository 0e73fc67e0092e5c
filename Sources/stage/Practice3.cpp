/*
 * Runs the practice game as a small state machine over `ending`, `matched` and `playback`. While
 * listening, play() compares a key with the next note of pitches() and advances only on a match;
 * while choosing, the next key becomes the ending. answer() joins question and ending for playback
 * lighting and for midi(), and restart() goes back to the first note.
 */
#include "stage/Practice3.h"

#include <algorithm>
#include <cstdlib>

#include "core/Failure.h"
#include "core/HostTime.h"
#include "document/Opus.h"
#include "notation/Exchange3.h"

namespace quillmar::stage {

Practice3::Practice3() : inputStart(hostTime()) {}

std::vector<std::int64_t> Practice3::pitches() const {
    const auto n = std::size_t(std::clamp<std::int64_t>(length, 0, std::int64_t(phrase.size())));
    std::vector<std::int64_t> out(phrase.begin(), phrase.begin() + std::ptrdiff_t(n));
    if (high)
        for (auto& p : out) p += 12;
    return out;
}

std::optional<Practice3::Answer> Practice3::answer() const {
    if (ending.is(Ending::Kind::listening) || ending.is(Ending::Kind::choosing)) return std::nullopt;
    const auto question = pitches();
    Answer out(question.begin(), question.end());
    if (out.empty()) return out;
    // Only the last slot changes: four notes with a chosen 57 give 66, 64, 62, 57, and a rest
    // empties that slot.
    if (ending.is(Ending::Kind::note))
        out.back() = ending.pitch;
    else
        out.back().reset();
    return out;
}

std::optional<std::int64_t> Practice3::illuminated() const {
    const auto question = pitches();
    if (!playback) {
        // Without playback, a key lights only while a note hint is set and a note is still to be
        // matched.
        if (hint == Hint::note && ending.is(Ending::Kind::listening) && matched >= 0 && matched < length &&
            std::size_t(matched) < question.size())
            return question[std::size_t(matched)];
        return std::nullopt;
    }
    if (beat < 0 || beat >= length) return std::nullopt;
    if (*playback == Playback::original)
        return std::size_t(beat) < question.size() ? std::optional(question[std::size_t(beat)]) : std::nullopt;
    const auto mine = answer();
    if (!mine || std::size_t(beat) >= mine->size()) return std::nullopt;
    return (*mine)[std::size_t(beat)];
}

void Practice3::play(std::int64_t pitch, Input input, std::uint64_t at) {
    // Keys outside the piano range 21 to 108, or pressed during playback, count as neither match
    // nor miss.
    if (playback || pitch < 21 || pitch > 108) return;
    if (ending.is(Ending::Kind::choosing)) {
        ending = Ending::note(pitch);
        return;
    }
    if (!ending.is(Ending::Kind::listening) || matched >= length) return;
    const auto question = pitches();
    if (matched < 0 || std::size_t(matched) >= question.size()) return;
    const std::int64_t target = question[std::size_t(matched)];
    if (pitch == target) {
        if (timingEnabled) measure(input, at);
        misses = 0;
        matched += 1;
        difference.reset();
        hint.reset();
        return;
    }
    // After a miss the next right note starts a new timing reference. `difference` must be set
    // before the hint is requested, because a direction hint without it turns into a note hint; 60
    // played for 64 gives 4.
    previous.reset();
    timing.reset();
    misses += 1;
    difference = target - pitch;
    if (adaptive) requestHint(misses == 1 ? "direction" : "note");
}

void Practice3::measure(Input input, std::uint64_t at) {
    const std::optional<Stamp> old = previous;
    previous = Stamp{input, at};
    timing = Timing::reference();
    if (!old) return;
    if (!(old->input == input)) return;
    // This also keeps the unsigned subtraction below from wrapping; the next right note then
    // starts afresh.
    if (at <= old->at) {
        previous.reset();
        timing.reset();
        return;
    }
    // Whole nanoseconds throughout: a double could round a gap onto the wrong side of half a millisecond.
    const std::uint64_t gapNs = at - old->at;
    const std::int64_t beatMs = slow ? 1000 : 750;
    // A gap beyond two beats, 1500 ms or 2000 ms when slow, leaves the verdict at reference; the
    // new stamp is already stored for the next note.
    if (gapNs > std::uint64_t(2 * beatMs) * 1'000'000u) return;
    // Rounds to the nearest millisecond. With a 750 ms beat the tolerance is 75, so a gap of 820
    // is steady and 830 is 80 too long.
    const auto gapMs = std::int64_t((gapNs + 500'000u) / 1'000'000u);
    const std::int64_t d = gapMs - beatMs;
    const std::int64_t tolerance = beatMs / 10;
    if (std::abs(d) <= tolerance)
        timing = Timing::steady();
    else if (d < 0)
        timing = Timing::tooShort(-d);
    else
        timing = Timing::tooLong(d);
}

void Practice3::requestHint(std::optional<std::string_view> kind) {
    if (!ending.is(Ending::Kind::listening) || matched >= length || playback) return;
    // A first request gives the direction if a wrong note is on record; asking again names the
    // note.
    Hint next = !hint ? (difference ? Hint::direction : Hint::note) : Hint::note;
    if (adaptive && kind) {
        if (*kind == "direction") next = Hint::direction;
        else if (*kind == "note") next = Hint::note;
    }
    if (next == Hint::direction && !difference) next = Hint::note;
    hint = next;
}

void Practice3::restart(std::int64_t newLength, bool newHigh) {
    // The speed, timing and adaptive switches keep their values across a restart.
    length = std::clamp<std::int64_t>(newLength, 3, 5);
    high = newHigh;
    matched = 0;
    misses = 0;
    ending = Ending::listening();
    playback.reset();
    previous.reset();
    timing.reset();
    inputStart = hostTime();
    difference.reset();
    hint.reset();
}

Bytes Practice3::midi() const {
    const auto mine = answer();
    if (!mine) throw Failure::invalid();
    document::Opus opus;
    opus.title = "Jade Steps - My ending";
    document::Bar3 bar;
    // One bar holds the whole answer with a beat per slot, so four notes make a 4/4 bar.
    bar.n = length;
    bar.d = 4;
    bar.bpm = bpm();
    bar.endBPM = bpm();
    bar.label.clear();
    bar.keySignature.reset();
    opus.bars = std::vector<document::Bar3>{bar};

    document::Part3 piano;
    piano.id = Uuid::make();
    piano.name = "Piano";
    piano.instrument = 0;
    piano.volume = 0.83;
    piano.pan = 0;
    piano.sendA = 0.22;
    piano.sendB = 0;
    piano.tone = {0.75, 0.5, 0.5, 0.15};
    piano.root = 60;
    std::vector<document::Tone3> notes;
    for (std::size_t i = 0; i < mine->size(); ++i) {
        // A rest adds no tone, but the bar keeps its length, so the slot stays silent.
        if (!(*mine)[i]) continue;
        document::Tone3 tone;
        tone.id = Uuid::make();
        tone.pitch = *(*mine)[i];
        tone.start = double(i);
        tone.duration = 0.8;
        tone.velocity = 88;
        tone.style = "normal";
        tone.bend = 0;
        tone.lag = 0;
        notes.push_back(tone);
    }
    piano.notes = std::move(notes);
    opus.parts = std::vector<document::Part3>{std::move(piano)};
    return Exchange3::midi(opus.checked());
}

}  // namespace quillmar::stage
