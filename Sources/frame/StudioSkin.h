#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/defaults/Defaults.h"

// The nine skins of the interface and the shared colour helpers. Colours are opaque sRGB, packed as
// 0xRRGGBB; `rgb` unpacks one into channels for drawing.
namespace quillmar::frame {

// In the order of the skin chooser.
enum class StudioSkin { classic, celadon, candy, candyPink, candyBlue, candyGreen, rose, sky, mint };

inline constexpr std::array<StudioSkin, 9> allSkins{
    StudioSkin::classic,   StudioSkin::celadon,    StudioSkin::candy, StudioSkin::candyPink, StudioSkin::candyBlue,
    StudioSkin::candyGreen, StudioSkin::rose,      StudioSkin::sky,   StudioSkin::mint};

// The skin shown when nothing usable is stored.
inline constexpr StudioSkin defaultSkin = StudioSkin::candy;
// The setting that holds the chosen skin's raw value.
inline constexpr std::string_view skinKey = "quillmar.studio.skin";

// Classic: `classic` and `celadon`; candy: the four candy skins; light: `rose`, `sky`, `mint`.
enum class SkinFamily { classic, candy, light };
enum class ColorScheme { light, dark };
// `monospaced` is the figures' design of readouts and the piano roll; no skin uses it for headings.
enum class FontDesign { standard, rounded, serif, monospaced };

// Two packed colours, top first.
using ColorPair = std::array<std::uint32_t, 2>;

struct SkinStyle {
    std::string_view raw;
    std::string_view zh;
    std::string_view en;
    SkinFamily family;
    std::string_view dockImage;  // empty when the application's own icon stays
    std::uint32_t accent;
    std::uint32_t panel;
    std::uint32_t outline;
    std::uint32_t base;
    std::uint32_t surface;
    std::uint32_t muted;
    std::uint32_t selected;
    std::uint32_t titleInk;
    ColorPair keycap;  // unlit panel button face
    ColorPair ribbon;  // band panels and emblems of the candy skins
};

// The table row of a skin.
const SkinStyle& style(StudioSkin skin);

std::string_view rawValue(StudioSkin skin);
// Exact, case-sensitive match of a raw value; anything else gives no skin.
std::optional<StudioSkin> parseSkin(std::string_view raw);
// A stored setting as a skin: anything but the text of a raw value (absent, another type) gives candy.
StudioSkin storedSkin(const std::optional<platform::DefaultsValue>& stored);
StudioSkin storedSkin(const platform::Defaults& defaults);

std::string_view title(StudioSkin skin, bool english);
SkinFamily skinFamily(StudioSkin skin);
bool isLight(StudioSkin skin);
bool isCandy(StudioSkin skin);
ColorScheme scheme(StudioSkin skin);
// Corner radius of cards in points: 16 candy, 12 light, 7 classic.
double radius(StudioSkin skin);
FontDesign heading(StudioSkin skin);
// "Dock-" and the raw value; none for candy.
std::optional<std::string_view> dockImageName(StudioSkin skin);

// The colour of the track at `index`, repeating every 5 (classic skins) or 6 tracks. Meant for indexes
// from 0; a negative index still gives one of the skin's colours.
std::uint32_t track(StudioSkin skin, std::int64_t index);
// The colour of a text key (an application id, a source of the audio windows): the track colour chosen
// by a 32-bit multiplicative hash of the key's UTF-8 bytes, so one key has one colour on every run.
std::uint32_t audioColor3(StudioSkin skin, std::string_view key);
// The colour of the wordmark's letter at `index`, repeating like `track`.
std::uint32_t wordmarkInk(StudioSkin skin, std::int64_t index);

// The track colours of the classic skin, repeating every 5.
std::uint32_t trackColor(std::int64_t index);


inline constexpr std::uint32_t gold = 0xF4C376;
inline constexpr std::uint32_t ink = 0x110F0E;

struct Color {
    double red = 0;
    double green = 0;
    double blue = 0;
    double opacity = 1;

    friend bool operator==(const Color&, const Color&) = default;
};

// 0xRRGGBB as channels 0 … 1, opaque; bits above the low 24 are ignored.
Color rgb(std::uint32_t value);

struct GradientStop {
    Color color;
    double location = 0;  // 0 at the top edge, 1 at the bottom edge

    friend bool operator==(const GradientStop&, const GradientStop&) = default;
};

// A top-to-bottom linear gradient of the colours, evenly spaced in list order; none gives no stops, one
// colour a single stop at the top.
std::vector<GradientStop> gradient(std::span<const std::uint32_t> colors);
std::vector<GradientStop> gradient(std::initializer_list<std::uint32_t> colors);

// The scale degrees of the candy skins: solfège names and hues, one per diatonic step from C to B, and
// the degree of each pitch class (a sharp takes the degree of the note below it). The piano keys, the
// staff and the note views share it; `CandyScale[i]` is the hue of degree i.
struct CandyScaleTable {
    static constexpr std::array<std::string_view, 7> names{"Do", "Re", "Mi", "Fa", "Sol", "La", "Si"};
    static constexpr std::array<std::uint32_t, 7> hues{0xFF90A8, 0xFFB581, 0xFFDB73, 0x9CE498,
                                                       0x72E0D8, 0x91C6FF, 0xC5A6FF};
    static constexpr std::array<int, 12> step{0, 0, 1, 1, 2, 3, 3, 4, 4, 5, 5, 6};

    constexpr std::uint32_t operator[](std::size_t degree) const { return hues[degree]; }
    static constexpr int degree(std::int64_t pitch) { return step[std::size_t(((pitch % 12) + 12) % 12)]; }
    static constexpr std::uint32_t hue(std::int64_t pitch) { return hues[std::size_t(degree(pitch))]; }
};
inline constexpr CandyScaleTable CandyScale{};

}  // namespace quillmar::frame
