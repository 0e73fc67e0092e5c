#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/Audio.h"

namespace quillmar::platform {
class DesktopEntries;
}

namespace quillmar::appaudio {

// One application as every list shows it: its desktop-entry id and display name.
struct AppEntry3 {
    std::string id;
    std::string name;
    bool operator==(const AppEntry3&) const = default;
};

// Whether `id` is the studio's or the companion's own application id.
bool isOwnAppId(std::string_view id);

// How sound-server clients map to applications. A client belongs to application B when its server-checked
// pid is at least 2 and not `ownPid`, it does not carry one of our own ids, and B is its desktop id: its
// application.id (else the one its streams state) when that names a desktop entry, else the entry whose Exec program or StartupWMClass is
// its application.process.binary. B must pass the desktop-file-id rule, not be our own, and name a visible
// application entry.
class AppMatcher3 {
public:
    AppMatcher3(const platform::AudioGraph& graph, platform::DesktopEntries& entries, std::int64_t ownPid);

    // The desktop id of `client`; empty when it belongs to no listable application.
    std::string appOf(const platform::AudioClientInfo& client);
    // The clients of application `id`.
    std::vector<const platform::AudioClientInfo*> clients(std::string_view id);
    // The stream nodes (media.class "Stream/...Audio") whose client belongs to application `id`; with an
    // empty `id`, those of every process but ours (and no client carrying our id).
    std::vector<std::uint32_t> streamNodes(std::string_view id, std::string_view mediaClass = "Stream/Output/Audio");
    // Every application with a client; `playing`: only those owning a running Stream/Output/Audio node.
    // In the Finder's order (natural, case-insensitive) of the display name in `locale`, ties by id.
    std::vector<AppEntry3> apps(bool playing, std::string_view locale);
    // A client left out of every application because it is ours (pid or id) or has no checked pid.
    bool foreign(const platform::AudioClientInfo& client) const;

private:
    std::string claimedId(const platform::AudioClientInfo& client) const;

    const platform::AudioGraph& graph_;
    platform::DesktopEntries& entries_;
    std::int64_t ownPid_;
    bool scanned_ = false;
    std::vector<std::pair<std::string, std::string>> byProgram_;  // program or WM class → id
};

// The Finder's order over app entries: natural, case-insensitive names; ties by id; stable.
void sortApps(std::vector<AppEntry3>& apps);

// The process locale for display names (LC_ALL, LC_MESSAGES, LANG).
std::string processLocale();

}  // namespace quillmar::appaudio
