#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>

#include "core/SerialQueue.h"

using quillmar::SerialQueue;

TEST(SerialQueue, KeepsTheWholeLabelAndNamesItsThreadWithinTheSystemLimit) {
    SerialQueue queue("studio.quillmar.vault");
    EXPECT_EQ(queue.label(), "studio.quillmar.vault");
    std::string name = queue.sync([] {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        return std::string(buffer);
    });
    EXPECT_EQ(name, "studio.quillmar");

    // A multi-byte character at the cut is left out whole.
    SerialQueue chinese("队列队列队列x");  // 3 bytes a character
    std::string cut = chinese.sync([] {
        char buffer[32] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        return std::string(buffer);
    });
    EXPECT_EQ(cut, "队列队列队");
}

TEST(SerialQueue, RunsTasksOneAtATimeInOrderOnOneThread) {
    std::vector<int> order;
    std::set<std::thread::id> threads;
    std::atomic<int> running{0};
    bool overlapped = false;
    {
        SerialQueue queue("test.order");
        std::vector<std::thread> submitters;
        // Each submitter's tasks stay in its own order; all run on the queue's one thread, never at once.
        for (int s = 0; s < 4; ++s) {
            submitters.emplace_back([&, s] {
                for (int i = 0; i < 50; ++i) {
                    queue.async([&, s, i] {
                        if (running.fetch_add(1) != 0) overlapped = true;
                        order.push_back(s * 1000 + i);
                        threads.insert(std::this_thread::get_id());
                        std::this_thread::yield();
                        running.fetch_sub(1);
                    });
                }
            });
        }
        for (auto& t : submitters) t.join();
        queue.sync([] {});
        EXPECT_FALSE(queue.current());
    }
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(threads.size(), 1u);
    ASSERT_EQ(order.size(), 200u);
    int last[4] = {-1, -1, -1, -1};
    for (int v : order) {
        int s = v / 1000, i = v % 1000;
        EXPECT_GT(i, last[s]);
        last[s] = i;
    }
}

TEST(SerialQueue, SyncReturnsResultsAndRethrowsAndAsyncFailuresDoNotStopTheQueue) {
    SerialQueue queue("test.sync");
    queue.async([] { throw std::runtime_error("lost"); });
    EXPECT_EQ(queue.sync([] { return 41 + 1; }), 42);
    EXPECT_THROW(queue.sync([]() -> int { throw std::runtime_error("boom"); }), std::runtime_error);
    // From the queue's own thread sync runs at once instead of waiting for itself.
    int inner = queue.sync([&] { return queue.sync([&] { return queue.current() ? 7 : 0; }); });
    EXPECT_EQ(inner, 7);
}

TEST(SerialQueue, DestructionRunsWhatIsStillQueued) {
    auto count = std::make_shared<std::atomic<int>>(0);
    {
        SerialQueue queue("test.drain");
        queue.async([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        for (int i = 0; i < 10; ++i) queue.async([count] { count->fetch_add(1); });
    }
    EXPECT_EQ(count->load(), 10);
}

TEST(SerialQueue, ATaskMayDropTheLastReferenceToItsQueue) {
    // The owner of a queue can go away inside one of its tasks; the queue must neither wait for itself
    // nor leave the tasks queued after that one unrun.
    auto queue = std::make_shared<SerialQueue>("studio.quillmar.self");
    std::promise<void> later;
    auto done = later.get_future();
    // The first task waits until the second is queued: otherwise it could free the queue before the
    // second call reaches it.
    std::promise<void> queued;
    auto bothQueued = queued.get_future();
    SerialQueue* raw = queue.get();
    raw->async([owner = std::move(queue), &bothQueued]() mutable {
        bothQueued.wait();
        owner.reset();
    });
    raw->async([&later] { later.set_value(); });
    queued.set_value();
    EXPECT_EQ(done.wait_for(std::chrono::seconds(5)), std::future_status::ready);
}
