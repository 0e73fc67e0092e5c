#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Failure.h"
#include "platform/plugins/Plugins.h"

namespace quillmar::engine {

// Hosting of installed LV2 plug-ins for offline rendering at 44,100 Hz. A plug-in is named by its
// configuration string: the percent-encoded LV2 URI (or the GM instrument's identifier), optionally
// followed by "?" and settings "port=value" joined by "&".
namespace Plugins3 {

struct Item {
    std::string id;
    std::string name;
    std::string maker;
    friend bool operator==(const Item&, const Item&) = default;
};

struct Knob {
    std::uint64_t id = 0;  // the control port's index
    std::string name;
    float low = 0;
    float high = 0;
    float initial = 0;
    std::string unit;
    friend bool operator==(const Knob&, const Knob&) = default;
};

// A hosting error: its message (Chinese) is shown as it is.
class Problem : public Failure {
public:
    explicit Problem(std::string message) : Failure(std::move(message)) {}
    std::optional<std::string> errorDescription() const {
        return message().empty() ? std::nullopt : std::optional<std::string>(message());
    }
};

// The setting whose value is the number of the preset to restore.
inline constexpr std::uint64_t presetAddress = std::numeric_limits<std::uint64_t>::max();
// The setting whose value is the General MIDI programme of the GM instrument.
inline constexpr std::uint64_t programAddress = std::numeric_limits<std::uint64_t>::max() - 1;
inline constexpr std::string_view gm = platform::gmIdentifier;
inline constexpr std::size_t maxConfiguration = 65'535;
inline constexpr std::int64_t blockFrames = 512;

// What a configuration names: the decoded URI, or the GM identifier.
struct Description {
    std::string uri;
    bool isGM() const { return uri == gm; }
    friend bool operator==(const Description&, const Description&) = default;
};

using Settings = std::map<std::uint64_t, float>;
using Unit = std::unique_ptr<platform::PluginInstance>;

// The canonical percent-encoding of a URI (the identifier of a plug-in).
std::string encode(std::string_view uri);

// Installed instruments (`instrument`) or effects, sorted by maker, then name (UTF-8 bytes), stable.
std::vector<Item> list(bool instrument);
// Reads the installed plug-ins again, so that later listings find what was installed since; off the main
// thread (the reading can take a while). Plug-ins already open stay valid.
void rescan();
// The configuration up to, not including, its first "?".
std::string base(std::string_view configuration);
// `base` of the given string with `values` as its settings (ascending addresses, non-finite dropped).
std::string configuration(std::string_view configuration, const Settings& values);
// Parses a configuration strictly; throws `Problem`.
std::pair<Description, Settings> decode(std::string_view configuration);
// Opens the plug-in of a configuration for a slot, configured (preset, then clamped settings) and started.
Unit open(std::string_view configuration, bool instrument);
// The adjustable parameters of an opened plug-in, in port order.
std::vector<Knob> knobs(const platform::PluginInstance& unit);
// Formats a value as the shortest text that reads back to the same float ("0.5", "1.0", "1e-05").
std::string valueText(float value);

// One effect insert of a render.
class Insert {
public:
    explicit Insert(std::string_view id);
    ~Insert();
    Insert(Insert&&) noexcept;
    Insert& operator=(Insert&&) noexcept;

    // Processes the arrays in place, in calls of at most 512 frames. Output frame i is the plug-in's
    // output at input time i: the caller compensates `latencyFrames`.
    void run(std::span<float> left, std::span<float> right, std::stop_token stop = {});

    std::int64_t latencyFrames() const noexcept { return latencyFrames_; }
    bool stereo() const noexcept { return stereo_; }
    std::int64_t origin() const noexcept { return origin_; }
    platform::PluginInstance& unit() { return *au_; }

private:
    Unit au_;
    std::vector<float> outLeft_, outRight_, mono_;
    std::int64_t latencyFrames_ = 0;
    std::int64_t origin_ = 0;
    bool stereo_ = false;
};

// Runs one effect over a whole test signal with latency compensation. With no right channel the test is
// mono: the right input repeats the left and the result is the mean of the outputs as left, right empty.
std::pair<std::vector<float>, std::vector<float>> render(std::span<const float> left,
                                                         std::optional<std::span<const float>> right,
                                                         std::string_view id, std::stop_token stop = {});

}  // namespace Plugins3

}  // namespace quillmar::engine
