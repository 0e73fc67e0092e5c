#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <set>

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
//
// A change that cannot be written (a read-only or full folder, a file larger than `limit`) is kept in
// memory and reported (see `Defaults::set`); each later write writes everything held, so nothing is lost
// once the folder can be written again. A value that alone would make the file too large is held back
// from the file (its last stored value stays there) so that it does not keep every other setting off the
// disk too.
class FileDefaults final : public Defaults {
public:
    static constexpr std::uint64_t limit = 16u << 20;

    // `largest` is the largest file written and read (tests pass a small one).
    explicit FileDefaults(std::filesystem::path file, std::uint64_t largest = limit);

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
    bool change(std::string_view key, std::optional<DefaultsValue> value) override;

private:
    void load();
    void save(const Map& values) const;
    // What the file should hold: what is held, with the values held back at their stored form.
    Map written() const;

    std::filesystem::path file_;
    std::uint64_t largest_;
    mutable std::mutex lock_;
    // What lookups see.
    Map stored_;
    // What the file holds as far as this process knows.
    Map disk_;
    // Keys whose value would make the file too large: their held value is not written.
    std::set<std::string, std::less<>> heldBack_;
    Map registered_;
    std::optional<std::filesystem::path> movedAside_;
    // Set when a file that could not be read could not be moved aside either: it is never overwritten.
    bool keepOff_ = false;
    bool told_ = false;
};

}  // namespace quillmar::platform
