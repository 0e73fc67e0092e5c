#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Json.h"
#include "core/Uuid.h"
#include "document/Opus.h"
#include "ideas/NoteProposal3.h"
#include "ideas/Selection3.h"

namespace quillmar::ideas {

// A proposal applied to a copy of the project and found sound, with a before/after pair per edit. Every
// proposal, whatever made it, becomes a candidate only through the checking constructor; `id` is the
// digest of the proposal's sorted-key JSON, so agents can name a proposal across runs.
struct Candidate3 {
    struct Change {
        Uuid trackId;
        std::optional<document::Tone3> before;   // none when the edit added the note
        std::optional<document::Tone3> after;    // none for an erase

        json::Value toJson() const;
        friend bool operator==(const Change&, const Change&) = default;
    };

    std::string id;
    std::string name;
    document::Opus score;
    NoteProposal3 proposal;
    std::vector<Change> changes;
    Selection3 selection;

    // Replays the edits on a copy of `project` against `selection`. Throws `OpusError` in the language read
    // when it starts: the stale-edit message only for a base the project has moved on from, the 512-change
    // message for a proposal too long, otherwise a text naming the edit (counted from 1) and the rule it
    // breaks ("Edit 3: velocity 0 outside 1 to 127."). `project` is not changed.
    Candidate3(const document::Opus& project, const Selection3& selection, const NoteProposal3& proposal,
               std::string name);

    // {"proposalId": id, "changes": [{"trackId", "before"?, "after"?}, …]}.
    json::Value summary() const;

    // This candidate's edits followed by `other`'s over `project`, named "A + B". Throws
    // `Failure::invalid()` when the two were made for different phrases, and the constructor's refusal.
    Candidate3 merged(const Candidate3& other, const document::Opus& project) const;

    // "提案已过期、冲突或超出授权范围。" / "Stale, conflicting or out-of-scope edit.": the project changed.
    static std::string message(bool english);

    friend bool operator==(const Candidate3&, const Candidate3&) = default;
};

}  // namespace quillmar::ideas
