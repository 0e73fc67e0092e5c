/*
 * Turns the state of one application into what its mixer row shows, and carries the row's actions
 * back to the desk and rack. RowFacts3::read gathers the facts; symbols, texts, tints and button
 * states are then worked out from them without asking the desk again. The route button's kind,
 * chosen from the facts, later decides in pressRoute whether a route is started or stopped.
 * Actions select the application before they change its profile, and the fader's do so through a
 * callback that may be empty.
 */
#include "companion/AppMixRowModel3.h"

#include <algorithm>
#include <array>

#include "core/Text.h"
#include "platform/audio/VirtualDevices.h"

namespace quillmar::companion {

using appaudio::PlaybackDesk3;
using appaudio::PlaybackRack3;
using State = PlaybackDesk3::State;

namespace {

bool holds(const std::vector<appaudio::AppEntry3>& list, const std::string& id) {
    return std::any_of(list.begin(), list.end(), [&](const appaudio::AppEntry3& e) { return e.id == id; });
}

std::string joined(std::string_view a, std::string_view b) {
    std::string out(a);
    out += " · ";
    out += b;
    return out;
}

}  // namespace

RowFacts3 RowFacts3::read(const PlaybackDesk3& desk, const PlaybackRack3& rack,
                          const std::vector<devices::AudioPort3>& outputs, int index, bool standalone) {
    RowFacts3 row;
    row.id = rack.bundleID();
    row.name = desk.name(row.id);
    row.index = index;
    row.standalone = standalone;
    // `route` stays empty when the desk holds no state for the application, which the functions
    // below read as not routed.
    if (auto found = desk.states().find(row.id); found != desk.states().end()) row.route = found->second;
    row.listed = holds(desk.players(), row.id);
    row.favorite = holds(desk.favorites(), row.id);
    const auto& profile = rack.profile();
    row.chosen = profile.outputUID;
    // `destination` stays empty both when nothing is chosen and when the chosen device isn't
    // offered now; `chosen` tells the two apart, as Not routed against Offline. Searching the
    // offered devices, not all outputs, means a chosen device with one channel also counts as
    // offline.
    if (!row.chosen.empty()) {
        for (const auto& device : appMixRow::offeredDevices(outputs)) {
            if (device.id == row.chosen) {
                row.destination = device.name;
                break;
            }
        }
    }
    row.muted = profile.muted;
    row.gain = profile.gain;
    row.activeChain = !profile.inserts.empty() && !profile.bypassed;
    row.opened = desk.effectsID() == row.id;
    row.selected = desk.selected() == &rack;
    row.transitioning = rack.transitioning();
    row.outputLocked = rack.outputLocked();
    return row;
}

namespace appMixRow {

int embeddedSlot(int index) noexcept {
    static constexpr std::array<int, 6> order{4, 0, 3, 1, 2, 5};
    // The double remainder keeps a negative index inside the table: -1 gives 5 and so slot 5,
    // while 7 gives 1 and so slot 0.
    return order[static_cast<std::size_t>((index % 6 + 6) % 6)];
}

std::vector<devices::AudioPort3> offeredDevices(const std::vector<devices::AudioPort3>& outputs) {
    std::vector<devices::AudioPort3> kept;
    for (const auto& device : outputs) {
        if (device.channels >= 2 && !device.id.empty() && !platform::isOwnDevice(device.id)) kept.push_back(device);
    }
    return kept;
}

std::string_view deviceSymbol(const std::optional<std::string>& destination, bool chosenEmpty) {
    // No name in spite of a choice means the device is not on offer, hence the warning sign.
    if (!destination) return chosenEmpty ? "speaker" : "exclamationmark.triangle";
    const std::string folded = text::fold(*destination);
    // Both sides are folded so that they compare in the same form. Headphones are tested first, so
    // a name holding both words gets the headphones symbol.
    if (folded.find(text::fold("headphone")) != std::string::npos) return "headphones";
    if (destination->find("耳机") != std::string::npos) return "headphones";
    if (folded.find(text::fold("AirPods")) != std::string::npos) return "airpods";
    return "speaker.wave.2";
}

// The order of the tests decides. A route state comes first, so an application that is routed but
// no longer playing still reads Active. After that, not being listed hides a missing output, and a
// missing output hides the mute: an idle, muted application with no device shows Idle.
Status3 status(const RowFacts3& row) {
    if (row.route == State::playing) {
        if (row.muted) return {"speaker.slash.fill", {"已接管 · 静音", "Active · Muted"}, AudioTint3::accent};
        return {"waveform", {"已接管", "Active"}, AudioTint3::track2};
    }
    if (row.route == State::starting) return {"arrow.triangle.2.circlepath", {"正在接管", "Connecting"}, AudioTint3::quiet};
    if (row.route == State::stopping) return {"arrow.uturn.backward", {"正在还原", "Restoring"}, AudioTint3::quiet};
    if (!row.listed) return {"pause.circle", {"等待播放", "Idle"}, AudioTint3::quiet};
    if (row.chosen.empty()) return {"circle", {"未接管", "Not routed"}, AudioTint3::quiet};
    if (!row.destination) return {"exclamationmark.triangle", {"输出离线", "Offline"}, AudioTint3::accent};
    if (row.muted) return {"speaker.slash", {"预设静音", "Muted preset"}, AudioTint3::quiet};
    return {"circle", {"就绪", "Ready"}, AudioTint3::quiet};
}

Words3 RouteButton3::tooltip(bool transitioning) const noexcept {
    // During a transition the label itself serves as the tooltip, ahead of the hint to start
    // playback.
    if (transitioning) return label;
    if (waiting) return {"请先在此应用中播放声音。", "Start playback in this app first."};
    if (kind == Kind::route) return {"接管此应用的播放，停止后可能恢复外放。", "Route this app. Stopping may restore the speakers."};
    return {"还原输出", "Restore output"};
}

std::string_view RouteButton3::symbol() const noexcept {
    switch (kind) {
        case Kind::cancel: return "xmark";
        case Kind::route: return "arrow.up.right";
        case Kind::restore:
        case Kind::restoring: return "arrow.uturn.backward";
    }
    return "arrow.up.right";
}

RouteButton3 routeButton(const RowFacts3& row) {
    using Kind = RouteButton3::Kind;
    if (row.route == State::starting) return {Kind::cancel, {"取消", "Cancel"}, true, false};
    if (row.route == State::playing) return {Kind::restore, {"还原", "Restore"}, true, false};
    if (row.route == State::stopping) return {Kind::restoring, {"正在还原", "Restoring"}, false, false};
    // Listed without an available output, the button keeps its Route label but is disabled.
    // `waiting` stays false, so the tooltip describes routing rather than asking for playback.
    if (row.listed) return {Kind::route, {"接管", "Route"}, row.destination.has_value(), false};
    if (row.standalone) return {Kind::route, {"接管", "Route"}, false, true};
    return {Kind::route, {"等待播放", "Idle"}, false, true};
}

std::string outputLabel(const RowFacts3& row, bool english) {
    if (row.destination) return *row.destination;
    return std::string(row.chosen.empty() ? Words3{"选择设备", "Choose output"}.in(english)
                                          : Words3{"离线", "Offline"}.in(english));
}

std::string outputTooltip(const RowFacts3& row, bool english) {
    if (row.standalone) {
        std::string out = outputLabel(row, english);
        if (row.outputLocked) out += Words3{" · 先还原才能更换输出", " · Restore first to change output"}.in(english);
        return out;
    }
    // Embedded, a missing device and no choice at all give the same prompt, and the lock isn't
    // mentioned.
    if (row.destination) return *row.destination;
    return std::string(Words3{"选择立体声输出", "Choose a stereo output"}.in(english));
}

std::string outputAccessibilityLabel(const RowFacts3& row, bool english) {
    return row.name + std::string(Words3{" · 输出", " · Output"}.in(english));
}

std::optional<std::string> outputAccessibilityValue(const RowFacts3& row, bool english) {
    if (!row.standalone) return std::nullopt;
    return outputLabel(row, english);
}

// Values are given in the order of the struct's fields, so reordering those changes their meaning.
// `over` only matters standalone, where it raises the fill from 0.055 to 0.09; embedded, the
// indicator disappears while the output is locked.
OutputMenuStyle3 outputMenuStyle(const RowFacts3& row, bool over) {
    using Style = OutputMenuStyle3;
    if (row.standalone)
        return {false, false, row.destination ? Style::Ink::ink : Style::Ink::quiet, 10, 30, Style::Fill::ink,
                over ? 0.09 : 0.055, 10, row.outputLocked, 0.88};
    return {true, !row.outputLocked, Style::Ink::unset, 8, 30, Style::Fill::base, 0.55, 9, row.outputLocked, 1};
}

Favorite3 favorite(const RowFacts3& row) {
    if (row.favorite) return {{"取消收藏", "Remove favorite"}, "star.fill", AudioTint3::track2};
    return {{"添加收藏", "Add favorite"}, "star", AudioTint3::quiet};
}

std::string favoriteAccessibilityLabel(const RowFacts3& row, bool english) {
    return joined(row.name, favorite(row).title.in(english));
}

std::string favoriteIdentifier(const RowFacts3& row) { return "audio.playback.favorite." + row.id; }

std::string routeAccessibilityLabel(const RowFacts3& row, bool english) {
    return joined(row.name, routeButton(row).label.in(english));
}

std::string routeIdentifier(const RowFacts3& row) { return "audio.playback.route." + row.id; }

std::string effectsAccessibilityLabel(const RowFacts3& row, bool english) {
    return joined(row.name, effects.in(english));
}

Words3 effectsValue(const RowFacts3& row) noexcept {
    return row.opened ? Words3{"已展开", "Expanded"} : Words3{"已收起", "Collapsed"};
}

std::optional<AudioTint3> effectsCircleTint(const RowFacts3& row) noexcept {
    // An open rack tints the circle even when its chain is empty or bypassed; the embedded slider
    // symbol follows the chain alone.
    if (row.opened || row.activeChain) return AudioTint3::track2;
    return std::nullopt;
}

AudioTint3 effectsSliderTint(const RowFacts3& row) noexcept {
    return row.activeChain ? AudioTint3::track2 : AudioTint3::quiet;
}

std::string_view glyphSymbol(int index) noexcept {
    static constexpr std::array<std::string_view, 4> symbols{"music.note", "play.fill", "headphones", "waveform"};
    return symbols[static_cast<std::size_t>((index % 4 + 4) % 4)];
}

bool glyphPlaying(const RowFacts3& row) noexcept {
    // A gain of 0 stops the glyph just as mute does, although status still reads Active.
    return row.listed && row.route == State::playing && !row.muted && row.gain > 0;
}

void choose(PlaybackDesk3& desk, PlaybackRack3& rack, const std::string& outputID) {
    desk.select(rack.bundleID());
    rack.edit([&](appaudio::PlaybackProfile3& p) { p.outputUID = outputID; });
}

void pressRoute(PlaybackDesk3& desk, PlaybackRack3& rack, RouteButton3::Kind kind,
                const std::function<void(PlaybackRack3&)>& redirect) {
    // The desk may drop or replace racks while it stops a route, so the id is kept first.
    const std::string id = rack.bundleID();
    desk.select(id);
    // Every kind but route ends in a stop, so Cancel during a start takes the same path as
    // Restore. An empty `redirect` leaves only the selection done.
    if (kind == RouteButton3::Kind::route) {
        if (redirect) redirect(rack);
    } else {
        desk.stop(id);
    }
}

void resetRow(PlaybackDesk3& desk, PlaybackRack3& rack) {
    desk.select(rack.bundleID());
    rack.drag(false);
    rack.reset();
}

void profileChanged(PlaybackDesk3& desk, const PlaybackRack3& rack) {
    // While this application's rack isn't the open one, the selection stays untouched, so a
    // profile change in another row doesn't move it.
    if (desk.effectsID() == rack.bundleID()) desk.select(rack.bundleID());
}

}  // namespace appMixRow

namespace playbackFader {

std::string_view muteIcon(bool muted) noexcept { return muted ? "speaker.slash.fill" : "speaker.wave.2.fill"; }

std::string muteTitle(std::string_view title, bool muted, bool english) {
    return joined(title, (muted ? Words3{"取消静音", "Unmute"} : Words3{"静音", "Mute"}).in(english));
}

std::string faderTitle(std::string_view title, bool english) { return joined(title, volume.in(english)); }

// Rounds to no decimals and doesn't clamp: 0.456 reads 46% in English and 1.5 reads 150%. The
// percent sign follows the number in every locale.
QString readout(double gain, const QLocale& locale) { return locale.toString(gain * 100, 'f', 0) + locale.percent(); }

std::optional<AudioTint3> tint(bool muted) noexcept {
    if (muted) return AudioTint3::quiet;
    return std::nullopt;
}

void toggleMute(PlaybackRack3& rack, const std::function<void()>& select) {
    if (select) select();
    rack.edit([](appaudio::PlaybackProfile3& p) { p.muted = !p.muted; });
}

void change(PlaybackRack3& rack, double gain, const std::function<void()>& select) {
    if (select) select();
    rack.edit([gain](appaudio::PlaybackProfile3& p) { p.gain = gain; });
}

void drag(PlaybackRack3& rack, bool start, const std::function<void()>& select) {
    // Only the start selects; the end of a drag just goes on to the rack.
    if (start && select) select();
    rack.drag(start);
}

}  // namespace playbackFader

}  // namespace quillmar::companion
