/*
 * Makes a connected socket pair and closes whatever is still open on destruction.
 */
#include "platform/ipc/fake/SocketPair.h"

#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace quillmar::platform::ipc::testing {

SocketPair::SocketPair() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds_) != 0)
        throw std::runtime_error("socketpair failed");
}

SocketPair::~SocketPair() {
    for (int fd : fds_)
        if (fd >= 0) ::close(fd);
}

void SocketPair::closeFar() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    // The -1 keeps the destructor from closing a number the system may have reused.
    fds_[1] = -1;
}

}  // namespace quillmar::platform::ipc::testing
