#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/Bytes.h"
#include "ideas/ArrangementPlugin3.h"

namespace quillmar::ideas {

// The user's arrangement plug-ins: one folder of JSON files whose names carry the state, "<id>.json"
// when enabled and "<id>.disabled" when not. No index, no settings: the folder is the state. Every
// operation works on the file system directly, synchronously, and throws on failure.
struct PluginLibrary3 {
    struct Entry {
        ArrangementPlugin3 plugin;
        bool enabled = true;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    struct Inventory {
        std::vector<Entry> entries;          // in file-name order
        std::vector<std::string> rejected;   // names of skipped files, in file-name order
        friend bool operator==(const Inventory&, const Inventory&) = default;
    };

    std::filesystem::path directory;
    // Runs in `install` after the temporary file is written and before it is moved; tests use it to
    // race another writer.
    std::function<void()> beforeMove;

    // $XDG_DATA_HOME/Quillmar-Studio-3/ArrangementPlugins.
    static PluginLibrary3 local();

    // Empty when nothing is at `directory`; throws when something is there that cannot be listed.
    // Links, unreadable or invalid files, names that differ from the id and ids present in both states
    // are rejected; names with another extension are skipped silently.
    Inventory discover() const;
    // Parses `bytes` and installs them enabled, creating the folder; refuses an id installed in either
    // state and never replaces a file.
    void install(const Bytes& bytes) const;
    // Moves the entry's file to the other state's name, never replacing a file.
    void toggle(const Entry& entry) const;
    // Deletes the entry's file; anything but a regular file is refused with `Failure::invalid()`.
    void remove(const Entry& entry) const;

    std::filesystem::path path(const ArrangementPlugin3& plugin, bool enabled) const;

    // "标识已安装。如需更换，请先移除旧版。" / "ID already installed. Remove the old version before replacing it."
    static std::string installedMessage(bool english);
};

}  // namespace quillmar::ideas
