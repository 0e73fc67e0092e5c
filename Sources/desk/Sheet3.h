#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace quillmar::desk {

// The sheets and covering panels a request can open over the desk, in their fixed order. The
// identifier of each is its case name.
enum class Sheet3 {
    capture, take, insert, rig, script, versions, assistant, loop, learn, rigCompare, tools, preferences, strudel
};

inline constexpr std::array<Sheet3, 13> allSheets{
    Sheet3::capture, Sheet3::take,  Sheet3::insert, Sheet3::rig,        Sheet3::script, Sheet3::versions,
    Sheet3::assistant, Sheet3::loop, Sheet3::learn, Sheet3::rigCompare, Sheet3::tools,  Sheet3::preferences,
    Sheet3::strudel};

std::string_view raw(Sheet3 sheet);
// Exact, case-sensitive match of an identifier; anything else gives none.
std::optional<Sheet3> parseSheet3(std::string_view identifier);

}  // namespace quillmar::desk
