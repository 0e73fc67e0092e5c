#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quillmar::engine {

class Channel3;

// Fills the channels of an offline render block by block on several threads. Channels share nothing
// while they fill (the mix that reads them runs afterwards, on the render's own thread and in track
// order), so the result is the same, sample for sample, as filling them one after another. The workers
// flush denormals as the render's thread does.
class ChannelCrew {
public:
    // `threads` counts the calling thread; 0 takes the machine's cores. Never more threads than channels.
    ChannelCrew(const std::vector<std::unique_ptr<Channel3>>& channels, unsigned threads = 0);
    ~ChannelCrew();
    ChannelCrew(const ChannelCrew&) = delete;
    ChannelCrew& operator=(const ChannelCrew&) = delete;

    // Fills every channel with the next n frames and returns once all are done. When channels fail, the
    // error of the first of them in channel order passes on, as it would one after another.
    void fill(std::size_t n);

    unsigned threads() const noexcept { return unsigned(workers_.size()) + 1; }

private:
    void work();
    void take();

    const std::vector<std::unique_ptr<Channel3>>& channels_;
    std::vector<std::exception_ptr> errors_;
    std::vector<std::jthread> workers_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    std::size_t n_ = 0;
    std::size_t next_ = 0;      // the next channel to hand out, under the lock
    std::size_t done_ = 0;      // channels filled in this block
    std::uint64_t round_ = 0;   // counts blocks, so a worker knows a new one from the one it finished
    bool quit_ = false;
};

}  // namespace quillmar::engine
