#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quillmar::engine {

// The threads of one offline render. For each block the render hands out independent jobs (filling a
// track, running a return, mixing in a fixed order), so what it produces is the same, sample for sample,
// however many threads took part. Workers flush denormals as the render's thread does. A round is over
// when its jobs are: a worker that slept through it or came late takes nothing of it, so no round waits
// for a thread to wake. Between rounds workers sleep on a futex, without a lock to fight over: spinning
// for the next round measured no faster, and slower on cores other programs share.
class RenderCrew {
public:
    // `threads` counts the calling thread; 0 takes the cores this process may run on; never more than
    // `widest`, the most jobs a block will have.
    explicit RenderCrew(std::size_t widest, unsigned threads = 0);
    ~RenderCrew();
    RenderCrew(const RenderCrew&) = delete;
    RenderCrew& operator=(const RenderCrew&) = delete;

    // Runs job(0) … job(count − 1), the calling thread taking part, and returns once all are done. When
    // jobs fail, the error of the lowest-numbered one passes on, as it would one after another.
    void run(std::size_t count, const std::function<void(std::size_t)>& job);

    unsigned threads() const noexcept { return unsigned(workers_.size()) + 1; }

    // `run` from inside one of this crew's jobs: job(0) … job(count − 1), the calling thread taking part
    // and the crew's threads that have no job of the round left helping, so that work a job fans out
    // (a long file's encode) takes no threads beside the crew's. Returns once all are done; errors pass
    // on as in `run`. Jobs of several jobs' calls are shared out side by side.
    void share(std::size_t count, const std::function<void(std::size_t)>& job);
    // The crew whose job the calling thread is running, or none.
    static RenderCrew* current() noexcept;

    // The cores the calling thread may run on (its CPU set, as `taskset` or a container limits it), at
    // least 1: the machine's count would start threads that only take turns on the same cores.
    static unsigned cores() noexcept;

private:
    struct Batch;
    void work(std::stop_token stop);
    // Runs one job of a shared batch, when one is left to take.
    bool help();
    // Runs jobs of round `round` until none is left to hand out or the round is over.
    void take(std::uint32_t round);

    using Job = std::function<void(std::size_t)>;
    std::vector<std::exception_ptr> errors_;
    // The round's number (high half) and its next job (low half): a job is claimed for one round only,
    // so a thread that lags behind cannot take one of a later round.
    alignas(64) std::atomic<std::uint64_t> ticket_{0};
    // Each round's job and count, by round number modulo 2: the next round's are set while a late thread
    // may still read this one's, and a claim with what it read holds only while the round is on.
    std::array<std::atomic<const Job*>, 2> jobs_{};
    std::array<std::atomic<std::uint32_t>, 2> counts_{};
    alignas(64) std::atomic<std::uint32_t> done_{0};   // jobs of the round finished
    alignas(64) std::atomic<std::uint32_t> round_{0};  // the round on
    std::uint32_t rounds_ = 0;                          // the caller's count of rounds
    // Rung at each new round and each new batch: what sleeping workers wait on.
    alignas(64) std::atomic<std::uint32_t> bell_{0};
    alignas(64) std::atomic<std::uint32_t> shared_{0};  // rung as each batch's last job is done
    std::mutex batchLock_;
    std::vector<Batch*> batches_;  // shared batches with jobs left to take, oldest first
    std::atomic<std::uint32_t> open_{0};  // their count
    std::vector<std::jthread> workers_;
};

}  // namespace quillmar::engine
