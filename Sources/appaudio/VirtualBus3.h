#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>

namespace quillmar::platform {
class OutputStream;
struct AudioBlock;
}

namespace quillmar::appaudio {

// Publishes a 48 kHz stereo mix on the virtual bus node, which call and streaming programs take as a
// microphone, and watches that blocks keep flowing and the node stays. One owner drives it.
class VirtualBus3 {
public:
    // On the real-time thread: fill both channels of one block (1...16,384 frames); must not block.
    // `heard`: when the block's first frame will be heard by the programs that take the bus (the block's
    // time: host ns, 0 when the server cannot tell).
    using Render = std::function<void(std::span<float> left, std::span<float> right, std::int64_t heard)>;
    // On the health thread, at most once per start.
    using Failed = std::function<void(const std::string& message)>;

    VirtualBus3();
    ~VirtualBus3();
    VirtualBus3(const VirtualBus3&) = delete;
    VirtualBus3& operator=(const VirtualBus3&) = delete;

    // Replaces any running publication; returns when it plays into the node. Throws `OpusError` with the
    // start-failure message on every failure, leaving it stopped.
    void start(Render render, Failed failed);
    // Safe when stopped; after it returns `failed` is not called.
    void stop();
    bool running() const { return output_ != nullptr; }

    // The bus node's global id when it is there, ours (its model property) and not failed. Any thread.
    static std::optional<std::uint32_t> destination();

    // The health timer: the first tick this long after start, then every `period`.
    static constexpr std::chrono::milliseconds firstTick{2000}, period{1000};

    class Output;

private:
    std::unique_ptr<platform::OutputStream> stream_;
    std::shared_ptr<Output> output_;
};

// The render and health state of one publication.
class VirtualBus3::Output {
public:
    Output(std::uint32_t device, Render render, Failed failed);
    ~Output();
    // The block procedure: checks the block, renders, pulses. A refused block is silenced and sends no pulse.
    void block(platform::AudioBlock& block) noexcept;
    // Starts the health thread.
    void watch();
    // Cancels the watchdog and waits for a tick under way.
    void cancel();

private:
    void health(std::stop_token stop);

    std::uint32_t device_;
    Render render_;
    Failed failed_;
    std::string interrupted_;  // in the language of the start
    std::atomic<bool> active_{false};
    std::atomic<bool> cancelled_{false};
    std::mutex lock_;
    std::condition_variable_any wake_;
    std::jthread watchdog_;
};

}  // namespace quillmar::appaudio
