#pragma once
// Start-up stage marks for measuring the window's start from outside the process. With
// QUILLMAR_START_MARKS set in the environment each stage writes one line "start-mark NAME NS" to stderr,
// NS being CLOCK_MONOTONIC in nanoseconds (one clock for every process on the machine); without it a mark
// costs one branch. write(2) keeps it safe from any thread (the first frame is marked on the render thread).
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace quillmar::startMarks {

inline bool enabled() {
    static const bool on = std::getenv("QUILLMAR_START_MARKS") != nullptr;
    return on;
}

inline void mark(const char* stage) {
    if (!enabled()) return;
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    char line[160];
    const int n = std::snprintf(line, sizeof line, "start-mark %s %lld\n", stage,
                                static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec);
    if (n > 0 && ::write(STDERR_FILENO, line, static_cast<std::size_t>(n)) < 0) return;  // nobody to tell
}

}  // namespace quillmar::startMarks
