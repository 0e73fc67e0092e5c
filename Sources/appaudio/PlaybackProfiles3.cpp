/*
 * Loads and saves all applications' settings as one JSON document. Reading takes a size-limited
 * copy of the file, decodes it entry by entry and then checks version and count; an entry that
 * fails alone goes to `unread`, and encoding merges it back. Writing finishes its own checks
 * before it touches the disk.
 */
#include "appaudio/PlaybackProfiles3.h"

#include <cerrno>
#include <system_error>

#include "core/AtomicFile.h"
#include "core/Files3.h"
#include "platform/defaults/Folders.h"

namespace quillmar::appaudio {

std::filesystem::path PlaybackProfiles3::defaultLocation() {
    return platform::Folders::data("Velun Audio") / "Playback.json";
}

std::string PlaybackProfiles3::encode() const {
    // The writer's own text ("profiles" sorts before "version"), with the kept profiles among the others.
    const std::string map = unread.write<PlaybackProfile3>(profiles, [](const PlaybackProfile3& p) { return p.json(); });
    return "{\"profiles\":" + map + ",\"version\":" + json::write(json::Value(version)) + "}";
}

PlaybackProfiles3 PlaybackProfiles3::decode(std::string_view text) {
    json::Limits limits;
    // One key, one meaning: an application listed twice is refused, not resolved.
    limits.uniqueKeys = true;
    const json::Value root = json::parse(text, limits);
    const json::In in(root);
    PlaybackProfiles3 file;
    file.version = in["version"].integer();
    const auto map = json::KeptMembers::valueText(text, root, "profiles");
    if (!map) in["profiles"];  // throws, naming the missing key
    file.profiles = json::KeptMembers::read<PlaybackProfile3>(
        *map, file.unread,
        [](std::string_view id, const json::In& value) -> std::optional<PlaybackProfile3> {
            // Returning nothing hands the entry to `file.unread` rather than failing the whole
            // file. The id is tested first, so a bad key needs no decoding.
            if (!PlaybackProfile3::validID(id)) return std::nullopt;
            PlaybackProfile3 profile = PlaybackProfile3::decode(value);
            if (!profile.valid()) return std::nullopt;
            return profile;
        },
        limits, [](const PlaybackProfile3& p) { return p.json(); });
    return file;
}

PlaybackProfiles3 PlaybackProfiles3::read(const std::filesystem::path& location) {
    Bytes bytes;
    try {
        bytes = Files3::read(location, maxBytes);
    } catch (const FileTooLarge&) {
        throw Failure::invalid();
    } catch (const SystemFailure& failure) {
        // Only a missing file counts as a fresh start. Any other error goes on to the caller;
        // taken for an empty set, it could lead a later save to replace settings that are still
        // there.
        if (failure.error() == ENOENT) return {};
        throw;
    }
    if (bytes.empty()) throw Failure::invalid();
    PlaybackProfiles3 file = decode(bytes.view());
    // Kept entries use up the limit too: 100 readable and 29 kept make 129, one more than the 128
    // allowed.
    if (file.version != formatVersion || file.profiles.size() + file.unread.size() > maxProfiles)
        throw Failure::invalid();
    return file;
}

void PlaybackProfiles3::write(const std::filesystem::path& location) const {
    // The same count and size limits as in `read`, so a file written here is not refused for
    // either when it is next loaded.
    if (profiles.size() + unread.size() > maxProfiles) throw Failure::invalid();
    const std::string text = encode();
    if (text.size() > maxBytes) throw Failure::invalid();
    const std::filesystem::path folder = location.parent_path();
    // A bare file name has no parent path, and then there is no folder to create.
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) throw SystemFailure::of("无法创建文件夹", folder, error.value());
        AtomicFile::sweepOnce(folder);
    }
    AtomicFile::write(location, text);
}

}  // namespace quillmar::appaudio
