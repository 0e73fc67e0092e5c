#include "core/SerialQueue.h"

#include <algorithm>

#include <pthread.h>

namespace quillmar {

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)), worker_([this](std::stop_token stop) { run(stop); }) {}

SerialQueue::~SerialQueue() {
    worker_.request_stop();
    ready_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void SerialQueue::async(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
}

void SerialQueue::run(std::stop_token stop) {
    // Cut at a UTF-8 boundary so the system name stays valid text.
    std::size_t cut = std::min<std::size_t>(label_.size(), 15);
    while (cut > 0 && cut < label_.size() && (static_cast<unsigned char>(label_[cut]) & 0xC0) == 0x80) --cut;
    const std::string name = label_.substr(0, cut);
    pthread_setname_np(pthread_self(), name.c_str());

    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(mutex_);
            ready_.wait(lock, stop, [this] { return !tasks_.empty(); });
            if (tasks_.empty()) return;  // stopping with nothing left
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        try {
            if (task) task();
        } catch (...) {
            // Nobody waits for an async task's outcome; the queue must keep serving the others.
        }
    }
}

}  // namespace quillmar
