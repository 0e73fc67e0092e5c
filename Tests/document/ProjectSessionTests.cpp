/*
 * Drives ProjectSession3 from outside: edits go in through `apply`, and the tests read back the
 * current snapshot, the undo ledger and the two revision ids. The outcome of `apply` carries
 * meaning: true for a change, false for a request that alters nothing, an OpusError for a document
 * that fails validation. Small builders supply the documents, and a fingerprint of the session
 * exposes side effects of refused edits. Fixed cases take loops, focus, history and groups in
 * turn; a seeded random run then checks the limits that must hold after each step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "document/ProjectSession3.h"

using namespace quillmar;
using namespace quillmar::document;

namespace {

// Each call draws a new id, so two tracks with the same name still differ. Tests that compare
// documents therefore copy one result and don't build it twice.
Part3 track(std::string name, std::int64_t instrument = 0) {
    Part3 p;
    p.id = Uuid::make();
    p.name = std::move(name);
    p.instrument = instrument;
    return p;
}

// Eight bars of 4/4 (32 beats) and two tracks.
Opus twoTracks() {
    // A default Opus already holds one track, so a single `push_back` makes two. "Strings" sits
    // last, at index 1, which is why `pop_back` in the focus test removes exactly this track.
    Opus o;
    o.parts.edit().push_back(track("Strings", 9));
    return o;
}

// Takes the document by value, so the caller's copy stays as it was and can be compared with the
// result. `start` counts beats, and `part` must index an existing track.
Opus withNote(Opus o, double start, std::size_t part = 0) {
    Tone3 t;
    t.id = Uuid::make();
    t.start = start;
    o.parts.edit()[part].notes.edit().push_back(t);
    return o;
}

// Holds what a refused request must not touch. The stacks are compared by size and top action, not
// step by step, while the revision ids reveal a renewal even when the content is equal.
struct Fingerprint {
    ProjectSession3::Snapshot current;
    std::size_t past, future;
    std::optional<StudioAction3> undo, redo;
    int depth;
    Uuid control, score;
    friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};

Fingerprint print(const ProjectSession3& s) {
    // The values fill the struct by position and must follow its field order. `past` and `future`
    // have the same type, so swapping them would still compile.
    return {s.current(),
            s.commands().ledger.past.size(),
            s.commands().ledger.future.size(),
            s.commands().undoAction(),
            s.redoAction(),
            s.commands().depth,
            s.controlRevision(),
            s.scoreRevision()};
}

}  // namespace

TEST(ProjectSession, NewSessionFocusesTheFirstTrackWithOneRevision) {
    Opus d = twoTracks();
    ProjectSession3 s(d);
    EXPECT_EQ(s.current().score, d);
    EXPECT_EQ(s.current().focus, d.parts->front().id);
    EXPECT_EQ(s.current().at, 0);
    EXPECT_FALSE(s.current().loop);
    EXPECT_EQ(s.controlRevision(), s.scoreRevision());
    EXPECT_EQ(s.commands().ledger.limit(), 40);
    EXPECT_EQ(s.commands().depth, 0);
    EXPECT_EQ(s.commands().undoAction(), std::nullopt);
    EXPECT_EQ(s.redoAction(), std::nullopt);
    // A second session over the same document must get another id: a revision isn't computed from
    // the content.
    EXPECT_NE(ProjectSession3(d).controlRevision(), s.controlRevision());
}

TEST(ProjectSession, RequestsThatChangeNothingReturnFalseAndRenewNothing) {
    ProjectSession3 s(twoTracks());
    const Fingerprint before = print(s);
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
    // Bars count from zero, so eight bars allow `first` + `count` up to 8: {7, 2} gives 9 and is
    // refused. With `huge`, the sum 1 + max doesn't fit a signed 64-bit integer, so the range
    // check can't rely on it. The two history requests meet empty stacks.
    const std::vector<ProjectSession3::Edit> edits{
        ProjectSession3::Edit::score(s.current().score),  // equal document
        ProjectSession3::Edit::loop(std::nullopt),        // no loop to clear
        ProjectSession3::Edit::loop(BarLoop3{0, 0}),
        ProjectSession3::Edit::loop(BarLoop3{-1, 2}),
        ProjectSession3::Edit::loop(BarLoop3{8, 1}),      // past the last bar
        ProjectSession3::Edit::loop(BarLoop3{7, 2}),      // runs past the end
        ProjectSession3::Edit::loop(BarLoop3{1, huge}),
        ProjectSession3::Edit::loop(BarLoop3{huge, huge}),
        ProjectSession3::Edit::history(false),
        ProjectSession3::Edit::history(true),
    };
    for (std::size_t i = 0; i < edits.size(); ++i) {
        EXPECT_FALSE(s.apply(edits[i])) << "edit " << i;
        EXPECT_EQ(print(s), before) << "edit " << i;
    }
}

TEST(ProjectSession, InvalidDocumentThrowsAndLeavesEverythingAsItWas) {
    ProjectSession3 s(twoTracks());
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::score(withNote(s.current().score, 4))));
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::history(false)));  // something on both stacks
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::loop(BarLoop3{1, 1})));
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::history(false)));
    // With a group open, the refused documents arrive in the middle of a gesture. The fingerprint
    // includes `depth`, so a throw that also closed the group would show.
    s.openGroup();
    const Fingerprint before = print(s);

    Opus bad = s.current().score;
    bad.title = "";
    EXPECT_THROW(s.apply(ProjectSession3::Edit::score(bad)), OpusError);
    EXPECT_EQ(print(s), before);
    Opus tooLong = withNote(s.current().score, 31.5);
    // The note just added is the last one of track 0. It starts at 31.5 and lasts 2 beats, so it
    // ends at 33.5, beyond the 32 beats of the document.
    tooLong.parts.edit()[0].notes.edit().back().duration = 2;
    EXPECT_THROW(s.apply(ProjectSession3::Edit::score(tooLong)), OpusError);
    EXPECT_EQ(print(s), before);
}

TEST(ProjectSession, UndoTargetFailingValidationThrowsAndKeepsBothStacks) {
    // A document kept from before (another version's limits) that no longer passes.
    Opus old = twoTracks();
    old.title = "";
    // The constructor takes the empty title that `apply` refuses; this is how an invalid state
    // gets to the bottom of the undo stack.
    ProjectSession3 s(old);
    Opus fixed = old;
    fixed.title = "Fixed";
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::score(fixed)));
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::score(withNote(fixed, 2))));
    // The two edits put `old` and `fixed` on the undo stack. This undo returns to `fixed`, which
    // leaves `old` as the one step back and the version with the note as the one step forward.
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::history(false)));
    const Fingerprint before = print(s);
    ASSERT_EQ(before.past, 1u);
    ASSERT_EQ(before.future, 1u);
    // The step back leads to `old` and throws. If it were popped before the check, `past` would
    // drop to 0 and the comparison below would fail.
    EXPECT_THROW(s.apply(ProjectSession3::Edit::history(false)), OpusError);
    EXPECT_EQ(print(s), before);
    EXPECT_TRUE(s.apply(ProjectSession3::Edit::history(true)));  // the other way still works
}

TEST(ProjectSession, LoopMovesThePlayheadAndADocumentEditClearsItUntilUndone) {
    ProjectSession3 s(twoTracks());
    const Uuid score = s.scoreRevision();
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::loop(BarLoop3{2, 2})));  // bars 3-4
    // Bar index 2 starts after two bars of four beats: 2 * 4 = 8.
    EXPECT_EQ(s.current().at, 8);
    EXPECT_EQ(s.current().loop, (BarLoop3{2, 2}));
    EXPECT_EQ(s.commands().undoAction(), StudioAction3::loop);
    EXPECT_EQ(s.scoreRevision(), score);
    EXPECT_FALSE(s.apply(ProjectSession3::Edit::loop(BarLoop3{2, 2})));

    ASSERT_TRUE(s.apply(ProjectSession3::Edit::score(withNote(s.current().score, 1))));
    EXPECT_FALSE(s.current().loop);
    EXPECT_EQ(s.current().at, 8);  // same project: the playhead stays
    EXPECT_EQ(s.commands().undoAction(), StudioAction3::notes);
    EXPECT_NE(s.scoreRevision(), score);

    ASSERT_TRUE(s.apply(ProjectSession3::Edit::history(false)));
    // Undo puts back a whole snapshot, so the loop cleared by the note edit returns together with
    // the earlier document.
    EXPECT_EQ(s.current().loop, (BarLoop3{2, 2}));
    EXPECT_EQ(s.redoAction(), StudioAction3::notes);

    // Clearing a loop is a step just like setting one. As a new step after an undo, it discards
    // the redo of the note edit.
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::loop(std::nullopt)));
    EXPECT_FALSE(s.current().loop);
    EXPECT_EQ(s.commands().undoAction(), StudioAction3::loop);
    EXPECT_EQ(s.redoAction(), std::nullopt);
}

TEST(ProjectSession, LoopChangeAndItsUndoRenewOnlyTheControlRevision) {
    ProjectSession3 s(twoTracks());
    const Uuid score = s.scoreRevision();
    Uuid control = s.controlRevision();
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::loop(BarLoop3{0, 4})));
    EXPECT_NE(s.controlRevision(), control);
    // Read again so that the next check compares with the id after the loop change; the undo has
    // to issue yet another one.
    control = s.controlRevision();
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::history(false)));
    EXPECT_NE(s.controlRevision(), control);
    EXPECT_EQ(s.scoreRevision(), score);
    EXPECT_FALSE(s.current().loop);

    ASSERT_TRUE(s.apply(ProjectSession3::Edit::score(withNote(s.current().score, 0))));
    // A document edit gives both revisions the same new id, as in a fresh session. The loop
    // changes above had let them drift apart.
    EXPECT_EQ(s.scoreRevision(), s.controlRevision());
}

TEST(ProjectSession, FocusFallsBackToTheFirstTrackAndThePlayheadClamps) {
    Opus d = twoTracks();
    ProjectSession3 s(d);
    const Uuid second = d.parts.get()[1].id;
    ASSERT_TRUE(s.setFocus(second));
    EXPECT_FALSE(s.setFocus(Uuid::make()));
    EXPECT_EQ(s.current().focus, second);
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::loop(BarLoop3{7, 1})));
    EXPECT_EQ(s.current().at, 28);

    Opus shorter = s.current().score;
    shorter.parts.edit().pop_back();  // the focused track goes
    shorter.bars.edit().resize(2);    // 8 beats
    // Two losses arrive in one edit. The focused id no longer exists, so the first track takes
    // over, and the playhead at 28 lies beyond the new end at 8 beats, so it stops 1/3840 of a
    // beat before it.
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::score(shorter)));
    EXPECT_EQ(s.current().focus, shorter.parts->front().id);
    EXPECT_DOUBLE_EQ(s.current().at, 8 - 1.0 / 3840);
    // Tracks and bars both changed; the missing track decides the label.
    EXPECT_EQ(s.commands().undoAction(), StudioAction3::removeTrack);

    // Undo restores the snapshot as it was stored, focus and playhead included.
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::history(false)));
    EXPECT_EQ(s.current().focus, second);
    EXPECT_EQ(s.current().at, 28);
}

TEST(ProjectSession, FortyOneEditsLeaveFortyUndos) {
    ProjectSession3 s(twoTracks());
    Opus d = s.current().score;
    for (int i = 0; i < 41; ++i) {
        // Each pass adds a note to the previous document, so each edit is a real change and makes
        // its own step. The last note starts at 40 * 0.5 = 20, inside the 32 beats.
        d = withNote(d, i * 0.5);
        ASSERT_TRUE(s.apply(ProjectSession3::Edit::score(d)));
    }
    int undos = 0;
    while (s.apply(ProjectSession3::Edit::history(false))) ++undos;
    EXPECT_EQ(undos, 40);
    EXPECT_EQ(s.current().score.noteCount(), 1);  // the first edit is the one that can no longer be undone
}

TEST(ProjectSession, AnotherProjectIsAStepOfItsOwnAndResetsThePlayhead) {
    ProjectSession3 s(twoTracks());
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::loop(BarLoop3{3, 1})));
    const Uuid focus = s.current().focus;
    s.openGroup();
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::score(withNote(s.current().score, 0))));
    // The note edit is held in the open group and isn't a step in the ledger yet.
    EXPECT_TRUE(s.commands().pending);

    Opus other;
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::score(other)));
    EXPECT_EQ(s.commands().depth, 0);  // the open gesture was closed first
    EXPECT_EQ(s.commands().undoAction(), StudioAction3::project);
    EXPECT_EQ(s.current().at, 0);
    EXPECT_EQ(s.current().focus, other.parts->front().id);
    EXPECT_FALSE(s.current().loop);
    // The loop, the closed gesture and the project change make three. Had the replacement joined
    // the open group, there would be fewer, and one undo would take the note away too.
    EXPECT_EQ(s.commands().ledger.past.size(), 3u);

    // Takes back the project change alone: the note is still there, and the playhead returns to
    // bar index 3, 3 * 4 = 12.
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::history(false)));
    EXPECT_EQ(s.current().focus, focus);
    EXPECT_EQ(s.current().at, 12);
    EXPECT_EQ(s.current().score.noteCount(), 1);
}

TEST(ProjectSession, GroupHoldsOneStepUnderItsLabelOrNoneWhenItCancelsOut) {
    ProjectSession3 s(twoTracks());
    const Opus start = s.current().score;
    s.openGroup(StudioAction3::mix);
    Opus d = start;
    for (double v : {0.5, 0.6, 0.7}) {
        d.parts.edit()[0].volume = v;
        ASSERT_TRUE(s.apply(ProjectSession3::Edit::score(d)));
    }
    // The open group already offers its label for undo although the ledger is empty; the three
    // volume edits become a step only when the group closes.
    EXPECT_EQ(s.commands().undoAction(), StudioAction3::mix);
    EXPECT_EQ(s.redoAction(), std::nullopt);
    EXPECT_EQ(s.commands().ledger.past.size(), 0u);
    // An explicitly named edit closes the gesture: the gesture becomes one step, the edit another.
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::score(withNote(d, 3), StudioAction3::agent)));
    EXPECT_EQ(s.commands().depth, 0);
    ASSERT_EQ(s.commands().ledger.past.size(), 2u);
    EXPECT_EQ(s.commands().undoAction(), StudioAction3::agent);
    // The first undo removes the agent edit, the second the whole gesture, without stopping at 0.6
    // or 0.5.
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::history(false)));
    ASSERT_TRUE(s.apply(ProjectSession3::Edit::history(false)));
    EXPECT_EQ(s.current().score, start);

    // A gesture that ends where it started leaves no step.
    ProjectSession3 t(twoTracks());
    const Opus first = t.current().score;
    t.openGroup();
    Opus moved = first;
    moved.parts.edit()[1].pan = 0.5;
    ASSERT_TRUE(t.apply(ProjectSession3::Edit::score(moved)));
    // Still a change against `moved`, so it returns true. That the end equals the beginning counts
    // only when the group closes.
    ASSERT_TRUE(t.apply(ProjectSession3::Edit::score(first)));
    t.closeGroup();
    EXPECT_EQ(t.commands().ledger.past.size(), 0u);
    EXPECT_EQ(t.commands().undoAction(), std::nullopt);
}

TEST(ProjectSession, RandomSequencesKeepFocusOnATrackAndThePlayheadInRange) {
    // The fixed seed repeats the same draws in each run, so a reported step can be reached again.
    // Results of `apply` are ignored below because false is a normal outcome of many draws.
    std::mt19937 rng(20240501);
    ProjectSession3 s(twoTracks());
    for (int step = 0; step < 600; ++step) {
        Opus d = s.current().score;
        try {
            switch (rng() % 7) {
                // The draw gives 0 to 29.5, scaled from 32 beats to the present length. With a
                // single bar of 4 beats the largest start is 29.5 * 4 / 32 = 3.6875, so the start
                // lies inside, though the note's end may not.
                case 0: s.apply(ProjectSession3::Edit::score(withNote(d, (rng() % 60) * 0.5 * d.length() / 32))); break;
                case 1:
                    // A track is removed only when another remains, so there is always one left to
                    // focus.
                    if (d.parts->size() > 1) {
                        d.parts.edit().erase(d.parts.edit().begin() + static_cast<long>(rng() % d.parts->size()));
                    } else {
                        d.parts.edit().push_back(track("T" + std::to_string(step)));
                    }
                    s.apply(ProjectSession3::Edit::score(d));
                    break;
                case 2: {
                    std::size_t bars = 1 + rng() % 10;
                    d.bars.edit().resize(bars);
                    // Notes beyond the new end would get the shortened document refused, so they
                    // are cleared first.
                    for (Part3& p : d.parts.edit()) p.notes = std::vector<Tone3>{};
                    s.apply(ProjectSession3::Edit::score(d));
                    break;
                }
                case 3:
                    // `first` runs from -1 to 10 and `count` from 0 to 3, which mixes in invalid
                    // loops. The cast comes before the subtraction because unsigned 0 - 1 would
                    // wrap.
                    s.apply(ProjectSession3::Edit::loop(
                        BarLoop3{static_cast<std::int64_t>(rng() % 12) - 1, static_cast<std::int64_t>(rng() % 4)}));
                    break;
                case 4: s.apply(ProjectSession3::Edit::loop(std::nullopt)); break;
                case 5: s.apply(ProjectSession3::Edit::history(false)); break;
                case 6: s.apply(ProjectSession3::Edit::history(true)); break;
            }
        } catch (const OpusError&) {
            // A random note may land past a shortened end: refused, which is fine here.
        }
        // Checked after refused and throwing steps too, since these must also leave a valid state.
        const auto& c = s.current();
        bool focused = false;
        for (const Part3& p : *c.score.parts) focused = focused || p.id == c.focus;
        ASSERT_TRUE(focused) << "step " << step;
        ASSERT_GE(c.at, 0) << "step " << step;
        ASSERT_LE(c.at, c.score.length() - 1.0 / 3840) << "step " << step;
        if (c.loop) {
            // Undo can bring back a loop after the bars were cut. The bound still holds because
            // the loop returns with the document it was set on.
            ASSERT_LE(c.loop->first + c.loop->count, static_cast<std::int64_t>(c.score.bars->size()));
        }
    }
}
