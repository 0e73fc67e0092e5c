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
        std::latch begun(1);
        thread_ = std::jthread([this, allowance, &begun](std::stop_token stop) {
            platform::script::ScriptContext context(allowance, stop);
            begun.count_down();
            context.evaluate("while (true) {}");
            running_ = false;
        });
        begun.wait();
    }
    ~LoopingScript() { thread_.request_stop(); }
    LoopingScript(const LoopingScript&) = delete;
    LoopingScript& operator=(const LoopingScript&) = delete;

    bool running() const { return running_; }

private:
    std::atomic<bool> running_{true};
    std::jthread thread_;
};

}  // namespace quillmar::testing
