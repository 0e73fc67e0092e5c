#pragma once

#include "platform/media/Media.h"

namespace quillmar::platform {

// Reads audio files from memory, plain WAV files itself (PlainWav.h) and every other with FFmpeg: custom
// I/O over the bytes (no file is written anywhere), only the demuxers of the accepted formats, and no
// demuxer may open another file or URL.
class FfmpegMedia final : public Media {
public:
    FfmpegMedia();
    std::unique_ptr<AudioReader> open(std::span<const std::uint8_t> bytes) const override;
};

// FFmpeg's reader alone, even for a file the plain WAV reader takes (that reader is held to it).
std::unique_ptr<AudioReader> openWithFfmpeg(std::span<const std::uint8_t> bytes);

}  // namespace quillmar::platform
