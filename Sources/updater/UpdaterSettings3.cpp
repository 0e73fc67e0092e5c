#include "updater/UpdaterSettings3.h"

#include <spawn.h>
#include <unistd.h>

#include <mutex>

#include "quillmar/AppIds.h"
#include "quillmar/Version.h"
#include "updater/UpdaterBuild.h"

extern char** environ;

namespace quillmar::updater {

void resetVersions();  // Release.cpp

namespace {
std::mutex settingsLock;
std::shared_ptr<const UpdaterSettings3>& current() {
    static std::shared_ptr<const UpdaterSettings3> settings;
    return settings;
}
}  // namespace

UpdaterSettings3 UpdaterSettings3::build() {
    UpdaterSettings3 s;
    s.feedBase = build::feedBase;
    s.downloadBase = build::downloadBase;
    s.notesBase = build::notesBase;
    s.releaseKey = build::releaseKey;
    s.studioId = appIds::studio;
    s.architecture = build::architecture;
    // The keys every build has; the program's entry replaces them with its own, stamp included.
    s.bundle = std::make_shared<FixedBundle3>(FixedBundle3::Keys{{std::string(bundleKeys::shortVersion), std::string(version::text)},
                                                                 {std::string(bundleKeys::executable), std::string("quillmar")},
                                                                 {std::string(bundleKeys::identifier), std::string(appIds::studio)}});
    std::error_code error;
    s.executable = std::filesystem::read_symlink("/proc/self/exe", error);
    s.spawn = spawnBuild;
    return s;
}

std::shared_ptr<const UpdaterSettings3> updaterSettings() {
    std::lock_guard lock(settingsLock);
    auto& settings = current();
    if (!settings) settings = std::make_shared<const UpdaterSettings3>(UpdaterSettings3::build());
    return settings;
}

void installUpdaterSettings(UpdaterSettings3 settings) {
    {
        std::lock_guard lock(settingsLock);
        current() = std::make_shared<const UpdaterSettings3>(std::move(settings));
    }
    resetVersions();
}

int spawnBuild(const std::filesystem::path& executable, pid_t& pid) {
    const std::string path = executable.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid = 0;
    return posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
}

}  // namespace quillmar::updater
