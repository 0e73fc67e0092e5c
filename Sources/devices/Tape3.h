#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/Bytes.h"
#include "core/GuitarRig.h"
#include "engine/GuitarBus.h"
#include "engine/Mixer.h"
#include "platform/audio/Audio.h"

namespace quillmar::devices {

// The memory of one audio take: a 16-bit track per recorded input channel, allocated whole up front so
// the capture callback only writes in place, with running levels and peaks, a monitor feed (the input
// mixed to mono, through a guitar rig, soft-clipped) and, at the end, the WAV files.
//
// `push` runs on the capture thread and waits for the lock; `listen` runs on the monitor's thread and
// only tries it, so the monitor never blocks; everything else may run on any thread.
class Tape3 {
public:
    // One buffer of a capture callback's list: `channels` samples per frame, interleaved when above 1.
    struct Buffer {
        const float* data = nullptr;
        std::size_t bytes = 0;
        std::uint32_t channels = 1;
    };

    struct Status {
        double seconds = 0;
        std::vector<float> levels;
        bool full = false;
    };

    static constexpr double monitorRate = 44'100;
    static constexpr float levelDecay = 0.94f;
    static constexpr std::int32_t refused = -50;

    // `channels` are the device's zero-based channel indexes in track order; `duration` the seconds left
    // in the recording range, `bytes` the audio budget left for the take; `inputChannels` the device's
    // channel count when known. Throws `OpusError`: "输入格式或录音范围无效" for values out of range,
    // "工程音频空间不足" when the budget holds no frame.
    Tape3(std::vector<int> channels, double hz, double duration, std::int64_t bytes,
          const std::optional<GuitarRig>& rig, bool stereo, std::optional<int> inputChannels);

    Tape3(const Tape3&) = delete;
    Tape3& operator=(const Tape3&) = delete;

    // Stores up to `frames` frames of the list (one buffer per device channel) and returns 0; past
    // capacity the rest is dropped. A list that does not fit the device's layout invalidates the tape and
    // returns -50, as does every push after that. Allocates nothing.
    std::int32_t push(std::span<const Buffer> list, std::int64_t frames) noexcept;
    // The same for a planar block: one single-channel buffer per plane, `size` bytes each.
    std::int32_t push(const platform::AudioBlock& block) noexcept;

    // Fills `buffer` (mono, 44,100 Hz) with the input about 12 ms behind, or silence when the tape is
    // busy, broken, closed or has not received enough yet. Allocates nothing.
    void listen(std::span<float> buffer) noexcept;

    std::vector<float> peakLevels() const;
    Status status() const;
    bool invalidated() const;
    // The input broke (wrong layout, device gone, format changed): further input is refused.
    void invalidate() noexcept;

    // Ends the take and returns its WAV files: one per track in track order, or one stereo file. Empty
    // when nothing arrived. Further input is ignored.
    std::vector<Bytes> close();

    const std::vector<int>& channels() const noexcept { return channels_; }
    double hz() const noexcept { return hz_; }
    std::int64_t capacity() const noexcept { return capacity_; }
    bool stereo() const noexcept { return stereo_; }

private:
    template <class At>
    std::int32_t store(std::size_t buffers, At at, std::int64_t frames) noexcept;

    const std::vector<int> channels_;
    const double hz_;
    const bool stereo_;
    const std::optional<int> inputChannels_;
    std::int64_t capacity_ = 0;

    mutable engine::PriorityMutex lock_;
    std::vector<std::vector<std::int16_t>> tracks_;
    std::vector<float> levels_;
    std::vector<float> peaks_;
    std::int64_t frames_ = 0;
    std::optional<double> cursor_;
    bool finished_ = false;
    bool invalidated_ = false;
    engine::GuitarBus bus_;  // used by `listen` only, outside the lock
};

}  // namespace quillmar::devices
