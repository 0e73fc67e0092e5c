#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Json.h"
#include "core/Uuid.h"
#include "document/Opus.h"

namespace quillmar::ideas {

// Note edits proposed against one phrase's base token, whoever proposes them. Says nothing of bars or
// time: the selection fixes those, and whether the edits fit the project is the candidate's check.
struct NoteProposal3 {
    struct Edit {
        std::string op;   // "note" writes `note`, "erase" removes the note with `id`
        Uuid trackId;
        Uuid id;
        std::optional<document::Tone3> note;

        // "op", "trackId", "id", and "note" only when there is one; UUIDs in upper case.
        json::Value toJson() const;
        // Throws `Failure` naming the key path for a missing key, a wrong type or a bad UUID.
        static Edit fromJson(const json::In& in);
        friend bool operator==(const Edit&, const Edit&) = default;
    };

    std::int64_t v = 1;
    std::string base;
    std::vector<Edit> edits;

    static constexpr std::size_t mostBytes = 1'048'576;
    static constexpr std::size_t mostEdits = 512;

    json::Value toJson() const;
    static NoteProposal3 fromJson(const json::In& in);

    // The only reader of proposal text from outside: at most 1 MiB, exact key sets at every level, 1 to
    // 512 edits whose "op" is "note" or "erase", then the typed reading, then version 1. Size, shape,
    // key, count, operation and version faults throw `OpusError` with the proposal message; the JSON
    // reader's and the decoder's own errors pass through with their text.
    static NoteProposal3 parse(std::string_view bytes);

    // "提案格式无效或包含未授权字段。" / "Invalid proposal or unexpected field."
    static std::string message(bool english);

    friend bool operator==(const NoteProposal3&, const NoteProposal3&) = default;
};

}  // namespace quillmar::ideas
