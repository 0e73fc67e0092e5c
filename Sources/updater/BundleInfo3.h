#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/defaults/Defaults.h"

namespace quillmar::updater {

// The information keys the program was built with.
class BundleInfo3 {
public:
    virtual ~BundleInfo3() = default;
    virtual std::optional<platform::DefaultsValue> value(std::string_view key) const = 0;
};

// Keys fixed when the bundle is made (the build's constants, a downloaded build's bundle.json, or a test's).
class FixedBundle3 final : public BundleInfo3 {
public:
    using Keys = std::map<std::string, platform::DefaultsValue, std::less<>>;
    explicit FixedBundle3(Keys keys = {}) : keys_(std::move(keys)) {}
    std::optional<platform::DefaultsValue> value(std::string_view key) const override {
        auto it = keys_.find(key);
        if (it == keys_.end()) return std::nullopt;
        return it->second;
    }
    const Keys& keys() const noexcept { return keys_; }

private:
    Keys keys_;
};

// The key names.
namespace bundleKeys {
inline constexpr std::string_view releaseVersion = "VelunReleaseVersion";
inline constexpr std::string_view shortVersion = "CFBundleShortVersionString";
inline constexpr std::string_view executable = "CFBundleExecutable";
inline constexpr std::string_view audioOnly = "VelunAudioOnly";
inline constexpr std::string_view identifier = "CFBundleIdentifier";
}  // namespace bundleKeys

}  // namespace quillmar::updater
