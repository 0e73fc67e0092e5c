/*
 * Turns a signal from a device thread into one callback on an ordinary thread. The worker sleeps
 * reading an eventfd, which both firing and cancelling write to; the cancelled flag then decides
 * whether it calls back.
 */
#include "routing/LoopFault3.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/Failure.h"
#include "core/Lang.h"

namespace quillmar::routing {

// Shared by the object and its worker, so a worker detached from inside its own callback can still
// use the descriptor and message after the object is gone.
struct LoopFault3::State {
    int event = -1;
    std::atomic<bool> fired{false};
    std::atomic<bool> cancelled{false};
    std::string message;
    Callback failed;

    ~State() {
        if (event >= 0) ::close(event);
    }
    void wake() noexcept {
        const std::uint64_t one = 1;
        // An eventfd write never blocks below its counter's limit, so it is safe on a device thread.
        [[maybe_unused]] auto written = ::write(event, &one, sizeof one);
    }
};

std::string LoopFault3::interruptedText() {
    return tr2("音频设备已更改或无法及时传输，请检查输入和耳机后重新连接。",
               "Audio routing was interrupted. Check the input and headphones before reconnecting.");
}

LoopFault3::LoopFault3(Callback failed) : state_(std::make_shared<State>()) {
    state_->message = interruptedText();
    state_->failed = std::move(failed);
    state_->event = ::eventfd(0, EFD_CLOEXEC);
    if (state_->event < 0) throw Failure::invalid();
    worker_ = std::thread([state = state_] {
        std::uint64_t count = 0;
        while (::read(state->event, &count, sizeof count) < 0 && errno == EINTR) {
        }
        // Cancelling before the callback runs is what makes a run report at most once.
        if (state->cancelled.exchange(true)) return;
        if (state->failed) state->failed(state->message);
    });
}

LoopFault3::~LoopFault3() {
    cancel();
}

void LoopFault3::fire() noexcept {
    // The exchange lets one caller through, so repeated firings cost no further system call.
    if (!state_->fired.exchange(true)) state_->wake();
}

bool LoopFault3::fired() const noexcept {
    return state_->fired.load();
}

void LoopFault3::cancel() noexcept {
    // Set before the wake, so a worker released by it sees the flag and skips the callback.
    state_->cancelled.store(true);
    state_->wake();
    if (!worker_.joinable()) return;
    // A thread cannot join itself, so a cancel made from the callback detaches instead.
    if (worker_.get_id() == std::this_thread::get_id()) worker_.detach();
    else worker_.join();
}

const std::string& LoopFault3::message() const noexcept {
    return state_->message;
}

}  // namespace quillmar::routing
