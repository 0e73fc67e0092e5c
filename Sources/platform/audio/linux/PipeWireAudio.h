#pragma once

#include <chrono>

#include "platform/audio/Audio.h"

namespace quillmar::platform {

// The audio layer over PipeWire. Every graph read opens its own short connection, so nothing here holds
// server state between calls.
class PipeWireAudio final : public AudioSystem {
public:
    // `limit` bounds every graph read; a server that does not answer within it counts as absent.
    explicit PipeWireAudio(std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

    bool available() override;
    AudioGraph graph() override;
    std::unique_ptr<OutputStream> output(StreamRequest request, AudioCallback render) override;
    std::unique_ptr<InputStream> input(InputRequest request, AudioCallback capture,
                                       std::function<void()> changed) override;  // PipeWireInput.cpp
    std::unique_ptr<AppCaptureStream> appCapture(std::string name, std::function<void(CapturedBlock&&)> deliver,
                                                 std::function<void()> broken) override;  // PipeWireAppCapture.cpp
    std::unique_ptr<VirtualDevice> createVirtualBus() override;                         // PipeWireDevices.cpp
    std::unique_ptr<RouteStreams> playbackRoute() override;                             // PipeWireRoute.cpp
    void setStreamTarget(std::uint32_t subject, const std::string& value) override;     // PipeWireRoute.cpp
    std::unique_ptr<GraphWatch> watchGraph(std::function<void()> changed) override;     // PipeWireWatch.cpp

private:
    std::chrono::milliseconds limit_;
};

}  // namespace quillmar::platform
