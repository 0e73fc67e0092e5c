#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "desk/Sheet3.h"
#include "tools/StudioTool3.h"

namespace quillmar::tools {

// The six project actions, in order.
enum class ProjectAction3 { blank, rename, copyStage, jiangyue, canon, jade };
inline constexpr std::array<ProjectAction3, 6> allProjectActions{ProjectAction3::blank,     ProjectAction3::rename,
                                                                 ProjectAction3::copyStage, ProjectAction3::jiangyue,
                                                                 ProjectAction3::canon,     ProjectAction3::jade};
std::string_view raw(ProjectAction3 action);
std::optional<ProjectAction3> parseProjectAction3(std::string_view raw);
// The action's title in the interface language.
std::string title(ProjectAction3 action);

// One user request.
struct StudioRequest3 {
    enum class Kind { project, tool, add, export_, duplicate, rename, up, down, remove };

    Kind kind = Kind::duplicate;
    ProjectAction3 action = ProjectAction3::blank;  // project
    StudioTool3 tool = StudioTool3::learn;          // tool
    int instrument = 0;                             // add
    std::string format;                             // export: "json", "wav", "stem", "mid", ...

    static StudioRequest3 project(ProjectAction3 a) { return {Kind::project, a, {}, 0, {}}; }
    static StudioRequest3 open(StudioTool3 t) { return {Kind::tool, {}, t, 0, {}}; }
    static StudioRequest3 add(int i) { return {Kind::add, {}, {}, i, {}}; }
    static StudioRequest3 exportAs(std::string f) { return {Kind::export_, {}, {}, 0, std::move(f)}; }
    static StudioRequest3 of(Kind k) { return {k, {}, {}, 0, {}}; }

    // A request as the views name it: "project:blank", "tool:notes", "add:4", "export:wav", "duplicate",
    // "rename", "up", "down", "remove". Anything else gives none.
    static std::optional<StudioRequest3> parse(std::string_view text);
    std::string text() const;

    friend bool operator==(const StudioRequest3& a, const StudioRequest3& b);
};

// What the studio window opens as soon as it is shown, asked for by the performance desk.
struct StudioEntry3 {
    std::optional<StudioTool3> tool;  // none: the tool directory
    static StudioEntry3 directory() { return {}; }
    static StudioEntry3 of(StudioTool3 t) { return {t}; }
    friend bool operator==(const StudioEntry3&, const StudioEntry3&) = default;
};

// Where a tool opens.
struct StudioDestination3 {
    enum class Kind {
        sheet, tab, instruments, earPractice, patternWorkspace, settings, importAudio, openProject, saveVersion,
        submenu
    };
    Kind kind = Kind::submenu;
    desk::Sheet3 sheet = desk::Sheet3::tools;  // sheet
    int tab = 0;                               // tab

    friend bool operator==(const StudioDestination3&, const StudioDestination3&) = default;
};

StudioDestination3 destination(StudioTool3 tool);

// One snapshot of the situation a request meets; its policy allows the request or says why not.
struct StudioRouting3 {
    enum class Surface { blocked, arrangement, directory, performance };

    Surface surface = Surface::blocked;
    int instrument = 0;
    int count = 1;
    int index = 0;
    bool hasTake = false;
    bool practiceReady = false;

    // None when the request may run; otherwise the refusal in the interface language at this moment.
    std::optional<std::string> rejection(const StudioRequest3& request) const;

    friend bool operator==(const StudioRouting3&, const StudioRouting3&) = default;
};

std::string_view raw(StudioRouting3::Surface surface);

}  // namespace quillmar::tools
