#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "appaudio/PlaybackProfile3.h"
#include "core/KeptMembers.h"

namespace quillmar::appaudio {

// The profiles file, "Velun Audio/Playback.json" in the data folder: the profile of every application
// whose settings differ from the defaults, keyed by its desktop-file id. It is small by construction and
// always read and written whole. A file that fails a check of the whole is never rewritten; a profile that
// fails its own checks is kept as it stands and written back unchanged.
struct PlaybackProfiles3 {
    static constexpr std::int64_t formatVersion = 1;
    static constexpr std::size_t maxProfiles = 128;
    static constexpr std::size_t maxBytes = 262'144;

    std::int64_t version = formatVersion;
    std::map<std::string, PlaybackProfile3> profiles;
    // The profiles that do not read (a bad id, a wrong type, a value out of range, a newer build's field
    // value), as they stand in the file.
    json::KeptMembers unread;

    // The whole file, checked. No file at all gives version 1 with no profiles. Throws
    // `Failure::invalid()` for an empty or oversized file, a wrong version or too many entries (kept ones
    // counted); the decoder's `Failure` for malformed JSON, a key twice or a missing top-level key;
    // `SystemFailure` when the file cannot be opened or read (a folder, a pipe).
    static PlaybackProfiles3 read(const std::filesystem::path& location);

    // Replaces the file atomically, creating its folders; the previous file stays whole on any failure.
    // Throws `Failure::invalid()` for more than 128 entries (kept ones counted) or more than 256 KiB of JSON.
    void write(const std::filesystem::path& location) const;

    // $XDG_DATA_HOME/Velun Audio/Playback.json
    static std::filesystem::path defaultLocation();

    // The JSON text and its decoder, without the file's limits.
    std::string encode() const;
    static PlaybackProfiles3 decode(std::string_view text);
};

}  // namespace quillmar::appaudio
