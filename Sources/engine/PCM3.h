#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace quillmar::engine {

// An immutable, shared run of 32-bit samples: every clip, layer and return that uses one decoded audio
// holds the same buffer, so a 15-minute stereo clip is kept once however often the project places it.
// A contiguous range, so `std::span<const float>(samples)` works.
class Samples {
public:
    Samples() = default;
    explicit Samples(std::vector<float> values)
        : data_(values.empty() ? nullptr : std::make_shared<const std::vector<float>>(std::move(values))) {}

    const float* data() const noexcept { return data_ ? data_->data() : nullptr; }
    std::size_t size() const noexcept { return data_ ? data_->size() : 0; }
    bool empty() const noexcept { return size() == 0; }
    const float* begin() const noexcept { return data(); }
    const float* end() const noexcept { return data() + size(); }
    float operator[](std::size_t i) const noexcept { return (*data_)[i]; }
    std::span<const float> span() const noexcept { return {data(), size()}; }

    // True when both hold the very same buffer.
    bool shares(const Samples& other) const noexcept { return data_ == other.data_; }

private:
    std::shared_ptr<const std::vector<float>> data_;
};

// Decoded audio at 44,100 Hz. For mono material `r` holds the same buffer as `l`.
struct PCM3 {
    Samples l;
    Samples r;
    int channels = 0;

    std::size_t frames() const noexcept { return l.size(); }
};

}  // namespace quillmar::engine
