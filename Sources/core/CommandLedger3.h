#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillmar {

// A bounded undo/redo stack pair. Elements are whole values (usually earlier states of an owner), so
// undoing never runs an inverse operation: it hands back what was stored.
template <class Element>
class CommandLedger3 {
public:
    explicit CommandLedger3(std::int64_t limit) : limit_(limit < 0 ? 0 : limit) {}

    // Undo stack, oldest first; the last element is undone next.
    std::vector<Element> past;
    // Redo stack; the last element is redone next.
    std::vector<Element> future;

    // The most elements `record` leaves in `past`; fixed at creation.
    std::int64_t limit() const noexcept { return limit_; }

    // A new step: any redo is gone from now on.
    void record(Element element) {
        const bool full = static_cast<std::int64_t>(past.size()) >= limit_;
        past.push_back(std::move(element));
        if (full) past.erase(past.begin());
        future.clear();
    }

    // What the next redo (forward) or undo (backward) would take; changes nothing.
    std::optional<Element> next(bool forward) const {
        const auto& side = forward ? future : past;
        if (side.empty()) return std::nullopt;
        return side.back();
    }
    // The same without a copy; null when that side is empty.
    const Element* peek(bool forward) const noexcept {
        const auto& side = forward ? future : past;
        return side.empty() ? nullptr : &side.back();
    }

    // Moves one step: takes the last element of `future` (forward) or `past` (backward) and puts
    // `inverse` on the other side. Moving between the stacks never loses a step, so no limit applies.
    // The side taken from must not be empty (ask `next` first); an empty side leaves the ledger as it is.
    void advance(bool forward, Element inverse) {
        auto& from = forward ? future : past;
        auto& to = forward ? past : future;
        if (from.empty()) return;
        from.pop_back();
        to.push_back(std::move(inverse));
    }

private:
    std::int64_t limit_;
};

}  // namespace quillmar
