#include "window/AgentControl3.h"

#include <exception>

#include "automation/LiveControl.h"
#include "core/FailureText.h"
#include "stage/Studio.h"

namespace quillmar::window {

AgentControl3& agentControl3() {
    static AgentControl3 control{
        [](stage::Studio& studio) { automation::LiveControl::shared().start(studio, false); },
        [] { automation::LiveControl::shared().stop(); },
    };
    return control;
}

std::string toggleAgent3(stage::Studio& studio, bool english) {
    AgentControl3& control = agentControl3();
    if (studio.agentEnabled()) {
        if (control.stop) control.stop();
        studio.setAgentEnabled(false);
        return {};
    }
    try {
        if (control.start) control.start(studio);
    } catch (const std::exception& error) {
        return describeFailure(error, english);
    }
    studio.setAgentEnabled(true);
    return {};
}

}  // namespace quillmar::window
