/*
 * Turns an application id into an icon, given as a theme name or as the bytes of an image file,
 * and holds the process-wide lookup object. A lookup tries the name the stream icon table has for
 * the id, then the Icon value of its desktop entry. Values that fail the name or file checks give
 * no icon. The current object is created on first use and swapped under one lock.
 */
#include "platform/appicons/linux/XdgAppIcons.h"

#include <algorithm>
#include <mutex>

#include "core/Files3.h"
#include "platform/appicons/DesktopEntries.h"
#include "platform/appicons/DesktopId.h"

namespace quillmar::platform {

namespace {

std::mutex lock;

std::shared_ptr<AppIcons>& current() {
    static std::shared_ptr<AppIcons> icons = std::make_shared<XdgAppIcons>();
    return icons;
}

// Changes A to Z alone, whatever the locale, so ".PNG" matches ".png" and other bytes pass
// unchanged.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return text;
}

// A theme name is one file name without folders; anything else is not looked up in a theme.
bool themeName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(), [](unsigned char c) { return c == '/' || c < 0x20 || c == 0x7f; });
}

}  // namespace

bool iconFileAllowed(const std::filesystem::path& path) {
    if (!path.is_absolute()) return false;
    // Compares whole path parts: "/a/../b.png" is refused, "/a/..b.png" is not.
    for (const auto& part : path)
        if (part == "..") return false;
    const std::string suffix = lower(path.extension().string());
    static const char* const images[] = {".png", ".svg", ".svgz", ".xpm", ".jpg", ".jpeg"};
    return std::find(std::begin(images), std::end(images), suffix) != std::end(images);
}

std::optional<AppIcon> XdgAppIcons::lookup(std::string_view id) {
    if (!validDesktopId(id)) return std::nullopt;
    const std::string key(id);
    // A table name that is no plain theme name is passed over, and the desktop entry still gets
    // its turn.
    if (std::optional<std::string> seen = streamIcon(key); seen && themeName(*seen)) return AppIcon{*seen, {}, {}};
    std::optional<DesktopEntry> entry = desktopEntries().entry(id);
    if (!entry || entry->icon.empty()) return std::nullopt;
    const std::filesystem::path file(entry->icon);
    if (file.is_absolute()) {
        if (!iconFileAllowed(file)) return std::nullopt;
        try {
            Bytes bytes = Files3::read(file, appIconLimit);
            return AppIcon{{}, file, std::string(bytes.view())};
        } catch (...) {
            return std::nullopt;  // missing, not a regular file or too large: the symbol face
        }
    }
    if (!themeName(entry->icon)) return std::nullopt;
    return AppIcon{entry->icon, {}, {}};
}

AppIcons& appIcons() {
    std::lock_guard guard(lock);
    // The lock covers picking the object, not using it. After a swap the old object lives on
    // through the pointer installAppIcons returns, so references taken earlier depend on that
    // owner.
    return *current();
}

std::shared_ptr<AppIcons> installAppIcons(std::shared_ptr<AppIcons> replacement) {
    std::lock_guard guard(lock);
    std::shared_ptr<AppIcons> old = std::move(current());
    current() = replacement ? std::move(replacement) : std::make_shared<XdgAppIcons>();
    return old;
}

}  // namespace quillmar::platform
