#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/Json.h"

// Binary property lists ("bplist00"), the kinds small settings files hold: dictionaries, arrays, ASCII and
// UTF-16 strings, integers and reals. Values are held as `json::Value` (objects for dictionaries, whose
// keys are strings), so a decoded list is read with `json::In` and its typed path errors.
namespace quillmar::plist {

// Lists larger than this are refused before any decoding.
inline constexpr std::size_t maxSize = 65'536;
// Deepest nesting of arrays and dictionaries accepted.
inline constexpr int maxDepth = 32;

// The binary form of a value made of objects, arrays, strings, integers and numbers. Throws `Failure`
// for any other kind (null, booleans, bytes) or a non-finite number.
std::string encode(const json::Value& value);

// Reads a binary list. Every offset, count, object reference and the nesting depth are checked, and a
// list that refers to one object many times cannot make the work grow beyond its size. Throws
// `Failure::invalid()` for anything malformed, for an unsupported kind and for data over `maxSize`.
json::Value decode(std::string_view data);

}  // namespace quillmar::plist
