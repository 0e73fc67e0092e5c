/*
 * Maps sheets to their identifiers and back through one table, so both directions agree.
 */
#include "desk/Sheet3.h"

namespace quillmar::desk {

namespace {

// Indexed by enum value, so the order must match `Sheet3`: `rig` has value 3 and finds the fourth
// entry. A new sheet needs its place here and in `allSheets`.
constexpr std::array<std::string_view, 13> identifiers{"capture", "take",       "insert", "rig",
                                                       "script",  "versions",   "assistant", "loop",
                                                       "learn",   "rigCompare", "tools",  "preferences",
                                                       "strudel"};

}  // namespace

std::string_view raw(Sheet3 sheet) { return identifiers[static_cast<std::size_t>(sheet)]; }

std::optional<Sheet3> parseSheet3(std::string_view identifier) {
    for (Sheet3 sheet : allSheets)
        if (raw(sheet) == identifier) return sheet;
    return std::nullopt;
}

}  // namespace quillmar::desk
