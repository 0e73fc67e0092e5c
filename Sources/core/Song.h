#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/Bytes.h"
#include "core/Catalogue.h"
#include "core/GuitarRig.h"
#include "core/Hall.h"
#include "core/RigScene.h"
#include "core/Uuid.h"

namespace quillmar {

// One event of the stage song. Positions and lengths are sixteenth-note steps of 15 / bpm seconds.
struct Note {
    Uuid id = Uuid::make();
    std::int64_t t = 0;  // track: catalogue index; -1 is the metronome click
    std::int64_t n = 0;  // MIDI note; drum-piece number 0 … 10 on track 3; 0 on the voice track
    std::int64_t s = 0;  // start step
    std::int64_t d = 1;  // duration in steps, at least 1
    std::int64_t v = 96; // velocity 1 … 127
    double lag = 0;      // seconds after the start step at which it sounds
    std::optional<std::int64_t> string{};  // 1 … 6
    std::optional<std::int64_t> fret{};    // 0 … 24
    std::optional<double> sourceOffset{};  // voice track: seconds into the recording where this event begins

    friend bool operator==(const Note&, const Note&) = default;
};

// The song the stage plays and records into: bars of 16 steps, the five fixed tracks (0 piano, 1 guitar,
// 2 bass, 3 drums, 4 voice) plus any extra catalogue tracks, and one list of events for all of them.
// A default-constructed song is the stage's default song.
struct Song {
    // Track → stereo position −1 … 1; a track without an entry is centred.
    std::map<std::int64_t, double> pan;
    Hall reverb = Hall::liveStart();
    bool reverbAutomation = true;
    std::vector<HallScene> halls;   // sorted by bar
    std::vector<RigScene> scenes;   // sorted by step
    bool automation = true;         // the rig scenes are in force
    PianoVoice piano = PianoVoice::concert;
    Genre genre = Genre::rock;
    GuitarRig rig = GuitarRig::crunch();  // the guitar rig outside rig scenes
    std::string title = "Untitled";
    std::int64_t bpm = 96;
    // One chord per bar: its length is the bar count.
    std::vector<std::string> chords = std::vector<std::string>(4);
    std::vector<std::string> sections{"Intro"};
    std::vector<std::int64_t> markers{0};  // first bar of each section
    std::vector<std::int64_t> extraTracks; // in the order they were switched on
    std::vector<Note> events;
    // Indexed by track: 5 entries without extra tracks, one per catalogue index with them.
    std::vector<double> volume = std::vector<double>(5, 0.86);
    std::vector<bool> mute = std::vector<bool>(5, false);
    std::vector<bool> solo = std::vector<bool>(5, false);
    // Track → gain, brightness, decay, space; a track without an entry uses defaultTones.
    std::map<std::int64_t, std::vector<double>> tones;
    // The microphone recording of the voice track: the bytes of its audio file.
    std::optional<Bytes> voice;
    std::int64_t lo = 0;  // first bar of the loop range
    std::int64_t hi = 3;  // last bar of the loop range, inclusive
    bool loop = false;

    static constexpr std::array<double, 4> defaultTones{0.75, 0.5, 0.5, 0.15};

    // 0, 1, 2, 3, 4, then the extra tracks in the order they were switched on.
    std::vector<std::int64_t> tracks() const;

    // Whether a track is heard under its mute flag and the solo flags of the song's tracks. A track outside
    // the mixer lists is not heard.
    bool audible(std::int64_t track) const;

    // The guitar rig in force at a step: that of the last rig scene at or before it while `automation` is
    // on, else `rig`.
    GuitarRig rigAt(std::int64_t step) const;

    // Keeps the rig scenes in step when the steps start ..< end are replaced by `length` new steps.
    void spliceScenes(std::int64_t start, std::int64_t end, std::int64_t length, bool copy);

    friend bool operator==(const Song&, const Song&) = default;
};

}  // namespace quillmar
