#pragma once

#include <optional>
#include <string>

#include "core/Bytes.h"

namespace quillmar::desk::opus {

// The one check every impulse response passes before it goes into a project, whether imported or
// taken from the program's resources: readable audio, mono or stereo, longer than 0 and at most 12
// seconds. The samples are counted by decoding, never taken from the header, and a file that fails to
// decode to its end (truncated, damaged) is refused. Gives the refusal to show, or nothing when the bytes may be stored.
std::optional<std::string> checkImpulse(const Bytes& bytes);

}  // namespace quillmar::desk::opus
