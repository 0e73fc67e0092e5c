/*
 * Plays General MIDI through FluidSynth behind the plug-in interface. Opening takes an idle
 * synthesizer from a process-wide pool and silences it, or makes a new one and loads the
 * soundfont; the instance owns that synthesizer until its destructor puts it back or frees it.
 * MIDI is queued in offset order, and a run renders the audio in pieces between the events,
 * sending each event when its frame is reached. The pool is the one state shared between
 * instances, and its mutex is held only while it is looked at or changed, or while a surplus
 * synthesizer is freed.
 */
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

#include "core/Failure.h"
#include "platform/plugins/Plugins.h"

namespace quillmar::platform {

namespace {

constexpr const char* soundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
// Idle synthesizers kept for the next render; each holds the whole soundfont in memory.
constexpr std::size_t keptIdle = 2;
// At most 10 s of tail is played out, until it stays below this.
constexpr int tailBlocks = 862;
constexpr float quietLevel = 1e-7f;

// A plain pair of handles that copies freely and has no destructor. Just one holder, the pool or
// an instance, may own a pair at a time, and it must pass the pair on or call `free`.
struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    void free() {
        // The synthesizer goes first because it was built on the settings and still refers to
        // them.
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
        synth = nullptr;
        settings = nullptr;
    }
};

std::mutex& poolLock() {
    static std::mutex lock;
    return lock;
}
std::vector<Synth>& pool() {
    static std::vector<Synth> idle;
    return idle;
}

Synth make() {
    Synth s;
    s.settings = new_fluid_settings();
    if (!s.settings) throw Failure("无法启动 General MIDI 音源");
    fluid_settings_setnum(s.settings, "synth.sample-rate", pluginRate);
    fluid_settings_setint(s.settings, "synth.lock-memory", 0);
    s.synth = new_fluid_synth(s.settings);
    // The final 1 makes FluidSynth reassign the channels' presets from the newly loaded soundfont.
    // `free` copes with a null synthesizer, so one path cleans up after both failures.
    if (!s.synth || fluid_synth_sfload(s.synth, soundfont, 1) == FLUID_FAILED) {
        s.free();
        throw Failure("无法载入 General MIDI 音色库");
    }
    return s;
}

// Back to the state of a fresh synthesizer: no voices, default programmes and controllers, and the reverb
// and chorus tails of the last use played out into nothing.
void quiet(fluid_synth_t* synth) {
    // Channel -1 addresses all channels.
    fluid_synth_all_sounds_off(synth, -1);
    fluid_synth_system_reset(synth);
    std::vector<float> left(maxBlock), right(maxBlock);
    // The limit comes to 862 × 512 = 441,344 frames, about 10 s at 44,100 Hz. The loop leaves at
    // the first block whose peak on both sides is below `quietLevel`, so a synthesizer without a
    // tail costs one block.
    for (int block = 0; block < tailBlocks; ++block) {
        fluid_synth_write_float(synth, static_cast<int>(maxBlock), left.data(), 0, 1, right.data(), 0, 1);
        float peak = 0;
        for (std::uint32_t i = 0; i < maxBlock; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
        if (peak < quietLevel) break;
    }
}

class GMInstance final : public PluginInstance {
public:
    explicit GMInstance(Synth synth) : synth_(synth), info_(gmInfo()) {
        // Two halves, left then right, so that a null output still gives FluidSynth somewhere to
        // write.
        discard_.assign(maxBlock * 2, 0.0f);
        // The queue's capacity is the limit `midi` checks, so this is the room an instance has
        // before `reserveMidi` is called.
        queue_.reserve(256);
    }
    ~GMInstance() override {
        // The synthesizer goes back as it is, perhaps still sounding; `openGM` quiets it before
        // the next use.
        std::lock_guard guard(poolLock());
        if (pool().size() < keptIdle) pool().push_back(synth_);
        else synth_.free();
    }

    const PluginInfo& info() const override { return info_; }
    const std::vector<PluginPort>& ports() const override { return ports_; }
    std::vector<PluginPreset> presets() const override { return {}; }
    float control(std::uint32_t) const override { return std::numeric_limits<float>::quiet_NaN(); }
    void setControl(std::uint32_t, float) override {}
    bool restorePreset(std::size_t) override { return false; }
    void start() override {}
    double latencyFrames() const override { return 0; }
    void reserveMidi(std::size_t count) override {
        if (queue_.capacity() < count) queue_.reserve(count);
    }
    bool midi(const PluginMidi& event) override {
        // Refusing at full capacity keeps `push_back` from allocating during a render.
        if (event.offset >= maxBlock || queue_.size() == queue_.capacity()) return false;
        if (!queue_.empty() && event.offset < queue_.back().offset) return false;
        queue_.push_back(event);
        return true;
    }

    // FluidSynth applies an event at its next 64-frame internal block, so onsets may be up to 63 frames late.
    void run(const float*, const float*, float* outLeft, float* outRight, std::uint32_t frames) override {
        // The count is noted before the clamp, so an oversized request by a caller still shows in
        // `largestPluginRun`.
        notePluginRun(frames);
        frames = std::clamp<std::uint32_t>(frames, 1, maxBlock);
        float* left = outLeft ? outLeft : discard_.data();
        float* right = outRight ? outRight : discard_.data() + maxBlock;
        std::uint32_t done = 0;
        for (const PluginMidi& event : queue_) {
            // With 256 frames and events at 100 and 300, this writes 0 to 100, sends the first
            // event, writes 100 to 256 and then sends the second. An event past the end is thus
            // heard from the next run on.
            std::uint32_t at = std::min(event.offset, frames);
            if (at > done) write(left, right, done, at);
            done = std::max(done, at);
            send(event);
        }
        if (frames > done) write(left, right, done, frames);
        queue_.clear();
    }
    std::vector<PluginMidi> midiOutput() const override { return {}; }

private:
    void write(float* left, float* right, std::uint32_t from, std::uint32_t to) {
        fluid_synth_write_float(synth_.synth, static_cast<int>(to - from), left + from, 0, 1, right + from, 0, 1);
    }
    void send(const PluginMidi& e) {
        int channel = e.data[0] & 0x0F;
        int a = e.data[1], b = e.data[2];
        switch (e.data[0] & 0xF0) {
            case 0x80: fluid_synth_noteoff(synth_.synth, channel, a); break;
            case 0x90:
                if (b == 0) fluid_synth_noteoff(synth_.synth, channel, a);
                else fluid_synth_noteon(synth_.synth, channel, a, b);
                break;
            case 0xB0: fluid_synth_cc(synth_.synth, channel, a, b); break;
            case 0xC0: fluid_synth_program_change(synth_.synth, channel, a); break;
            // The two 7-bit halves join with the low one first: bytes 0 and 64 give 64 × 128 =
            // 8192, the centre of the wheel.
            case 0xE0: fluid_synth_pitch_bend(synth_.synth, channel, (a & 0x7F) | ((b & 0x7F) << 7)); break;
            default: break;
        }
    }

    Synth synth_;
    PluginInfo info_;
    std::vector<PluginPort> ports_;
    std::vector<PluginMidi> queue_;
    std::vector<float> discard_;
};

}  // namespace

PluginInfo gmInfo() {
    PluginInfo info;
    info.uri = std::string(gmIdentifier);
    info.name = "General MIDI (FluidR3)";
    info.maker = "FluidSynth";
    info.instrument = true;
    info.midiInput = true;
    info.audioOutputs = 2;
    return info;
}

std::unique_ptr<PluginInstance> openGM() {
    Synth synth;
    {
        // The lock covers just the removal from the pool. Once removed, the synthesizer belongs to
        // this call alone, so the slow `quiet` or `make` below holds up no other opening or
        // closing.
        std::lock_guard guard(poolLock());
        if (!pool().empty()) {
            synth = pool().back();
            pool().pop_back();
        }
    }
    if (synth.synth) quiet(synth.synth);
    else synth = make();
    return std::make_unique<GMInstance>(synth);
}

}  // namespace quillmar::platform
