#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "core/Json.h"

namespace quillmar::automation {

// The integer of an integral JSON number that fits 64 bits — 2 and 2.0 alike, never a boolean. The JSON
// reader keeps integer tokens apart from fractional ones, and outside callers write either.
inline std::optional<std::int64_t> integral(const json::Value* value) {
    if (!value || value->bigInteger()) return std::nullopt;
    if (value->kind() == json::Value::Kind::integer) return value->integer();
    if (value->kind() != json::Value::Kind::number) return std::nullopt;
    const double d = value->number();
    if (!std::isfinite(d) || std::floor(d) != d || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(d);
}

}  // namespace quillmar::automation
