/*
 * Each watch shares one entry with its source, listed by watch() and erased by the watch's
 * destructor; sleep() runs the callbacks still listed.
 */
#include "platform/power/fake/FakeSleep.h"

#include <algorithm>

namespace quillmar::platform {

class FakeSleepWatch final : public SleepWatch {
public:
    FakeSleepWatch(FakeSleepSource& source, std::shared_ptr<FakeSleepSource::Entry> entry)
        : source_(source), entry_(std::move(entry)) {}
    ~FakeSleepWatch() override {
        std::lock_guard guard(source_.lock_);
        std::erase(source_.entries_, entry_);
    }

private:
    // Not owned: the source must outlive its watches, whose destructors lock it.
    FakeSleepSource& source_;
    std::shared_ptr<FakeSleepSource::Entry> entry_;
};

std::unique_ptr<SleepWatch> FakeSleepSource::watch(std::function<void()> onSleep) {
    auto entry = std::make_shared<Entry>(Entry{std::move(onSleep)});
    std::lock_guard guard(lock_);
    entries_.push_back(entry);
    return std::make_unique<FakeSleepWatch>(*this, entry);
}

void FakeSleepSource::sleep() {
    // Under the lock, so that a watch being dropped waits for a callback under way.
    std::lock_guard guard(lock_);
    // The mutex is not recursive, so a callback must not call watch() or watching() on this
    // source, nor drop one of its watches.
    for (const auto& entry : entries_)
        if (entry->onSleep) entry->onSleep();
}

int FakeSleepSource::watching() const {
    std::lock_guard guard(lock_);
    return int(entries_.size());
}

}  // namespace quillmar::platform
