/*
 * Supplies scripted plug-ins through the same host interface the real ones use. Opening copies a
 * plug-in's description out of the host's list and builds an instance that owns the copy, so later
 * additions to the list do not touch it. An instance queues MIDI, and its next run turns the queue
 * into a count of held notes and then into samples. Counters and the log of received MIDI are
 * shared between the host and its instances: the host's mutex guards the list and the log, while
 * the counters are atomic.
 */
#include "platform/plugins/fake/FakePlugins.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "core/Failure.h"

namespace quillmar::platform {

class FakeInstance final : public PluginInstance {
public:
    FakeInstance(FakePlugin plugin, std::shared_ptr<std::atomic<int>> alive,
                 std::shared_ptr<std::vector<FakePluginHost::Received>> received, std::mutex* lock)
        : plugin_(std::move(plugin)), alive_(std::move(alive)), received_(std::move(received)), lock_(lock) {
        // Paired with the decrement in the destructor, so the count also falls when a loading
        // thread frees an instance nobody received.
        ++*alive_;
        // Cells are found by port index, not by place in the list. Ports 0 and 3 alone give four
        // cells, and cells 1 and 2 stay NaN, which is what `control` answers for them.
        for (const PluginPort& p : plugin_.ports)
            if (p.index >= cells_.size()) cells_.resize(p.index + 1, std::numeric_limits<float>::quiet_NaN());
        for (const PluginPort& p : plugin_.ports) cells_[p.index] = p.initial;
        // A non-finite or negative latency counts as zero here and still leaves one slot, because
        // `run` takes a remainder by this size. `latencyFrames` reports the figure unaltered.
        delay_.assign(static_cast<std::size_t>(std::max(0.0, std::isfinite(plugin_.latency) ? plugin_.latency : 0.0)) + 1, 0.0f);
    }
    ~FakeInstance() override { --*alive_; }

    const PluginInfo& info() const override { return plugin_.info; }
    const std::vector<PluginPort>& ports() const override { return plugin_.ports; }
    std::vector<PluginPreset> presets() const override {
        std::vector<PluginPreset> out;
        for (const auto& name : plugin_.presetNames) out.push_back({"urn:fake:" + name, name});
        return out;
    }
    float control(std::uint32_t index) const override {
        return index < cells_.size() ? cells_[index] : std::numeric_limits<float>::quiet_NaN();
    }
    void setControl(std::uint32_t index, float value) override {
        for (const PluginPort& p : plugin_.ports)
            if (p.index == index && p.kind == PortKind::control && p.input && !p.hostOwned) cells_[index] = value;
    }
    bool restorePreset(std::size_t k) override {
        if (k >= plugin_.presetNames.size()) return false;
        // A preset name without a value list is still a valid preset: it changes nothing and
        // reports success.
        if (k < plugin_.presetValues.size())
            for (auto [index, value] : plugin_.presetValues[k]) setControl(index, value);
        return true;
    }
    void start() override {}
    double latencyFrames() const override { return plugin_.latency; }
    void reserveMidi(std::size_t) override {}
    bool midi(const PluginMidi& event) override {
        if (!plugin_.info.midiInput) return false;
        pending_.push_back(event);
        // The event is logged when queued, not when run. `position_` counts the frames of finished
        // runs, so after two runs of 512 an event at offset 10 is logged at frame 1034. The lock
        // is the host's own, since `received` may copy the log on another thread.
        std::lock_guard guard(*lock_);
        received_->push_back({position_ + event.offset, event});
        return true;
    }
    void run(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
             std::uint32_t frames) override {
        notePluginRun(frames);
        for (std::uint32_t i = 0; i < frames; ++i) {
            // The whole queue is scanned for each frame, so a note changes on its exact frame and
            // events on the same frame apply in queue order.
            for (const PluginMidi& e : pending_) {
                if (e.offset != i) continue;
                // A note-on with velocity 0 is a note-off in MIDI. The count ignores pitch and
                // channel, and it stops at zero so that a stray note-off cannot cancel a later
                // note.
                if ((e.data[0] & 0xF0) == 0x90 && e.data[2] > 0) ++held_;
                else if (((e.data[0] & 0xF0) == 0x80 || (e.data[0] & 0xF0) == 0x90) && held_ > 0) --held_;
            }
            float l = 0, r = 0;
            switch (plugin_.sound) {
                case FakeSound::gain:
                    l = (inLeft ? inLeft[i] : 0.0f) * plugin_.gain;
                    r = (inRight ? inRight[i] : l / plugin_.gain) * plugin_.gain;
                    break;
                case FakeSound::tone: {
                    // The phase comes from the absolute frame, so it runs on smoothly from one
                    // block to the next whatever their lengths.
                    float now = held_ > 0 ? plugin_.gain * static_cast<float>(std::sin(
                                                2 * std::numbers::pi * 440.0 * static_cast<double>(position_ + i) / pluginRate))
                                          : 0.0f;
                    // The instrument's latency: what it plays now comes out `latency` frames later.
                    std::size_t at = static_cast<std::size_t>((position_ + i) % static_cast<std::int64_t>(delay_.size()));
                    l = r = delay_[at];
                    delay_[at] = now;
                    if (delay_.size() == 1) l = r = now;
                    break;
                }
                case FakeSound::silent: break;
                case FakeSound::broken: l = r = std::numeric_limits<float>::quiet_NaN(); break;
            }
            if (outLeft) outLeft[i] = l;
            if (outRight) outRight[i] = r;
        }
        pending_.clear();
        position_ += frames;
    }
    std::vector<PluginMidi> midiOutput() const override { return {}; }

private:
    FakePlugin plugin_;
    std::shared_ptr<std::atomic<int>> alive_;
    std::shared_ptr<std::vector<FakePluginHost::Received>> received_;
    std::mutex* lock_;
    std::vector<float> cells_;
    std::vector<PluginMidi> pending_;
    std::vector<float> delay_;
    std::int64_t position_ = 0;
    int held_ = 0;
};

void FakePluginHost::add(FakePlugin plugin) {
    std::lock_guard guard(lock_);
    plugins_.push_back(std::move(plugin));
}

std::vector<PluginInfo> FakePluginHost::plugins() {
    std::lock_guard guard(lock_);
    std::vector<PluginInfo> out;
    for (const auto& p : plugins_) out.push_back(p.info);
    return out;
}

std::vector<PluginPreset> FakePluginHost::presets(std::string_view uri) {
    std::lock_guard guard(lock_);
    std::vector<PluginPreset> out;
    for (const auto& p : plugins_)
        if (p.info.uri == uri)
            for (const auto& name : p.presetNames) out.push_back({"urn:fake:" + name, name});
    return out;
}

std::vector<FakePluginHost::Received> FakePluginHost::received() const {
    std::lock_guard guard(lock_);
    return *received_;
}

std::unique_ptr<PluginInstance> FakePluginHost::instantiate(std::string_view uri) {
    FakePlugin found;
    bool ok = false;
    {
        // Only the search and the copy hold the lock. The `instantiating` hook below may block for
        // long, and `add`, `plugins` and `received` must stay usable meanwhile.
        std::lock_guard guard(lock_);
        for (const auto& p : plugins_)
            if (p.info.uri == uri) {
                found = p;
                ok = true;
                break;
            }
    }
    if (!ok) throw Failure("找不到此 LV2 插件");
    if (found.instantiating) found.instantiating();
    // Counted after the hook, so a load that is still blocked there, or whose hook threw, is not
    // in `made()`.
    ++made_;
    return std::make_unique<FakeInstance>(std::move(found), alive_, received_, &lock_);
}

}  // namespace quillmar::platform
