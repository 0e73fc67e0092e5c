#pragma once

#include <stop_token>
#include <string>

#include "document/Opus.h"
#include "ideas/Candidate3.h"
#include "ideas/NoteTransform3.h"
#include "ideas/Selection3.h"

namespace quillmar::ideas {

// Runs a note transform (an arrangement plug-in) over the complete notes of a phrase and turns what it
// changed into a checked candidate. It never writes the project.
class ArrangementHost3 {
public:
    static constexpr std::size_t mostChanges = 512;

    // Per selected track, in project order, each complete note in stored order goes through `transform`
    // with its onset index. Throws `Failure::cancelled()` when `stop` is asked before a note, the
    // too-many and no-change messages (interface language of the moment), and the candidate check's.
    static Candidate3 plan(const NoteTransform3& transform, const document::Opus& source, const Selection3& scope,
                           std::stop_token stop = {});

    // "改动超过 512 个音符，请缩短选区。" / "Over 512 changes. Choose a shorter phrase."
    static std::string tooManyMessage(bool english);
    // "插件没有改变选中的音符。" / "This plug-in did not change the selected notes."
    static std::string unchangedMessage(bool english);
};

}  // namespace quillmar::ideas
