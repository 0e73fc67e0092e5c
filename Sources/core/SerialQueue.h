#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace quillmar {

// Work that must run one piece at a time, in the order submitted, on one thread of its own (the vault's
// file work, for example). The thread starts with the queue; destroying the queue runs what is still
// queued and then joins the thread. A queue may also be destroyed by one of its own tasks (a task holding
// the last reference to the queue's owner): the thread then finishes the queue by itself.
class SerialQueue {
public:
    // The label is kept whole; the thread's system name gets its first 15 bytes, all the system allows.
    explicit SerialQueue(std::string label);
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const noexcept { return label_; }

    // True on the queue's own thread.
    bool current() const noexcept { return std::this_thread::get_id() == id_; }

    // Queues `task` and returns at once. A task that throws is abandoned; the queue goes on with the next.
    void async(std::function<void()> task);

    // Runs `f` on the queue after everything queued before it and waits for it: returns its result or
    // throws what it threw. Called from the queue's own thread it runs `f` at once, which keeps the order
    // (the caller is the running task) where waiting would never end.
    template <class F>
    auto sync(F&& f) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        if (current()) return f();
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(f));
        std::future<R> result = task->get_future();
        async([task] { (*task)(); });
        return result.get();
    }

private:
    // What the thread works on lives apart from the queue, so that the thread can outlive it.
    struct State {
        explicit State(std::string name) : label(std::move(name)) {}
        std::string label;
        std::mutex mutex;
        std::condition_variable_any ready;
        std::deque<std::function<void()>> tasks;
    };
    static void run(const std::shared_ptr<State>& state, std::stop_token stop);

    std::string label_;
    std::shared_ptr<State> state_;
    std::jthread worker_;  // after the state it uses
    std::thread::id id_;
};

}  // namespace quillmar
