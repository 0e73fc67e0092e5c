#pragma once

#include <cstdint>

#include "core/Uuid.h"
#include "document/Opus.h"

namespace quillmar::editors {

// What the note editor hands to the bar operations sheet: the project as it was when the sheet opened,
// with the revision it had then, so the sheet can refuse to apply once the project moved on.
struct BarSelection3 {
    Uuid id;                 // the session's scoreRevision at opening
    document::Opus score;    // the session's project at opening
    std::int64_t bar = 0;    // the bar holding the editor's first visible beat
    std::int64_t track = 0;  // the focused track's index
    std::int64_t grid = 4;   // the editor's steps per beat

    friend bool operator==(const BarSelection3&, const BarSelection3&) = default;
};

}  // namespace quillmar::editors
