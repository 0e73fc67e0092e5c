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
    json::Value map = json::Value::object(profiles.size());
    for (const auto& [id, profile] : profiles) map.set(id, profile.json());
    json::Value root = json::Value::object(2);
    root.set("version", version);
    root.set("profiles", std::move(map));
    return json::write(root);
}

PlaybackProfiles3 PlaybackProfiles3::decode(std::string_view text) {
    json::Limits limits;
    // One key, one meaning: an application listed twice is refused, not resolved.
    limits.uniqueKeys = true;
    const json::Value root = json::parse(text, limits);
    const json::In in(root);
    PlaybackProfiles3 file;
    file.version = in["version"].integer();
    in["profiles"].members([&](std::string_view id, const json::In& value) {
        file.profiles.insert_or_assign(std::string(id), PlaybackProfile3::decode(value));
    });
    return file;
}

PlaybackProfiles3 PlaybackProfiles3::read(const std::filesystem::path& location) {
    Bytes bytes;
    try {
        bytes = Files3::read(location, maxBytes);
    } catch (const FileTooLarge&) {
        throw Failure::invalid();
    } catch (const SystemFailure& failure) {
        if (failure.error() == ENOENT) return {};
        throw;
    }
    if (bytes.empty()) throw Failure::invalid();
    PlaybackProfiles3 file = decode(bytes.view());
    if (file.version != formatVersion || file.profiles.size() > maxProfiles) throw Failure::invalid();
    for (const auto& [id, profile] : file.profiles)
        if (!PlaybackProfile3::validID(id) || !profile.valid()) throw Failure::invalid();
    return file;
}

void PlaybackProfiles3::write(const std::filesystem::path& location) const {
    if (profiles.size() > maxProfiles) throw Failure::invalid();
    const std::string text = encode();
    if (text.size() > maxBytes) throw Failure::invalid();
    const std::filesystem::path folder = location.parent_path();
    if (!folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) throw SystemFailure::of("无法创建文件夹", folder, error.value());
        AtomicFile::sweepOnce(folder);
    }
    AtomicFile::write(location, text);
}

}  // namespace quillmar::appaudio
