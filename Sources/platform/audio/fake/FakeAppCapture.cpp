/*
 * Stands in for a capture stream without a server: blocks passed to `deliver` go straight to the
 * callback while the stream runs. One mutex covers delivery, the break notice and `stop`, so
 * `stop` returns only after a callback under way has finished. Whether `start` and `follow`
 * succeed depends on the owner's availability.
 */
#include "platform/audio/fake/FakeAppCapture.h"

#include <algorithm>
#include <cstring>

#include "core/Failure.h"
#include "platform/audio/fake/FakeAudio.h"

namespace quillmar::platform {

FakeAppCaptureStream::FakeAppCaptureStream(FakeAudio& owner, std::string name, CaptureDelivery deliver,
                                           std::function<void()> broken, std::uint32_t node)
    : owner_(&owner), name_(std::move(name)), deliver_(std::move(deliver)), broken_(std::move(broken)), node_(node) {}

FakeAppCaptureStream::~FakeAppCaptureStream() {
    stop();
    if (owner_) owner_->forget(this);
}

void FakeAppCaptureStream::start(std::chrono::milliseconds) {
    if (owner_ && !owner_->available()) throw Failure("PipeWire refused the capture stream.");
    running_ = true;
}

void FakeAppCaptureStream::follow(const std::vector<std::uint32_t>& nodes) {
    if (owner_ && !owner_->available()) throw Failure("PipeWire does not answer.");
    std::lock_guard guard(lock_);
    for (auto n : nodes)
        if (std::find(followed_.begin(), followed_.end(), n) == followed_.end()) followed_.push_back(n);
}

void FakeAppCaptureStream::stop() {
    // The mutex is not recursive, so neither callback may call `stop`, `follow` or `followed` on
    // this stream.
    std::lock_guard guard(lock_);
    running_ = false;
}

std::optional<std::uint32_t> FakeAppCaptureStream::node() const {
    if (!running_) return std::nullopt;
    return node_;
}

std::vector<std::uint32_t> FakeAppCaptureStream::followed() const {
    std::lock_guard guard(lock_);
    return followed_;
}

bool FakeAppCaptureStream::deliver(CapturedBlock block) {
    std::lock_guard guard(lock_);
    if (!running_) return false;
    if (deliver_) deliver_(std::move(block));
    // True means the stream was running, even if no callback is set.
    return true;
}

void FakeAppCaptureStream::breakStream() {
    std::lock_guard guard(lock_);
    // Only the notice runs here; `running_` stays true until `stop`.
    if (running_ && broken_) broken_();
}

CapturedBlock interleavedBlock(const std::vector<float>& left, const std::vector<float>& right, std::int64_t time) {
    CapturedBlock block;
    block.format = {48000, 2, true, false};
    block.time = time;
    // The longer side is cut to the shorter one.
    const std::size_t n = std::min(left.size(), right.size());
    std::vector<float> samples(2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        samples[2 * i] = left[i];
        samples[2 * i + 1] = right[i];
    }
    // Three frames make six samples: one buffer of 24 bytes with a stride of 8.
    block.buffers.emplace_back(samples.size() * sizeof(float));
    if (!samples.empty()) std::memcpy(block.buffers[0].data(), samples.data(), samples.size() * sizeof(float));
    block.strides.push_back(2 * sizeof(float));
    return block;
}

}  // namespace quillmar::platform
