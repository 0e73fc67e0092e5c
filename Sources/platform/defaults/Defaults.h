#pragma once

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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

// Why a change could not be stored. The change itself stays in memory for the rest of the run.
struct DefaultsWriteFailure {
    enum class Cause {
        unwritable,  // the file or its folder cannot be written (read-only, full, a file in the way)
        tooLarge,    // the settings would be larger than the store accepts
        unreadKept,  // the file could not be read at start and is kept as it is, so it is never overwritten
        invalidText, // the key or value is not text the file can hold; this change alone is refused
    };
    Cause cause = Cause::unwritable;
    // The system's error number of an unwritable store, else 0.
    int error = 0;
    // The settings file.
    std::filesystem::path file;
    // The setting whose change could not be stored.
    std::string key;
    // The store's own words for it.
    std::string detail;
};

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

    // Stores a value and answers whether it is on disk. It never throws for a store that cannot be
    // written (a key or value that is not valid text is refused and changes nothing): the value is then
    // kept in memory for the rest of the run (every lookup sees it, and the
    // next write that succeeds stores it too), the failure is reported once per cause to the watchers
    // (see `takeWriteFailure`), and the answer is false, with the reason in `lastWriteFailure`.
    bool set(std::string_view key, DefaultsValue value) { return change(key, std::move(value)); }
    bool set(std::string_view key, bool value) { return change(key, DefaultsValue(value)); }
    template <std::integral I>
        requires(!std::same_as<I, bool>)
    bool set(std::string_view key, I value) {
        return change(key, DefaultsValue(static_cast<std::int64_t>(value)));
    }
    bool set(std::string_view key, double value) { return change(key, DefaultsValue(value)); }
    bool set(std::string_view key, std::string value) { return change(key, DefaultsValue(std::move(value))); }
    bool set(std::string_view key, std::string_view value) { return change(key, DefaultsValue(std::string(value))); }
    bool set(std::string_view key, const char* value) { return change(key, DefaultsValue(std::string(value))); }
    bool set(std::string_view key, Bytes value) { return change(key, DefaultsValue(std::move(value))); }
    bool set(std::string_view key, DefaultsList value) { return change(key, DefaultsValue(std::move(value))); }

    // Removes the stored value; the registered one (if any) shows again. Answers as `set` does.
    bool remove(std::string_view key) { return change(key, std::nullopt); }

    // Why the last change that could not be stored failed; nothing once a later change was stored.
    std::optional<DefaultsWriteFailure> lastWriteFailure() const;

    // The next failure of a cause not told before in this run (one per cause: a read-only folder is told
    // once however many settings then fail), so that the window that takes it says so once; nothing when
    // every cause was told.
    std::optional<DefaultsWriteFailure> takeWriteFailure();

    // Calls `watcher` (on the thread that changed the setting) whenever a failure of a new cause waits to
    // be taken. Answers a number for `unwatchWriteFailures`.
    int watchWriteFailures(std::function<void()> watcher);
    void unwatchWriteFailures(int watch);

    // Where the settings that could not be read at start are kept, the first time this is asked, so that
    // the window that opens next says so once; nothing after that, or when everything read.
    virtual std::optional<std::filesystem::path> takeUnreadFile() { return std::nullopt; }

protected:
    // Stores (or, with nothing, removes) one key; answers whether that is on disk. An implementation
    // reports what it could not store with `writeFailed` (outside its own lock) and never throws for it.
    virtual bool change(std::string_view key, std::optional<DefaultsValue> value) = 0;

    // Records a failed write and tells the watchers when its cause is new.
    void writeFailed(DefaultsWriteFailure failure);
    // Records that a write was stored.
    void writeStored();

private:
    mutable std::mutex failureLock_;
    std::optional<DefaultsWriteFailure> last_;
    std::vector<DefaultsWriteFailure> untold_;
    std::vector<std::pair<DefaultsWriteFailure::Cause, int>> causes_;
    std::map<int, std::function<void()>> watchers_;
    int nextWatch_ = 0;
};

// The process-wide settings. Unless one was installed, the first call opens the user's file
// ($XDG_CONFIG_HOME/Quillmar/defaults.json). The reference stays valid until the instance is replaced.
Defaults& defaults();

// Installs the process-wide settings (tests install a fake) and returns the one it replaces; passing
// nothing goes back to opening the user's file on next use.
std::shared_ptr<Defaults> installDefaults(std::shared_ptr<Defaults> replacement);

}  // namespace quillmar::platform
