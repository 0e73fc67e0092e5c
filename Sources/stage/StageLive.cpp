/*
 * Turns presses from the stage, the computer keyboard and MIDI into sounding and recorded notes.
 * An accepted press reaches strike(), which feeds the practice game or puts the note into held_
 * and the mix. release() takes it out again, shortens its sound and passes it to
 * finishRecording(), which adds it to the song if it was given a start step. The sources share
 * held_ but use separate key ranges, so a MIDI pedal or disconnect leaves the other sources' notes
 * alone.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <vector>

#include "core/Catalogue.h"
#include "core/Drums.h"
#include "core/HostTime.h"
#include "devices/Keyboard3.h"
#include "stage/Studio.h"

namespace quillmar::stage {

namespace {

// MIDI keys are channel × 128 + note − 4096; the computer keyboard takes the other negative keys.
constexpr std::int64_t midiFirst = -4096;
// Channel 15, note 127: 15 × 128 + 127 − 4096 = −2049.
constexpr std::int64_t midiLast = -2049;

bool midiKey(std::int64_t key) { return key >= midiFirst && key <= midiLast; }

// Plucked and struck strings: their start steps keep the remainder as lag.
bool stringTrack(std::int64_t t) { return t == 1 || t == 2 || t == 6 || t == 7 || t == Studio::guqinIndex3; }

// The track is checked first because it indexes both range tables.
bool inRange(std::int64_t t, std::int64_t pitch) {
    if (t < 0 || t >= catalogueSize) return false;
    return pitch >= low()[std::size_t(t)] && pitch <= high()[std::size_t(t)];
}

}  // namespace

// A press that repeats a held key's pitch and string without a contact is ignored, so key repeat
// does not strike again. A changed pitch or string releases the old note and strikes a new one.
void Studio::hit(std::int64_t key, std::int64_t pitch, double position, std::optional<std::int64_t> string,
                 std::optional<std::int64_t> fret, std::optional<StringPick3> contact) {
    if (track_ == 4) return;
    if (!inRange(track_, pitch)) return;
    if (practice_ && (practice_->playback || held_.contains(key))) return;
    if (auto found = held_.find(key); found != held_.end()) {
        const Note& note = found->second;
        if (note.n == pitch && note.string == string) {
            // A held string note is struck again only by a contact on another wire.
            if (!contact) return;
            if (stageStrings_.wire(note.id) == contact->wire) return;
        }
    }
    // Taken before the release and the audio start, so the time they need does not count against
    // the player in practice.
    const std::uint64_t at = hostTime();
    release(key);
    audio_->start();
    setSilent(audio_->fallback());
    // Track 3 is loudest in the middle, 1.22 falling to 0.595 at either edge; other tracks rise
    // from 0.55 to 1.25. At velocity 100 an edge hit on track 3 gives 59.5, cut to 59; at velocity
    // 120 a position of 1 elsewhere gives 150, held to 127.
    const double factor = track_ == 3 ? std::abs(position - 0.5) * -1.25 + 1.22 : position * 0.7 + 0.55;
    const double value = std::trunc(factor * double(velocity_));
    const std::int64_t v = value <= 1 ? 1 : value > 127 ? 127 : std::int64_t(value);
    strike(key, pitch, v, string, fret, key >= 0 ? Practice3::Input::surface() : Practice3::Input::keyboard(), at,
           contact);
}

// The key must already be released, as both callers see to: storing over a held note would lose it
// without ending its sound or recording it.
void Studio::strike(std::int64_t key, std::int64_t pitch, std::int64_t velocity, std::optional<std::int64_t> string,
                    std::optional<std::int64_t> fret, Practice3::Input input, std::uint64_t at,
                    std::optional<StringPick3> contact) {
    if (practice_) {
        if (track_ != 0 || running_ || rec_ || exporting_ || practice_->playback) return;
        // Practice takes one key at a time; only notes kept by a pedal do not count as down.
        for (const auto& [other, note] : held_) {
            if (!sustainedMIDI_.contains(other)) return;
        }
        updatePractice([&](Practice3& game) { game.play(pitch, input, at); });
    }

    const double stepFrames = stepSeconds() * rate;
    // The time since the origin, in steps. Outside a recording or its step range the start step
    // stays −1, which finishRecording() takes as a note not to record.
    const double e = double(counterNow() - origin_) / stepFrames;
    std::int64_t step = -1;
    if (rec_ && e >= double(queueStart_ * 16) && e < double(limit_)) {
        // At 10.75 a string track starts on step 10 and keeps three quarters of a step as lag,
        // while other tracks round to 11. The clamp matters at the end: with a limit of 64, 63.6
        // would round to 64 and is held to 63.
        const std::int64_t k = stringTrack(track_) ? std::int64_t(std::floor(e)) : std::llround(e);
        step = k < 1 ? 0 : k > limit_ - 1 ? limit_ - 1 : k;
    }
    const double lag = stringTrack(track_) && step >= 0 ? std::max((e - double(step)) * stepSeconds(), 0.0) : 0.0;

    // The length of 1 is provisional; finishRecording() works out the real one, except on track 3.
    Note note{.t = track_, .n = pitch, .s = step, .d = 1, .v = velocity, .lag = lag, .string = string, .fret = fret};
    held_[key] = note;
    emit heldChanged();

    // A track outside the mixer lists has no level to play at; the note is held but silent.
    if (std::size_t(track_) < song_.volume.size()) {
        audio_->mix().add(note, counterNow(), liveFrames, song_, mic_, float(song_.volume[std::size_t(track_)]));
    }
    stageStrings_.play(note, contact, true, mediaTime());
}

// Does nothing for a key that is not held, so callers need not check first. The note is copied
// because the erase destroys the stored one.
void Studio::release(std::int64_t key) {
    auto found = held_.find(key);
    if (found == held_.end()) return;
    const Note note = found->second;
    held_.erase(found);
    emit heldChanged();

    std::int64_t tail = 0;
    // MIDI notes get no tail here: their pedal works by delaying the release itself, so once
    // released they end at once.
    if (practice_ || midiKey(key)) {
        tail = 0;
    } else if ((strum_ && track_ == 1) || track_ == 6 || track_ == 7 || track_ == guqinIndex3 ||
               stageStrings_.brushed(note.id)) {
        tail = ringTail;
    } else if (sustain_) {
        tail = pedalTail;
    }
    stageStrings_.release(note.id, tail != 0);
    {
        auto& mix = audio_->mix();
        // The lock covers the walk over the sounds and the change of their stop times, and is let
        // go before recording. Taking the minimum means a release can shorten a sound but not
        // prolong one that ends sooner.
        std::lock_guard guard(mix.lock);
        const std::int64_t until = mix.counter() + tail;
        for (const auto& sound : mix.sounds()) {
            // Drums and timpani play out their own length.
            if (sound->id == note.id && sound->t != 3 && sound->t != 21) sound->stop = std::min(sound->stop, until);
        }
    }
    finishRecording(note, tail);
}

// A brush, or an unstopped pick on the guqin track, sounds the strongest note fingered on that
// wire instead of the zone's own pitch. Without such a finger it is a plain hit.
void Studio::pickString(std::int64_t key, const strings::Zone& zone, const StringPick3& pick) {
    const auto plain = [&] { hit(key, zone.n, pick.force, zone.string, zone.fret, pick); };
    if (!pick.brush && (track_ != guqinIndex3 || pick.stop != 0)) return plain();
    const auto finger = strings::strongestFingering(held_, stageStrings_.fingers(), key, pick.wire);
    if (!finger) return plain();

    std::optional<Uuid> before;
    if (auto found = held_.find(key); found != held_.end()) before = found->second.id;
    hit(key, finger->note.n, pick.force, finger->note.string, finger->note.fret,
        StringPick3{.wire = pick.wire,
                    .position = pick.position,
                    .direction = pick.direction,
                    .stop = finger->stop,
                    .force = pick.force,
                    .brush = true});
    // hit() may have turned the press down or left the held note as it was. Comparing ids tells
    // whether a new note was struck; if not, the finger's note must go on sounding.
    const auto now = held_.find(key);
    if (now == held_.end() || (before && now->second.id == *before)) return;

    // The brush sounds the fingered pitch, so the finger's own note stops where it is.
    {
        auto& mix = audio_->mix();
        std::lock_guard guard(mix.lock);
        const std::int64_t until = mix.counter();
        for (const auto& sound : mix.sounds()) {
            if (sound->id == finger->note.id && sound->t != 3 && sound->t != 21) {
                sound->stop = std::min(sound->stop, until);
            }
        }
    }
    // The finger's note is recorded now, ending at the brush. Setting its held copy's step to −1
    // keeps the later release from recording it a second time.
    if (finger->note.s >= 0) {
        finishRecording(finger->note, 0);
        if (auto fingering = held_.find(finger->contact); fingering != held_.end()) {
            fingering->second.s = -1;
            emit heldChanged();
        }
    }
}

void Studio::finishRecording(const Note& note, std::int64_t tail) {
    if (!rec_ || note.s < 0) return;
    // A full song takes no more events; the note was heard but is not kept.
    if (song_.events.size() >= eventCap) return;
    Note done = note;
    if (done.t != 3) {
        const double stepFrames = stepSeconds() * rate;
        // The tail counts towards the length. A note from step 10 that ends at 14.4 gets length 4;
        // one from step 62 with a limit of 64 gets at most 2.
        const std::int64_t end = std::llround(double(counterNow() - origin_ + tail) / stepFrames);
        std::int64_t d = end - done.s;
        if (d <= 1) d = 1;
        done.d = std::min(d, limit_ - done.s);
    }
    // Must come before the song changes, so that undo leads back to the stage without the take.
    snapshot();
    Song changed = song_;
    changed.events.push_back(done);
    setSong(std::move(changed));
    recorded_.push_back(done);
    setDirty(true);
}

void Studio::releaseAll() {
    if (!midiPedals_.empty()) setMidiPedals({});
    sustainedMIDI_.clear();
    // Keys are gathered first because release() erases from the map being walked.
    std::vector<std::int64_t> keys;
    for (const auto& entry : held_) keys.push_back(entry.first);
    for (auto key : keys) release(key);
}

void Studio::releaseMIDI() {
    if (practice_ && practice_->timingEnabled) {
        // With timing on, practice also forgets its timing and previous note, so nothing from
        // before the release carries over.
        updatePractice([](Practice3& game) {
            game.timing.reset();
            game.previous.reset();
        });
    }
    if (!midiPedals_.empty()) setMidiPedals({});
    sustainedMIDI_.clear();
    std::vector<std::int64_t> keys;
    for (const auto& entry : held_) {
        if (midiKey(entry.first)) keys.push_back(entry.first);
    }
    for (auto key : keys) release(key);
}

void Studio::bindPerformanceMIDI(devices::Keyboard3& keyboard) {
    keyboard.setMonitor(false);
    // The callbacks hold a QPointer, which turns null when the stage is destroyed, so a keyboard
    // that outlives it calls nothing.
    keyboard.onTimedPerformance = [self = QPointer<Studio>(this)](std::uint64_t time, int kind, int channel, int first,
                                                                  int second) {
        if (self) self->performanceMIDI(time, kind, channel, first, second);
    };
    keyboard.onDisconnect = [self = QPointer<Studio>(this)] {
        if (self) self->releaseMIDI();
    };
    // Stops a monitor engine that was sounding already.
    keyboard.listen();
}

bool Studio::acceptsPerformanceMIDI() const {
    return !producing_ && mode_ == 0 && track_ != 4 && sheet_.empty() && alert_.empty() && !opening_ && !exporting_ &&
           !busy_;
}

bool Studio::readyForPractice() const {
    return stageHistoryAvailable() && !running_ && !recorder_ && !voiceRequest_;
}

void Studio::performanceMIDI(std::uint64_t time, int kind, int channel, int data1, int data2) {
    if (!acceptsPerformanceMIDI()) return;
    if (practice_ && time < practice_->inputStart) return;
    // Outside these the key would land in another source's key space.
    if (channel < 0 || channel > 15 || data1 < 0 || data1 > 127 || data2 < 0) return;
    // Channel 1, note 60 becomes 128 + 60 − 4096 = −3908.
    const std::int64_t key = std::int64_t(channel) * 128 + data1 - 4096;

    if (kind == 11) {
        // Control changes: 64 is the sustain pedal, 120 all sound off, 121 reset controllers and
        // 123 all notes off. The last three also lift the channel's pedal below.
        if (data1 != 64 && data1 != 120 && data1 != 121 && data1 != 123) return;
        if (data1 == 64 && data2 >= 64) {
            if (!midiPedals_.contains(channel)) {
                auto pedals = midiPedals_;
                pedals.insert(channel);
                setMidiPedals(std::move(pedals));
            }
            return;
        }
        if (midiPedals_.contains(channel)) {
            auto pedals = midiPedals_;
            pedals.erase(channel);
            setMidiPedals(std::move(pedals));
        }
        const std::int64_t first = std::int64_t(channel) * 128 - 4096;
        std::vector<std::int64_t> keys;
        // The map is ordered, so a channel's keys lie together: channel 2 covers −3840 to −3713.
        for (auto at = held_.lower_bound(first); at != held_.end() && at->first < first + 128; ++at) {
            keys.push_back(at->first);
        }
        const bool allOff = data1 == 123 || data1 == 120;
        for (auto k : keys) {
            // The erase stands left of the ||, so it runs for all-off too and leaves no stale key
            // behind. A lifted pedal or a reset ends only the notes the pedal kept; keys still
            // pressed go on.
            if (sustainedMIDI_.erase(k) > 0 || allOff) release(k);
        }
        return;
    }

    // A note-on with velocity 0 is a note-off by MIDI convention and falls through to the release
    // below.
    if (kind == 9 && data2 > 0) {
        std::int64_t pitch = data1;
        if (track_ == 3) {
            // On track 3 the pitch is an index into the drum list, so the MIDI note is looked up
            // there.
            const auto found = std::find(drums.begin(), drums.end(), std::int64_t(data1));
            pitch = found == drums.end() ? -1 : std::int64_t(found - drums.begin());
        }
        if (!inRange(track_, pitch)) return;
        // In practice a key that is still down cannot be struck again, but one kept by the pedal
        // can.
        if (practice_ && held_.contains(key) && !sustainedMIDI_.contains(key)) return;
        // The key is down again, so it must leave the pedal's set, or lifting the pedal would cut
        // the new note.
        sustainedMIDI_.erase(key);
        release(key);
        strike(key, pitch, std::min(data2, 127), std::nullopt, std::nullopt, Practice3::Input::midi(channel), time,
               std::nullopt);
        return;
    }

    if (kind == 8 || kind == 9) {
        // With the pedal down the note stays held and is only marked; lifting the pedal releases
        // it.
        if (held_.contains(key) && midiPedals_.contains(channel)) {
            sustainedMIDI_.insert(key);
        } else {
            release(key);
        }
    }
}

}  // namespace quillmar::stage
