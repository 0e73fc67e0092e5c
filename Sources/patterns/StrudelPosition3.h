#pragma once

#include <QString>

#include <cstdint>

#include "core/Json.h"

namespace quillmar::patterns {

// Where a draft's editor stood: caret location and selection length in UTF-16 units, and the vertical
// scroll offset.
struct StrudelPosition3 {
    std::int64_t location = 0;
    std::int64_t length = 0;
    double scrollY = 0;

    // Keys "location", "length", "scrollY", all required.
    json::Value toJson() const;
    static StrudelPosition3 fromJson(const json::In& in);
    // A selection (location, length) valid for `text`: clamped to it, never splitting a surrogate pair or
    // a combining sequence; a non-empty selection widened to whole characters as users see them.
    std::pair<qsizetype, qsizetype> range(const QString& text) const;
    friend bool operator==(const StrudelPosition3&, const StrudelPosition3&) = default;
};

}  // namespace quillmar::patterns
