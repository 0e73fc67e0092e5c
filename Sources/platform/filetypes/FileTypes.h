#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quillmar::platform {

// A content type as the desktop's type database names it, with the one name filter a save panel shows
// for it ("MIDI audio (*.mid *.midi)").
struct FileType {
    std::string name;
    std::string filter;

    friend bool operator==(const FileType&, const FileType&) = default;
};

// The type of bytes with no better type: every file conforms to it.
FileType genericData();

// The desktop's content-type database.
class FileTypes {
public:
    virtual ~FileTypes() = default;

    // The type registered for a file-name extension (without the dot). None when the database knows only
    // generic data for it.
    virtual std::optional<FileType> forExtension(std::string_view extension) const = 0;

    // A type by its name or one of its aliases; none when the database has no such type.
    virtual std::optional<FileType> named(std::string_view name) const = 0;
};

// Plain text as `types` names it, else a description of our own.
FileType plainText(const FileTypes& types);

// The process-wide database. Unless one was installed, the first call opens the desktop's own.
const FileTypes& fileTypes();

// Installs the process-wide database (tests install a fake) and returns the one it replaces; passing
// nothing goes back to the desktop's database on next use.
std::shared_ptr<const FileTypes> installFileTypes(std::shared_ptr<const FileTypes> replacement);

}  // namespace quillmar::platform
