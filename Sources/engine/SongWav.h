#pragma once

#include <cstdint>
#include <optional>

#include "core/Bytes.h"
#include "core/Song.h"

namespace quillmar::engine {

// Longest stereo and mono renders, in frames: the data size must fit the 32-bit RIFF sizes.
inline constexpr std::int64_t wavStereoLimit = 1'073'741'814;
inline constexpr std::int64_t wavMonoLimit = 2'147'483'629;

// The stage song rendered through a private live mixer into a 16-bit 44.1 kHz WAV file image, over all
// its bars at its tempo, with no reverb tail and a 441-frame fade at the end. Without `track` the whole
// mix of the heard tracks at their volumes; with one, that track alone at full level (a stem). Stereo
// only when the song has pans or a hall reverb, else mono. Throws `Failure::invalid()` for a render too
// long for the format, a tempo below 1 or a track outside the instrument table (-1 … 106), and passes on
// the error of decoding the voice take.
Bytes wav(const Song& song, std::optional<std::int64_t> track = std::nullopt);

}  // namespace quillmar::engine
