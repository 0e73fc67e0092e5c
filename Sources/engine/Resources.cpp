/*
 * Builds an ordered list of folders once and answers each lookup by probing that list from the
 * front, so a file in an earlier folder hides one of the same name in a later folder. Lookups
 * cache nothing, so a file added while the program runs can be found by the next call.
 */
#include "engine/Resources.h"

#include <cstdlib>
#include <string>
#include <system_error>

namespace quillmar::engine {

namespace fs = std::filesystem;

Resources::Resources(std::vector<fs::path> folders) : folders_(std::move(folders)) {}

const Resources& Resources::main() {
    static const Resources resources = [] {
        std::vector<fs::path> folders;
        // An empty variable counts as unset. A set one is the whole list, with no fallback.
        if (const char* env = std::getenv("QUILLMAR_RESOURCES"); env && *env) {
            folders.emplace_back(env);
            return Resources(std::move(folders));
        }
        std::error_code error;
        const fs::path exe = fs::read_symlink("/proc/self/exe", error);
        // Without the executable's path the list stays empty, and every `find` returns nothing.
        if (error || exe.empty()) return Resources(std::move(folders));
        for (fs::path at = exe.parent_path(); !at.empty(); at = at.parent_path()) {
            if (fs::is_directory(at / "Resources", error)) {
                folders.push_back(at / "Resources" / "generated");
                folders.push_back(at / "Resources");
                break;
            }
            // The parent of "/" is "/" itself, so the walk would otherwise never end.
            if (at == at.parent_path()) break;
        }
        // For example, /usr/bin/app gives /usr/share/quillmar.
        const fs::path share = exe.parent_path().parent_path() / "share" / "quillmar";
        folders.push_back(share / "generated");
        folders.push_back(share);
        return Resources(std::move(folders));
    }();
    return resources;
}

std::optional<fs::path> Resources::find(std::string_view name, std::string_view ext) const {
    auto plain = [](std::string_view s) {
        // A NUL would cut the path short at the system call.
        return !s.empty() && s != "." && s != ".." && s.find('/') == std::string_view::npos &&
               s.find('\0') == std::string_view::npos;
    };
    if (!plain(name) || !plain(ext)) return std::nullopt;
    const std::string file = std::string(name) + "." + std::string(ext);
    for (const fs::path& folder : folders_) {
        std::error_code error;
        const fs::path candidate = folder / file;
        // With the error argument, a folder that cannot be read counts as a miss instead of
        // throwing.
        if (fs::is_regular_file(candidate, error)) return candidate;
    }
    return std::nullopt;
}

}  // namespace quillmar::engine
