/*
 * Turns short request strings into typed requests and back, maps a tool to the place it opens, and
 * decides whether a request may run. Text goes through parse into a StudioRequest3, which
 * rejection then weighs against the snapshot held in StudioRouting3. parse checks the form, while
 * rejection checks ranges such as the instrument index. rejection also consults destination, so
 * changing where a tool opens can change what is refused.
 */
#include "tools/StudioRouting3.h"

#include <charconv>

#include "core/Catalogue.h"
#include "core/Lang.h"

namespace quillmar::tools {

namespace {

using T = StudioTool3;
using K = StudioRequest3::Kind;
using D = StudioDestination3::Kind;

// Indexed by the enum's value, so the order must match ProjectAction3. These names are also what
// parse accepts after "project:".
constexpr std::array<std::string_view, 6> actionNames{"blank", "rename", "copyStage", "jiangyue", "canon", "jade"};

std::string finishFirst() { return tr2("请先结束当前操作", "Finish the current operation first"); }

struct Plain {
    K kind;
    std::string_view name;
};
// The requests that carry no payload. parse and text both read this table, which keeps the two
// directions in step.
constexpr std::array<Plain, 5> plainRequests{{{K::duplicate, "duplicate"},
                                              {K::rename, "rename"},
                                              {K::up, "up"},
                                              {K::down, "down"},
                                              {K::remove, "remove"}}};

}  // namespace

std::string_view raw(ProjectAction3 action) { return actionNames[static_cast<std::size_t>(action)]; }

std::optional<ProjectAction3> parseProjectAction3(std::string_view raw) {
    for (ProjectAction3 a : allProjectActions)
        if (actionNames[static_cast<std::size_t>(a)] == raw) return a;
    return std::nullopt;
}

std::string title(ProjectAction3 action) {
    switch (action) {
        case ProjectAction3::blank: return tr2("新建空白工程", "New blank project");
        case ProjectAction3::rename: return tr2("工程改名", "Rename project");
        case ProjectAction3::copyStage: return tr2("从演奏台复制当前作品", "Copy current song from the performance desk");
        case ProjectAction3::jiangyue: return tr2("烟雨渡 · 江月", "Jiangyue");
        case ProjectAction3::canon: return tr2("摇滚卡农", "Rock Canon");
        case ProjectAction3::jade: return tr2("玉阶听泉", "Jade Steps");
    }
    // Reached only by a value outside the enum; without a default case, compilers can warn when a
    // new action has no title.
    return {};
}

std::optional<StudioRequest3> StudioRequest3::parse(std::string_view text) {
    for (const Plain& p : plainRequests)
        if (text == p.name) return of(p.kind);
    const std::size_t colon = text.find(':');
    // Only the first colon splits, so "export:a:b" would carry the format "a:b".
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string_view head = text.substr(0, colon);
    const std::string_view rest = text.substr(colon + 1);
    if (head == "project") {
        if (auto a = parseProjectAction3(rest)) return project(*a);
    } else if (head == "tool") {
        if (auto t = parseStudioTool3(rest)) return open(*t);
    } else if (head == "add") {
        int i = 0;
        const char* end = rest.data() + rest.size();
        auto [at, ec] = std::from_chars(rest.data(), end, i);
        // The whole remainder must be a number that fits an int: "add:4" passes, while "add:4x"
        // stops before the end and gives none. "add:-1" does parse, and rejection refuses it
        // later.
        if (ec == std::errc() && at == end && !rest.empty()) return add(i);
    } else if (head == "export") {
        // The format name is passed on unchecked; only an empty one is refused.
        if (!rest.empty()) return exportAs(std::string(rest));
    }
    return std::nullopt;
}

std::string StudioRequest3::text() const {
    switch (kind) {
        case K::project: return "project:" + std::string(raw(action));
        case K::tool: return "tool:" + std::string(raw(tool));
        case K::add: return "add:" + std::to_string(instrument);
        case K::export_: return "export:" + format;
        // The payload-free kinds are looked up in the table; a kind missing from it would give an
        // empty string.
        default:
            for (const Plain& p : plainRequests)
                if (p.kind == kind) return std::string(p.name);
    }
    return {};
}

// Comparing the text means only the payload that belongs to the kind counts: two "add:4" requests
// are equal even if their unused tool fields differ.
bool operator==(const StudioRequest3& a, const StudioRequest3& b) { return a.text() == b.text(); }

StudioDestination3 destination(StudioTool3 tool) {
    // Both helpers fill the unused fields with fixed values, because the defaulted equality of
    // StudioDestination3 compares those too.
    auto sheet = [](desk::Sheet3 s) { return StudioDestination3{D::sheet, s, 0}; };
    auto plain = [](D kind) { return StudioDestination3{kind, desk::Sheet3::tools, 0}; };
    // Editor tabs are asked first, so a tool that has one never reaches the switch.
    if (auto tab = editorTab(tool)) return StudioDestination3{D::tab, desk::Sheet3::tools, *tab};
    switch (tool) {
        case T::learn: return sheet(desk::Sheet3::learn);
        case T::earPractice: return plain(D::earPractice);
        case T::instruments: return plain(D::instruments);
        case T::record: return sheet(desk::Sheet3::capture);
        case T::loop: return sheet(desk::Sheet3::loop);
        case T::take: return sheet(desk::Sheet3::take);
        case T::importAudio: return plain(D::importAudio);
        case T::blueprint: return sheet(desk::Sheet3::rig);
        case T::compare: return sheet(desk::Sheet3::rigCompare);
        case T::units: return sheet(desk::Sheet3::insert);
        case T::open: return plain(D::openProject);
        case T::save: return plain(D::saveVersion);
        case T::versions: return sheet(desk::Sheet3::versions);
        case T::settings: return plain(D::settings);
        case T::strudel: return plain(D::patternWorkspace);
        case T::script: return sheet(desk::Sheet3::script);
        case T::arrange: return sheet(desk::Sheet3::assistant);
        // A tool added without its own case also lands here, and rejection then refuses to open
        // it.
        default: return plain(D::submenu);  // tracks, projects, export
    }
}

// The order of the tests decides which message is shown: a blocked surface outranks everything,
// and a submenu tool gets the submenu hint even on the performance surface.
std::optional<std::string> StudioRouting3::rejection(const StudioRequest3& request) const {
    if (surface == Surface::blocked) return finishFirst();
    if (request.kind == K::tool) {
        const T t = request.tool;
        if (destination(t).kind == D::submenu) return tr2("请选择子菜单中的操作", "Choose a submenu action");
        // The performance surface turns away just these tools; the others go on to the checks
        // below.
        if (surface == Surface::performance && (t == T::instruments || t == T::earPractice || t == T::save))
            return finishFirst();
        if (t == T::earPractice && !practiceReady)
            return tr2("请先停止播放或录音，并完成当前操作。",
                       "Stop playback or recording and finish the current task first.");
        // What remains is decided by the instrument and whether a take exists; an empty result
        // lets the tool open.
        return unavailable(t, instrument, hasTake);
    }
    // From here on the request is not a tool, and the performance surface refuses all of those.
    if (surface == Surface::performance) return finishFirst();
    const std::string trackCant = tr2("当前音轨不能执行此操作", "This track cannot perform that action");
    switch (request.kind) {
        case K::add:
            // Valid indices run from 0 to one less than the catalogue size.
            if (request.instrument < 0 || request.instrument >= static_cast<int>(cn().size()))
                return tr2("乐器不存在", "Unknown instrument");
            // The limit is tested before the new track exists: 95 tracks may still grow to 96, but
            // 96 may not grow.
            if (count >= 96) return tr2("音轨已达上限", "Track limit reached");
            return std::nullopt;
        case K::duplicate:
            if (count >= 96) return tr2("音轨已达上限", "Track limit reached");
            return std::nullopt;
        case K::rename: return std::nullopt;
        case K::up: return index == 0 ? std::optional<std::string>(trackCant) : std::nullopt;
        // With 3 tracks, index 2 is the last and cannot move down, since 2 + 1 reaches the count.
        case K::down: return index + 1 >= count ? std::optional<std::string>(trackCant) : std::nullopt;
        // The last remaining track cannot be removed, so a project never drops to zero tracks this
        // way.
        case K::remove: return count <= 1 ? std::optional<std::string>(trackCant) : std::nullopt;
        default: return std::nullopt;  // project and export
    }
}

std::string_view raw(StudioRouting3::Surface surface) {
    switch (surface) {
        case StudioRouting3::Surface::blocked: return "blocked";
        case StudioRouting3::Surface::arrangement: return "arrangement";
        case StudioRouting3::Surface::directory: return "directory";
        case StudioRouting3::Surface::performance: return "performance";
    }
    return {};
}

}  // namespace quillmar::tools
