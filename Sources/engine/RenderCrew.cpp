#include "engine/RenderCrew.h"

#include <sched.h>

#include <algorithm>

#include "core/Denormals.h"

namespace quillmar::engine {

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
    round_.fetch_add(1);
    round_.notify_all();
    workers_.clear();
}

void RenderCrew::run(std::size_t count, const std::function<void(std::size_t)>& job) {
    if (count == 0) return;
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
    round_.notify_all();
    take(round);
    for (std::uint32_t seen = done_.load(std::memory_order_acquire); seen < n;
         seen = done_.load(std::memory_order_acquire))
        done_.wait(seen, std::memory_order_acquire);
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

void RenderCrew::work(std::stop_token stop) {
    const DenormalGuard flush;
    std::uint32_t seen = 0;
    for (;;) {
        round_.wait(seen, std::memory_order_acquire);
        seen = round_.load(std::memory_order_acquire);
        if (stop.stop_requested()) return;
        take(seen);
    }
}

}  // namespace quillmar::engine
