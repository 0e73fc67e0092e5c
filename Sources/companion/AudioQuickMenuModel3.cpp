/*
 * Turns the state of the playback desk, the routing graph and the bundle into the quick panel's
 * rows, heights, labels and menu entries. The functions keep no state between calls. The patch
 * edits change a copy and return it, so nothing happens to the session until the caller applies
 * the result. Only busDrag and stopEverything act on the objects handed to them.
 */
#include "companion/AudioQuickMenuModel3.h"

#include <algorithm>
#include <variant>

#include "appaudio/PlaybackDesk3.h"
#include "core/Text.h"
#include "quillmar/AppIds.h"
#include "routing/LoopEdits3.h"
#include "routing/LoopPatch3.h"
#include "updater/BundleInfo3.h"

namespace quillmar::companion::quickMenu {

std::string headerDetail(bool busy, std::string_view summary, bool english) {
    return std::string(busy ? audioActive.in(english) : summary);
}

std::vector<Route3> routes(const appaudio::PlaybackDesk3& desk) {
    std::vector<Route3> out;
    // The states are keyed in byte order already.
    for (const auto& [id, state] : desk.states()) {
        // A state without a rack is skipped, so a Route3 made here has a non-null rack. The
        // pointer is borrowed, not owned.
        if (auto* rack = desk.profile(id)) out.push_back({id, desk.name(id), rack});
    }
    return out;
}

// One state gives 68, two or more stay at 136, and none gives 0.
double routesHeight(std::size_t states) noexcept { return std::min(68.0 * static_cast<double>(states), 136.0); }

// One source and two buses give 42 + 76 + 10 = 128; three of both would give 250 and are held at
// 242. An empty graph still takes 10.
int capturedHeight(int sources, int buses) noexcept { return std::min(42 * sources + 38 * buses + 10, 242); }

std::string busReadout(double gainDB) { return text::fixed(gainDB, 1, true) + " dB"; }

std::string muteTitle(std::string_view busName, bool muted, bool english) {
    std::string out(busName);
    out += " · ";
    out += (muted ? Words3{"取消静音", "Unmute"} : Words3{"静音", "Mute"}).in(english);
    return out;
}

int capturedHeight(const routing::LoopGraph3& graph) {
    return capturedHeight(static_cast<int>(graph.connectedSources().size()), static_cast<int>(graph.buses.size()));
}

routing::LoopPatch3 withBusGain(const routing::LoopPatch3& patch, const Uuid& bus, double gainDB) {
    routing::LoopPatch3 next = patch;
    // The gain is stored as given; busLow and busHigh are not applied here.
    for (auto& b : next.graph.buses)
        if (b.id == bus) b.gainDB = gainDB;
    return next;
}

routing::LoopPatch3 withBusMuteFlipped(const routing::LoopPatch3& patch, const Uuid& bus) {
    routing::LoopPatch3 next = patch;
    for (auto& b : next.graph.buses)
        if (b.id == bus) b.muted = !b.muted;
    // The flip is relative to the patch passed in, so applying it twice restores the first state.
    return next;
}

void busDrag(routing::LoopEdits3& edits, bool start, bool enabled) {
    // Only a start can be refused. An end goes through even when the rows became disabled during
    // the drag, or the open group would swallow later edits.
    if (start && !enabled) return;
    edits.drag(start);
}

std::array<Link3, 2> links(bool holdsTakes) noexcept {
    // Held takes change the title and symbol only; both variants lead to the canvas pane.
    const Link3 first = holdsTakes ? Link3{{"查看录音", "Review takes"}, "waveform", routing::LoopSession3::Pane::canvas}
                                   : Link3{{"音频路由", "Routing"}, "point.3.connected.trianglepath.dotted", routing::LoopSession3::Pane::canvas};
    return {first, Link3{{"应用混音", "App mixer"}, "slider.horizontal.3", routing::LoopSession3::Pane::playback}};
}

std::string undoLabel(std::string_view name, bool english) {
    return std::string(name) + " · " + std::string(Words3{"撤销", "Undo"}.in(english));
}

std::string redoLabel(std::string_view name, bool english) {
    return std::string(name) + " · " + std::string(Words3{"重做", "Redo"}.in(english));
}

std::vector<MoreItem3> moreItems(bool standalone, bool studioKnown, Login3 login) {
    std::vector<MoreItem3> items;
    if (standalone) {
        if (studioKnown) items.push_back(MoreItem3::openStudio);
        items.push_back(MoreItem3::login);
        if (login == Login3::requiresApproval) items.push_back(MoreItem3::allowLogin);
        // The divider is added only after the login item, so a menu that is not stand-alone holds
        // quit alone.
        items.push_back(MoreItem3::divider);
    }
    items.push_back(MoreItem3::quit);
    return items;
}

bool standalone(const updater::BundleInfo3& bundle) {
    const auto id = bundle.value(updater::bundleKeys::identifier);
    const auto only = bundle.value(updater::bundleKeys::audioOnly);
    // The type is tested before std::get, which throws on another alternative. A missing key or a
    // value of another type counts as not stand-alone.
    const bool ours = id && std::holds_alternative<std::string>(*id) && std::get<std::string>(*id) == appIds::companion;
    const bool audioOnly = only && std::holds_alternative<bool>(*only) && std::get<bool>(*only);
    return ours && audioOnly;
}

void stopEverything(appaudio::PlaybackDesk3& desk, const std::function<void()>& stopRouting) {
    // Stopping changes the routes as it goes, so the ids are taken first.
    std::vector<std::string> ids;
    for (const auto& [id, route] : desk.routes()) ids.push_back(id);
    for (const auto& id : ids) desk.stop(id);
    // Calling an empty std::function throws, so an unset one is skipped.
    if (stopRouting) stopRouting();
}

}  // namespace quillmar::companion::quickMenu
