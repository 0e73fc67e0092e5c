#pragma once

#include <QMetaObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/Failure.h"
#include "core/Json.h"
#include "core/Song.h"
#include "core/Uuid.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::automation {

// One parsed live-control message. Its value owns every string, so it can be kept and passed on freely.
struct LiveMessage {
    std::shared_ptr<const std::string> text;
    json::Value value;

    const json::Value* find(std::string_view key) const { return value.find(key); }
};

// The private local socket through which scripts and agents of the same user read and change the stage
// and the open project while the studio runs, and the client the command line reaches it with. One
// request and one reply per connection, each one JSON object and a line feed.
class LiveControl {
public:
    // A live-control refusal; its message is the text the client receives.
    class Problem : public Failure {
    public:
        explicit Problem(std::string message) : Failure(std::move(message)) {}
    };

    struct Reply {
        json::Value object;
        std::optional<Song> song;
    };

    static constexpr std::size_t maxMessageBytes = 2'097'152;
    static constexpr int connectionSlots = 4;
    // First identifier of a note the socket triggers: below it are the play surfaces' own keys.
    static constexpr std::int64_t firstKey = 10000;

    LiveControl();
    ~LiveControl();
    LiveControl(const LiveControl&) = delete;
    LiveControl& operator=(const LiveControl&) = delete;

    // The process's one server.
    static LiveControl& shared();

    // Main thread only. Listens for `studio`; a second start for the same studio and mode does nothing.
    void start(stage::Studio& studio, bool proposalsOnly);
    // From any thread (elsewhere it is re-posted to the main thread); never fails.
    void stop();

    bool listening() const noexcept { return listener_ >= 0; }
    const Uuid& generation() const noexcept { return generation_; }
    bool proposalsOnly() const noexcept { return proposalsOnly_; }
    const std::string& socketPath() const noexcept { return path_; }
    std::int64_t nextKey() const noexcept { return key_; }
    // Requests handed to the main thread whose connections still wait for it; from any thread.
    int waitingForMainThread() const noexcept;

    // The socket folder: $QUILLMAR_SOCKET_DIR when set, else "Quillmar-<euid>" in the user's runtime
    // folder; checked (and with `create` made) private to this user.
    static std::string directory(bool create);
    static int openSocket();
    // Waits until `fd` is ready, at the latest until `deadline` (seconds of monotonic time).
    static void wait(int fd, bool writable, double deadline);
    static void verifyPeer(int fd);
    static LiveMessage readMessage(int fd, double seconds);
    static std::string encode(const json::Value& object);
    // Writes all of `bytes` within 2 s, resuming partial sends.
    static void writeAll(int fd, std::string_view bytes);

    // Client: one request to the running studio, blocking; every well-formed reply is returned.
    static LiveMessage request(const json::Value& request);

    // The action step, on the main thread.
    Reply perform(const LiveMessage& request, std::optional<Song> song, stage::Studio& studio);

    struct Shared;

private:
    static void acceptLoop(std::shared_ptr<Shared> shared, int listener, int waker, Uuid generation,
                           bool proposalsOnly);
    static void serveLoop(std::shared_ptr<Shared> shared);
    static bool answerAtOnce(Shared& shared, int fd, const Uuid& generation);
    static void serve(const std::shared_ptr<Shared>& shared, int fd, const Uuid& generation, bool proposalsOnly);
    Reply stageAction(const std::string& action, const LiveMessage& request, std::optional<Song> song,
                      stage::Studio& studio);
    // The reply to a plain status request, as `perform` makes it.
    static json::Value statusOf(const stage::Studio& studio);
    // The copy of that reply the connection threads answer from (main thread).
    void watchStatus(stage::Studio& studio);
    void staleStatus();
    void refreshStatus();
    void dropStatus();

    std::shared_ptr<Shared> shared_;
    QPointer<stage::Studio> studio_;
    int listener_ = -1;
    int waker_ = -1;
    int lockFD_ = -1;
    std::string path_;
    Uuid generation_ = Uuid::make();
    bool proposalsOnly_ = false;
    std::int64_t key_ = firstKey;
    std::thread acceptor_;
    std::vector<QMetaObject::Connection> watches_;
    bool refreshPosted_ = false;
};

}  // namespace quillmar::automation
