#pragma once

#include "core/Bytes.h"
#include "core/Song.h"

namespace quillmar {

// The stage song as a Standard MIDI File of format 1 at 960 ticks per quarter: a conductor track with the
// tempo, 4/4, section and chord markers, then one track per instrument of the song but the voice, the
// drums on channel 10. Keys and velocities are written within 0 … 127; markers without a section name and
// drum pads outside the kit are left out. Never fails.
Bytes midi(const Song& song);

}  // namespace quillmar
