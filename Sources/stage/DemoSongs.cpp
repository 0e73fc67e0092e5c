/*
 * Composes the built-in songs: a rock piece, a classical piece, a canon, a song whose notes come
 * from a bundled resource, and the blank song the first three start from. Notes are placed in
 * steps from the start of the song, 16 to a bar, and are appended part by part, so song.events is
 * not in time order. The rock and classical pieces are written bar by bar from tables of 16 bars,
 * the canon in ten blocks of 64 steps and a close. Small variations in velocity and delay come
 * from remainders of position and pitch rather than from random numbers, so a rebuilt song plays
 * the same. Song-wide settings such as tracks, volumes and chords are filled in before the notes
 * are added.
 */
#include "stage/DemoSongs.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "core/Catalogue.h"
#include "core/Hall.h"
#include "core/Text.h"
#include "stage/SongEdits.h"

namespace quillmar::stage {

namespace {

// Steps in a bar. Bar m begins at step 16 * m, so a piece of 16 bars covers steps 0 to 255.
constexpr std::int64_t bar = 16;
// A note resource larger than this is not ours; it is treated as unreadable.
constexpr std::uintmax_t maxResourceBytes = 16 * 1024 * 1024;

// One note of a per-bar table: step within the bar, pitch, length in steps, velocity.
struct Q {
    // Counted from the start of the bar, 0 to 15; the bar writers add 16 * m to get the place in
    // the song.
    std::int64_t at;
    std::int64_t pitch;
    std::int64_t len;
    std::int64_t vel;
};
using Bar = std::vector<Q>;

// The callers pass track, pitch, start step, length, velocity and delay, in that order. They are
// all plain integers, so two swapped arguments still compile. The delay is given in milliseconds
// and stored in seconds: 13 becomes 0.013.
Note note(std::int64_t t, std::int64_t n, std::int64_t s, std::int64_t d, std::int64_t v, std::int64_t lagMs) {
    Note e;
    e.t = t;
    e.n = n;
    e.s = s;
    e.d = d;
    e.v = v;
    e.lag = static_cast<double>(lagMs) / 1000.0;
    return e;
}

// Open strings of the guitar from the highest (string 1) to the lowest (string 6).
constexpr std::array<std::int64_t, 6> openStrings{64, 59, 55, 50, 45, 40};

// Takes a string number from 1 to 6, which is used as an index without a check. The fret is the
// distance from the open string, so pitch 47 on string 5 gives 47 - 45 = 2. The string must not be
// tuned above the pitch, or the fret turns negative.
Note fretted(Note e, std::int64_t string) {
    e.string = string;
    e.fret = e.n - openStrings[static_cast<std::size_t>(string - 1)];
    return e;
}

// Toggling a track that is already on would turn it off, so the list is searched first. This
// matters for classical(), which names tracks 9 and 11 after blank() has already toggled them.
void switchOn(Song& song, std::int64_t track) {
    if (std::find(song.extraTracks.begin(), song.extraTracks.end(), track) == song.extraTracks.end())
        toggle(song, track);
}

// Tracks that are not named keep the level they had. The track number indexes song.volume directly
// and has to be one of its entries.
void setVolumes(Song& song, std::initializer_list<std::pair<std::int64_t, double>> volumes) {
    for (auto [track, level] : volumes) song.volume[static_cast<std::size_t>(track)] = level;
}

std::vector<std::string> splitSpaces(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string_view::npos) end = text.size();
        // Runs of spaces and spaces at either end give no empty entries, so "D  Bm" splits into
        // "D" and "Bm".
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A whole field as a decimal integer with an optional sign; anything else is not an integer.
std::optional<std::int64_t> integerField(std::string_view field) {
    // std::from_chars takes a minus but no plus, so one plus is removed here: "+5" gives 5. With
    // "+-5" the plus is left in place so that the parse fails, and a lone "+" fails as well.
    if (field.size() > 1 && field.front() == '+' && field[1] != '-') field.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // Requiring the parse to end at the end of the field rejects "12x", and the error code catches
    // values that do not fit 64 bits.
    if (field.empty() || error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

// A missing, oversized, unreadable or wrongly encoded resource gives the same empty result, so the
// caller needs to handle just one case.
std::optional<std::string> readResource(const engine::Resources& resources, std::string_view name,
                                        std::string_view ext) {
    auto path = resources.find(name, ext);
    if (!path) return std::nullopt;
    std::error_code error;
    // The size is checked before anything is read, so an oversized file is never loaded into
    // memory. The error_code form makes a failed query an ordinary empty result instead of an
    // exception.
    const auto size = std::filesystem::file_size(*path, error);
    if (error || size > maxResourceBytes) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text{std::istreambuf_iterator<char>(in), {}};
    if (in.bad() || !text::validUtf8(text)) return std::nullopt;
    return text;
}

// ---------------------------------------------------------------------------------------------------
// Rock

const std::array<Bar, 16>& rockRiff() {
    // One entry per bar, holding only the lowest note of each chord; rockGuitar stacks the upper
    // notes on it. The lengths matter too, as notes of three steps or more get a third voice.
    static const std::array<Bar, 16> riff{{
        {{0, 40, 2, 113}, {4, 43, 1, 100}, {6, 45, 3, 111}, {12, 50, 2, 104}, {14, 43, 1, 92}},
        {{0, 40, 4, 118}},
        {{0, 40, 2, 113}, {4, 43, 1, 100}, {6, 45, 3, 111}},
        {{0, 48, 3, 112}, {4, 48, 2, 98}, {8, 47, 3, 110}, {12, 47, 2, 100}},
        {{0, 48, 3, 110}, {6, 48, 2, 98}, {10, 48, 2, 104}, {14, 48, 1, 90}},
        {{0, 50, 3, 110}, {6, 50, 2, 98}, {10, 50, 2, 104}, {14, 50, 1, 90}},
        {{0, 40, 3, 112}, {6, 40, 2, 99}, {10, 43, 2, 104}, {14, 45, 1, 92}},
        {{0, 47, 3, 111}, {6, 47, 2, 98}, {10, 47, 2, 103}, {14, 45, 1, 90}},
        {{0, 43, 4, 116}, {6, 43, 2, 101}, {8, 43, 3, 110}, {12, 43, 2, 102}},
        {{0, 50, 4, 115}, {6, 50, 2, 100}, {8, 50, 3, 109}, {12, 50, 2, 101}},
        {{0, 45, 4, 116}, {6, 45, 2, 101}, {8, 45, 3, 110}, {12, 45, 2, 102}},
        {{0, 40, 4, 117}, {6, 40, 2, 101}, {8, 43, 3, 109}, {12, 45, 2, 103}},
        {{0, 48, 4, 116}, {6, 48, 2, 100}, {8, 48, 3, 110}, {12, 48, 2, 101}},
        {{0, 50, 4, 115}, {6, 50, 2, 100}, {8, 50, 3, 109}, {12, 50, 2, 102}},
        {{0, 47, 2, 118}, {3, 47, 2, 112}, {6, 47, 3, 116}, {12, 47, 2, 110}},
        {{0, 40, 13, 121}},
    }};
    return riff;
}

const std::array<Bar, 16>& rockLead() {
    // A second line for the same guitar track as the riff. The last bar is empty, which leaves the
    // closing chord of 13 steps alone.
    static const std::array<Bar, 16> lead{{
        {{3, 40, 1, 80}, {10, 40, 1, 91}},
        {{3, 40, 1, 82}, {10, 43, 1, 90}},
        {{3, 40, 1, 81}, {10, 40, 1, 92}, {14, 43, 1, 85}},
        {{4, 55, 2, 88}, {8, 59, 2, 92}, {12, 62, 3, 96}},
        {{4, 48, 1, 81}, {8, 64, 3, 101}, {11, 67, 1, 93}, {12, 69, 2, 109}, {14, 67, 2, 95}},
        {{0, 66, 4, 100}, {6, 69, 2, 96}, {8, 74, 3, 105}, {12, 71, 4, 98}},
        {{0, 67, 3, 102}, {4, 64, 2, 94}, {8, 71, 4, 104}, {12, 67, 3, 96}},
        {{0, 66, 4, 99}, {6, 63, 2, 92}, {8, 71, 6, 106}},
        {{0, 71, 2, 104}, {2, 74, 2, 98}, {4, 79, 4, 110}, {10, 78, 2, 100}, {12, 74, 4, 103}},
        {{0, 74, 4, 106}, {6, 78, 2, 99}, {8, 81, 4, 111}, {12, 78, 4, 101}},
        {{0, 76, 2, 105}, {2, 73, 2, 97}, {4, 69, 4, 103}, {10, 73, 2, 96}, {12, 76, 4, 104}},
        {{0, 79, 6, 112}, {8, 78, 2, 100}, {10, 76, 2, 98}, {12, 74, 4, 102}},
        {{0, 72, 4, 104}, {6, 76, 2, 97}, {8, 79, 4, 108}, {12, 76, 4, 100}},
        {{0, 74, 4, 106}, {6, 78, 2, 99}, {8, 81, 6, 112}},
        {{0, 78, 3, 106}, {4, 75, 2, 100}, {6, 71, 2, 97}, {10, 75, 2, 112}, {12, 71, 2, 99}},
        {},
    }};
    return lead;
}

const std::array<Bar, 4>& rockIntroBass() {
    // Covers bars 0 to 3 only; rockBassAndPiano turns to its root patterns from bar 4, so a larger
    // index must not reach this table.
    static const std::array<Bar, 4> bass{{
        {{0, 28, 2, 110}, {3, 28, 1, 82}, {4, 31, 1, 96}, {6, 33, 3, 105}, {10, 28, 1, 85}, {12, 38, 2, 103},
         {14, 31, 1, 87}},
        {{0, 28, 4, 112}, {6, 28, 2, 90}, {8, 31, 2, 98}, {10, 33, 2, 100}, {12, 35, 2, 96}, {14, 38, 2, 94}},
        {{0, 28, 2, 110}, {3, 28, 1, 84}, {4, 31, 1, 97}, {6, 33, 3, 106}, {10, 28, 1, 86}, {12, 38, 2, 102}},
        {{0, 36, 3, 110}, {4, 36, 2, 96}, {8, 35, 3, 108}, {12, 35, 2, 98}, {14, 40, 2, 92}},
    }};
    return bass;
}

// Picks a string on which the lead pitches of the table have a fret of zero or more: 69 lands on
// string 1 at fret 5, 62 on string 2 at fret 3, 59 on string 5 at fret 14 and 43 on string 6 at
// fret 3. A new pitch in the lead table should be checked against these limits.
std::int64_t leadString(std::int64_t pitch) {
    if (pitch >= 69) return 1;
    if (pitch >= 62) return 2;
    if (pitch >= 45) return 5;
    return 6;
}

void rockGuitar(Song& song, std::int64_t m) {
    const std::int64_t start = bar * m;
    for (const Q& q : rockRiff()[static_cast<std::size_t>(m)]) {
        // Roots below 45, the open fifth string, have to start on string 6; the others start on
        // string 5. The fifth and the octave take the next strings up, so the notes of one chord
        // never share a string.
        const bool low = q.pitch < 45;
        const std::int64_t lag = (q.at + 3 * m) % 5;
        const std::int64_t s = start + q.at;
        song.events.push_back(fretted(note(1, q.pitch, s, q.len, q.vel, lag), low ? 6 : 5));
        // The fifth sounds 6 ms after the root and the octave 13 ms after it, each softer than the
        // last, like a downward strum. In bar 2 at step 6 the root 45 has delay (6 + 6) % 5 = 2,
        // which gives pitches 45, 52 and 57 at 2, 8 and 15 ms with velocities 111, 102 and 92.
        song.events.push_back(fretted(note(1, q.pitch + 7, s, q.len, q.vel - 9, lag + 6), low ? 5 : 4));
        if (q.len >= 3)
            song.events.push_back(fretted(note(1, q.pitch + 12, s, q.len, q.vel - 19, lag + 13), low ? 4 : 3));
    }
    for (const Q& q : rockLead()[static_cast<std::size_t>(m)]) {
        // Gives 3 to 9 ms, so the lead never falls exactly on the step.
        const std::int64_t lag = ((q.at + 2 * m) % 7) + 3;
        song.events.push_back(fretted(note(1, q.pitch, start + q.at, q.len, q.vel, lag), leadString(q.pitch)));
    }
}

void rockBassAndPiano(Song& song, std::int64_t m) {
    const std::int64_t start = bar * m;
    if (m < 4) {
        for (const Q& q : rockIntroBass()[static_cast<std::size_t>(m)])
            song.events.push_back(note(2, q.pitch, start + q.at, q.len, q.vel, ((m + q.at) % 5) + 4));
        // The first four bars have no piano; leaving here also keeps m - 4 below from becoming a
        // negative index.
        return;
    }
    static constexpr std::array<std::int64_t, 12> roots{36, 38, 28, 35, 31, 38, 33, 28, 36, 38, 35, 28};
    // The note at step 14 of bars 4 to 13, which leads into the following root from at most three
    // semitones away: bar 4 ends on 37 before the 38 of bar 5. The patterns of the last two bars
    // do not use their entries.
    static constexpr std::array<std::int64_t, 12> approach{37, 30, 33, 30, 37, 32, 31, 35, 37, 36, 30, 28};
    static constexpr std::array<std::array<std::int64_t, 3>, 12> chords{{{55, 60, 64}, {57, 62, 66}, {55, 59, 64},
                                                                         {57, 63, 66}, {59, 62, 67}, {57, 62, 66},
                                                                         {57, 61, 64}, {55, 59, 64}, {55, 60, 64},
                                                                         {57, 62, 66}, {57, 63, 66}, {55, 59, 64}}};
    // The three tables above begin at bar 4, so bar 4 reads entry 0 and bar 15 reads entry 11.
    const auto i = static_cast<std::size_t>(m - 4);
    const std::int64_t R = roots[i], A = approach[i];
    Bar pattern;
    Bar rhythm;  // piano hits; their chord gives the pitches
    if (m <= 7) {
        pattern = {{0, R, 3, 105}, {4, R, 1, 84}, {6, R + 7, 2, 96}, {8, R, 3, 104}, {12, R + 12, 2, 95}, {14, A, 2, 84}};
        rhythm = {{4, 0, 2, 72}, {10, 0, 2, 63}};
    } else if (m <= 13) {
        pattern = {{0, R, 2, 111},     {2, R, 2, 82},      {4, R + 7, 2, 94}, {6, R, 2, 98},
                   {8, R, 2, 109},     {10, R + 12, 2, 95}, {12, R + 7, 2, 98}, {14, A, 2, 89}};
        rhythm = {{0, 0, 5, 88}, {6, 0, 1, 72}, {8, 0, 5, 80}};
    } else if (m == 14) {
        pattern = {{0, R, 2, 112}, {3, R, 2, 101}, {6, R, 3, 110}, {10, R + 7, 2, 99}, {12, R, 2, 111}};
        rhythm = {{0, 0, 2, 87}, {3, 0, 2, 81}, {6, 0, 3, 90}};
    } else {
        pattern = {{0, R, 13, 115}};
        rhythm = {{0, 0, 13, 99}};
    }
    for (const Q& q : pattern)
        song.events.push_back(note(2, q.pitch, start + q.at, q.len, q.vel, ((m + 3 * q.at) % 6) + 5));
    // Each hit becomes a three-note chord, rolled upwards with a little more weight on the higher
    // notes. The hit at step 4 of bar 4 gives 55, 60 and 64 with velocities 72, 75 and 78, delayed
    // by 8, 12 and 16 ms.
    for (const Q& hit : rhythm)
        for (std::int64_t k = 0; k < 3; ++k)
            song.events.push_back(
                note(0, chords[i][static_cast<std::size_t>(k)], start + hit.at, hit.len, hit.vel + 3 * k, 8 + 4 * k));
}

// Writes one bar in layers: kicks, crash, hi-hat, then snare or fill. Bars 15 and 14 leave early
// because they replace the regular pattern, so anything meant for all bars has to come before
// those returns.
void rockDrums(Song& song, std::int64_t m) {
    const std::int64_t start = bar * m;
    auto hit = [&](std::int64_t piece, std::int64_t step, std::int64_t v, std::int64_t lag) {
        song.events.push_back(note(3, piece, start + step, 1, v, lag));
    };
    static const std::array<std::vector<std::int64_t>, 16> kicks{{{0, 3, 6, 10, 14},
                                                                   {0, 6, 8, 10},
                                                                   {0, 3, 6, 10, 14},
                                                                   {0, 6},
                                                                   {0, 6, 8},
                                                                   {0, 6, 8, 11},
                                                                   {0, 3, 6, 10},
                                                                   {0, 6, 8},
                                                                   {0, 2, 6, 8, 10},
                                                                   {0, 6, 8, 10, 14},
                                                                   {0, 2, 6, 8, 11},
                                                                   {0, 3, 6, 10},
                                                                   {0, 6, 8, 10},
                                                                   {0, 2, 6, 8, 14},
                                                                   {0, 3, 6},
                                                                   {0}}};
    // Kicks on steps 0 and 8 have a fixed velocity of 119, the others 102 to 111. In bar 1 the
    // kick at step 6 gets 7 % 10 + 102 = 109 and a delay of 7 % 4 = 3 ms.
    for (std::int64_t step : kicks[static_cast<std::size_t>(m)])
        hit(0, step, step == 0 || step == 8 ? 119 : ((m + step) % 10) + 102, (m + step) % 4);
    const bool crash = m == 0 || m == 4 || m == 8 || m == 10 || m == 12 || m == 15;
    if (crash) hit(4, 0, m == 15 ? 115 : 100, 3);
    if (m == 15) return;
    // The bar before the last: accents on steps 0, 3 and 6, where the riff and the bass strike
    // too, then single hits that grow from 78 to 114 up to the final bar.
    if (m == 14) {
        for (std::int64_t step : {0, 3, 6}) {
            hit(1, step, 112, 8);
            hit(5, step, 85, 3);
        }
        hit(10, 9, 78, 0);
        hit(6, 12, 93, 0);
        hit(3, 13, 100, 0);
        hit(7, 14, 107, 0);
        hit(1, 15, 114, 0);
        return;
    }
    const bool fill = m == 3 || m == 7 || m == 11;
    // In a fill bar the last hi-hat falls on step 8, which leaves steps 10 to 15 to the fill.
    const std::int64_t hatEnd = fill ? 10 : 16;
    // A crash bar begins its hi-hats at step 2, as the crash already takes step 0.
    for (std::int64_t step = crash ? 2 : 0; step < hatEnd; step += 2) {
        // Fill bars stop before step 14, so in practice this happens in bars 1, 5, 9 and 13.
        const bool open = m % 2 == 1 && step == 14;
        const std::int64_t piece = open ? 5 : (m >= 8 && m <= 13 ? 8 : 2);
        const std::int64_t k = open ? 28 : 2 * step;
        // Steps divisible by 4 are the stronger ones, at 77 to 86 against 53 to 62 between them.
        // Bar 1 gives (3 + 4) % 10 + 53 = 60 at step 2 and (3 + 8) % 10 + 77 = 78 at step 4.
        const std::int64_t v = ((3 * m + k) % 10) + (step % 4 == 0 ? 77 : 53);
        hit(piece, step, v, (m + k) % 7);
    }
    hit(1, 4, (m % 5) + 110, (m % 4) + 10);
    if (!fill) {
        hit(1, 12, (m % 5) + 114, (m % 5) + 9);
        // A very soft extra snare just before the middle of the bar, well under the 110 and more
        // of the main hits.
        if (m == 1 || m == 5 || m == 9 || m == 13) hit(1, 7, 37, 13);
        return;
    }
    hit(1, 10, 93, 8);
    hit(1, 11, 76, 11);
    hit(6, 12, 106, 4);
    if (m == 7) hit(6, 13, 83, 8);
    hit(3, 14, 105, 0);
    hit(7, 15, 111, 0);
}

// ---------------------------------------------------------------------------------------------------
// Classical

const std::array<std::vector<std::int64_t>, 16>& classicalArpeggios() {
    // Notes are two steps apart, so eight of them fill a bar. Bar 14 has seven, leaving its last
    // two steps free, and the five of bar 15 are played as one rolled chord. A bar may not hold
    // more than eight, the size of the offsets table in classicalBar.
    static const std::array<std::vector<std::int64_t>, 16> chords{{
        {38, 45, 53, 57, 62, 57, 53, 45},
        {37, 45, 52, 55, 61, 57, 55, 52},
        {41, 45, 50, 57, 43, 50, 55, 58},
        {33, 40, 49, 55, 57, 55, 49, 40},
        {38, 45, 50, 53, 57, 53, 50, 45},
        {34, 43, 50, 55, 58, 55, 50, 43},
        {40, 46, 50, 55, 58, 55, 50, 46},
        {33, 45, 49, 52, 55, 52, 49, 45},
        {34, 41, 46, 50, 53, 50, 46, 41},
        {33, 41, 45, 48, 53, 48, 45, 41},
        {31, 43, 46, 50, 55, 50, 46, 43},
        {33, 40, 45, 49, 55, 49, 45, 40},
        {38, 45, 50, 53, 57, 53, 50, 45},
        {31, 43, 46, 52, 55, 52, 46, 43},
        {33, 40, 49, 52, 55, 52, 49},
        {38, 45, 54, 57, 62},
    }};
    return chords;
}

const std::array<Bar, 16>& classicalMelody() {
    // Bars 4 to 6 are empty because the violin has the tune there: its bar 4 repeats the pitches
    // and starting steps of bar 0 here.
    static const std::array<Bar, 16> melody{{
        {{0, 69, 5, 85}, {6, 74, 2, 77}, {8, 77, 3, 96}, {11, 76, 1, 71}, {12, 74, 4, 81}},
        {{0, 73, 4, 80}, {4, 76, 2, 74}, {6, 79, 2, 78}, {8, 77, 3, 88}, {11, 76, 1, 70}, {12, 73, 4, 76}},
        {{0, 74, 4, 82}, {4, 72, 2, 72}, {6, 69, 2, 70}, {8, 70, 4, 84}, {12, 74, 4, 78}},
        {{0, 73, 6, 80}, {6, 76, 2, 72}, {8, 73, 4, 76}, {12, 69, 4, 70}},
        {},
        {},
        {},
        {{8, 73, 2, 72}, {10, 76, 2, 76}, {12, 79, 4, 80}},
        {{0, 77, 6, 92}, {6, 74, 2, 80}, {8, 77, 3, 94}, {11, 79, 1, 78}, {12, 81, 4, 98}},
        {{0, 81, 4, 96}, {4, 79, 2, 84}, {6, 77, 2, 82}, {8, 76, 4, 88}, {12, 77, 4, 84}},
        {{0, 79, 6, 100}, {6, 77, 2, 86}, {8, 74, 4, 90}, {12, 70, 4, 82}},
        {{0, 76, 4, 92}, {4, 73, 2, 80}, {6, 76, 2, 82}, {8, 79, 4, 90}, {12, 76, 4, 84}},
        {{0, 77, 6, 78}, {6, 76, 2, 70}, {8, 74, 4, 74}, {12, 69, 4, 68}},
        {{0, 70, 4, 72}, {4, 74, 2, 66}, {6, 76, 2, 68}, {8, 79, 4, 74}, {12, 76, 4, 66}},
        {{0, 73, 4, 70}, {4, 76, 4, 64}, {8, 79, 4, 62}, {12, 73, 4, 58}},
        {{0, 74, 13, 67}},
    }};
    return melody;
}

const std::array<Bar, 16>& classicalViolin() {
    static const std::array<Bar, 16> violin{{
        {},
        {},
        {},
        {{14, 64, 2, 51}},
        {{0, 69, 6, 69}, {6, 74, 2, 77}, {8, 77, 3, 89}, {11, 76, 1, 68}, {12, 74, 4, 76}},
        {{0, 70, 6, 66}, {6, 74, 2, 70}, {8, 79, 4, 78}, {12, 77, 4, 72}},
        {{0, 76, 6, 70}, {6, 74, 2, 66}, {8, 70, 4, 72}, {12, 67, 4, 64}},
        {{0, 69, 8, 62}, {8, 67, 2, 58}},
        {{0, 62, 8, 64}, {8, 65, 8, 66}},
        {{0, 65, 8, 66}, {8, 64, 8, 64}},
        {{0, 67, 8, 72}, {8, 62, 8, 68}},
        {{0, 64, 8, 70}, {8, 67, 8, 66}},
        {{0, 65, 8, 60}, {8, 62, 8, 58}},
        {{0, 62, 8, 56}, {8, 64, 8, 55}},
        {{0, 61, 8, 54}, {8, 64, 8, 52}},
        {{0, 66, 11, 51}},
    }};
    return violin;
}

const std::array<Bar, 16>& classicalCello() {
    static const std::array<Bar, 16> cello{{
        {},
        {{8, 45, 4, 53}, {12, 49, 4, 59}},
        {{0, 50, 5, 65}, {6, 53, 2, 60}, {8, 55, 4, 68}, {12, 50, 4, 61}},
        {{0, 45, 8, 62}, {8, 52, 4, 58}, {12, 49, 4, 56}},
        {{0, 50, 8, 60}, {8, 45, 8, 56}},
        {{0, 46, 8, 60}, {8, 43, 8, 58}},
        {{0, 52, 8, 62}, {8, 46, 8, 58}},
        {{0, 45, 8, 64}, {8, 49, 8, 60}},
        {{0, 46, 4, 70}, {4, 53, 4, 64}, {8, 46, 4, 68}, {12, 50, 4, 64}},
        {{0, 45, 4, 70}, {4, 48, 4, 64}, {8, 53, 4, 68}, {12, 48, 4, 62}},
        {{0, 43, 4, 74}, {4, 50, 4, 66}, {8, 55, 4, 70}, {12, 50, 4, 64}},
        {{0, 45, 4, 72}, {4, 52, 4, 66}, {8, 49, 4, 68}, {12, 45, 4, 62}},
        {{0, 50, 8, 62}, {8, 45, 8, 58}},
        {{0, 43, 8, 58}, {8, 40, 8, 54}},
        {{0, 45, 8, 56}, {8, 40, 8, 52}},
        {{0, 50, 12, 57}},
    }};
    return cello;
}

// Writes the accompaniment, melody, violin and cello of one bar. They share the same slowing: in
// every fourth bar a note from step 8 on is late by another 3 * (step - 7) ms, and in bar 14 by
// step * step / 2 ms. A change to one of these curves has to be made in all four loops, or the
// parts drift apart.
void classicalBar(Song& song, std::int64_t i) {
    static constexpr std::array<std::int64_t, 16> bases{57, 53, 55, 49, 50, 52, 56, 53, 61, 65, 72, 64, 51, 48, 45, 49};
    static constexpr std::array<std::int64_t, 8> offsets{5, -6, -1, -7, 1, -5, -3, -9};
    const auto bi = static_cast<std::size_t>(i);
    const std::int64_t start = bar * i;
    // Every fourth bar drags its second half a little.
    const bool rubato = i % 4 == 3;

    const auto& chord = classicalArpeggios()[bi];
    for (std::size_t kk = 0; kk < chord.size(); ++kk) {
        const auto k = static_cast<std::int64_t>(kk);
        // The bar sets the level and the place in the bar shapes it: bar 0 starts with 57 + 5 = 62
        // and goes on with 57 - 6 = 51.
        const std::int64_t v = bases[bi] + offsets[kk];
        if (i == 15) {
            // The final chord: all its notes share the first step and are spread by delay alone,
            // at 104, 113, 122, 131 and 140 ms. They skip the bar's other timing rules.
            song.events.push_back(note(0, chord[kk], start, 13, v, 104 + 9 * k));
            continue;
        }
        // The first note rings under the next two, while the eighth, at step 14, is cut to two
        // steps so that it ends with the bar.
        const std::int64_t len = k == 0 ? 6 : (k == 7 ? 2 : 3);
        std::int64_t lag = (3 * i + 7 * k) % 11;
        // With two steps per note this starts at the fifth note. The last note of bar 3 has (9 +
        // 49) % 11 = 3 ms of its own and 3 * (14 - 7) = 21 ms of drag, 24 ms together.
        if (rubato && 2 * k > 7) lag += 3 * (2 * k - 7);
        // The delay grows with the square of the step: 2 ms at step 2, but 72 ms at step 12.
        if (i == 14) lag += (2 * k) * (2 * k) / 2;
        song.events.push_back(note(0, chord[kk], start + 2 * k, len, v, lag));
    }

    for (const Q& q : classicalMelody()[bi]) {
        std::int64_t lag = ((q.at + 5 * i) % 13) + 13;
        if (rubato && q.at >= 8) lag += 3 * q.at - 21;
        if (i == 14) lag += q.at * q.at / 2;
        // Replaces the delay instead of adding to it. The closing melody note at step 0 comes at
        // 149 ms, 9 ms after the last note of the rolled chord, so it sounds as the top of that
        // roll.
        if (i == 15) lag = q.at <= 7 ? 149 : 3 * q.at + 128;
        song.events.push_back(note(0, q.pitch, start + q.at, q.len, q.vel, lag));
    }

    for (const Q& q : classicalViolin()[bi]) {
        std::int64_t j = (3 * q.at + 2 * i) % 9;
        if (rubato && q.at > 7) j += 3 * q.at - 21;
        std::int64_t lag = j + 5;
        if (i == 14) lag += q.at * q.at / 2;
        // Starts again from j, so the 5 ms above are not counted: the final violin note has j = 30
        // % 9 = 3 and comes at 112 ms, within the roll of the chord.
        if (i == 15) lag = j + 109;
        song.events.push_back(note(9, q.pitch, start + q.at, q.len, q.vel, lag));
    }

    for (const Q& q : classicalCello()[bi]) {
        std::int64_t lag = ((q.at + 3 * i) % 12) + 9;
        if (rubato && q.at > 7) lag += 3 * q.at - 21;
        if (i == 14) lag += q.at * q.at / 2;
        if (i == 15) lag += 104;
        song.events.push_back(note(11, q.pitch, start + q.at, q.len, q.vel, lag));
    }
}

// ---------------------------------------------------------------------------------------------------
// Canon

using Pitches = std::vector<std::int64_t>;

// The voices hold 8, 16 or 64 pitches and phrase() stretches any of them over one block of 64
// steps, so a note lasts 8, 4 or 1 steps. A list whose length does not divide 64 would not fill
// the block.
const Pitches voiceA{78, 76, 74, 73, 71, 69, 71, 73};
const Pitches voiceB{74, 73, 71, 69, 67, 66, 67, 64};
const Pitches voiceC{62, 66, 69, 67, 66, 62, 66, 64, 62, 59, 62, 69, 67, 71, 69, 67};
const Pitches voiceD{74, 69, 78, 76, 74, 69, 78, 76, 73, 69, 76, 74, 73, 69, 76, 73, 71, 66, 74, 73, 71, 66,
                     74, 71, 69, 66, 73, 71, 69, 66, 73, 69, 67, 62, 71, 69, 67, 62, 71, 67, 66, 62, 69, 67,
                     66, 62, 69, 66, 67, 71, 74, 79, 78, 76, 74, 71, 73, 76, 81, 79, 78, 76, 74, 73};
const Pitches voiceE{66, 62, 64, 73, 74, 78, 81, 69, 71, 67, 69, 66, 62, 74, 74, 73};
const Pitches voiceF{78, 76, 78, 74, 78, 81, 79, 78, 76, 78, 76, 74, 73, 69, 71, 73, 74, 73, 74, 78, 81, 83,
                     79, 78, 76, 79, 78, 76, 74, 73, 71, 69, 67, 66, 67, 69, 71, 74, 73, 71, 69, 71, 69, 67,
                     66, 62, 64, 66, 67, 66, 67, 71, 69, 67, 66, 64, 64, 66, 67, 69, 71, 73, 74, 76};
const Pitches voiceG{71, 74, 69, 78, 79, 78, 76, 73};

// The basic velocity of each of the ten blocks, from which most parts work out their own. It
// climbs to 110 in block 8, with a dip in block 6, and falls back to 70 at the end.
constexpr std::array<std::int64_t, 10> blockBase{66, 71, 75, 81, 86, 92, 70, 102, 110, 70};
// One chord for each of the eight half bars in a block. The piano figures pick notes from it by
// index, so the order within a row matters.
constexpr std::array<std::array<std::int64_t, 4>, 8> voicings{{{57, 62, 66, 69},
                                                               {57, 61, 64, 69},
                                                               {59, 62, 66, 71},
                                                               {57, 61, 66, 69},
                                                               {55, 59, 62, 67},
                                                               {54, 57, 62, 66},
                                                               {55, 59, 62, 67},
                                                               {57, 61, 64, 69}}};
constexpr std::array<std::int64_t, 8> celloGround{50, 45, 47, 42, 43, 38, 43, 45};
// An octave below the cello's ground, except in the sixth half bar, where both play 38.
constexpr std::array<std::int64_t, 8> bassGround{38, 33, 35, 30, 31, 38, 31, 33};

// The blocks in which bass guitar and drum pattern play; the cello is shorter and no longer
// follows the block's velocity there.
bool band(std::int64_t w) { return w == 4 || w == 5 || w == 7 || w == 8; }

// The cello's velocity before its chamber lift, which the piano figures and guitar stabs follow too.
std::int64_t halfBarBase(std::int64_t w, std::int64_t f) {
    // The first half of a bar is 7 stronger than the second. The last bar of block 9 fades by
    // another 13: 70 + 4 - 13 = 61, then 70 - 3 - 13 = 54.
    const std::int64_t base = blockBase[static_cast<std::size_t>(w)];
    std::int64_t v = f % 2 == 0 ? base + 4 : base - 3;
    if (w == 9 && f >= 6) v -= 13;
    return v;
}

void phrase(Song& song, std::int64_t track, const Pitches& list, std::int64_t start, std::int64_t base,
            std::int64_t transposition) {
    static constexpr std::array<std::int64_t, 8> accent{6, -4, 0, -6, 1, -5, 0, -3};
    const auto n = static_cast<std::int64_t>(list.size());
    const std::int64_t span = 64 / n;
    for (std::int64_t i = 0; i < n; ++i) {
        const std::int64_t f = i * span;
        // In lists of 8 or 16 notes those starting at steps 24 and 56 end one step early, like a
        // breath. With eight notes the one at 24 lasts 7 steps and leaves step 31 silent.
        const std::int64_t len = n <= 16 && (f == 24 || f == 56) ? span - 1 : span;
        const std::int64_t pitch = list[static_cast<std::size_t>(i)] + transposition;
        // One remainder from 0 to 6 feeds both velocity and delay, so a louder note is also a
        // slightly later one. The first note of block 1 on track 9 is pitch 78 at step 64: (320 +
        // 234 + 45) % 7 = 4, hence velocity 77 + 6 + 4 - 3 = 84 and a delay of 13 ms.
        const std::int64_t o = (5 * (start + f) + 3 * pitch + 5 * track) % 7;
        const std::int64_t v = base + accent[static_cast<std::size_t>(f % 8)] + o - 3;
        const std::int64_t lag = track == 1 ? o + 3 : (track == 9 ? o + 9 : o + 15);
        song.events.push_back(note(track, pitch, start + f, len, v, lag));
    }
}

struct UpperPart {
    // Points at one of the constant voices above, which live as long as the program, so the static
    // table that holds these parts never dangles.
    const Pitches* list;
    std::int64_t base;
    std::int64_t transposition;
};

// Writes the four bars that start at step 64 * w, for w from 0 to 9. The ground repeats in each
// block, and w decides which parts join it.
void canonBlock(Song& song, std::int64_t w) {
    const std::int64_t block = 64 * w;
    const std::int64_t base = blockBase[static_cast<std::size_t>(w)];

    for (std::int64_t f = 0; f < 8; ++f) {
        const std::int64_t pitch = celloGround[static_cast<std::size_t>(f)];
        const std::int64_t s = block + 8 * f;
        const std::int64_t h = (3 * pitch + 5 * s + 55) % 7;
        const std::int64_t len = band(w) ? 5 : 7;
        // With the band the cello stays near 59 whatever the block; elsewhere it sits 2 above the
        // half bar's own level. The first note of block 0 has h = 205 % 7 = 2 and so velocity 70 +
        // 2 + 2 - 3 = 71.
        const std::int64_t v = (band(w) ? 59 : halfBarBase(w, f) + 2) + h - 3;
        song.events.push_back(note(11, pitch, s, len, v, h + 6));
    }

    if (band(w)) {
        const bool busy = w == 5 || w == 8;
        for (std::int64_t f = 0; f < 8; ++f) {
            const std::int64_t pitch = bassGround[static_cast<std::size_t>(f)];
            const std::int64_t s = block + 8 * f;
            auto bass = [&](std::int64_t n, std::int64_t at, std::int64_t len, std::int64_t lift) {
                const std::int64_t m = (3 * n + 5 * (at)) % 7;
                song.events.push_back(note(2, n, at, len, base + lift + m - 3, m + 5));
            };
            bass(pitch, s, busy ? 3 : 5, 6);
            // The busy blocks shorten the root to 3 steps to make room for this fifth at step 4.
            // Their last half bar also drops the pickup at step 6, so the block ends with a short
            // rest.
            if (busy) bass(pitch + 7, s + 4, 2, -4);
            if (!(busy && f == 7)) bass(pitch, s + 6, 2, -8);
        }
    }

    // One row per block; the columns are tracks 9, 10 and 1, and an empty entry is silence. The
    // canon shows in the rows: track 9 begins voiceA in block 1, and in block 2 track 10 takes it
    // up an octave lower while track 9 moves on to voiceB.
    static const std::array<std::array<std::optional<UpperPart>, 3>, 10> upper{{
        {},
        {{UpperPart{&voiceA, 77, 0}, std::nullopt, std::nullopt}},
        {{UpperPart{&voiceB, 77, 0}, UpperPart{&voiceA, 66, -12}, std::nullopt}},
        {{UpperPart{&voiceC, 88, 0}, UpperPart{&voiceB, 71, 0}, std::nullopt}},
        {{UpperPart{&voiceE, 73, 0}, UpperPart{&voiceC, 59, -12}, UpperPart{&voiceA, 96, -12}}},
        {{UpperPart{&voiceF, 104, 0}, UpperPart{&voiceE, 64, -12}, std::nullopt}},
        {{std::nullopt, UpperPart{&voiceA, 78, -12}, std::nullopt}},
        {{UpperPart{&voiceB, 72, 0}, UpperPart{&voiceA, 59, -12}, UpperPart{&voiceF, 106, 0}}},
        {{UpperPart{&voiceD, 111, 0}, UpperPart{&voiceB, 76, 0}, std::nullopt}},
        {{UpperPart{&voiceA, 71, 0}, UpperPart{&voiceB, 62, -12}, std::nullopt}},
    }};
    // Block 4 plays voiceC an octave down on track 10. Its lowest pitch, 59, would come out as 47;
    // raised to 62 it becomes 50, level with the next lowest note of the line.
    static const Pitches voiceCRaised = [] {
        Pitches p = voiceC;
        std::replace(p.begin(), p.end(), std::int64_t{59}, std::int64_t{62});
        return p;
    }();
    static constexpr std::array<std::int64_t, 3> upperTracks{9, 10, 1};
    for (std::size_t k = 0; k < 3; ++k) {
        const auto& part = upper[static_cast<std::size_t>(w)][k];
        if (!part) continue;
        const Pitches& list = w == 4 && k == 1 ? voiceCRaised : *part->list;
        phrase(song, upperTracks[k], list, block, part->base, part->transposition);
    }
    // Track 9 has no part in the table for this block, so it rests for two bars and then enters
    // here. The offset is part of the velocity, which makes the line swell from about 62 to about
    // 90, plus 0 to 6.
    if (w == 6) {
        for (std::int64_t i = 0; i < 8; ++i) {
            const std::int64_t offset = 32 + 4 * i;
            const std::int64_t pitch = voiceG[static_cast<std::size_t>(i)];
            const std::int64_t m = (5 * offset + 3 * pitch + 45) % 7;
            song.events.push_back(note(9, pitch, block + offset, 4, offset + m + 30, m + 10));
        }
    }

    if (w == 4 || w == 7) {
        for (std::int64_t f = 0; f < 8; ++f) {
            const std::int64_t s = block + 8 * f;
            for (std::int64_t k = 0; k < 3; ++k) {
                // Takes the lower three notes of the chord, held under the band and rolled upwards
                // by 5 ms a note, give or take the remainder.
                const std::int64_t pitch = voicings[static_cast<std::size_t>(f)][static_cast<std::size_t>(k)];
                const std::int64_t m = (3 * pitch + 5 * s) % 7;
                song.events.push_back(note(0, pitch, s, 5, (f % 2 == 0 ? 59 : 52) + m, 9 + 5 * k + m));
            }
        }
    } else {
        // Which chord notes are played, two steps apart. Blocks 5 and 8 have neither a figure nor
        // held chords, so the piano is silent there and the guitar stabs take over. A figure may
        // have at most four notes, the size of the lift table.
        static const std::map<std::int64_t, std::vector<std::size_t>> figures{
            {0, {0, 1, 2, 3}}, {1, {0, 2, 1, 2}}, {2, {0, 1, 2}}, {3, {0, 1, 2}}, {6, {3, 2, 1, 0}}, {9, {0, 1, 2}}};
        if (auto figure = figures.find(w); figure != figures.end()) {
            static constexpr std::array<std::int64_t, 4> lift{2, -6, 2, -7};
            const std::int64_t shade = w == 0 ? 6 : (w == 2 || w == 3 ? -23 : -9);
            for (std::int64_t f = 0; f < 8; ++f) {
                const std::int64_t s = block + 8 * f;
                // In the last bar of the final block the notes spread by 20 ms each instead of 2,
                // which slows the figure into the close.
                const bool rollOut = w == 9 && f >= 6;
                for (std::size_t j = 0; j < figure->second.size(); ++j) {
                    const auto J = static_cast<std::int64_t>(j);
                    const std::int64_t pitch = voicings[static_cast<std::size_t>(f)][figure->second[j]];
                    const std::int64_t step = s + 2 * J;
                    const std::int64_t m = (3 * pitch + 5 * step) % 7;
                    // The first three notes start at steps 0, 2 and 4 and all end at step 6; a
                    // fourth runs from there to the end of the half bar.
                    const std::int64_t len = J == 0 ? 6 : (J == 1 ? 4 : 2);
                    const std::int64_t v = halfBarBase(w, f) + shade + lift[j] + m - 3;
                    song.events.push_back(note(0, pitch, step, len, v, m + 4 + (rollOut ? 20 : 2) * J));
                }
            }
        }
    }

    if (w == 5 || w == 8) {
        for (std::int64_t f = 0; f < 8; ++f) {
            const std::int64_t s = block + 8 * f;
            const std::int64_t ground = bassGround[static_cast<std::size_t>(f)];
            // Strikes the note an octave above the bass and the fifth over it, the upper one
            // softer and 7 ms later apart from the remainders. Block 5 opens with pitch 50 at
            // velocity 98 and 6 ms, and pitch 57 at velocity 88 and 13 ms.
            auto stab = [&](std::int64_t at, std::int64_t len, std::int64_t d) {
                for (std::int64_t k = 0; k < 2; ++k) {
                    const std::int64_t pitch = ground + (k == 0 ? 12 : 19);
                    const std::int64_t m = (5 * at + 3 * pitch + 5) % 7;
                    song.events.push_back(note(1, pitch, at, len, d + m - (k == 0 ? 3 : 13), m + (k == 0 ? 1 : 8)));
                }
            };
            const std::int64_t d = halfBarBase(w, f);
            if (w == 5) {
                stab(s, 6, d);
            } else {
                stab(s, f == 7 ? 5 : 4, d);
                if (f != 7) stab(s + 6, 1, d - 18);
            }
        }
    }

    auto drum = [&](std::int64_t piece, std::int64_t step, std::int64_t v, std::int64_t lag) {
        // Keeps velocities within 1 to 127 whatever is added to the block's level. The present
        // tables reach 120 at most, in block 8, so the limit matters once a level or an accent is
        // raised.
        song.events.push_back(note(3, piece, step, 1, std::clamp<std::int64_t>(v, 1, 127), lag));
    };
    if (band(w)) {
        static const std::array<std::vector<std::int64_t>, 4> kicks{{{0, 6, 8, 11}, {0, 3, 8, 10}, {0, 6, 8, 14}, {0, 6, 8}}};
        for (std::int64_t q = 0; q < 4; ++q) {
            const std::int64_t s = block + bar * q;
            if (q == 0 || (w == 8 && q == 2)) drum(4, s, base + 8, 3);
            for (std::int64_t step : kicks[static_cast<std::size_t>(q)]) {
                if (w == 4 && q == 0 && step == 11) continue;
                const std::int64_t accent = step == 0 || step == 8 ? base + 7 : base - 5;
                drum(0, s + step, accent + (5 * step + 15) % 7 - 3, step % 3);
            }
            drum(1, s + 4, base + 6, 9);
            // The second snare is left out in the last bar of a band block.
            if (q != 3) drum(1, s + 12, base + 9, 10);
        }
    }
    // Blocks 3 and 6 have no drums until this fill in their last bar, which rises by 20 in
    // velocity and brings in the band at blocks 4 and 7.
    if (w == 3 || w == 6) {
        const std::int64_t s = block + bar * 3;
        drum(7, s + 8, base + 10, 4);
        drum(6, s + 11, base + 14, 6);
        drum(1, s + 12, base + 20, 8);
        drum(3, s + 14, base + 24, 5);
        drum(7, s + 15, base + 30, 3);
    }
}

void canonClose(Song& song) {
    // Ten blocks of 64 steps end here; it has to move if the number of blocks changes.
    constexpr std::int64_t s = 640;
    song.events.push_back(note(11, 38, s, 24, 64, 9));
    song.events.push_back(note(10, 57, s, 21, 58, 15));
    song.events.push_back(note(9, 74, s, 20, 60, 12));
    static constexpr std::array<std::int64_t, 8> arpeggio{38, 45, 50, 54, 57, 62, 64, 69};
    // Each note starts one step later and is one step shorter, so the whole chord is released at
    // step 656, just where the last two notes begin.
    for (std::int64_t j = 0; j < 8; ++j)
        song.events.push_back(note(0, arpeggio[static_cast<std::size_t>(j)], s + j, 16 - j, 72 - 3 * j, 6 + 8 * j));
    song.events.push_back(note(0, 66, 656, 10, 50, 39));
    song.events.push_back(note(0, 74, 658, 8, 44, 77));
}

// The first and last rig scenes play this clean preset.
const GuitarRig& cleanRig() {
    for (const RigPreset& preset : GuitarRig::presets())
        if (preset.en == "Clean Chorus") return preset.rig;
    // Falls back to the first preset if the name is not found, which needs a preset list that is
    // not empty.
    return GuitarRig::presets().front().rig;
}

// Built once, so that two canons share their scenes and differ only in their note ids.
const std::vector<RigScene>& canonScenes() {
    static const std::vector<RigScene> scenes = [] {
        GuitarRig cadenza = GuitarRig::crunch();
        Pedal eq = Pedal::make(EffectKind::eq);
        eq.values = {0.42, 0.59, 0.51};
        Pedal delay = Pedal::make(EffectKind::delay);
        delay.values = {0.226, 0.29, 0.105};
        // Overwrites the third and fourth pedals of the crunch rig, so that rig has to have at
        // least four.
        cadenza.pedals[2] = eq;
        cadenza.pedals[3] = delay;
        // The second value is the step at which a scene begins: 0, 256, 448, 512 and 576 are the
        // starts of blocks 0, 4, 7, 8 and 9. Moving a block means moving its scene as well.
        return std::vector<RigScene>{
            {Uuid::make(), 0, "室内乐 · 清音", cleanRig()},
            {Uuid::make(), 256, "主题 · 英式过载", GuitarRig::crunch()},
            {Uuid::make(), 448, "华彩 · 短延迟", cadenza},
            {Uuid::make(), 512, "合奏 · 过载", GuitarRig::crunch()},
            {Uuid::make(), 576, "尾声 · 清音", cleanRig()},
        };
    }();
    return scenes;
}

}  // namespace

// Any genre other than rock gets the nylon rig and tracks 9 and 11. The tempo is set for rock
// only, and the other branch keeps the default of Song.
Song blank(Genre genre) {
    Song song;
    song.genre = genre;
    if (genre == Genre::rock) {
        song.reverb = Hall::presets()[0].hall;
        song.bpm = 120;
    } else {
        song.reverb = Hall::presets()[2].hall;
        song.rig = GuitarRig::nylon();
        toggle(song, 9);
        toggle(song, 11);
    }
    return song;
}

std::vector<Note> starsNotes(std::string_view text) {
    std::vector<Note> notes;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        std::vector<std::int64_t> values;
        std::size_t from = 0;
        while (from <= line.size()) {
            std::size_t comma = line.find(',', from);
            if (comma == std::string_view::npos) comma = line.size();
            if (comma > from)
                if (auto value = integerField(line.substr(from, comma - from))) values.push_back(*value);
            from = comma + 1;
        }
        // Fields that are empty or not integers have been dropped by now, so a heading line ends
        // up with too few values and is skipped. "0,60,8,4" has four and becomes a note with
        // velocity 75, as its first value is 0; any other first value gives 94.
        if (values.size() != 4) continue;
        Note e;
        e.t = values[0];
        e.n = values[1];
        e.s = values[2];
        e.d = values[3];
        e.v = e.t == 0 ? 75 : 94;
        e.lag = 0;
        notes.push_back(e);
    }
    return notes;
}

Song demo(bool stars, const engine::Resources& resources) {
    if (!stars) return rock();
    Song song;
    song.genre = Genre::classical;
    song.rig = GuitarRig::nylon();
    song.title = "星河";
    song.bpm = 96;
    song.chords = splitSpaces("D Bm G A D Bm G A Bm G A D");
    song.markers = {0, 4, 8};
    song.sections = {"拨弦", "对话", "合奏"};
    for (std::int64_t track : {5, 6, 7, 8, 9, 11, 13, 17, 21}) toggle(song, track);
    // If the resource cannot be read the song is still returned with its title, chords and
    // sections, but without notes.
    if (auto text = readResource(resources, "Stars", "csv")) song.events = starsNotes(*text);
    return song;
}

Song rock() {
    Song song = blank(Genre::rock);
    song.title = "破晓公路";
    song.bpm = 120;
    song.rig = GuitarRig::crunch();
    song.chords = {"E5", "E5", "E5", "C5 · B5", "C", "D", "Em", "B7", "G", "D", "A", "Em", "C", "D", "B7", "Em"};
    song.sections = {"Intro", "Verse", "Chorus", "Outro"};
    song.markers = {0, 4, 8, 12};
    setVolumes(song, {{0, 0.56}, {1, 0.84}, {2, 0.89}, {3, 0.95}, {4, 0.86}});
    // The tables and the chord list have 16 entries each, one per bar, so these three counts have
    // to change together.
    for (std::int64_t m = 0; m < 16; ++m) {
        rockGuitar(song, m);
        rockBassAndPiano(song, m);
        rockDrums(song, m);
    }
    return song;
}

Song classical() {
    Song song = blank(Genre::classical);
    song.title = "庭院小夜曲";
    song.bpm = 88;
    song.rig = GuitarRig::nylon();
    song.chords = {"Dm", "A7/C♯", "Dm/F · Gm", "A7", "Dm", "Gm/B♭", "Em7♭5", "A7",
                   "B♭", "F/A",   "Gm",        "A7", "Dm", "Gm6",   "A7",    "D"};
    song.sections = {"呈示", "应答", "展开", "再现"};
    song.markers = {0, 4, 8, 12};
    switchOn(song, 9);
    switchOn(song, 11);
    setVolumes(song, {{0, 0.92}, {9, 0.74}, {11, 0.78}});
    song.tones[0] = {0.75, 0.44, 0.58, 0.37};
    song.tones[9] = {0.75, 0.44, 0.53, 0.40};
    song.tones[11] = {0.75, 0.42, 0.58, 0.38};
    for (std::int64_t i = 0; i < 16; ++i) classicalBar(song, i);
    return song;
}

Song canon() {
    Song song = blank(Genre::rock);
    song.title = "摇滚卡农";
    song.bpm = 96;
    song.rig = GuitarRig::crunch();
    song.chords.clear();
    // Ten blocks of four bars give 40 chord names, and the two added below name the bars of the
    // close, 42 in all.
    for (int block = 0; block < 10; ++block)
        for (const char* chord : {"D · A", "Bm · F♯m", "G · D", "G · A"}) song.chords.emplace_back(chord);
    song.chords.emplace_back("Dadd9");
    song.chords.emplace_back("D");
    song.sections = {"低音序奏", "弦乐轮奏", "流动", "乐队入场", "间奏", "华彩", "再现", "尾声"};
    // Counted in bars, four to a block: bar 16 is the start of block 4, where the band enters, and
    // bar 40 is the close. The list runs parallel to the section names above.
    song.markers = {0, 4, 12, 16, 24, 28, 36, 40};
    // The song starts from the rock blank, which switches on no extra tracks, so the three string
    // parts are added here.
    for (std::int64_t track : {9, 10, 11}) switchOn(song, track);
    setVolumes(song, {{0, 0.82}, {1, 0.72}, {2, 0.74}, {3, 0.84}, {9, 0.76}, {10, 0.65}, {11, 0.72}});
    song.tones[0] = {0.76, 0.48, 0.58, 0.43};
    song.tones[1] = {0.74, 0.55, 0.59, 0.11};
    song.tones[2] = {0.74, 0.41, 0.43, 0.05};
    song.tones[3] = {0.75, 0.51, 0.48, 0.21};
    song.tones[9] = {0.73, 0.42, 0.56, 0.46};
    song.tones[10] = {0.73, 0.43, 0.52, 0.41};
    song.tones[11] = {0.75, 0.43, 0.55, 0.34};
    song.scenes = canonScenes();
    for (std::int64_t w = 0; w < 10; ++w) canonBlock(song, w);
    canonClose(song);
    return song;
}

}  // namespace quillmar::stage
