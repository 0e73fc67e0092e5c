#pragma once

#include <functional>
#include <string>

namespace quillmar::stage {
class Studio;
}

namespace quillmar::window {

// The local agent listener the project menu turns on and off. Live control sits in its own library, so the
// program's entry installs the pair over the process's live-control server; tests install their own.
// `start` throws when the listener cannot start.
struct AgentControl3 {
    std::function<void(stage::Studio&)> start;
    std::function<void()> stop;
};

AgentControl3& agentControl3();

// Turns agent control on or off for `studio`: the flag goes on only when the start succeeded. Returns the
// failure's text, empty on success.
std::string toggleAgent3(stage::Studio& studio, bool english);

}  // namespace quillmar::window
