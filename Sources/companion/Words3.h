#pragma once

#include <string_view>

namespace quillmar::companion {

// A text the companion shows in both languages; the view picks one at the point of use, so a language
// switch shows at once.
struct Words3 {
    std::string_view zh;
    std::string_view en;

    constexpr std::string_view in(bool english) const noexcept { return english ? en : zh; }
    friend constexpr bool operator==(const Words3&, const Words3&) = default;
};

// The skin colours a companion text or symbol is drawn in: the accent, a track colour, or the quiet colour
// (the skin's muted colour, fully opaque on light skins and at 0.76 on the others).
enum class AudioTint3 { accent, track1, track2, quiet };

inline constexpr double quietOpacity(bool lightSkin) noexcept { return lightSkin ? 1.0 : 0.76; }

}  // namespace quillmar::companion
