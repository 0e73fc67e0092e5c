#include "editors/Splice3.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/Lang.h"
#include "core/Uuid.h"

namespace quillmar::editors {

using document::BeatClock3;
using document::Clip3;

Clip3 Splice3::piece(const Clip3& clip, double from, double to, double at, const BeatClock3& clock) {
    // The messages are chosen now, in the language the user sees at this moment.
    if (!(from >= 0 && to <= clip.duration + slack && to - from >= sample && clip.offset + from < longest))
        throw OpusError(tr2("请先拖选一段有效波形", "Select an audio range first."));
    const auto& times = clock.times();
    if (!(at >= 0 && !times.empty() && at < times.back() - sample))
        throw OpusError(tr2("片段起点已超出工程，请增加小节", "The clip starts beyond the project. Add more bars."));
    Clip3 out = clip;
    const double length = to - from;
    out.id = Uuid::make();
    out.offset = clip.offset + from;
    out.duration = length;
    out.start = clock.beat(at);
    out.fadeIn = std::min(from != 0 ? cutFade : clip.fadeIn, length / 2);
    out.fadeOut = std::min(to != clip.duration ? cutFade : clip.fadeOut, length / 2);
    return out;
}

std::vector<Clip3> Splice3::remove(const Clip3& clip, double from, double to, const BeatClock3& clock) {
    if (!(0 <= from && from <= to && to <= clip.duration))
        throw OpusError(tr2("选区超出片段", "The selection lies outside the clip."));
    const double start = clock.seconds(clip.start);
    std::vector<Clip3> out;
    if (from > 0) out.push_back(piece(clip, 0, from, start, clock));
    // The right part starts, in seconds, where the removed stretch began: the gap closes in time even when
    // the tempo changes across it.
    if (to < clip.duration) out.push_back(piece(clip, to, clip.duration, start + from, clock));
    return out;
}

}  // namespace quillmar::editors
