#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::platform {

// What the program reads of one desktop entry: the "[Desktop Entry]" group only. Nothing here is ever run.
struct DesktopEntry {
    std::string id;                           // the desktop-file id: the relative path, "/" → "-", no ".desktop"
    std::filesystem::path path;               // the file it was read from
    std::string type;                         // Type
    std::string name;                         // Name
    std::map<std::string, std::string> names; // Name[ll_CC] and Name[ll], by the bracketed locale
    bool noDisplay = false;
    bool hidden = false;
    std::vector<std::string> exec;            // Exec as its argument vector, field codes left in
    std::string startupWMClass;
    std::string icon;

    // An application a person starts: Type=Application, neither NoDisplay nor Hidden.
    bool visibleApplication() const { return type == "Application" && !noDisplay && !hidden; }
    // Name in `locale` ("zh_CN.UTF-8": Name[zh_CN], then Name[zh]), else Name, else the id.
    std::string displayName(std::string_view locale) const;
    // The file name of Exec's program ("/usr/bin/mpv" → "mpv"); empty without one.
    std::string program() const;
};

// The largest desktop entry read; a larger file is not an application.
inline constexpr std::uint64_t desktopEntryLimit = 64 * 1024;

// Parses a desktop entry's text; nothing when it has no "[Desktop Entry]" group.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text);
// Splits an Exec value into arguments by the desktop-entry quoting rules (double quotes, inside which a
// backslash escapes a quote, backtick, dollar or backslash); nothing when a quote is left open.
std::optional<std::vector<std::string>> splitExec(std::string_view value);

// The desktop entries installed for this user: $XDG_DATA_HOME/applications, then each
// $XDG_DATA_DIRS/applications; the first entry found for an id wins. Safe to call from any thread; every
// call reads the folders again.
class DesktopEntries {
public:
    virtual ~DesktopEntries() = default;
    // The entry with id `id`; nothing when `id` fails the desktop-file-id rule (no file is opened then),
    // when there is none, or when its file is not a regular file of at most `desktopEntryLimit` bytes.
    virtual std::optional<DesktopEntry> entry(std::string_view id) = 0;
    // Every entry that can be read, by id.
    virtual std::vector<DesktopEntry> all() = 0;
    // The entry of a file the user chose: its id from the file name, read from wherever it lies.
    virtual std::optional<DesktopEntry> file(const std::filesystem::path& path) = 0;
};

DesktopEntries& desktopEntries();
// Installs the process-wide reader (tests install a fake) and returns the one it replaces; nothing goes back
// to the XDG folders.
std::shared_ptr<DesktopEntries> installDesktopEntries(std::shared_ptr<DesktopEntries> replacement);

// The icon names that running programs gave their sound streams (application.icon-name), by application
// id; the app listings fill it, the companion's glyphs read it first. Any thread.
void setStreamIcon(const std::string& appId, const std::string& iconName);
std::optional<std::string> streamIcon(const std::string& appId);

}  // namespace quillmar::platform
