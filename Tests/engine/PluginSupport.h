#pragma once

// For tests that open real LV2 plug-ins: lilv searches only the system's plug-in folder, and third-party
// plug-ins open only off the main thread, as renders do.

#include <cstdlib>
#include <exception>
#include <functional>
#include <string>
#include <thread>

namespace quillmar::testing {

inline const bool lv2SystemPath = (setenv("LV2_PATH", "/usr/lib/lv2", 1), true);

inline const std::string mdaPiano = "http://drobilla.net/plugins/mda/Piano";

// Runs `work` on a thread of its own and passes on what it threw.
inline void background(const std::function<void()>& work) {
    std::exception_ptr failure;
    std::thread([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace quillmar::testing
