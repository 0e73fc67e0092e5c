/*
 * Simulates capture: a stream takes its format from a node of the graph or from a fixed setting,
 * and tests push blocks into its callback. Availability and the graph come from the wrapped output
 * layer, while the refusal flag, the fixed format and the stream list sit under this layer's own
 * `lock_`. Format changes and drops reach the client through the `changed_` notice. Streams are
 * listed by raw pointer, so each removes itself when destroyed, and a dying layer clears their
 * `owner_`.
 */
#include "platform/audio/fake/FakeInput.h"

#include <algorithm>

#include "core/Failure.h"

namespace quillmar::platform {

FakeInputStream::FakeInputStream(FakeCaptureAudio& owner, InputRequest request, AudioCallback capture,
                                 InputNotice changed, std::uint32_t node)
    : owner_(&owner), request_(std::move(request)), capture_(std::move(capture)), changed_(std::move(changed)),
      node_(node) {}

FakeInputStream::~FakeInputStream() {
    if (owner_) owner_->forget(this);
}

// Unlike an output stream, this needs a device even with an empty target: without a default source
// it fails. Reading the graph here adds to the output layer's `graphReads`.
bool FakeInputStream::start(std::chrono::milliseconds) {
    ++starts_;
    if (running_) return true;
    if (!owner_ || !owner_->available()) return false;
    std::optional<InputFormat> fixed;
    {
        std::lock_guard guard(owner_->lock_);
        if (owner_->refused_) return false;
        fixed = owner_->format_;
    }
    auto graph = owner_->graph();
    const auto* device = graph.node(target_.empty() ? graph.defaultSource : target_);
    if (!device) return false;
    // A fixed format replaces only the format; the device must still have been found above.
    if (fixed) {
        format_ = fixed;
    } else {
        // Without a stated channel count the positions are counted: rate 0 with positions FL and
        // FR gives 48,000 Hz and 2 channels.
        int channels = device->channels ? *device->channels : int(device->positions.size());
        format_ = InputFormat{device->rate > 0 ? device->rate : 48000, channels, true};
    }
    running_ = true;
    return true;
}

std::optional<InputFormat> FakeInputStream::format() const {
    if (!running_) return std::nullopt;
    return format_;
}

std::optional<std::uint32_t> FakeInputStream::node() const {
    if (!running_) return std::nullopt;
    return node_;
}

std::optional<std::uint32_t> FakeInputStream::reachedNode(std::chrono::milliseconds) {
    if (!running_) return std::nullopt;
    if (overrideReached_) return reached_;
    if (!owner_) return std::nullopt;
    auto graph = owner_->graph();
    const auto* n = graph.node(target_.empty() ? graph.defaultSource : target_);
    if (!n) return std::nullopt;
    return n->id;
}

void FakeInputStream::deliver(const std::vector<std::vector<float>>& planes) {
    if (!running_) return;
    // The callback gets a copy, so it may write to the planes without changing the caller's data.
    std::vector<std::vector<float>> memory = planes;
    std::vector<AudioPlane> list(memory.size());
    // `SIZE_MAX` lets the first plane set the minimum: planes of 480 and 512 samples give 480
    // frames, though each plane still reports its full size. One empty plane makes it 0, and the
    // callback is not called.
    std::size_t frames = memory.empty() ? 0 : SIZE_MAX;
    for (std::size_t i = 0; i < memory.size(); ++i) {
        list[i] = {memory[i].data(), memory[i].size() * sizeof(float), memory[i].size() * sizeof(float)};
        frames = std::min(frames, memory[i].size());
    }
    if (frames == 0) return;
    AudioBlock block{std::uint32_t(frames), list.data(), list.size()};
    deliverRaw(block);
}

void FakeInputStream::deliverRaw(AudioBlock& block) {
    if (capture_) capture_(block);
}

// The first format a stream gets is no change. A later different one is counted even while
// stopped, but the notice goes out only while running.
void FakeInputStream::changeFormat(InputFormat format) {
    bool different = format_ && *format_ != format;
    format_ = format;
    if (different) {
        ++changes_;
        if (running_ && changed_) changed_();
    }
}

void FakeInputStream::drop() {
    bool was = running_;
    // Cleared before the notice, so the callback already sees a stopped stream; a second `drop`
    // sends nothing.
    running_ = false;
    if (was && changed_) changed_();
}

FakeCaptureAudio::~FakeCaptureAudio() {
    std::lock_guard guard(lock_);
    for (auto* s : streams_) s->owner_ = nullptr;
}

// Read by `start` only: a running stream keeps its format, and an empty value goes back to the
// device's.
void FakeCaptureAudio::setInputFormat(std::optional<InputFormat> format) {
    std::lock_guard guard(lock_);
    format_ = format;
}

void FakeCaptureAudio::setInputRefused(bool refused) {
    std::lock_guard guard(lock_);
    refused_ = refused;
}

std::vector<FakeInputStream*> FakeCaptureAudio::inputs() const {
    std::lock_guard guard(lock_);
    return streams_;
}

// True means a stream was there, not that it took the audio, since `deliver` ignores a stopped
// one. The callback runs under `lock_`, so it must not open, start or destroy a capture stream of
// this layer.
bool FakeCaptureAudio::deliverToOldest(const std::vector<std::vector<float>>& planes) {
    std::lock_guard guard(lock_);
    if (streams_.empty()) return false;
    streams_.front()->deliver(planes);
    return true;
}

std::unique_ptr<InputStream> FakeCaptureAudio::input(InputRequest request, AudioCallback capture, InputNotice changed) {
    if (request.name.empty()) throw Failure::invalid();
    std::lock_guard guard(lock_);
    std::unique_ptr<FakeInputStream> stream(
        new FakeInputStream(*this, std::move(request), std::move(capture), std::move(changed), nextNode_++));
    streams_.push_back(stream.get());
    return stream;
}

void FakeCaptureAudio::forget(FakeInputStream* stream) {
    std::lock_guard guard(lock_);
    std::erase(streams_, stream);
}

}  // namespace quillmar::platform
