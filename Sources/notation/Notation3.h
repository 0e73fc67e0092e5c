#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/Bytes.h"
#include "document/Opus.h"
#include "notation/Exchange3.h"

// Printable notation: one self-contained HTML page of staff, numbered or guitar-tab notation, each
// system an inline SVG drawn from plain paths, ellipses, circles, rectangles and text.
namespace quillmar::Notation3 {

// The drawing of one voice of one track in one bar.
struct System {
    std::string mode;  // "staff", "number" or "tab"
    bool drum = false;
    bool bass = false;
    std::int64_t width = 660;
    std::map<std::int64_t, std::int64_t> x;  // tick position → x
    std::int64_t bottom = 85;
    bool english = false;  // the tab's value labels in English

    std::string render(const std::vector<Exchange3::Group>& groups, std::int64_t length) const;
    std::string frame() const;
    std::string rest(std::int64_t from, std::int64_t to, bool whole) const;
    // A rest as its chain of written values, one glyph each where the x map has their positions.
    std::string rests(std::int64_t from, std::int64_t to) const;
    std::string staff(const Exchange3::Group& group, std::int64_t x1, const std::vector<std::int64_t>& pitches,
                      const std::vector<std::int64_t>& ys, const Exchange3::Value& value) const;
    std::string numbers(const Exchange3::Group& group, std::int64_t x1, std::int64_t xe,
                        const Exchange3::Value& value) const;
    std::string tab(const Exchange3::Group& group, std::int64_t x1, const Exchange3::Value& value) const;
    std::string rhythm(std::int64_t x1, std::int64_t xe, std::int64_t y, const Exchange3::Value& value) const;
    std::string dot(std::int64_t cx, std::int64_t cy, std::int64_t r) const;
};

// A number for display: "120" when whole, else one decimal ("117.5"); independent of the locale.
std::string rate(double value);

// The page's x map of one bar: every position drawn at 66 + (rank share × 0.68 + time share × 0.32) ×
// (W − 96), W = clamp(24 V + 110, 660, 4000).
struct BarLayout {
    std::int64_t width = 660;
    std::map<std::int64_t, std::int64_t> x;
};
BarLayout layout(std::vector<std::int64_t> positions, std::int64_t length);

// The positions inside the rests of one voice of a bar where their written values meet.
std::vector<std::int64_t> restPositions(const Exchange3::Voice& voice, std::int64_t length);

// The page in one of the modes "staff", "number" and "tab", its own words in Chinese or in English. The
// project's names are written as they are given.
Bytes html(const document::Opus& opus, std::string_view mode, bool english = false);

}  // namespace quillmar::Notation3
