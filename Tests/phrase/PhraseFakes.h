/*
 * Replaces time and sound so that phrase tests need neither real waiting nor an audio device. The
 * clock moves only through advance(), which runs the delayed work that falls due on the way. The
 * transport plays nothing: it writes each call into a Log shared with the test, and the test calls
 * the stored ready and finished callbacks itself to act as the player.
 */
#pragma once

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "devices/Keyboard3.h"
#include "phrase/PhrasePlayer3.h"

namespace quillmar::phrase::testing {

// A host clock that moves only when the test says so; delayed work runs in time order.
class ManualClock final : public devices::KeyboardClock3 {
public:
    static constexpr std::uint64_t origin = 50'000'000'000ull;

    std::uint64_t now() override { return now_; }
    void after(std::chrono::nanoseconds delay, QObject* context, std::function<void()> task) override {
        tasks_.push_back({now_ + static_cast<std::uint64_t>(delay.count()), next_++, context, std::move(task)});
    }
    void advance(std::chrono::nanoseconds by) {
        const std::uint64_t until = now_ + static_cast<std::uint64_t>(by.count());
        for (;;) {
            auto due = std::min_element(tasks_.begin(), tasks_.end(), [](const Task& a, const Task& b) {
                // Tasks due at the same time run in the order they were queued.
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (due == tasks_.end() || due->due > until) break;
            // The task leaves the queue before it runs, because it may call after() itself and a
            // growing vector would invalidate the iterator. Work it adds that is due by the target
            // time still runs in this same advance.
            Task task = std::move(*due);
            tasks_.erase(due);
            now_ = std::max(now_, task.due);
            // Work whose context object is gone, or was null from the start, is dropped unrun.
            if (task.context) task.run();
        }
        now_ = until;
    }
    std::size_t waiting() const { return tasks_.size(); }

private:
    struct Task {
        std::uint64_t due, order;
        QPointer<QObject> context;
        std::function<void()> run;
    };
    std::uint64_t now_ = origin;
    std::uint64_t next_ = 0;
    std::vector<Task> tasks_;
};

// A transport the test answers by hand.
class FakeTransport final : public PhraseTransport3 {
public:
    struct Log {
        int plays = 0, stops = 0;
        std::vector<PhraseRecording3::Monitor> monitored;
        bool live = false;
        std::string device;
        PhraseBuffer buffer;
        Ready ready;
        std::function<void()> finished;
    };
    explicit FakeTransport(std::shared_ptr<Log> log) : log_(std::move(log)) {}

    void play(PhraseBuffer buffer, std::string device, bool live, Ready ready, std::function<void()> finished) override {
        ++log_->plays;
        log_->buffer = std::move(buffer);
        log_->device = std::move(device);
        log_->live = live;
        log_->ready = std::move(ready);
        log_->finished = std::move(finished);
    }
    void monitor(const PhraseRecording3::Monitor& event) override { log_->monitored.push_back(event); }
    void stop() override { ++log_->stops; }

private:
    std::shared_ptr<Log> log_;
};

}  // namespace quillmar::phrase::testing
