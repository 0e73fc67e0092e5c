#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "updater/BundleInfo3.h"

namespace quillmar::updater {

// Everything the updater takes from the build and the running process, in one object that the program's
// entry completes (the bundle keys) and tests replace (a server on loopback, a test key, a fake install).
struct UpdaterSettings3 {
    // HTTPS addresses ending in "/"; "http://127.0.0.1:…/" is accepted for tests only.
    std::string feedBase;
    std::string downloadBase;
    std::string notesBase;
    // The Ed25519 release public key as 64 lowercase hex digits; empty in a build without one.
    std::string releaseKey;
    // The studio's application id (the cache folder's name and the id bundle.json must name).
    std::string studioId;
    // "x86_64" or "aarch64".
    std::string architecture;
    // The running build's information keys.
    std::shared_ptr<const BundleInfo3> bundle;
    // The running executable; its folder's parent is the install folder.
    std::filesystem::path executable;
    // Starts the installed build at that path and sets its process id; gives 0 or the error number.
    std::function<int(const std::filesystem::path&, pid_t&)> spawn;
    // How long a newly installed build has to confirm that it really started before the old one comes back.
    std::chrono::milliseconds startWait{20'000};

    // The build's own values, the running executable and the real spawn.
    static UpdaterSettings3 build();
};

// The process's settings (a snapshot that stays valid while held): `UpdaterSettings3::build()` until one is installed.
std::shared_ptr<const UpdaterSettings3> updaterSettings();
// Replaces them; the versions derived from the bundle are computed again on next use.
void installUpdaterSettings(UpdaterSettings3 settings);

// posix_spawn of the executable with only its own path as argument and this process's environment.
int spawnBuild(const std::filesystem::path& executable, pid_t& pid);

}  // namespace quillmar::updater
