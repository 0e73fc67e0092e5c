/*
 * Keeps settings in two maps, stored over registered, and can pretend that writes fail. A change
 * reaches the stored map either way; the failure switch only decides what is reported and
 * answered. `lock_` guards the maps and the switch.
 */
#include "platform/defaults/fake/MemoryDefaults.h"

#include <cerrno>

namespace quillmar::platform {

void MemoryDefaults::registerDefaults(const Map& values) {
    std::lock_guard lock(lock_);
    for (const auto& [k, v] : values) registered_.insert_or_assign(k, v);
}

std::optional<DefaultsValue> MemoryDefaults::object(std::string_view key) const {
    std::lock_guard lock(lock_);
    if (auto it = stored_.find(key); it != stored_.end()) return it->second;
    if (auto it = registered_.find(key); it != registered_.end()) return it->second;
    return std::nullopt;
}

Defaults::Map MemoryDefaults::stored() const {
    std::lock_guard lock(lock_);
    return stored_;
}

void MemoryDefaults::failWrites(bool fail, int error) {
    std::lock_guard lock(lock_);
    failWrites_ = fail;
    error_ = error;
}

bool MemoryDefaults::change(std::string_view key, std::optional<DefaultsValue> value) {
    bool failed = false;
    int error = 0;
    {
        std::lock_guard lock(lock_);
        failed = failWrites_;
        error = error_;
        if (value) {
            stored_.insert_or_assign(std::string(key), std::move(*value));
        } else if (auto it = stored_.find(key); it != stored_.end()) {
            stored_.erase(it);
        }
    }
    // Reported after `lock_` is released, because a watcher may look up a setting and `object`
    // takes the same lock. While writes fail, even removing a missing key is reported as a
    // failure.
    if (!failed) {
        writeStored();
        return true;
    }
    writeFailed({DefaultsWriteFailure::Cause::unwritable, error, "defaults.json", std::string(key),
                 "无法保存设置"});
    return false;
}

}  // namespace quillmar::platform
