/*
 * Plans note edits for a phrase by fixed rules and hands them to the candidate constructor, which
 * replays and checks them. Planning first finds the selected parts that have complete notes in the
 * phrase, then picks either one lead part or all of them, depending on the idea. A helper for each
 * kind of change appends to one shared edit list and leaves out edits that would change nothing,
 * because the constructor refuses those. An empty list ends in a message of the planner's own.
 */
#include "ideas/Idea3.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Lang.h"

namespace quillmar::ideas {

namespace {

using document::Opus;
using document::Part3;
using document::Tone3;
using Edit = NoteProposal3::Edit;

// Clearance in beats kept on both sides of a sounding note when gaps are measured.
constexpr double margin = 0.125;
// The shortest gap, in beats and after the margins are taken off, that may receive a note.
constexpr double shortestGap = 0.25;

// Takes the message function rather than its text, so the language is read at the moment of
// refusal.
[[noreturn]] void refuse(std::string (*message)(bool)) { throw OpusError(message(Lang::english())); }

std::vector<Tone3> completeNotes(const Part3& part, const Selection3& selection) {
    std::vector<Tone3> notes;
    for (const Tone3& t : *part.notes)
        if (selection.complete(t)) notes.push_back(t);
    return notes;
}

bool overlaps(const Tone3& t, const Selection3& selection) {
    // Strict on both sides: a note that ends exactly where the phrase starts, or starts exactly
    // where it ends, does not overlap.
    return t.start < selection.end && t.start + t.duration > selection.start;
}

void sortByStart(std::vector<Tone3>& notes) {
    // Stable, so notes of a chord keep their stored order and the same phrase gives the same edits
    // each time.
    std::stable_sort(notes.begin(), notes.end(), [](const Tone3& a, const Tone3& b) { return a.start < b.start; });
}

// The op names and the matching id are what the candidate constructor insists on: "note" carries a
// note, "erase" carries none.
Edit write(const Uuid& track, const Tone3& note) { return {"note", track, note.id, note}; }
Edit erase(const Uuid& track, const Tone3& note) { return {"erase", track, note.id, std::nullopt}; }

std::int64_t scaled(double factor, std::int64_t velocity) {
    // The clamp keeps the result in the range the candidate check accepts: 1.3 times 100 gives
    // 127, not 130.
    return std::clamp<std::int64_t>(std::llround(factor * static_cast<double>(velocity)), 1, 127);
}

// Erases every second distinct start but never the first or the last. Starts 0, 1, 2, 3, 4 lose 1
// and 3; starts 0, 1, 2, 3 lose only 1; two starts lose nothing. A chord counts as one start and
// goes as a whole. The notes must be sorted, since only neighbouring starts are compared.
void thin(const Uuid& track, const std::vector<Tone3>& notes, std::vector<Edit>& edits) {
    std::vector<double> starts;
    for (const Tone3& t : notes)
        if (starts.empty() || starts.back() != t.start) starts.push_back(t.start);
    std::vector<double> taken;
    for (std::size_t i = 1; i + 1 < starts.size(); i += 2) taken.push_back(starts[i]);
    for (const Tone3& t : notes)
        if (std::find(taken.begin(), taken.end(), t.start) != taken.end()) edits.push_back(erase(track, t));
}

void velocities(const Uuid& track, const std::vector<Tone3>& notes, const Selection3& selection, bool growing,
                std::vector<Edit>& edits) {
    for (const Tone3& t : notes) {
        // The growing factor is 0.75 at the phrase's start, 1.025 halfway and nears 1.3 at its
        // end, so a velocity of 80 becomes 60 at the start and 82 in the middle.
        const double factor =
            growing ? 0.75 + 0.55 * (t.start - selection.start) / (selection.end - selection.start) : 0.75;
        Tone3 changed = t;
        changed.velocity = scaled(factor, t.velocity);
        // Rounding and clamping can give the old value back, as for velocity 1, and such an edit
        // would be refused.
        if (changed.velocity != t.velocity) edits.push_back(write(track, changed));
    }
}

struct Gap {
    double from, to;
};

const Part3* referenceVoice(const Opus& project, const Selection3& selection, const Part3& lead) {
    // This first choice may be a selected part and may have no notes in the phrase; the caller
    // then reports a rest instead of trying another voice. The second choice must lie outside the
    // selection and have a complete note in it.
    for (const Part3& p : *project.parts)
        if (p.id != lead.id && !p.mute && p.instrument == 93) return &p;
    for (const Part3& p : *project.parts)
        if (!selection.tracks.contains(p.id) && !p.mute && !completeNotes(p, selection).empty()) return &p;
    return nullptr;
}

// The note placed at the gap's start, as long as the gap and its own length allow and short enough that
// it still ends, lag included, by the phrase's end; none when no length is left.
std::optional<Tone3> placed(const Tone3& note, const Gap& gap, const Selection3& selection) {
    Tone3 moved = note;
    moved.start = gap.from;
    moved.duration = std::min(gap.to - gap.from, note.duration);
    if (selection.complete(moved)) return moved;
    // The lag is in seconds and the lengths are in beats, so the latest release goes through the
    // clock. At half a second per beat, a phrase ending at beat 4 and a lag of 0.25 s give a
    // release at beat 3.5, so a note placed at beat 3 may last 0.5.
    const double release = selection.clock.beat(selection.clock.seconds(selection.end) - note.lag);
    moved.duration = std::min({release - gap.from, gap.to - gap.from, note.duration});
    if (!(moved.duration > 0) || !selection.complete(moved)) return std::nullopt;
    return moved;
}

void answer(const Opus& project, const Selection3& selection, const Part3& lead, const std::vector<Tone3>& notes,
            std::vector<Edit>& edits) {
    const Part3* reference = referenceVoice(project, selection, lead);
    if (!reference) refuse(Idea3::noVoiceMessage);

    std::vector<Tone3> obstacles;
    for (const Tone3& t : *reference->notes)
        if (overlaps(t, selection)) obstacles.push_back(t);
    // Tested before the lead's own notes are added, so that those cannot hide a resting reference
    // voice.
    if (obstacles.empty()) refuse(Idea3::restsMessage);
    for (const Tone3& t : *lead.notes)
        if (overlaps(t, selection) && !selection.complete(t)) obstacles.push_back(t);
    sortByStart(obstacles);

    // Sweeps the sorted obstacles and keeps what lies between them. In a phrase from 0 to 4 with
    // one obstacle from 1 to 2, the gaps are 0 to 0.875 and 2.125 to 4.
    std::vector<Gap> gaps;
    double cursor = selection.start;
    for (const Tone3& o : obstacles) {
        const double to = std::min(o.start - margin, selection.end);
        if (to - cursor >= shortestGap) gaps.push_back({cursor, to});
        // The maximum matters when a long note outlasts later, shorter ones: the cursor must not
        // move back into it.
        cursor = std::max(cursor, o.start + o.duration + margin);
    }
    if (cursor + shortestGap <= selection.end) gaps.push_back({cursor, selection.end});
    if (gaps.empty()) refuse(Idea3::noGapMessage);

    const auto n = static_cast<std::ptrdiff_t>(notes.size());
    const auto g = static_cast<std::ptrdiff_t>(gaps.size());
    // The first m notes take the first m gaps, the last note takes the last gap, and the rest are
    // erased. Five notes and three gaps give m = 2: notes 0 and 1 go to gaps 0 and 1, note 4 to
    // gap 2, and notes 2 and 3 go. Chord notes count one by one, so a chord is spread out or
    // thinned.
    const std::ptrdiff_t m = std::min(n, g) - 1;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
        const Tone3& note = notes[static_cast<std::size_t>(i)];
        std::optional<std::size_t> gap;
        if (i < m) gap = static_cast<std::size_t>(i);
        else if (i == n - 1) gap = static_cast<std::size_t>(g - 1);
        const auto moved = gap ? placed(note, gaps[*gap], selection) : std::nullopt;
        if (!moved) edits.push_back(erase(lead.id, note));
        else if (!(*moved == note)) edits.push_back(write(lead.id, *moved));
    }
}

}  // namespace

std::string_view Idea3::stored() const noexcept {
    switch (value_) {
        case space: return "space";
        case reply: return "reply";
        case soften: return "soften";
        case swell: return "swell";
    }
    // Reached only by a value outside the enumerators, which a cast can produce.
    return "space";
}

std::optional<Idea3> Idea3::named(std::string_view stored) {
    for (Value v : all)
        if (Idea3(v).stored() == stored) return Idea3(v);
    return std::nullopt;
}

std::string Idea3::title() const {
    switch (value_) {
        case space: return tr2("留白", "More space");
        case reply: return tr2("呼应", "Call and response");
        case soften: return tr2("轻奏", "Softer touch");
        case swell: return tr2("渐强", "Crescendo");
    }
    return {};
}

std::string Idea3::noNotesMessage(bool english) {
    return english ? "There are no complete notes in this selection." : "选区内没有完整的音符。";
}
std::string Idea3::noChangeMessage(bool english) {
    return english ? "This phrase needs no change." : "这条乐句无需调整。";
}
std::string Idea3::noVoiceMessage(bool english) {
    return english ? "A second voice is needed for an answer." : "需要一个对答声部。";
}
std::string Idea3::restsMessage(bool english) {
    return english ? "The reference voice rests here." : "参考声部在选区内休止。";
}
std::string Idea3::noGapMessage(bool english) {
    return english ? "No open space. Keep the original phrase." : "没有合适的空隙，保留原句。";
}

Candidate3 Idea3::plan(const Opus& project, const Selection3& selection) const {
    std::vector<const Part3*> active;
    for (const Part3& p : *project.parts)
        if (selection.tracks.contains(p.id) && !completeNotes(p, selection).empty()) active.push_back(&p);
    if (active.empty()) refuse(noNotesMessage);

    // The first active part in project order leads unless an active part has the instrument wanted
    // below.
    const Part3* lead = active.front();
    if (value_ == space || value_ == reply) {
        const std::int64_t wanted = value_ == space ? 7 : 8;
        const auto found =
            std::find_if(active.begin(), active.end(), [&](const Part3* p) { return p->instrument == wanted; });
        if (found != active.end()) lead = *found;
    }
    std::vector<const Part3*> worked = value_ == soften || value_ == swell ? active : std::vector<const Part3*>{lead};

    std::vector<Edit> edits;
    for (const Part3* part : worked) {
        std::vector<Tone3> notes = completeNotes(*part, selection);
        sortByStart(notes);
        switch (value_) {
            case space: thin(part->id, notes, edits); break;
            case reply: answer(project, selection, *part, notes, edits); break;
            case soften: velocities(part->id, notes, selection, false, edits); break;
            case swell: velocities(part->id, notes, selection, true, edits); break;
        }
    }
    // Without this test the constructor would refuse the empty proposal with a more general text.
    if (edits.empty()) refuse(noChangeMessage);
    return Candidate3(project, selection, NoteProposal3{1, selection.base, std::move(edits)}, title());
}

}  // namespace quillmar::ideas
