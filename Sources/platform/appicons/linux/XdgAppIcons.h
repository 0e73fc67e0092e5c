#pragma once

#include "platform/appicons/AppIcons.h"

namespace quillmar::platform {

// The stream icon table, then the desktop entries of `desktopEntries()`.
class XdgAppIcons final : public AppIcons {
public:
    std::optional<AppIcon> lookup(std::string_view id) override;
};

}  // namespace quillmar::platform
