/*
 * Lets a test decide when renders end, what players report and when time passes. A render parks
 * its thread on a slot that the test fills from another thread, with one lock and one condition
 * covering all slots. Player requests are recorded without a lock, and only the destruction gate
 * is shared between threads. The clock uses no threads and runs its tasks inside the caller's
 * `advance`.
 */
#include "desk/fake/FakeDeskServices3.h"

#include <chrono>

#include "core/Failure.h"

namespace quillmar::desk::testing {

namespace {
// Bounds the test's waits, so a render or destruction that never comes gives false, not a hang.
constexpr auto patience = std::chrono::seconds(30);
}

engine::Bounce3 FakeRenderer3::bounce(const document::Opus& opus, std::optional<Uuid> solo, double tail,
                                      const std::function<void(double)>& progress, std::stop_token stop) {
    auto slot = std::make_shared<Slot>();
    slot->call = Call{opus, solo, tail, progress};
    std::unique_lock guard(lock_);
    slots_.push_back(slot);
    changed_.notify_all();
    // The slot is already recorded, so immediate renders count in `calls()` and `waitForCalls`
    // too.
    if (immediate_) {
        slot->ended = true;
        changed_.notify_all();
        return *immediate_;
    }
    // The wait gives up the lock, which lets `finish` and `fail` in. It ends on a result, a
    // failure or a stop request.
    changed_.wait(guard, stop, [&] { return slot->result || slot->failure; });
    slot->ended = true;
    changed_.notify_all();
    // A result that is already there wins over a stop requested at the same moment; cancellation
    // is thrown only when the slot holds neither outcome.
    if (slot->result) return *slot->result;
    if (slot->failure) throw Failure(*slot->failure);
    throw Failure::cancelled();
}

void FakeRenderer3::setImmediate(std::optional<engine::Bounce3> result) {
    std::lock_guard guard(lock_);
    immediate_ = std::move(result);
}

bool FakeRenderer3::waitForCalls(std::size_t count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, patience, [&] { return slots_.size() >= count; });
}

bool FakeRenderer3::waitForEnd(std::size_t i) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, patience, [&] { return i < slots_.size() && slots_[i]->ended; });
}

std::size_t FakeRenderer3::calls() const {
    std::lock_guard guard(lock_);
    return slots_.size();
}

FakeRenderer3::Call FakeRenderer3::call(std::size_t i) const {
    std::lock_guard guard(lock_);
    return slots_.at(i)->call;
}

void FakeRenderer3::progress(std::size_t i, double fraction) {
    std::function<void(double)> report;
    {
        std::lock_guard guard(lock_);
        report = slots_.at(i)->call.progress;
    }
    // Called with the lock released, so the callback may itself use this renderer without
    // deadlocking.
    if (report) report(fraction);
}

void FakeRenderer3::finish(std::size_t i, engine::Bounce3 result) {
    std::lock_guard guard(lock_);
    slots_.at(i)->result = std::move(result);
    changed_.notify_all();
}

void FakeRenderer3::fail(std::size_t i, std::string message) {
    std::lock_guard guard(lock_);
    slots_.at(i)->failure = std::move(message);
    changed_.notify_all();
}

class FakePlayer3 final : public DeskPlayer3 {
public:
    FakePlayer3(std::shared_ptr<FakePlayers3> owner, std::size_t number) : owner_(std::move(owner)), number_(number) {}

    void play(Bytes wav, double from, document::BeatClock3 clock, std::string device, std::optional<BarLoop3> loop,
              Callback callback) override {
        owner_->plays_.push_back(FakePlayers3::Play{number_, std::move(wav), from, std::move(clock), std::move(device),
                                                    loop, std::move(callback)});
    }
    // Runs before `owner_` is let go, so the shared record outlives the wait in `destroying`.
    ~FakePlayer3() override { owner_->destroying(); }

    void stop() override { ++owner_->stops_.at(number_); }

private:
    std::shared_ptr<FakePlayers3> owner_;
    std::size_t number_;
};

DeskServices3::PlayerMaker FakePlayers3::maker() {
    // The maker holds a shared pointer to the record, so it may outlive the test's own. Each
    // player's number is the index of its stop counter, 0 for the first.
    return [self = shared_from_this()]() -> std::unique_ptr<DeskPlayer3> {
        self->stops_.push_back(0);
        return std::make_unique<FakePlayer3>(self, self->stops_.size() - 1);
    };
}

void FakePlayers3::report(double beat) {
    if (plays_.empty()) return;
    // A copy, because the callback may start another play, and growing `plays_` could destroy the
    // function while it runs.
    DeskPlayer3::Callback callback = plays_.back().callback;
    if (callback) callback(beat, std::nullopt);
}

void FakePlayers3::end(std::optional<std::string> failure) {
    if (plays_.empty()) return;
    DeskPlayer3::Callback callback = plays_.back().callback;
    if (callback) callback(std::nullopt, std::move(failure));
}

void FakePlayers3::holdDestruction() {
    std::lock_guard guard(gateLock_);
    held_ = true;
    released_ = false;
}

void FakePlayers3::release() {
    std::lock_guard guard(gateLock_);
    released_ = true;
    gate_.notify_all();
}

void FakePlayers3::destroying() {
    std::unique_lock guard(gateLock_);
    // Once released, later players pass without waiting. A timeout is counted and destruction
    // still goes ahead, so a missing release cannot block for good.
    if (held_ && !gate_.wait_for(guard, std::chrono::seconds(2), [this] { return released_; }))
        ++destroyedBeforeRelease_;
    ++destroyed_;
    gate_.notify_all();
}

bool FakePlayers3::waitForDestroyed(std::size_t count) {
    std::unique_lock guard(gateLock_);
    return gate_.wait_for(guard, patience, [&] { return destroyed_ >= count; });
}

std::size_t FakePlayers3::destroyedBeforeRelease() const {
    std::lock_guard guard(gateLock_);
    return destroyedBeforeRelease_;
}

void FakeClock3::after(double seconds, std::function<void()> task) {
    // A negative delay counts as zero. Tasks due at the same time keep the order they were added
    // in.
    tasks_.emplace(now_ + std::max(0.0, seconds), std::move(task));
}

void FakeClock3::advance(double seconds) {
    const double until = now_ + seconds;
    // The first task is looked up afresh each round, so one added by a running task still runs if
    // it is due. From 1000, `advance(5)` runs a task due at 1002, then one it sets 2 seconds later
    // at 1004, and ends at 1005.
    while (!tasks_.empty() && tasks_.begin()->first <= until) {
        auto first = tasks_.begin();
        now_ = std::max(now_, first->first);
        std::function<void()> task = std::move(first->second);
        // Removed before it runs, so the task can change the queue freely and `waiting()` no
        // longer counts it.
        tasks_.erase(first);
        task();
    }
    now_ = until;
}

}  // namespace quillmar::desk::testing
