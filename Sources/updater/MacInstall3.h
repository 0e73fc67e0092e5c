#pragma once

#include <array>
#include <cstdint>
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
    // Why the last installation was undone, in words for a person reading the settings.
    static constexpr const char* lastFailureReasonKey = "studio.updates.lastFailureReason";
    // The one executable of an install folder.
    static constexpr const char* executableName = "quillmar";

    // True when the new build was started and confirmed its start (this process must end without
    // windows). The old build is kept until the new one confirms; one that exits first or stays silent
    // for `startWait` is swapped back out. An installation left unconfirmed by a launcher that was killed
    // is finished or undone first.
    static bool installOnLaunch(platform::Defaults& defaults);
    // Called once the running build has really started (its window's first frame is shown, or its
    // command line has answered): confirms an installation of this version that waits for it.
    static void confirmStart();
    // The updater's state of an installation in progress: the pending record, its lock and the start mark.
    static std::filesystem::path stateFolder();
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
    // At most `limit` bytes are written in all, and no member gives more than the size it declares.
    static std::filesystem::path unpack(const std::filesystem::path& archive, const std::filesystem::path& directory,
                                        const std::string& name, std::uint64_t limit);
    // The most an archive of that many bytes may unpack to.
    static std::uint64_t unpackLimit(std::int64_t archiveBytes);
    // Throws `signature` unless the unpacked folder is a studio build of the release for this machine.
    static void validate(const std::filesystem::path& folder, const MacRelease3& release);
};

}  // namespace quillmar::updater
