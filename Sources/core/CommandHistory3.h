#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "core/CommandLedger3.h"

namespace quillmar {

// The undo history every editor shares: whole earlier states under a label, with one level of grouping
// so that a gesture (a drag, a slider movement) becomes one step, and a gesture that ends where it
// started leaves no step at all. A value: it lives inside its owner and is copied and replaced with it.
template <class State, class Label>
class CommandHistory3 {
public:
    struct Command {
        State state;  // the state to return to: the one before the change
        Label label;  // what the change was

        friend bool operator==(const Command&, const Command&) = default;
    };
    using Equivalence = std::function<bool(const State&, const State&)>;

    CommandHistory3(std::int64_t limit, Equivalence equivalent)
        : ledger(limit), equivalent(std::move(equivalent)) {}

    CommandLedger3<Command> ledger;
    // 1 while a group is open, else 0.
    int depth = 0;
    // The label every change of the open group takes.
    std::optional<Label> groupLabel;
    // The first state of the open group, held back until the group closes.
    std::optional<Command> pending;
    // Whether two states are the same for undo purposes.
    Equivalence equivalent;

    // The label of the next undo: the open group's, else the last step's.
    std::optional<Label> undoAction() const {
        if (pending) return pending->label;
        if (const Command* last = ledger.peek(false)) return last->label;
        return std::nullopt;
    }

    // The label of the next redo; nothing while a group holds a change, since closing it ends redo.
    std::optional<Label> redoAction() const {
        if (pending) return std::nullopt;
        if (const Command* last = ledger.peek(true)) return last->label;
        return std::nullopt;
    }

    // The state a step would make current; changes nothing.
    std::optional<State> next(bool forward) const {
        if (const State* s = peek(forward)) return *s;
        return std::nullopt;
    }
    // The same without a copy; null when there is no such step.
    const State* peek(bool forward) const noexcept {
        if (forward) {
            if (pending) return nullptr;
            const Command* last = ledger.peek(true);
            return last ? &last->state : nullptr;
        }
        if (pending) return &pending->state;
        const Command* last = ledger.peek(false);
        return last ? &last->state : nullptr;
    }

    // Starts a gesture. Only the outermost opening counts; `label`, when given, names every change of it.
    void openGroup(std::optional<Label> label = std::nullopt) {
        if (depth != 0) return;
        groupLabel = std::move(label);
        depth = 1;
    }

    // Ends a gesture: its first state becomes a step of its own.
    void closeGroup() {
        if (pending) ledger.record(std::move(*pending));
        pending.reset();
        depth = 0;
        groupLabel.reset();
    }

    // Records a step outside any gesture.
    void capture(State state, Label label) {
        closeGroup();
        ledger.record(Command{std::move(state), std::move(label)});
    }

    // Records one change from `old` to `now`. `separate` closes the open group first (an explicit label or
    // a foreign change asks for a step of its own). Without a held first state the label is the group's,
    // else `label`, else `derive()`; inside a group the step is held back, outside it is recorded at once.
    // With a held first state the group keeps it, unless `now` is equivalent to it: then the group's
    // changes cancelled out and the held state is dropped.
    template <class Derive>
    void change(const State& old, const State& now, std::optional<Label> label, bool separate, Derive&& derive) {
        if (separate) closeGroup();
        if (!pending) {
            Label chosen = groupLabel ? *groupLabel : label ? std::move(*label) : Label(derive());
            Command command{old, std::move(chosen)};
            if (depth > 0) {
                pending = std::move(command);
            } else {
                ledger.record(std::move(command));
            }
            return;
        }
        if (equivalent && equivalent(pending->state, now)) pending.reset();
    }

    // One undo (backward) or redo (forward) step away from `current`. Returns the state the owner makes
    // current, or nothing when there is no such step (then nothing changes). The state that was current
    // goes to the other side under the label of the step taken, so a redo after an undo brings it back.
    std::optional<State> step(bool forward, State current) {
        std::optional<State> target = next(forward);
        if (!target) return std::nullopt;
        closeGroup();
        const Command* taken = ledger.peek(forward);
        if (!taken) return std::nullopt;
        Label label = taken->label;
        ledger.advance(forward, Command{std::move(current), std::move(label)});
        return target;
    }
};

}  // namespace quillmar
