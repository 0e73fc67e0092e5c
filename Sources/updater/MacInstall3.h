#pragma once

#include <array>
#include <filesystem>
#include <string>

#include "platform/defaults/Defaults.h"
#include "updater/MacRelease3.h"

namespace quillmar::updater {

// Installs a scheduled release when the studio starts, before any window: checks it again (digest and the
// release key's signature), unpacks it beside the install folder, swaps the two folders in one step and
// starts the new build, going back to the old one when that fails.
struct MacInstall3 {
    static constexpr const char* nextLaunchKey = "studio.updates.nextLaunch";
    static constexpr const char* lastFailureKey = "studio.updates.lastFailure";
    // The one executable of an install folder.
    static constexpr const char* executableName = "quillmar";

    // True when the new build was started (this process must end without windows).
    static bool installOnLaunch(platform::Defaults& defaults);
    // Whether the release may be scheduled: signed and notarized per the feed, a stamped build in an
    // install folder of its own, a release key, and the asset's signature verifying with it.
    static bool canSchedule(const MacRelease3& release, const MacRelease3::Asset& asset);
    // The build's release key; throws `signature` when it has none or not a valid one.
    static std::array<unsigned char, 32> host();
    // The install folder of the running executable when it is one the updater may replace: its bundle.json
    // names our id and it holds our layout only. Throws `signature` otherwise.
    static std::filesystem::path installFolder();
    // Unpacks "<name>/Velun/" of the ZIP into `directory`; gives "<directory>/<name>/Velun". A hostile entry
    // throws `install`; a "Velun" that is not a folder throws `signature`.
    static std::filesystem::path unpack(const std::filesystem::path& archive, const std::filesystem::path& directory,
                                        const std::string& name);
    // Throws `signature` unless the unpacked folder is a studio build of the release for this machine.
    static void validate(const std::filesystem::path& folder, const MacRelease3& release);
};

}  // namespace quillmar::updater
