#pragma once

#include <sys/types.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The local-socket calls of live control: Unix-domain stream sockets, peer credentials, polling, the
// advisory lock and the checks on the private socket folder. Every descriptor made here is non-blocking
// and close-on-exec, and no send ever raises SIGPIPE. Failures keep the system's errno for the caller.
namespace quillmar::platform::ipc {

// Seconds of monotonic time.
double uptime();

uid_t effectiveUser();

// A new Unix-domain stream socket, non-blocking and close-on-exec; -1 when none could be made.
int openStream();
// Puts an accepted descriptor in the same state; false when that failed.
bool configure(int fd);
void closeDescriptor(int fd);

// Largest socket path with its terminating zero byte.
inline constexpr std::size_t maxPathBytes = 104;

enum class Outcome { ok, tooLong, failed };
Outcome bindPath(int fd, std::string_view path);
// `errno`-style result of a connect: 0 when connected, else the error (EINPROGRESS, EAGAIN, ...).
int connectPath(int fd, std::string_view path, Outcome& address);
bool listenOn(int fd, int backlog);
// An accepted connection (already non-blocking and close-on-exec), or -1.
int acceptOne(int fd);

// The effective user of the process at the other end of a connected socket.
std::optional<uid_t> peerUser(int fd);

enum class Ready { ready, timedOut, interrupted, failed };
// Waits at most `milliseconds` for `fd` to become readable (or writable). Hang-up and errors count as ready.
Ready waitFor(int fd, bool writable, int milliseconds);

// One send of at most `size` bytes that never raises SIGPIPE; the system's result.
ssize_t sendSome(int fd, const void* data, std::size_t size);
ssize_t receiveSome(int fd, void* data, std::size_t size);
// What has arrived, at most `size` bytes, left there for the next receive; never waits.
ssize_t peekSome(int fd, void* data, std::size_t size);

// A descriptor another thread can wake a poll with.
int makeWaker();
void wake(int waker);
// Waits without limit until `fd` is readable or the waker was woken; true when woken.
bool waitOrWoken(int fd, int waker);

// What `lstat` says of a path, links not followed.
struct PathStatus {
    bool directory = false;
    bool socket = false;
    uid_t owner = 0;
    mode_t permissions = 0;  // the 07777 bits
};
std::optional<PathStatus> inspect(const std::string& path);
// mkdir with `mode`; 0 or the errno.
int makeFolder(const std::string& path, mode_t mode);
bool removePath(const std::string& path);
bool setMode(const std::string& path, mode_t mode);

// Opens (creating with 0600, never through a link) and takes the exclusive non-waiting advisory lock on
// `path`; the descriptor, or -1 with errno set: EWOULDBLOCK when someone else holds the lock, ELOOP when
// the path is a symbolic link.
int lockFile(const std::string& path);

}  // namespace quillmar::platform::ipc
