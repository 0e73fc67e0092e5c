#pragma once

#include <string_view>

#include "core/Bytes.h"
#include "document/Opus.h"

namespace quillmar::desk::opus {

// A project document from file bytes by the file's extension: a project JSON file ("json" in any letter
// case) is read and validated; any other extension is refused with a message until its reader exists.
// Throws the reader's or validator's error.
document::Opus open(const Bytes& data, std::string_view ext);

}  // namespace quillmar::desk::opus
