#pragma once

#include <QLocale>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "appaudio/PlaybackDesk3.h"
#include "companion/Words3.h"
#include "devices/AudioPort3.h"

namespace quillmar::companion {

// What one app mixer row shows, read afresh from the desk, the rack and the session's outputs on every
// redraw.
struct RowFacts3 {
    std::string id;
    std::string name;  // the desk's display name
    int index = 0;
    bool standalone = false;
    std::optional<appaudio::PlaybackDesk3::State> route;
    bool listed = false;     // playing now
    bool favorite = false;
    std::string chosen;      // the profile's output; empty while none is chosen
    std::optional<std::string> destination;  // the name of the offered device that is chosen
    bool muted = false;
    double gain = 1;
    bool activeChain = false;  // inserts present and the chain not bypassed
    bool opened = false;       // its effect rack is open
    bool selected = false;
    bool transitioning = false;
    bool outputLocked = false;

    static RowFacts3 read(const appaudio::PlaybackDesk3& desk, const appaudio::PlaybackRack3& rack,
                          const std::vector<devices::AudioPort3>& outputs, int index, bool standalone);
};

namespace appMixRow {

// The track slot of an embedded row by its position; in the companion's window a row takes the colour of
// its application id instead.
int embeddedSlot(int index) noexcept;

// The output devices a row offers, in the session's order: stereo or wider, with an id, and none of the
// program's own devices (route aggregates, the virtual bus).
std::vector<devices::AudioPort3> offeredDevices(const std::vector<devices::AudioPort3>& outputs);

// The symbol beside the output menu's label, from the destination's name.
std::string_view deviceSymbol(const std::optional<std::string>& destination, bool chosenEmpty);

struct Status3 {
    std::string_view symbol;
    Words3 text;
    AudioTint3 tint = AudioTint3::quiet;
    friend bool operator==(const Status3&, const Status3&) = default;
};
Status3 status(const RowFacts3& row);

struct RouteButton3 {
    enum class Kind { route, cancel, restore, restoring };
    Kind kind = Kind::route;
    Words3 label;
    bool enabled = false;
    bool waiting = false;

    bool disabled() const noexcept { return kind == Kind::restoring || (kind == Kind::route && !enabled); }
    double opacity() const noexcept { return kind == Kind::route && !enabled ? 0.56 : 1.0; }
    Words3 shown() const noexcept { return kind == Kind::restoring ? Words3{"…", "…"} : label; }
    Words3 tooltip(bool transitioning) const noexcept;
    std::string_view symbol() const noexcept;
    bool circleSelected() const noexcept { return kind == Kind::restore; }
    friend bool operator==(const RouteButton3&, const RouteButton3&) = default;
};
RouteButton3 routeButton(const RowFacts3& row);

// The output menu's label text, tooltip and accessibility texts.
std::string outputLabel(const RowFacts3& row, bool english);
std::string outputTooltip(const RowFacts3& row, bool english);
std::string outputAccessibilityLabel(const RowFacts3& row, bool english);
// None embedded.
std::optional<std::string> outputAccessibilityValue(const RowFacts3& row, bool english);
// The trailing symbol of the standalone label.
inline std::string_view outputTrailingSymbol(bool locked) noexcept { return locked ? "lock.fill" : "chevron.up.chevron.down"; }

struct OutputMenuStyle3 {
    enum class Ink { unset, ink, quiet };  // ink: dark ink on light skins, white on the others
    enum class Fill { ink, base };
    bool borderless = false;
    bool indicator = false;
    Ink foreground = Ink::unset;
    double padding = 0;
    double height = 30;
    Fill fill = Fill::ink;
    double fillOpacity = 0;
    double radius = 0;
    bool disabled = false;
    double minimumScale = 1;
    friend bool operator==(const OutputMenuStyle3&, const OutputMenuStyle3&) = default;
};
OutputMenuStyle3 outputMenuStyle(const RowFacts3& row, bool over);

inline constexpr Words3 clearSelection{"清除选择", "Clear selection"};
inline constexpr Words3 noDevices{"未找到立体声设备", "No stereo devices found"};
inline constexpr Words3 reset{"重置", "Reset"};
inline constexpr Words3 effects{"效果器", "Effects"};

struct Favorite3 {
    Words3 title;
    std::string_view symbol;
    AudioTint3 tint;
    friend bool operator==(const Favorite3&, const Favorite3&) = default;
};
Favorite3 favorite(const RowFacts3& row);

std::string favoriteAccessibilityLabel(const RowFacts3& row, bool english);
std::string favoriteIdentifier(const RowFacts3& row);
std::string routeAccessibilityLabel(const RowFacts3& row, bool english);
std::string routeIdentifier(const RowFacts3& row);
std::string effectsAccessibilityLabel(const RowFacts3& row, bool english);
Words3 effectsValue(const RowFacts3& row) noexcept;
// The standalone circle's tint (none: untinted) and the embedded slider symbol's colour.
std::optional<AudioTint3> effectsCircleTint(const RowFacts3& row) noexcept;
AudioTint3 effectsSliderTint(const RowFacts3& row) noexcept;
inline double effectsChevronRotation(const RowFacts3& row) noexcept { return row.opened ? 90 : 0; }

// The player glyph: its symbol by position and whether it shows as playing.
std::string_view glyphSymbol(int index) noexcept;
bool glyphPlaying(const RowFacts3& row) noexcept;

struct RowSizes3 {
    double mainLine;
    double glyph;
    double capsule;
    double rackSides;
    double rackBottom;
    friend bool operator==(const RowSizes3&, const RowSizes3&) = default;
};
inline constexpr RowSizes3 sizes(bool standalone) noexcept {
    return standalone ? RowSizes3{72, 40, 32, 22, 12} : RowSizes3{68, 36, 26, 18, 16};
}

// Every settings change selects the application first and then makes one undoable edit.
void choose(appaudio::PlaybackDesk3& desk, appaudio::PlaybackRack3& rack, const std::string& outputID);
// The route button: `redirect` is the session's, which checks the route and starts it through the desk.
void pressRoute(appaudio::PlaybackDesk3& desk, appaudio::PlaybackRack3& rack, RouteButton3::Kind kind,
                const std::function<void(appaudio::PlaybackRack3&)>& redirect);
// The context menu's Reset: ends any drag group first, so the reset is its own undo step.
void resetRow(appaudio::PlaybackDesk3& desk, appaudio::PlaybackRack3& rack);
// A new profile while the rack is open keeps the application selected.
void profileChanged(appaudio::PlaybackDesk3& desk, const appaudio::PlaybackRack3& rack);

}  // namespace appMixRow

// The volume fader with its mute tool: `select` runs before every edit and at a drag's start.
namespace playbackFader {

inline constexpr Words3 volume{"播放音量", "Playback volume"};
std::string_view muteIcon(bool muted) noexcept;
std::string muteTitle(std::string_view title, bool muted, bool english);
std::string faderTitle(std::string_view title, bool english);
// The gain as a whole percentage in `locale`: "50%" for 0.5 in English.
QString readout(double gain, const QLocale& locale = QLocale());
// Muted: the quiet colour; otherwise the given tint, else track(2).
std::optional<AudioTint3> tint(bool muted) noexcept;

void toggleMute(appaudio::PlaybackRack3& rack, const std::function<void()>& select);
void change(appaudio::PlaybackRack3& rack, double gain, const std::function<void()>& select);
void drag(appaudio::PlaybackRack3& rack, bool start, const std::function<void()>& select);

}  // namespace playbackFader

}  // namespace quillmar::companion
