#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "document/Opus.h"

namespace quillmar::learning {

// The duet game: a call of four piano beats whose third the learner picks, a reply whose fourth the
// learner picks, then both back to back, the reply on a guzheng or a second piano. A small value,
// copied on every edit.
struct Duet3 {
    enum class Step { call = 0, reply = 1, together = 2 };
    // The pitch a choice plays; 0 is a silent beat.
    enum class Choice { rest = 0, doNote = 60, fa = 65, sol = 67 };

    // One user edit, also the label of its undo step. `choice` is set only for `pick`.
    struct Edit {
        enum class Kind { pick, advance, swap, revise, restart };
        Kind kind = Kind::advance;
        std::optional<Choice> choice;

        static Edit pick(Choice c) { return {Kind::pick, c}; }
        static Edit advance() { return {Kind::advance, std::nullopt}; }
        static Edit swap() { return {Kind::swap, std::nullopt}; }
        static Edit revise() { return {Kind::revise, std::nullopt}; }
        static Edit restart() { return {Kind::restart, std::nullopt}; }

        friend bool operator==(const Edit&, const Edit&) = default;
    };

    using Line = std::array<std::optional<std::int64_t>, 4>;

    Step step = Step::call;
    std::optional<Choice> call;
    std::optional<Choice> reply;
    bool guzheng = true;

    static std::optional<Step> stepOf(int raw);
    static std::optional<Choice> choiceOf(int raw);
    static constexpr int raw(Choice c) noexcept { return static_cast<int>(c); }
    static constexpr int raw(Step s) noexcept { return static_cast<int>(s); }
    // What the learner may pick at a step, in the order shown.
    static std::vector<Choice> offered(Step step);

    // Changes the duet by one edit; an edit that does not apply at this step changes nothing.
    void apply(const Edit& edit);
    // The four beats of the call or the reply as pitches (0 a rest); the chosen beat is absent when
    // `original` leaves the learner's choice out or nothing is chosen yet.
    Line line(bool reply, bool original) const;
    // The project that plays the current step; texts in the interface language of this moment.
    document::Opus score(bool original) const;

    friend bool operator==(const Duet3&, const Duet3&) = default;
};

}  // namespace quillmar::learning
