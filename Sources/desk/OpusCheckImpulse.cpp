#include "desk/OpusCheckImpulse.h"

#include <array>
#include <exception>
#include <span>
#include <vector>

#include "platform/media/Media.h"

namespace quillmar::desk::opus {

namespace {

constexpr const char* badMaterial = "仅支持 15 分钟内单声道或立体声素材";
constexpr const char* tooLong = "IR 最长 12 秒";
constexpr double longest = 12;

}  // namespace

std::optional<std::string> checkImpulse(const Bytes& bytes) {
    if (bytes.empty()) return badMaterial;
    try {
        const auto reader = platform::media().open(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
        const auto& info = reader->info();
        if (info.channels < 1 || info.channels > 2 || !(info.rate > 0)) return badMaterial;
        // A stated length is only a claim: count what decodes, and stop as soon as it is too long.
        const auto limit = static_cast<std::int64_t>(longest * info.rate);
        constexpr std::size_t block = 4096;
        std::vector<float> left(block), right(block);
        std::array<float*, 2> planes{left.data(), right.data()};
        std::int64_t frames = 0;
        while (const std::size_t got = reader->read(planes.data(), block)) {
            frames += static_cast<std::int64_t>(got);
            if (frames > limit) return tooLong;
        }
        if (frames <= 0) return badMaterial;
    } catch (const std::exception&) {
        return badMaterial;
    }
    return std::nullopt;
}

}  // namespace quillmar::desk::opus
