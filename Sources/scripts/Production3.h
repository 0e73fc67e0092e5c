#pragma once

#include <string>
#include <vector>

#include "document/Opus.h"

namespace quillmar::scripts {

// How `newer` differs from `earlier`, one line per change in the interface language; empty when they
// are the same.
std::vector<std::string> differences(const document::Opus& newer, const document::Opus& earlier, bool english);

}  // namespace quillmar::scripts
