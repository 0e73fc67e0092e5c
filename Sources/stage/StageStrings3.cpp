/*
 * Keeps the list of string strikes and, by note id, the contact holding each picked note, which
 * wire and brushed look up until release or reset.
 */
#include "stage/StageStrings3.h"

namespace quillmar::stage {

void StageStrings3::reset() {
    strikes_.clear();
    contacts_.clear();
}

void StageStrings3::play(const Note& note, std::optional<StringPick3> pick, bool live, double at) {
    // Must come before the next line, which moves the pick away.
    if (pick) contacts_[note.id] = *pick;
    strikes_.push_back(Strike{note, std::move(pick), live, at});
}

std::optional<std::int64_t> StageStrings3::wire(const Uuid& note) const {
    auto found = contacts_.find(note);
    if (found == contacts_.end()) return std::nullopt;
    return found->second.wire;
}

bool StageStrings3::brushed(const Uuid& note) const {
    auto found = contacts_.find(note);
    return found != contacts_.end() && found->second.brush;
}

void StageStrings3::release(const Uuid& note, bool) { contacts_.erase(note); }

}  // namespace quillmar::stage
