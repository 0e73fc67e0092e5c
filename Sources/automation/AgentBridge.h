#pragma once

#include "core/Json.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::automation {

// The desk side of live control: the "studio…" actions on the project open in `desk`, every one but
// reading the status and stopping guarded by the session's revision token. Main thread only. Refusals
// are `OpusError`s in Chinese; malformed requests throw `Failure::invalid()`.
json::Value remote(desk::Desk3& desk, const json::Value& request);

// Largest JSON of one track the bridge sends, in bytes.
inline constexpr std::size_t maxTrackBytes = 1'899'999;
inline constexpr std::size_t maxEdits = 512;

}  // namespace quillmar::automation
