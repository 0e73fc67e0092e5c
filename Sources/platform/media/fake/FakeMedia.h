#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "platform/media/Media.h"

namespace quillmar::platform {

// An audio file as a test describes it: planar samples at a rate, with a stated length that may lie.
struct FakeClip {
    double rate = 44100;
    std::vector<std::vector<float>> planes;  // one vector per channel, all of one length
    std::int64_t statedFrames = -1;          // -1: the length of the planes
    bool estimated = false;
    std::size_t chunk = 1000;                // most frames handed out per read, to exercise block joins
    std::optional<Failure> openError = std::nullopt;        // thrown by open instead of reading
    std::optional<Failure> readError = std::nullopt;        // thrown by the read after the first chunk
};

// A reader that tests install in place of FFmpeg: bytes registered with `add` open as their clip,
// anything else is refused as invalid. Counts the opens so that callers' caching can be checked.
class FakeMedia final : public Media {
public:
    void add(std::string bytes, FakeClip clip) {
        std::lock_guard lock(mutex_);
        clips_[std::move(bytes)] = std::move(clip);
    }
    int opens() const { return opens_.load(); }

    std::unique_ptr<AudioReader> open(std::span<const std::uint8_t> bytes) const override;

private:
    mutable std::mutex mutex_;
    std::map<std::string, FakeClip, std::less<>> clips_;
    mutable std::atomic<int> opens_{0};
};

}  // namespace quillmar::platform
