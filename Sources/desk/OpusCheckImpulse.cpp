#include "desk/OpusCheckImpulse.h"

#include <array>
#include <exception>
#include <memory>
#include <string>
#include <span>
#include <vector>

#include "core/Failure.h"
#include "platform/media/Media.h"

namespace quillmar::desk::opus {

namespace {

constexpr const char* badMaterial = "仅支持 15 分钟内单声道或立体声素材";
constexpr const char* tooLong = "IR 最长 12 秒";
constexpr const char* notAudio = "请使用有效的单声道或立体声音频";
constexpr double longest = 12;

}  // namespace

std::optional<std::string> checkImpulse(const Bytes& bytes) {
    if (bytes.empty()) return badMaterial;
    std::unique_ptr<platform::AudioReader> reader;
    try {
        reader = platform::media().open(std::span<const std::uint8_t>(bytes.data(), bytes.size()));
    } catch (const std::exception&) {
        // No decoder takes it: it is no audio at all.
        return notAudio;
    }
    try {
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
    } catch (const Failure& e) {
        // Samples no file of sound holds: the decoder's own words.
        return e.message().empty() ? std::string(badMaterial) : e.message();
    } catch (const std::exception&) {
        return badMaterial;
    }
    return std::nullopt;
}

}  // namespace quillmar::desk::opus
