/*
 * Captures application sound by passing work between three places: the main thread owns the state,
 * a control queue talks to the audio server, and a queue per start decodes blocks and calls the
 * receiver. A start publishes its output first, prepares the stream on the control queue and comes
 * back to the main thread to be adopted or undone. The identity of the current output decides
 * whether late work still counts, so callbacks hold it weakly and compare it before acting. Once
 * running, a timer picks up new streams, while process descriptors and the stream itself report a
 * break. Stopping clears the receiver, closes the stream and then waits for deliveries still under
 * way.
 */
#include "appaudio/AppAudioCapture3.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

#include "core/Failure.h"
#include "core/Lang.h"
#include "platform/appicons/DesktopEntries.h"
#include "platform/appicons/DesktopId.h"
#include "platform/audio/Audio.h"

namespace quillmar::appaudio {

namespace {

using namespace std::chrono_literals;

std::string alreadyRecording() { return tr2("此音频源已在录制", "This audio source is already recording."); }
std::string unavailable() { return tr2("所选应用不可用，请打开后重新选择", "Open the selected app and select it again."); }
std::string refused() {
    return tr2("无法采集声音。请检查音频服务器是否运行并允许录音，必要时重启应用。",
               "Check that the audio server is running and allows recording. Relaunch Velun Studio if needed.");
}
std::string stoppedMessage() {
    return tr2("音频采集中断，请检查音源和录音权限", "Audio capture stopped. Check the source and recording permission.");
}
std::string endedMessage() { return tr2("所选应用已退出，采集已停止", "The selected app quit, so capture stopped."); }

// Gives a descriptor that becomes readable when the process exits, or -1 when it cannot be opened.
// Unlike a bare pid, it cannot come to mean a later process that reuses the number.
int pidfdOpen(std::int64_t pid) { return int(::syscall(SYS_pidfd_open, pid_t(pid), 0)); }

// Runs `f` on the main thread.
template <class F>
void onMain(F&& f) {
    // Queued even when the caller is already on the main thread, so `f` runs from the event loop
    // and not inside the caller. A watcher's handler can therefore lead to stop(), which deletes
    // that watcher, without deleting it during its own signal.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<F>(f), Qt::QueuedConnection);
}

}  // namespace

// What the control queue made for one start, handed to the main thread.
struct AppAudioCapture3::Prepared {
    std::shared_ptr<platform::AppCaptureStream> stream;
    std::vector<int> pidfds;
    std::exception_ptr error;

    // Closes the descriptors that no watcher took over. finish() sets those it hands on to -1, for
    // which close() merely fails.
    ~Prepared() {
        for (int fd : pidfds) ::close(fd);
    }
};

AppAudioCapture3::Output::Output(AppAudioCapture3* owner, Receive receive, Failed failed)
    : owner_(owner), receive_(std::move(receive)), failed_(std::move(failed)), stopped_(stoppedMessage()) {}

// The first caller gets true and later ones false, which is how interrupt() and stop() settle who
// ends the capture. A delivery that copied the receiver before this may still be running; stop()
// waits for it with drain().
bool AppAudioCapture3::Output::clear() {
    std::lock_guard guard(lock_);
    if (!receive_) return false;
    receive_ = nullptr;
    return true;
}

// Clearing first silences the receiver at once on the calling thread and lets a single break
// through, however many sources report it. The message and the stop follow on the main thread.
void AppAudioCapture3::Output::interrupt() {
    if (!clear()) return;
    std::weak_ptr<Output> weak = shared_from_this();
    onMain([weak] {
        auto self = weak.lock();
        // By the time this runs the capture may have been stopped, replaced or destroyed; its
        // failure must not reach the newer one.
        if (!self || !self->owner_ || self->owner_->output_ != self) return;
        // The stream and the process end together when the app quits; either may be heard first.
        if (self->failed_) self->failed_(self->owner_->sourceEnded() ? endedMessage() : self->stopped_);
        // The callback may itself have stopped the capture, started another or destroyed the
        // owner, so both are checked again before stopping.
        if (self->owner_ && self->owner_->output_ == self) self->owner_->stop();
    });
}

// The block is moved to this output's queue so that decoding and the receiver do not hold up the
// thread that delivers it. The weak pointer lets blocks still waiting when the output goes away
// fall out unheard.
void AppAudioCapture3::Output::deliver(platform::CapturedBlock&& block) {
    std::weak_ptr<Output> weak = shared_from_this();
    queue_.async([weak, block = std::move(block)] {
        auto self = weak.lock();
        if (!self || AppAudioCapture3::empty(block)) return;
        auto decoded = AppAudioCapture3::decode(block);
        // A block with content that cannot be decoded breaks the capture rather than leaving a
        // silent gap in the recording.
        if (!decoded) {
            self->interrupt();
            return;
        }
        // Copied under the lock but called outside it, so a slow receiver does not block clear()
        // on another thread.
        Receive receive;
        {
            std::lock_guard guard(self->lock_);
            receive = self->receive_;
        }
        if (receive) receive(decoded->time, std::move(decoded->left), std::move(decoded->right));
    });
}

AppAudioCapture3::AppAudioCapture3(QObject* parent)
    : QObject(parent), control_(std::make_unique<SerialQueue>("studio.quillmar.appaudio.control")) {}

AppAudioCapture3::~AppAudioCapture3() {
    // stop() closes the stream through the control queue, so the queue has to outlive it.
    stop();
    control_.reset();
}

// A block marked missing is not empty even with no bytes: it goes on to decode(), which rejects
// it, and so counts as a break.
bool AppAudioCapture3::empty(const platform::CapturedBlock& block) {
    for (const auto& b : block.buffers)
        if (!b.empty()) return false;
    return !block.missing;
}

std::optional<AppAudioCapture3::Decoded> AppAudioCapture3::decode(const platform::CapturedBlock& block) {
    const auto& f = block.format;
    if (f.rate != 48000 || f.channels != 2 || !f.float32 || block.missing || block.truncated || block.time < 0)
        return std::nullopt;
    // `k` is the distance in floats between samples of one channel. An interleaved buffer of 3840
    // bytes has k = 2 and 8 bytes a frame, so 480 frames; planar stereo has k = 1 and needs 1920
    // bytes in both buffers for the same 480.
    const std::size_t k = f.planar ? 1 : 2;
    const std::size_t bytesPerFrame = k * sizeof(float);
    if (block.buffers.size() != (f.planar ? 2u : 1u)) return std::nullopt;
    const std::size_t size = block.buffers[0].size();
    if (size == 0 || size % bytesPerFrame != 0) return std::nullopt;
    for (std::size_t i = 0; i < block.buffers.size(); ++i) {
        if (block.buffers[i].size() != size) return std::nullopt;
        // An absent or zero stride is taken as tightly packed; any other value must match the
        // frame size, since the loop below steps by that size.
        if (i < block.strides.size() && block.strides[i] != 0 && block.strides[i] != bytesPerFrame) return std::nullopt;
    }
    const std::size_t n = size / bytesPerFrame;
    if (n < 1 || n > 48'000) return std::nullopt;
    const auto* l = block.buffers[0].data();
    const auto* r = f.planar ? block.buffers[1].data() : block.buffers[0].data();
    Decoded out;
    out.time = std::uint64_t(block.time);
    out.left.resize(n);
    out.right.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        float a, b;
        std::memcpy(&a, l + (k * i) * sizeof(float), sizeof(float));
        // For frame 3, interleaved data gives float 6 on the left and 2 * 3 + 1 = 7 on the right;
        // planar data gives float 3 of both buffers. memcpy is used because the bytes need not be
        // aligned for a float.
        std::memcpy(&b, r + (k * i + k - 1) * sizeof(float), sizeof(float));
        out.left[i] = std::isfinite(a) ? a : 0.0f;
        out.right[i] = std::isfinite(b) ? b : 0.0f;
    }
    return out;
}

std::vector<AppEntry3> AppAudioCapture3::apps() {
    auto& system = platform::audioSystem();
    if (!system.available()) return {};
    const auto graph = system.graph();
    AppMatcher3 matcher(graph, platform::desktopEntries(), ::getpid());
    return matcher.apps(false, processLocale());
}

void AppAudioCapture3::start(std::optional<std::string> bundleID, Receive receive, Failed failed, Done done) {
    // Refusals are queued too, so `done` does not run inside start(), and a capture already
    // running is left as it is.
    auto report = [this, done](std::exception_ptr e) {
        QMetaObject::invokeMethod(this, [done, e] { if (done) done(e); }, Qt::QueuedConnection);
    };
    if (output_) return report(std::make_exception_ptr(OpusError(alreadyRecording())));
    // Only an id that passes the desktop-file-id rule goes on to the server and the application folders.
    if (bundleID && (!platform::validDesktopId(*bundleID) || isOwnAppId(*bundleID)))
        return report(std::make_exception_ptr(OpusError(unavailable())));

    auto output = std::make_shared<Output>(this, std::move(receive), std::move(failed));
    // Set before the server is asked, so a second start is refused meanwhile and stop() can cancel
    // this one by dropping the output.
    output_ = output;
    source_ = bundleID;
    std::weak_ptr<Output> weak = output;
    const std::string refusedText = refused(), unavailableText = unavailable();
    QPointer<AppAudioCapture3> self(this);
    control_->async([self, weak, bundleID, refusedText, unavailableText, done] {
        auto prepared = std::make_shared<Prepared>();
        try {
            auto& system = platform::audioSystem();
            if (!system.available()) throw OpusError(refusedText);
            const auto graph = system.graph();
            if (graph.nodes.empty()) throw OpusError(refusedText);
            AppMatcher3 matcher(graph, platform::desktopEntries(), ::getpid());
            std::vector<std::uint32_t> nodes;
            if (bundleID) {
                auto clients = matcher.clients(*bundleID);
                if (clients.empty()) throw OpusError(unavailableText);
                for (const auto* c : clients) {
                    // The watch is opened before the stream, so an application that quits during
                    // the start is still noticed. If a later client fails, `prepared` closes those
                    // already opened.
                    int fd = pidfdOpen(c->pid);
                    // The process is gone (or not ours to watch): the application no longer runs.
                    if (fd < 0) throw OpusError(unavailableText);
                    prepared->pidfds.push_back(fd);
                }
            }
            nodes = matcher.streamNodes(bundleID.value_or(std::string()));
            // The output has been dropped by stop(), so no stream is opened for it.
            if (weak.expired()) throw Failure::cancelled();
            auto stream = std::shared_ptr<platform::AppCaptureStream>(system.appCapture(
                "Quillmar App Capture",
                [weak](platform::CapturedBlock&& block) {
                    if (auto o = weak.lock()) o->deliver(std::move(block));
                },
                [weak] {
                    if (auto o = weak.lock()) o->interrupt();
                }));
            // Stored before start() because that call may throw; finish() then still has the
            // stream to close.
            prepared->stream = stream;
            stream->start(2000ms);
            stream->follow(nodes);
        } catch (const OpusError&) {
            // An OpusError already carries text for the user and a cancellation must stay
            // recognisable; other errors become the general refusal.
            prepared->error = std::current_exception();
        } catch (const Failure& f) {
            prepared->error = f.kind() == Failure::Kind::cancelled ? std::current_exception()
                                                                   : std::make_exception_ptr(OpusError(refusedText));
        } catch (...) {
            prepared->error = std::make_exception_ptr(OpusError(refusedText));
        }
        // Posted to the application and not to the capture, so `done` is still answered when the
        // capture was destroyed in the meantime.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, weak, prepared, done] {
                auto output = weak.lock();
                if (!self) {
                    if (prepared->stream) prepared->stream->stop();
                    if (done) done(std::make_exception_ptr(Failure::cancelled()));
                    return;
                }
                self->finish(output, prepared, done);
            },
            Qt::QueuedConnection);
    });
}

void AppAudioCapture3::finish(const std::shared_ptr<Output>& output, std::shared_ptr<Prepared> prepared, Done done) {
    if (!output || output_ != output) {
        // Stopped or replaced while starting: undo this start only and leave the newer state alone.
        if (auto stream = prepared->stream) control_->async([stream] { stream->stop(); });
        if (done) done(std::make_exception_ptr(Failure::cancelled()));
        return;
    }
    if (prepared->error) {
        // Adopted only so that stop() closes it. The capture is idle again before `done` hears the
        // error, so `done` may start another.
        stream_ = std::move(prepared->stream);
        stop();
        if (done) done(prepared->error);
        return;
    }
    stream_ = std::move(prepared->stream);
    std::weak_ptr<Output> weak = output;
    for (int& fd : prepared->pidfds) {
        auto* watcher = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        fd = -1;  // the watcher's now; closed with it in stop()
        connect(watcher, &QSocketNotifier::activated, this, [weak, watcher] {
            // An exited process leaves its descriptor readable, and the notifier would fire again
            // on every turn of the event loop.
            watcher->setEnabled(false);
            if (auto o = weak.lock()) o->interrupt();
        });
        watchers_.push_back(watcher);
    }
    following_ = new QTimer(this);
    following_->setInterval(1000);
    connect(following_, &QTimer::timeout, this, &AppAudioCapture3::follow);
    following_->start();
    if (done) done(nullptr);
}

// The members belong to the main thread, so copies go to the control queue, where the graph is
// read and matched.
void AppAudioCapture3::follow() {
    auto stream = stream_;
    if (!stream) return;
    auto source = source_;
    std::weak_ptr<Output> weak = output_;
    control_->async([stream, source, weak] {
        if (weak.expired()) return;
        auto& system = platform::audioSystem();
        const auto graph = system.graph();
        // An empty graph means the read gave nothing useful; the streams already followed are kept
        // rather than replaced with none.
        if (graph.nodes.empty()) return;
        AppMatcher3 matcher(graph, platform::desktopEntries(), ::getpid());
        // A failed pass is dropped, since the next tick tries again a second later.
        try {
            stream->follow(matcher.streamNodes(source.value_or(std::string())));
        } catch (const std::exception&) {
        }
    });
}

// Asks the descriptors directly, without waiting, because the stream's break can arrive before a
// notifier has fired. The user then reads that the application quit and not that capture failed.
bool AppAudioCapture3::sourceEnded() const {
    for (const QSocketNotifier* watcher : watchers_) {
        pollfd ready{int(watcher->socket()), POLLIN, 0};
        if (::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN)) return true;
    }
    return false;
}

void AppAudioCapture3::stop() {
    // Taking the output out first makes the capture idle, so a repeated call returns at once and a
    // start still being prepared finds itself replaced in finish().
    auto output = std::move(output_);
    if (!output) return;
    output->clear();
    source_.reset();
    for (auto* w : watchers_) {
        // The notifier does not own its descriptor. It is deleted before the close so that the
        // event loop does not watch a number the system may give out again.
        int fd = int(w->socket());
        delete w;
        ::close(fd);
    }
    watchers_.clear();
    delete following_;
    following_ = nullptr;
    // Runs behind any follow pass already queued and waits for the result, so no pass uses the
    // stream after it was stopped.
    if (auto stream = std::move(stream_)) control_->sync([&stream] { stream->stop(); stream.reset(); });
    // Last, because a delivery may have copied the receiver just before it was cleared; once the
    // queue has run dry, no such call is left.
    output->drain();
}

}  // namespace quillmar::appaudio
