/*
 * Takes an exclusive file lock that lasts as long as the object. The constructor picks the message
 * language, creates the folder, opens and checks the lock file, then locks it. The descriptor is
 * stored only after the last step succeeds, so each earlier exit has to close it itself. Closing
 * the descriptor is what gives the lock up, both in the destructor and in move assignment.
 */
#include "devices/CaptureLease3.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <variant>

#include "core/Failure.h"
#include "platform/defaults/Defaults.h"
#include "platform/defaults/Folders.h"

namespace quillmar::devices {

namespace {

struct Words {
    const char* english;
    const char* chinese;
};

constexpr Words cannotVerify{"Cannot verify audio ownership. Check access to ~/.local/share.",
                             "无法验证音频占用状态，请检查 ~/.local/share 目录的权限。"};
constexpr Words captureBusy{"Another session is capturing audio. Stop it before starting a new recording.",
                            "另一个会话正在采集音频，请先停止该会话再开始录制。"};
constexpr Words workspaceBusy{"Audio routing is already open. Close the other routing window first.",
                              "音频路由已打开，请先关闭另一个路由窗口。"};

bool englishDefault() {
    auto value = platform::defaults().object("english");
    if (value && std::holds_alternative<bool>(*value)) return std::get<bool>(*value);
    return true;
}

// Creates the folder and any missing parents as 0700; folders that exist keep their mode.
bool makeFolder(const std::filesystem::path& folder) {
    std::filesystem::path built;
    for (const auto& part : folder) {
        // For "/a/b" this tries "/", "/a" and "/a/b" in turn; parts that exist report EEXIST and
        // are passed over.
        built /= part;
        if (::mkdir(built.c_str(), 0700) == 0) {
            ::chmod(built.c_str(), 0700);  // not narrowed by an unusual umask
        } else if (errno != EEXIST) {
            return false;
        }
    }
    // EEXIST is also reported for a plain file, so only this check proves that the path ends in a
    // directory.
    struct stat st{};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::filesystem::path CaptureLease3::standardDirectory() { return platform::Folders::data(folderName); }

CaptureLease3::CaptureLease3(bool workspace, std::optional<bool> english, const std::filesystem::path& directory) {
    bool inEnglish = english ? *english : englishDefault();
    auto fail = [&](const Words& words) -> OpusError { return OpusError(inEnglish ? words.english : words.chinese); };

    // A relative path would depend on the working directory, and two processes could then lock
    // different files.
    if (directory.empty() || !directory.is_absolute()) throw fail(cannotVerify);
    if (!makeFolder(directory)) throw fail(cannotVerify);
    // The two kinds use separate files, so a capture lease and a workspace lease do not exclude
    // each other.
    auto file = directory / (workspace ? "workspace.lock" : "capture.lock");

    // O_CLOEXEC keeps the descriptor out of programs started with exec, which could otherwise hold
    // the lock after this object is gone. O_NOFOLLOW makes the open fail when the lock file's name
    // is a symbolic link.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) throw fail(cannotVerify);
    struct stat st{};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw fail(cannotVerify);
    }
    int locked;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Saved before close, which may overwrite errno.
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) throw fail(workspace ? workspaceBusy : captureBusy);
        throw fail(cannotVerify);
    }
    descriptor_ = fd;
}

CaptureLease3::~CaptureLease3() {
    if (descriptor_ >= 0) ::close(descriptor_);
}

CaptureLease3& CaptureLease3::operator=(CaptureLease3&& other) noexcept {
    // Without this test a self-move would close the lease's own descriptor and leave -1.
    if (this != &other) {
        if (descriptor_ >= 0) ::close(descriptor_);
        descriptor_ = other.descriptor_;
        other.descriptor_ = -1;
    }
    return *this;
}

}  // namespace quillmar::devices
