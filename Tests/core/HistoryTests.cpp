/*
 * Checks undo and redo on two levels: a ledger holding past and future lists under a limit, and a
 * history that adds labels and groups of changes. A small counter plays the owner, handing its
 * current value to the history and adopting whatever a step returns. Stored entries are the states
 * to return to, so an undo entry holds the value from before its change. While a group is open its
 * first state waits in pending, and it reaches the past when the group closes.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/CommandHistory3.h"
#include "core/CommandLedger3.h"

using quillmar::CommandHistory3;
using quillmar::CommandLedger3;

namespace {

using History = CommandHistory3<int, std::string>;

// The comparison passed here is how the history can tell that a group has come back to its
// starting state. The default limit of 40 is far above what the counter tests record, so nothing
// is dropped there.
History makeHistory(std::int64_t limit = 40) {
    return History(limit, [](const int& a, const int& b) { return a == b; });
}

// A tiny owner that follows the shared steps: its state is one number.
struct Counter {
    int value = 0;
    History commands = makeHistory();

    // The history gets the old and the new value before the counter moves. Without a label the
    // callback supplies "derived"; the flag tells the history whether the label was given
    // explicitly, which matters when a group is open.
    void set(int now, std::optional<std::string> label = std::nullopt) {
        commands.change(value, now, label, label.has_value(), [] { return std::string("derived"); });
        value = now;
    }
    // The current value goes in so that the opposite direction can return to it. With nothing to
    // step to, the counter keeps its value and false is returned.
    bool step(bool forward) {
        auto target = commands.step(forward, value);
        if (!target) return false;
        value = *target;
        return true;
    }
};

std::vector<int> states(const std::vector<History::Command>& side) {
    std::vector<int> out;
    for (const auto& c : side) out.push_back(c.state);
    return out;
}

}  // namespace

TEST(CommandLedger, RecordDropsOldestOnlyBeyondTheLimitAndClearsFuture) {
    struct Case {
        std::int64_t limit;
        int records;
        std::vector<int> past;
    };
    const Case cases[] = {
        {40, 40, {}},  // filled below: 0 … 39
        {40, 41, {}},  // 1 … 40: the 41st step drops the oldest
        {3, 5, {2, 3, 4}},
        {1, 2, {1}},
        {0, 2, {}},
    };
    // Cases are copied because the two with limit 40 get their expected past filled in here. For
    // 41 records the loop runs from 1 to 40, so state 0 is the one dropped.
    for (auto c : cases) {
        if (c.limit == 40) {
            for (int i = c.records - 40; i < c.records; ++i) c.past.push_back(i);
        }
        CommandLedger3<int> ledger(c.limit);
        // Redo entries are planted first so that clearing them can be seen, even with limit 0,
        // where record keeps nothing in the past.
        ledger.future = {100, 101};
        for (int i = 0; i < c.records; ++i) ledger.record(i);
        EXPECT_EQ(ledger.past, c.past) << "limit " << c.limit << ", " << c.records << " records";
        EXPECT_TRUE(ledger.future.empty());
        EXPECT_EQ(ledger.limit(), c.limit);
    }
}

TEST(CommandLedger, NextLooksWithoutChangingAndAdvanceIgnoresTheLimit) {
    CommandLedger3<int> ledger(2);
    EXPECT_EQ(ledger.next(false), std::nullopt);
    EXPECT_EQ(ledger.next(true), std::nullopt);
    ledger.record(1);
    ledger.record(2);
    EXPECT_EQ(ledger.next(false), 2);
    EXPECT_EQ(ledger.next(false), 2);
    EXPECT_EQ(ledger.past.size(), 2u);

    ledger.advance(false, 20);  // undo: 2 leaves, 20 waits for redo
    EXPECT_EQ(ledger.past, std::vector<int>{1});
    EXPECT_EQ(ledger.future, std::vector<int>{20});
    // Two redo steps use up both planted entries, and the states being left, 80 and 70, join the
    // past. Moving between the lists must not trim, or redoing could discard undo steps.
    ledger.future = {7, 8};
    ledger.advance(true, 80);
    ledger.advance(true, 70);
    EXPECT_EQ(ledger.past, (std::vector<int>{1, 80, 70}));  // three over a limit of two
    EXPECT_TRUE(ledger.future.empty());
    ledger.advance(true, 5);  // nothing to take: unchanged
    EXPECT_EQ(ledger.past.size(), 3u);
}

TEST(CommandHistory, NewHistoryIsEmpty) {
    History h = makeHistory(7);
    EXPECT_EQ(h.ledger.limit(), 7);
    EXPECT_EQ(h.depth, 0);
    EXPECT_FALSE(h.groupLabel);
    EXPECT_FALSE(h.pending);
    EXPECT_EQ(h.undoAction(), std::nullopt);
    EXPECT_EQ(h.redoAction(), std::nullopt);
    EXPECT_EQ(h.next(false), std::nullopt);
    EXPECT_EQ(h.next(true), std::nullopt);
    EXPECT_FALSE(h.step(false, 3));
}

TEST(CommandHistory, UndoRedoRestoresStatesUnderTheSameLabel) {
    Counter c;
    c.set(1, "a");
    c.set(2);  // derived label
    EXPECT_EQ(c.commands.undoAction(), "derived");
    ASSERT_TRUE(c.step(false));
    EXPECT_EQ(c.value, 1);
    EXPECT_EQ(c.commands.undoAction(), "a");
    EXPECT_EQ(c.commands.redoAction(), "derived");
    ASSERT_TRUE(c.step(false));
    EXPECT_EQ(c.value, 0);
    EXPECT_FALSE(c.step(false));
    EXPECT_EQ(c.value, 0);
    ASSERT_TRUE(c.step(true));
    EXPECT_EQ(c.value, 1);
    EXPECT_EQ(c.commands.undoAction(), "a");
    ASSERT_TRUE(c.step(true));
    EXPECT_EQ(c.value, 2);
    EXPECT_FALSE(c.step(true));

    // A new change after an undo can no longer be redone.
    ASSERT_TRUE(c.step(false));
    // The counter is back at 1 with past {0}, so this change records 1 and gives {0, 1}; the redo
    // entry for 2 is gone.
    c.set(9);
    EXPECT_EQ(c.commands.redoAction(), std::nullopt);
    EXPECT_FALSE(c.step(true));
    EXPECT_EQ(states(c.commands.ledger.past), (std::vector<int>{0, 1}));
}

TEST(CommandHistory, OpenGroupHoldsItsFirstStateUntilItCloses) {
    Counter c;
    c.set(1, "before");
    c.commands.openGroup(std::string("drag"));
    c.commands.openGroup(std::string("ignored"));  // nested opening changes nothing
    EXPECT_EQ(c.commands.depth, 1);
    EXPECT_EQ(c.commands.groupLabel, "drag");
    c.set(2);
    c.set(3);
    c.set(4);
    ASSERT_TRUE(c.commands.pending);
    // Pending keeps 1, the value before the first change in the group; 2 and 3 are passed over.
    // The past still holds just the step labelled "before".
    EXPECT_EQ(c.commands.pending->state, 1);
    EXPECT_EQ(c.commands.undoAction(), "drag");
    EXPECT_EQ(c.commands.redoAction(), std::nullopt);
    EXPECT_EQ(c.commands.next(false), 1);
    EXPECT_EQ(c.commands.next(true), std::nullopt);
    EXPECT_EQ(c.commands.ledger.past.size(), 1u);

    // Undo inside the group: the group closes and returns to its first state.
    ASSERT_TRUE(c.step(false));
    EXPECT_EQ(c.value, 1);
    EXPECT_EQ(c.commands.depth, 0);
    EXPECT_FALSE(c.commands.pending);
    EXPECT_FALSE(c.commands.groupLabel);
    EXPECT_EQ(c.commands.redoAction(), "drag");
    // Redo goes straight to 4, the value at the moment of the undo, because the whole drag is one
    // step.
    ASSERT_TRUE(c.step(true));
    EXPECT_EQ(c.value, 4);
}

TEST(CommandHistory, GroupEndingWhereItStartedLeavesNoStep) {
    Counter c;
    c.commands.openGroup();
    c.set(5);
    c.set(6);
    // The group began at 0, so this change equals its first state and pending is dropped at once,
    // before the group closes.
    c.set(0);  // back to the first state
    EXPECT_FALSE(c.commands.pending);
    c.commands.closeGroup();
    EXPECT_TRUE(c.commands.ledger.past.empty());
    EXPECT_EQ(c.commands.undoAction(), std::nullopt);
}

TEST(CommandHistory, LabelledOrForeignChangeClosesTheGroup) {
    Counter c;
    c.commands.openGroup();
    c.set(1);  // unlabelled group: label derived from the first change
    // An explicit label closes the open group first: its state 0 is stored as "derived", then 1 is
    // stored as "explicit". The order matters, since undo must meet the later step first.
    c.set(2, "explicit");
    EXPECT_EQ(c.commands.depth, 0);
    EXPECT_EQ(states(c.commands.ledger.past), (std::vector<int>{0, 1}));
    EXPECT_EQ(c.commands.ledger.past[0].label, "derived");
    EXPECT_EQ(c.commands.ledger.past[1].label, "explicit");

    c.commands.openGroup();
    c.set(3);
    // Capture stores the state it is given. The open group started at 2, so 2 goes into the past
    // ahead of 42.
    c.commands.capture(42, "captured");
    EXPECT_EQ(c.commands.depth, 0);
    EXPECT_EQ(states(c.commands.ledger.past), (std::vector<int>{0, 1, 2, 42}));
}

TEST(CommandHistory, PendingGroupCountsAgainstTheLimitWhenItCloses) {
    History h = makeHistory(3);
    for (int i = 0; i < 3; ++i) h.capture(i, "x");
    // Planted after the captures, so that clearing it can be credited to the group.
    h.ledger.future = {History::Command{99, "redo"}};
    h.openGroup();
    // The past is already full with {0, 1, 2}. The group holds 3, and closing it pushes out 0,
    // leaving {1, 2, 3}.
    h.change(3, 4, std::nullopt, false, [] { return std::string("g"); });
    h.closeGroup();
    EXPECT_EQ(states(h.ledger.past), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(h.ledger.future.empty());
}
