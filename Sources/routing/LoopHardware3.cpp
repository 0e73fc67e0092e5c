/*
 * Opens the capture and playback streams a routing graph needs, watches them and takes them down
 * in a fixed order. Captured blocks go from a device callback through the binding to an input
 * stream and on to the mixer; the monitor callback reads the mixer back. All callbacks share the
 * run's fault, which carries a failure on any thread to one report. A start that throws part way
 * goes through the same stop as a normal end.
 */
#include "routing/LoopHardware3.h"

#include <algorithm>
#include <atomic>
#include <unordered_set>

#include "core/Failure.h"
#include "core/Lang.h"
#include "devices/AudioPort3.h"
#include "routing/LoopMixer3.h"

namespace quillmar::routing {

// The stream a capture callback feeds, set once the device's format is known.
struct LoopHardware3::Binding {
    std::atomic<LoopInputStream3*> stream{nullptr};
};

namespace {

[[noreturn]] void unavailable() {
    throw OpusError(LoopHardware3::unavailableText());
}

}  // namespace

std::string LoopHardware3::unavailableText() {
    return tr2("无法连接所选声卡或输入通道。请刷新并重新选择。",
               "The selected interface or input channel is unavailable. Refresh and select it again.");
}

LoopHardware3::~LoopHardware3() {
    stop();
}

void LoopHardware3::start(const LoopGraph3& graph, std::shared_ptr<LoopMixer3> mixer, Failed failed) {
    stop();
    if (!mixer) throw Failure::invalid();
    const auto interfaces = graph.hardwareInputs();
    const bool monitored = std::any_of(graph.buses.begin(), graph.buses.end(), [](const LoopBus3& b) { return b.monitor; });
    // A monitored run needs a named output that is not also one of its captured interfaces.
    if (monitored && (graph.output.empty() || interfaces.contains(graph.output))) unavailable();
    if (!monitored && interfaces.empty()) return;

    try {
        // Made before any stream, because the stream callbacks capture it.
        fault_ = std::make_shared<LoopFault3>(std::move(failed));
        for (const auto& [device, sources] : interfaces) {
            // An earlier device may already have failed while the later ones were being opened.
            if (fault_->fired()) unavailable();
            startInput(device, sources, mixer);
        }
        if (monitored) startMonitor(graph.output, mixer);
        // Starting the later streams takes time, so all of them are checked once more before the
        // run counts as started.
        for (const auto& input : inputs_)
            if (!input.engine->running()) unavailable();
        if (monitor_ && !monitor_->running()) unavailable();
        if (monitor_) {
            std::lock_guard guard(watchLock_);
            watching_ = true;
            watcher_ = std::thread([this] { watch(); });
        }
    } catch (...) {
        stop();
        throw;
    }
}

void LoopHardware3::startInput(const std::string& device, const std::vector<LoopSource3>& sources,
                               const std::shared_ptr<LoopMixer3>& mixer) {
    const std::uint32_t node = devices::AudioPort3::resolve(device, false);
    auto binding = std::make_shared<Binding>();
    auto fault = fault_;
    Input input;
    input.binding = binding;
    input.engine = platform::audioSystem().input(
        {.name = "quillmar-routing-input"},
        [binding](platform::AudioBlock& block) {
            // Blocks arriving before the format is known find a null stream and are dropped. The
            // acquire pairs with the release store in startInput, so a visible stream is fully
            // built.
            if (auto* stream = binding->stream.load(std::memory_order_acquire)) stream->receive(block);
        },
        // The stream broke, changed its format or lost its device.
        [fault] { fault->fire(); });
    input.engine->setTarget(device);
    // Stored before it is started, so that stop reaches this engine if a later step throws.
    inputs_.push_back(std::move(input));
    auto& engine = *inputs_.back().engine;
    if (!engine.start(startWait)) unavailable();
    const auto reached = engine.reachedNode(startWait);
    // A stream that linked to some other node than the chosen device is refused, even though it
    // runs.
    if (!reached || *reached != node) unavailable();

    const auto format = engine.format();
    // The negated range test also refuses a NaN rate.
    if (!format || !format->planar || format->channels < 1 ||
        !(format->rate >= LoopInputStream3::lowestRate && format->rate <= LoopInputStream3::highestRate))
        unavailable();
    if (sources.empty() || sources.size() > LoopInputStream3::maxSources) unavailable();
    std::unordered_set<std::int64_t> seen;
    // LoopInputStream3 refuses these channels too, but with a general failure; checking here gives
    // the user the interface message.
    for (const auto& s : sources)
        if (s.index < 0 || s.index >= format->channels || !seen.insert(s.index).second) unavailable();

    inputs_.back().stream = std::make_unique<LoopInputStream3>(sources, format->channels, format->rate, mixer, fault_);
    binding->stream.store(inputs_.back().stream.get(), std::memory_order_release);
}

void LoopHardware3::startMonitor(const std::string& device, const std::shared_ptr<LoopMixer3>& mixer) {
    auto fault = fault_;
    auto render = [fault, mixer](platform::AudioBlock& block) {
        const std::size_t bytes = std::size_t(block.frames) * sizeof(float);
        // An empty block counts as usable, so it is silenced without raising the fault. Otherwise
        // both planes must hold the whole block: 480 frames need 1920 bytes each.
        bool usable = block.frames == 0 || (block.count == 2 && block.planes != nullptr);
        for (std::size_t i = 0; usable && block.frames > 0 && i < 2; ++i)
            usable = block.planes[i].data != nullptr && block.planes[i].capacity >= bytes;
        if (block.frames == 0 || !usable || fault->fired()) {
            // Recycled buffers would otherwise play their earlier audio again.
            platform::silence(block);
            if (!usable) fault->fire();
            return;
        }
        mixer->read({block.planes[0].data, block.frames}, {block.planes[1].data, block.frames}, false, block.time);
        block.planes[0].size = bytes;
        block.planes[1].size = bytes;
    };
    monitor_ = platform::audioSystem().output(
        {.name = "quillmar-routing-monitor", .rate = double(LoopMixer3::rate), .positions = {"FL", "FR"}},
        std::move(render));
    if (device.empty()) {
        if (!monitor_->start(startWait)) unavailable();
    } else {
        devices::AudioPort3::route(*monitor_, device);
    }
}

void LoopHardware3::watch() {
    std::unique_lock guard(watchLock_);
    while (watching_) {
        // The predicate ends the wait as soon as stop clears the flag, rather than after the full
        // period.
        watchWake_.wait_for(guard, watchPeriod, [this] { return !watching_; });
        if (!watching_) break;
        // A playback stream says nothing when its device goes; it only stops running.
        if (!monitor_->running()) fault_->fire();
    }
}

// The order matters. The watcher is joined before the monitor and fault it uses are released, the
// fault is cancelled so that stopping streams reports nothing, and the engines stop before finish,
// which allows no receive beside it. Calling it when idle does nothing.
void LoopHardware3::stop() {
    {
        std::lock_guard guard(watchLock_);
        watching_ = false;
    }
    watchWake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
    if (fault_) fault_->cancel();
    for (auto& input : inputs_) input.engine->stop();
    if (monitor_) monitor_->stop();
    for (auto& input : inputs_)
        if (input.stream) input.stream->finish();
    inputs_.clear();
    monitor_.reset();
    fault_.reset();
}

}  // namespace quillmar::routing
