#pragma once

// The main thread's event loop for tests of controllers that post their results to it.

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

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

}  // namespace quillmar::testing
