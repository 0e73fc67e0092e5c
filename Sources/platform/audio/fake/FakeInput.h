#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/audio/InputStream.h"
#include "platform/audio/fake/FakeAudio.h"

namespace quillmar::platform {

class FakeCaptureAudio;

// A capture stream that never talks to a server: tests hand it blocks with `deliver` and break it by hand.
class FakeInputStream final : public InputStream {
public:
    ~FakeInputStream() override;

    void setTarget(std::string nodeName) override { target_ = std::move(nodeName); }
    const std::string& target() const override { return target_; }
    bool start(std::chrono::milliseconds wait) override;
    void stop() override { running_ = false; }
    bool running() const override { return running_; }
    std::optional<InputFormat> format() const override;
    int formatChanges() const override { return changes_; }
    std::optional<std::uint32_t> node() const override;
    std::optional<std::uint32_t> reachedNode(std::chrono::milliseconds wait) override;
    const InputRequest& request() const override { return request_; }

    // Calls the callback as the server would, one plane per entry, `frames` the shortest plane. Nothing
    // while the stream does not run.
    void deliver(const std::vector<std::vector<float>>& planes);
    // Calls the callback with the block as given, running or not.
    void deliverRaw(AudioBlock& block);
    // The server renegotiates: a different format counts as a change and sends the notice.
    void changeFormat(InputFormat format);
    // The server drops the stream: it stops running and sends the notice.
    void drop();
    // Where the stream's link comes from, overriding what the fake graph says.
    void setReached(std::optional<std::uint32_t> node) { reached_ = node; overrideReached_ = true; }
    int starts() const { return starts_; }

private:
    friend class FakeCaptureAudio;
    FakeInputStream(FakeCaptureAudio& owner, InputRequest request, AudioCallback capture, InputNotice changed,
                    std::uint32_t node);

    FakeCaptureAudio* owner_;
    InputRequest request_;
    AudioCallback capture_;
    InputNotice changed_;
    std::string target_;
    std::uint32_t node_;
    std::atomic<bool> running_{false};
    int starts_ = 0;
    int changes_ = 0;
    std::optional<InputFormat> format_;
    bool overrideReached_ = false;
    std::optional<std::uint32_t> reached_;
};

// The fake output layer (`outputs`) with capture beside it. A capture stream starts when the layer is
// available and its target (or the default source) names a node of the graph; it takes that node's rate
// (48,000 Hz when it states none) and channel count, unless `setInputFormat` fixed one.
class FakeCaptureAudio final : public AudioSystem {
public:
    FakeCaptureAudio() = default;
    explicit FakeCaptureAudio(AudioGraph graph) : outputs(std::move(graph)) {}
    ~FakeCaptureAudio() override;

    FakeAudio outputs;

    void setInputFormat(std::optional<InputFormat> format);
    // Makes `start` of new and stopped capture streams fail.
    void setInputRefused(bool refused);
    // The live capture streams, oldest first. Valid while each stream lives.
    std::vector<FakeInputStream*> inputs() const;
    // Hands `planes` to the oldest live stream, which cannot be destroyed meanwhile (a real stream's
    // destruction waits for its callback too); for tests whose streams end on another thread. False when
    // none lives.
    bool deliverToOldest(const std::vector<std::vector<float>>& planes);

    bool available() override { return outputs.available(); }
    AudioGraph graph() override { return outputs.graph(); }
    std::unique_ptr<OutputStream> output(StreamRequest request, AudioCallback render) override {
        return outputs.output(std::move(request), std::move(render));
    }
    std::unique_ptr<InputStream> input(InputRequest request, AudioCallback capture, InputNotice changed) override;
    // Captures of other programs, the virtual bus and playback routes come from `outputs`.
    std::unique_ptr<AppCaptureStream> appCapture(std::string name, CaptureDelivery deliver,
                                                 std::function<void()> broken) override {
        return outputs.appCapture(std::move(name), std::move(deliver), std::move(broken));
    }
    std::unique_ptr<VirtualDevice> createVirtualBus() override { return outputs.createVirtualBus(); }
    std::unique_ptr<RouteStreams> playbackRoute() override { return outputs.playbackRoute(); }
    void setStreamTarget(std::uint32_t subject, const std::string& value) override {
        outputs.setStreamTarget(subject, value);
    }
    std::unique_ptr<GraphWatch> watchGraph(std::function<void()> changed) override {
        return outputs.watchGraph(std::move(changed));
    }

private:
    friend class FakeInputStream;
    void forget(FakeInputStream* stream);

    mutable std::mutex lock_;
    std::optional<InputFormat> format_;
    bool refused_ = false;
    std::uint32_t nextNode_ = 20'000;
    std::vector<FakeInputStream*> streams_;
};

}  // namespace quillmar::platform
