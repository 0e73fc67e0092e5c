/*
 * Builds a four-bar practice piece, judges a learner's desk against it, and reads and writes the
 * list of finished lessons. An attempt keeps the piece as its baseline; desk() sets up a desk over
 * it, and placement() and achieved() compare that desk's current score with the baseline by
 * identifier and value. Assessment calls them after a change and remembers what one look at the
 * desk can't show: a score already heard, a choice made, a lesson already earned. The identifiers
 * made with the piece tie all this together, so a desk of another attempt never passes.
 */
#include "learning/LessonAttempt3.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <vector>

#include "core/Failure.h"
#include "core/GuitarRig.h"
#include "core/Lang.h"
#include "desk/Desk3.h"
#include "document/BeatClock3.h"
#include "ideas/ArrangementHost3.h"
#include "ideas/ArrangementPlugin3.h"
#include "ideas/Candidate3.h"
#include "ideas/Selection3.h"

namespace quillmar::learning {

using document::Bar3;
using document::Opus;
using document::Part3;
using document::Tone3;

namespace {

// Each call makes a fresh identifier, which is how placement() later tells an added note from an
// original one, even when both have the same pitch and start.
Tone3 note(std::int64_t pitch, double start, double duration, std::int64_t velocity) {
    Tone3 tone;
    tone.id = Uuid::make();
    tone.pitch = pitch;
    tone.start = start;
    tone.duration = duration;
    tone.velocity = velocity;
    return tone;
}

Opus piece() {
    Opus opus;
    opus.title = tr2("练习 · 四小节", "Four-bar practice");

    std::vector<Bar3> bars;
    for (std::string_view label : {"C", "Am", "F", "G"}) {
        Bar3 bar;
        // The tempo lesson passes when both of the first bar's values fall below 100, so that test
        // in achieved() must change along with these numbers.
        bar.bpm = 100;
        bar.endBPM = 100;
        bar.label = std::string(label);
        bars.push_back(bar);
    }
    opus.bars.set(std::move(bars));

    // Slot 2 is the rest the place lesson asks to fill.
    constexpr std::array<std::int64_t, 16> melody{60, 64, 0, 67, 69, 67, 64, 60, 65, 69, 67, 65, 62, 67, 71, 72};
    std::vector<Tone3> tune;
    // The index is the start beat, so 16 slots fill four bars of four beats. The first beat of a
    // bar is louder: slot 4 gets 86, slot 5 gets 70.
    for (std::size_t i = 0; i < melody.size(); ++i)
        if (melody[i] != 0) tune.push_back(note(melody[i], static_cast<double>(i), 0.8, i % 4 == 0 ? 86 : 70));

    constexpr std::array<std::int64_t, 8> bass{48, 55, 57, 52, 53, 60, 55, 50};
    std::vector<Tone3> line;
    // One note every two beats: index 7 starts at beat 14 and ends at 15.6, inside the fourth bar.
    for (std::size_t i = 0; i < bass.size(); ++i) line.push_back(note(bass[i], static_cast<double>(2 * i), 1.6, 75));

    Part3 piano;
    piano.id = Uuid::make();
    piano.name = tr2("钢琴", "Piano");
    piano.instrument = 0;
    piano.notes.set(std::move(tune));
    piano.volume = 0.83;

    Part3 guitar;
    guitar.id = Uuid::make();
    guitar.name = tr2("吉他", "Guitar");
    guitar.instrument = 1;
    guitar.notes.set(std::move(line));
    guitar.volume = 0.7;
    guitar.rig = GuitarRig::nylon();

    // The order is relied on elsewhere: achieved() and desk() take index 0 as the piano and index
    // 1 as the guitar, and placement() looks for new notes in index 0 only.
    opus.parts.set(std::vector<Part3>{std::move(piano), std::move(guitar)});
    return opus;
}

bool hasNotesAfterTwo(const Opus& project) {
    const auto& parts = *project.parts;
    // Capping the offset at the part count keeps the start iterator within the list when there are
    // fewer than two parts; the range is then empty and the answer false.
    return std::any_of(parts.begin() + std::min<std::ptrdiff_t>(2, std::ssize(parts)), parts.end(),
                       [](const Part3& part) { return !part.notes->empty(); });
}

bool automated(const Part3& part) {
    const auto curve = part.curves->find("volume");
    if (curve == part.curves->end() || curve->second.empty()) return false;
    const auto& first = curve->second.front();
    // A real change over time needs a knot that differs from the first in both beat and value.
    // Knots (0, 0.8) and (4, 0.8) are flat and fail; (0, 0.8) and (4, 0.5) pass.
    return std::any_of(curve->second.begin(), curve->second.end(), [&](const document::Knot3& knot) {
        return knot.beat != first.beat && knot.value != first.value;
    });
}

// Pedals are paired by identifier, so reordering, adding or removing one doesn't count; only
// changed values on a pedal present in both rigs do.
bool pedalMoved(const GuitarRig& before, const GuitarRig& now) {
    return std::any_of(before.pedals.begin(), before.pedals.end(), [&](const Pedal& pedal) {
        return std::any_of(now.pedals.begin(), now.pedals.end(),
                           [&](const Pedal& p) { return p.id == pedal.id && p.values != pedal.values; });
    });
}

}  // namespace

LessonAttempt3::LessonAttempt3(Lesson3 lesson) : lesson_(lesson), baseline_(piece()) {}

// Measured on the baseline's bars, not the desk's, so a learner's tempo or bar edits can't shift
// the point that counts as one bar heard.
double LessonAttempt3::secondBar() const { return document::BeatClock3(baseline_.bars).beats().at(1); }

std::shared_ptr<desk::Desk3> LessonAttempt3::desk(const std::string& device, desk::DeskServices3 services) const {
    auto made = desk::Desk3::exercise(baseline_, std::move(services));
    made->setDevice(device);
    const auto& parts = *baseline_.parts;
    switch (lesson_) {
    case Lesson3::undo: {
        // The undo lesson starts with an extra note put in through apply(), so there is an edit to
        // take back. achieved() then wants the baseline again with a redo step waiting.
        Part3 part = made->session().current().score.parts->at(static_cast<std::size_t>(made->index()));
        part.notes.edit().push_back(note(61, 2, 0.5, 88));
        made->apply(part);
        break;
    }
    case Lesson3::mix:
    case Lesson3::pan:
    case Lesson3::pedals:
    // These four lessons are judged on the guitar's volume, pan, pedals or rig cues, so the desk
    // opens with that part in focus.
    case Lesson3::compare: made->setFocus(parts.at(1).id); break;
    default: break;
    }
    return made;
}

LessonAttempt3::Placement LessonAttempt3::placement(const Opus& project) const {
    const auto& before = *baseline_.parts;
    const auto& now = *project.parts;
    // Another piece, or one with parts missing, gives waiting and so no feedback text, rather than
    // a complaint about changed notes.
    if (project.id != baseline_.id || now.size() < before.size()) return Placement::waiting;

    for (std::size_t k = 0; k < before.size(); ++k) {
        if (before[k].id != now[k].id) return Placement::originalChanged;
        const auto& kept = *now[k].notes;
        // Each original must still have an equal note in the same part. Its place in the list is
        // free and extra notes are allowed, but moving or editing an original ends the check here.
        for (const Tone3& original : *before[k].notes)
            if (std::find(kept.begin(), kept.end(), original) == kept.end()) return Placement::originalChanged;
    }

    if (before.empty()) return Placement::waiting;
    std::unordered_set<Uuid> known;
    for (const Tone3& original : *before[0].notes) known.insert(original.id);

    Placement result = Placement::waiting;
    for (const Tone3& added : *now[0].notes) {
        if (known.contains(added.id)) continue;
        const double s = added.start;
        // Beats count from 0, so beat 3 of bar 1 is the range from 2 up to, but not including, 3;
        // a start of 2.5 counts too. Returning at once lets one right note win over any wrong
        // ones. Pitch isn't judged.
        if (s >= 2 && s < 3) return Placement::filled;
        // The right bar outranks the wrong one whatever the note order: added notes at 6 and 1
        // give wrongBeat, because wrongBar is set only while the result is still waiting.
        if (s < 4)
            result = Placement::wrongBeat;
        else if (result == Placement::waiting)
            result = Placement::wrongBar;
    }
    return result;
}

void LessonAttempt3::addAnswer(int pitch, desk::Desk3& desk) const {
    if (lesson_ != Lesson3::place) return;
    const auto& current = desk.session().current();
    if (current.score.id != baseline_.id) return;
    if (baseline_.parts->empty() || current.focus != baseline_.parts->front().id) return;
    if (pitch != 60 && pitch != 62) return;
    const Placement now = placement(current.score);
    // Once the slot is filled or an original has changed, a press does nothing, so repeated
    // presses can't stack answers.
    if (now != Placement::waiting && now != Placement::wrongBar && now != Placement::wrongBeat) return;
    const auto& parts = *current.score.parts;
    const auto focused = std::find_if(parts.begin(), parts.end(), [&](const Part3& p) { return p.id == current.focus; });
    if (focused == parts.end()) return;
    Part3 part = *focused;
    // Start 2 lies in the range placement() accepts, and 0.8 and 70 match the tune's unaccented
    // notes.
    part.notes.edit().push_back(note(pitch, 2, 0.8, 70));
    desk.apply(part);
}

bool LessonAttempt3::achieved(const desk::Desk3& desk) const {
    const Opus& p = desk.session().current().score;
    const Opus& b = baseline_;
    // These checks come first because the code below reads parts 0 and 1 and the first bar
    // directly.
    if (p.id != b.id || p.parts->size() < 2 || b.parts->size() < 2 || p.bars->empty()) return false;
    const Part3& p0 = p.parts->at(0);
    const Part3& p1 = p.parts->at(1);
    const Part3& b0 = b.parts->at(0);
    const Part3& b1 = b.parts->at(1);
    // Both original parts must keep their positions; swapping them fails every lesson, as the
    // tests below go by index.
    if (p0.id != b0.id || p1.id != b1.id) return false;

    switch (lesson_) {
    // True only for as long as playback runs past the first bar, so Assessment::update() has to
    // hold on to a pass.
    case Lesson3::listen: return desk.playing() && desk.cursor() >= secondBar();
    case Lesson3::select: return p1.solo && !p1.mute && !p0.solo;
    case Lesson3::tone: return p0.piano != b0.piano;
    case Lesson3::tempo: return p.bars->front().bpm < 100 && p.bars->front().endBPM < 100;
    // An unchanged piece isn't enough: the waiting redo step shows that the learner got back to it
    // by undoing.
    case Lesson3::undo: return p == b && desk.session().redoAction().has_value();
    case Lesson3::place: return placement(p) == Placement::filled;
    // Here and in the strudel lesson new notes must sit in a part after the first two;
    // strudelOriginal decides which of the two lessons they count for.
    case Lesson3::record: return !p.strudelOriginal && hasNotesAfterTwo(p);
    case Lesson3::mix: return p1.volume < b1.volume;
    case Lesson3::pan: return p1.pan > 0 && p0.pan == 0;
    case Lesson3::reverb: return p0.sendA != b0.sendA;
    case Lesson3::automation: return automated(p0);
    case Lesson3::master: return p.master.gainDB < b.master.gainDB;
    case Lesson3::pedals: return pedalMoved(b1.rig, p1.rig);
    case Lesson3::compare: return !p1.rigCues->empty() && p0 == b0;
    case Lesson3::strudel: return p.strudelOriginal.has_value() && hasNotesAfterTwo(p);
    case Lesson3::plugins:
        // A variation that cannot be made is simply not reached.
        try {
            return p == variation(desk.session().scoreRevision());
        } catch (const std::exception&) {
            return false;
        }
    }
    return false;
}

ideas::Selection3 LessonAttempt3::scope(const Uuid& revision) const {
    // Assessment::choose() compares a candidate's selection with this one, so whoever prepares a
    // candidate must use the same bars, part and revision.
    return ideas::Selection3(baseline_, revision.text(), 0, 4, {baseline_.parts->at(0).id});
}

Opus LessonAttempt3::variation(const Uuid& revision) const {
    const auto plugin = ideas::ArrangementPlugin3::example();
    return ideas::ArrangementHost3::plan(plugin, baseline_, scope(revision)).score;
}

// passed follows the latest result while earned stays on. Results of true, false, true therefore
// return true, false, false, and the lesson is reported once.
bool LessonAttempt3::Assessment::finish(bool achieved) {
    passed = achieved;
    if (!achieved || earned) return false;
    earned = true;
    return true;
}

bool LessonAttempt3::Assessment::update(const LessonAttempt3& attempt, const desk::Desk3& desk) {
    const auto& session = desk.session();
    const Opus& current = session.current().score;
    switch (attempt.lesson()) {
    // The old pass is kept, because achieved() turns false as soon as playback stops.
    case Lesson3::listen: return finish(passed || attempt.achieved(desk));
    case Lesson3::select:
    case Lesson3::tone:
        if (!attempt.achieved(desk)) {
            passed = false;
            return false;
        }
        // The whole score is stored, not just a flag, so a later edit no longer equals it and the
        // learner must listen again; going back to the heard score passes without replaying.
        if (desk.playing() && desk.cursor() >= attempt.secondBar()) heard = current;
        return finish(heard.has_value() && *heard == current);
    case Lesson3::place:
        placement = attempt.placement(current);
        return finish(placement == Placement::filled);
    case Lesson3::plugins:
        // Keeping the original is tied to the revision it was chosen at, so any later edit drops
        // that choice.
        if (originalRevision && *originalRevision != session.scoreRevision()) originalRevision.reset();
        if (originalRevision && current == attempt.baseline()) return finish(true);
        // Keeping the variation is tied to the score itself: undoing it clears passed, and redoing
        // it sets passed again.
        return finish(chosenVariation.has_value() && *chosenVariation == current);
    default: return finish(attempt.achieved(desk));
    }
}

std::string LessonAttempt3::Assessment::refusal(bool english) {
    return english ? "Prepare the variation again and listen in full before choosing."
                   : "请用当前练习曲重新生成变奏，完整试听后再选择。";
}

bool LessonAttempt3::Assessment::choose(Choice choice, const LessonAttempt3& attempt, desk::Desk3& desk,
                                        const ideas::Candidate3& candidate,
                                        const std::optional<std::string>& auditioned) {
    const bool english = Lang::english();
    const auto refuse = [&] { throw OpusError(refusal(english)); };
    if (attempt.lesson() != Lesson3::plugins) refuse();
    if (!(desk.session().current().score == attempt.baseline())) refuse();
    if (!auditioned || *auditioned != candidate.id) refuse();
    const Uuid revision = desk.session().scoreRevision();
    // The selection carries the revision it was made for, so a candidate prepared before a later
    // edit is refused even if the notes are back to the baseline.
    if (!(candidate.selection == attempt.scope(revision))) refuse();
    if (!(candidate.score == attempt.variation(revision))) refuse();

    // Worked on a copy, so a failure leaves this assessment untouched.
    Assessment next = *this;
    switch (choice) {
    case Choice::variation:
        desk.adopt(candidate, *auditioned);
        // The desk's score is checked after adopt(), so a refusal that shows only in the desk's
        // error still becomes an exception here.
        if (!(desk.session().current().score == candidate.score)) throw OpusError(desk.error());
        next.chosenVariation = candidate.score;
        break;
    case Choice::original: next.originalRevision = revision; break;
    }
    // Runs after the choice is stored in the copy, since update() judges this lesson from those
    // two fields.
    const bool earnedNow = next.update(attempt, desk);
    *this = std::move(next);
    return earnedNow;
}

std::optional<std::string> feedback(LessonAttempt3::Placement placement) {
    using P = LessonAttempt3::Placement;
    switch (placement) {
    case P::originalChanged: return tr2("原来的音变了。先撤销，或点「重来」。", "An original note changed. Try Undo or Restart.");
    case P::wrongBar: return tr2("小节不对。试试第 1 小节第 3 拍。", "Try a different bar. Aim for beat 3 of bar 1.");
    case P::wrongBeat: return tr2("小节对了。让新音从第 3 拍开始。", "Right bar. Start your note on beat 3.");
    case P::waiting:
    case P::filled: break;
    }
    return std::nullopt;
}

LearningProgress3::LearningProgress3(std::string_view storage) {
    // The pieces seen point into `storage`, so a long list of a newer build's names is read in one pass.
    const auto pieces = std::size_t(std::count(storage.begin(), storage.end(), ',')) + 1;
    std::unordered_set<std::string_view> seen;
    seen.reserve(pieces);
    // Without the comparison the unsigned subtraction would wrap for short lists: 3 pieces minus
    // 16 lessons would ask for a huge reserve.
    unknown.reserve(pieces > allLessons.size() ? pieces - allLessons.size() : 0);
    std::size_t from = 0;
    // For "listen,foo" the pieces start at 0 and 7, then from becomes 11, past the size of 10, and
    // the loop ends. An empty text gives one empty piece, which is dropped.
    while (from <= storage.size()) {
        const std::size_t comma = std::min(storage.find(',', from), storage.size());
        const std::string_view piece = storage.substr(from, comma - from);
        if (const auto lesson = lessonNamed(piece)) {
            completed.insert(*lesson);
        } else if (!piece.empty() && seen.insert(piece).second) {
            unknown.emplace_back(piece);
        }
        from = comma + 1;
    }
}

std::string LearningProgress3::storage() const {
    std::string text;
    // Walking the catalogue fixes the order whatever was read: "mix,foo,listen" is written back as
    // "listen,mix,foo".
    for (Lesson3 lesson : allLessons) {
        if (!completed.contains(lesson)) continue;
        if (!text.empty()) text += ',';
        text += rawValue(lesson);
    }
    for (const std::string& piece : unknown) {
        if (!text.empty()) text += ',';
        text += piece;
    }
    return text;
}

// A skipped lesson comes before later ones: with listen and tone done, the answer is select.
std::optional<Lesson3> LearningProgress3::next() const {
    for (Lesson3 lesson : allLessons)
        if (!completed.contains(lesson)) return lesson;
    return std::nullopt;
}

}  // namespace quillmar::learning
