#pragma once

#include <functional>
#include <memory>

namespace quillmar::platform {

// Hears that the machine is about to sleep while it lives. Dropping it ends the watch; its callback
// never runs after the destructor returns.
class SleepWatch {
public:
    virtual ~SleepWatch() = default;
};

// Where sleep watches come from.
class SleepSource {
public:
    virtual ~SleepSource() = default;
    // `onSleep` runs on the main thread each time the machine prepares to sleep; nothing when the system
    // cannot say (no system bus, as in a container).
    virtual std::unique_ptr<SleepWatch> watch(std::function<void()> onSleep) = 0;
};

// The process-wide source: logind's PrepareForSleep on the system bus, unless one was installed.
SleepSource& sleepSource();
// Installs the source (tests install a fake) and returns the one it replaces; nothing goes back to logind.
std::shared_ptr<SleepSource> installSleepSource(std::shared_ptr<SleepSource> replacement);

}  // namespace quillmar::platform
