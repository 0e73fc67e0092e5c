#pragma once

#include <cstdint>
#include <string_view>

#include "core/Bytes.h"
#include "document/Opus.h"

namespace quillmar::desk::opus {

// The most bytes of one imported audio file (180 MiB).
inline constexpr std::size_t maxAudioBytes = 188'743'680;

// Puts imported audio into `opus` as `kind` says: "zone" a sample layer of track `index` at `root` and
// highest velocity `velocity` (replacing the layer of that root and velocity); "A" or "B" the impulse
// response of that send return; anything else an audio clip at beat `at`, named `name`, with 4/4 bars
// appended at the last tempo until it fits (at most 512 bars). The audio is probed from memory: nothing
// is written to disk. Empty or oversized bytes and a bad index give `Failure::invalid()`; audio that is not
// 1–2 channels of at most 15 minutes, an impulse response over 12 s and a clip past 512 bars give
// `OpusError`. Every failure leaves `opus` as it was, except that bars appended for a clip that still did
// not fit stay: callers that must keep their project work on a copy.
void loadAudio(document::Opus& opus, const Bytes& data, std::string_view name, std::string_view kind,
               std::int64_t index, double at, std::int64_t root, std::int64_t velocity);

}  // namespace quillmar::desk::opus
