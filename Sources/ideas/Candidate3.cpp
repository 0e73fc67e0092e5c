/*
 * Replays a proposal's edits, in order, on a copy of the project and refuses the whole proposal at
 * the first broken rule. The constructor checks in a fixed order: version, base and size of the
 * proposal, then each edit by itself, then collisions between notes, then the project's own check.
 * Only after all of that does it fill in the proposal and its id, which the summary and the merge
 * read later. A merge goes back through the same constructor, so two candidates that are sound
 * alone can still be refused together.
 */
#include "ideas/Candidate3.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "core/Catalogue.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "ideas/ArrangementHost3.h"

namespace quillmar::ideas {

namespace {

using document::Tone3;

// Both bounds are included; NaN and the infinities fail.
bool within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

bool styled(const Tone3& note) {
    return std::find(Tone3::styles.begin(), Tone3::styles.end(), note.style) != Tone3::styles.end();
}

// A refusal of the proposal as a whole.
OpusError refusal(bool english, std::string_view zh, std::string_view en) {
    return OpusError(std::string(english ? en : zh));
}

// A refusal that names the edit, counted from 1 as the proposal lists them, and the rule it breaks.
OpusError refusal(bool english, std::size_t edit, std::string_view zh, std::string_view en) {
    const std::string n = std::to_string(edit + 1);
    return OpusError(english ? "Edit " + n + ": " + std::string(en) + "."
                             : "第 " + n + " 项改动：" + std::string(zh) + "。");
}

// The pitch rule of the track's instrument, or nothing when the note may sound there.
std::optional<std::pair<std::string, std::string>> pitchRule(const Tone3& note, std::int64_t instrument) {
    // The returned pair holds the Chinese text first and the English second, the order in which
    // the refusal helpers take them.
    const std::string pitch = std::to_string(note.pitch);
    if (note.pitch < 0 || note.pitch > 127)
        return std::pair{"音高 " + pitch + " 超出 0 到 127", "pitch " + pitch + " outside 0 to 127"};
    const auto& low = quillmar::low();
    const auto& high = quillmar::high();
    // The instrument serves as an index into the range tables, so a negative or too large value is
    // turned away before the lookup.
    if (instrument < 0 || static_cast<std::size_t>(instrument) >= low.size())
        return std::pair{std::string("音轨的乐器未知"), std::string("the track's instrument is unknown")};
    const auto i = static_cast<std::size_t>(instrument);
    if (note.pitch >= low[i] && note.pitch <= high[i]) return std::nullopt;
    const std::string range = std::to_string(low[i]) + " to " + std::to_string(high[i]);
    const std::string zhRange = std::to_string(low[i]) + " 到 " + std::to_string(high[i]);
    return std::pair{"音高 " + pitch + " 超出该音轨乐器的 " + zhRange,
                     "pitch " + pitch + " outside " + range + " for the track's instrument"};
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
    const bool english = Lang::english();

    if (proposal_.v != 1) {
        const std::string v = std::to_string(proposal_.v);
        throw refusal(english, "不支持的提案版本 " + v + "。", "Unsupported proposal version " + v + ".");
    }
    // Comes before any edit is replayed, because the edits' note ids and positions were chosen
    // against the base they name.
    if (proposal_.base != selection.base) throw OpusError(message(english));
    if (proposal_.edits.empty()) throw refusal(english, "提案不含任何改动。", "The proposal holds no edit.");
    if (proposal_.edits.size() > NoteProposal3::mostEdits) throw OpusError(ArrangementHost3::tooManyMessage(english));

    std::map<Uuid, std::map<Uuid, std::size_t>> edited;  // track → note → the edit that made it
    for (std::size_t at = 0; at < proposal_.edits.size(); ++at) {
        const NoteProposal3::Edit& edit = proposal_.edits[at];
        auto refuse = [&](std::string_view zh, std::string_view en) { return refusal(english, at, zh, en); };
        if (!selection.tracks.contains(edit.trackId)) throw refuse("音轨不在选区内", "track outside the phrase");
        // The emplace fails for a note that already has an edit. Each note therefore has at most
        // one, and the index stored here leads to its only Change.
        if (!edited[edit.trackId].emplace(edit.id, at).second)
            throw refuse("同一音符改动了两次", "the same note edited twice");
        auto& parts = score.parts.edit();
        // The selection naming a track does not prove that this project still holds it, so the
        // lookup can fail.
        const auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.id == edit.trackId; });
        if (part == parts.end()) throw refuse("未知音轨", "unknown track");

        const auto& current = *part->notes;
        const auto found = std::find_if(current.begin(), current.end(), [&](const Tone3& t) { return t.id == edit.id; });
        std::optional<Tone3> before;
        if (found != current.end()) {
            before = *found;
            // An existing note must lie in the phrase before the edit, and its replacement is
            // tested the same way below, so an edit can neither pull a note in from outside nor
            // push one out.
            if (!selection.complete(*before)) throw refuse("音符不在选区内", "note outside the phrase");
        }
        // Kept as an index, so that the change below does not rely on edit() handing back the
        // storage this iterator points into.
        const auto position = found - current.begin();
        if (!before && !edit.note) throw refuse("未知音符", "unknown note");
        // A replacement equal to the stored note is an error, not a no-op, so planners must leave
        // unchanged notes out of their edits.
        if (before && edit.note && *before == *edit.note) throw refuse("改动没有改变音符", "the edit changes nothing");

        if (!edit.note) {
            if (edit.op != "erase") throw refuse("不带音符的改动只能是删除", "an edit without a note must be an erase");
            auto& notes = part->notes.edit();
            notes.erase(notes.begin() + position);
        } else {
            const Tone3& note = *edit.note;
            if (edit.op != "note") throw refuse("只有 note 改动可以带音符", "only a note edit carries a note");
            if (note.id != edit.id) throw refuse("音符的 id 与改动的 id 不同", "the note's id differs from the edit's");
            // Written as a negation so that a NaN length is refused too.
            if (!(note.duration > 0)) throw refuse("时值必须大于 0", "length must be above 0");
            if (!selection.complete(note)) throw refuse("音符超出选区", "note outside the phrase");
            if (note.velocity < 1 || note.velocity > 127) {
                const std::string v = std::to_string(note.velocity);
                throw refuse("力度 " + v + " 超出 1 到 127", "velocity " + v + " outside 1 to 127");
            }
            if (const auto rule = pitchRule(note, part->instrument)) throw refuse(rule->first, rule->second);
            if (!within(note.lag, 0, 0.3)) throw refuse("延迟超出 0 到 0.3 秒", "lag outside 0 to 0.3 seconds");
            if (!within(note.bend, -24, 24)) throw refuse("弯音超出 -24 到 24", "bend outside -24 to 24");
            if (!styled(note)) throw refuse("未知演奏法“" + note.style + "”", "unknown style \"" + note.style + "\"");
            auto& notes = part->notes.edit();
            if (before) notes[static_cast<std::size_t>(position)] = note;
            else notes.push_back(note);
        }
        // Each accepted edit adds exactly one Change and a refused one throws first, so
        // changes[at] always belongs to edits[at]. The collision check below depends on that.
        changes.push_back(Change{edit.trackId, before, edit.note});
    }

    // Only a note that comes to a pitch and start it did not have can land on another: one whose edit
    // keeps both (its loudness or length changed) stays beside whatever shared them before, a twin of
    // the same pitch and start among them.
    for (const auto& [trackId, ids] : edited) {
        const auto& parts = *score.parts;
        // The result needs no test for end: a track gets this far only if the replay above found
        // its part.
        const auto part = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.id == trackId; });
        std::set<Uuid> moved;
        for (const auto& [noteId, at] : ids) {
            const Change& change = changes[at];
            if (change.after && (!change.before || change.before->pitch != change.after->pitch ||
                                 change.before->start != change.after->start))
                moved.insert(noteId);
        }
        // Notes that stayed put claim their places first, with twins among them tolerated, and
        // then each moved note must find a free one. Two notes at start 0 that swap pitches 60 and
        // 64 both count as moved, so neither old place is claimed and the swap passes. Moving only
        // the 60 to 64 is refused.
        std::set<std::pair<std::int64_t, double>> taken;
        for (const Tone3& t : *part->notes)
            if (!moved.contains(t.id)) taken.emplace(t.pitch, t.start);
        for (const Tone3& t : *part->notes)
            if (moved.contains(t.id) && !taken.emplace(t.pitch, t.start).second)
                throw refusal(english, ids.at(t.id), "与另一音符的音高和起点重合",
                              "lands on the pitch and start of another note");
    }

    // Each edit can pass by itself and still leave a project that breaks a wider rule, so the
    // finished copy is checked as a whole.
    try {
        (void)score.checked();
    } catch (const std::exception&) {
        // The project's own words are not the proposal's; say only that the result is not a project.
        throw refusal(english, "改动后的工程未通过工程检查。", "The edited project does not pass the project's check.");
    }

    proposal = NoteProposal3{1, proposal_.base, proposal_.edits};
    // The hash covers version, base and edits but not the name, so the same edits under two names
    // share one id.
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
    // A note that both candidates edit appears twice in the joint list, and the constructor
    // refuses it. The project passed in must be the one both were planned on, since the edits are
    // replayed from its state.
    NoteProposal3 joint{1, selection.base, proposal.edits};
    joint.edits.insert(joint.edits.end(), other.proposal.edits.begin(), other.proposal.edits.end());
    return Candidate3(project, selection, joint, "A + B");
}

}  // namespace quillmar::ideas
