/*
 * Checks a take, installs its score on the desk and then moves the view to the new part.
 */
#include "phrase/PhraseInsert3.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "document/BeatClock3.h"

namespace quillmar::phrase {

void insertPhrase(desk::Desk3& desk, const PhraseTake3& take, const std::optional<Uuid>& auditioned) {
    take.selection.validate(desk);
    if (!auditioned || !(*auditioned == take.id))
        throw OpusError(tr2("请先听完本次跟录。", "Listen to this take before inserting."));

    // No action named: the session files the step under the kind it sees in the change (a new track).
    desk.install(take.score);
    // Success is judged by the session's score; a mismatch throws before focus, playhead or tab
    // move.
    if (!(desk.session().current().score == take.score)) throw OpusError(desk.error());

    desk.setFocus(take.part.id);
    const auto& score = desk.session().current().score;
    const std::int64_t index = take.selection.firstBar();
    const std::int64_t bars = static_cast<std::int64_t>(score.bars->size());
    // A first bar below 1 becomes 0 and one past the end becomes the bar count, so with 8 bars, 12
    // turns into 8 and the lookup in `beats()` stays within 0 to 8.
    const std::int64_t bar = index < 1 ? 0 : std::min(index, bars);
    const document::BeatClock3 clock(score.bars);
    desk.seek(clock.beats()[static_cast<std::size_t>(std::clamp<std::int64_t>(bar, 0, bars))]);
    desk.setTab(0);
    desk.setHint(tr2("已插入跟录，可一步撤销。", "Take inserted. Undo removes the new track."));
}

}  // namespace quillmar::phrase
