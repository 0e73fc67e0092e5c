/*
 * Answers questions about a skin from one constant table, and derives colours for tracks, text
 * keys and wordmark letters from short repeating lists. `style` is the single way into the table,
 * so its fallback for unknown values covers the names, family and images as well. Stored text
 * becomes a skin through `parseSkin`, with the default skin as the last resort. The lookups keep
 * no state, and the texts they return are views of literals that live as long as the process.
 */
#include "frame/StudioSkin.h"

#include <cstddef>
#include <string>

namespace quillmar::frame {

namespace {

using F = SkinFamily;

// One row per skin in chooser order; `allSkins` indexes it.
constexpr std::array<SkinStyle, 9> styles{{
    // raw, titles, family, dock image,
    // accent, panel, outline, base, surface, muted, selected, titleInk, keycap, ribbon
    {"classic", "经典舞台", "Classic", F::classic, "Dock-classic",
     gold, 0x201E1B, 0xE0B878, ink, 0x2C2925, 0xC7BFB2, 0x455244, 0xFFD98B,
     {0x675A9D, 0x504989}, {0x615299, 0x443D7A}},
    {"celadon", "月下青瓷", "Moonlit Celadon", F::classic, "Dock-celadon",
     0x93EACF, 0x142E39, 0x83BCB2, 0x0B202A, 0x1E424C, 0xC2D9D9, 0x236058, 0x9CEEDA,
     {0x675A9D, 0x504989}, {0x615299, 0x443D7A}},
    {"candy", "糖果乐团 · 紫", "Candy Purple", F::candy, "",
     0xFFDD80, 0x363361, 0xB0A5F7, 0x232044, 0x49437A, 0xE2DFFF, 0x625292, 0xE0CDFF,
     {0x675A9D, 0x504989}, {0x615299, 0x443D7A}},
    {"candyPink", "糖果乐团 · 粉", "Candy Pink", F::candy, "Dock-candyPink",
     0xFFE283, 0x642D4E, 0xFFA4CA, 0x431D36, 0x823959, 0xFFDFED, 0xA24771, 0xFFC8E6,
     {0xAB507F, 0x873D65}, {0xAD4B7D, 0x81375F}},
    {"candyBlue", "糖果乐团 · 蓝", "Candy Blue", F::candy, "Dock-candyBlue",
     0xFFE28C, 0x1E416A, 0x8CCFFF, 0x122A4C, 0x2A5382, 0xDAEDFF, 0x336CA2, 0xB8E4FF,
     {0x4378B1, 0x2C568F}, {0x386FAA, 0x265088}},
    {"candyGreen", "糖果乐团 · 绿", "Candy Green", F::candy, "Dock-candyGreen",
     0xFFE480, 0x164939, 0x7EDBB4, 0x0D322D, 0x205E4E, 0xD6FFED, 0x2B795E, 0xA2F7D3,
     {0x32816A, 0x226251}, {0x298369, 0x1B604E}},
    {"rose", "粉白", "Pink & White", F::light, "Dock-rose",
     0xAB2E64, 0xFFFFFF, 0xD686A7, 0xFFF7FA, 0xFFE7F1, 0x755064, 0xFFC6DF, 0x982356,
     {0x675A9D, 0x504989}, {0x615299, 0x443D7A}},
    {"sky", "蓝白", "Blue & White", F::light, "Dock-sky",
     0x2062A2, 0xFFFFFF, 0x75A5CF, 0xF6FAFF, 0xDFEFFF, 0x4C5C73, 0xB7DCFF, 0x145693,
     {0x675A9D, 0x504989}, {0x615299, 0x443D7A}},
    {"mint", "绿白", "Green & White", F::light, "Dock-mint",
     0x116C50, 0xFFFFFF, 0x6AAA91, 0xF5FCF8, 0xDCF8E9, 0x476458, 0xA6EBCA, 0x065E47,
     {0x675A9D, 0x504989}, {0x615299, 0x443D7A}},
}};

constexpr std::array<std::uint32_t, 5> classicTracks{0xFFD896, 0xF79575, 0xAACEAC, 0x98C9D6, 0xE8A1AC};
constexpr std::array<std::uint32_t, 5> celadonTracks{0xA2E7CC, 0xFFC7A7, 0xE6DAAB, 0x9CD8EA, 0xCEBBE7};
// Six entries against the five of the classic skins, so the same track index can fall on different
// positions once it passes 4.
constexpr std::array<std::uint32_t, 6> candyTracks{0xFFD779, 0xFFA6C6, 0x8AF1D5, 0x9CDAFF, 0xD9B7FF, 0xFFB798};
// Each light skin starts at its own accent hue: rose at 0, sky at 1, mint at 2.
constexpr std::array<std::uint32_t, 6> lightTracks{0xAB2E64, 0x275FA0, 0x116C50, 0x8052A6, 0xA04A21, 0x196A79};

constexpr std::array<std::uint32_t, 4> pinkLetters{0xFFC8E6, 0xFFEDAE, 0xFFA9C9, 0xFFE7FA};
constexpr std::array<std::uint32_t, 4> blueLetters{0xB8E4FF, 0x9EF6E9, 0xE3D6FF, 0xFFEDAE};
constexpr std::array<std::uint32_t, 4> greenLetters{0xA2F7D3, 0xFFEDAE, 0xBCFFEB, 0xC9FF9E};

// Entry `index` of a repeating list; a negative index wraps the other way instead of reading outside.
template <std::size_t N>
std::uint32_t cycle(const std::array<std::uint32_t, N>& list, std::int64_t index) {
    // The remainder of a negative index is negative in C++, hence the added n and second
    // remainder: index −1 of 5 gives −1, then 4, the last entry.
    auto n = static_cast<std::int64_t>(N);
    return list[static_cast<std::size_t>(((index % n) + n) % n)];
}

}  // namespace

const SkinStyle& style(StudioSkin skin) {
    // The enum value is the row number, so the enum and the table must keep the same order. A
    // value cast from outside the enum gets the default skin's row instead of reading past the
    // table; a negative one becomes huge as `size_t` and is caught too.
    auto i = static_cast<std::size_t>(skin);
    return styles[i < styles.size() ? i : static_cast<std::size_t>(defaultSkin)];
}

std::string_view rawValue(StudioSkin skin) { return style(skin).raw; }

std::optional<StudioSkin> parseSkin(std::string_view raw) {
    for (StudioSkin skin : allSkins)
        if (style(skin).raw == raw) return skin;
    return std::nullopt;
}

StudioSkin storedSkin(const std::optional<platform::DefaultsValue>& stored) {
    // The variant may hold another type, such as a number; `get_if` then gives null and the
    // default applies, as it does for text that names no skin.
    if (stored)
        if (const std::string* text = std::get_if<std::string>(&*stored))
            if (auto skin = parseSkin(*text)) return *skin;
    return defaultSkin;
}

StudioSkin storedSkin(const platform::Defaults& defaults) { return storedSkin(defaults.object(skinKey)); }

std::string_view title(StudioSkin skin, bool english) { return english ? style(skin).en : style(skin).zh; }

SkinFamily skinFamily(StudioSkin skin) { return style(skin).family; }

bool isLight(StudioSkin skin) { return skinFamily(skin) == SkinFamily::light; }

bool isCandy(StudioSkin skin) { return skinFamily(skin) == SkinFamily::candy; }

ColorScheme scheme(StudioSkin skin) { return isLight(skin) ? ColorScheme::light : ColorScheme::dark; }

double radius(StudioSkin skin) {
    switch (skinFamily(skin)) {
    case SkinFamily::candy: return 16;
    case SkinFamily::light: return 12;
    // Classic leaves the switch for the return below, which also gives the function a result for a
    // family value outside the enum.
    case SkinFamily::classic: break;
    }
    return 7;
}

FontDesign heading(StudioSkin skin) {
    return skinFamily(skin) == SkinFamily::classic ? FontDesign::serif : FontDesign::rounded;
}

std::optional<std::string_view> dockImageName(StudioSkin skin) {
    std::string_view name = style(skin).dockImage;
    if (name.empty()) return std::nullopt;
    return name;
}

std::uint32_t trackColor(std::int64_t index) { return cycle(classicTracks, index); }

std::uint32_t track(StudioSkin skin, std::int64_t index) {
    switch (skin) {
    case StudioSkin::classic: return trackColor(index);
    case StudioSkin::celadon: return cycle(celadonTracks, index);
    // The index is reduced before the offset is added, so the sum cannot overflow even for the
    // largest index. For mint, track 5 gives 5 + 2 = 7, which `cycle` wraps to entry 1.
    case StudioSkin::rose: return cycle(lightTracks, index % 6);
    case StudioSkin::sky: return cycle(lightTracks, index % 6 + 1);
    case StudioSkin::mint: return cycle(lightTracks, index % 6 + 2);
    default: return cycle(candyTracks, index);
    }
}

std::uint32_t audioColor3(StudioSkin skin, std::string_view key) {
    // Reorders the six remainders so that they don't follow the track order. The five-colour skins
    // wrap entry 5 to 0, so there remainders 3 and 5 share the first colour.
    static constexpr std::array<int, 6> palette{1, 3, 4, 0, 2, 5};
    std::uint32_t h = 0;
    // Unsigned arithmetic wraps at 32 bits by definition, and the cast gives bytes above 127 one
    // value whether `char` is signed or not; both keep a key's colour the same across platforms.
    // "ab" gives 97 · 31 + 98 = 3105, remainder 3, palette entry 0. Changing the multiplier or the
    // palette recolours existing keys.
    for (const char byte : key) h = h * 31u + static_cast<unsigned char>(byte);
    return track(skin, palette[h % palette.size()]);
}

std::uint32_t wordmarkInk(StudioSkin skin, std::int64_t index) {
    switch (skin) {
    // Plain candy reuses its six track colours, while the other candy skins have four letter
    // colours each, so their fifth letter starts over.
    case StudioSkin::candy: return track(skin, index);
    case StudioSkin::candyPink: return cycle(pinkLetters, index);
    case StudioSkin::candyBlue: return cycle(blueLetters, index);
    case StudioSkin::candyGreen: return cycle(greenLetters, index);
    // Classic and light skins draw each letter in one ink, whatever the index.
    default: return style(skin).titleInk;
    }
}

Color rgb(std::uint32_t value) {
    // The masks drop anything above the low 24 bits. 0x201E1B gives a red of 32 / 255, about
    // 0.125.
    return Color{static_cast<double>((value >> 16) & 255) / 255, static_cast<double>((value >> 8) & 255) / 255,
                 static_cast<double>(value & 255) / 255, 1};
}

std::vector<GradientStop> gradient(std::span<const std::uint32_t> colors) {
    std::vector<GradientStop> stops;
    stops.reserve(colors.size());
    for (std::size_t i = 0; i < colors.size(); ++i) {
        // Dividing by the count less one puts the last colour exactly at 1: three colours land on
        // 0, 0.5 and 1. A single colour is handled apart, since it would divide 0 by 0.
        double location = colors.size() > 1 ? static_cast<double>(i) / static_cast<double>(colors.size() - 1) : 0;
        stops.push_back({rgb(colors[i]), location});
    }
    return stops;
}

std::vector<GradientStop> gradient(std::initializer_list<std::uint32_t> colors) {
    // The span only borrows the list, which is enough because the stops hold unpacked copies of
    // the colours.
    return gradient(std::span<const std::uint32_t>(colors.begin(), colors.size()));
}

}  // namespace quillmar::frame
