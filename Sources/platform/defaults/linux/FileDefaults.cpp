/*
 * Keeps the settings in memory and in one JSON file, where each key holds a single tagged value.
 * Construction reads the file; one that cannot be read is moved aside or, failing that, left in
 * place and not overwritten. Each change edits `stored_` first, then writes the whole set, and
 * `disk_` follows only once the write succeeded. Keys whose values made the file too large are
 * named in `heldBack_` and written with their last value on disk. `lock_` covers all this, and
 * failures are reported after it is released.
 */
#include "platform/defaults/linux/FileDefaults.h"

#include <cerrno>
#include <ctime>
#include <system_error>

#include <sys/stat.h>

#include "core/AtomicFile.h"
#include "core/Files3.h"
#include "core/Json.h"
#include "platform/defaults/Folders.h"

namespace quillmar::platform {

namespace {

// One tagged value of a single kind: {"string": "..."}.
DefaultsEntry single(const json::In& entry) {
    if (entry.value().kind() != json::Value::Kind::object || entry.value().members().size() != 1)
        entry.fail("a setting must be one tagged value");
    // "list" is not among the tags below, so a list inside a list is refused, and with it the
    // whole file.
    const auto& [tag, _] = entry.value().members().front();
    if (tag == "bool") return entry["bool"].boolean();
    if (tag == "int") return entry["int"].integer();
    if (tag == "double") return entry["double"].number();
    if (tag == "string") return entry["string"].text();
    if (tag == "bytes") return entry["bytes"].bytes();
    entry.fail("unknown setting type");
}

// The tagged form of one value of a single kind; texts are borrowed from `v`, which must outlive the write.
template <class T>
json::Value tagged(const T& v) {
    // The tag comes from the exact C++ type, not the value: a double 3.0 is written under "double"
    // and is read back as a double.
    auto entry = json::Value::object();
    if constexpr (std::is_same_v<T, bool>) entry.set("bool", v);
    else if constexpr (std::is_same_v<T, std::int64_t>) entry.set("int", v);
    else if constexpr (std::is_same_v<T, double>) entry.set("double", v);
    else if constexpr (std::is_same_v<T, std::string>) entry.set("string", json::Value::borrowed(v));
    else entry.set("bytes", json::Value::base64(v));
    return entry;
}

// All or nothing: one bad entry fails the whole file, so a partly read set never replaces the
// settings.
Defaults::Map decode(const Bytes& bytes) {
    auto root = json::parse(bytes.view());
    json::In in(root);
    if (root.kind() != json::Value::Kind::object) in.fail("settings must be an object");
    Defaults::Map out;
    in.members([&](std::string_view key, const json::In& entry) {
        if (entry.value().kind() != json::Value::Kind::object || entry.value().members().size() != 1) {
            entry.fail("a setting must be one tagged value");
        }
        const auto& [tag, _] = entry.value().members().front();
        DefaultsValue v;
        if (tag == "list") {
            DefaultsList list;
            entry["list"].each([&](const json::In& item) { list.push_back(single(item)); });
            v = std::move(list);
        } else {
            // An entry's variant is a different type from a setting's, so the value is unpacked
            // and assigned by its own kind.
            std::visit([&](auto&& e) { v = std::move(e); }, single(entry));
        }
        // A second entry for the same key is refused rather than letting one of the two win
        // silently.
        if (!out.emplace(std::string(key), std::move(v)).second) entry.fail("repeated key");
    });
    return out;
}

// The JSON tree borrows texts from `values`, so it is turned into a string here, before either can
// go away.
std::string encode(const Defaults::Map& values) {
    auto root = json::Value::object();
    for (const auto& [key, value] : values) {
        if (const auto* list = std::get_if<DefaultsList>(&value)) {
            auto items = json::Value::array(list->size());
            for (const auto& item : *list) items.push(std::visit([](const auto& v) { return tagged(v); }, item));
            auto entry = json::Value::object();
            entry.set("list", std::move(items));
            root.set(key, std::move(entry));
        } else {
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // Lists were handled above, but visit still compiles this lambda for them;
                    // without the test, `tagged` would take a list for bytes.
                    if constexpr (!std::is_same_v<T, DefaultsList>) root.set(key, tagged<T>(v));
                },
                value);
        }
    }
    return json::write(root);
}

// Settings that would be refused at the next start.
class TooLarge : public Failure {
public:
    TooLarge() : Failure("无法保存设置：设置过大") {}
};

// A key or value that is not text the file can hold (the values already held always are).
class InvalidText : public Failure {
public:
    explicit InvalidText(std::string why) : Failure(std::move(why)) {}
};

// Whole seconds only, so two files set aside within one second get the same stamp; `load` then
// adds a number.
std::string utcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &tm);
    return text;
}

}  // namespace

FileDefaults::FileDefaults(std::filesystem::path file, std::uint64_t largest)
    : file_(std::move(file)), largest_(largest) {
    load();
    // The file's content as far as known, empty when it was missing or unreadable. `written` falls
    // back on it for held-back keys.
    disk_ = stored_;
}

std::filesystem::path FileDefaults::standardFile() { return Folders::config("Quillmar") / "defaults.json"; }

void FileDefaults::load() {
    try {
        stored_ = decode(Files3::read(file_, largest_));
        return;
    } catch (const SystemFailure& e) {
        // No file yet is the normal first start: the settings stay empty and saving is allowed.
        if (e.error() == ENOENT) return;
        // Anything else (a folder in the way, no permission) is handled like a bad file below.
    } catch (const Failure&) {
        // Too large, not JSON, or not of our form.
    }
    stored_.clear();
    std::string base = file_.string() + ".corrupt-" + utcStamp();
    // The first name has no number, then come "-2", "-3" and so on up to "-100". Only a taken name
    // is worth another try; any other failure ends the loop.
    for (int n = 1; n <= 100 && !movedAside_; ++n) {
        std::filesystem::path aside = n == 1 ? base : base + "-" + std::to_string(n);
        try {
            AtomicFile::moveAside(file_, aside);
            movedAside_ = aside;
        } catch (const AlreadyExists&) {
            continue;
        } catch (const Failure&) {
            break;
        }
    }
    // The unread file is still in place, so `save` must refuse from here on or it would overwrite
    // it.
    if (!movedAside_) keepOff_ = true;
}

// Encoding comes first, so bad text is reported as such even when the file may not be written.
// `change` tells the causes apart by exception type, so each kind of refusal needs its own.
void FileDefaults::save(const Map& values) const {
    std::string text;
    try {
        text = encode(values);
    } catch (const std::exception& e) {
        throw InvalidText(e.what());
    }
    if (keepOff_) throw Failure("无法保存设置：“" + file_.string() + "” 无法读取，未覆盖");
    // A file this size would be refused at the next start.
    if (text.size() > largest_) throw TooLarge();
    // Empty for a bare file name such as "defaults.json"; there is then no folder to create.
    auto folder = file_.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) throw SystemFailure::of("无法创建文件夹", folder, ec.value());
    }
    // Only the settings' own folder: a bare file name may sit in any folder of the user's.
    if (!folder.empty()) AtomicFile::sweepOnce(folder);
    AtomicFile::write(file_, text, 0600);
}

// Registered values go into a map that `written` does not read, which keeps them out of the file.
void FileDefaults::registerDefaults(const Map& values) {
    std::lock_guard lock(lock_);
    for (const auto& [k, v] : values) registered_.insert_or_assign(k, v);
}

std::optional<DefaultsValue> FileDefaults::object(std::string_view key) const {
    std::lock_guard lock(lock_);
    if (auto it = stored_.find(key); it != stored_.end()) return it->second;
    if (auto it = registered_.find(key); it != registered_.end()) return it->second;
    return std::nullopt;
}

std::optional<std::filesystem::path> FileDefaults::movedAside() const {
    std::lock_guard lock(lock_);
    return movedAside_;
}

std::optional<std::filesystem::path> FileDefaults::takeUnreadFile() {
    std::lock_guard lock(lock_);
    if (told_ || (!movedAside_ && !keepOff_)) return std::nullopt;
    told_ = true;
    // When the file could not be moved, it is still at its own path, and that is the answer.
    return movedAside_ ? *movedAside_ : file_;
}

// The set meant for the file: memory, except that each held-back key takes its value from `disk_`,
// or is left out if it has none there. If "a" is "x" on disk and too large in memory, "x" is
// written again. The caller must hold `lock_`.
Defaults::Map FileDefaults::written() const {
    Map out = stored_;
    for (const auto& key : heldBack_) {
        if (auto it = disk_.find(key); it != disk_.end()) out.insert_or_assign(key, it->second);
        else out.erase(key);
    }
    return out;
}

bool FileDefaults::change(std::string_view key, std::optional<DefaultsValue> value) {
    std::optional<DefaultsWriteFailure> failure;
    {
        std::lock_guard lock(lock_);
        // As it was, for a change that is refused.
        std::optional<DefaultsValue> before;
        if (auto it = stored_.find(key); it != stored_.end()) before = it->second;
        const bool wasHeldBack = heldBack_.contains(key);
        if (value) {
            stored_.insert_or_assign(std::string(key), std::move(*value));
        } else if (before) {
            stored_.erase(stored_.find(key));
        } else if (disk_.find(key) == disk_.end()) {
            // Neither memory nor the file has the key, so there is nothing to write. A key gone
            // from memory but still on disk, after a removal that failed to save, goes on to
            // another write.
            return true;
        }
        // `disk_` needs no undoing, since it changes only after a successful save. `before` is
        // moved from, so this may run once.
        const auto undo = [&] {
            if (before) stored_.insert_or_assign(std::string(key), std::move(*before));
            else if (auto it = stored_.find(key); it != stored_.end()) stored_.erase(it);
            if (wasHeldBack) heldBack_.insert(std::string(key));
        };
        // The key is written again as it is now: smaller, it may fit.
        if (auto it = heldBack_.find(key); it != heldBack_.end()) heldBack_.erase(it);
        // Calls `written` anew each time, so a second run after `heldBack_` has changed tries a
        // different set. The specific types must be caught before std::exception, which would
        // otherwise take them all.
        const auto attempt = [&]() -> std::optional<DefaultsWriteFailure> {
            Map next = written();
            try {
                save(next);
                disk_ = std::move(next);
                return std::nullopt;
            } catch (const InvalidText& e) {
                return DefaultsWriteFailure{DefaultsWriteFailure::Cause::invalidText, 0, file_, std::string(key),
                                            e.message()};
            } catch (const TooLarge& e) {
                return DefaultsWriteFailure{DefaultsWriteFailure::Cause::tooLarge, 0, file_, std::string(key), e.message()};
            } catch (const SystemFailure& e) {
                return DefaultsWriteFailure{DefaultsWriteFailure::Cause::unwritable, e.error(), file_, std::string(key),
                                            e.message()};
            } catch (const std::exception& e) {
                // The refusal to overwrite an unread file arrives here as a plain `Failure`;
                // `keepOff_` tells it from other errors.
                const auto cause =
                    keepOff_ ? DefaultsWriteFailure::Cause::unreadKept : DefaultsWriteFailure::Cause::unwritable;
                return DefaultsWriteFailure{cause, 0, file_, std::string(key), e.what()};
            }
        };
        failure = attempt();
        // Text the file cannot hold would keep every later write off the disk: only this change is refused.
        if (failure && failure->cause == DefaultsWriteFailure::Cause::invalidText) undo();
        if (failure && failure->cause == DefaultsWriteFailure::Cause::tooLarge) {
            // Without this value the rest may still fit: it alone stays in memory only.
            heldBack_.insert(std::string(key));
            if (auto other = attempt(); other && other->cause != DefaultsWriteFailure::Cause::tooLarge)
                failure = std::move(other);
        }
    }
    // Outside `lock_`, because the watchers called by `writeFailed` may read settings, and
    // `object` takes that lock.
    if (!failure) {
        writeStored();
        return true;
    }
    writeFailed(std::move(*failure));
    return false;
}

}  // namespace quillmar::platform
