/*
 * Holds the rules behind a song editor's panels, piano roll and timeline as functions that keep no
 * state. Edits work on a copy and return it; a position out of range mostly gives the song back
 * unchanged, while edits that can be refused return an empty optional. Bars count from 0, notes
 * are placed in steps from the start of the song, and ranges of bars and steps exclude their end.
 * Hit testing and drawing share the same track limits and row sizes, so these must change
 * together.
 */
#include "performance/ClassicSong.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "core/Catalogue.h"
#include "stage/SongEdits.h"

namespace quillmar::performance::classic {

namespace {

constexpr std::int64_t minTempo = 50;
constexpr std::int64_t maxTempo = 210;

// The chord list defines the song's length: one entry per bar.
std::int64_t bars(const Song& song) { return std::int64_t(song.chords.size()); }

// Excludes both edges: a note ending exactly on the bar line does not belong to the next bar.
bool overlapsBar(const Note& n, std::int64_t bar) {
    return n.s < stepsPerBar * bar + stepsPerBar && n.s + n.d > stepsPerBar * bar;
}

}  // namespace

PanelMode panelMode(std::string_view sheet) {
    static constexpr std::pair<std::string_view, PanelMode> words[] = {
        {"script", PanelMode::script}, {"reverb", PanelMode::reverb},   {"scenes", PanelMode::scenes},
        {"library", PanelMode::library}, {"tone", PanelMode::tone},     {"note", PanelMode::note},
        {"loop", PanelMode::loop},     {"bars", PanelMode::bars},       {"title", PanelMode::title},
        {"section", PanelMode::section}, {"chord", PanelMode::chord},   {"bpm", PanelMode::bpm}};
    if (sheet.empty()) return PanelMode::none;
    for (const auto& [word, mode] : words)
        if (word == sheet) return mode;
    // An unlisted word means a song to load, and loadQuestion then picks the question from the
    // same word.
    return PanelMode::load;
}

bool fullPanel(PanelMode mode) {
    return mode == PanelMode::script || mode == PanelMode::reverb || mode == PanelMode::scenes ||
           mode == PanelMode::library;
}

std::string loadQuestion(std::string_view sheet, bool english) {
    struct Row {
        std::string_view word, en, zh;
    };
    static constexpr Row rows[] = {
        {"new", "Create a blank project?", "新建空白工程？"},
        {"open", "Open a project file?", "打开本地工程文件？"},
        {"jade", "Load Jade Steps · Canon in D?", "载入《玉阶听泉 · D 大调卡农》？"},
        {"canon", "Load Canon in D · Rock?", "载入《摇滚卡农》？"},
        {"classical", "Load Courtyard Serenade?", "载入《庭院小夜曲》？"},
        {"stars", "Load Starlight?", "载入《星河》？"},
    };
    for (const auto& row : rows)
        if (row.word == sheet) return std::string(english ? row.en : row.zh);
    return english ? "Load Dawn Highway?" : "载入《破晓公路》？";
}

// Expects markers in ascending order. With markers 0, 8 and 16, bar 10 gives 1. It also gives 0
// when there are no markers, so callers check the index before using it.
std::size_t sectionAt(const Song& song, std::int64_t bar) {
    std::size_t k = 0;
    for (std::size_t i = 0; i < song.markers.size(); ++i)
        if (song.markers[i] <= bar) k = i;
    return k;
}

Song spliced(Song song, std::int64_t at, std::int64_t removed, std::int64_t inserted, bool copy) {
    stage::splice(song, at, removed, inserted, copy);
    return song;
}

// Shortens or extends at the end only. From 8 bars, 5 removes three at bar 5, and 12 inserts four
// at bar 8; one of the two amounts is always 0.
Song withBarCount(const Song& song, std::int64_t amount) {
    const std::int64_t count = bars(song);
    return spliced(song, std::min(amount, count), std::max(count - amount, std::int64_t(0)),
                   std::max(amount - count, std::int64_t(0)), false);
}

// Accepts an optional sign followed by digits alone. "+120" gives 120, "-5" is read and then
// raised to 50, and "12a" or an empty text keeps the current tempo.
std::int64_t typedTempo(std::string_view text, std::int64_t current) {
    std::int64_t value = current;
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // from_chars alone would take a leading "-" but not "+", and stop quietly at the first non-digit.
    const bool plain = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    if (plain) {
        std::int64_t parsed = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed);
        // A number too large for 64 bits reports an error here and also keeps the current tempo.
        if (error == std::errc() && end == digits.data() + digits.size()) value = negative ? -parsed : parsed;
    }
    // The fallback is limited too, so a current tempo outside the range comes back changed.
    return std::clamp(value, minTempo, maxTempo);
}

Song renamedSection(Song song, std::int64_t bar, std::string name) {
    const std::size_t k = sectionAt(song, bar);
    // There may be fewer names than markers; a section without a name entry is left alone.
    if (k < song.sections.size()) song.sections[k] = std::move(name);
    return song;
}

Song markedChord(Song song, std::int64_t bar, std::string chord) {
    if (bar >= 0 && bar < bars(song)) song.chords[std::size_t(bar)] = std::move(chord);
    return song;
}

// ---- Note details -----------------------------------------------------------------------------------

std::int64_t trackLow(std::int64_t track) {
    const auto& table = low();
    return track >= 0 && track < std::int64_t(table.size()) ? table[std::size_t(track)] : 0;
}

// Together with trackLow, an unknown track gets the full MIDI range of 0 to 127.
std::int64_t trackHigh(std::int64_t track) {
    const auto& table = high();
    return track >= 0 && track < std::int64_t(table.size()) ? table[std::size_t(track)] : 127;
}

NoteBounds noteBounds(const Note& note, std::int64_t total) {
    NoteBounds b;
    b.pitch = {trackLow(note.t), trackHigh(note.t)};
    b.start = {0, std::max(total - 1, std::int64_t(0))};
    // The upper limit never falls below the note's present length, so a note running past the end
    // stays within its own bounds. With 128 steps, a note at 120 lasting 12 allows up to 12, not
    // 8.
    b.duration = {1, std::max({total - note.s, note.d, std::int64_t(1)})};
    b.velocity = {1, 127};
    return b;
}

std::string noteTitle(const Note& note, bool english) {
    const auto& names = english ? en() : cn();
    std::string name = note.t >= 0 && note.t < std::int64_t(names.size()) ? names[std::size_t(note.t)]
                                                                          : std::to_string(note.t);
    return name + "  ·  " + labelNote(note.t, note.n);
}

bool holdsNote(const Song& song, const Uuid& id) {
    return std::any_of(song.events.begin(), song.events.end(), [&](const Note& n) { return n.id == id; });
}

Song withoutNote(Song song, const Uuid& id) {
    std::erase_if(song.events, [&](const Note& n) { return n.id == id; });
    return song;
}

// Adds a note or replaces the one with the same id. The result is empty if the note passes the end
// of the song, the song is full, or another note of the same track and pitch overlaps it.
std::optional<Song> withNote(const Song& song, const Note& note) {
    const std::int64_t total = stepsPerBar * bars(song);
    const std::int64_t end = note.s + note.d;
    if (end > total) return std::nullopt;
    // The old version goes first, so an edited note neither collides with itself nor counts
    // towards the limit.
    Song out = withoutNote(song, note.id);
    if (out.events.size() >= stage::maxEvents) return std::nullopt;
    // Touching notes are allowed: beside a note covering steps 4 to 8, one starting at 8 fits and
    // one of the same pitch starting at 7 is refused.
    for (const Note& other : out.events)
        if (other.t == note.t && other.n == note.n && other.s < end && note.s < other.s + other.d) return std::nullopt;
    out.events.push_back(note);
    return out;
}

std::int64_t noteFrames(const Song& song, std::int64_t steps) {
    // A step is a quarter of a beat, or 15 / bpm seconds. At 120 bpm, 4 steps last half a second,
    // which is 22,050 frames.
    return std::llround(15.0 / double(song.bpm) * double(steps) * 44'100.0);
}

// ---- Piano roll -------------------------------------------------------------------------------------

double rollStep(double width, double zoom) { return std::max((width - roll::keyWidth) / 16, 30.0) * zoom; }
double zoomedIn(double zoom) { return std::min(zoom + roll::zoomStep, roll::maxZoom); }
double zoomedOut(double zoom) { return std::max(zoom - roll::zoomStep, roll::minZoom); }

double gridHeight(std::int64_t track) {
    // Both end pitches have a row, hence the added 1.
    return double(trackHigh(track) - trackLow(track) + 1) * roll::rowHeight + roll::band;
}

// The pointers lead into the song's own events, so they hold only while that song lives and its
// events are not changed. Notes held over from an earlier bar are included.
std::vector<const Note*> notesInBar(const Song& song, std::int64_t track, std::int64_t bar) {
    std::vector<const Note*> out;
    for (const Note& n : song.events)
        if (n.t == track && overlapsBar(n, bar)) out.push_back(&n);
    return out;
}

// Clips the note to the bar shown. With 16 steps to a bar, a note at step 14 lasting 4 is drawn in
// the next bar from column 0 to 2. The highest pitch is the top row.
Box noteBox(const Note& note, std::int64_t bar, double step, std::int64_t high) {
    const double from = double(std::max(note.s - stepsPerBar * bar, std::int64_t(0)));
    const double to = double(std::min(note.s + note.d - stepsPerBar * bar, stepsPerBar));
    return {step * from, double(high - note.n) * roll::rowHeight + roll::band + 1, step * to - 1 - step * from, 37};
}

// Gives either a bar selection, a copy of the note under the pointer, or a new note. The song is
// not changed here.
RollTap rollTap(const Song& song, std::int64_t track, std::int64_t bar, double step, double x, double y,
                std::int64_t velocity) {
    RollTap tap;
    if (y < roll::band) {
        tap.selectsBar = true;
        return tap;
    }
    const std::int64_t lo = trackLow(track), hi = trackHigh(track);
    const auto row = std::int64_t(std::floor((y - roll::band) / roll::rowHeight));
    // Rows count down from the top pitch, so with a top of 84 the third row is 82. A tap below the
    // grid takes the lowest pitch.
    const std::int64_t pitch = std::max(lo, hi - row);
    const std::int64_t column = std::clamp(std::int64_t(std::floor(x / step)), std::int64_t(0), stepsPerBar - 1);
    const std::int64_t at = stepsPerBar * bar + column;
    for (const Note* n : notesInBar(song, track, bar))
        if (n->n == pitch && n->s <= at && at < n->s + n->d) {
            tap.note = *n;
            return tap;
        }
    // New notes last up to 4 steps, less near the end of the song: two steps before it, the length
    // is 2. A following note of the same pitch does not shorten them, so withNote can still refuse
    // the result.
    const std::int64_t d =
        track == 3 ? 1 : std::max(std::min<std::int64_t>(4, stepsPerBar * bars(song) - at), std::int64_t(1));
    tap.note = Note{.id = Uuid::make(), .t = track, .n = pitch, .s = at, .d = d, .v = velocity, .lag = 0};
    return tap;
}

std::int64_t centrePitch(const Song& song, std::int64_t track, std::int64_t bar) {
    // Takes the first match in stored order, which need not be the earliest or the lowest note.
    // Only notes starting in the bar count, unlike in notesInBar.
    for (const Note& n : song.events)
        if (n.t == track && n.s / stepsPerBar == bar) return n.n;
    // With no such note it uses pitch 60, moved into the track's range.
    return std::min(std::max(trackLow(track), std::int64_t(60)), trackHigh(track));
}

// ---- Timeline ---------------------------------------------------------------------------------------

double headWidth(bool small) { return small ? 125 : 222; }

double laneHeight(bool small, bool showBoard, std::int64_t mode, std::int64_t track) {
    if (small) return 39;
    return showBoard && mode == 0 && track == 1 ? 34 : 41;
}

// Shares the space among at most 16 bars, then zooms and limits the result. A width of 1030 with
// the large head and 8 bars gives 100 each; a zoom of 2 would make 200, which is held to 176.
double barWidth(double width, bool small, std::int64_t barCount, double zoom) {
    const double shown = double(std::clamp<std::int64_t>(barCount, 1, 16));
    const double base = std::max((width - headWidth(small) - 8) / shown, 58.0);
    return std::clamp(base * zoom, 44.0, 176.0);
}

// The page is the index of the top row, not a multiple of the rows shown. With 20 tracks and 8
// rows it is held between 0 and 12.
std::int64_t firstRow(std::int64_t tracks, std::int64_t rows, std::int64_t page) {
    return std::max(std::min(std::max(tracks - rows, std::int64_t(0)), page), std::int64_t(0));
}

std::vector<std::int64_t> visibleTracks(const Song& song, std::int64_t rows, std::int64_t page) {
    const auto all = song.tracks();
    const auto n = std::int64_t(all.size());
    const std::int64_t first = firstRow(n, rows, page);
    const std::int64_t last = std::min(n, first + std::max(rows, std::int64_t(0)));
    return {all.begin() + first, all.begin() + last};
}

std::int64_t pageUp(std::int64_t page) { return std::max(page - 1, std::int64_t(0)); }
std::int64_t pageDown(std::int64_t page, std::int64_t tracks, std::int64_t rows) {
    // Moves by a single row and stops when the last track is in view; if all tracks fit, it stays
    // at 0.
    return std::max(std::min(page + 1, tracks - rows), std::int64_t(0));
}

// Rounds up so that a partly filled last chunk counts. Chunks of 8 would split 20 bars into three,
// the last covering bars 16 to 20.
std::int64_t chunkCount(std::int64_t barCount) { return (barCount + timeline::chunkBars - 1) / timeline::chunkBars; }

Bounds chunkBars(std::int64_t chunk, std::int64_t barCount) {
    return {timeline::chunkBars * chunk, std::min(barCount, timeline::chunkBars * chunk + timeline::chunkBars)};
}

Bounds sectionBars(const Song& song, std::size_t i) {
    if (i >= song.markers.size()) return {0, 0};
    // The last section has no following marker and runs to the end of the song.
    const std::int64_t end = i + 1 < song.markers.size() ? song.markers[i + 1] : bars(song);
    return {song.markers[i], end};
}

// The width is that of one bar and must not be zero. Positions beyond either edge give the first
// or last bar of the chunk.
std::int64_t chunkBar(std::int64_t chunk, std::int64_t barCount, double width, double x) {
    const Bounds b = chunkBars(chunk, barCount);
    const auto offset = std::int64_t(std::floor(std::max(x, 0.0) / width));
    return std::min(b.lo + offset, b.hi - 1);
}

// Exact counterpart of zoomAt; the factor must be the same in both or the slider would jump.
double zoomPosition(double zoom) { return (zoom - timeline::minZoom) / 2.05; }
double zoomAt(double position) { return position * 2.05 + timeline::minZoom; }

double volumeOf(const Song& song, std::int64_t track) {
    return track >= 0 && track < std::int64_t(song.volume.size()) ? song.volume[std::size_t(track)] : 0;
}

// Cuts off instead of rounding, so 0.999 reads 99%.
std::string percent(double volume) { return std::to_string(std::int64_t(std::trunc(volume * 100))) + "%"; }

Song withVolume(Song song, std::int64_t track, double volume) {
    if (track >= 0 && track < std::int64_t(song.volume.size())) song.volume[std::size_t(track)] = volume;
    return song;
}

Song flippedMute(Song song, std::int64_t track) {
    if (track >= 0 && track < std::int64_t(song.mute.size())) song.mute[std::size_t(track)] = !song.mute[std::size_t(track)];
    return song;
}

Song flippedSolo(Song song, std::int64_t track) {
    if (track >= 0 && track < std::int64_t(song.solo.size())) song.solo[std::size_t(track)] = !song.solo[std::size_t(track)];
    return song;
}

// True only on the exact first bar of a section other than the first, the case in which
// splitOrMerged joins instead of splitting.
bool merges(const Song& song, std::int64_t bar) {
    const std::size_t k = sectionAt(song, bar);
    return k > 0 && k < song.markers.size() && song.markers[k] == bar;
}

// Markers and names are parallel lists, so each branch changes both or neither. Joining drops the
// later section's name, and its bars pass to the section before it.
Song splitOrMerged(Song song, std::int64_t bar) {
    const std::size_t k = sectionAt(song, bar);
    if (k >= song.markers.size() || bar <= 0 || bar >= bars(song)) return song;
    if (song.markers[k] == bar) {
        if (k == 0 || k >= song.sections.size()) return song;
        song.markers.erase(song.markers.begin() + std::ptrdiff_t(k));
        song.sections.erase(song.sections.begin() + std::ptrdiff_t(k));
        return song;
    }
    if (k + 1 > song.sections.size()) return song;
    // With markers 0 and 8, splitting at bar 4 gives 0, 4 and 8, and the new section is named
    // "Part 2". Later sections keep their names.
    song.markers.insert(song.markers.begin() + std::ptrdiff_t(k + 1), bar);
    song.sections.insert(song.sections.begin() + std::ptrdiff_t(k + 1), "Part " + std::to_string(k + 2));
    return song;
}

// Inserts one bar right after the given one without removing any, asking splice to copy where
// withBarCount asks it not to.
Song duplicatedBar(const Song& song, std::int64_t bar) { return spliced(song, bar + 1, 0, 1, true); }

std::optional<Song> clearedCell(const Song& song, std::int64_t track, std::int64_t bar) {
    const std::int64_t c0 = stepsPerBar * bar, c1 = c0 + stepsPerBar;
    std::vector<Note> events;
    events.reserve(song.events.size() + 1);
    for (const Note& n : song.events) {
        if (n.t != track) {
            events.push_back(n);
            continue;
        }
        // Each note of the track is replaced by the pieces cut returns for it, in place, so the
        // stored order of the events is kept.
        for (Note& piece : stage::cut(song, n, c0, c1, 0)) events.push_back(std::move(piece));
    }
    // Checked after cutting because one note can become several pieces, so clearing a cell may
    // raise the number of events.
    if (events.size() > stage::maxEvents) return std::nullopt;
    Song out = song;
    out.events = std::move(events);
    return out;
}

}  // namespace quillmar::performance::classic
