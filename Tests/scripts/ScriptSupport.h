#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include "core/Failure.h"

#include "engine/Resources.h"
#include "scripts/ScriptHost.h"
#include "support/Tools.h"

namespace quillmar::testing {

inline std::filesystem::path shippedScripts() { return std::filesystem::path(QUILLMAR_SOURCE) / "Resources" / "scripts"; }

inline std::filesystem::path generatedScripts() {
    return std::filesystem::path(QUILLMAR_SOURCE) / "Resources" / "generated" / "scripts";
}

// A folder with copies of the shipped libraries that a test may break; `settings` looks there.
class LibraryFolder {
public:
    LibraryFolder() : resources_({folder_.path()}) {
        for (const auto& entry : std::filesystem::directory_iterator(shippedScripts()))
            if (entry.is_regular_file() && entry.path().extension() == ".js")
                std::filesystem::copy_file(entry.path(), folder_.path() / entry.path().filename());
        // The pattern library is bundled at setup.
        std::filesystem::copy_file(generatedScripts() / "strudel.js", folder_.path() / "strudel.js");
        settings.libraries = &resources_;
    }
    void remove(const std::string& name) { std::filesystem::remove(folder_.path() / (name + ".js")); }
    void write(const std::string& name, const std::string& text) { writeAll(folder_.path() / (name + ".js"), text); }

    scripts::ScriptSettings settings;

private:
    TempFolder folder_;
    engine::Resources resources_;
};

// What a run failed with: a message, "(invalid)" for the plain failure, or "(no failure)".
inline std::string messageOf(const std::function<void()>& run) {
    try {
        run();
    } catch (const Failure& e) {
        return e.isInvalid() ? "(invalid)" : e.message();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no failure)";
}

}  // namespace quillmar::testing
