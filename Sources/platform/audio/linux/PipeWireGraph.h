#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "platform/audio/Audio.h"

namespace quillmar::platform::pipewire {

// Makes sure pw_init ran once in this process.
void initialise();

// Held while a connection to the server is made (a context, or a stream with its own). libpipewire fills in
// the process's user name with getpwuid, whose result lives in one static buffer, so two threads making
// connections at once would race on it.
std::mutex& connectionLock();

// The node name in a "default.audio.*" value of the "default" metadata ({"name": "..."}); empty when the
// value is missing or not such an object.
std::string defaultNodeName(const char* value);

// Reads the graph over a connection of its own. `details` also binds every node for its full
// properties and reads the default and settings metadata; without it only the registry's own
// properties are read (enough for links). Nothing when the server does not answer within `limit`.
std::optional<AudioGraph> readGraph(std::chrono::milliseconds limit, bool details);

// The node at the far end of a stream's link, asked of the registry until `wait` has passed or the stream
// failed: the node a playback stream feeds (`outgoing`), or the node a capture stream records from.
// `own` gives the stream's node once it has one; each registry read takes at most `limit`.
std::optional<std::uint32_t> linkedNode(const std::function<std::optional<std::uint32_t>()>& own, bool outgoing,
                                        std::chrono::milliseconds wait, std::chrono::milliseconds limit,
                                        const std::function<bool()>& failed);

// Waits in short steps until `done` or `failed` holds, or `wait` has passed; returns `done()`.
bool waitUntil(const std::function<bool()>& done, const std::function<bool()>& failed, std::chrono::milliseconds wait);

}  // namespace quillmar::platform::pipewire
