/*
 * Turns finished takes into audio tracks of the desk's project. The work is done on a copy of the
 * current score: one part is appended per take, the copy is checked as a whole, and a single
 * install hands it to the desk. A throw before that call leaves the desk as it was, and focus and
 * tab change after the install is confirmed.
 */
#include "routing/LoopInsert3.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "document/BeatClock3.h"
#include "document/StudioAction3.h"

namespace quillmar::routing {

namespace {

// A take may end this far past the last bar: one frame at 48 kHz.
constexpr double slack = 1.0 / 48'000;
// The instrument index of audio tracks.
constexpr std::int64_t audioInstrument = 4;

}  // namespace

document::Part3 routeTrack(const LoopTake3& take, double start, bool soloed) {
    document::Part3 part;
    part.id = Uuid::make();
    part.name = take.name;
    part.instrument = audioInstrument;
    part.volume = 0.83;
    part.pan = 0;
    part.sendA = 0;
    part.sendB = 0;
    part.mute = false;
    part.solo = soloed;
    part.rig = GuitarRig{};
    part.piano = PianoVoice::concert;
    part.tone = {0.75, 0.5, 0.5, 0.15};
    part.root = 60;

    document::Clip3 clip;
    clip.id = Uuid::make();
    clip.name = take.name;
    clip.audio = take.wav;
    clip.start = start;
    clip.offset = 0;
    clip.duration = take.duration;
    clip.fadeIn = 0.005;
    clip.fadeOut = 0.02;
    clip.gain = 1;
    clip.enabled = true;
    part.clips.edit().push_back(std::move(clip));
    return part;
}

void insertRoutes(desk::Desk3& desk, const std::vector<LoopTake3>& takes, const phrase::PhraseSelection3& selection) {
    selection.validate(desk);
    if (takes.empty() || desk.session().commands().depth > 0 || desk.presentation().progress())
        throw Failure::invalid();

    document::Opus project = desk.session().current().score;
    const document::BeatClock3 clock(project.bars);
    const double end = project.bars->empty() ? 0 : clock.times().back();
    // Seconds from the selection to the end of the last bar; with the end at 8 s and the selection
    // at 6 s, a take of 2 s fits and one of 2.5 s is refused.
    const double room = end - clock.seconds(selection.at) + slack;
    const bool soloed = std::any_of(project.parts->begin(), project.parts->end(),
                                    [](const document::Part3& p) { return p.solo; });

    const std::size_t first = project.parts->size();
    for (const auto& take : takes) {
        // The negated test also refuses a NaN duration.
        if (!(take.duration > 0) || take.duration > room)
            throw OpusError(tr2("请在工程末尾增加小节。", "Add more bars at the end of the project."));
        project.parts.edit().push_back(routeTrack(take, selection.at, soloed));
    }
    project = project.checked();

    desk.install(project, document::StudioAction3::recording);
    // A refused install shows here: when the session does not hold the very score handed over, the
    // desk's error text is thrown.
    if (!(desk.session().current().score == project)) throw OpusError(desk.error());
    desk.setFocus((*project.parts)[first].id);
    desk.setTab(4);
}

}  // namespace quillmar::routing
