#pragma once

#include <mutex>

#include "platform/appicons/DesktopEntries.h"

namespace quillmar::platform {

// Desktop entries a test writes. It records the file each lookup would open, so tests can see that a
// refused id never reaches a path.
class FakeDesktopEntries final : public DesktopEntries {
public:
    void add(DesktopEntry entry);
    // An application entry with these fields; `exec` is split as Exec would be.
    void addApp(std::string id, std::string name, std::string exec = {}, bool noDisplay = false);
    std::vector<std::filesystem::path> opened() const;

    std::optional<DesktopEntry> entry(std::string_view id) override;
    std::vector<DesktopEntry> all() override;
    std::optional<DesktopEntry> file(const std::filesystem::path& path) override;

    static inline const std::filesystem::path root = "/fake/applications";

private:
    mutable std::mutex lock_;
    std::vector<DesktopEntry> entries_;
    std::vector<std::filesystem::path> opened_;
};

}  // namespace quillmar::platform
