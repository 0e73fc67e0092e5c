#pragma once

#include <string_view>

#include "core/Bytes.h"
#include "document/Opus.h"

namespace quillmar::desk::files {

// The bytes of a non-audio export kind: the project's JSON document for "json" and every kind that is
// not a notation kind. The notation kinds ("mid", "musicxml", "staff", "number", "tab") are refused with
// a message until their writers exist. Throws the document writer's errors (the 270 MiB cap, a value that
// cannot be written).
Bytes deliver(const document::Opus& opus, std::string_view kind);

}  // namespace quillmar::desk::files
