#pragma once

#include <mutex>

#include "platform/defaults/Defaults.h"

namespace quillmar::platform {

// Settings held only in memory, for tests. `failWrites` makes every change fail as a full disk would.
class MemoryDefaults final : public Defaults {
public:
    MemoryDefaults() = default;
    explicit MemoryDefaults(Map stored) : stored_(std::move(stored)) {}

    void registerDefaults(const Map& values) override;
    std::optional<DefaultsValue> object(std::string_view key) const override;

    // What is stored, without the registered layer.
    Map stored() const;
    void failWrites(bool fail);

protected:
    void change(std::string_view key, std::optional<DefaultsValue> value) override;

private:
    mutable std::mutex lock_;
    Map stored_;
    Map registered_;
    bool failWrites_ = false;
};

}  // namespace quillmar::platform
