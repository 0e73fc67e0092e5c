#pragma once

#include <filesystem>
#include <vector>

#include "platform/appicons/DesktopEntries.h"

namespace quillmar::platform {

// Desktop entries from the XDG application folders, read again at each call.
class XdgDesktopEntries final : public DesktopEntries {
public:
    std::optional<DesktopEntry> entry(std::string_view id) override;
    std::vector<DesktopEntry> all() override;
    std::optional<DesktopEntry> file(const std::filesystem::path& path) override;

    // $XDG_DATA_HOME/applications (default ~/.local/share), then each of $XDG_DATA_DIRS (default
    // /usr/local/share:/usr/share), relative entries left out.
    static std::vector<std::filesystem::path> folders();
};

// Reads one entry file: a regular file of at most `desktopEntryLimit` bytes with a "[Desktop Entry]" group.
std::optional<DesktopEntry> readDesktopEntry(const std::filesystem::path& path, std::string id);

}  // namespace quillmar::platform
