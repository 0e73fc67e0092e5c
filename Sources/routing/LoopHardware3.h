#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/Audio.h"
#include "platform/audio/InputStream.h"
#include "routing/LoopFault3.h"
#include "routing/LoopInputStream3.h"
#include "routing/LoopPatch3.h"

namespace quillmar::routing {

class LoopMixer3;

// The audio devices of one routing run: a capture stream per interface with channels cabled in the
// patch, feeding the mixer through a `LoopInputStream3`, and, when a bus is monitored, a playback stream
// of the monitor mix on the patch's monitor output. Every device failure of the run ends in one message
// through the run's `LoopFault3`. Driven from one thread at a time, never from a stream's own thread.
class LoopHardware3 {
public:
    using Failed = std::function<void(const std::string& message)>;

    // How long `start` waits for each stream to run and link.
    static constexpr std::chrono::milliseconds startWait{2000};
    // How often the monitor stream is checked for having lost its device.
    static constexpr std::chrono::milliseconds watchPeriod{100};

    // Over the process's audio layer (`platform::audioSystem()`).
    LoopHardware3() = default;
    ~LoopHardware3();
    LoopHardware3(const LoopHardware3&) = delete;
    LoopHardware3& operator=(const LoopHardware3&) = delete;

    // Stops what ran before, then starts the streams the graph needs. Throws `OpusError` (the interface
    // message, the devices' resolve messages), `Failure` from the audio layer, or `Failure::invalid()`
    // when a stream cannot be set up; nothing runs after a throw.
    void start(const LoopGraph3& graph, std::shared_ptr<LoopMixer3> mixer, Failed failed);
    // Stops the streams, delivers what they still hold to the mixer and releases everything.
    void stop();

    bool started() const noexcept { return !inputs_.empty() || monitor_ != nullptr; }
    std::size_t inputCount() const noexcept { return inputs_.size(); }
    const LoopInputStream3& inputStream(std::size_t i) const { return *inputs_.at(i).stream; }
    bool monitoring() const noexcept { return monitor_ != nullptr; }
    // The current run's fault; null when idle.
    std::shared_ptr<LoopFault3> fault() const noexcept { return fault_; }

    static std::string unavailableText();

private:
    struct Binding;

    void startInput(const std::string& device, const std::vector<LoopSource3>& sources,
                    const std::shared_ptr<LoopMixer3>& mixer);
    void startMonitor(const std::string& device, const std::shared_ptr<LoopMixer3>& mixer);
    void watch();

    std::shared_ptr<LoopFault3> fault_;
    struct Input {
        std::shared_ptr<Binding> binding;
        std::unique_ptr<LoopInputStream3> stream;
        // Declared last so it goes first: no callback can reach the stream it feeds.
        std::unique_ptr<platform::InputStream> engine;
    };
    std::vector<Input> inputs_;
    std::unique_ptr<platform::OutputStream> monitor_;

    std::mutex watchLock_;
    std::condition_variable watchWake_;
    bool watching_ = false;
    std::thread watcher_;
};

}  // namespace quillmar::routing
