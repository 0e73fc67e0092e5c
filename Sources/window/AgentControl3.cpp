/*
 * Keeps one process-wide pair of start and stop functions, shared by reference, and flips the
 * stage's agent flag around calls to them.
 */
#include "window/AgentControl3.h"

#include <exception>

#include "core/FailureText.h"
#include "core/Lang.h"
#include "stage/Studio.h"

namespace quillmar::window {

AgentControl3& agentControl3() {
    static AgentControl3 control;
    return control;
}

std::string toggleAgent3(stage::Studio& studio, bool english) {
    AgentControl3& control = agentControl3();
    if (studio.agentEnabled()) {
        // Calling an empty std::function throws, so a missing stop is skipped and the flag still
        // goes off.
        if (control.stop) control.stop();
        studio.setAgentEnabled(false);
        return {};
    }
    // A program without live control (tests, tools) cannot turn it on.
    if (!control.start) return english ? "Local agent control is not available." : "本机 Agent 控制不可用。";
    try {
        control.start(studio);
    } catch (const std::exception& error) {
        return describeFailure(error, english);
    }
    // Reached only when the start did not throw, so a failed start leaves the flag off.
    studio.setAgentEnabled(true);
    return {};
}

}  // namespace quillmar::window
