#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/power/Sleep.h"

namespace quillmar::platform {

// Sleep that a test announces with `sleep()`, which runs every live watch's callback on the calling thread.
class FakeSleepSource final : public SleepSource {
public:
    std::unique_ptr<SleepWatch> watch(std::function<void()> onSleep) override;
    void sleep();
    // How many watches live now.
    int watching() const;

private:
    struct Entry {
        std::function<void()> onSleep;
    };
    friend class FakeSleepWatch;
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace quillmar::platform
