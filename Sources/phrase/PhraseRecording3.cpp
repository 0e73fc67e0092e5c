/*
 * Turns touches and MIDI messages, stamped in host ticks, into the notes of one new track. Both
 * inputs are reduced to a `Key`; `strike` opens a note in `held_`, and `release` moves it with its
 * final length into `part_`. A key lifted under a pedal stays in `held_` and is only marked in
 * `sustained_`. `finish` closes whatever is left, sorts the notes and builds the take.
 */
#include "phrase/PhraseRecording3.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Catalogue.h"
#include "core/Drums.h"
#include "core/Failure.h"
#include "core/Lang.h"

namespace quillmar::phrase {

namespace {

// Host ticks of a span in seconds.
std::uint64_t ticks(double seconds) { return static_cast<std::uint64_t>(std::llround(seconds * 1e9)); }

}  // namespace

// `timing_` reads the member `selection_`, not the moved-from parameter, so the two must stay
// declared in this order.
PhraseRecording3::PhraseRecording3(PhraseSelection3 selection, std::int64_t instrument, std::uint64_t playbackStart,
                                   std::function<void(const Monitor&)> monitor)
    : selection_(std::move(selection)), timing_(selection_.timing()), monitor_(std::move(monitor)) {
    const auto names = static_cast<std::int64_t>(cn().size());
    // Checked first because the index is used unchecked on the name and pitch-range tables from
    // here on.
    if (instrument == 4 || instrument < 0 || instrument >= names) throw Failure::invalid();

    part_.id = Uuid::make();
    const bool english = Lang::english();
    part_.name = english ? "Take · " + en()[std::size_t(instrument)] : "跟录 · " + cn()[std::size_t(instrument)];
    part_.instrument = instrument;
    part_.solo = std::any_of(selection_.score.parts->begin(), selection_.score.parts->end(),
                             [](const document::Part3& p) { return p.solo; });
    // At least 1, since `timing()` has already refused a full project; 99,990 existing notes leave
    // room for 10.
    capacity_ = 100'000 - selection_.score.noteCount();

    // The backing and the recording share this one clock: no output latency is added or taken away.
    origin_ = playbackStart + ticks(static_cast<double>(timing_.countFrames()) / phraseRate);
    // With a count-in of 88,200 frames the origin lies 2,000,000,000 ticks after the playback
    // start; four bars of 352,800 frames put the end 8,000,000,000 ticks later.
    end_ = origin_ + ticks(static_cast<double>(timing_.frames()) / phraseRate);
}

double PhraseRecording3::elapsed(std::uint64_t at) const noexcept {
    // Signed: an event before the origin gives negative seconds, not a wrapped huge span.
    return static_cast<double>(static_cast<std::int64_t>(at - origin_)) / 1e9;
}

// Two keys holding the same pitch, say on two MIDI channels, give one entry.
std::set<std::int64_t> PhraseRecording3::pressed() const {
    std::set<std::int64_t> pitches;
    for (const auto& [key, tone] : held_) pitches.insert(tone.pitch);
    return pitches;
}

void PhraseRecording3::strike(const Key& key, std::int64_t pitch, std::int64_t velocity, std::uint64_t at) {
    // A key holds one note at a time, so its earlier note ends here, even if the new one is
    // refused below.
    release(key, at);
    const double beat = beatAt(at);
    // Held notes count too, because each of them will end up in the part.
    if (static_cast<std::int64_t>(part_.notes->size() + held_.size()) >= capacity_) return;
    const std::size_t i = std::size_t(part_.instrument);
    if (pitch < low()[i] || pitch > high()[i]) return;
    if (velocity < 1 || velocity > 127) return;
    // Leaves room for the shortest length, so the clamp in `release` cannot run past the end beat.
    if (beat > timing_.endBeat() - shortest) return;

    document::Tone3 tone;
    tone.id = Uuid::make();
    tone.pitch = pitch;
    tone.start = beat;
    // Provisional; `release` sets the real length.
    tone.duration = 1;
    tone.velocity = velocity;
    held_[key] = tone;
    if (monitor_) {
        Note note;
        note.id = tone.id;
        note.t = part_.instrument;
        note.n = pitch;
        note.s = -1;
        note.d = 1;
        note.v = velocity;
        monitor_(Monitor{note});
    }
}

void PhraseRecording3::release(const Key& key, std::uint64_t at) {
    // A key struck again must lose its mark, or the next pedal lift would end the new note while
    // the key is still down.
    sustained_.erase(key);
    const auto found = held_.find(key);
    if (found == held_.end()) return;
    document::Tone3 tone = found->second;
    held_.erase(found);
    if (monitor_) monitor_(Monitor{tone.id});
    // From the end tick on, the end beat counts as the release: a note begun at beat 15.5 with the
    // end at 16 lasts 0.5. A tap with no time between strike and release gets 1/3840.
    const double stop = at < end_ ? beatAt(at) : timing_.endBeat();
    tone.duration = std::min(std::max(stop - tone.start, shortest), timing_.endBeat() - tone.start);
    part_.notes.edit().push_back(tone);
}

void PhraseRecording3::touch(std::int64_t id, std::optional<std::int64_t> pitch, std::uint64_t at) {
    // Lifts outside the window are ignored as well; a finger raised after the end stays held until
    // `finish` closes its note.
    if (!inside(at)) return;
    const Key key = Key::touch(id);
    if (!pitch) {
        release(key, at);
        return;
    }
    const auto found = held_.find(key);
    if (found != held_.end() && found->second.pitch == *pitch) return;
    strike(key, *pitch, 96, at);
}

void PhraseRecording3::midi(std::uint64_t at, std::int64_t kind, std::int64_t channel, std::int64_t data1,
                            std::int64_t data2) {
    if (!inside(at)) return;
    const Key key = Key::midi(channel, data1);
    if (kind == 9 && data2 > 0) {
        std::int64_t pitch = data1;
        // Here the pitch is the note number's position in `drums`, or -1 if it has none. The key
        // keeps the raw number, so the later note-off still finds it.
        if (part_.instrument == 3) {
            const auto pad = std::find(drums.begin(), drums.end(), data1);
            pitch = pad == drums.end() ? -1 : static_cast<std::int64_t>(pad - drums.begin());
        }
        strike(key, pitch, data2, at);
    } else if (kind == 8 || kind == 9) {
        if (pedals_.contains(channel) && held_.contains(key))
            sustained_.insert(key);
        else
            release(key, at);
    } else if (kind == 11) {
        if (data1 != 64 && data1 != 120 && data1 != 121 && data1 != 123) return;
        if (data1 == 64 && data2 >= 64) {
            pedals_.insert(channel);
            return;
        }
        pedals_.erase(channel);
        // 120 and 123 end every held note of the channel. A pedal lift or 121 ends only the marked
        // ones, and keys still down sound on.
        const bool all = data1 == 120 || data1 == 123;
        // Collected first, because `release` erases from `held_` and would upset a loop running
        // over it.
        std::vector<Key> keys;
        for (const auto& [k, tone] : held_)
            if (k.kind == Key::Kind::midi && k.a == channel && (all || sustained_.contains(k))) keys.push_back(k);
        // Released in start order, so the take's order among equal starts does not follow the hash map.
        std::stable_sort(keys.begin(), keys.end(),
                         [&](const Key& x, const Key& y) { return held_.at(x).start < held_.at(y).start; });
        for (const Key& k : keys) release(k, at);
    }
}

PhraseTake3 PhraseRecording3::finish(std::uint64_t at) {
    if (closed_) throw Failure::invalid();
    // Shuts the window for `touch` and `midi`; `release` does not check it, so the loop below
    // still works. The pass stays closed even if building the take throws.
    closed_ = true;
    std::vector<Key> keys;
    for (const auto& [k, tone] : held_) keys.push_back(k);
    std::stable_sort(keys.begin(), keys.end(),
                     [&](const Key& x, const Key& y) { return held_.at(x).start < held_.at(y).start; });
    for (const Key& k : keys) release(k, at);
    auto& notes = part_.notes.edit();
    // Notes were stored in the order of release, so a long early note may sit behind a short later
    // one.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const document::Tone3& a, const document::Tone3& b) { return a.start < b.start; });
    return PhraseTake3(selection_, part_);
}

}  // namespace quillmar::phrase
