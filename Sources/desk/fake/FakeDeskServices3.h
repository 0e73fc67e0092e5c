#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "desk/DeskServices3.h"

// Stand-ins for the renderer, the player and the clock that a test completes and drives by hand.
namespace quillmar::desk::testing {

// Every render waits until the test finishes or fails it, or until its stop is requested (then it
// throws `Failure::cancelled()`), unless `immediate` holds a result to return at once.
class FakeRenderer3 final : public DeskRenderer3 {
public:
    struct Call {
        document::Opus opus;
        std::optional<Uuid> solo;
        double tail = 0;
        std::function<void(double)> progress;
    };

    engine::Bounce3 bounce(const document::Opus& opus, std::optional<Uuid> solo, double tail,
                           const std::function<void(double)>& progress, std::stop_token stop) override;

    // Returned at once by every later render, without waiting.
    void setImmediate(std::optional<engine::Bounce3> result);
    // A hundredth of a second of silence, for the renders whose sound does not matter.
    static engine::Bounce3 silence() {
        engine::Bounce3 mix;
        mix.left.assign(441, 0.0f);
        mix.right.assign(441, 0.0f);
        mix.lufs = -70;
        mix.peakDB = -70;
        return mix;
    }

    // Waits (up to 30 seconds) until `count` renders have begun; false when they did not.
    bool waitForCalls(std::size_t count);
    // Waits (up to 30 seconds) until render `i` has returned or thrown.
    bool waitForEnd(std::size_t i);
    std::size_t calls() const;
    Call call(std::size_t i) const;

    // Reports progress of render `i`, from the calling thread, as the renderer's own thread would.
    void progress(std::size_t i, double fraction);
    void finish(std::size_t i, engine::Bounce3 result);
    void fail(std::size_t i, std::string message);

private:
    struct Slot {
        Call call;
        std::optional<engine::Bounce3> result;
        std::optional<std::string> failure;
        bool ended = false;
    };
    mutable std::mutex lock_;
    std::condition_variable_any changed_;
    std::vector<std::shared_ptr<Slot>> slots_;
    std::optional<engine::Bounce3> immediate_;
};

// The players one desk makes, with every play request they got. Tests report positions and ends
// through the callback of a request, on the main thread.
class FakePlayers3 : public std::enable_shared_from_this<FakePlayers3> {
public:
    struct Play {
        std::size_t player = 0;  // which player got it, 0 first
        Bytes wav;
        double from = 0;
        document::BeatClock3 clock;
        std::string device;
        std::optional<BarLoop3> loop;
        DeskPlayer3::Callback callback;
    };

    static std::shared_ptr<FakePlayers3> create() { return std::shared_ptr<FakePlayers3>(new FakePlayers3()); }

    DeskServices3::PlayerMaker maker();

    std::size_t made() const noexcept { return stops_.size(); }
    // `stop()` calls player `i` got.
    int stops(std::size_t i) const { return stops_.at(i); }
    const std::vector<Play>& plays() const noexcept { return plays_; }

    // Through the last request's callback: a position, or the end with an optional failure.
    void report(double beat);
    void end(std::optional<std::string> failure = std::nullopt);

    // From now on a player being destroyed waits for `release()` (up to two seconds, on whatever thread
    // destroys it), as a real player does while its queue is still busy with the call that made it
    // silent.
    void holdDestruction();
    void release();
    // Waits (up to 30 seconds) until `count` players have been destroyed; false when they were not.
    bool waitForDestroyed(std::size_t count);
    // Players whose destruction gave up waiting for `release()`.
    std::size_t destroyedBeforeRelease() const;

private:
    FakePlayers3() = default;
    friend class FakePlayer3;
    // Called by each player's destructor, on any thread.
    void destroying();

    std::vector<Play> plays_;
    std::vector<int> stops_;
    // Destruction may happen off the main thread; the rest of this object is the main thread's.
    mutable std::mutex gateLock_;
    std::condition_variable gate_;
    bool held_ = false;
    bool released_ = false;
    std::size_t destroyed_ = 0;
    std::size_t destroyedBeforeRelease_ = 0;
};

// A clock that moves only when the test says so; due tasks run inside `advance`, in order of time.
class FakeClock3 final : public DeskClock3 {
public:
    double now() const override { return now_; }
    void after(double seconds, std::function<void()> task) override;

    void advance(double seconds);
    std::size_t waiting() const noexcept { return tasks_.size(); }

private:
    double now_ = 1000;
    std::multimap<double, std::function<void()>> tasks_;
};

// A service set of fakes, with the objects kept for the test.
struct FakeDeskServices3 {
    std::shared_ptr<FakeRenderer3> renderer = std::make_shared<FakeRenderer3>();
    std::shared_ptr<FakePlayers3> players = FakePlayers3::create();
    std::shared_ptr<FakeClock3> clock = std::make_shared<FakeClock3>();

    DeskServices3 services() const { return DeskServices3{renderer, players->maker(), clock, {}, {}}; }
};

}  // namespace quillmar::desk::testing
