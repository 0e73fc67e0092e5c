#pragma once

#include <memory>
#include <mutex>

#include "platform/plugins/Plugins.h"

namespace quillmar::platform {

// The LV2 host over lilv: one world at a time, loaded from LV2_PATH (lilv's default path when it is
// unset) at the first use and again at each rescan; every lilv call on a world goes under that world's
// lock. Plug-ins are found only by URI in the current world: no path is ever loaded.
class LilvHost final : public PluginHost {
public:
    static LilvHost& shared();

    std::vector<PluginInfo> plugins() override;
    std::vector<PluginPreset> presets(std::string_view uri) override;
    void rescan() override;

    // Takes the lock that every lilv call on the current world holds, as a plug-in hanging in its instantiation does (for tests
    // of what must still answer meanwhile).
    static std::unique_lock<std::mutex> holdWorld();

protected:
    std::unique_ptr<PluginInstance> instantiate(std::string_view uri) override;

private:
    LilvHost();
};

}  // namespace quillmar::platform
