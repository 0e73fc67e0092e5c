#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/KeptMembers.h"
#include "routing/LoopPatch3.h"

// Named routing patches, all in one JSON object file of the companion's data folder. The session
// gates and reports; this reads, writes and compares the files.
namespace quillmar::routing {

struct LoopPresets3 {
    static constexpr std::size_t maxBytes = 4'194'304;
    static constexpr std::size_t maxPresets = 32;
    static constexpr std::size_t maxNameBytes = 100;
    // The companion's folder keeps the space in its name.
    static constexpr const char* folderName = "Velun Audio";
    static constexpr const char* fileName = "Patches.json";

    using Map = std::map<std::string, LoopPatch3>;

    // $XDG_DATA_HOME/Velun Audio/Patches.json.
    static std::filesystem::path file();

    // The stored presets; none when there is no file. A member that is not a patch, or one after the
    // first `maxPresets` patches, is left out and kept in `unread` (the second form; `beyond` counts the
    // latter). Throws a message naming the file for one that cannot be read as a whole: over the limit,
    // a folder, unreadable, malformed JSON, not one object, a name twice. The patches are not checked
    // here.
    static Map read(const std::filesystem::path& path = file());
    static Map read(const std::filesystem::path& path, json::KeptMembers& unread);
    // Replaces the file with the compact JSON of `presets` and every member of the file that does not read
    // as a patch, as it was (one of `presets` of the same name replaces it), creating its folder. Throws
    // what `read` throws for a file that cannot be read, leaving it as it was, and `Failure::invalid()`
    // when the text would be over the limit.
    static void write(const Map& presets, const std::filesystem::path& path = file());

    // The names in UTF-8 byte order, which is code-point order.
    static std::vector<std::string> names(const Map& presets);
    // The name as stored: white space and line breaks trimmed from both ends.
    static std::string trimmed(std::string_view name);
    // Whether `name` (already trimmed) may be saved next to `presets`.
    static bool admits(const Map& presets, const std::string& name);
};

}  // namespace quillmar::routing
