/*
 * Keeps arrangement plug-ins as files in one folder, where the file name alone tells which plug-in
 * it is and whether it is on. Every operation names its files through the same path rule: the scan
 * accepts a file only when its name equals the one built from the id inside it, so toggling and
 * removing can later rebuild that name from an entry. Nothing is cached, so an entry describes the
 * folder as it was when scanned and a later operation on it can fail.
 */
#include "ideas/PluginLibrary3.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/AtomicFile.h"
#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "core/Uuid.h"
#include "document/Vault3.h"
#include "platform/defaults/Folders.h"

namespace quillmar::ideas {

namespace {

constexpr std::string_view enabledExtension = ".json";
constexpr std::string_view disabledExtension = ".disabled";

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// lstat: whether anything, a dangling link included, is at `path`.
bool present(const std::filesystem::path& path) {
    struct stat seen {};
    return ::lstat(path.c_str(), &seen) == 0;
}

// Closes the stream on every way out of a scan, exceptions included. Copying is deleted because
// two owners would close it twice.
struct Folder {
    DIR* dir = nullptr;
    explicit Folder(DIR* d) : dir(d) {}
    ~Folder() {
        if (dir) ::closedir(dir);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

}  // namespace

PluginLibrary3 PluginLibrary3::local() {
    PluginLibrary3 library;
    library.directory =
        platform::Folders::data(document::Vault3::studioFolderName) / "ArrangementPlugins";
    return library;
}

std::string PluginLibrary3::installedMessage(bool english) {
    return english ? "ID already installed. Remove the old version before replacing it."
                   : "标识已安装。如需更换，请先移除旧版。";
}

std::filesystem::path PluginLibrary3::path(const ArrangementPlugin3& plugin, bool enabled) const {
    return directory / (plugin.id() + std::string(enabled ? enabledExtension : disabledExtension));
}

PluginLibrary3::Inventory PluginLibrary3::discover() const {
    Inventory inventory;
    if (!present(directory)) return inventory;
    Folder folder(::opendir(directory.c_str()));
    if (!folder.dir) throw SystemFailure::of("无法读取文件夹", directory, errno);
    std::vector<std::string> names;
    // readdir returns null both at the end and on an error, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    while (const dirent* item = ::readdir(folder.dir)) {
        std::string_view name = item->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    if (errno != 0) throw SystemFailure::of("无法读取文件夹", directory, errno);
    // The order readdir gives is unspecified; sorting makes both result lists stable from scan to
    // scan.
    std::sort(names.begin(), names.end());

    // Borrowed from `folder`, which closes it: valid only while `folder` lives, and not to be
    // closed here.
    const int dirFd = ::dirfd(folder.dir);
    for (const auto& name : names) {
        bool enabled;
        if (endsWith(name, enabledExtension)) enabled = true;
        else if (endsWith(name, disabledExtension)) enabled = false;
        else continue;
        // One bad file must not hide the others: whatever fails in here puts the name in
        // `rejected` and the scan goes on.
        try {
            struct stat seen {};
            if (::fstatat(dirFd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(seen.st_mode))
                throw Failure::invalid();
            auto plugin = ArrangementPlugin3::parse(ArrangementPlugin3::read(directory / name));
            // A file "a.json" whose content has the id "b" builds "b.json" and is rejected;
            // otherwise a later toggle or removal would look for the wrong file.
            if (path(plugin, enabled).filename() != name) throw Failure::invalid();
            // With both "a.json" and "a.disabled" present, each finds the other and both are
            // rejected, so neither state wins by chance.
            if (present(path(plugin, !enabled))) throw Failure::invalid();
            inventory.entries.push_back({std::move(plugin), enabled});
        } catch (const std::exception&) {
            inventory.rejected.push_back(name);
        }
    }
    return inventory;
}

void PluginLibrary3::install(const Bytes& bytes) const {
    // Parsed before the disk is touched, so invalid bytes leave no folder or file behind.
    const auto plugin = ArrangementPlugin3::parse(bytes);
    std::error_code ec;
    std::filesystem::create_directories(directory, ec);
    if (ec) throw SystemFailure::of("无法创建文件夹", directory, ec.value());
    // The move below guards only the enabled name, so a disabled copy has to be found here.
    if (present(path(plugin, true)) || present(path(plugin, false)))
        throw OpusError(installedMessage(Lang::english()));

    // Written in the target folder so that the move needs no copy between file systems. The
    // extension is neither of the two states, so a scan passes over a file left behind.
    const auto temporary = directory / (Uuid::make().text() + ".importing");
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) throw SystemFailure::of("无法写入文件", temporary, errno);
    try {
        const auto data = bytes.view();
        std::size_t done = 0;
        // write may take fewer bytes than asked: if it takes 4096 of 10000, the next round offers
        // the remaining 5904. An interrupted call wrote nothing and is repeated.
        while (done < data.size()) {
            const auto n = ::write(fd, data.data() + done, data.size() - done);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw SystemFailure::of("无法写入文件", temporary, errno);
            }
            done += static_cast<std::size_t>(n);
        }
        // The content is flushed before the file gets its final name, so that name does not appear
        // ahead of the data.
        if (::fsync(fd) != 0) throw SystemFailure::of("无法写入文件", temporary, errno);
        const int closing = fd;
        // Cleared before closing, so that the handler below does not close the same descriptor
        // again when close itself fails.
        fd = -1;
        if (::close(closing) != 0) throw SystemFailure::of("无法写入文件", temporary, errno);
        if (beforeMove) beforeMove();
        try {
            AtomicFile::moveAside(temporary, path(plugin, true));
        } catch (const AlreadyExists&) {
            // Another writer took the name after the check above; the user gets the same message
            // as for the early refusal.
            throw OpusError(installedMessage(Lang::english()));
        }
    } catch (...) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    ::unlink(temporary.c_str());
}

void PluginLibrary3::toggle(const Entry& entry) const {
    // The given entry keeps its old `enabled`, so the caller has to scan again before using it
    // further.
    AtomicFile::moveAside(path(entry.plugin, entry.enabled), path(entry.plugin, !entry.enabled));
}

void PluginLibrary3::remove(const Entry& entry) const {
    const auto file = path(entry.plugin, entry.enabled);
    struct stat seen {};
    // lstat looks at the link itself, so a link under this name is refused below instead of being
    // deleted.
    if (::lstat(file.c_str(), &seen) != 0) throw SystemFailure::of("无法删除文件", file, errno);
    if (!S_ISREG(seen.st_mode)) throw Failure::invalid();
    if (::unlink(file.c_str()) != 0) throw SystemFailure::of("无法删除文件", file, errno);
}

}  // namespace quillmar::ideas
