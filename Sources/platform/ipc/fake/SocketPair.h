#pragma once

namespace quillmar::platform::ipc::testing {

// Two connected Unix-domain stream sockets in the state the live layer makes its own (non-blocking,
// close-on-exec), so the message reader and writer can be driven byte by byte without a server. Both
// ends are closed with the object; `close` hangs one up early.
class SocketPair {
public:
    SocketPair();
    ~SocketPair();
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    int near() const noexcept { return fds_[0]; }
    int far() const noexcept { return fds_[1]; }
    void closeFar();

private:
    int fds_[2] = {-1, -1};
};

}  // namespace quillmar::platform::ipc::testing
