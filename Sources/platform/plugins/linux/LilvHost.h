#pragma once

#include <memory>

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

protected:
    std::unique_ptr<PluginInstance> instantiate(std::string_view uri) override;

private:
    LilvHost();
};

}  // namespace quillmar::platform
