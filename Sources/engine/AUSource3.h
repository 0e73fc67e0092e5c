#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document/BeatClock3.h"
#include "document/Opus.h"
#include "engine/Plugins3.h"

namespace quillmar::engine {

// Plays one project track through an instrument plug-in during an offline render: the track's notes,
// sustain pedal and pitch curve become MIDI messages at sample positions, and the plug-in is rendered
// block by block into the channel's arrays.
class AUSource3 {
public:
    struct Event {
        std::int64_t frame = 0;
        int priority = 0;  // 0 controllers, programme and bend; 1 note off; 2 note on
        std::array<std::uint8_t, 3> data{};
        friend bool operator==(const Event&, const Event&) = default;
    };

    struct Preset {
        std::int64_t id = 0;
        std::string name;
        friend bool operator==(const Preset&, const Preset&) = default;
    };

    static constexpr std::int64_t noLimit = std::numeric_limits<std::int64_t>::max();

    // Opens the track's instrument, builds its events and pre-rolls the instrument's latency. `until`
    // is the first frame the render will not reach (`noLimit` when there is none).
    AUSource3(const document::Part3& part, const document::BeatClock3& clock, std::int64_t until);
    ~AUSource3();
    AUSource3(AUSource3&&) noexcept;
    AUSource3& operator=(AUSource3&&) noexcept;

    // Adds the instrument's output for the next span of the render into the arrays.
    void run(std::span<float> left, std::span<float> right, std::stop_token stop = {});

    // The instrument's knobs and presets (in the host's order).
    static std::pair<std::vector<Plugins3::Knob>, std::vector<Preset>> inspect(std::string_view configuration);
    // The peak magnitude of a short test phrase played through the instrument.
    static float audition(std::string_view configuration);
    // The 128 General MIDI programme names in Chinese.
    static const std::vector<std::string>& gmNames();

    // The sorted MIDI events of a track (what a source sends), without opening anything.
    static std::vector<Event> schedule(const document::Part3& part, const document::BeatClock3& clock,
                                       std::int64_t until);

    const std::vector<Event>& events() const noexcept { return events_; }
    std::int64_t latencyFrames() const noexcept { return latencyFrames_; }
    std::int64_t position() const noexcept { return position_; }
    std::int64_t end() const noexcept { return end_; }
    bool stereo() const noexcept { return stereo_; }

private:
    void block(std::uint32_t n);

    Plugins3::Unit au_;
    std::vector<float> left_, right_;
    bool stereo_ = false;
    std::string label_;
    bool arrived_ = false;
    std::vector<Event> events_;
    std::size_t next_ = 0;
    std::int64_t position_ = 0;
    std::int64_t end_ = 0;
    std::int64_t latencyFrames_ = 0;
    bool hasNoteOn_ = false;
};

}  // namespace quillmar::engine
