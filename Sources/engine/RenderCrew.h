#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>
#include <vector>

namespace quillmar::engine {

// The threads of one offline render. For each block the render hands out independent jobs (filling a
// track, running a return) and mixes their results afterwards on its own thread in a fixed order, so what
// it produces is the same, sample for sample, however many threads took part. Workers flush denormals as
// the render's thread does. Between blocks workers look for the next round for a moment, then sleep on
// a futex, without a lock to fight over.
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

    // The cores the calling thread may run on (its CPU set, as `taskset` or a container limits it), at
    // least 1: the machine's count would start threads that only take turns on the same cores.
    static unsigned cores() noexcept;

private:
    void work(std::stop_token stop);
    void take();

    std::vector<std::exception_ptr> errors_;
    const std::function<void(std::size_t)>* job_ = nullptr;  // set before `round_` moves on
    std::size_t count_ = 0;
    std::atomic<std::size_t> next_{0};
    std::atomic<std::size_t> idle_{0};  // workers through with the round
    std::atomic<std::uint64_t> round_{0};
    std::vector<std::jthread> workers_;
};

}  // namespace quillmar::engine
