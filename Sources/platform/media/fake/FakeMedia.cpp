/*
 * Serves registered clips as readers: open looks the bytes up under the mutex, copies the clip out
 * and hands that copy to a reader, which deals it out in chunks without touching shared state.
 */
#include "platform/media/fake/FakeMedia.h"

#include <algorithm>
#include <string_view>

namespace quillmar::platform {

namespace {

class FakeReader final : public AudioReader {
public:
    explicit FakeReader(FakeClip clip) : clip_(std::move(clip)) {
        info_.channels = static_cast<int>(clip_.planes.size());
        info_.rate = clip_.rate;
        const std::size_t length = clip_.planes.empty() ? 0 : clip_.planes[0].size();
        // Zero counts as a stated length; only a negative value falls back to the size of the
        // first plane.
        info_.frames = clip_.statedFrames >= 0 ? clip_.statedFrames : static_cast<std::int64_t>(length);
        info_.estimated = clip_.estimated;
    }

    const AudioInfo& info() const override { return info_; }

    std::size_t read(float* const* planes, std::size_t capacity) override {
        // The counter rises on every call, so the first read never throws this error and each
        // later one does, even when the first chunk held the whole clip.
        if (reads_++ > 0 && clip_.readError) throw *clip_.readError;
        if (clip_.planes.empty()) return 0;
        const std::size_t length = clip_.planes[0].size();
        const std::size_t n = std::min({capacity, clip_.chunk, length - position_});
        for (std::size_t c = 0; c < clip_.planes.size(); ++c)
            std::copy_n(clip_.planes[c].begin() + static_cast<std::ptrdiff_t>(position_), n, planes[c]);
        position_ += n;
        return n;
    }

private:
    FakeClip clip_;
    AudioInfo info_;
    std::size_t position_ = 0;
    int reads_ = 0;
};

}  // namespace

std::unique_ptr<AudioReader> FakeMedia::open(std::span<const std::uint8_t> bytes) const {
    // Counted before the lookup, so refused bytes and clips with an openError count too.
    ++opens_;
    FakeClip clip;
    {
        std::lock_guard lock(mutex_);
        const auto it = clips_.find(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        if (it == clips_.end()) throw Failure::invalid();
        clip = it->second;
    }
    if (clip.openError) throw *clip.openError;
    return std::make_unique<FakeReader>(std::move(clip));
}

}  // namespace quillmar::platform
