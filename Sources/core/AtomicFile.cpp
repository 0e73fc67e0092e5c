#include "core/AtomicFile.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillmar {

namespace {

constexpr std::string_view writeWhat = "无法写入文件";
constexpr std::string_view moveWhat = "无法移动文件";

class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void assign(int fd) {
        reset();
        fd_ = fd;
    }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    // Closes and reports the error a delayed write may only show now.
    int close() {
        int r = ::close(fd_);
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

std::filesystem::path folderOf(const std::filesystem::path& target) {
    auto parent = target.parent_path();
    return parent.empty() ? std::filesystem::path(".") : parent;
}

int openFolder(const std::filesystem::path& folder) {
    int fd;
    do {
        fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void syncFd(int folderFd, const std::filesystem::path& folder) {
    // Some file systems cannot flush a folder and say so with EINVAL; the rename still stands there.
    if (::fsync(folderFd) != 0 && errno != EINVAL) throw SystemFailure::of("无法同步文件夹", folder, errno);
}

constexpr std::string_view tempMark = ".tmp-";
constexpr std::size_t tempRandom = 6;
constexpr char tempDigits[] = "0123456789abcdefghijklmnopqrstuv";

// The name `tempName` gives: ".", at least one character of the target's name, ".tmp-", six digits.
bool isTempName(std::string_view name) {
    if (name.size() < 1 + 1 + tempMark.size() + tempRandom || name[0] != '.') return false;
    const std::size_t mark = name.size() - tempRandom - tempMark.size();
    if (name.substr(mark, tempMark.size()) != tempMark) return false;
    for (char c : name.substr(name.size() - tempRandom))
        if (std::string_view(tempDigits).find(c) == std::string_view::npos) return false;
    return true;
}

std::string tempName(const std::string& name) {
    std::array<unsigned char, tempRandom> random{};
    if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
        // The name only has to be unlikely to clash; O_EXCL catches a clash.
        static unsigned counter = 0;
        unsigned v = ++counter ^ static_cast<unsigned>(::getpid());
        for (auto& b : random) b = static_cast<unsigned char>(v >>= 3);
    }
    // Keep the name within NAME_MAX however long the target's name is.
    std::string out = "." + name.substr(0, 200) + std::string(tempMark);
    for (unsigned char b : random) out += tempDigits[b & 31];
    return out;
}

// rename that never replaces. File systems without RENAME_NOREPLACE get link + unlink, which fails
// the same way when the name is taken.
int renameNoReplace(int fromDir, const char* from, int toDir, const char* to) {
    if (::renameat2(fromDir, from, toDir, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    if (::linkat(fromDir, from, toDir, to, 0) != 0) return -1;
    if (::unlinkat(fromDir, from, 0) != 0) {
        int e = errno;
        ::unlinkat(toDir, to, 0);
        errno = e;
        return -1;
    }
    return 0;
}

// Locks a new temporary file; false when a sweep removed it before the lock was had (the sweep unlinks
// only while it holds the lock, so a file still linked once locked is this writer's).
bool lockTemp(int fd) {
    while (::flock(fd, LOCK_EX) != 0)
        if (errno != EINTR) return true;  // no locks here: nothing to guard against
    struct stat st {};
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

void writeAll(int fd, std::string_view data, const std::filesystem::path& target) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw SystemFailure::of(writeWhat, target, errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

void put(const std::filesystem::path& target, const AtomicFile::Producer& produce, mode_t mode,
         const AtomicFile::Hook& beforeRename, bool replace) {
    std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") throw SystemFailure::of(writeWhat, target, EISDIR);
    auto folder = folderOf(target);
    Fd dir(openFolder(folder));
    if (dir.get() < 0) throw SystemFailure::of(writeWhat, target, errno);

    std::string temp;
    Fd file;
    // Held from creation to the rename, so a sweep of the folder (in any process) leaves this file alone;
    // a second descriptor of the same open file keeps the lock once `file` is closed.
    Fd lock;
    for (int attempt = 0; file.get() < 0; ++attempt) {
        temp = tempName(name);
        int fd = ::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0) {
            if ((errno != EEXIST && errno != EINTR) || attempt > 100) throw SystemFailure::of(writeWhat, target, errno);
            continue;
        }
        file.assign(fd);
        if (!lockTemp(fd)) {
            // A sweep took the file between its creation and the lock; it is gone from the folder.
            file.reset();
            if (attempt > 100) throw SystemFailure::of(writeWhat, target, EAGAIN);
            continue;
        }
        lock.assign(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (lock.get() < 0) {
            int e = errno;
            file.reset();
            ::unlinkat(dir.get(), temp.c_str(), 0);
            throw SystemFailure::of(writeWhat, target, e);
        }
    }

    bool renamed = false;
    try {
        produce([&](std::string_view piece) { writeAll(file.get(), piece, target); });
        if (::fsync(file.get()) != 0) throw SystemFailure::of(writeWhat, target, errno);
        if (file.close() != 0) throw SystemFailure::of(writeWhat, target, errno);
        if (beforeRename) beforeRename();
        int r = replace ? ::renameat(dir.get(), temp.c_str(), dir.get(), name.c_str())
                        : renameNoReplace(dir.get(), temp.c_str(), dir.get(), name.c_str());
        if (r != 0) {
            int e = errno;
            if (e == EEXIST) throw AlreadyExists(SystemFailure::describe("文件已存在，无法写入", target, e), e);
            throw SystemFailure::of(writeWhat, target, e);
        }
        renamed = true;
        syncFd(dir.get(), folder);
    } catch (...) {
        if (!renamed) ::unlinkat(dir.get(), temp.c_str(), 0);
        throw;
    }
}

}  // namespace

void AtomicFile::write(const std::filesystem::path& target, std::string_view data, mode_t mode,
                       const Hook& beforeRename) {
    put(target, [data](const auto& append) { append(data); }, mode, beforeRename, true);
}

void AtomicFile::writeStreamed(const std::filesystem::path& target, const Producer& produce, mode_t mode) {
    put(target, produce, mode, {}, true);
}

void AtomicFile::writeNew(const std::filesystem::path& target, std::string_view data, mode_t mode,
                          const Hook& beforeRename) {
    put(target, [data](const auto& append) { append(data); }, mode, beforeRename, false);
}

void AtomicFile::moveAside(const std::filesystem::path& from, const std::filesystem::path& to) {
    auto fromFolder = folderOf(from);
    auto toFolder = folderOf(to);
    if (renameNoReplace(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()) != 0) {
        int e = errno;
        if (e == EEXIST) throw AlreadyExists(SystemFailure::describe("目标已存在，无法移动到", to, e), e);
        throw SystemFailure::of(moveWhat, from, e);
    }
    syncFolder(toFolder);
    if (fromFolder != toFolder) syncFolder(fromFolder);
}

std::size_t AtomicFile::sweep(const std::filesystem::path& folder) {
    Fd dir(openFolder(folder));
    if (dir.get() < 0) return 0;
    int listed = ::fcntl(dir.get(), F_DUPFD_CLOEXEC, 0);
    if (listed < 0) return 0;
    DIR* entries = ::fdopendir(listed);
    if (!entries) {
        ::close(listed);
        return 0;
    }
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (!isTempName(name)) continue;
        struct stat seen {};
        // Links and folders that only look like leftovers are never followed nor removed.
        if (::fstatat(dir.get(), entry->d_name, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)) continue;
        Fd file(::openat(dir.get(), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
        if (file.get() < 0) continue;
        struct stat opened {};
        if (::fstat(file.get(), &opened) != 0 || opened.st_dev != seen.st_dev || opened.st_ino != seen.st_ino) continue;
        // A save in flight holds its lock until the rename.
        if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
        // The name may have been renamed over or replaced since it was opened.
        struct stat now {};
        if (::fstatat(dir.get(), entry->d_name, &now, AT_SYMLINK_NOFOLLOW) != 0 || now.st_dev != opened.st_dev ||
            now.st_ino != opened.st_ino)
            continue;
        if (::unlinkat(dir.get(), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(entries);
    if (removed > 0) {
        try {
            syncFd(dir.get(), folder);
        } catch (const SystemFailure&) {
            // The leftovers are gone for this run either way.
        }
    }
    return removed;
}

std::size_t AtomicFile::sweepOnce(const std::filesystem::path& folder) {
    static std::mutex lock;
    static std::set<std::filesystem::path> swept;
    std::error_code ec;
    std::filesystem::path key = std::filesystem::weakly_canonical(folder, ec);
    if (ec) key = folder.lexically_normal();
    {
        std::lock_guard guard(lock);
        if (!swept.insert(key).second) return 0;
    }
    return sweep(folder);
}

void AtomicFile::syncFolder(const std::filesystem::path& folder) {
    Fd dir(openFolder(folder));
    if (dir.get() < 0) throw SystemFailure::of("无法同步文件夹", folder, errno);
    syncFd(dir.get(), folder);
}

}  // namespace quillmar
