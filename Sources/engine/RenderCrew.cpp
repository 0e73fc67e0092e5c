#include "engine/RenderCrew.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

#include "core/Denormals.h"

namespace quillmar::engine {

namespace {

// A round lasts a fraction of a millisecond and the next follows at once: a thread that has run out of
// jobs looks for the next round (or the end of this one) for this long before it sleeps, sparing the
// round a wake-up from the futex for every thread.
constexpr auto spinFor = std::chrono::microseconds(200);

inline void relax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Spins until `changed()` or the spin time is over; true when it changed.
template <class Changed>
bool spinUntil(const Changed& changed) noexcept {
    const auto until = std::chrono::steady_clock::now() + spinFor;
    for (;;) {
        for (int i = 0; i < 64; ++i) {
            if (changed()) return true;
            relax();
        }
        if (std::chrono::steady_clock::now() >= until) return false;
    }
}

}  // namespace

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
    job_ = &job;
    count_ = count;
    next_.store(0);
    idle_.store(0);
    round_.fetch_add(1);  // publishes the job and the count to the workers
    round_.notify_all();
    take();
    // Every worker, not only every job, must be done with the round: one still looking for a job could
    // otherwise take one of the next round with this round's job.
    const std::size_t workers = workers_.size();
    spinUntil([&] { return idle_.load(std::memory_order_acquire) >= workers; });
    for (std::size_t seen = idle_.load(); seen < workers; seen = idle_.load()) idle_.wait(seen);
    for (std::size_t i = 0; i < count; ++i) {
        if (!errors_[i]) continue;
        const std::exception_ptr first = errors_[i];
        std::fill(errors_.begin(), errors_.end(), nullptr);
        std::rethrow_exception(first);
    }
}

// Runs jobs of the current round until none is left to hand out.
void RenderCrew::take() {
    const std::size_t count = count_;
    for (std::size_t i = next_.fetch_add(1); i < count; i = next_.fetch_add(1)) {
        try {
            (*job_)(i);
        } catch (...) {
            errors_[i] = std::current_exception();
        }
    }
}

void RenderCrew::work(std::stop_token stop) {
    const DenormalGuard flush;
    std::uint64_t seen = 0;
    for (;;) {
        if (!spinUntil([&] { return round_.load(std::memory_order_acquire) != seen; })) round_.wait(seen);
        seen = round_.load();
        if (stop.stop_requested()) return;
        take();
        idle_.fetch_add(1);
        idle_.notify_one();
    }
}

}  // namespace quillmar::engine
