#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace quillmar::testing {

// The process's resident size and its peak, in bytes, from /proc/self/status.
inline std::int64_t residentKiB(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    std::int64_t kib = -1;
    const std::size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) kib = std::strtoll(line + n, nullptr, 10);
    std::fclose(f);
    return kib;
}

// The most memory `work` adds to a process, in bytes, measured in a child so that the peak starts from
// the memory in use when it begins. `work` runs in the child only; answers -1 when the measure failed
// (the child crashed or the kernel cannot reset the peak).
inline std::int64_t peakAdded(const std::function<void()>& work) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -1;
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        ::close(pipeFds[0]);
        std::int64_t result = -1;
        // Writing 5 resets the peak resident size to the present one.
        if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
            const bool reset = std::fputs("5", f) >= 0;
            std::fclose(f);
            const std::int64_t before = residentKiB("VmRSS:");
            if (reset && before >= 0) {
                try {
                    work();
                } catch (...) {
                }
                const std::int64_t peak = residentKiB("VmHWM:");
                if (peak >= 0) result = (peak - before) * 1024;
            }
        }
        [[maybe_unused]] auto written = ::write(pipeFds[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::int64_t result = -1;
    if (::read(pipeFds[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) result = -1;
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status)) return -1;
    return result;
}

}  // namespace quillmar::testing
