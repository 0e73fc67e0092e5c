// The arrangement of "玉阶听泉 · D 大调卡农": a classical canon in D over the eight-chord ground, for
// cello, guzheng, piano and violin. Each four-bar round adds a voice; the violin's theme returns on the
// piano one round later, so the two voices answer each other as a canon does.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/Song.h"
#include "stage/DemoSongs.h"
#include "stage/SongEdits.h"
#include "stage/SongJson.h"

namespace {

using namespace quillmar;

constexpr std::int64_t piano = 0, guzheng = 7, violin = 9, cello = 11;
constexpr std::int64_t barSteps = 16, chordSteps = 8, rounds = 6;

// The ground, two chords a bar: D A Bm F♯m G D G A. Bass pitch and whether the third is minor.
struct Chord {
    std::int64_t bass;
    bool minor;
};
constexpr std::array<Chord, 8> ground{{{50, false}, {45, false}, {47, true}, {42, true},
                                       {43, false}, {50, false}, {43, false}, {45, false}}};

// The three themes, one list per chord of the ground: the long theme in half notes, the walking theme
// in quarters and the running theme in eighths.
constexpr std::array<std::array<std::int64_t, 1>, 8> longTheme{{{78}, {76}, {74}, {73}, {71}, {69}, {71}, {73}}};
constexpr std::array<std::array<std::int64_t, 2>, 8> walkingTheme{
    {{74, 73}, {71, 69}, {71, 74}, {73, 69}, {67, 71}, {69, 66}, {67, 71}, {69, 73}}};
constexpr std::array<std::array<std::int64_t, 4>, 8> runningTheme{{{66, 69, 74, 78},
                                                                   {76, 73, 69, 73},
                                                                   {74, 71, 66, 71},
                                                                   {73, 69, 66, 69},
                                                                   {67, 71, 74, 79},
                                                                   {78, 74, 69, 74},
                                                                   {71, 74, 79, 83},
                                                                   {81, 76, 73, 76}}};

std::int64_t humanLag(std::int64_t seed) { return (seed * 7 + 3) % 13; }

void add(Song& song, std::int64_t track, std::int64_t pitch, std::int64_t step, std::int64_t length,
         std::int64_t velocity, std::int64_t lagMs) {
    Note e;
    e.t = track;
    e.n = std::clamp(pitch, low()[static_cast<std::size_t>(track)], high()[static_cast<std::size_t>(track)]);
    e.s = step;
    e.d = length;
    e.v = std::clamp<std::int64_t>(velocity, 1, 127);
    e.lag = static_cast<double>(lagMs) / 1000.0;
    song.events.push_back(e);
}

template <std::size_t N>
void theme(Song& song, std::int64_t track, const std::array<std::array<std::int64_t, N>, 8>& notes,
           std::int64_t start, std::int64_t octave, std::int64_t velocity) {
    constexpr std::int64_t each = chordSteps / static_cast<std::int64_t>(N);
    for (std::size_t c = 0; c < notes.size(); ++c)
        for (std::size_t k = 0; k < N; ++k) {
            const std::int64_t step = start + static_cast<std::int64_t>(c) * chordSteps + static_cast<std::int64_t>(k) * each;
            const std::int64_t accent = k == 0 ? 6 : 0;
            add(song, track, notes[c][k] + 12 * octave, step, each, velocity + accent, humanLag(step) + 8);
        }
}

Song jade() {
    Song song = stage::blank(Genre::classical);
    song.title = "玉阶听泉 · D 大调卡农";
    song.bpm = 72;
    song.piano = PianoVoice::felt;
    stage::toggle(song, guzheng);
    song.chords.clear();
    for (std::int64_t r = 0; r < rounds; ++r)
        for (const char* chord : {"D · A", "Bm · F♯m", "G · D", "G · A"}) song.chords.emplace_back(chord);
    song.chords.emplace_back("D");
    song.sections = {"泉眼", "涟漪", "主题", "应答", "流水", "齐鸣", "归静"};
    song.markers = {0, 4, 8, 12, 16, 20, 24};
    song.volume[piano] = 0.84;
    song.volume[guzheng] = 0.7;
    song.volume[violin] = 0.76;
    song.volume[cello] = 0.8;
    song.pan[guzheng] = -0.35;
    song.pan[violin] = 0.3;
    song.pan[cello] = -0.15;
    song.tones[piano] = {0.74, 0.42, 0.6, 0.4};
    song.tones[guzheng] = {0.72, 0.56, 0.62, 0.44};
    song.tones[violin] = {0.74, 0.45, 0.55, 0.45};
    song.tones[cello] = {0.76, 0.4, 0.58, 0.38};

    for (std::int64_t r = 0; r < rounds; ++r) {
        const std::int64_t start = r * 4 * barSteps;
        const std::int64_t swell = 4 * r;  // each round a little louder
        for (std::size_t c = 0; c < ground.size(); ++c) {
            const Chord chord = ground[c];
            const std::int64_t at = start + static_cast<std::int64_t>(c) * chordSteps;
            const std::int64_t third = chord.minor ? 3 : 4;
            add(song, cello, chord.bass, at, chordSteps, 66 + swell, humanLag(at) + 10);
            if (r >= 1) {
                // The spring: the guzheng ripples through the chord in eighths, upward then back.
                const std::array<std::int64_t, 4> ripple{chord.bass + 12, chord.bass + 19, chord.bass + 24,
                                                         chord.bass + 24 + third};
                for (std::int64_t k = 0; k < 4; ++k)
                    add(song, guzheng, ripple[static_cast<std::size_t>(k)], at + 2 * k, 2, 54 + swell - 3 * k,
                        humanLag(at + k) + 4);
            }
            if (r >= 4) {
                // Full rounds: the piano's left hand holds the open chord under the voices.
                add(song, piano, chord.bass, at, chordSteps, 58 + swell, humanLag(at) + 12);
                add(song, piano, chord.bass + 7, at, chordSteps, 52 + swell, humanLag(at) + 18);
            }
        }
        switch (r) {
        case 2: theme(song, violin, longTheme, start, 0, 74); break;
        case 3:
            theme(song, violin, walkingTheme, start, 0, 78);
            theme(song, piano, longTheme, start, 0, 66);
            break;
        case 4:
            theme(song, violin, runningTheme, start, 0, 80);
            theme(song, piano, walkingTheme, start, 0, 70);
            break;
        case 5:
            theme(song, violin, longTheme, start, 1, 86);
            theme(song, piano, runningTheme, start, 0, 74);
            break;
        default: break;
        }
    }

    // The close: one held D major chord, the piano rolling it from the bottom.
    const std::int64_t end = rounds * 4 * barSteps;
    add(song, cello, 38, end, 13, 64, 20);
    add(song, violin, 78, end, 13, 62, 60);
    for (std::int64_t k = 0; const std::int64_t pitch : {50, 57, 62, 66, 69, 74}) {
        add(song, piano, pitch, end, 13, 60 - 2 * k, 30 + 40 * k);
        ++k;
    }
    add(song, guzheng, 86, end, 8, 48, 280);

    song.lo = 0;
    song.hi = 3;
    return song;
}

}  // namespace

int main() {
    const std::string text = stage::encode(jade());
    stage::read(text);  // the stage must accept what ships; this throws for a song it would refuse
    std::cout << text;
    return std::cout ? 0 : 1;
}
