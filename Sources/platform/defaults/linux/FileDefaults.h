#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

#include "platform/defaults/Defaults.h"

namespace quillmar::platform {

// Settings kept in one JSON file, rewritten atomically on every change. The file is one object from
// key to a one-member object whose key names the value's type, so every type reads back as itself:
//
//   {"count":{"int":3},"gain":{"double":1.0},"name":{"string":"钢琴"},"on":{"bool":true},
//    "blob":{"bytes":"AAEC"}}
//
// ("bytes" holds standard Base64 with padding.) A file that is not of this form, or larger than
// `limit`, is renamed aside to "<name>.corrupt-<UTC time>" with its bytes intact and the settings
// start from the registered layer.
class FileDefaults final : public Defaults {
public:
    static constexpr std::uint64_t limit = 16u << 20;

    explicit FileDefaults(std::filesystem::path file);

    // $XDG_CONFIG_HOME/Quillmar/defaults.json (with ~/.config when XDG_CONFIG_HOME is unset or
    // relative).
    static std::filesystem::path standardFile();

    void registerDefaults(const Map& values) override;
    std::optional<DefaultsValue> object(std::string_view key) const override;

    const std::filesystem::path& file() const noexcept { return file_; }
    // Where an unreadable file found at start was moved.
    std::optional<std::filesystem::path> movedAside() const;
    // The copy moved aside, or the file itself when it could not be moved (it is then never written).
    std::optional<std::filesystem::path> takeUnreadFile() override;

protected:
    void change(std::string_view key, std::optional<DefaultsValue> value) override;

private:
    void load();
    void save(const Map& values) const;

    std::filesystem::path file_;
    mutable std::mutex lock_;
    Map stored_;
    Map registered_;
    std::optional<std::filesystem::path> movedAside_;
    // Set when a file that could not be read could not be moved aside either: it is never overwritten.
    bool keepOff_ = false;
    bool told_ = false;
};

}  // namespace quillmar::platform
