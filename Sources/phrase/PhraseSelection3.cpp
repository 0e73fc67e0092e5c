/*
 * Fixes which four bars a recording covers and converts between their seconds, frames and beats. A
 * selection captures the desk's state when built; `validate` compares it with the desk later, and
 * `timing` turns it into a clock and a first bar. `PhraseTake3` adds the recorded part to the
 * captured score, not to the desk's current one, so a changed desk has to be caught by `validate`.
 */
#include "phrase/PhraseSelection3.h"

#include <algorithm>
#include <cmath>

#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"

namespace quillmar::phrase {

std::int64_t phraseFrame(double seconds) { return std::llround(seconds * phraseRate); }

std::int64_t PhraseTiming3::startFrame() const {
    return phraseFrame(clock.times()[static_cast<std::size_t>(first)]);
}

std::int64_t PhraseTiming3::endFrame() const {
    // For the project's last four bars this index equals the bar count, so the clock's tables need
    // one boundary more than there are bars.
    return phraseFrame(clock.times()[static_cast<std::size_t>(first + 4)]);
}

const document::Bar3& PhraseTiming3::firstBar() const { return clock.bars()[static_cast<std::size_t>(first)]; }

double PhraseTiming3::beatSeconds() const {
    const document::Bar3& bar = firstBar();
    // The tempo counts quarter notes: 6/8 at 120 bpm gives 0.5 * 4 / 8 = 0.25 s.
    return 60.0 / bar.bpm * 4.0 / static_cast<double>(bar.d);
}

std::int64_t PhraseTiming3::countFrames() const {
    const document::Bar3& bar = firstBar();
    // Rounded once for the whole bar, so no error adds up over the beats: six beats of 0.25 s make
    // 66,150 frames.
    return phraseFrame(60.0 / bar.bpm * 4.0 / static_cast<double>(bar.d) * static_cast<double>(bar.n));
}

double PhraseTiming3::startBeat() const { return clock.beats()[static_cast<std::size_t>(first)]; }
double PhraseTiming3::endBeat() const { return clock.beats()[static_cast<std::size_t>(first + 4)]; }

double PhraseTiming3::beat(double seconds) const {
    // Written as a negation so that NaN also lands on the start beat.
    if (!(seconds > 0)) return startBeat();
    if (seconds >= static_cast<double>(frames()) / phraseRate) return endBeat();
    const double absolute = clock.times()[static_cast<std::size_t>(first)] + seconds;
    // The end test above uses rounded frames, so a time just under it may already lie past the
    // true bar line; the minimum holds it at the end beat.
    return std::min(clock.beat(absolute), endBeat());
}

PhraseSelection3::PhraseSelection3(const desk::Desk3& desk) {
    const auto& session = desk.session();
    const auto& current = session.current();
    score = current.score;
    revision = session.scoreRevision();
    focus = current.focus;
    at = current.at;
    loop = current.loop;
}

// The score itself is not compared; its revision stands for it.
void PhraseSelection3::validate(const desk::Desk3& desk) const {
    const auto& session = desk.session();
    const auto& current = session.current();
    // The playhead is compared exactly: any move, however small, means the user chose another place.
    const bool same = session.scoreRevision() == revision && current.focus == focus && current.at == at &&
                      current.loop == loop;
    if (!same) throw OpusError(tr2("工程或选段已变，请重新打开录音室。", "Project or selection changed. Reopen Recording."));
}

std::int64_t PhraseSelection3::firstBar() const {
    if (loop) return loop->first;
    return static_cast<std::int64_t>(document::BeatClock3(score.bars).index(at));
}

PhraseTiming3 PhraseSelection3::timing() const {
    const std::int64_t bars = static_cast<std::int64_t>(score.bars->size());
    const bool loopFits = !loop || (loop->count == 4 && loop->first >= 0);
    const std::int64_t first = firstBar();
    // Signed arithmetic also refuses projects shorter than four bars. With 10 bars the last
    // allowed first bar is index 6, since 10 - 4 < 7.
    if (!loopFits || bars - 4 < first)
        throw OpusError(tr2("请设置四小节循环，或关闭循环并定位到至少还剩四小节的位置。",
                            "Set a four-bar loop, or turn off Loop and start with at least four bars left."));
    // One more track and at least one more note must fit.
    if (score.parts->size() > 95 || score.noteCount() >= 100'000)
        throw OpusError(tr2("工程已达轨道或音符上限。", "Track or note limit reached."));
    return PhraseTiming3{document::BeatClock3(score.bars), first};
}

PhraseTake3::PhraseTake3(PhraseSelection3 selection_, document::Part3 part_)
    : id(Uuid::make()), selection(std::move(selection_)), part(std::move(part_)) {
    // The body reads the members, because the parameters have been moved from.
    if (part.notes->empty())
        throw OpusError(tr2("没有录到音符。预备拍后再弹奏。", "No notes recorded. Play after the count-in."));
    document::Opus with = selection.score;
    // Appended last, so the existing tracks keep their positions.
    with.parts.edit().push_back(part);
    score = with.checked();
}

}  // namespace quillmar::phrase
