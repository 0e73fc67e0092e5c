#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/Bytes.h"

namespace quillmar::platform {

// One entry of a stored list: any of the single kinds.
using DefaultsEntry = std::variant<bool, std::int64_t, double, std::string, Bytes>;
// A list of entries, which may mix kinds; lists hold no lists.
using DefaultsList = std::vector<DefaultsEntry>;
// One stored setting; it keeps its type (a double stays a double even when it is whole).
using DefaultsValue = std::variant<bool, std::int64_t, double, std::string, Bytes, DefaultsList>;

// The user's settings: stored values over a layer of registered defaults that lookups fall through to.
// Implementations are safe to use from any thread.
class Defaults {
public:
    using Map = std::map<std::string, DefaultsValue, std::less<>>;

    virtual ~Defaults() = default;

    // Adds to (or replaces keys of) the registered layer. Registered values are never stored.
    virtual void registerDefaults(const Map& values) = 0;

    // The stored value, else the registered one.
    virtual std::optional<DefaultsValue> object(std::string_view key) const = 0;

    // Typed lookups in the manner of the desktop's user defaults: a missing key gives false / 0 /
    // nothing; numbers and Booleans convert into each other (a double is cut towards zero and clamped
    // for `integer`), and a text converts when it is wholly a number or "true"/"yes"/"false"/"no".
    // `string` also gives the decimal text of a number. `data` gives bytes only.
    bool boolean(std::string_view key) const;
    std::int64_t integer(std::string_view key) const;
    double number(std::string_view key) const;
    std::optional<std::string> string(std::string_view key) const;
    std::optional<Bytes> data(std::string_view key) const;
    // A list only: nothing for a missing key or a value of another kind.
    std::optional<DefaultsList> list(std::string_view key) const;

    // Stores a value. A stored change is on disk when this returns; if it cannot be stored, `Failure`
    // is thrown and nothing changes.
    void set(std::string_view key, DefaultsValue value) { change(key, std::move(value)); }
    void set(std::string_view key, bool value) { change(key, DefaultsValue(value)); }
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    void set(std::string_view key, I value) {
        change(key, DefaultsValue(static_cast<std::int64_t>(value)));
    }
    void set(std::string_view key, double value) { change(key, DefaultsValue(value)); }
    void set(std::string_view key, std::string value) { change(key, DefaultsValue(std::move(value))); }
    void set(std::string_view key, std::string_view value) { change(key, DefaultsValue(std::string(value))); }
    void set(std::string_view key, const char* value) { change(key, DefaultsValue(std::string(value))); }
    void set(std::string_view key, Bytes value) { change(key, DefaultsValue(std::move(value))); }
    void set(std::string_view key, DefaultsList value) { change(key, DefaultsValue(std::move(value))); }

    // Removes the stored value; the registered one (if any) shows again.
    void remove(std::string_view key) { change(key, std::nullopt); }

    // Where the settings that could not be read at start are kept, the first time this is asked, so that
    // the window that opens next says so once; nothing after that, or when everything read.
    virtual std::optional<std::filesystem::path> takeUnreadFile() { return std::nullopt; }

protected:
    // Stores (or, with nothing, removes) one key.
    virtual void change(std::string_view key, std::optional<DefaultsValue> value) = 0;
};

// The process-wide settings. Unless one was installed, the first call opens the user's file
// ($XDG_CONFIG_HOME/Quillmar/defaults.json). The reference stays valid until the instance is replaced.
Defaults& defaults();

// Installs the process-wide settings (tests install a fake) and returns the one it replaces; passing
// nothing goes back to opening the user's file on next use.
std::shared_ptr<Defaults> installDefaults(std::shared_ptr<Defaults> replacement);

}  // namespace quillmar::platform
