#include "stage/PerformanceTake3.h"

#include <algorithm>

namespace quillmar::stage {

std::optional<PerformanceTake3> PerformanceTake3::make(const Song& song, const std::vector<Note>& events,
                                                       std::int64_t first, std::int64_t micFrames) {
    PerformanceTake3 take;
    if (events.empty() || first < 0) return std::nullopt;
    const auto tracks = song.tracks();
    std::int64_t maxEnd = 0;
    bool voice = false;
    for (const auto& note : events) {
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

}  // namespace quillmar::stage
