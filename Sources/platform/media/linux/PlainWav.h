#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/media/Media.h"

namespace quillmar::platform {

// A reader for the plainest WAV files (integer PCM of 8, 16, 24 or 32 bits or float of 32 or 64 bits, one
// or two channels, the format chunk before a data chunk whose stated size the file holds whole) that
// delivers exactly what FFmpeg would, without loading FFmpeg: the program's own impulses are such files.
// Anything else answers nullptr and is left to FFmpeg, which words its refusals.
std::unique_ptr<AudioReader> openPlainWav(std::span<const std::uint8_t> bytes);

}  // namespace quillmar::platform
