#pragma once

// A stage over a temporary folder, with its own audio-ownership folder and in-memory settings, playing a
// dry song (no reverb) on the default output of the test graph: what its tests record is the dry sound.

#include <filesystem>
#include <memory>
#include <string>

#include "core/Song.h"
#include "platform/defaults/Folders.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "stage/Studio.h"

namespace quillmar::pipewiretest {

struct LiveStage {
    platform::TemporaryFolder folder;
    platform::MemoryDefaults defaults;
    std::unique_ptr<stage::Studio> studio;

    explicit LiveStage(const std::string& name, Song song = {}) : folder(name) {
        stage::StageEnvironment env;
        env.ownershipFolder = folder.path() / "ownership";
        std::filesystem::create_directories(env.ownershipFolder);
        studio = std::make_unique<stage::Studio>(false, folder.path() / "stage", defaults, env);
        song.reverb.enabled = false;
        song.reverbAutomation = false;
        studio->setSong(song);
    }
    // A file in the stage's folder, for recordings.
    std::string file(const char* name) const { return (folder.path() / name).string(); }
};

}  // namespace quillmar::pipewiretest
