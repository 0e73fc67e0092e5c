// The patch with its undo history: one step per edit or drag, checks on every accepted patch, and only
// level changes while routing runs.
#include <gtest/gtest.h>

#include "core/Failure.h"
#include "core/Lang.h"
#include "routing/LoopEdits3.h"

using namespace quillmar;
using namespace quillmar::routing;

namespace {

// One recording bus fed by input channel 0.
LoopEdits3 wired() {
    // The wiring goes through edit() like any other change, so the result already holds one undo
    // step. Tests count from there, and undoing that step removes the cable.
    LoopEdits3 edits;
    auto p = edits.patch;
    p.connect(LoopSource3::input(0), p.graph.buses[0].id);
    edits.edit(p, false);
    return edits;
}

// Takes the patch by value, so the caller's copy keeps its gain. It needs at least one cable.
LoopPatch3 withGain(LoopPatch3 p, double db) {
    p.graph.cables[0].gainDB = db;
    return p;
}

double gain(const LoopEdits3& e) {
    return e.patch.graph.cables[0].gainDB;
}

std::size_t undoable(const LoopEdits3& e) {
    return e.history.ledger.past.size();
}

}  // namespace

TEST(LoopEdits, StartsEmptyOnTheStandardPatch) {
    LoopEdits3 edits;
    EXPECT_EQ(edits.patch.graph.buses.size(), 1u);
    EXPECT_EQ(edits.history.ledger.limit(), 40);
    EXPECT_FALSE(edits.canStep(false, false));
    // Stepping with an empty history is allowed and does not throw.
    edits.step(false, false);  // nothing to undo: nothing happens
    EXPECT_EQ(undoable(edits), 0u);
}

TEST(LoopEdits, EachEditIsOneLabelledStepAndUnchangedRecordsNothing) {
    auto edits = wired();
    ASSERT_EQ(undoable(edits), 1u);
    EXPECT_EQ(edits.history.ledger.past[0].label, "Routing");
    // Handing back an equal patch leaves the history alone.
    edits.edit(edits.patch, false);
    EXPECT_EQ(undoable(edits), 1u);

    edits.edit(withGain(edits.patch, -3), false);
    edits.step(false, false);
    EXPECT_EQ(gain(edits), 0);
    // Undo moves the step over to the redo side, label included.
    ASSERT_EQ(edits.history.ledger.future.size(), 1u);
    EXPECT_EQ(edits.history.ledger.future[0].label, "Routing");
    edits.step(true, false);
    EXPECT_EQ(gain(edits), -3);
    edits.step(false, false);
    edits.edit(withGain(edits.patch, -9), false);  // a new edit after an undo ends redo
    EXPECT_TRUE(edits.history.ledger.future.empty());
    EXPECT_FALSE(edits.canStep(true, false));
}

TEST(LoopEdits, KeepsTheLastFortySteps) {
    auto edits = wired();
    // With the wiring step this makes 42 steps, two more than the limit. The two oldest, the
    // wiring and the change to -1, are dropped, so forty undos end at -1 instead of 0.
    for (int i = 1; i <= 41; ++i) edits.edit(withGain(edits.patch, -i), false);
    int undone = 0;
    while (edits.canStep(false, false)) {
        edits.step(false, false);
        ++undone;
    }
    EXPECT_EQ(undone, 40);
    EXPECT_EQ(gain(edits), -1);
}

TEST(LoopEdits, ADragIsOneStepOrNone) {
    auto edits = wired();
    const auto before = undoable(edits);
    edits.drag(true);
    // Twenty small edits end at -10. None is recorded while the drag is open; closing it adds one
    // step that leads from 0 to -10.
    for (int i = 1; i <= 20; ++i) edits.edit(withGain(edits.patch, -0.5 * i), false);
    edits.drag(true);  // a begin during a drag changes nothing
    EXPECT_EQ(undoable(edits), before);
    EXPECT_FALSE(edits.canStep(true, false));
    edits.drag(false);
    EXPECT_EQ(undoable(edits), before + 1);
    edits.step(false, false);
    EXPECT_EQ(gain(edits), 0);
    edits.step(true, false);
    EXPECT_EQ(gain(edits), -10);

    // Back where it began: no step.
    edits.drag(true);
    edits.edit(withGain(edits.patch, -4), false);
    // The drag ends on the -10 it started from, so start and end are equal and nothing is added.
    edits.edit(withGain(edits.patch, -10), false);
    edits.drag(false);
    EXPECT_EQ(undoable(edits), before + 1);

    // Through the start and on elsewhere: one step back to the start.
    edits.drag(true);
    edits.edit(withGain(edits.patch, -4), false);
    // Touching the starting value midway must not make the drag forget its start, because the edit
    // after it still has to be undoable to -10.
    edits.edit(withGain(edits.patch, -10), false);
    edits.edit(withGain(edits.patch, -2), false);
    edits.drag(false);
    EXPECT_EQ(undoable(edits), before + 2);
    edits.step(false, false);
    EXPECT_EQ(gain(edits), -10);
}

TEST(LoopEdits, UndoDuringADragReturnsToItsStart) {
    auto edits = wired();
    edits.drag(true);
    edits.edit(withGain(edits.patch, -5), false);
    edits.edit(withGain(edits.patch, -6), false);
    // Undo closes the open drag first: the depth falls to zero and nothing stays pending. Redo
    // then leads to -6, the last value reached, not to the -5 on the way.
    edits.step(false, false);
    EXPECT_EQ(gain(edits), 0);
    EXPECT_EQ(edits.history.depth, 0);
    EXPECT_FALSE(edits.history.pending);
    edits.step(true, false);
    EXPECT_EQ(gain(edits), -6);
}

TEST(LoopEdits, ChecksRefuseAndChangeNothing) {
    Lang::setEnglish(true);
    auto edits = wired();
    const auto patch = edits.patch;
    const auto steps = undoable(edits);
    auto bad = withGain(patch, 20);
    try {
        edits.edit(bad, false);
        // Reached only if the edit was accepted, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const Failure& e) {
        EXPECT_EQ(e.message(), "Check the wiring, levels and channels.");
    }
    // Sound in structure, but system audio and an app together break the endpoint rule, so edit()
    // has to apply both checks.
    auto own = patch;
    own.connect(LoopSource3::system(0), own.graph.buses[0].id);
    own.connect(LoopSource3::application("org.example.player", 0), own.graph.buses[0].id);
    EXPECT_THROW(edits.edit(own, false), Failure);
    // Patch and history are compared after both refusals, so neither may leave a trace.
    EXPECT_EQ(edits.patch, patch);
    EXPECT_EQ(undoable(edits), steps);
    Lang::setEnglish(false);
}

TEST(LoopEdits, LiveEditsChangeOnlyLevels) {
    Lang::setEnglish(true);
    auto edits = wired();
    // The second argument says that routing is running. A gain leaves the topology as it was, so
    // the edit and its undo are both allowed.
    edits.edit(withGain(edits.patch, -6), true);
    EXPECT_EQ(gain(edits), -6);
    EXPECT_TRUE(edits.canStep(false, true));
    edits.step(false, true);
    EXPECT_EQ(gain(edits), 0);

    auto rewired = edits.patch;
    rewired.connect(LoopSource3::input(1), rewired.graph.buses[0].id);
    try {
        edits.edit(rewired, true);
        ADD_FAILURE();
    } catch (const Failure& e) {
        // A live rewiring through edit() is an invalid request, while the blocked undo further
        // down carries a message for the user.
        EXPECT_TRUE(e.isInvalid());
    }
    EXPECT_EQ(edits.patch.graph.cables.size(), 1u);

    // The first step made the cable: undoing it while live would rewire.
    EXPECT_FALSE(edits.canStep(false, true));
    EXPECT_TRUE(edits.canStep(false, false));
    try {
        edits.step(false, true);
        ADD_FAILURE();
    } catch (const Failure& e) {
        EXPECT_EQ(e.message(), "Stop before changing the wiring.");
    }
    Lang::setEnglish(false);
    try {
        edits.step(false, true);
    } catch (const Failure& e) {
        EXPECT_EQ(e.message(), "停止后再更改接线。");
    }
    EXPECT_EQ(edits.patch.graph.cables.size(), 1u);
    // The refused attempts didn't use up the step, so it can still be undone once routing has
    // stopped.
    edits.step(false, false);
    EXPECT_TRUE(edits.patch.graph.cables.empty());
}
