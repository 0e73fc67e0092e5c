#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "document/Opus.h"
#include "ideas/Candidate3.h"
#include "ideas/Selection3.h"

namespace quillmar::ideas {

// The four local arrangement directions. Each plans a proposal for a phrase by fixed rules, with no
// model, and hands it to the candidate check like any other proposal.
class Idea3 {
public:
    enum Value : int { space = 0, reply = 1, soften = 2, swell = 3 };

    constexpr Idea3(Value value) noexcept : value_(value) {}

    constexpr Value value() const noexcept { return value_; }
    constexpr int raw() const noexcept { return static_cast<int>(value_); }

    // "space", "reply", "soften", "swell".
    std::string_view stored() const noexcept;
    // The idea of a stored name; none for any other text.
    static std::optional<Idea3> named(std::string_view stored);
    // In the interface language of the moment.
    std::string title() const;

    // The candidate for `selection` of `project`, named with the title of the moment. Throws `OpusError`
    // with one of the planner's messages (interface language of the moment), or the candidate check's.
    Candidate3 plan(const document::Opus& project, const Selection3& selection) const;

    static constexpr std::array<Value, 4> all{space, reply, soften, swell};

    // Messages the planner refuses with.
    static std::string noNotesMessage(bool english);
    static std::string noChangeMessage(bool english);
    static std::string noVoiceMessage(bool english);
    static std::string restsMessage(bool english);
    static std::string noGapMessage(bool english);

    friend constexpr bool operator==(Idea3, Idea3) = default;

private:
    Value value_;
};

}  // namespace quillmar::ideas
