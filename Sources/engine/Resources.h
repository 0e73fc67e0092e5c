#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace quillmar::engine {

// Finds the program's resource files (the sample set, the recorded zones) by name and extension in a list
// of folders. Tests make one over a folder of fixture files.
class Resources {
public:
    explicit Resources(std::vector<std::filesystem::path> folders);

    // The program's own resources, decided once: the folder in $QUILLMAR_RESOURCES when it is set;
    // otherwise "Resources/generated" and "Resources" of the nearest folder above the executable that has
    // a "Resources" folder (the source tree of a build), then "share/quillmar/generated" and
    // "share/quillmar" beside the executable's folder (an installed program).
    static const Resources& main();

    // "<folder>/<name>.<ext>" of the first folder where it is a regular file (links followed). A name or
    // extension that holds a "/" or is "." or ".." finds nothing.
    std::optional<std::filesystem::path> find(std::string_view name, std::string_view ext) const;

    const std::vector<std::filesystem::path>& folders() const noexcept { return folders_; }

private:
    std::vector<std::filesystem::path> folders_;
};

}  // namespace quillmar::engine
