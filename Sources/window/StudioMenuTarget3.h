#pragma once

#include <QObject>

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "tools/StudioRouting3.h"

namespace quillmar::window {

// What a focused surface offers the studio menu: its routing snapshot and the two ways in.
struct StudioMenuTarget3 {
    tools::StudioRouting3 policy;
    std::function<void()> directory;
    std::function<void(tools::StudioTool3)> open;
};

// The object a window publishes under the studio menu's focus key; the menu asks it for a fresh target
// each time it is drawn or chosen from.
class MenuTargetSource3 : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    virtual std::optional<StudioMenuTarget3> menuTarget() = 0;

signals:
    // The target may have changed: menus built from it are out of date.
    void menuTargetChanged();
};

// The language flag and the focused target's policy.
struct StudioMenuLayout3 {
    bool english = false;
    std::optional<tools::StudioRouting3> policy;

    // The tools, in their order, whose opening the policy allows; none without a policy.
    std::vector<tools::StudioTool3> available(std::span<const tools::StudioTool3> tools) const {
        std::vector<tools::StudioTool3> out;
        if (!policy) return out;
        for (tools::StudioTool3 t : tools)
            if (!policy->rejection(tools::StudioRequest3::open(t))) out.push_back(t);
        return out;
    }
};

}  // namespace quillmar::window
