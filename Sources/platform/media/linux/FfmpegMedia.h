#pragma once

#include "platform/media/Media.h"

namespace quillmar::platform {

// Reads audio files from memory with FFmpeg: custom I/O over the bytes (no file is written anywhere), only
// the demuxers of the accepted formats, and no demuxer may open another file or URL.
class FfmpegMedia final : public Media {
public:
    FfmpegMedia();
    std::unique_ptr<AudioReader> open(std::span<const std::uint8_t> bytes) const override;
};

}  // namespace quillmar::platform
