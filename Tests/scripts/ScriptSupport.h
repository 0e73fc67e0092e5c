#pragma once

#include <filesystem>
#include <string>

#include "engine/Resources.h"
#include "scripts/ScriptHost.h"
#include "support/Tools.h"

namespace quillmar::testing {

inline std::filesystem::path shippedScripts() { return std::filesystem::path(QUILLMAR_SOURCE) / "Resources" / "scripts"; }

// A folder with copies of the shipped libraries that a test may break; `settings` looks there.
class LibraryFolder {
public:
    LibraryFolder() : resources_({folder_.path()}) {
        for (const auto& entry : std::filesystem::directory_iterator(shippedScripts()))
            std::filesystem::copy_file(entry.path(), folder_.path() / entry.path().filename());
        settings.libraries = &resources_;
    }
    void remove(const std::string& name) { std::filesystem::remove(folder_.path() / (name + ".js")); }
    void write(const std::string& name, const std::string& text) { writeAll(folder_.path() / (name + ".js"), text); }

    scripts::ScriptSettings settings;

private:
    TempFolder folder_;
    engine::Resources resources_;
};

}  // namespace quillmar::testing
