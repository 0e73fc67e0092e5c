#include "ideas/Candidate3.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "core/Catalogue.h"
#include "core/Files3.h"
#include "core/Lang.h"

namespace quillmar::ideas {

namespace {

using document::Tone3;

bool within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

bool playable(const Tone3& note, std::int64_t instrument) {
    const auto& low = quillmar::low();
    const auto& high = quillmar::high();
    if (instrument < 0 || static_cast<std::size_t>(instrument) >= low.size()) return false;
    const auto i = static_cast<std::size_t>(instrument);
    return note.pitch >= low[i] && note.pitch <= high[i];
}

bool styled(const Tone3& note) {
    return std::find(Tone3::styles.begin(), Tone3::styles.end(), note.style) != Tone3::styles.end();
}

}  // namespace

std::string Candidate3::message(bool english) {
    return english ? "Stale, conflicting or out-of-scope edit." : "提案已过期、冲突或超出授权范围。";
}

json::Value Candidate3::Change::toJson() const {
    json::Value o = json::Value::object(3);
    o.set("trackId", trackId.text());
    if (before) o.set("before", before->toJson());
    if (after) o.set("after", after->toJson());
    return o;
}

Candidate3::Candidate3(const document::Opus& project, const Selection3& selection_, const NoteProposal3& proposal_,
                       std::string name_)
    : name(std::move(name_)), score(project), selection(selection_) {
    const std::string refusal = message(Lang::english());
    auto refuse = [&refusal]() -> OpusError { return OpusError(refusal); };

    if (proposal_.v != 1 || proposal_.base != selection.base || proposal_.edits.empty() ||
        proposal_.edits.size() > NoteProposal3::mostEdits)
        throw refuse();

    std::map<Uuid, std::set<Uuid>> edited;
    for (const NoteProposal3::Edit& edit : proposal_.edits) {
        if (!selection.tracks.contains(edit.trackId)) throw refuse();
        if (!edited[edit.trackId].insert(edit.id).second) throw refuse();
        auto& parts = score.parts.edit();
        const auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.id == edit.trackId; });
        if (part == parts.end()) throw refuse();

        const auto& current = *part->notes;
        const auto found = std::find_if(current.begin(), current.end(), [&](const Tone3& t) { return t.id == edit.id; });
        std::optional<Tone3> before;
        if (found != current.end()) {
            before = *found;
            if (!selection.complete(*before)) throw refuse();
        }
        const auto position = found - current.begin();
        if (!before && !edit.note) throw refuse();
        if (before && edit.note && *before == *edit.note) throw refuse();

        if (!edit.note) {
            if (edit.op != "erase" || !before) throw refuse();
            auto& notes = part->notes.edit();
            notes.erase(notes.begin() + position);
        } else {
            const Tone3& note = *edit.note;
            if (edit.op != "note" || note.id != edit.id || !selection.complete(note)) throw refuse();
            if (note.velocity < 1 || note.velocity > 127 || !playable(note, part->instrument)) throw refuse();
            if (!within(note.lag, 0, 0.3) || !within(note.bend, -24, 24) || !styled(note)) throw refuse();
            auto& notes = part->notes.edit();
            if (before) notes[static_cast<std::size_t>(position)] = note;
            else notes.push_back(note);
        }
        changes.push_back(Change{edit.trackId, before, edit.note});
    }

    for (const auto& [trackId, ids] : edited) {
        const auto& parts = *score.parts;
        const auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.id == trackId; });
        std::set<std::pair<std::int64_t, double>> taken;
        for (const Tone3& t : *part->notes)
            if (!ids.contains(t.id)) taken.emplace(t.pitch, t.start);
        for (const Tone3& t : *part->notes)
            if (ids.contains(t.id) && !taken.emplace(t.pitch, t.start).second) throw refuse();
    }

    try {
        (void)score.checked();
    } catch (const std::exception&) {
        throw refuse();
    }

    proposal = NoteProposal3{1, proposal_.base, proposal_.edits};
    id = Files3::hash(json::write(proposal.toJson()));
}

json::Value Candidate3::summary() const {
    json::Value list = json::Value::array(changes.size());
    for (const Change& c : changes) list.push(c.toJson());
    json::Value o = json::Value::object(2);
    o.set("proposalId", id);
    o.set("changes", std::move(list));
    return o;
}

Candidate3 Candidate3::merged(const Candidate3& other, const document::Opus& project) const {
    if (!(selection == other.selection)) throw Failure::invalid();
    NoteProposal3 joint{1, selection.base, proposal.edits};
    joint.edits.insert(joint.edits.end(), other.proposal.edits.begin(), other.proposal.edits.end());
    return Candidate3(project, selection, joint, "A + B");
}

}  // namespace quillmar::ideas
