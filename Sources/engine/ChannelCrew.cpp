/*
 * Shares out the channels of one block among the calling thread and a pool of workers. `fill`
 * publishes the block under the lock and wakes the workers, then joins them in `take` and waits
 * until every channel is counted as done.
 */
#include "engine/ChannelCrew.h"

#include <algorithm>

#include "core/Denormals.h"
#include "engine/Channel3.h"

namespace quillmar::engine {

ChannelCrew::ChannelCrew(const std::vector<std::unique_ptr<Channel3>>& channels, unsigned threads)
    : channels_(channels), errors_(channels.size()) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t count = std::min<std::size_t>(threads, channels.size());
    // Counts from 1 because the caller fills channels too: 4 threads for 3 channels start 2
    // workers.
    for (std::size_t i = 1; i < count; ++i) workers_.emplace_back([this] { work(); });
}

ChannelCrew::~ChannelCrew() {
    {
        std::lock_guard guard(lock_);
        quit_ = true;
    }
    wake_.notify_all();
    // Joins the threads here, since `workers_` is declared before the lock and the conditions and
    // would otherwise outlive them.
    workers_.clear();
}

void ChannelCrew::fill(std::size_t n) {
    if (workers_.empty()) {
        for (const auto& channel : channels_) channel->fill(n);
        return;
    }
    {
        std::lock_guard guard(lock_);
        n_ = n;
        next_ = 0;
        done_ = 0;
        ++round_;
    }
    wake_.notify_all();
    take();
    std::unique_lock guard(lock_);
    finished_.wait(guard, [&] { return done_ == channels_.size(); });
    for (auto& error : errors_) {
        if (!error) continue;
        const std::exception_ptr first = error;
        std::fill(errors_.begin(), errors_.end(), nullptr);
        std::rethrow_exception(first);
    }
}

// Fills channels of the current block until none is left to hand out.
void ChannelCrew::take() {
    std::unique_lock guard(lock_);
    while (next_ < channels_.size()) {
        const std::size_t k = next_++;
        const std::size_t n = n_;
        guard.unlock();
        try {
            channels_[k]->fill(n);
        } catch (...) {
            // A failed channel still counts as done below, or `fill` would wait forever.
            errors_[k] = std::current_exception();
        }
        guard.lock();
        if (++done_ == channels_.size()) finished_.notify_one();
    }
}

void ChannelCrew::work() {
    const DenormalGuard flush;
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock guard(lock_);
            wake_.wait(guard, [&] { return quit_ || round_ != seen; });
            if (quit_) return;
            // A worker that wakes late finds no channel left in `take` and simply waits for the
            // next round.
            seen = round_;
        }
        take();
    }
}

}  // namespace quillmar::engine
