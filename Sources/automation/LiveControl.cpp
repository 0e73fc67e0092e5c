#include "automation/LiveControl.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <pthread.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>

#include "core/Text.h"
#include "desk/Desk3.h"
#include "platform/defaults/Folders.h"
#include "platform/ipc/Ipc.h"
#include "stage/SongJson.h"
#include "stage/Studio.h"

namespace quillmar::automation {

namespace ipc = platform::ipc;
using Problem = LiveControl::Problem;

// What the connection threads share with the server object: they never touch the server itself, only
// through a task run on the main thread, where `owner` is read.
struct LiveControl::Shared {
    struct Connection {
        int fd;
        Uuid generation;
        bool proposalsOnly;
    };

    LiveControl* owner = nullptr;  // main thread only
    std::atomic<int> openSlots{connectionSlots};
    std::atomic<int> handOffs{0};  // requests posted to the main thread and waiting for it

    // The pool that serves connections: one thread per slot, made with the first start and kept for the
    // life of the process, so no connection waits for a thread to be made.
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Connection> waiting;
    bool pool = false;
    bool closing = false;  // the server object is gone: the pool ends once nothing waits

    // The reply to a plain status request as the main thread last made it, for the server of that
    // generation; empty from the moment anything it shows changes until the main thread makes it anew,
    // and while the server is off. Then the request takes the trip to the main thread as any other.
    std::mutex statusMutex;
    std::shared_ptr<const std::string> status;
    Uuid statusGeneration;
};

namespace {

constexpr double readSeconds = 2;
constexpr double writeSeconds = 2;
constexpr auto mainThreadDeadline = std::chrono::seconds(3);

bool onMainThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// A copy whose strings are its own, so it outlives the text it was parsed from.
json::Value owned(const json::Value& value) {
    using Kind = json::Value::Kind;
    switch (value.kind()) {
    case Kind::null: return {};
    case Kind::boolean: return value.boolean();
    case Kind::integer: return value.integer();
    case Kind::number: return value.number();
    case Kind::string: return std::string(value.string());
    case Kind::bytes: return json::Value::base64(value.bytes());
    case Kind::array: {
        json::Value out = json::Value::array(value.items().size());
        for (const auto& item : value.items()) out.push(owned(item));
        return out;
    }
    case Kind::object: {
        json::Value out = json::Value::object(value.members().size());
        for (const auto& [key, member] : value.members()) out.set(key, owned(member));
        return out;
    }
    }
    return {};
}

bool expressible(const json::Value& value) {
    using Kind = json::Value::Kind;
    switch (value.kind()) {
    case Kind::number: return std::isfinite(value.number());
    case Kind::array:
        for (const auto& item : value.items())
            if (!expressible(item)) return false;
        return true;
    case Kind::object:
        for (const auto& [key, member] : value.members())
            if (!expressible(member)) return false;
        return true;
    default: return true;
    }
}

struct Descriptor {
    int fd;
    ~Descriptor() { ipc::closeDescriptor(fd); }
};

// A request with nothing but the status action: what `perform` answers with the current status alone.
bool plainStatus(const json::Value& request) {
    if (request.members().size() != 1) return false;
    const json::Value* action = request.find("action");
    return action && action->kind() == json::Value::Kind::string && action->string() == "status";
}

// One request's trip to the main thread. The worker waits for the task to start only until the
// deadline, then claims it; a task that starts after that finds it claimed and does nothing.
struct HandOff {
    enum State { pending, started, claimed, finished };
    std::mutex mutex;
    std::condition_variable changed;
    State state = pending;
    std::optional<LiveControl::Reply> reply;
    std::exception_ptr error;
};

}  // namespace

LiveControl::LiveControl() : shared_(std::make_shared<Shared>()) { shared_->owner = this; }

int LiveControl::waitingForMainThread() const noexcept { return shared_->handOffs.load(); }

LiveControl::~LiveControl() {
    stop();
    shared_->owner = nullptr;
    std::lock_guard lock(shared_->mutex);
    shared_->closing = true;
    shared_->ready.notify_all();
}

LiveControl& LiveControl::shared() {
    static LiveControl server;
    return server;
}

namespace {
// What `Folders::runtime` takes as the runtime folder: an absolute XDG_RUNTIME_DIR.
bool runtimeFolderSet() {
    const char* set = std::getenv("XDG_RUNTIME_DIR");
    return set && set[0] == '/';
}
}  // namespace

std::string LiveControl::directory(bool create) {
    std::string path;
    if (const char* set = std::getenv("QUILLMAR_SOCKET_DIR")) {
        path = set;
    } else if (!create && !runtimeFolderSet()) {
        // Only looking for a socket: the shared fallback folder is not made just to find it missing.
        const std::string base =
            (platform::Folders::temporaryRoot() / ("quillmar-runtime-" + std::to_string(::getuid()))).string();
        const auto status = ipc::inspect(base);
        if (!status) throw Problem("Live control is off");
        if (!status->directory || status->owner != ::getuid() || (status->permissions & 077) != 0)
            throw Problem("Socket directory must be owned by this user with mode 0700");
        path = base + "/Quillmar-" + std::to_string(ipc::effectiveUser());
    } else {
        try {
            path = platform::Folders::runtime("Quillmar-" + std::to_string(ipc::effectiveUser())).string();
        } catch (const Failure&) {
            // Only the private fallback of a session without a runtime folder can be refused here.
            throw Problem("Socket directory must be owned by this user with mode 0700");
        }
    }
    if (!path.starts_with('/')) throw Problem("Invalid socket directory");
    if (path.size() + 11 > 103) throw Problem("Invalid socket directory");
    if (create) {
        const int error = ipc::makeFolder(path, 0700);
        if (error != 0 && error != EEXIST) throw Problem("Cannot create private socket directory");
    }
    const auto status = ipc::inspect(path);
    if (!status) throw Problem("Live control is off");
    if (!status->directory || status->owner != ipc::effectiveUser() || status->permissions != 0700)
        throw Problem("Socket directory must be owned by this user with mode 0700");
    return path;
}

int LiveControl::openSocket() {
    const int fd = ipc::openStream();
    if (fd < 0) throw Problem("Cannot create socket");
    return fd;
}

void LiveControl::wait(int fd, bool writable, double deadline) {
    for (;;) {
        const double remaining = deadline - ipc::uptime();
        if (remaining <= 0) throw Problem("Timed out");
        const int milliseconds = static_cast<int>(std::ceil(remaining * 1000));
        switch (ipc::waitFor(fd, writable, milliseconds)) {
        case ipc::Ready::ready: return;
        case ipc::Ready::interrupted: continue;
        case ipc::Ready::timedOut:
        case ipc::Ready::failed: throw Problem("Live control timed out");
        }
    }
}

void LiveControl::verifyPeer(int fd) {
    const auto peer = ipc::peerUser(fd);
    if (!peer || *peer != ipc::effectiveUser()) throw Problem("Peer UID mismatch");
}

LiveMessage LiveControl::readMessage(int fd, double seconds) {
    const double deadline = ipc::uptime() + seconds;
    auto text = std::make_shared<std::string>();
    char chunk[16384];
    for (;;) {
        wait(fd, false, deadline);
        const ssize_t n = ipc::receiveSome(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
            throw Problem("Read failed");
        }
        if (n == 0) break;
        const std::string_view received(chunk, static_cast<std::size_t>(n));
        const std::size_t feed = received.find('\n');
        const std::size_t take = feed == std::string_view::npos ? received.size() : feed;
        if (text->size() + take > maxMessageBytes) throw Problem("Message exceeds 2 MiB");
        text->append(received.substr(0, take));
        if (feed != std::string_view::npos) break;
    }
    LiveMessage message;
    try {
        if (!text::validUtf8(*text)) throw Failure::invalid();
        // A key given twice could mean one thing here and another to the sender's own reader.
        json::Limits limits;
        limits.uniqueKeys = true;
        // The socket speaks English whatever the window does.
        limits.english = true;
        const json::Value parsed = json::parse(*text, limits);
        if (parsed.kind() != json::Value::Kind::object) throw Failure::invalid();
        message.value = owned(parsed);
    } catch (const Failure& failure) {
        if (failure.message().starts_with("JSON: duplicate key")) throw Problem(failure.message());
        throw Problem("Expected a JSON object");
    }
    message.text = std::move(text);
    return message;
}

std::string LiveControl::encode(const json::Value& object) {
    if (!expressible(object)) throw Problem("Invalid JSON object");
    std::string out = json::write(object);
    if (out.size() > maxMessageBytes) throw Problem("Message exceeds 2 MiB");
    out += '\n';
    return out;
}

void LiveControl::writeAll(int fd, std::string_view bytes) {
    const double deadline = ipc::uptime() + writeSeconds;
    std::size_t done = 0;
    while (done < bytes.size()) {
        wait(fd, true, deadline);
        const ssize_t n = ipc::sendSome(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) throw Problem("Write failed");
        done += static_cast<std::size_t>(n);
    }
}

void LiveControl::start(stage::Studio& studio, bool proposalsOnly) {
    if (!QCoreApplication::instance() || !onMainThread()) throw Problem("Start from the app UI");
    if (listening()) {
        if (proposalsOnly_ == proposalsOnly && studio_ == &studio) return;
        throw Problem("Close the other session first.");
    }
    const std::string folder = directory(true);
    const std::string socketPath = folder + "/live.sock";
    const int lock = ipc::lockFile(folder + "/live.lock");
    if (lock < 0) {
        // Only a lock another run holds means in use; a link or anything else that cannot be opened as
        // a plain file of ours is refused as unsafe.
        if (errno == EWOULDBLOCK) throw Problem("Live control is already in use");
        throw Problem("Unsafe lock path");
    }
    if (const auto existing = ipc::inspect(socketPath)) {
        // Only a socket of ours left by a run that ended without stopping is ours to remove.
        if (!existing->socket || existing->owner != ipc::effectiveUser() || !ipc::removePath(socketPath)) {
            ipc::closeDescriptor(lock);
            throw Problem("Unsafe socket path");
        }
    }
    int listener = -1;
    try {
        listener = openSocket();
    } catch (...) {
        ipc::closeDescriptor(lock);
        throw;
    }
    switch (ipc::bindPath(listener, socketPath)) {
    case ipc::Outcome::ok: break;
    case ipc::Outcome::tooLong:
        ipc::closeDescriptor(listener);
        ipc::closeDescriptor(lock);
        throw Problem("Socket path too long");
    case ipc::Outcome::failed:
        ipc::closeDescriptor(listener);
        ipc::closeDescriptor(lock);
        throw Problem("Cannot bind socket");
    }
    const int waker = ipc::makeWaker();
    if (!ipc::setMode(socketPath, 0600) || !ipc::listenOn(listener, 8) || waker < 0) {
        ipc::closeDescriptor(listener);
        ipc::closeDescriptor(waker);
        ipc::removePath(socketPath);
        ipc::closeDescriptor(lock);
        throw Problem("Cannot listen on socket");
    }
    generation_ = Uuid::make();
    listener_ = listener;
    waker_ = waker;
    lockFD_ = lock;
    path_ = socketPath;
    proposalsOnly_ = proposalsOnly;
    studio_ = &studio;
    {
        std::lock_guard lock(shared_->mutex);
        if (!shared_->pool) {
            shared_->pool = true;
            for (int i = 0; i < connectionSlots; ++i) std::thread(serveLoop, shared_).detach();
        }
    }
    if (!proposalsOnly) watchStatus(studio);
    acceptor_ = std::thread(acceptLoop, shared_, listener, waker, generation_, proposalsOnly);
}

void LiveControl::watchStatus(stage::Studio& studio) {
    using S = stage::Studio;
    for (auto signal : {&S::songChanged, &S::barChanged, &S::runningChanged, &S::recChanged, &S::silentChanged,
                        &S::trackChanged, &S::modeChanged, &S::dirtyChanged, &S::metroChanged, &S::showBoardChanged,
                        &S::fullChanged, &S::foldChanged})
        watches_.push_back(QObject::connect(&studio, signal, &studio, [this] { staleStatus(); }));
    watches_.push_back(QObject::connect(&studio, &QObject::destroyed, [this] { dropStatus(); }));
    refreshStatus();
}

// Something the status shows changed: until the main thread is through with what it is doing and makes
// the status anew, requests take the trip there, so none sees a state between two steps or an old one.
void LiveControl::staleStatus() {
    {
        std::lock_guard lock(shared_->statusMutex);
        shared_->status.reset();
    }
    if (refreshPosted_ || !studio_) return;
    refreshPosted_ = true;
    std::weak_ptr<Shared> weak = shared_;
    QMetaObject::invokeMethod(
        studio_.data(),
        [weak] {
            if (auto shared = weak.lock(); shared && shared->owner) shared->owner->refreshStatus();
        },
        Qt::QueuedConnection);
}

void LiveControl::refreshStatus() {
    refreshPosted_ = false;
    if (!listening() || proposalsOnly_ || !studio_) return;
    std::shared_ptr<const std::string> line;
    try {
        line = std::make_shared<const std::string>(encode(statusOf(*studio_)));
    } catch (const Problem&) {
        // A status that cannot be sent: the trip to the main thread gives the refusal.
    }
    std::lock_guard lock(shared_->statusMutex);
    shared_->status = std::move(line);
    shared_->statusGeneration = generation_;
}

void LiveControl::dropStatus() {
    for (const auto& watch : watches_) QObject::disconnect(watch);
    watches_.clear();
    std::lock_guard lock(shared_->statusMutex);
    shared_->status.reset();
}

void LiveControl::stop() {
    if (!onMainThread()) {
        std::weak_ptr<Shared> weak = shared_;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (auto shared = weak.lock(); shared && shared->owner) shared->owner->stop();
            },
            Qt::QueuedConnection);
        return;
    }
    if (!listening()) return;
    dropStatus();
    generation_ = Uuid::make();
    if (proposalsOnly_ && studio_)
        if (auto desk = studio_->desk()) desk->closeInvitation();
    proposalsOnly_ = false;
    studio_ = nullptr;
    ipc::wake(waker_);
    if (acceptor_.joinable()) acceptor_.join();
    ipc::closeDescriptor(listener_);
    ipc::closeDescriptor(waker_);
    listener_ = -1;
    waker_ = -1;
    ipc::removePath(path_);
    ipc::closeDescriptor(lockFD_);
    lockFD_ = -1;
}

void LiveControl::acceptLoop(std::shared_ptr<Shared> shared, int listener, int waker, Uuid generation,
                             bool proposalsOnly) {
    // The kernel keeps 15 bytes of a thread's name.
    pthread_setname_np(pthread_self(), "quillmar.live");
    while (!ipc::waitOrWoken(listener, waker)) {
        const int fd = ipc::acceptOne(listener);
        if (fd < 0) {
            // Out of descriptors, say: the listener stays readable, so pause instead of spinning.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (!proposalsOnly && answerAtOnce(*shared, fd, generation)) {
            ipc::closeDescriptor(fd);
            continue;
        }
        // Every slot busy: this connection waits its turn, up to a read limit and a little more (a slot
        // is held at most that long by a peer that sends nothing), while later ones wait in the
        // listener's backlog. Stopping the server ends the wait.
        const double turnDeadline = ipc::uptime() + readSeconds + 1;
        bool taken = false;
        bool stopping = false;
        for (;;) {
            int free = shared->openSlots.load();
            while (free > 0 && !(taken = shared->openSlots.compare_exchange_weak(free, free - 1))) {
            }
            if (taken || ipc::uptime() >= turnDeadline) break;
            if (ipc::waitFor(waker, false, 20) == ipc::Ready::ready) {
                stopping = true;
                break;
            }
        }
        if (!taken) {
            ipc::closeDescriptor(fd);
            if (stopping) break;
            continue;
        }
        // The pool's threads serve it: the slot taken above means one of them is free for it.
        {
            std::lock_guard lock(shared->mutex);
            shared->waiting.push_back({fd, generation, proposalsOnly});
        }
        shared->ready.notify_one();
    }
}

// A plain status request that is there whole when its connection is taken is answered here from the
// status copy, without waking a thread of the pool; anything else, or a request still on its way, goes
// to the pool unread. True when the connection is done with.
bool LiveControl::answerAtOnce(Shared& shared, int fd, const Uuid& generation) {
    {
        std::lock_guard lock(shared.statusMutex);
        if (!shared.status || shared.statusGeneration != generation) return false;
    }
    if (!ipc::configure(fd)) return true;
    try {
        verifyPeer(fd);
    } catch (const Problem&) {
        return true;
    }
    char head[256];
    const ssize_t seen = ipc::peekSome(fd, head, sizeof head);
    if (seen <= 0) return false;
    const std::string_view received(head, static_cast<std::size_t>(seen));
    const std::size_t feed = received.find('\n');
    if (feed == std::string_view::npos) return false;
    try {
        const std::string text(received.substr(0, feed));
        if (!text::validUtf8(text)) return false;
        json::Limits limits;
        limits.uniqueKeys = true;
        if (!plainStatus(json::parse(text, limits))) return false;
    } catch (const Failure&) {
        return false;
    }
    std::shared_ptr<const std::string> line;
    {
        std::lock_guard lock(shared.statusMutex);
        if (shared.statusGeneration == generation) line = shared.status;
    }
    if (!line) return false;
    if (ipc::receiveSome(fd, head, static_cast<std::size_t>(seen)) != seen) return true;
    try {
        writeAll(fd, *line);
    } catch (...) {
    }
    return true;
}

void LiveControl::serveLoop(std::shared_ptr<Shared> shared) {
    for (;;) {
        Shared::Connection connection{};
        {
            std::unique_lock lock(shared->mutex);
            shared->ready.wait(lock, [&] { return !shared->waiting.empty() || shared->closing; });
            if (shared->waiting.empty()) return;
            connection = shared->waiting.front();
            shared->waiting.pop_front();
        }
        // Every path closes the connection and gives its slot back.
        try {
            serve(shared, connection.fd, connection.generation, connection.proposalsOnly);
        } catch (...) {
        }
        ipc::closeDescriptor(connection.fd);
        shared->openSlots.fetch_add(1);
    }
}

void LiveControl::serve(const std::shared_ptr<Shared>& shared, int fd, const Uuid& generation, bool proposalsOnly) {
    if (!ipc::configure(fd)) return;
    try {
        verifyPeer(fd);
    } catch (const Problem&) {
        return;
    }
    std::string reply;
    try {
        auto request = std::make_shared<LiveMessage>(readMessage(fd, readSeconds));
        if (!proposalsOnly && plainStatus(request->value)) {
            std::shared_ptr<const std::string> line;
            {
                std::lock_guard lock(shared->statusMutex);
                if (shared->statusGeneration == generation) line = shared->status;
            }
            if (line) {
                writeAll(fd, *line);
                return;
            }
        }
        std::optional<Song> song;
        const json::Value* action = request->find("action");
        if (!proposalsOnly && action && action->kind() == json::Value::Kind::string && action->string() == "apply") {
            const json::Value* given = request->find("song");
            if (!given || given->kind() != json::Value::Kind::object || given->find("voice"))
                throw Problem("Expected a song without voice data");
            json::Value copy = *given;
            copy.set("voice", "AA==");
            song = stage::read(json::write(copy));
        }

        auto task = std::make_shared<HandOff>();
        const double deadline = ipc::uptime() + std::chrono::duration<double>(mainThreadDeadline).count();
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) throw Problem("Live control stopped or busy");
        QMetaObject::invokeMethod(
            app,
            [task, shared, generation, deadline, request, song = std::move(song)]() mutable {
                {
                    std::lock_guard lock(task->mutex);
                    if (task->state != HandOff::pending) return;
                    task->state = HandOff::started;
                }
                try {
                    LiveControl* owner = shared->owner;
                    if (!owner || owner->generation_ != generation || !owner->studio_ || ipc::uptime() >= deadline)
                        throw Problem("Live control stopped or busy");
                    task->reply = owner->perform(*request, std::move(song), *owner->studio_);
                } catch (...) {
                    task->error = std::current_exception();
                }
                std::lock_guard lock(task->mutex);
                task->state = HandOff::finished;
                task->changed.notify_all();
            },
            Qt::QueuedConnection);
        {
            ++shared->handOffs;
            const struct Handed {
                std::atomic<int>& count;
                ~Handed() { --count; }
            } handed{shared->handOffs};
            std::unique_lock lock(task->mutex);
            if (!task->changed.wait_for(lock, mainThreadDeadline, [&] { return task->state != HandOff::pending; })) {
                task->state = HandOff::claimed;
                throw Problem("Live control stopped or busy");
            }
            task->changed.wait(lock, [&] { return task->state == HandOff::finished; });
        }
        if (task->error) std::rethrow_exception(task->error);
        Reply& result = *task->reply;
        if (result.song) {
            const std::string songText = stage::encode(*result.song);
            json::Value parsed = json::parse(songText);
            if (parsed.kind() == json::Value::Kind::object) {
                result.object.set("song", owned(parsed));
            }
        }
        reply = encode(result.object);
        writeAll(fd, reply);
        return;
    } catch (const Problem& problem) {
        reply = problem.message();
    } catch (...) {
        reply = "Invalid command or project";
    }
    try {
        json::Value error = json::Value::object(2);
        error.set("ok", false);
        error.set("error", reply);
        writeAll(fd, encode(error));
    } catch (...) {
    }
}

LiveMessage LiveControl::request(const json::Value& request) {
    const std::string path = directory(false) + "/live.sock";
    const std::string bytes = encode(request);
    const Descriptor socket{openSocket()};
    const double connectDeadline = ipc::uptime() + 1;
    for (;;) {
        ipc::Outcome address = ipc::Outcome::ok;
        const int error = ipc::connectPath(socket.fd, path, address);
        if (address == ipc::Outcome::tooLong) throw Problem("Socket path too long");
        if (error == 0) break;
        if (error == EINPROGRESS) {
            wait(socket.fd, true, connectDeadline);
            break;
        }
        // A full backlog: Linux refuses at once instead of completing later, so try again briefly.
        if (error == EAGAIN) {
            if (ipc::uptime() >= connectDeadline) throw Problem("Live control timed out");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        throw Problem("Live control is off");
    }
    verifyPeer(socket.fd);
    writeAll(socket.fd, bytes);
    return readMessage(socket.fd, 6);
}

}  // namespace quillmar::automation
