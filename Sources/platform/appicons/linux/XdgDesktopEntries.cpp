/*
 * Finds desktop entries by walking the XDG application folders and parsing the files there,
 * keeping nothing between calls. The folder list is in order of precedence: the user's folder
 * first, then the system ones, and an id found in an earlier folder hides the same id in later
 * ones. A file in a subfolder gets an id with the folder names joined by "-". Lookup by id tries
 * the direct file name before it walks a folder, while listing walks them all.
 */
#include "platform/appicons/linux/XdgDesktopEntries.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <system_error>

#include "core/Files3.h"
#include "platform/appicons/DesktopId.h"

namespace quillmar::platform {

namespace fs = std::filesystem;

namespace {

constexpr int maxDepth = 4;        // applications/<vendor>/... deeper folders are not entries
constexpr std::size_t maxFiles = 20'000;

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Every "*.desktop" below `root` with its id, in a stable order.
void walk(const fs::path& root, const std::function<bool(const fs::path&, std::string)>& visit) {
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return;
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec), end;
    std::vector<std::pair<std::string, fs::path>> found;
    // The limit counts accepted entries, not files passed on the way. An error while advancing
    // ends the walk, and what was found so far is still visited.
    for (; !ec && it != end && found.size() < maxFiles; it.increment(ec)) {
        // Depth counts from 0 for files directly in the root: a/b/c/x.desktop has depth 3 and is
        // taken, a/b/c/d/x.desktop has depth 4 and is not.
        if (it.depth() >= maxDepth) {
            it.disable_recursion_pending();
            continue;
        }
        const auto& p = it->path();
        // A failed type check skips just this file, because the increment that follows sets `ec`
        // anew before the loop tests it.
        if (p.extension() != ".desktop" || !it->is_regular_file(ec)) continue;
        // For example "kde/viewer.desktop" below the root becomes "kde/viewer", then "kde-viewer".
        std::string rel = p.lexically_relative(root).generic_string();
        rel.resize(rel.size() - std::string_view(".desktop").size());
        for (char& c : rel)
            if (c == '/') c = '-';
        if (validDesktopId(rel)) found.emplace_back(std::move(rel), p);
    }
    // Directory order is unspecified, so sort by id and then path. Two files can share an id, as
    // a/b-c.desktop and a-b/c.desktop do, and then the smaller path is visited first.
    std::sort(found.begin(), found.end());
    for (auto& [id, p] : found)
        if (!visit(p, id)) return;
}

}  // namespace

std::vector<fs::path> XdgDesktopEntries::folders() {
    std::vector<fs::path> out;
    std::string home = env("XDG_DATA_HOME");
    if (home.empty() && !env("HOME").empty()) home = env("HOME") + "/.local/share";
    // A relative XDG_DATA_HOME is dropped without falling back to HOME; with neither variable set,
    // `home` is empty and dropped here too.
    if (fs::path(home).is_absolute()) out.push_back(fs::path(home) / "applications");
    std::string dirs = env("XDG_DATA_DIRS");
    if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
    std::size_t start = 0;
    // "/a::/b" yields "/a", "" and "/b"; the empty piece is not absolute and falls out. The `<=`
    // lets a trailing colon yield one last empty piece.
    while (start <= dirs.size()) {
        auto colon = dirs.find(':', start);
        fs::path dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        if (dir.is_absolute()) out.push_back(dir / "applications");
        if (colon == std::string::npos) break;
        start = colon + 1;
    }
    return out;
}

std::optional<DesktopEntry> readDesktopEntry(const fs::path& path, std::string id) {
    try {
        Bytes bytes = Files3::read(path, desktopEntryLimit);
        auto entry = parseDesktopEntry(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (!entry) return std::nullopt;
        // The parser sees just the text, so the id and path come from the caller.
        entry->id = std::move(id);
        entry->path = path;
        return entry;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<DesktopEntry> XdgDesktopEntries::entry(std::string_view id) {
    if (!validDesktopId(id)) return std::nullopt;
    for (const auto& root : folders()) {
        std::error_code ec;
        // An id that passes the rule has no "/" and no "..", so this stays inside the folder.
        fs::path direct = root / (std::string(id) + ".desktop");
        // A file found here ends the search even if it cannot be read.
        if (fs::is_regular_file(direct, ec)) return readDesktopEntry(direct, std::string(id));
        // Ids from subfolders contain at least one "-", so without one the walk could find nothing
        // more.
        if (id.find('-') == std::string_view::npos) continue;
        std::optional<fs::path> nested;
        walk(root, [&](const fs::path& p, std::string found) {
            if (found != id) return true;
            nested = p;
            return false;
        });
        if (nested) return readDesktopEntry(*nested, std::string(id));
    }
    return std::nullopt;
}

std::vector<DesktopEntry> XdgDesktopEntries::all() {
    std::vector<DesktopEntry> out;
    std::set<std::string> seen;
    for (const auto& root : folders()) {
        walk(root, [&](const fs::path& p, std::string id) {
            // The first folder that has an id decides, even when its file cannot be read.
            if (!seen.insert(id).second) return true;
            if (auto e = readDesktopEntry(p, std::move(id))) out.push_back(std::move(*e));
            return true;
        });
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return out;
}

std::optional<DesktopEntry> XdgDesktopEntries::file(const fs::path& path) {
    if (path.extension() != ".desktop") return std::nullopt;
    // The id is the bare file name: kde/viewer.desktop opened this way is "viewer", not
    // "kde-viewer".
    std::string id = path.stem().string();
    if (!validDesktopId(id)) return std::nullopt;
    return readDesktopEntry(path, std::move(id));
}

}  // namespace quillmar::platform
