#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace quillmar::routing {

// The one failure report of a routing run's devices. Anything may fire it, real-time threads included;
// the first firing hands the message to the callback on the fault's own thread, and every later firing,
// or one after `cancel`, reports nothing.
class LoopFault3 {
public:
    using Callback = std::function<void(const std::string& message)>;

    // The message is chosen now, in the interface language.
    explicit LoopFault3(Callback failed);
    ~LoopFault3();
    LoopFault3(const LoopFault3&) = delete;
    LoopFault3& operator=(const LoopFault3&) = delete;

    // Real-time safe: no lock, no allocation.
    void fire() noexcept;
    bool fired() const noexcept;
    // No message from now on; waits for a callback that is running, unless called from it.
    void cancel() noexcept;
    const std::string& message() const noexcept;

    static std::string interruptedText();

private:
    struct State;
    std::shared_ptr<State> state_;
    std::thread worker_;
};

}  // namespace quillmar::routing
