#pragma once

// The main thread's event loop for tests of controllers that post their results to it.

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "support/Patience.h"

namespace quillmar::testing {

// The process's application object, made on first use.
inline QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "quillmar_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    return *QCoreApplication::instance();
}

// Runs the main thread's events, calling `step` between rounds, until `done` holds or `limit` passes. Rounds
// are 5 ms apart: tests that feed a fake stream a 10 ms block a round rely on feeding only about twice as
// fast as the sound plays.
inline bool spin(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::milliseconds(patience),
                 const std::function<void()>& step = {}) {
    application();
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        QCoreApplication::processEvents();
        if (done && done()) return true;
        if (std::chrono::steady_clock::now() >= deadline) return false;
        if (step) step();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Runs the main thread's events until `done` holds or `ms` milliseconds pass; whether it held. A condition
// that holds already runs no events, so what a test checks next is the state it waited for.
template <class Done>
bool waitFor(Done done, int ms = patience) {
    if (done()) return true;
    return spin(done, std::chrono::milliseconds(ms));
}

// Runs the main thread's events until a call posted now has run, so everything posted before it has been
// delivered; false if that takes more than `ms` milliseconds.
inline bool delivered(int ms = patience) {
    application();
    auto marker = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [marker] { *marker = true; }, Qt::QueuedConnection);
    return spin([&] { return marker->load(); }, std::chrono::milliseconds(ms));
}

// The threads a test's fakes ran on, and how many of them have ended. A fake calls `enter` on its thread,
// one of its own and not a pool's: such a thread ends after anything it posted, so once all have ended,
// `delivered` brings in what they posted and whatever has not happened by then never will. Outlives the
// threads it counts.
class ThreadEnds {
public:
    void enter() {
        struct Exit {
            std::vector<std::atomic<int>*> counts;
            ~Exit() {
                for (auto* count : counts) ++*count;
            }
        };
        thread_local Exit exit;
        ++started_;
        exit.counts.push_back(&ended_);
    }
    // Waits until `threads` have entered and every one that did has ended, then for what they posted;
    // whether both came. A thread counts from its `enter` only, hence the number.
    bool settled(int threads, int ms = patience) {
        return spin([&] { return started_.load() >= threads && ended_.load() == started_.load(); },
                    std::chrono::milliseconds(ms)) &&
               delivered(ms);
    }

private:
    std::atomic<int> started_{0};
    std::atomic<int> ended_{0};
};

}  // namespace quillmar::testing
