#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/audio/AppCapture.h"
#include "platform/audio/VirtualDevices.h"

namespace quillmar::platform {

class FakeAudio;

// A capture of other programs that never talks to a server: tests hand it blocks with `deliver` (on their
// own thread, as the server's delivery thread would) and break it with `breakStream`.
class FakeAppCaptureStream final : public AppCaptureStream {
public:
    ~FakeAppCaptureStream() override;

    void start(std::chrono::milliseconds wait) override;
    void follow(const std::vector<std::uint32_t>& nodes) override;
    void stop() override;
    std::optional<std::uint32_t> node() const override;

    const std::string& name() const { return name_; }
    bool running() const { return running_; }
    // Every node it was told to follow, each once, in the order first told.
    std::vector<std::uint32_t> followed() const;
    // Runs the delivery callback when the stream runs; false when it does not.
    bool deliver(CapturedBlock block);
    void breakStream();

private:
    friend class FakeAudio;
    FakeAppCaptureStream(FakeAudio& owner, std::string name, CaptureDelivery deliver, std::function<void()> broken,
                         std::uint32_t node);

    FakeAudio* owner_;
    std::string name_;
    CaptureDelivery deliver_;
    std::function<void()> broken_;
    std::uint32_t node_;
    std::atomic<bool> running_{false};
    mutable std::mutex lock_;  // held while delivering, so `stop` waits for a delivery under way
    std::vector<std::uint32_t> followed_;
};

// Blocks in the format the stream asks for: 48 kHz stereo float, interleaved, `frames` frames of
// (left, right), the first frame at `time`.
CapturedBlock interleavedBlock(const std::vector<float>& left, const std::vector<float>& right, std::int64_t time);

}  // namespace quillmar::platform
