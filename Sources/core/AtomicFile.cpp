#include "core/AtomicFile.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/random.h>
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

std::string tempName(const std::string& name) {
    std::array<unsigned char, 6> random{};
    if (::getrandom(random.data(), random.size(), 0) != static_cast<ssize_t>(random.size())) {
        // The name only has to be unlikely to clash; O_EXCL catches a clash.
        static unsigned counter = 0;
        unsigned v = ++counter ^ static_cast<unsigned>(::getpid());
        for (auto& b : random) b = static_cast<unsigned char>(v >>= 3);
    }
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuv";
    // Keep the name within NAME_MAX however long the target's name is.
    std::string out = "." + name.substr(0, 200) + ".tmp-";
    for (unsigned char b : random) out += digits[b & 31];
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

void put(const std::filesystem::path& target, std::string_view data, mode_t mode,
         const AtomicFile::Hook& beforeRename, bool replace) {
    std::string name = target.filename().string();
    if (name.empty() || name == "." || name == "..") throw SystemFailure::of(writeWhat, target, EISDIR);
    auto folder = folderOf(target);
    Fd dir(openFolder(folder));
    if (dir.get() < 0) throw SystemFailure::of(writeWhat, target, errno);

    std::string temp;
    Fd file;
    for (int attempt = 0; file.get() < 0; ++attempt) {
        temp = tempName(name);
        int fd = ::openat(dir.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0) {
            file.assign(fd);
            break;
        }
        if ((errno != EEXIST && errno != EINTR) || attempt > 100) throw SystemFailure::of(writeWhat, target, errno);
    }

    bool renamed = false;
    try {
        writeAll(file.get(), data, target);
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
    put(target, data, mode, beforeRename, true);
}

void AtomicFile::writeNew(const std::filesystem::path& target, std::string_view data, mode_t mode,
                          const Hook& beforeRename) {
    put(target, data, mode, beforeRename, false);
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

void AtomicFile::syncFolder(const std::filesystem::path& folder) {
    Fd dir(openFolder(folder));
    if (dir.get() < 0) throw SystemFailure::of("无法同步文件夹", folder, errno);
    syncFd(dir.get(), folder);
}

}  // namespace quillmar
