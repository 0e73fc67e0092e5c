/*
 * Cuts a recorded pass out of the stage song as standalone tracks, then places them into a
 * project. make() converts the song with the recorded notes into an Opus and shifts it so that
 * step `first` becomes beat 0; adding() shifts the tracks again to the chosen beat and lengthens a
 * copy of the project. Positions are in beats, but clip lengths and tone lags are in seconds, so
 * the fitting tracks both scales.
 */
#include "stage/PerformanceTake3.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/Lang.h"
#include "document/BeatClock3.h"

namespace quillmar::stage {

std::optional<PerformanceTake3> PerformanceTake3::make(const Song& song, const std::vector<Note>& events,
                                                       std::int64_t first, std::int64_t micFrames) {
    PerformanceTake3 take;
    if (events.empty() || first < 0) return std::nullopt;
    const auto tracks = song.tracks();
    std::int64_t maxEnd = 0;
    bool voice = false;
    for (const auto& note : events) {
        // One bad note rejects the whole take instead of being skipped: it starts before the pass,
        // has no positive length or names a track the song lacks.
        if (note.s < first || note.d <= 0 || std::find(tracks.begin(), tracks.end(), note.t) == tracks.end()) {
            return std::nullopt;
        }
        maxEnd = std::max(maxEnd, note.s + note.d);
        voice = voice || note.t == 4;
    }
    Song copy = song;
    copy.events = events;
    if (voice && (micFrames < 1 || !copy.voice)) return std::nullopt;
    if (!voice) copy.voice.reset();

    // Four steps make a beat, so a pass from step 16 starts at beat 4.
    const double e = double(first) / 4;
    const double end = double(maxEnd) / 4;
    const document::Opus project = document::Opus::from(copy);
    for (auto part : project.parts.get()) {
        if (part.notes.get().empty() && part.clips.get().empty()) continue;
        part.mute = false;
        part.solo = false;
        for (auto& tone : part.notes.edit()) tone.start -= e;
        for (auto& clip : part.clips.edit()) {
            clip.start -= e;
            clip.duration = double(micFrames) / 44'100;
        }
        if (part.instrument == 1) {
            // The rig at the first step becomes the part's own, so only cues strictly inside the
            // pass are kept, re-timed to its start.
            part.rig = song.rigAt(first);
            std::vector<document::RigCue3> kept;
            for (auto cue : part.rigCues.get()) {
                if (cue.beat > e && cue.beat < end) {
                    cue.beat -= e;
                    kept.push_back(std::move(cue));
                }
            }
            part.rigCues = std::move(kept);
        }
        auto& curves = part.curves.edit();
        if (auto found = curves.find("sendA"); found != curves.end()) {
            std::vector<document::Knot3> knots = std::move(found->second);
            curves.erase(found);
            // The last knot at or before the start gives the constant level, which relies on knots
            // being in beat order. With 0.2 at beat 0, 0.5 at beat 6 and a pass over beats 4 to
            // 12, sendA is 0.2 and the curve becomes 0.2 at beat 0, then 0.5 at beat 2. With no
            // knot inside the pass, the curve stays erased.
            for (const auto& knot : knots) {
                if (knot.beat <= e) part.sendA = knot.value;
            }
            std::vector<document::Knot3> kept;
            for (auto knot : knots) {
                if (knot.beat > e && knot.beat < end) {
                    knot.beat -= e;
                    kept.push_back(std::move(knot));
                }
            }
            if (!kept.empty()) {
                kept.insert(kept.begin(), document::Knot3{0, part.sendA, "hold"});
                curves.emplace("sendA", std::move(kept));
            }
        }
        take.parts.push_back(std::move(part));
    }
    if (take.parts.empty()) return std::nullopt;
    take.bpm = song.bpm;
    return take;
}

document::Opus PerformanceTake3::adding(const document::Opus& project, double beat) const {
    const auto& bars = project.bars.get();
    // The negated comparison also rejects NaN.
    if (bars.empty() || !(beat >= 0) || beat >= project.length()) {
        throw OpusError(tr2("请选择工程内的起点。", "Choose a position inside the project."));
    }
    const document::Bar3 last = bars.back();
    const double tempo = last.endBPM;
    const document::BeatClock3 clock(project.bars);
    const double endBeat0 = clock.beats().back();
    const double endSeconds0 = clock.times().back();
    // Past the last bar the clock runs on at the last bar's end tempo, as the appended bars will.
    auto seconds = [&](double b) {
        return b <= endBeat0 ? clock.seconds(b) : endSeconds0 + (b - endBeat0) * 60 / tempo;
    };

    document::Opus result = project;
    double endBeat = beat;
    double endSeconds = 0;
    auto& out = result.parts.edit();
    for (auto part : parts) {
        for (auto& tone : part.notes.edit()) {
            tone.start += beat;
            endBeat = std::max(endBeat, tone.start + tone.duration);
            endSeconds = std::max(endSeconds, seconds(tone.start + tone.duration) + tone.lag);
        }
        for (auto& clip : part.clips.edit()) {
            clip.start += beat;
            endSeconds = std::max(endSeconds, seconds(clip.start) + clip.duration);
        }
        for (auto& cue : part.rigCues.edit()) cue.beat += beat;
        if (part.curves.get().contains("sendA")) {
            auto& knots = part.curves.edit().at("sendA");
            for (auto& knot : knots) knot.beat += beat;
            if (!part.clips.get().empty()) {
                const auto& clip = part.clips.get().front();
                const double clipEnd = seconds(clip.start) + clip.duration;
                // The clip keeps its seconds while knots keep their beats: 4 s spans 8 beats at
                // 120 BPM but 4 beats at 60 BPM, so knots from the clip's end on are dropped.
                std::erase_if(knots, [&](const document::Knot3& knot) { return !(seconds(knot.beat) < clipEnd); });
            }
        }
        out.push_back(std::move(part));
    }

    double end = project.length();
    // The small tolerance keeps rounding error from adding a needless bar.
    while (endBeat > end || endSeconds > seconds(end) + 1e-8) {
        // A project of 511 bars may still gain one; at 512 this throws, and the caller's project
        // is unchanged because only the copy grew.
        if (result.bars.get().size() > 511) {
            throw OpusError(tr2("超过 512 小节。请提前插入。", "Exceeds 512 bars. Try an earlier position."));
        }
        document::Bar3 bar;
        bar.n = last.n;
        bar.d = last.d;
        bar.bpm = tempo;
        bar.endBPM = tempo;
        result.bars.edit().push_back(bar);
        end += bar.length();
    }
    return result.checked();
}

}  // namespace quillmar::stage
