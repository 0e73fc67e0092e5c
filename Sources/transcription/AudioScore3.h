#pragma once

#include <cstdint>
#include <stop_token>
#include <utility>
#include <vector>

#include "core/Bytes.h"
#include "core/Uuid.h"
#include "document/Opus.h"
#include "transcription/AudioTranscription3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::transcription {

using Event = AudioTranscription3::Event;

// The detected notes of a passage, their corrected copy (same length and order) and the selected note.
// Times are seconds from the start of the passage.
struct MelodyReview3 {
    std::vector<Event> detected;
    std::vector<Event> events;
    std::int64_t index = 0;

    bool valid() const noexcept { return index >= 0 && index < static_cast<std::int64_t>(events.size()); }
    // Selects the note nearest `at` (inside a note counts as 0), the earliest on a tie.
    void pick(double at);
    // Moves the selected note by one semitone, within the instrument's range; drums and voice never.
    void adjust(int step, std::int64_t instrument);
    // The selected note differs from its detected form.
    bool corrected() const;
    // The seconds a preview plays: from 0.35 s before the selected note, at most 30 s, inside the passage.
    std::pair<double, double> window(double length) const;
};

// A stretch of a recorded clip on the focused track, with the project state it was taken from.
class AudioSelection3 {
public:
    // Checks and captures a selection of `clip` from `left` to `right` seconds. Throws `OpusError` with
    // the message in the interface language.
    AudioSelection3(const desk::Desk3& desk, document::Clip3 clip, double left, double right);

    Uuid id;
    Uuid revision;
    Uuid source;
    document::Clip3 clip;
    double left = 0;
    double right = 0;

    double length() const noexcept { return right - left; }

    // The passage as mono samples at 12,000 Hz, decoded from memory: the louder channel of a stereo
    // recording (the left one on equal energies).
    std::vector<float> read(std::stop_token stop = {}) const;
    // The notes of the passage; never empty (an empty result is refused with a message).
    std::vector<Event> detect(std::stop_token stop = {}) const;
    // A 44.1 kHz 16-bit WAV of the notes inside the review's preview window, timed from its start.
    Bytes preview(const MelodyReview3& review, std::int64_t instrument, std::stop_token stop = {}) const;
    // Adds the notes as a new track right below the recording, as one undo step, and focuses it.
    void insert(const std::vector<Event>& events, std::int64_t instrument, desk::Desk3& desk) const;

    static constexpr double rate = 12000;
    static constexpr std::int64_t mostTracks = 96;
};

// Whether an instrument can carry a melody of these pitches: not drums or voice, in the catalogue, and
// every pitch inside its range.
bool covers(std::int64_t instrument, const std::vector<Event>& events);

}  // namespace quillmar::transcription
