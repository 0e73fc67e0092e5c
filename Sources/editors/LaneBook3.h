#pragma once

// The lane overview's rules as plain functions: the page of bars that holds the playhead, the layout
// metrics, the paging and zoom targets, the ruler's tempo line and the go-to-bar parser. The QML only
// draws their results, so tests run them without a scene.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/Opus.h"

namespace quillmar::editors {

struct LanePage3 {
    std::int64_t barCount = 1;
    std::int64_t barsPerPage = 1;
    std::int64_t pageStart = 0;
    double startBeat = 0;
    double spanBeats = 0;

    // beats holds the start beat of every bar plus the end of the song; a zoom below 1 counts as 1.
    static LanePage3 make(const std::vector<double>& beats, std::int64_t bar, std::int64_t zoom);

    // The ruler's paging buttons count from pageStart.
    bool hasPrevious() const { return pageStart > 0; }
    bool hasNext() const { return pageStart + barsPerPage < barCount; }
    double previousTarget(const std::vector<double>& beats) const;
    double nextTarget(const std::vector<double>& beats) const;

    // The popover's paging buttons count from the playhead's bar.
    static bool popoverHasPrevious(std::int64_t bar, std::int64_t barsPerPage) { return bar >= barsPerPage; }
    static bool popoverHasNext(std::int64_t bar, std::int64_t barsPerPage, std::int64_t barCount);
    static double popoverPrevious(const std::vector<double>& beats, std::int64_t bar, std::int64_t barsPerPage);
    static double popoverNext(const std::vector<double>& beats, std::int64_t bar, std::int64_t barsPerPage);
};

struct LaneMetrics3 {
    bool narrow = false;
    double headerWidth = 176;
    double rowHeight = 39;
    double laneWidth = 20;
    double pointsPerBeat = 1;

    static LaneMetrics3 make(double width, bool landscape, bool compactRows, double spanBeats);
};

// The zoom stepper moves through powers of two.
struct LaneZoom3 {
    static bool canIncrease(std::int64_t zoom, std::int64_t barCount);
    static bool canDecrease(std::int64_t zoom) { return zoom >= 2; }
};

struct Ruler3 {
    // The typed bar number as a bar index: white space trimmed, an optional sign, ASCII digits only,
    // 1 … count; anything else gives none.
    static std::optional<std::int64_t> bar(std::string_view text, std::int64_t count);
    // The tempo line's height in the 36-pt ruler.
    static double tempoY(double bpm);
    // Which bars get a number: at least 35 apart, none within 30 of the right edge.
    static std::vector<bool> numbered(const std::vector<double>& lefts, double width);
};

// The top edge of a note in a lane of height h, by its pitch within the track's lowest and highest.
double laneNoteTop(double h, std::int64_t pitch, std::int64_t low, std::int64_t high);

// The one-line description under a track's name.
std::string trackSubtitle(const document::Part3& track, bool english);
// The header's number: "01" … "99", then "100".
std::string trackNumber(std::size_t index);
// The name block's accessibility label.
std::string trackAccessibility(const document::Part3& track, std::size_t index, bool english);

}  // namespace quillmar::editors
