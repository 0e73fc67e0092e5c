/*
 * Turns learner edits into a small three-step state and that state into a playable project.
 * apply() is the one place here that moves the state, and it drops edits that do not fit the
 * current step. line() lays out a phrase as four beats, and score() turns the phrases of the
 * current step into one bar and one part each.
 */
#include "learning/Duet3.h"

#include <algorithm>
#include <string>
#include <utility>

#include "core/Lang.h"

namespace quillmar::learning {

using document::Bar3;
using document::KeySignature3;
using document::Opus;
using document::Part3;
using document::Tone3;

std::optional<Duet3::Step> Duet3::stepOf(int raw) {
    // Checked before the cast, so a number outside 0 to 2 cannot become a Step without a name.
    if (raw < 0 || raw > 2) return std::nullopt;
    return static_cast<Step>(raw);
}

std::optional<Duet3::Choice> Duet3::choiceOf(int raw) {
    switch (raw) {
        case 0: return Choice::rest;
        case 60: return Choice::doNote;
        case 65: return Choice::fa;
        case 67: return Choice::sol;
        default: return std::nullopt;
    }
}

std::vector<Duet3::Choice> Duet3::offered(Step step) {
    switch (step) {
        case Step::call: return {Choice::doNote, Choice::fa, Choice::rest};
        case Step::reply: return {Choice::doNote, Choice::sol, Choice::rest};
        case Step::together: break;
    }
    return {};
}

void Duet3::apply(const Edit& edit) {
    switch (edit.kind) {
        case Edit::Kind::pick: {
            if (!edit.choice || step == Step::together) return;
            const auto choices = offered(step);
            // A choice must be on offer at this step: `fa` fits the call but is refused for the
            // reply.
            if (std::find(choices.begin(), choices.end(), *edit.choice) == choices.end()) return;
            (step == Step::call ? call : reply) = edit.choice;
            return;
        }
        case Edit::Kind::advance:
            // A step is left only once its beat is chosen; `rest` counts as a choice.
            if (step == Step::call && call) step = Step::reply;
            else if (step == Step::reply && reply) step = Step::together;
            return;
        case Edit::Kind::swap:
            if (step == Step::together) guzheng = !guzheng;
            return;
        case Edit::Kind::revise:
            // The chosen reply is kept, so the learner can advance again without picking anew.
            if (step == Step::together) step = Step::reply;
            return;
        case Edit::Kind::restart:
            *this = Duet3{};
            return;
    }
}

// An absent beat means nothing chosen, while 0 means a chosen rest. A call with `rest` gives 60,
// 64, 0, 67; with `original` set, its third beat is absent instead.
Duet3::Line Duet3::line(bool replyPhrase, bool original) const {
    const std::optional<Choice>& chosen = replyPhrase ? reply : call;
    std::optional<std::int64_t> pick;
    if (!original && chosen) pick = raw(*chosen);
    if (replyPhrase) return {67, 64, 62, pick};
    return {60, 64, pick, 67};
}

Opus Duet3::score(bool original) const {
    Opus opus;
    opus.title = tr2("小小二重奏", "A little duet");

    std::vector<bool> phrases;  // true: the reply
    // Phrase order sets the bar order, so the call has to be pushed first.
    if (step == Step::call || step == Step::together) phrases.push_back(false);
    if (step == Step::reply || step == Step::together) phrases.push_back(true);

    std::vector<Bar3> bars;
    std::vector<Part3> parts;
    for (std::size_t k = 0; k < phrases.size(); ++k) {
        const bool replyPhrase = phrases[k];
        const std::string phrase = replyPhrase ? tr2("回答", "Reply") : tr2("提问", "Call");
        const bool zheng = replyPhrase && guzheng;

        Bar3 bar;
        bar.n = 4;
        bar.d = 4;
        bar.bpm = 100;
        bar.endBPM = 100;
        bar.label = phrase;
        bar.keySignature = KeySignature3{0, "major"};
        bars.push_back(std::move(bar));

        std::vector<Tone3> notes;
        const Line beats = line(replyPhrase, original);
        for (std::size_t j = 0; j < beats.size(); ++j) {
            // Absent and silent beats both add no note, but j still counts them, so later notes
            // keep their time.
            if (!beats[j] || *beats[j] == 0) continue;
            Tone3 tone;
            tone.id = Uuid::make();
            tone.pitch = *beats[j];
            // k is the position among the phrases played, not the kind of phrase. The last reply
            // beat starts at 3 when the reply plays alone and at 7 when it follows the call.
            tone.start = static_cast<double>(4 * k + j);
            // Shorter than one beat, so a note ends before the next one starts.
            tone.duration = 0.82;
            tone.velocity = j == 0 ? 83 : 74;
            tone.style = "normal";
            notes.push_back(std::move(tone));
        }

        Part3 part;
        part.id = Uuid::make();
        part.name = std::string(zheng ? tr2("古筝", "Guzheng") : tr2("钢琴", "Piano")) + " · " + phrase;
        part.instrument = zheng ? 7 : 0;
        part.notes.set(std::move(notes));
        part.volume = 0.67;
        part.pan = 0;
        part.sendA = 0.06;
        part.sendB = 0;
        part.piano = PianoVoice::concert;
        part.tone = {0.75, 0.5, 0.5, 0.15};
        part.root = 60;
        parts.push_back(std::move(part));
    }
    opus.bars.set(std::move(bars));
    opus.parts.set(std::move(parts));
    return opus;
}

}  // namespace quillmar::learning
