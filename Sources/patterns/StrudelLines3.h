#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace quillmar::patterns {

// The line table of pattern text: the UTF-16 offset at which each line begins. Lines end at a line feed,
// a carriage return, the pair CR LF, U+0085, U+2028 or U+2029; the first start is always 0.
struct StrudelLines3 {
    std::vector<qsizetype> starts{0};

    StrudelLines3() = default;
    explicit StrudelLines3(QStringView text);

    // The 0-based line holding `offset` (a bisection of `starts`).
    std::size_t line(qsizetype offset) const;
    friend bool operator==(const StrudelLines3&, const StrudelLines3&) = default;
};

// Go to line: the start offset of the line a query names. The query is a decimal integer with an
// optional sign and nothing else, from 1 to the number of lines; anything else gives none.
std::optional<qsizetype> lineStart(QStringView query, const StrudelLines3& lines);

// One visible line of the editor for the gutter: its 1-based number and the top of its first line
// fragment, measured from the top of the visible area.
struct StrudelLineMark3 {
    int number = 1;
    double y = 0;
    friend bool operator==(const StrudelLineMark3&, const StrudelLineMark3&) = default;
};

struct StrudelMatch3 {
    qsizetype location = 0;
    qsizetype length = 0;
    friend bool operator==(const StrudelMatch3&, const StrudelMatch3&) = default;
};

// Find: plain text, case-insensitive, canonically equivalent sequences matching ("é" typed as one code
// point or as e plus an accent). Forwards from the selection's end, backwards to its start taking the
// last match, then once over the whole text. None for an empty query, a selection outside the text or
// no match.
std::optional<StrudelMatch3> findText(QStringView text, QStringView query, StrudelMatch3 selection, bool backwards);

}  // namespace quillmar::patterns
