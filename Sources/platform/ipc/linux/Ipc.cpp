/*
 * Wraps the Linux socket, poll, eventfd and file calls in thin functions that hold no state of
 * their own. A server goes through openStream, bindPath, listenOn and acceptOne, a client through
 * openStream and connectPath. As the descriptors do not block, callers pair sends and receives
 * with waitFor or waitOrWoken.
 */
#include "platform/ipc/Ipc.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace quillmar::platform::ipc {

namespace {

// Linux's address has no length byte: the length passed is the header plus the path and its zero byte.
bool fill(sockaddr_un& address, socklen_t& length, std::string_view path) {
    // The smaller limit wins and the zero byte counts: a path of 103 bytes fits in 104, one of 104
    // is refused rather than cut short.
    if (path.size() + 1 > maxPathBytes || path.size() + 1 > sizeof address.sun_path) return false;
    // Clearing the whole address also supplies the zero byte after the path, which memcpy does not
    // copy.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
    return true;
}

}  // namespace

double uptime() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

uid_t effectiveUser() { return geteuid(); }

int openStream() { return ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0); }

bool configure(int fd) {
    // Flags are read first and written back with one bit added, so those already set survive.
    const int descriptorFlags = fcntl(fd, F_GETFD);
    if (descriptorFlags < 0 || fcntl(fd, F_SETFD, descriptorFlags | FD_CLOEXEC) < 0) return false;
    const int statusFlags = fcntl(fd, F_GETFL);
    return statusFlags >= 0 && fcntl(fd, F_SETFL, statusFlags | O_NONBLOCK) == 0;
}

void closeDescriptor(int fd) {
    if (fd >= 0) ::close(fd);
}

Outcome bindPath(int fd, std::string_view path) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!fill(address, length, path)) return Outcome::tooLong;
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ? Outcome::ok : Outcome::failed;
}

int connectPath(int fd, std::string_view path, Outcome& result) {
    sockaddr_un address{};
    socklen_t length = 0;
    if (!fill(address, length, path)) {
        result = Outcome::tooLong;
        // No connect was tried here; `result` tells this EINVAL from one the system returned.
        return EINVAL;
    }
    // Says only that the path fitted; whether the connect worked is in the return value.
    result = Outcome::ok;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) return 0;
    return errno;
}

bool listenOn(int fd, int backlog) { return ::listen(fd, backlog) == 0; }

// On Linux an accepted socket does not inherit the listener's non-blocking state, so accept4 sets
// both flags itself.
int acceptOne(int fd) { return ::accept4(fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC); }

std::optional<uid_t> peerUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    // The kernel recorded these credentials when the connection was made, so they do not follow
    // later changes in the peer.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

Ready waitFor(int fd, bool writable, int milliseconds) {
    pollfd entry{fd, static_cast<short>(writable ? POLLOUT : POLLIN), 0};
    const int n = ::poll(&entry, 1, milliseconds);
    if (n > 0) return Ready::ready;
    if (n == 0) return Ready::timedOut;
    // A signal is reported, not retried, because a retry here would start the full timeout again.
    return errno == EINTR ? Ready::interrupted : Ready::failed;
}

ssize_t sendSome(int fd, const void* data, std::size_t size) { return ::send(fd, data, size, MSG_NOSIGNAL); }

ssize_t receiveSome(int fd, void* data, std::size_t size) { return ::recv(fd, data, size, 0); }
ssize_t peekSome(int fd, void* data, std::size_t size) { return ::recv(fd, data, size, MSG_PEEK | MSG_DONTWAIT); }

int makeWaker() { return eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

void wake(int waker) {
    const std::uint64_t one = 1;
    // The write adds to the eventfd's counter. It could fail for a full counter, but the waker is
    // then readable already, so the result can be ignored.
    [[maybe_unused]] const ssize_t written = ::write(waker, &one, sizeof one);
}

bool waitOrWoken(int fd, int waker) {
    pollfd entries[2] = {{fd, POLLIN, 0}, {waker, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(entries, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return true;  // a poll that cannot wait ends the loop rather than spinning
        // The counter is not read back, so a woken waker stays readable and later waits on it
        // return true at once. The waker also wins when both are ready.
        return (entries[1].revents & POLLIN) != 0;
    }
}

std::optional<PathStatus> inspect(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return PathStatus{S_ISDIR(info.st_mode), S_ISSOCK(info.st_mode), info.st_uid,
                      static_cast<mode_t>(info.st_mode & 07777)};
}

int makeFolder(const std::string& path, mode_t mode) { return ::mkdir(path.c_str(), mode) == 0 ? 0 : errno; }

bool removePath(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool setMode(const std::string& path, mode_t mode) { return ::chmod(path.c_str(), mode) == 0; }

int lockFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // close may change errno, so the lock's error is saved across it for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // The lock lasts as long as this open file does, so the caller must keep the descriptor and
    // close it to let go.
    return fd;
}

}  // namespace quillmar::platform::ipc
