/*
 * Derives the three filters from their gains and the fixed band settings; `enabled` stays false
 * when all gains are zero.
 */
#include "engine/Equalizer3.h"

namespace quillmar::engine {

Equalizer3::Equalizer3(double lowDB, double midDB, double highDB, double sampleRate)
    : low(Biquad3::lowShelf(lowDB, lowFrequency, sampleRate)),
      mid(Biquad3::peaking(midDB, midFrequency, midQ, sampleRate)),
      high(Biquad3::highShelf(highDB, highFrequency, sampleRate)),
      enabled(lowDB != 0 || midDB != 0 || highDB != 0) {}

}  // namespace quillmar::engine
