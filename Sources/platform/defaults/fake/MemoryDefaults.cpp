#include "platform/defaults/fake/MemoryDefaults.h"

#include "core/Failure.h"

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

void MemoryDefaults::failWrites(bool fail) {
    std::lock_guard lock(lock_);
    failWrites_ = fail;
}

void MemoryDefaults::change(std::string_view key, std::optional<DefaultsValue> value) {
    std::lock_guard lock(lock_);
    if (failWrites_) throw Failure("无法保存设置");
    if (value) {
        stored_.insert_or_assign(std::string(key), std::move(*value));
    } else if (auto it = stored_.find(key); it != stored_.end()) {
        stored_.erase(it);
    }
}

}  // namespace quillmar::platform
