/*
 * Evaluates a pattern against a project, renders its tracks alone and keeps both projects in a
 * take that can be written or compared later. build does the slow work and records the revision,
 * bar and cycle count it used. install checks those again before it touches the desk, so an
 * outdated take is refused. affected and firstPart read the tracks from the link stored in the
 * evaluated project, or else from those appended after the original ones.
 */
#include "patterns/StrudelTake3.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "document/BeatClock3.h"
#include "engine/Render3.h"
#include "patterns/Strudel3.h"

namespace quillmar::patterns {

using document::Opus;
using document::Part3;

namespace {

// Bars count from 0. A bar past the end gives the count itself, not the last bar: with 8 bars, 20
// becomes 8, the position where the last bar ends.
std::size_t barIndex(const Opus& project, std::int64_t bar) {
    const auto count = static_cast<std::int64_t>(project.bars->size());
    return static_cast<std::size_t>(bar < 1 ? 0 : std::min(bar, count));
}

}  // namespace

std::string StrudelTake3::staleMessage(bool english) {
    return english ? "Project or draft changed. Preview again." : "工程或草稿已变化，请重新预览。";
}

StrudelTake3 StrudelTake3::build(const std::string& text, const Opus& project, const Uuid& revision, std::int64_t bar,
                                 std::int64_t cycles, bool replacing, std::stop_token stop) {
    const Bytes data(text);
    Opus evaluated = replacing ? Strudel3::replacing(data, cycles, project, bar, Lang::english(), stop)
                               : Strudel3::read(data, cycles, project, bar, stop);

    const document::BeatClock3 clock(project.bars);
    const double start = clock.beats()[barIndex(project, bar)];
    // A cycle is four beats whatever the bar lengths, so 3 cycles cover 12 beats.
    const double span = 4.0 * static_cast<double>(cycles);
    const double duration = clock.seconds(start + span) - clock.seconds(start);
    // Checked before the second evaluation and the render, so an overlong span costs only the
    // first evaluation.
    if (duration > longestSeconds) throw Failure(std::string(limitMessage));

    // The preview holds the pattern's tracks alone over a blank project's mixing, moved to beat 0.
    Opus preview;
    std::vector<Part3> tracks;
    if (replacing) {
        // Freshly evaluated tracks, not the merged linked ones: the take plays what the text says.
        Opus bare;
        // Keeping the project's bars leaves the timing as it was, while the empty part list means
        // that whatever comes back belongs to the pattern.
        bare.bars = project.bars;
        bare.parts = {};
        const Opus alone = Strudel3::read(data, cycles, bare, bar, stop);
        tracks = *alone.parts;
    } else {
        // Relies on read keeping the project's parts first and appending its own: with 5 parts
        // before and 7 after, indexes 5 and 6 are taken.
        tracks.assign(evaluated.parts->begin() + static_cast<std::ptrdiff_t>(project.parts->size()), evaluated.parts->end());
    }
    for (Part3& part : tracks)
        for (auto& tone : part.notes.edit()) tone.start -= start;
    preview.parts = std::move(tracks);

    std::vector<document::Bar3> bars;
    const std::size_t first = std::min(static_cast<std::size_t>(std::max<std::int64_t>(bar, 0)), project.bars->size());
    double reached = 0;
    // Whole bars are copied until they cover the span, or until the project ends. Two cycles need
    // 8 beats, so bars of 3 beats give three bars reaching 9.
    for (std::size_t i = first; i < project.bars->size(); ++i) {
        bars.push_back((*project.bars)[i]);
        reached += bars.back().length();
        if (reached >= span) break;
    }
    preview.bars = std::move(bars);
    preview = preview.checked();

    const engine::Bounce3 rendered = engine::Render3::bounce(preview, std::nullopt, 0, std::nullopt, {}, stop);
    // The render may run past the span because of whole bars, so it is cut to the duration, or to
    // its own length if that is shorter.
    const auto frames = std::min<std::int64_t>(static_cast<std::int64_t>(rendered.left.size()),
                                               std::llround(duration * engine::Bounce3::renderRate));
    engine::Bounce3 cut;
    cut.left.assign(rendered.left.begin(), rendered.left.begin() + frames);
    cut.right.assign(rendered.right.begin(), rendered.right.begin() + frames);
    cut.lufs = rendered.lufs;
    cut.peakDB = rendered.peakDB;

    StrudelTake3 take;
    take.original = project;
    take.project = std::move(evaluated);
    take.revision = revision;
    take.bar = bar;
    take.cycles = cycles;
    take.start = start;
    take.audio = cut.wav(44100, 24, stop);
    take.duration = duration;
    return take;
}

void StrudelTake3::install(desk::Desk3& desk, const std::string& text, std::int64_t bar, std::int64_t cycles) const {
    const bool english = Lang::english();
    // The text must match what the evaluated project stored, character for character; a project
    // that stored no text counts as stale.
    if (revision != desk.session().scoreRevision() || bar != this->bar || cycles != this->cycles ||
        !project.strudelOriginal || project.strudelOriginal->view() != std::string_view(text))
        throw Failure(staleMessage(english));
    desk.install(project, document::StudioAction3::strudel);
    // A refusal shows only as a score that differs from the take, so this comparison must come
    // before the focus and playhead move.
    if (!(desk.session().current().score == project)) throw Failure(desk.error());
    // A pattern that wrote no track leaves nothing to focus; the playhead still goes to its start.
    if (!project.parts->empty()) desk.setFocus((*project.parts)[firstPart()].id);
    desk.seek(start);
}

// Both projects are rendered between the same two times, taken from the original's bars, and the
// clips come back in the order passed in.
StrudelTake3::Comparison StrudelTake3::compare(std::stop_token stop) const {
    const document::BeatClock3 clock(original.bars);
    const double from = clock.seconds(start);
    const double to = clock.seconds(start + 4.0 * static_cast<double>(cycles));
    auto clips = ideas::Audition3::compare({original, project}, from, to, false, stop);
    return Comparison{std::move(clips[0]), std::move(clips[1])};
}

std::vector<Part3> StrudelTake3::affected() const {
    std::vector<Part3> out;
    if (!project.strudelBinding) {
        for (std::size_t i = original.parts->size(); i < project.parts->size(); ++i) out.push_back((*project.parts)[i]);
        return out;
    }
    // Follows the order of the link, not of the project, and skips ids that have no part.
    for (const Uuid& id : project.strudelBinding->partIDs) {
        const auto found = std::find_if(project.parts->begin(), project.parts->end(),
                                        [&](const Part3& part) { return part.id == id; });
        if (found != project.parts->end()) out.push_back(*found);
    }
    return out;
}

std::size_t StrudelTake3::firstPart() const {
    const auto& parts = *project.parts;
    if (project.strudelBinding && !project.strudelBinding->partIDs.empty()) {
        const Uuid& first = project.strudelBinding->partIDs.front();
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (parts[i].id == first) return i;
    }
    if (parts.empty()) return 0;
    // Without a usable link this is the first appended track, held to the last index: 5 tracks
    // grown to 7 give 5, and 5 left at 5 give 4.
    return std::min(parts.size() - 1, original.parts->size());
}

}  // namespace quillmar::patterns
