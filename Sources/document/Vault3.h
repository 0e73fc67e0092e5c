#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/AtomicFile.h"
#include "core/SerialQueue.h"
#include "core/Uuid.h"
#include "document/Opus.h"

namespace quillmar::document {

// Keeps a project on disk without a save dialog: "current.json" (the autosave), "previous.json" (what
// the autosave replaced) and dated copies saved as versions. Every write validates the document first and
// writes a whole file atomically; the vault never deletes a file. A file it cannot keep as the backup is
// renamed aside (to a name that `versions()` does not list) rather than overwritten.
//
// The operations are synchronous and unguarded: callers run them one at a time on `io()`.
class Vault3 {
public:
    // The studio's vault: this folder under the user's data folder, and its byte limit (270 MiB).
    static constexpr std::string_view studioFolderName = "Quillmar-Studio-3";
    static constexpr std::int64_t studioByteLimit = 283'115'520;
    static constexpr std::string_view queueLabel = "studio.quillmar.vault";

    // A local date and time, as it appears in a version's name.
    struct Moment {
        int year = 1970;
        int month = 1;  // 1 … 12
        int day = 1;
        int hour = 0;
        int minute = 0;
        int second = 0;
    };
    using Clock = std::function<Moment()>;
    using UuidSource = std::function<Uuid()>;

    struct Restored {
        Opus opus;
        std::string message;  // which copy it was, as the desk shows it
    };

    // Remembers the folder and the limit and starts the queue; touches no file. The clock and the
    // identifier source name the dated copies (the local time and `Uuid::make` unless given).
    Vault3(std::filesystem::path folder, std::int64_t byteLimit, Clock clock = {}, UuidSource uuids = {});

    const std::filesystem::path& folder() const noexcept { return folder_; }
    std::int64_t byteLimit() const noexcept { return byteLimit_; }
    SerialQueue& io() noexcept { return *io_; }
    // The SHA-256 text of the bytes this vault last wrote to "current.json"; absent until then.
    std::optional<std::string> lastWrittenDigest() const;

    // Validates and encodes the document (within `byteLimit`), creates the folder if needed and writes
    // either a new dated copy (`version`) or the autosave. Throws the validation or size error before any
    // file changes, and the file system's error otherwise; a failure to keep the old autosave as the
    // backup, or to set aside a file that cannot be kept, is thrown before "current.json" is touched.
    void store(const Opus& opus, bool version);

    // The document of "current.json", else of "previous.json", each read whole (at most 270 MiB), decoded
    // and validated; nothing when neither passes.
    std::optional<Restored> load() const;

    // The saved versions ("previous.json" and the dated copies), newest first by name.
    std::vector<std::filesystem::path> versions() const;

    // File name → size in bytes of "current.json" and every version; unreadable sizes are left out.
    std::map<std::string, std::int64_t> sizes() const;

    // The project's part of a version name: the title's first 38 characters with "/", ":", NUL, the
    // other control characters and DEL replaced by "－", or "工程" when that takes more than 155 bytes.
    static std::string projectName(std::string_view title);
    // "yyyy-MM-dd HH.mm.ss · <project name> · <first 5 characters of the identifier>.json"
    static std::string versionName(const Moment& when, std::string_view title, const Uuid& uuid);
    // What stands between the stamp, the title and the short id of a version's name.
    static constexpr std::string_view nameSeparator = " · ";
    // The local time now.
    static Moment localNow();

    // Runs after each file's bytes are on disk and before its rename; tests fail writes at that moment.
    AtomicFile::Hook beforeRename;

private:
    enum class Kept { absent, valid, unusable };
    // Which file on disk a path named when this vault wrote it: a rename gives a new inode, so a match
    // means nobody replaced or rewrote it since.
    struct Identity {
        std::uint64_t device = 0, inode = 0, size = 0;
        std::int64_t modifiedNs = 0;
        friend bool operator==(const Identity&, const Identity&) = default;
    };
    static std::optional<Identity> fileIdentity(const std::filesystem::path& path);
    // Whether a file there can be kept: absent, a valid project (or this vault's own last write), or not.
    Kept inspect(const std::filesystem::path& path, Bytes* bytes, bool acceptOwnDigest) const;
    // Renames a file that cannot be kept to a new dated name that `versions()` does not list.
    void setAside(const std::filesystem::path& path) const;
    void write(const std::filesystem::path& path, std::string_view data) const;

    std::filesystem::path folder_;
    std::int64_t byteLimit_;
    Clock clock_;
    UuidSource uuids_;
    mutable std::mutex digestLock_;
    std::optional<std::string> lastWrittenDigest_;
    std::optional<Identity> previousWritten_;  // "previous.json" as this vault last wrote it
    std::unique_ptr<SerialQueue> io_;
};

}  // namespace quillmar::document
