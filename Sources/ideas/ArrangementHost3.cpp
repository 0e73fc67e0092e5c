/*
 * Feeds the complete notes of each selected track to a note transform and collects the results
 * that differ as edits for a candidate. The source is only read, and notes are held as pointers
 * into it while the plan runs. Every refusal is thrown, so a returned candidate was built from 1
 * to 512 edits.
 */
#include "ideas/ArrangementHost3.h"

#include <algorithm>
#include <map>
#include <vector>

#include "core/Cancel.h"
#include "core/Lang.h"

namespace quillmar::ideas {

std::string ArrangementHost3::tooManyMessage(bool english) {
    return english ? "Over 512 changes. Choose a shorter phrase." : "改动超过 512 个音符，请缩短选区。";
}

std::string ArrangementHost3::unchangedMessage(bool english) {
    return english ? "This plug-in did not change the selected notes." : "插件没有改变选中的音符。";
}

Candidate3 ArrangementHost3::plan(const NoteTransform3& transform, const document::Opus& source,
                                  const Selection3& scope, std::stop_token stop) {
    std::vector<NoteProposal3::Edit> edits;
    for (const document::Part3& part : *source.parts) {
        if (!scope.tracks.contains(part.id)) continue;
        std::vector<const document::Tone3*> notes;
        for (const document::Tone3& t : *part.notes)
            if (scope.complete(t)) notes.push_back(&t);
        std::vector<double> starts;
        for (const document::Tone3* t : notes) starts.push_back(t->start);
        std::sort(starts.begin(), starts.end());
        starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
        // Notes that start together share one index: starts 0, 0, 1.5 and 2 give indices 0, 0, 1
        // and 2. Looking up an exact double works because the keys are copies of the very values
        // searched for.
        std::map<double, std::int64_t> onsets;
        for (std::size_t i = 0; i < starts.size(); ++i) onsets.emplace(starts[i], static_cast<std::int64_t>(i));

        for (const document::Tone3* note : notes) {
            checkCancel(stop);
            const auto onset = onsets.find(note->start);
            if (onset == onsets.end()) throw Failure::invalid();
            const document::Tone3 changed = transform.transform(*note, onset->second);
            if (changed == *note) continue;
            // Checked before adding, so 512 edits pass and the 513th changed note throws;
            // unchanged notes don't count.
            if (edits.size() >= mostChanges) throw OpusError(tooManyMessage(Lang::english()));
            edits.push_back({"note", part.id, note->id, changed});
        }
    }
    if (edits.empty()) throw OpusError(unchangedMessage(Lang::english()));
    return Candidate3(source, scope, NoteProposal3{1, scope.base, std::move(edits)}, transform.name());
}

}  // namespace quillmar::ideas
