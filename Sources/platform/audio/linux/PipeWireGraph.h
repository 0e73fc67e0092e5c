#pragma once

#include <chrono>
#include <optional>

#include "platform/audio/Audio.h"

namespace quillmar::platform::pipewire {

// Makes sure pw_init ran once in this process.
void initialise();

// Reads the graph over a connection of its own. `details` also binds every node for its full
// properties and reads the default and settings metadata; without it only the registry's own
// properties are read (enough for links). Nothing when the server does not answer within `limit`.
std::optional<AudioGraph> readGraph(std::chrono::milliseconds limit, bool details);

}  // namespace quillmar::platform::pipewire
