#include "core/SerialQueue.h"

#include <algorithm>

#include <pthread.h>

namespace quillmar {

SerialQueue::SerialQueue(std::string label)
    : label_(std::move(label)),
      state_(std::make_shared<State>(label_)),
      worker_([state = state_](std::stop_token stop) { run(state, stop); }),
      id_(worker_.get_id()) {}

SerialQueue::~SerialQueue() {
    worker_.request_stop();
    state_->ready.notify_all();
    if (!worker_.joinable()) return;
    // Joining from the queue's own thread would wait for itself; the thread holds the state and drains
    // what is left once the running task returns.
    if (current()) worker_.detach();
    else worker_.join();
}

void SerialQueue::async(std::function<void()> task) {
    {
        std::lock_guard lock(state_->mutex);
        state_->tasks.push_back(std::move(task));
    }
    state_->ready.notify_one();
}

void SerialQueue::run(const std::shared_ptr<State>& state, std::stop_token stop) {
    // Cut at a UTF-8 boundary so the system name stays valid text.
    const std::string& label = state->label;
    std::size_t cut = std::min<std::size_t>(label.size(), 15);
    while (cut > 0 && cut < label.size() && (static_cast<unsigned char>(label[cut]) & 0xC0) == 0x80) --cut;
    const std::string name = label.substr(0, cut);
    pthread_setname_np(pthread_self(), name.c_str());

    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock lock(state->mutex);
            state->ready.wait(lock, stop, [&] { return !state->tasks.empty(); });
            if (state->tasks.empty()) return;  // stopping with nothing left
            task = std::move(state->tasks.front());
            state->tasks.pop_front();
        }
        try {
            if (task) task();
        } catch (...) {
            // Nobody waits for an async task's outcome; the queue must keep serving the others.
        }
    }
}

}  // namespace quillmar
