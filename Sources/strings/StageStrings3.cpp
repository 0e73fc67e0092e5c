/*
 * Works out which strings a drag plucks and turns plucks and notes into string motion. For pointer
 * input, crossings lists the zones met and pickAt measures the pluck; for a note that arrives
 * without a pick, locate derives one from the attached zones and wires. play records the pick and
 * replaces the wire's voice in motion_, blending in what still rings. A board has to be attached
 * first, since play drops notes that are not on the attached track. The maps held_, fingers_ and
 * active_ link notes, picks and wires until release or reset clears them.
 */
#include "strings/StageStrings3.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/HostTime.h"

namespace quillmar::strings {

namespace {
constexpr double twoPi = 2 * std::numbers::pi;
}

// Clips the segment against each zone's rectangle. From (0, 5) to (100, 5), a zone spanning x 20
// to 40 and y 0 to 10 is entered at 0.2 and left at 0.4, so its point is the middle, (30, 5).
std::vector<std::pair<Zone, QPointF>> StringPath3::crossings(QPointF p0, QPointF p1) const {
    std::vector<std::pair<Zone, QPointF>> out;
    if (p0 == p1) {
        if (const Zone* z = zoneAt(zones, p1)) out.emplace_back(*z, p1);
        return out;
    }
    const QPointF d = p1 - p0;
    std::vector<std::pair<double, std::pair<Zone, QPointF>>> found;
    for (const Zone& z : zones) {
        double enter = 0, leave = 1;
        bool crossed = true;
        const double lows[2] = {z.rect.left(), z.rect.top()};
        const double highs[2] = {z.rect.right(), z.rect.bottom()};
        const double starts[2] = {p0.x(), p0.y()};
        const double steps[2] = {d.x(), d.y()};
        for (int axis = 0; axis < 2 && crossed; ++axis) {
            if (steps[axis] != 0) {
                const double t1 = (lows[axis] - starts[axis]) / steps[axis];
                const double t2 = (highs[axis] - starts[axis]) / steps[axis];
                enter = std::max(enter, std::min(t1, t2));
                leave = std::min(leave, std::max(t1, t2));
            } else if (!(starts[axis] >= lows[axis] && starts[axis] < highs[axis])) {
                // With no motion on this axis the start must lie in the half-open range, so a drag
                // along an edge shared by two zones counts for one of them.
                crossed = false;
            }
        }
        // The strict comparison drops zones that the segment merely touches at a corner or edge.
        if (crossed && enter < leave) found.push_back({enter, {z, p0 + d * ((enter + leave) / 2)}});
    }
    // Stable, so zones entered at the same moment, such as overlapping ones that hold the start
    // point, stay in list order.
    std::stable_sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& f : found) out.push_back(std::move(f.second));
    if (const Zone* end = zoneAt(zones, p1)) {
        if (out.empty() || !(out.back().first == *end)) out.emplace_back(*end, p1);
    }
    return out;
}

// Prefers a zone of the note's pitch, and among several the one with the smallest stop. If none
// has a wire, it falls back to the first full-length wire that lies 0 to 24 semitones below the
// note.
std::optional<StringPick3> StringPath3::locate(const Note& note) const {
    const double force = double(note.v) / 127;
    const Zone* chosen = nullptr;
    for (const Zone& z : zones) {
        if (z.n != note.n) continue;
        if (note.string && (!z.string || *z.string != *note.string)) continue;
        if (!chosen || z.stop < chosen->stop) chosen = &z;
    }
    if (chosen && chosen->wire) {
        // The pluck sits 65 % along the free part of the string: a stop of 0.2 gives 0.2 + 0.8 *
        // 0.65 = 0.72.
        return StringPick3{.wire = *chosen->wire,
                           .position = chosen->stop + (1 - chosen->stop) * 0.65,
                           .direction = 1,
                           .stop = chosen->stop,
                           .force = force,
                           .brush = false};
    }
    const StringWire3* wire = nullptr;
    for (const auto& w : wires) {
        if (!w.fullLength) continue;
        // Notes number their strings from 1, wires from 0.
        if (note.string && w.id + 1 != *note.string) continue;
        const std::int64_t semis = note.n - w.note;
        if (semis < 0 || semis > 24) continue;
        wire = &w;
        break;
    }
    if (!wire) return std::nullopt;
    // The highest fret the board has on this wire decides the stop. For a note 7 semitones above
    // the open wire, a largest fret of 9 gives stop 0 and one of 5 gives stop 1.
    std::optional<std::int64_t> largest;
    for (const Zone& z : zones) {
        if (z.brush || z.wire != wire->id || !z.fret) continue;
        largest = largest ? std::max(*largest, *z.fret) : *z.fret;
    }
    const std::int64_t semis = note.n - wire->note;
    // A stop of 1 leaves nothing of the stopped drawing to move; the full-length wire still shows it.
    const double stop = (!largest && semis != 0) || (largest && *largest < semis) ? 1 : 0;
    return StringPick3{.wire = wire->id, .position = 0.65, .direction = 1, .stop = stop, .force = force, .brush = false};
}

StringPick3 pickAt(const StringWire3& wire, const Zone& zone, QPointF at, QPointF d, double dt) {
    const QPointF u = wire.b - wire.a;
    // At least 1, so a wire without length cannot cause a division by zero here or in the
    // position.
    const double L = std::max(std::hypot(u.x(), u.y()), 1.0);
    // The cross product leaves the part of the move at right angles to the wire, with its sign as
    // the side. For a horizontal wire and d = (3, 10) it is 10; over 1/60 s that is 600 points a
    // second and a force of about 0.60.
    const double across = (d.y() * u.x() - d.x() * u.y()) / L;
    // 1300 points a second across the wire is a full-strength pluck.
    const double force = across == 0 ? 0.62 : std::min(std::abs(across) / dt * 0.74 / 1300 + 0.26, 1.0);
    const QPointF q = at - wire.a;
    // Projects the point on the wire and keeps it off both ends: 50 points along a 200 point wire
    // is 10000 / 40000 = 0.25.
    const double position = std::clamp((q.x() * u.x() + q.y() * u.y()) / (L * L), 0.04, 0.96);
    return StringPick3{.wire = wire.id,
                       .position = position,
                       .direction = across < 0 ? -1.0 : 1.0,
                       .stop = zone.stop,
                       .force = force,
                       .brush = zone.brush};
}

std::optional<Fingering3> strongestFingering(const std::map<std::int64_t, Note>& held,
                                             const std::map<Uuid, StringPick3>& fingers, std::int64_t contact,
                                             std::int64_t wire) {
    std::optional<Fingering3> best;
    for (const auto& [other, note] : held) {
        if (other == contact) continue;
        auto finger = fingers.find(note.id);
        if (finger == fingers.end() || finger->second.wire != wire) continue;
        // The strict comparison lets the lowest contact id win a tie, as the map runs in id order.
        if (!best || finger->second.stop > best->stop) best = Fingering3{other, note, finger->second.stop};
    }
    return best;
}

StageStrings3::StageStrings3() : clock([] { return hostSeconds(hostTime()); }) {}

bool StageStrings3::owns(const Uuid& token, std::int64_t track) const {
    return owner_ && *owner_ == token && track_ && *track_ == track;
}

void StageStrings3::attach(const Uuid& token, std::int64_t track, StringPath3 path) {
    // Takes the strings over without asking the former owner, whose picks and voices go first.
    reset();
    owner_ = token;
    track_ = track;
    path_ = std::move(path);
}

void StageStrings3::detach(const Uuid& token) {
    // A board that has already lost the strings to another may still detach late; its token no
    // longer matches, so the new owner is untouched.
    if (!owner_ || *owner_ != token) return;
    reset();
    owner_.reset();
    path_.reset();
    track_.reset();
}

void StageStrings3::reset() {
    fingers_.clear();
    held_.clear();
    active_.clear();
    motion_.reset();
}

std::optional<std::int64_t> StageStrings3::wire(const Uuid& note) const {
    auto found = held_.find(note);
    if (found == held_.end()) return std::nullopt;
    return found->second.wire;
}

bool StageStrings3::brushed(const Uuid& note) const {
    auto found = held_.find(note);
    return found != held_.end() && found->second.brush;
}

void StageStrings3::play(const Note& note, std::optional<StringPick3> pick, bool live, double at) {
    if (!track_ || note.t != *track_) return;
    bool located = false;
    if (!pick) {
        if (!path_) return;
        pick = path_->locate(note);
        if (!pick) return;
        // Marks a derived pick: it is held like a real one but never enters fingers_, since no
        // finger stops the string.
        located = true;
    }
    if (live) {
        held_[note.id] = *pick;
        if (pick->stop > 0 && !pick->brush && !located) fingers_[note.id] = *pick;
    }
    // The latest note takes the wire, and release of an earlier note on it then leaves the motion
    // alone.
    active_[pick->wire] = note.id;

    // Such a note gets no motion, but the records above stand, so its release still finds a live
    // note.
    if (note.v < 1 || !std::isfinite(at) || !std::isfinite(pick->position) || !std::isfinite(pick->direction) ||
        !std::isfinite(pick->stop)) {
        return;
    }
    const StringVoice3* existing = motion_.voice(pick->wire);
    // A note that arrives out of order must not replace motion that began later.
    if (existing && at < existing->began) return;

    const double w = double(std::max<std::int64_t>(pick->wire, 0));
    const double pitch = double(std::clamp<std::int64_t>(note.n, 0, 127));
    // Heavier strings (c near 1) swing slower and ring longer.
    double c = 0, decay = 6.0;
    // On tracks 1 and 2 higher wire numbers are heavier, on 7 and the default lower ones. Track 6
    // goes by pitch: 24 gives c = 1 and 108 gives 0.
    switch (*track_) {
    case 1: c = std::min(w, 5.0) / 5; decay = 5.9; break;
    case 2: c = std::min(w, 3.0) / 3; decay = 5.1; break;
    case 6: c = std::clamp((108 - pitch) / 84, 0.0, 1.0); decay = 4.8; break;
    case 7: c = 1 - std::min(w, 20.0) / 20; decay = 5.5; break;
    default: c = 1 - std::min(w, 6.0) / 6; decay = 6.0; break;
    }

    const double stop = std::clamp(pick->stop, 0.0, 1.0);
    const double position = std::clamp(pick->position, 0.0, 1.0);
    // Where the pluck falls within the free part: stop 0.2 and position 0.6 give 0.5. At or behind
    // the stop it is 0.16, which also covers a stop of 1, where the division would be by zero.
    const double relative = stop == 0 ? position : stop < position ? (position - stop) / (1 - stop) : 0.16;

    // This is a swing rate, not the sounding pitch: cycles rise with the note but are held between
    // 3.1 and 6.8, then turned into angular frequency. Pitch 54 with c = 1 gives 4.1.
    const double e = (pitch - 54) * 0.047 + 4.7 - 0.6 * c;
    const double frequency = e >= 3.1 ? twoPi * std::min(e, 6.8) : twoPi * 3.1;
    const double loss = decay + 0.85 * (1 - c);

    // Strength comes from the note's velocity, not from the pick's force. The root lifts soft
    // notes: velocity 32 gives about 0.5. A harder pluck also carries over less old motion, from
    // nearly 0.3 down to 0.105 at full velocity.
    const double f = std::sqrt(double(std::min<std::int64_t>(note.v, 127)) / 127);
    const double signedForce = pick->direction < 0 ? -f : f;
    // A string that still rings keeps a share of its motion.
    const double carry = 0.3 * (1 - 0.65 * f);

    // The old voice is read at the moment of the new pluck, once for the whole string and once for
    // the stopped part, because the two keep separate modes.
    std::optional<StringFrame3> stoppedFrame, openFrame;
    if (existing) {
        stoppedFrame = existing->frame(at, false);
        openFrame = existing->frame(at, true);
    }
    StringVoice3 voice;
    voice.began = at;
    voice.start = stop;
    voice.amplitude = std::min(f + carry * (stoppedFrame ? stoppedFrame->level : 0.0), 1.0);
    voice.frequency = frequency;
    voice.loss = loss;
    const Modes3 openShape = StringVoice3::profile(position);
    const Modes3 stoppedShape = StringVoice3::profile(relative);
    double openSum = 0, stoppedSum = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        voice.open[k] = signedForce * openShape[k] + carry * (openFrame ? openFrame->modes[k] : 0.0);
        voice.stopped[k] = signedForce * stoppedShape[k] + carry * (stoppedFrame ? stoppedFrame->modes[k] : 0.0);
        openSum += std::abs(voice.open[k]);
        stoppedSum += std::abs(voice.stopped[k]);
    }
    // One factor for both sets keeps their proportion and holds each sum of sizes to 1 at most.
    // Sums of 1.25 and 0.9 scale by 0.8; sums below 1 are not raised.
    const double scale = 1 / std::max({1.0, openSum, stoppedSum});
    for (std::size_t k = 0; k < 4; ++k) {
        voice.open[k] *= scale;
        voice.stopped[k] *= scale;
    }
    motion_.set(pick->wire, voice);
}

void StageStrings3::release(const Uuid& note, bool ringing) {
    fingers_.erase(note);
    auto found = held_.find(note);
    if (found == held_.end()) return;
    // Copied because erasing the entry invalidates the iterator, while the wire is still needed
    // below.
    const StringPick3 pick = found->second;
    held_.erase(found);
    auto owner = active_.find(pick.wire);
    // A newer note may have taken the wire, and damping it now would cut that note's motion short.
    if (owner == active_.end() || owner->second != note) return;
    active_.erase(owner);
    if (!ringing) motion_.damp(pick.wire, clock ? clock() : hostSeconds(hostTime()));
}

}  // namespace quillmar::strings
