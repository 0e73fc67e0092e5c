/*
 * Turns timed MIDI events into sound and, while a take runs, into notes and curve points placed in
 * beats, then merges them into the target part. begin() fixes the host time and start position
 * from which each event's beat is reckoned. event() opens tones in pressed_, release() closes them
 * into notes_, and point() fills points_ lane by lane. stop() ends what is still open, writes both
 * into target_ and hands the part to the callback; the tick at the clock's end and the note limit
 * call it too.
 */
#include <algorithm>
#include <array>

#include "core/Catalogue.h"
#include "core/HostTime.h"
#include "devices/Keyboard3.h"

namespace quillmar::devices {

namespace {

constexpr std::int64_t drums = 3;
constexpr std::int64_t voice = 4;

// The General MIDI notes of the drum kit's pads 0 … 10.
constexpr std::array<int, 11> pads{36, 38, 42, 47, 49, 46, 50, 41, 51, 37, 44};

// Gives the pad's index, not its note: 42 gives 2. A note without a pad gives -1, which event()
// then tests against the instrument's range.
int pad(int note) {
    for (std::size_t i = 0; i < pads.size(); ++i)
        if (pads[i] == note) return static_cast<int>(i);
    return -1;
}

}  // namespace

// With offset_ at 4, an event 1.5 seconds after the origin gets the beat found at second 5.5 of
// the clock.
double Keyboard3::beatAt(std::uint64_t time) const {
    return clockOfTake_.beat(offset_ + hostSecondsBetween(origin_, time));
}

double Keyboard3::startBeat() const { return clockOfTake_.beat(offset_); }

double Keyboard3::endBeat() const { return clockOfTake_.beats().back(); }

void Keyboard3::event(std::uint64_t time, int status, int channel, int first, int second) {
    if (time < ignoreBefore_ || channel < 0 || channel > 15) return;
    // channel_ counts from 1 and 0 admits every channel, while channel counts from 0, hence the +
    // 1.
    if (channel_ != 0 && channel_ != channel + 1) return;
    if (status != 8 && status != 9 && status != 11 && status != 14) return;
    // Pitch bend arrives as one 14-bit number in first, so only status 14 may exceed 127 there.
    if (first < 0 || second < 0 || first > (status == 14 ? 16383 : 127) || second > 127) return;
    if (onTimedPerformance) {
        onTimedPerformance(time, status, channel, first, second);
        return;
    }

    const bool early = running_ && time < origin_;
    if (early) {
        // Before the origin only releases pass, counted at the start beat: a key or pedal let go
        // then must still act on the sound, but nothing struck then belongs to the take.
        const bool lets = status == 8 || (status == 9 && second == 0) || (status == 11 && first == 64 && second < 64);
        if (!lets) return;
    }
    const double beat = early ? startBeat() : beatAt(time);

    if (status == 11) {
        if (first == 64 || first == 120 || first == 121 || first == 123) {
            // Values from 64 press the pedal; lower ones lift it, as do controllers 120, 121 and
            // 123 whatever their value.
            if (first == 64 && second > 63)
                pedalChannels_.insert(channel);
            else
                pedalChannels_.erase(channel);
            // One pedal is recorded for all channels. With channels 0 and 3 down, lifting 0 adds
            // no point, and lifting 3 then does.
            const bool down = !pedalChannels_.empty();
            if (down != pedal_) {
                setPedal(down);
                point("sustain", down ? 1 : 0, beat);
            }
            if (first == 120 || first == 123) {
                for (auto it = physicallyDown_.begin(); it != physicallyDown_.end();)
                    it = *it / 128 == channel ? physicallyDown_.erase(it) : std::next(it);
                // release() erases from pressed_, so the keys are gathered before the first is
                // released.
                std::vector<int> keys;
                for (const auto& [key, tone] : pressed_)
                    if (key / 128 == channel) keys.push_back(key);
                for (int key : keys) release(key, beat);
            }
            if (!pedalChannels_.count(channel)) silence(channel);
            setLabel(pedal_ ? "延音踏板按下" : "延音踏板松开");
        } else if (first == 11) {
            point("expression", second / 127.0, beat);
        }
        return;
    }
    if (status == 14) {
        // 0 gives -2, the centre 8192 gives 0, and 16383 stays just under 2.
        point("pitch", (first - 8192) / 4096.0, beat);
        return;
    }

    // Keeps the same note on two channels apart: channel 2, note 60 is 316, and 316 / 128 gives
    // the channel back.
    const int key = channel * 128 + first;
    // pressed_ holds only tones struck at or after the origin, so an earlier release cannot belong
    // to one and must not cut it short.
    if (early && pressed_.count(key)) return;
    const std::int64_t instrument = target_.instrument;
    const int pitch = instrument == drums ? pad(first) : first;
    const auto index = static_cast<std::size_t>(instrument);
    if (pitch < low()[index] || pitch > high()[index] || instrument == voice) {
        setLabel(quillmar::pitch(first) + " 超出所选音色范围");
        return;
    }
    // Runs for presses too: pressed_ keeps one tone per key, so a repeated note-on first closes
    // the tone before it.
    release(key, beat);
    if (status == 9 && second > 0) {
        stopHeld(key);
        physicallyDown_.insert(key);
        startVoice(key, pitch, second);
        setLabel(quillmar::pitch(first) + "  ·  力度 " + std::to_string(second) + "  ·  CH " +
                 std::to_string(channel + 1));
        if (running_ && count_ < maximumNotes_ && time >= origin_) {
            document::Tone3 tone;
            tone.id = Uuid::make();
            tone.pitch = pitch;
            tone.start = beat;
            // Provisional; release() sets the real length.
            tone.duration = 1;
            tone.velocity = second;
            tone.style = "normal";
            tone.bend = 0;
            tone.lag = 0;
            // Stored before the limit is tested, so that stop() closes this last tone with the
            // others.
            pressed_[key] = tone;
            setCount(count_ + 1);
            if (count_ >= maximumNotes_) {
                stop();
                setLabel("已达工程音符上限");
            }
        }
        return;
    }
    physicallyDown_.erase(key);
    if (!pedalChannels_.count(channel)) stopHeld(key);
}

void Keyboard3::release(int key, double beat) {
    auto it = pressed_.find(key);
    if (it == pressed_.end()) return;
    document::Tone3 tone = it->second;
    pressed_.erase(it);
    const double end = endBeat();
    // A tone starting too near the end has no room for the shortest length and is dropped. For the
    // rest, end - start is at least shortest, so the clamp below never goes under it.
    if (tone.start > end - shortest) return;
    tone.duration = std::min(std::max(beat - tone.start, shortest), end - tone.start);
    notes_.push_back(std::move(tone));
}

void Keyboard3::point(const std::string& lane, double value, double beat) {
    if (!running_) return;
    const auto& curves = target_.curves.get();
    const auto curve = curves.find(lane);
    const std::size_t existing = curve == curves.end() ? 0 : curve->second.size();
    // Leaves room for three knots: with 8189 existing, the opening knot, a pedal press and its
    // release make 8192.
    if (existing > 8189) return;
    auto& list = points_[lane];
    if (list.empty()) {
        const double start = startBeat();
        list.push_back(document::Knot3{start, target_.value(lane, start), "hold"});
    }
    const std::size_t total = existing + list.size();
    // A press may not take the last place, so the release that follows it still fits.
    const std::size_t limit = lane == "sustain" && value == 1 ? 8190 : 8191;
    if (total > limit) return;
    // A change at practically the same beat replaces the knot before it.
    if (beat - list.back().beat < sameBeat) list.pop_back();
    list.push_back(document::Knot3{beat, value, "hold"});
}

void Keyboard3::begin(const document::BeatClock3& clock, double beat, std::int64_t capacity,
                      std::function<void(document::Part3)> done) {
    if (running_ || onTimedPerformance || capacity < 1) return;
    maximumNotes_ = capacity;
    clockOfTake_ = clock;
    offset_ = clock.seconds(beat);
    setCount(0);
    setElapsed(0);
    origin_ = clock_->now();
    notes_.clear();
    points_.clear();
    pressed_.clear();
    complete_ = std::move(done);
    setRunning(true);
    // A pedal already held sends no new event, so its state is written at the start. point()
    // ignores calls until running_ is set.
    if (pedal_) point("sustain", 1, startBeat());
    timer_ = ++timers_;
    scheduleTick(timer_);
}

// A chain of single shots rather than a repeating timer, so the injected clock drives it too.
void Keyboard3::scheduleTick(std::uint64_t generation) {
    clock_->after(tick, this, [this, generation] {
        // A tick left over from an earlier take carries an old number and ends its chain here.
        if (timer_ != generation || !running_) return;
        setElapsed(hostSecondsBetween(origin_, clock_->now()));
        if (offset_ + elapsed_ >= clockOfTake_.times().back()) {
            stop();
            return;
        }
        scheduleTick(generation);
    });
}

void Keyboard3::stop() {
    if (!running_) return;
    timer_ = 0;
    const double endTime = clockOfTake_.times().back();
    setElapsed(std::max(0.0, std::min(hostSecondsBetween(origin_, clock_->now()), endTime - offset_)));
    const double first = startBeat();
    const double last = clockOfTake_.beat(offset_ + elapsed_);
    std::vector<int> keys;
    for (const auto& [key, tone] : pressed_) keys.push_back(key);
    for (int key : keys) release(key, last);
    // Closes the pedal at the take's end, and must come before setRunning(false), after which
    // point() records nothing.
    if (points_.count("sustain")) point("sustain", 0, last);
    setRunning(false);

    if (!notes_.empty()) {
        auto& all = target_.notes.edit();
        all.insert(all.end(), notes_.begin(), notes_.end());
        std::stable_sort(all.begin(), all.end(),
                         [](const document::Tone3& a, const document::Tone3& b) { return a.start < b.start; });
    }
    if (!points_.empty()) {
        auto& curves = target_.curves.edit();
        for (const auto& [lane, recorded] : points_) {
            std::vector<document::Knot3> curve;
            if (auto it = curves.find(lane); it != curves.end()) curve = it->second;
            // Only lanes touched in the take lose their old knots, and only within its span; the
            // curve before and after stays.
            std::erase_if(curve, [&](const document::Knot3& k) {
                return k.beat >= first - sameBeat && k.beat <= last + sameBeat;
            });
            curve.insert(curve.end(), recorded.begin(), recorded.end());
            std::stable_sort(curve.begin(), curve.end(),
                             [](const document::Knot3& a, const document::Knot3& b) { return a.beat < b.beat; });
            curves[lane] = std::move(curve);
        }
    }
    // Emptied before the call, so the callback can begin a new take without its own callback being
    // cleared afterwards.
    if (auto done = std::move(complete_)) {
        complete_ = nullptr;
        done(target_);
    }
}

}  // namespace quillmar::devices
