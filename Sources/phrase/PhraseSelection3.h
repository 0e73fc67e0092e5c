#pragma once

#include <cstdint>
#include <optional>

#include "core/BarLoop3.h"
#include "core/Uuid.h"
#include "document/BeatClock3.h"
#include "document/Opus.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::phrase {

// Frames per second of every phrase buffer and of the take's timing.
inline constexpr double phraseRate = 44100;

// The frame of a time in seconds: rounded to the nearest frame, halves away from zero.
std::int64_t phraseFrame(double seconds);

// The four bars of a phrase and how time after their start maps to project beats.
struct PhraseTiming3 {
    document::BeatClock3 clock;
    std::int64_t first = 0;

    std::int64_t startFrame() const;
    std::int64_t endFrame() const;
    // Each end rounded on its own, then subtracted.
    std::int64_t frames() const { return endFrame() - startFrame(); }
    // One bar of the first bar's meter at its start tempo; a ramp inside it is ignored.
    std::int64_t countFrames() const;
    double startBeat() const;
    double endBeat() const;
    const document::Bar3& firstBar() const;
    // Seconds of one meter beat of the first bar at its start tempo.
    double beatSeconds() const;

    // The project beat `seconds` after the first bar starts; never outside the four bars.
    double beat(double seconds) const;
};

// What a recording works on, taken from the desk when the recorder opens, and the test that the desk has
// not moved on since. The recording panel takes and checks one the same way.
struct PhraseSelection3 {
    document::Opus score;
    Uuid revision;
    Uuid focus;
    double at = 0;
    std::optional<BarLoop3> loop;

    PhraseSelection3() = default;
    explicit PhraseSelection3(const desk::Desk3& desk);

    // Throws `OpusError` "Project or selection changed. Reopen Recording." when the desk's revision,
    // focus, playhead (exactly) or loop differ from the capture.
    void validate(const desk::Desk3& desk) const;
    // The four bars, or the refusal: no four whole bars from the first, or no room for one more track.
    PhraseTiming3 timing() const;
    // The bar the phrase starts at, whether or not the project leaves room for it: the loop's first bar,
    // else the bar that holds the playhead.
    std::int64_t firstBar() const;
};

// A finished take: the new track and the project with it appended, already validated.
struct PhraseTake3 {
    Uuid id;
    PhraseSelection3 selection;
    document::Opus score;
    document::Part3 part;

    // Refuses an empty track, and passes on the project validation's own error.
    PhraseTake3(PhraseSelection3 selection, document::Part3 part);
};

}  // namespace quillmar::phrase
