#pragma once

#include <cstdint>
#include <string>

#include "document/Opus.h"

namespace quillmar::ideas {

// What the arrangement host runs over the notes of a phrase: one call per note, with the note's onset
// index (its start beat's number among the distinct start beats of its track in the phrase, from 0).
class NoteTransform3 {
public:
    virtual ~NoteTransform3() = default;
    // The display name; it names the candidate the transform produces.
    virtual std::string name() const = 0;
    virtual document::Tone3 transform(const document::Tone3& note, std::int64_t onset) const = 0;
};

}  // namespace quillmar::ideas
