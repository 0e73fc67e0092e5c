#pragma once

#include <optional>

#include "core/Uuid.h"
#include "phrase/PhraseSelection3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::phrase {

// Puts a heard take into the desk's project as one new track in one undoable step: only while the desk
// still shows what the take was recorded against, and only when `auditioned` is this very take. Then the
// new track is focused (no second step), the playhead stands at the phrase's first bar, the first tab is
// shown and the hint says how to undo. Throws `OpusError`; a refusal changes nothing.
void insertPhrase(desk::Desk3& desk, const PhraseTake3& take, const std::optional<Uuid>& auditioned);

}  // namespace quillmar::phrase
