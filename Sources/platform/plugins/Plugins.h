#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillmar::platform {

// Every plug-in runs offline at this rate, never more than `maxBlock` frames a call.
inline constexpr double pluginRate = 44100;
inline constexpr std::uint32_t maxBlock = 512;

// The identifier of the system General MIDI instrument (FluidSynth), the one identifier that is not a URI.
inline constexpr std::string_view gmIdentifier = "6170706c-61756d75-646c7320";

// An installed plug-in as the host lists it. Only plug-ins whose required features the host offers are
// listed at all.
struct PluginInfo {
    std::string uri;
    std::string name;
    std::string maker;         // the author's name; empty when the plug-in names none
    bool instrument = false;   // of class lv2:InstrumentPlugin (or a subclass)
    bool midiInput = false;    // an atom input that takes MIDI events
    int audioInputs = 0;
    int audioOutputs = 0;

    // The slots it fits: an instrument needs MIDI input and an audio output; an effect is any other
    // plug-in with at least one audio input and one audio output.
    bool fitsInstrument() const { return instrument && midiInput && audioOutputs > 0; }
    bool fitsEffect() const { return !fitsInstrument() && audioInputs > 0 && audioOutputs > 0; }
};

enum class PortKind { control, audio, atom, cv, other };

struct PluginPort {
    std::uint32_t index = 0;
    std::string symbol;
    std::string name;
    PortKind kind = PortKind::other;
    bool input = false;
    bool optional = false;     // lv2:connectionOptional
    bool midi = false;         // an atom port that carries MIDI events
    bool hostOwned = false;    // freeWheeling, enabled or the latency report: set by the host, never a knob
    bool latency = false;      // the control output that reports latency
    bool toggled = false;
    bool integer = false;
    float low = 0;             // NaN when the plug-in states no range
    float high = 0;
    float initial = 0;         // the default; NaN when none is stated
    std::string unit;          // the short unit label ("dB", "Hz" ...); empty when none
};

struct PluginPreset {
    std::string uri;
    std::string name;          // rdfs:label; the URI when it has none
};

// One three-byte MIDI message at a frame offset inside a block.
struct PluginMidi {
    std::uint32_t offset = 0;
    std::array<std::uint8_t, 3> data{};
    friend bool operator==(const PluginMidi&, const PluginMidi&) = default;
};

// One instantiated plug-in with every port connected. Before `start` only its controls may be set (the
// preset first, then the settings); `start` activates it and measures its latency. Not thread-safe: one
// render task drives it.
class PluginInstance {
public:
    virtual ~PluginInstance() = default;

    virtual const PluginInfo& info() const = 0;
    // Every port, in index order.
    virtual const std::vector<PluginPort>& ports() const = 0;
    virtual std::vector<PluginPreset> presets() const = 0;

    // The value cell of a control port (input or output); NaN for another kind of port.
    virtual float control(std::uint32_t index) const = 0;
    // Sets a control input that is not host-owned; other ports are left alone.
    virtual void setControl(std::uint32_t index, float value) = 0;
    // Restores preset `k` of `presets()`; returns false when there is none.
    virtual bool restorePreset(std::size_t k) = 0;

    // Activates the plug-in and reads its latency (in frames) after one silent run, then starts it afresh
    // so that the silent run leaves nothing behind. Throws `Failure` with the plug-in's complaint.
    virtual void start() = 0;
    // The latency read by `start`, as the plug-in reported it (which may be nonsense); 0 when it reports none.
    virtual double latencyFrames() const = 0;

    // Makes room for `count` MIDI events a block; MIDI beyond the room is refused by `midi`.
    virtual void reserveMidi(std::size_t count) = 0;
    // Queues one MIDI message for the next `run`; offsets must not decrease. Returns false when it was
    // refused: no MIDI input, no room, an offset out of order or past the block.
    virtual bool midi(const PluginMidi& event) = 0;
    // Runs `frames` (1 … maxBlock) frames. Inputs: null pointers read silence; outputs: null pointers are
    // not written. The first two audio ports of each direction are these; others get scratch memory.
    // Queued MIDI is consumed. Allocates nothing.
    virtual void run(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                     std::uint32_t frames) = 0;
    // The MIDI messages the plug-in wrote in the last run (for MIDI processors).
    virtual std::vector<PluginMidi> midiOutput() const = 0;
};

// Builds an instance on the loading thread: `configure` sees it connected and inactive (presets and
// settings), before it is started. That thread may outlive a caller who timed out, so `configure` must
// hold copies, never references to the caller's data.
using PluginConfigure = std::function<void(PluginInstance&)>;

// The process's plug-in host: the LV2 world (lilv) unless a test installed another.
class PluginHost {
public:
    virtual ~PluginHost() = default;

    // Every usable plug-in, in the order the host finds them (no GM instrument: see `openGM`).
    virtual std::vector<PluginInfo> plugins() = 0;
    // The presets of an installed plug-in, in the host's order; empty when it has none or is unknown.
    virtual std::vector<PluginPreset> presets(std::string_view uri) = 0;
    // Reads the installed plug-ins again, for later listings and openings (plug-ins installed since the
    // last reading appear). Instances already open are not touched. Run it off the main thread.
    virtual void rescan() {}

    // Opens an installed plug-in: instantiation, `configure` and `start` run on a loading thread while
    // the caller waits at most `loadLimit()`. An instance that comes later is freed by that thread and
    // never handed out. Errors: "找不到此 LV2 插件" for an unknown or unusable URI, "LV2 插件载入超时",
    // "LV2 插件渲染失败" for a plug-in built on Qt's GUI in a process without a Qt application object
    // (it would make one of its own and abort or crash), or what the plug-in, `configure` or `start` threw.
    std::unique_ptr<PluginInstance> open(std::string_view uri, const PluginConfigure& configure);

    std::chrono::milliseconds loadLimit() const { return limit_; }
    void setLoadLimit(std::chrono::milliseconds limit) { limit_ = limit; }
    // Loading threads still running, those whose caller stopped waiting included.
    int loadsInFlight() const { return inFlight_->load(); }

protected:
    // Runs on the loading thread. Throws as `open` describes.
    virtual std::unique_ptr<PluginInstance> instantiate(std::string_view uri) = 0;

private:
    std::chrono::milliseconds limit_{10'000};
    std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
};

// The process-wide host (lilv unless a test installed another with `usePluginHost`).
PluginHost& pluginHost();
// Installs `replacement`; nullptr restores the lilv host. The caller keeps it alive while installed.
void usePluginHost(PluginHost* replacement);

// The system General MIDI instrument: FluidSynth with Debian's FluidR3_GM.sf2, stereo, no knobs or
// presets. Opens synchronously; an idle synthesizer is reused (after a system reset) by the next open.
// Throws `Failure` when the soundfont cannot be loaded.
std::unique_ptr<PluginInstance> openGM();
// How the GM instrument is listed.
PluginInfo gmInfo();

// Whether the calling thread is the process's main thread.
bool onMainThread();

// The largest frame count any instance was run with since the last reset (a check on the callers).
std::uint32_t largestPluginRun();
void resetLargestPluginRun();
// Instances call this on every run.
void notePluginRun(std::uint32_t frames);

}  // namespace quillmar::platform
