#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quillmar::routing {

// Microphone access, asked for before a routing run records interface channels.
class LoopPermission3 {
public:
    using Answer = std::function<void(bool granted)>;

    virtual ~LoopPermission3() = default;
    // `answer` runs later on the main thread, never within the call.
    virtual void request(Answer answer) = 0;

    // Linux lets every program capture; the answer still comes through the event loop, as an asked-for
    // permission would, so a stop in between is honoured the same way.
    static std::unique_ptr<LoopPermission3> standard();

    // "Allow microphone access in System Settings." in the interface language.
    static std::string refusedText();
};

}  // namespace quillmar::routing
