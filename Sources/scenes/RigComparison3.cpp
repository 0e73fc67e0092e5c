/*
 * Compares guitar rig presets on one track by building three projects: the unchanged score, then
 * one each for presets a and b, which differ from it only in rig cues around the passage. A
 * request captured from the desk is turned into those projects, rendered into clips and, once a
 * version has played to its end, that version can be installed through the desk. The index into
 * projects and clips is shared throughout: 0 is the original, 1 is A and 2 is B. Keeping a version
 * requires the desk to be exactly as it was when the request was made.
 */
#include "scenes/RigComparison3.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/Failure.h"
#include "document/BeatClock3.h"
#include "desk/Desk3.h"

namespace quillmar::scenes {

using document::Opus;
using document::Part3;
using document::RigCue3;

namespace {

std::string pick(bool english, const char* zh, const char* en) { return english ? en : zh; }

// Whether the track may be heard between beats s and e (seconds s0 … s1).
bool audible(const Opus& score, const Part3& part, const document::BeatClock3& clock, double s, double e, double s0,
             double s1) {
    bool content = false;
    for (const auto& note : *part.notes) {
        // Both comparisons are strict, so a note that ends exactly at s0 or begins exactly at s1
        // does not count. The lag is added after conversion because it is in seconds, while start
        // and duration are in beats.
        if (clock.seconds(note.start) + note.lag < s1 && s0 < clock.seconds(note.start + note.duration) + note.lag) {
            content = true;
            break;
        }
    }
    if (!content) {
        for (const auto& clip : *part.clips) {
            const double at = clock.seconds(clip.start);
            // A clip's duration is added to seconds directly, unlike a note's, which goes through
            // the clock as beats.
            if (clip.enabled && clip.gain > 0 && at < s1 && s0 < at + clip.duration) {
                content = true;
                break;
            }
        }
    }
    if (!content || part.mute) return false;
    const auto& parts = *score.parts;
    const bool anySolo = std::any_of(parts.begin(), parts.end(), [](const Part3& p) { return p.solo; });
    // Mute was tested first, so a track that is both muted and soloed is still silent.
    if (anySolo && !part.solo) return false;
    // The passage excludes e itself. Sampling just below it keeps a curve knot placed exactly on e
    // from deciding this passage.
    const double beforeEnd = std::nextafter(e, -std::numeric_limits<double>::infinity());
    // A curve counts as sounding when it is above zero at either edge or at a knot strictly
    // inside. With s = 0 and e = 16, a curve that is zero at both edges but has a knot of value 1
    // on beat 8 is caught by the knot test.
    auto sounds = [&](std::string_view curve) {
        if (part.value(curve, s) > 0 || part.value(curve, beforeEnd) > 0) return true;
        const auto found = part.curves->find(curve);
        if (found == part.curves->end()) return false;
        return std::any_of(found->second.begin(), found->second.end(),
                           [&](const document::Knot3& k) { return s < k.beat && k.beat < e && k.value > 0; });
    };
    return sounds("volume") && sounds("expression");
}

// Pedals are compared in order. The source is left out because projects carries the source in
// force over to the preset anyway.
bool sameSound(const GuitarRig& inForce, const GuitarRig& preset) {
    if (inForce.bypass || inForce.links || inForce.output != preset.output ||
        inForce.pedals.size() != preset.pedals.size()) {
        return false;
    }
    for (std::size_t i = 0; i < preset.pedals.size(); ++i) {
        const Pedal& x = inForce.pedals[i];
        const Pedal& y = preset.pedals[i];
        if (x.kind != y.kind || x.on != y.on || x.values != y.values) return false;
    }
    return true;
}

}  // namespace

std::string staleMessage(bool english) {
    return pick(english, "请基于当前工程完整试听此版。", "Listen to this version in full on the current project.");
}

Uuid deskTrack(const desk::Desk3& desk) {
    const auto& parts = *desk.session().current().score.parts;
    // A negative index turns into a huge unsigned value, so the one bound check below covers it
    // too and yields a default Uuid.
    const auto i = std::size_t(desk.index());
    return i < parts.size() ? parts[i].id : Uuid();
}

RigRequest3 RigRequest3::of(const desk::Desk3& desk, std::int64_t first, std::int64_t a, std::int64_t b) {
    const auto& session = desk.session();
    // The values are positional and must follow the field order of RigRequest3; first, a and b
    // share a type, so swapping them would still compile.
    return RigRequest3{session.scoreRevision(), deskTrack(desk), session.current().at, first, a, b};
}

std::vector<Opus> RigRequest3::projects(const Opus& score, bool english) const {
    const auto& presets = GuitarRig::presets();
    const auto& bars = *score.bars;
    const auto& parts = *score.parts;
    const auto count = std::int64_t(presets.size());
    const auto found = std::find_if(parts.begin(), parts.end(), [&](const Part3& p) { return p.id == track; });
    // Every index used further down is checked here, before presets, beats or the track is read.
    if (first < 0 || first >= std::int64_t(bars.size()) || a < 0 || a >= count || b < 0 || b >= count ||
        found == parts.end()) {
        throw Failure::invalid();
    }
    if (a == b) throw OpusError(pick(english, "请为 A 和 B 选择不同的预设。", "Choose different presets for A and B."));
    const Part3& part = *found;
    if (part.instrument != 1 && part.instrument != 4) {
        throw OpusError(pick(english, "请选择吉他或录音轨。", "Select a guitar or audio track."));
    }
    const document::BeatClock3 clock(score.bars);
    const auto& beats = clock.beats();
    const auto last = std::int64_t(bars.size());
    const double s = beats[std::size_t(std::clamp<std::int64_t>(first, 0, last))];
    // Near the end of the song the passage shrinks: with 10 bars and first = 8, e is beats[10],
    // leaving two bars. This relies on beats having one entry more than there are bars.
    const double e = beats[std::size_t(std::clamp<std::int64_t>(first + 4, 0, last))];
    const double s0 = clock.seconds(s);
    const double s1 = clock.seconds(e);
    const auto& cues = *part.rigCues;
    // A cue exactly on e is allowed, as it lies outside the passage and later serves as the switch
    // away from the preset.
    if (std::any_of(cues.begin(), cues.end(), [&](const RigCue3& c) { return s <= c.beat && c.beat < e; })) {
        throw OpusError(pick(english, "所选小节已有效果场景。请换一段，以保留原有切换。",
                             "These bars contain rig scenes. Choose a different passage to preserve them."));
    }
    if (!audible(score, part, clock, s, e, s0, s1)) {
        throw OpusError(pick(english, "选中轨在这里没有声音。请检查音符、录音、静音、独奏和音量。",
                             "The selected track is silent here. Check notes, audio, mute, solo and levels."));
    }
    GuitarRig inForce = part.rig;
    // Finds the latest cue before s, which needs cues in ascending beat order. Without one, the
    // track's own rig is in force.
    for (auto c = cues.rbegin(); c != cues.rend(); ++c) {
        if (c->beat < s) {
            inForce = c->rig;
            break;
        }
    }
    const double end = beats.back();
    const auto index = std::size_t(found - parts.begin());
    std::vector<Opus> out{score};
    for (const std::int64_t p : {a, b}) {
        const GuitarRig& preset = presets[std::size_t(p)].rig;
        // A preset that matches the rig in force gets no cue, so its version stays equal to the
        // original.
        if (sameSound(inForce, preset)) {
            out.push_back(score);
            continue;
        }
        std::vector<RigCue3> list = cues;
        GuitarRig start = preset;
        start.source = inForce.source;
        list.push_back(RigCue3{s, start});
        // Without this cue the preset would carry on past the passage. With four-beat bars and
        // first = 2, the preset starts on beat 8 and the earlier rig returns on beat 24. It is
        // left out at the end of the song or where a cue already stands on e.
        if (e < end && std::none_of(list.begin(), list.end(), [&](const RigCue3& c) { return c.beat == e; })) {
            list.push_back(RigCue3{e, inForce});
        }
        // The new cues were appended at the end, while the backward search above depends on beat
        // order.
        std::stable_sort(list.begin(), list.end(), [](const RigCue3& x, const RigCue3& y) { return x.beat < y.beat; });
        Opus copy = score;
        // The position is used because found points into the parts of score, not of copy.
        copy.parts.edit()[index].rigCues = std::move(list);
        out.push_back(copy.checked());
    }
    return out;
}

RigComparison3 RigComparison3::render(const RigRequest3& request, const Opus& score, bool english,
                                      std::stop_token stop) {
    if (stop.stop_requested()) throw Failure::cancelled();
    std::vector<Opus> projects = request.projects(score, english);
    const document::BeatClock3 clock(score.bars);
    const auto& times = clock.times();
    const auto last = std::int64_t(score.bars->size());
    // Indexing with request.first is valid only because projects has already thrown for a value
    // out of range.
    const double from = times[std::size_t(request.first)];
    const double to = times[std::size_t(std::min(request.first + 4, last))];
    std::vector<ideas::Audition3::Clip> clips = ideas::Audition3::compare(projects, from, to, false, stop);
    // A stop that arrives during the audition discards the result instead of returning it.
    if (stop.stop_requested()) throw Failure::cancelled();
    if (clips.size() != projects.size()) throw Failure::invalid();
    if (clips[0].blocked) throw OpusError(*clips[0].blocked);
    // One blocked alternative is accepted; finished never marks it as heard, so it cannot be kept.
    if (clips[1].blocked && clips[2].blocked) {
        throw OpusError(pick(english, "两套预设均未产生可听的变化。请检查选中轨或更换预设。",
                             "Neither preset changed the sound. Check the selected track or choose other presets."));
    }
    return RigComparison3{request, std::move(projects), std::move(clips), {}};
}

void RigComparison3::finished(int index, bool successfully) {
    if (!successfully || index < 0 || std::size_t(index) >= clips.size() || clips[std::size_t(index)].blocked) return;
    heard.insert(index);
}

bool RigComparison3::canKeep(int index, const RigRequest3& now) const {
    // Index 0 is the original, so there is nothing to keep.
    return index > 0 && request == now && heard.count(index) > 0;
}

void RigComparison3::apply(int index, const RigRequest3& now, desk::Desk3& desk, bool english) const {
    const auto& session = desk.session();
    // The desk is read again rather than relying on now, which the caller supplies. Comparing the
    // score itself also catches a difference when the revision still matches.
    if (!canKeep(index, now) || std::size_t(index) >= projects.size() ||
        session.scoreRevision() != request.revision || deskTrack(desk) != request.track ||
        session.current().at != request.cursor || !(session.current().score == projects[0])) {
        throw OpusError(staleMessage(english));
    }
    // A copy: the desk's observers may drop this comparison while the edit lands.
    const Opus kept = projects[std::size_t(index)];
    desk.install(kept, std::nullopt);
    // Success is judged by reading the score back; if it differs, the desk's own error text
    // becomes the message.
    if (!(desk.session().current().score == kept)) throw OpusError(desk.error());
}

}  // namespace quillmar::scenes
