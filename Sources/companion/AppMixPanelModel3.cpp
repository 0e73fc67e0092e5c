/*
 * Picks what the app mixer panel shows from values handed in: main area, routing bar, footer text
 * and list rows. Around these it finds the folder for the favourite picker, passes the picker's
 * outcome to the desk, and tracks scroll requests, where restart hands out a number that due later
 * checks. Apart from a request's number and wanted id, nothing is kept here between calls.
 */
#include "companion/AppMixPanelModel3.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "appaudio/PlaybackDesk3.h"
#include "core/FailureText.h"

namespace quillmar::companion {
namespace appMixPanel {

MainArea3 mainArea(bool supported, bool appsEmpty, bool scanning) noexcept {
    if (!supported) return MainArea3::unsupported;
    // Applications win over scanning, so a scan with a filled list leaves the list in place.
    if (!appsEmpty) return MainArea3::list;
    return scanning ? MainArea3::scanning : MainArea3::welcome;
}

std::optional<RoutingBar3> routingBar(routing::LoopSession3::Phase phase, bool sharingBus) noexcept {
    switch (phase) {
        case routing::LoopSession3::Phase::idle: return std::nullopt;
        case routing::LoopSession3::Phase::running:
            return RoutingBar3{sharingBus ? Words3{"正在共享虚拟总线", "Virtual bus active"}
                                          : Words3{"正在采集音频", "Audio capture active"},
                               true};
        case routing::LoopSession3::Phase::starting: return RoutingBar3{{"正在切换设备…", "Switching audio devices…"}, true};
        case routing::LoopSession3::Phase::stopping: return RoutingBar3{{"正在切换设备…", "Switching audio devices…"}, false};
    }
    return std::nullopt;
}

Footer3 footer(bool anyRouteState) noexcept {
    if (anyRouteState)
        return {{"切换设备前先还原输出。拔掉耳机可能恢复外放。",
                 "Restore before switching devices. Unplugging can resume playback on speakers."},
                true};
    return {{"先设好音量和效果。应用播放后，选择输出并点「接管」。",
             "Set volume and effects now. Start playback, choose an output and click Route."},
            false};
}

std::vector<PanelRow3> rows(const appaudio::PlaybackDesk3& desk, bool standalone) {
    std::vector<PanelRow3> out;
    int index = 0;
    for (const auto& app : desk.apps()) {
        // An application without a rack is skipped but still counted: if only the first of three
        // has none, the rows carry indexes 1 and 2, and the row with 1 has no divider.
        if (auto* rack = desk.profile(app.id)) {
            out.push_back({index, app.id, app.name, rack, !out.empty(), standalone ? "player." + app.id : std::string()});
        }
        ++index;
    }
    return out;
}

std::optional<std::filesystem::path> applicationsFolder() {
    const char* set = std::getenv("XDG_DATA_DIRS");
    const std::string_view dirs = set && *set ? set : "/usr/local/share:/usr/share";
    std::size_t from = 0;
    // With "/a:/b" the entries end at 2 and 5, and `from` becomes 3, then 6, which ends the loop;
    // min turns a missing colon into the end of the text.
    while (from <= dirs.size()) {
        const std::size_t to = std::min(dirs.find(':', from), dirs.size());
        const std::filesystem::path dir(dirs.substr(from, to - from));
        // Relative entries are ignored, as the base-directory rules say.
        if (dir.is_absolute()) {
            // With an error code, a folder that can't be examined counts as absent instead of
            // throwing.
            std::error_code error;
            const auto folder = dir / "applications";
            if (std::filesystem::is_directory(folder, error)) return folder;
        }
        from = to + 1;
    }
    return std::nullopt;
}

void importFavorite(appaudio::PlaybackDesk3& desk, bool ownsWorkspace, const Import3& result, bool english) {
    if (!ownsWorkspace) return;
    if (const auto* file = std::get_if<std::filesystem::path>(&result)) {
        desk.addFavorite(*file);
        return;
    }
    desk.setNotice(QString::fromStdString(describeFailure(std::get<std::exception_ptr>(result), english)));
}

}  // namespace appMixPanel

std::uint64_t ScrollRequest3::restart(std::optional<std::string> effectsID, bool standalone) {
    wanted_ = standalone ? std::move(effectsID) : std::nullopt;
    // The number grows even when nothing is wanted, so a wait already running finds itself
    // outdated.
    return ++token_;
}

std::string ScrollRequest3::due(std::uint64_t token, const std::optional<std::string>& effectsID) const {
    if (token != token_ || !wanted_ || effectsID != wanted_) return {};
    return "player." + *wanted_;
}

}  // namespace quillmar::companion
