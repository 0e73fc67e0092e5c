#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillmar::platform {

// Where an application's icon is found: a theme icon name, or the bytes of an image file. Nothing here
// draws; the interface turns it into a picture.
struct AppIcon {
    std::string theme;                // a name for the icon theme, when not empty
    std::filesystem::path file;       // else the image file the bytes came from
    std::string bytes;
    friend bool operator==(const AppIcon&, const AppIcon&) = default;
};

// The largest icon file read.
inline constexpr std::uint64_t appIconLimit = 4 * 1024 * 1024;

// The icon of an application by its desktop-file id. Main thread; synchronous.
class AppIcons {
public:
    virtual ~AppIcons() = default;
    // Nothing for an id that fails the desktop-file-id rule (nothing is opened then), for an unknown
    // application and for one without a usable icon.
    virtual std::optional<AppIcon> lookup(std::string_view id) = 0;
};

// The icon name last seen on the application's sound stream; else the Icon= of its desktop entry in the
// XDG application folders: a theme name, or an absolute path to a regular image file (.png, .svg, .svgz,
// .xpm, .jpg, .jpeg) of at most `appIconLimit` bytes; else nothing.
AppIcons& appIcons();
// Installs the process-wide lookup (tests install a fake) and returns the one it replaces.
std::shared_ptr<AppIcons> installAppIcons(std::shared_ptr<AppIcons> replacement);

// Whether an Icon= value names a file the lookup may read: absolute, an image suffix, no "..".
bool iconFileAllowed(const std::filesystem::path& path);

}  // namespace quillmar::platform
