#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Song.h"
#include "core/Uuid.h"

// The classic song views' geometry and song edits as plain functions over songs and numbers. Every edit
// works on a copy and hands the new song back; the view models record the stage undo step and write it.
namespace quillmar::performance::classic {

inline constexpr std::int64_t stepsPerBar = 16;

// ---- Song panel -------------------------------------------------------------------------------------

// The face the panel shows for a `sheet` word. Any other non-empty word is a load confirmation.
enum class PanelMode { none, script, reverb, scenes, library, tone, note, loop, bars, title, section, chord, bpm, load };
PanelMode panelMode(std::string_view sheet);
// The four panels of other views shown in place of the editor.
bool fullPanel(PanelMode mode);

// The load question of a load word ("Load Dawn Highway?" for any word without a question of its own).
std::string loadQuestion(std::string_view sheet, bool english);

// The last section whose marker is at or before `bar`; 0 when none is.
std::size_t sectionAt(const Song& song, std::int64_t bar);

// The song with bars at ..< at + removed replaced by `inserted` empty bars (or copies); a refused splice
// gives the song unchanged.
Song spliced(Song song, std::int64_t at, std::int64_t removed, std::int64_t inserted, bool copy);
// The song resized to `amount` bars: the bars from `amount` on removed, or empty bars appended.
Song withBarCount(const Song& song, std::int64_t amount);

// The tempo a typed text gives: an optional sign and ASCII digits only, else (or on overflow, or empty)
// `current`; always held to 50 … 210.
std::int64_t typedTempo(std::string_view text, std::int64_t current);
// The section name at `sectionAt(bar)` set to `name`; a song without that name stays as it is.
Song renamedSection(Song song, std::int64_t bar, std::string name);
// The chord of `bar` set to `chord`; a bar outside the chords changes nothing.
Song markedChord(Song song, std::int64_t bar, std::string chord);

// ---- Note details -----------------------------------------------------------------------------------

struct Bounds {
    std::int64_t lo = 0;
    std::int64_t hi = 0;
    friend bool operator==(const Bounds&, const Bounds&) = default;
};

// The stepper ranges of a note in a song of `total` steps: pitch (the track's range, 0 … 127 for a track
// outside the tables), start, duration and velocity.
struct NoteBounds {
    Bounds pitch, start, duration, velocity;
};
NoteBounds noteBounds(const Note& note, std::int64_t total);

// "Piano  ·  C4": the track's name, two spaces, a middle dot, two spaces and the note's label.
std::string noteTitle(const Note& note, bool english);

bool holdsNote(const Song& song, const Uuid& id);
// Every note with that id removed, the others in order.
Song withoutNote(Song song, const Uuid& id);
// The song with `note` written at the end of the events in place of every note of its id; none when
// the note would run past the song, the others hold 16,384 notes or more, or a note of the same track and
// pitch overlaps it.
std::optional<Song> withNote(const Song& song, const Note& note);
// 15 / bpm seconds per step at 44.1 kHz, rounded half away from zero.
std::int64_t noteFrames(const Song& song, std::int64_t steps);

// ---- Piano roll -------------------------------------------------------------------------------------

namespace roll {
inline constexpr double keyWidth = 65;
inline constexpr double rowHeight = 40;
inline constexpr double band = 32;
inline constexpr double minZoom = 1.0;
inline constexpr double maxZoom = 2.0;
inline constexpr double zoomStep = 0.25;
}  // namespace roll

// The width of one step for a roll area `width` wide.
double rollStep(double width, double zoom);
double zoomedIn(double zoom);
double zoomedOut(double zoom);
std::int64_t trackLow(std::int64_t track);
std::int64_t trackHigh(std::int64_t track);
double gridHeight(std::int64_t track);

// The notes of `track` that sound in `bar`, in song order.
std::vector<const Note*> notesInBar(const Song& song, std::int64_t track, std::int64_t bar);

struct Box {
    double x = 0, y = 0, width = 0, height = 0;
    double centreX() const { return x + width / 2; }
    double centreY() const { return y + height / 2; }
};
// Where the piece of `note` inside `bar` is drawn in that bar's grid.
Box noteBox(const Note& note, std::int64_t bar, double step, std::int64_t high);

// What a tap on the grid of `bar` asks for: selecting the bar (the label band), or a note to show in the
// note details, either one of the song or a new one.
struct RollTap {
    bool selectsBar = false;
    Note note;
};
RollTap rollTap(const Song& song, std::int64_t track, std::int64_t bar, double step, double x, double y,
                std::int64_t velocity);

// The pitch the roll first centres: the first note of the track starting in `bar`, else middle C held to
// the track's range.
std::int64_t centrePitch(const Song& song, std::int64_t track, std::int64_t bar);

// ---- Timeline ---------------------------------------------------------------------------------------

namespace timeline {
inline constexpr double sectionRow = 26;
inline constexpr double ruler = 28;
inline constexpr std::int64_t chunkBars = 6;
inline constexpr double minZoom = 0.7;
inline constexpr double maxZoom = 2.75;
}  // namespace timeline

double headWidth(bool small);
double laneHeight(bool small, bool showBoard, std::int64_t mode, std::int64_t track);
double barWidth(double width, bool small, std::int64_t bars, double zoom);
// The first shown row: the window never runs past the last track.
std::int64_t firstRow(std::int64_t tracks, std::int64_t rows, std::int64_t page);
std::vector<std::int64_t> visibleTracks(const Song& song, std::int64_t rows, std::int64_t page);
std::int64_t pageUp(std::int64_t page);
std::int64_t pageDown(std::int64_t page, std::int64_t tracks, std::int64_t rows);
std::int64_t chunkCount(std::int64_t bars);
Bounds chunkBars(std::int64_t chunk, std::int64_t bars);  // first ..< last
// The bars of section i: start ..< end (none past the markers).
Bounds sectionBars(const Song& song, std::size_t i);
// The bar a tap at x on a chunk selects.
std::int64_t chunkBar(std::int64_t chunk, std::int64_t bars, double width, double x);

// The zoom fader's position for a zoom, and the zoom for a position.
double zoomPosition(double zoom);
double zoomAt(double position);

double volumeOf(const Song& song, std::int64_t track);
// "55%" for 0.555: the volume × 100 truncated.
std::string percent(double volume);
Song withVolume(Song song, std::int64_t track, double volume);
Song flippedMute(Song song, std::int64_t track);
Song flippedSolo(Song song, std::int64_t track);

// The split or merge button at `bar`: merge when the bar starts a section other than the first.
bool merges(const Song& song, std::int64_t bar);
// Merging removes the section that starts at `bar`; splitting starts "Part k + 2" there. Both lists
// change together, so no song ever has a marker without a name.
Song splitOrMerged(Song song, std::int64_t bar);
Song duplicatedBar(const Song& song, std::int64_t bar);
// The notes of `track` cut out of `bar`; none when the pieces would pass 16,384 notes.
std::optional<Song> clearedCell(const Song& song, std::int64_t track, std::int64_t bar);

}  // namespace quillmar::performance::classic
