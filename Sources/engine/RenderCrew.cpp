#include "engine/RenderCrew.h"

#include <sched.h>

#include <algorithm>

#include "core/Denormals.h"

namespace quillmar::engine {

namespace {
thread_local RenderCrew* running = nullptr;  // the crew whose job this thread runs

// Marks the calling thread as running `crew`'s jobs for the life of the mark.
class Running {
public:
    explicit Running(RenderCrew* crew) noexcept : saved_(running) { running = crew; }
    ~Running() { running = saved_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    RenderCrew* saved_;
};
}  // namespace

// A call of `share`: its jobs are claimed under the crew's batch lock, and the batch leaves the crew's
// list with its last claim, so no thread touches it once all its jobs are done.
struct RenderCrew::Batch {
    const Job* job = nullptr;
    std::uint32_t count = 0;
    std::uint32_t next = 0;  // under the lock
    std::atomic<std::uint32_t> done{0};
    std::vector<std::exception_ptr> errors;
};

RenderCrew* RenderCrew::current() noexcept { return running; }

unsigned RenderCrew::cores() noexcept {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

RenderCrew::RenderCrew(std::size_t widest, unsigned threads) {
    if (threads == 0) threads = cores();
    const std::size_t count = std::min<std::size_t>(threads, widest);
    for (std::size_t i = 1; i < count; ++i) workers_.emplace_back([this](std::stop_token stop) { work(stop); });
}

RenderCrew::~RenderCrew() {
    for (auto& worker : workers_) worker.request_stop();
    bell_.fetch_add(1, std::memory_order_release);
    bell_.notify_all();
    workers_.clear();
}

void RenderCrew::run(std::size_t count, const std::function<void(std::size_t)>& job) {
    if (count == 0) return;
    const Running mark(this);
    if (workers_.empty() || count == 1) {
        for (std::size_t i = 0; i < count; ++i) job(i);
        return;
    }
    if (errors_.size() < count) errors_.resize(count);
    const std::uint32_t round = ++rounds_;
    const auto n = static_cast<std::uint32_t>(count);
    jobs_[round % 2].store(&job, std::memory_order_relaxed);
    counts_[round % 2].store(n, std::memory_order_relaxed);
    done_.store(0, std::memory_order_relaxed);
    ticket_.store(std::uint64_t{round} << 32, std::memory_order_release);  // publishes the three above
    round_.store(round, std::memory_order_release);
    bell_.fetch_add(1, std::memory_order_release);
    bell_.notify_all();
    take(round);
    for (std::uint32_t seen = done_.load(std::memory_order_acquire); seen < n;
         seen = done_.load(std::memory_order_acquire))
        if (!help()) done_.wait(seen, std::memory_order_acquire);
    for (std::size_t i = 0; i < count; ++i) {
        if (!errors_[i]) continue;
        const std::exception_ptr first = errors_[i];
        std::fill(errors_.begin(), errors_.end(), nullptr);
        std::rethrow_exception(first);
    }
}

void RenderCrew::take(std::uint32_t round) {
    std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
        if (static_cast<std::uint32_t>(ticket >> 32) != round) return;
        const auto i = static_cast<std::uint32_t>(ticket);
        // Read before the claim: should the round end meanwhile, the claim below fails.
        const std::uint32_t count = counts_[round % 2].load(std::memory_order_relaxed);
        if (i >= count) return;
        if (!ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acq_rel,
                                           std::memory_order_acquire))
            continue;
        // Job i of this round is ours: the round, and with it its job, lasts until we are done with it.
        const Job& job = *jobs_[round % 2].load(std::memory_order_relaxed);
        try {
            job(i);
        } catch (...) {
            errors_[i] = std::current_exception();
        }
        if (done_.fetch_add(1, std::memory_order_acq_rel) + 1 == count) done_.notify_one();
        ticket = ticket_.load(std::memory_order_acquire);
    }
}

void RenderCrew::share(std::size_t count, const std::function<void(std::size_t)>& job) {
    if (count == 0) return;
    if (workers_.empty() || count == 1) {
        for (std::size_t i = 0; i < count; ++i) job(i);
        return;
    }
    Batch batch;
    batch.job = &job;
    batch.count = static_cast<std::uint32_t>(count);
    batch.errors.resize(count);
    {
        const std::lock_guard hold(batchLock_);
        batches_.push_back(&batch);
        open_.fetch_add(1, std::memory_order_relaxed);
    }
    bell_.fetch_add(1, std::memory_order_release);
    bell_.notify_all();
    for (;;) {
        const std::uint32_t rung = shared_.load(std::memory_order_acquire);
        if (batch.done.load(std::memory_order_acquire) == batch.count) break;
        if (!help()) shared_.wait(rung, std::memory_order_acquire);
    }
    for (const std::exception_ptr& error : batch.errors)
        if (error) std::rethrow_exception(error);
}

bool RenderCrew::help() {
    // Read without the lock, so that a round without batches costs none: a batch is counted before
    // the bell rings for it, and whoever misses it here finds the bell rung.
    if (open_.load(std::memory_order_acquire) == 0) return false;
    Batch* batch = nullptr;
    std::uint32_t i = 0;
    {
        const std::lock_guard hold(batchLock_);
        if (batches_.empty()) return false;
        batch = batches_.front();
        i = batch->next++;
        if (batch->next == batch->count) {
            batches_.erase(batches_.begin());
            open_.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    const std::uint32_t count = batch->count;
    try {
        (*batch->job)(i);
    } catch (...) {
        batch->errors[i] = std::current_exception();
    }
    // The batch may be gone once its last job is counted: only the crew's own bell is touched after.
    if (batch->done.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
        shared_.fetch_add(1, std::memory_order_release);
        shared_.notify_all();
    }
    return true;
}

void RenderCrew::work(std::stop_token stop) {
    const DenormalGuard flush;
    const Running mark(this);
    std::uint32_t seen = 0;
    for (;;) {
        const std::uint32_t rung = bell_.load(std::memory_order_acquire);
        if (stop.stop_requested()) return;
        const std::uint32_t round = round_.load(std::memory_order_acquire);
        if (round != seen) {
            seen = round;
            take(round);
            continue;
        }
        if (!help()) bell_.wait(rung, std::memory_order_acquire);
    }
}

}  // namespace quillmar::engine
