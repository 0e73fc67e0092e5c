/*
 * Keeps one process-wide source behind a lock, made on the first request unless one is already
 * installed.
 */
#include "platform/power/Sleep.h"

#include <mutex>

namespace quillmar::platform {

std::shared_ptr<SleepSource> makeLogindSleepSource();  // linux/LogindSleep.cpp

namespace {

std::mutex instanceLock;
std::shared_ptr<SleepSource>& instance() {
    static std::shared_ptr<SleepSource> source;
    return source;
}

}  // namespace

SleepSource& sleepSource() {
    std::lock_guard guard(instanceLock);
    auto& source = instance();
    if (!source) source = makeLogindSleepSource();
    // The reference outlives the lock but owns nothing, so whoever replaces the source must keep
    // the returned pointer while callers still use it.
    return *source;
}

std::shared_ptr<SleepSource> installSleepSource(std::shared_ptr<SleepSource> replacement) {
    std::lock_guard guard(instanceLock);
    auto previous = std::move(instance());
    instance() = std::move(replacement);
    return previous;
}

}  // namespace quillmar::platform
