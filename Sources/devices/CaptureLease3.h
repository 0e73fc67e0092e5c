#pragma once

#include <filesystem>
#include <optional>

namespace quillmar::devices {

// Proof that this process alone captures audio (or alone has a routing workspace open), across the
// studio and the companion: an exclusive flock on "capture.lock" or "workspace.lock" in a folder both
// compute the same way. Holding the object holds the lock; destroying it releases it. The lock is on
// the open file description, so a second lease of the same kind is refused inside one process too.
class CaptureLease3 {
public:
    static constexpr const char* folderName = "Quillmar-Audio-Ownership-v1";

    // $XDG_DATA_HOME/Quillmar-Audio-Ownership-v1 (~/.local/share/... without XDG_DATA_HOME).
    static std::filesystem::path standardDirectory();

    // Takes the lock or throws `OpusError` with the reason in English or Chinese. Without `english`
    // the language comes from the "english" user default (English when it is absent or not a Boolean).
    // Never waits for the lock. A refusal leaves no descriptor open.
    CaptureLease3(bool workspace, std::optional<bool> english, const std::filesystem::path& directory);
    explicit CaptureLease3(bool workspace, std::optional<bool> english = std::nullopt)
        : CaptureLease3(workspace, english, standardDirectory()) {}

    ~CaptureLease3();
    CaptureLease3(CaptureLease3&& other) noexcept : descriptor_(other.descriptor_) { other.descriptor_ = -1; }
    CaptureLease3& operator=(CaptureLease3&& other) noexcept;
    CaptureLease3(const CaptureLease3&) = delete;
    CaptureLease3& operator=(const CaptureLease3&) = delete;

    // The descriptor holding the lock; -1 in a lease that was moved from.
    int descriptor() const noexcept { return descriptor_; }

private:
    int descriptor_ = -1;
};

}  // namespace quillmar::devices
