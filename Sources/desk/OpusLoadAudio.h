#pragma once

#include <cstdint>
#include <string_view>

#include "core/Bytes.h"
#include "document/Opus.h"

namespace quillmar::desk::opus {

// Puts imported audio into `opus` as `kind` says: "zone" a sample layer of track `index` at `root` and
// highest velocity `velocity`; "A" or "B" the impulse response of that send return; anything else an
// audio clip at beat `at`, named `name`. The audio loader is not built yet: every call is refused with a
// message and `opus` stays as it was.
void loadAudio(document::Opus& opus, const Bytes& data, std::string_view name, std::string_view kind,
               std::int64_t index, double at, std::int64_t root, std::int64_t velocity);

}  // namespace quillmar::desk::opus
