#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/appicons/AppIcons.h"

namespace quillmar::platform {

// Icons a test hands out; it keeps every id it was asked for, so tests can count lookups.
class FakeAppIcons final : public AppIcons {
public:
    void add(std::string id, AppIcon icon) { icons_[std::move(id)] = std::move(icon); }
    const std::vector<std::string>& asked() const { return asked_; }

    std::optional<AppIcon> lookup(std::string_view id) override {
        asked_.emplace_back(id);
        auto it = icons_.find(std::string(id));
        if (it == icons_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, AppIcon> icons_;
    std::vector<std::string> asked_;
};

}  // namespace quillmar::platform
