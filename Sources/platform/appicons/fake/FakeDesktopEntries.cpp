/*
 * Answers desktop entry lookups from a list in memory, one lock guarding both that list and the
 * record of paths. A lookup by id applies the id rule before anything else, then records the path
 * it would open. Listing and lookup by path record nothing.
 */
#include "platform/appicons/fake/FakeDesktopEntries.h"

#include <algorithm>

#include "platform/appicons/DesktopId.h"

namespace quillmar::platform {

void FakeDesktopEntries::add(DesktopEntry entry) {
    std::lock_guard guard(lock_);
    if (entry.path.empty()) entry.path = root / (entry.id + ".desktop");
    // Adding an id again replaces its earlier entry, so ids stay unique in the list.
    std::erase_if(entries_, [&](const auto& e) { return e.id == entry.id; });
    entries_.push_back(std::move(entry));
}

void FakeDesktopEntries::addApp(std::string id, std::string name, std::string exec, bool noDisplay) {
    DesktopEntry e;
    e.id = std::move(id);
    e.type = "Application";
    e.name = std::move(name);
    e.exec = splitExec(exec).value_or(std::vector<std::string>{});
    e.noDisplay = noDisplay;
    add(std::move(e));
}

std::vector<std::filesystem::path> FakeDesktopEntries::opened() const {
    std::lock_guard guard(lock_);
    return opened_;
}

std::optional<DesktopEntry> FakeDesktopEntries::entry(std::string_view id) {
    if (!validDesktopId(id)) return std::nullopt;
    std::lock_guard guard(lock_);
    // Recorded before the search, so an unknown id leaves a path too.
    opened_.push_back(root / (std::string(id) + ".desktop"));
    for (const auto& e : entries_)
        if (e.id == id) return e;
    return std::nullopt;
}

std::vector<DesktopEntry> FakeDesktopEntries::all() {
    std::lock_guard guard(lock_);
    auto out = entries_;
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    return out;
}

std::optional<DesktopEntry> FakeDesktopEntries::file(const std::filesystem::path& path) {
    std::lock_guard guard(lock_);
    for (const auto& e : entries_)
        if (e.path == path) return e;
    return std::nullopt;
}

}  // namespace quillmar::platform
