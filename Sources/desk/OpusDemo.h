#pragma once

#include "document/Opus.h"

namespace quillmar::desk::opus {

// The built-in production demo project. Its resources are not shipped yet, so this always throws
// `OpusError`; start-up then falls back to the blank project.
document::Opus demo();

}  // namespace quillmar::desk::opus
