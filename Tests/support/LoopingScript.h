#pragma once

#include <atomic>
#include <chrono>
#include <latch>
#include <stop_token>
#include <thread>

#include "platform/script/ScriptContext.h"

// A script that loops on a thread of its own until its allowance ends it: a yardstick that keeps time as
// the machine does. A test checks that something ended while the yardstick still ran, that is before an
// allowance would have ended it, without measuring wall time. The loop has begun when the constructor
// returns; the destructor stops it.
namespace quillmar::testing {

class LoopingScript {
public:
    explicit LoopingScript(std::chrono::duration<double> allowance) {
        thread_ = std::jthread([this, allowance](std::stop_token stop) {
            platform::script::ScriptContext context(allowance, stop);
            begun_.count_down();
            context.evaluate("while (true) {}");
            running_ = false;
        });
        begun_.wait();
    }
    ~LoopingScript() { thread_.request_stop(); }
    LoopingScript(const LoopingScript&) = delete;
    LoopingScript& operator=(const LoopingScript&) = delete;

    bool running() const { return running_; }

private:
    std::atomic<bool> running_{true};
    std::latch begun_{1};
    std::jthread thread_;  // last: it ends before the rest goes
};

}  // namespace quillmar::testing
