#pragma once

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "appaudio/AppEntry3.h"
#include "core/SerialQueue.h"
#include "platform/audio/AppCapture.h"

class QSocketNotifier;
class QTimer;

namespace quillmar::appaudio {

// Records the sound of one running application, or of every other program, as 48 kHz stereo float
// blocks with the host time (CLOCK_MONOTONIC ns, the clock of `hostTime()`) of their first sample. One
// source at a time. Lives on the main thread.
class AppAudioCapture3 : public QObject {
    Q_OBJECT
public:
    // On the output's queue, one call at a time, in stream order: two lists of equal length 1...48,000.
    using Receive = std::function<void(std::uint64_t time, std::vector<float> left, std::vector<float> right)>;
    // On the main thread, at most once per start, only while that start is still the current capture.
    using Failed = std::function<void(const std::string& message)>;
    // On the main thread, once: nothing when the capture runs, else the failure (`Failure::cancelled()`
    // when it was stopped or replaced while it started).
    using Done = std::function<void(std::exception_ptr error)>;

    explicit AppAudioCapture3(QObject* parent = nullptr);
    ~AppAudioCapture3() override;

    // Starts capturing application `bundleID` (a desktop-entry id), or with nothing every other program.
    void start(std::optional<std::string> bundleID, Receive receive, Failed failed, Done done);
    // When it returns, `receive` is not called again and `failed` not for this start. At once when idle.
    void stop();
    bool idle() const { return output_ == nullptr; }

    // Every running application that can be captured, in the Finder's order, ties by id. Any thread.
    static std::vector<AppEntry3> apps();

    struct Decoded {
        std::uint64_t time = 0;
        std::vector<float> left, right;
    };
    // Nothing unless the block is 48 kHz stereo native float, interleaved in one buffer or planar in two,
    // with 1...48,000 whole frames in every buffer alike; non-finite samples become 0. A block of no frames
    // also gives nothing (`empty` tells it apart: it is skipped, not a failure).
    static std::optional<Decoded> decode(const platform::CapturedBlock& block);
    static bool empty(const platform::CapturedBlock& block);

    class Output;

private:
    struct Prepared;
    void finish(const std::shared_ptr<Output>& output, std::shared_ptr<Prepared> prepared, Done done);
    void follow();
    // A captured process has exited (its pidfd reads).
    bool sourceEnded() const;

    std::shared_ptr<Output> output_;
    std::shared_ptr<platform::AppCaptureStream> stream_;
    std::vector<QSocketNotifier*> watchers_;  // one pidfd per captured process
    QTimer* following_ = nullptr;             // picks up the source's new streams
    std::optional<std::string> source_;
    std::unique_ptr<SerialQueue> control_;    // server work, off the main thread
};

// The receiver of one start: its queue, its callbacks and the lock that guards `receive`.
class AppAudioCapture3::Output : public std::enable_shared_from_this<Output> {
public:
    Output(AppAudioCapture3* owner, Receive receive, Failed failed);

    // Any thread: clears `receive` once and reports the break on the main thread while this output is
    // still its owner's.
    void interrupt();
    // Delivery of one server block: decoded and handed to `receive` on the queue.
    void deliver(platform::CapturedBlock&& block);
    // Clears `receive` under the lock; true when it was set.
    bool clear();
    // Waits until everything queued so far has run.
    void drain() { queue_.sync([] {}); }

private:
    friend class AppAudioCapture3;
    QPointer<AppAudioCapture3> owner_;  // read on the main thread only
    std::mutex lock_;
    Receive receive_;
    Failed failed_;
    std::string stopped_;  // the break's message, in the language of the start
    SerialQueue queue_{"studio.quillmar.appaudio.capture"};
};

}  // namespace quillmar::appaudio
