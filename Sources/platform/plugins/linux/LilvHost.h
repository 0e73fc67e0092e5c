#pragma once

#include <memory>
#include <mutex>

#include "platform/plugins/Plugins.h"

namespace quillmar::platform {

// The LV2 host over lilv: one world per process, loaded once from LV2_PATH (lilv's default path when it
// is unset); every lilv call goes under one lock. Plug-ins are found only by URI in that world: no path
// is ever loaded.
class LilvHost final : public PluginHost {
public:
    static LilvHost& shared();

    std::vector<PluginInfo> plugins() override;
    std::vector<PluginPreset> presets(std::string_view uri) override;

    // Takes the lock that every lilv call holds, as a plug-in hanging in its instantiation does (for tests
    // of what must still answer meanwhile).
    static std::unique_lock<std::mutex> holdWorld();

protected:
    std::unique_ptr<PluginInstance> instantiate(std::string_view uri) override;

private:
    LilvHost();
};

}  // namespace quillmar::platform
