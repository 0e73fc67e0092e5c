#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

#include <sys/types.h>

#include "core/Files3.h"

namespace quillmar {

// The target of a no-replace write or move already exists; nothing was changed, so the caller can try
// again with another name.
class AlreadyExists : public SystemFailure {
public:
    using SystemFailure::SystemFailure;
};

// Whole-file writes that never leave a half-written file: the bytes go to a new temporary file in the
// target's folder, are flushed to disk and then renamed over the target, and the folder is flushed so
// the rename survives a crash. On failure the temporary file is removed, the old target is untouched
// and `SystemFailure` is thrown. The temporary file is locked (`flock`) until the rename, so that `sweep`
// can tell the leftovers of a killed write from a write in flight.
class AtomicFile {
public:
    // Runs after the bytes are on disk and before the rename; tests use it to fail at that moment.
    using Hook = std::function<void()>;

    // Creates or replaces `target`. `mode` is filtered by the umask as for any new file.
    static void write(const std::filesystem::path& target, std::string_view data, mode_t mode = 0644,
                      const Hook& beforeRename = {});

    // Hands a file's bytes over piece by piece, in order, to `append`: for a file too large to hold whole.
    using Producer = std::function<void(const std::function<void(std::string_view)>& append)>;
    // `write` of the bytes `produce` hands over as it makes them; what it throws leaves nothing behind.
    static void writeStreamed(const std::filesystem::path& target, const Producer& produce, mode_t mode = 0644);

    // Creates `target` only if nothing is there; throws `AlreadyExists` otherwise.
    static void writeNew(const std::filesystem::path& target, std::string_view data, mode_t mode = 0644,
                         const Hook& beforeRename = {});

    // Renames `from` to `to` without replacing anything at `to` (throws `AlreadyExists` then), and
    // flushes the folders involved.
    static void moveAside(const std::filesystem::path& from, const std::filesystem::path& to);

    // Removes the temporary files that interrupted writes left in `folder` and answers how many. A file
    // that a write still holds (in this process or another) is kept, as are links and folders with such
    // a name; nothing is followed. For folders the program owns only, never one the user chose.
    static std::size_t sweep(const std::filesystem::path& folder);

    // `sweep` the first time this process asks for `folder`: what owned folders call before their first
    // write of a run. Later calls answer 0.
    static std::size_t sweepOnce(const std::filesystem::path& folder);

    // Flushes a folder's entries (after a rename or create in it).
    static void syncFolder(const std::filesystem::path& folder);
};

}  // namespace quillmar
