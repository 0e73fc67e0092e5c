#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/plugins/Plugins.h"

namespace quillmar::platform {

// How a fake plug-in sounds.
enum class FakeSound {
    gain,    // an effect: output = input × `gain`
    tone,    // an instrument: a 440 Hz sine at `gain` while any note is held, `latency` frames late
    silent,  // an instrument that never sounds
    broken,  // output is NaN
};

struct FakePlugin {
    PluginInfo info;
    std::vector<PluginPort> ports;                 // controls only
    std::vector<std::string> presetNames;
    std::vector<std::map<std::uint32_t, float>> presetValues;  // per preset
    double latency = 0;                            // what `start` reports
    FakeSound sound = FakeSound::gain;
    float gain = 1;
    std::function<void()> instantiating;           // runs on the loading thread first (a test may block it)
};

// A plug-in host for tests: a list of fake plug-ins, with what their instances saw.
class FakePluginHost final : public PluginHost {
public:
    void add(FakePlugin plugin);

    std::vector<PluginInfo> plugins() override;
    std::vector<PluginPreset> presets(std::string_view uri) override;

    // Instances alive now.
    int alive() const { return alive_->load(); }
    // Instances made so far, including any that came too late and were freed unused.
    int made() const { return made_.load(); }
    // Every MIDI message any instance received, with its absolute frame (frames run before it + offset).
    struct Received {
        std::int64_t frame = 0;
        PluginMidi midi;
    };
    std::vector<Received> received() const;

protected:
    std::unique_ptr<PluginInstance> instantiate(std::string_view uri) override;

private:
    friend class FakeInstance;
    mutable std::mutex lock_;
    std::atomic<int> made_{0};
    std::vector<FakePlugin> plugins_;
    std::shared_ptr<std::atomic<int>> alive_ = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<std::vector<Received>> received_ = std::make_shared<std::vector<Received>>();
};

}  // namespace quillmar::platform
