/*
 * Connects a rendered stereo stream to the virtual bus node and watches it from a second thread.
 * start finds the node, opens a stream whose callback runs Output::block, confirms the connection
 * and then starts the watchdog. Each rendered block sets active_; each health tick clears it and
 * reports a failure if it was unset or the node's id has changed.
 */
#include "appaudio/VirtualBus3.h"

#include "core/Failure.h"
#include "core/Lang.h"
#include "platform/audio/Audio.h"
#include "platform/audio/VirtualDevices.h"

namespace quillmar::appaudio {

namespace {

using namespace std::chrono_literals;

std::string startFailure() {
    return tr2("无法连接 Velun Virtual Bus。请检查虚拟设备后重试。",
               "Velun Virtual Bus is unavailable. Check the virtual device and retry.");
}
std::string interruption() {
    return tr2("虚拟总线已中断，请检查设备后重新连接。", "Virtual bus interrupted. Check the device and reconnect.");
}

constexpr std::uint32_t maxFrames = 16'384;

}  // namespace

VirtualBus3::Output::Output(std::uint32_t device, Render render, Failed failed)
    : device_(device), render_(std::move(render)), failed_(std::move(failed)), interrupted_(interruption()) {}

VirtualBus3::Output::~Output() { cancel(); }

void VirtualBus3::Output::block(platform::AudioBlock& b) noexcept {
    const std::uint32_t n = b.frames;
    bool ok = n >= 1 && n <= maxFrames && b.count == 2;
    // Capacity is in bytes: 512 frames need 2,048 per channel. The count is tested first, so a
    // missing second plane is not read.
    for (std::size_t c = 0; ok && c < 2; ++c) ok = b.planes[c].data && b.planes[c].capacity >= std::size_t(n) * 4;
    if (!ok) {
        // The server recycles buffers: a block left as it came would play old sound again.
        platform::silence(b);
        return;
    }
    try {
        // An exception leaving this noexcept function would end the process, so it becomes silence
        // without a pulse.
        render_(std::span<float>(b.planes[0].data, n), std::span<float>(b.planes[1].data, n), b.time);
    } catch (...) {
        platform::silence(b);
        return;
    }
    b.planes[0].size = b.planes[1].size = std::size_t(n) * sizeof(float);
    active_.store(true, std::memory_order_release);
}

void VirtualBus3::Output::watch() {
    watchdog_ = std::jthread([this](std::stop_token stop) { health(stop); });
}

void VirtualBus3::Output::cancel() {
    cancelled_.store(true);
    // The failure callback may end up here on the watchdog thread itself, which cannot join
    // itself. From other threads the join also waits for a report in progress.
    if (watchdog_.joinable() && watchdog_.get_id() != std::this_thread::get_id()) {
        watchdog_.request_stop();
        wake_.notify_all();
        watchdog_.join();
    }
}

void VirtualBus3::Output::health(std::stop_token stop) {
    auto next = std::chrono::steady_clock::now() + firstTick;
    for (;;) {
        {
            std::unique_lock guard(lock_);
            // The predicate stays false, so a stray wake-up does not cut the wait short; it ends
            // at the deadline or on a stop request.
            wake_.wait_until(guard, stop, next, [] { return false; });
        }
        if (stop.stop_requested()) return;
        // Counted from the last deadline, not from now, so ticks do not drift.
        next += period;
        if (cancelled_.load()) return;
        const bool pulsed = active_.exchange(false, std::memory_order_acq_rel);
        if (pulsed && VirtualBus3::destination() == device_) continue;
        // Reported once: the watchdog is cancelled before the report. The stream keeps running.
        if (cancelled_.exchange(true)) return;
        if (failed_) failed_(interrupted_);
        return;
    }
}

VirtualBus3::VirtualBus3() = default;

VirtualBus3::~VirtualBus3() { stop(); }

std::optional<std::uint32_t> VirtualBus3::destination() {
    const auto graph = platform::audioSystem().graph();
    const auto* node = graph.node(platform::virtualBusNode);
    if (!node || node->model != platform::virtualBusModel || node->state == platform::NodeState::error)
        return std::nullopt;
    return node->id;
}

void VirtualBus3::start(Render render, Failed failed) {
    stop();
    const std::string message = startFailure();
    auto device = destination();
    if (!device) throw OpusError(message);
    auto output = std::make_shared<Output>(*device, std::move(render), std::move(failed));
    try {
        Output* raw = output.get();
        auto stream = platform::audioSystem().output(
            {.name = "Quillmar Virtual Bus", .rate = 48000, .positions = {"FL", "FR"}, .latency = 512, .linkTarget = true},
            // The stream's callbacks end before the stream goes, and the output outlives the stream.
            [raw](platform::AudioBlock& b) { raw->block(b); });
        stream->setTarget(std::string(platform::virtualBusNode));
        // Stored before starting, so that stop in the handler below can take down a half-started
        // stream.
        stream_ = std::move(stream);
        output_ = output;
        if (!stream_->start(2000ms)) throw OpusError(message);
        if (stream_->reachedNode(2000ms) != device) throw OpusError(message);
        // The node may have gone or been replaced while the stream was connecting.
        if (destination() != device) throw OpusError(message);
    } catch (...) {
        stop();
        throw OpusError(message);
    }
    // Started last, so a failure during start is thrown and not also sent to the callback.
    output->watch();
}

void VirtualBus3::stop() {
    // The watchdog goes first, or it could take the ending blocks for an interruption. The output
    // goes last because the stream's callback holds a raw pointer to it.
    if (output_) output_->cancel();
    if (stream_) {
        stream_->stop();
        stream_.reset();
    }
    output_.reset();
}

}  // namespace quillmar::appaudio
