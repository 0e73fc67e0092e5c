/*
 * Saves a project either as a new dated file or as the autosave, and reads back the newest copy
 * that still decodes. An autosave checks the file already in place, moves it to the backup or sets
 * it aside, and only then writes the new one, so a failure midway leaves an earlier copy on disk.
 * Two remembered facts, the digest of the last autosave and the file identity of the last backup,
 * let repeated saves skip decoding files this object wrote itself. The digest has its own lock;
 * the backup identity has none and relies on operations running one at a time.
 */
#include "document/Vault3.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <system_error>

#include <sys/stat.h>

#include "core/Files3.h"
#include "core/Text.h"

namespace quillmar::document {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view currentName = "current.json";
constexpr std::string_view previousName = "previous.json";
constexpr std::string_view separator = Vault3::nameSeparator;
constexpr std::string_view fullwidthHyphen = "－";
constexpr std::size_t nameClusters = 38;
// A grapheme cluster can span many bytes, so 38 clusters alone do not bound the length. With 19
// bytes of stamp, two 4-byte separators, 5 of id and 5 of ".json", 155 bytes of title give 192,
// below the usual limit of 255 per file name.
constexpr std::size_t nameBytes = 155;
constexpr int nameAttempts = 32;

std::string stamp(const Vault3::Moment& m) {
    char buffer[64];
    // Zero padding makes text order equal time order, which the sort in versions() relies on. Dots
    // stand in for colons, as in "2031-03-05 09.07.02".
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d.%02d.%02d", m.year, m.month, m.day, m.hour, m.minute,
                  m.second);
    return buffer;
}

}  // namespace

Vault3::Vault3(fs::path folder, std::int64_t byteLimit, Clock clock, UuidSource uuids)
    : folder_(std::move(folder)),
      byteLimit_(byteLimit),
      clock_(clock ? std::move(clock) : Clock(&Vault3::localNow)),
      uuids_(uuids ? std::move(uuids) : UuidSource(&Uuid::make)),
      io_(std::make_unique<SerialQueue>(std::string(queueLabel))) {}

std::optional<std::string> Vault3::lastWrittenDigest() const {
    std::lock_guard lock(digestLock_);
    return lastWrittenDigest_;
}

Vault3::Moment Vault3::localNow() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return Moment{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string Vault3::projectName(std::string_view title) {
    // A NUL would cut the path short and other control characters make names nobody can type; all of
    // them are replaced before the cut, so the cut counts what the name shows.
    std::string clean;
    clean.reserve(title.size());
    for (char c : title) {
        // Unsigned, because UTF-8 bytes from 0x80 up would be negative in a signed char and pass
        // the test for control characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == ':' || u < 0x20 || u == 0x7F) {
            clean += fullwidthHyphen;
        } else {
            clean += c;
        }
    }
    std::string name(text::graphemePrefix(clean, nameClusters));
    if (name.size() > nameBytes) return "工程";
    return name;
}

std::string Vault3::versionName(const Moment& when, std::string_view title, const Uuid& uuid) {
    std::string name = stamp(when);
    name += separator;
    name += projectName(title);
    name += separator;
    name += uuid.text().substr(0, 5);
    name += ".json";
    return name;
}

void Vault3::write(const fs::path& path, std::string_view data) const {
    AtomicFile::write(path, data, 0644, beforeRename);
}

// Bytes are handed out before validation, so the caller may use them only when the result is
// valid. A digest match skips decoding, since those exact bytes came from a document that was
// checked before it was written.
Vault3::Kept Vault3::inspect(const fs::path& path, Bytes* bytes, bool acceptOwnDigest) const {
    Bytes data;
    try {
        data = Files3::read(path);
    } catch (const SystemFailure& e) {
        if (e.error() == ENOENT) return Kept::absent;
        return Kept::unusable;  // a folder, a device, no permission …
    } catch (const Failure&) {
        return Kept::unusable;  // over the cap
    }
    if (bytes) *bytes = data;
    if (acceptOwnDigest) {
        auto own = lastWrittenDigest();
        if (own && *own == Files3::hash(data)) return Kept::valid;
    }
    try {
        Opus::read(data);
        return Kept::valid;
    } catch (const Failure&) {
        return Kept::unusable;
    }
}

std::optional<Vault3::Identity> Vault3::fileIdentity(const fs::path& path) {
    struct stat st {};
    // Anything but a regular file gives no identity, so it can never match the remembered backup.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return Identity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                    static_cast<std::uint64_t>(st.st_size),
                    static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// The stem keeps the origin readable, as in "current · <stamp> · <id>.set-aside". Each attempt
// draws a new time and id, so a name collision is retried, and the last failure is passed on with
// the file still in place.
void Vault3::setAside(const fs::path& path) const {
    const std::string stem = path.stem().string();
    for (int attempt = 0;; ++attempt) {
        std::string name = stem;
        name += separator;
        name += stamp(clock_());
        name += separator;
        name += uuids_().text().substr(0, 5);
        name += ".set-aside";
        try {
            AtomicFile::moveAside(path, path.parent_path() / name);
            return;
        } catch (const AlreadyExists&) {
            if (attempt + 1 >= nameAttempts) throw;
        }
    }
}

void Vault3::store(const Opus& opus, bool version) {
    // Nothing, not even the folder, is made for a document that cannot be kept.
    const Bytes data = opus.checked().data3(byteLimit_);

    std::error_code ec;
    fs::create_directories(folder_, ec);
    if (ec) throw SystemFailure::of("无法创建文件夹", folder_, ec.value());
    // Saves that were killed before their rename left their temporary files here.
    AtomicFile::sweepOnce(folder_);

    // A version save ends inside this loop, by return or by throw, so it leaves the autosave, the
    // backup and the digest as they were.
    if (version) {
        for (int attempt = 0;; ++attempt) {
            const fs::path target = folder_ / versionName(clock_(), opus.title, uuids_());
            try {
                AtomicFile::writeNew(target, data.view(), 0644, beforeRename);
                return;
            } catch (const AlreadyExists&) {
                if (attempt + 1 >= nameAttempts) throw;
            }
        }
    }

    const fs::path current = folder_ / currentName;
    const fs::path previous = folder_ / previousName;
    Bytes old;
    switch (inspect(current, &old, true)) {
        // With no autosave there is nothing to back up, and an existing backup stays as it is.
        case Kept::absent: break;
        case Kept::valid: {
            // The backup is replaced only when it is itself replaceable: this vault's own last backup (no
            // need to decode it again) or a valid project.
            auto known = fileIdentity(previous);
            const bool own = known && previousWritten_ && *known == *previousWritten_;
            if (!own && inspect(previous, nullptr, false) == Kept::unusable) setAside(previous);
            // Forgotten before the write, so if the write throws, no stale identity remains and
            // the next save inspects the backup in full.
            previousWritten_.reset();
            write(previous, old.view());
            previousWritten_ = fileIdentity(previous);
            break;
        }
        case Kept::unusable:
            // Possibly the user's only copy of the last session in a form this version cannot read.
            setAside(current);
            break;
    }
    // The digest is updated only after this write succeeds; if it throws, the old digest still
    // describes the autosave that was there before.
    write(current, data.view());
    std::lock_guard lock(digestLock_);
    lastWrittenDigest_ = Files3::hash(data);
}

std::optional<Vault3::Restored> Vault3::load() const {
    const std::pair<std::string_view, const char*> candidates[] = {
        {currentName, "已恢复上次会话"},
        {previousName, "上次保存异常，已恢复前一份备份"},
    };
    for (const auto& [name, message] : candidates) {
        const fs::path path = folder_ / name;
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(path, ec);
        // Skips an oversized file without reading it. The size is tested again after the read
        // because the file may have grown in between.
        if (!ec && size > Files3::cap) continue;
        try {
            // Read into memory, never mapped: another program truncating the file must not crash this one.
            Bytes data = Files3::read(path, Files3::cap);
            if (data.size() > Files3::cap) continue;
            return Restored{Opus::read(data), message};
        } catch (const Failure&) {
            continue;
        }
    }
    return std::nullopt;
}

std::vector<fs::path> Vault3::versions() const {
    std::vector<fs::path> out;
    std::error_code ec;
    fs::directory_iterator it(folder_, ec);
    if (ec) return out;
    for (const fs::directory_entry& entry : it) {
        const fs::path& path = entry.path();
        // The extension test also leaves out files set aside, which end in ".set-aside".
        if (path.extension() != ".json" || path.filename() == currentName) continue;
        std::error_code typeError;
        if (!entry.is_regular_file(typeError)) continue;
        out.push_back(path);
    }
    // Descending by name puts "previous.json" first, since "p" sorts after the digits that begin
    // the dated names, and then the dated copies from late to early.
    std::sort(out.begin(), out.end(),
              [](const fs::path& a, const fs::path& b) { return a.filename().string() > b.filename().string(); });
    return out;
}

std::map<std::string, std::int64_t> Vault3::sizes() const {
    std::map<std::string, std::int64_t> out;
    auto add = [&](const fs::path& path) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(path, ec);
        if (!ec) out[path.filename().string()] = static_cast<std::int64_t>(size);
    };
    add(folder_ / currentName);
    for (const fs::path& path : versions()) add(path);
    return out;
}

}  // namespace quillmar::document
