#pragma once

#include <cerrno>
#include <mutex>

#include "platform/defaults/Defaults.h"

namespace quillmar::platform {

// Settings held only in memory, for tests. `failWrites` makes every change fail as a read-only folder
// would: the change is kept in memory and reported as not stored.
class MemoryDefaults final : public Defaults {
public:
    MemoryDefaults() = default;
    explicit MemoryDefaults(Map stored) : stored_(std::move(stored)) {}

    void registerDefaults(const Map& values) override;
    std::optional<DefaultsValue> object(std::string_view key) const override;

    // What is held, without the registered layer.
    Map stored() const;
    // `error` is the system's error number the failures report (a read-only folder unless told).
    void failWrites(bool fail, int error = EROFS);

protected:
    bool change(std::string_view key, std::optional<DefaultsValue> value) override;

private:
    mutable std::mutex lock_;
    Map stored_;
    Map registered_;
    bool failWrites_ = false;
    int error_ = EROFS;
};

}  // namespace quillmar::platform
