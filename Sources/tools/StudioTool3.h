#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::tools {

// The studio's 28 tools in their fixed order. A tool's raw value is its case name.
enum class StudioTool3 {
    learn, earPractice, instruments, record, loop, take, notes, meter, automation, audio, importAudio, tracks,
    mixer, tone, blueprint, compare, units, space, master, projects, open, save, versions, export_, settings,
    strudel, script, arrange
};

inline constexpr int toolCount = 28;
extern const std::array<StudioTool3, toolCount> allTools;
// The eight editors of the editor dock in tab order; a tool's position here is its dock tab.
extern const std::array<StudioTool3, 8> editors;

std::string_view raw(StudioTool3 tool);
// Exact match of a raw value; anything else gives none.
std::optional<StudioTool3> parseStudioTool3(std::string_view raw);

struct ToolCopy3 {
    std::string_view zh;
    std::string_view en;
    std::string_view icon;   // symbol name
    std::string_view terms;  // search keywords, single spaces between them
};

const ToolCopy3& copy(StudioTool3 tool);
// The title in the given language.
std::string_view title(StudioTool3 tool, bool english);
// The editor tools' one-sentence tip in the interface language; "" for the others.
std::string tip(StudioTool3 tool);
// Why the tool cannot be used now, in the interface language; none when it can.
std::optional<std::string> unavailable(StudioTool3 tool, int instrument, bool hasTake);
// Every word of the query (split at white space) occurs in the tool's titles and terms, case folded.
// A query without words matches.
bool matches(StudioTool3 tool, std::string_view query);
// Its position in `editors`, or none for a tool that is no editor.
std::optional<int> editorTab(StudioTool3 tool);

// The five groups of the tool directory, in order.
enum class ToolGroup3 { play, edit, sound, project, advanced };
inline constexpr std::array<ToolGroup3, 5> allGroups{ToolGroup3::play, ToolGroup3::edit, ToolGroup3::sound,
                                                     ToolGroup3::project, ToolGroup3::advanced};

std::string_view raw(ToolGroup3 group);
// The group's title in the interface language.
std::string title(ToolGroup3 group);
const std::vector<StudioTool3>& members(ToolGroup3 group);
// The tools to list for a query: any non-empty query (blanks included) searches; the advanced group
// answers its four aliases with all its tools. An empty query lists the advanced group only when
// `expanded`, the others only when not.
std::vector<StudioTool3> matches(ToolGroup3 group, std::string_view query, bool expanded);

}  // namespace quillmar::tools
