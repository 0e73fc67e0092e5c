/*
 * Checks the skins as plain data: free functions take a StudioSkin and give its names, family
 * traits and colours, and the tests compare these with literal tables or with each other. Colours
 * stay packed as 0xRRGGBB numbers through the lookups, and only rgb and gradient turn them into
 * Color values. The raw string links a skin to the stored setting by way of parseSkin and
 * storedSkin. The tests share no mutable state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "frame/StudioSkin.h"
#include "platform/defaults/fake/MemoryDefaults.h"

using namespace quillmar;
using namespace quillmar::frame;

// The rows stand in the order of allSkins, so moving, adding or removing a skin there needs the
// same change here.
TEST(StudioSkin, RawValuesTitlesAndDockImagesInChooserOrder) {
    struct Case {
        StudioSkin skin;
        std::string_view raw;
        std::string_view zh;
        std::string_view en;
        std::optional<std::string_view> dock;
    };
    const Case cases[] = {
        {StudioSkin::classic, "classic", "经典舞台", "Classic", "Dock-classic"},
        {StudioSkin::celadon, "celadon", "月下青瓷", "Moonlit Celadon", "Dock-celadon"},
        {StudioSkin::candy, "candy", "糖果乐团 · 紫", "Candy Purple", std::nullopt},
        {StudioSkin::candyPink, "candyPink", "糖果乐团 · 粉", "Candy Pink", "Dock-candyPink"},
        {StudioSkin::candyBlue, "candyBlue", "糖果乐团 · 蓝", "Candy Blue", "Dock-candyBlue"},
        {StudioSkin::candyGreen, "candyGreen", "糖果乐团 · 绿", "Candy Green", "Dock-candyGreen"},
        {StudioSkin::rose, "rose", "粉白", "Pink & White", "Dock-rose"},
        {StudioSkin::sky, "sky", "蓝白", "Blue & White", "Dock-sky"},
        {StudioSkin::mint, "mint", "绿白", "Green & White", "Dock-mint"},
    };
    // The loop indexes cases by positions in allSkins, so a shorter table has to stop the test
    // here instead of being read past its end.
    ASSERT_EQ(std::size(cases), allSkins.size());
    for (std::size_t i = 0; i < allSkins.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(allSkins[i], c.skin) << i;
        EXPECT_EQ(rawValue(c.skin), c.raw);
        // parseSkin returns an optional, so this passes only when the text is recognised and leads
        // back to the same skin.
        EXPECT_EQ(parseSkin(c.raw), c.skin);
        EXPECT_EQ(title(c.skin, false), c.zh);
        EXPECT_EQ(title(c.skin, true), c.en);
        EXPECT_EQ(dockImageName(c.skin), c.dock) << c.raw;
    }
}

TEST(StudioSkin, FamiliesDecideLightnessSchemeRadiusAndHeading) {
    for (StudioSkin skin : allSkins) {
        bool light = skin == StudioSkin::rose || skin == StudioSkin::sky || skin == StudioSkin::mint;
        // Candy is worked out as whatever is neither light nor classical, so a new skin is
        // expected to be candy until it is listed in one of these two conditions.
        bool classical = skin == StudioSkin::classic || skin == StudioSkin::celadon;
        EXPECT_EQ(isLight(skin), light) << rawValue(skin);
        EXPECT_EQ(isCandy(skin), !light && !classical) << rawValue(skin);
        EXPECT_EQ(scheme(skin), light ? ColorScheme::light : ColorScheme::dark);
        EXPECT_EQ(radius(skin), light ? 12 : classical ? 7 : 16) << rawValue(skin);
        EXPECT_EQ(heading(skin), classical ? FontDesign::serif : FontDesign::rounded);
        if (light) {
            EXPECT_EQ(style(skin).panel, 0xFFFFFFu);
        }
    }
    // These literals bypass the conditions above, so a slip in those conditions cannot hide the
    // same slip in the skins.
    EXPECT_EQ(radius(StudioSkin::celadon), 7);
    EXPECT_EQ(radius(StudioSkin::candyBlue), 16);
    EXPECT_EQ(radius(StudioSkin::mint), 12);
    EXPECT_EQ(style(StudioSkin::classic).accent, gold);
    EXPECT_EQ(style(StudioSkin::classic).base, ink);
    EXPECT_EQ(gold, 0xF4C376u);
    EXPECT_EQ(ink, 0x110F0Eu);
}

TEST(StudioSkin, ColourRoles) {
    struct Case {
        StudioSkin skin;
        std::array<std::uint32_t, 8> roles;  // accent, panel, outline, base, surface, muted, selected, titleInk
    };
    const Case cases[] = {
        {StudioSkin::celadon, {0x93EACF, 0x142E39, 0x83BCB2, 0x0B202A, 0x1E424C, 0xC2D9D9, 0x236058, 0x9CEEDA}},
        {StudioSkin::candy, {0xFFDD80, 0x363361, 0xB0A5F7, 0x232044, 0x49437A, 0xE2DFFF, 0x625292, 0xE0CDFF}},
        {StudioSkin::candyGreen, {0xFFE480, 0x164939, 0x7EDBB4, 0x0D322D, 0x205E4E, 0xD6FFED, 0x2B795E, 0xA2F7D3}},
        {StudioSkin::sky, {0x2062A2, 0xFFFFFF, 0x75A5CF, 0xF6FAFF, 0xDFEFFF, 0x4C5C73, 0xB7DCFF, 0x145693}},
    };
    for (const Case& c : cases) {
        const SkinStyle& s = style(c.skin);
        // Only position ties a value to its role, so this order has to match the one noted beside
        // the roles field. Comparing whole arrays shows all eight colours of a failing skin
        // together.
        std::array<std::uint32_t, 8> roles{s.accent, s.panel,  s.outline,  s.base,
                                           s.surface, s.muted, s.selected, s.titleInk};
        EXPECT_EQ(roles, c.roles) << rawValue(c.skin);
    }
}

TEST(StudioSkin, KeycapAndRibbonPairs) {
    struct Case {
        StudioSkin skin;
        ColorPair keycap;
        ColorPair ribbon;
    };
    // The pink, blue and green candies have pairs of their own, while candy, classic and mint are
    // expected to share one, so a change to the shared pair touches three rows.
    const Case cases[] = {
        {StudioSkin::candyPink, {0xAB507F, 0x873D65}, {0xAD4B7D, 0x81375F}},
        {StudioSkin::candyBlue, {0x4378B1, 0x2C568F}, {0x386FAA, 0x265088}},
        {StudioSkin::candyGreen, {0x32816A, 0x226251}, {0x298369, 0x1B604E}},
        {StudioSkin::candy, {0x675A9D, 0x504989}, {0x615299, 0x443D7A}},
        {StudioSkin::classic, {0x675A9D, 0x504989}, {0x615299, 0x443D7A}},
        {StudioSkin::mint, {0x675A9D, 0x504989}, {0x615299, 0x443D7A}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(style(c.skin).keycap, c.keycap) << rawValue(c.skin);
        EXPECT_EQ(style(c.skin).ribbon, c.ribbon) << rawValue(c.skin);
    }
}

TEST(StudioSkin, TrackColoursRepeatPerFamily) {
    // Classic cycles through five colours, so index 5 comes back to 5 mod 5 = 0.
    EXPECT_EQ(track(StudioSkin::classic, 5), track(StudioSkin::classic, 0));
    EXPECT_EQ(track(StudioSkin::classic, 0), 0xFFD896u);
    EXPECT_EQ(track(StudioSkin::classic, 4), 0xE8A1ACu);
    EXPECT_EQ(trackColor(7), 0xAACEACu);
    EXPECT_EQ(track(StudioSkin::celadon, 1), 0xFFC7A7u);
    EXPECT_EQ(track(StudioSkin::celadon, 5), 0xA2E7CCu);
    for (StudioSkin skin : {StudioSkin::candy, StudioSkin::candyPink, StudioSkin::candyBlue, StudioSkin::candyGreen}) {
        EXPECT_EQ(track(skin, 0), 0xFFD779u);
        EXPECT_EQ(track(skin, 5), 0xFFB798u);
        EXPECT_EQ(track(skin, 6), track(skin, 0));
    }
    // Each light skin starts one step further along the same six hues.
    EXPECT_EQ(track(StudioSkin::rose, 0), 0xAB2E64u);
    EXPECT_EQ(track(StudioSkin::sky, 0), 0x275FA0u);
    EXPECT_EQ(track(StudioSkin::mint, 0), 0x116C50u);
    // Sky runs one step ahead of rose and mint two, so rose's first hue returns at index 5 for
    // sky, (5 + 1) mod 6 = 0, and at index 4 for mint, (4 + 2) mod 6 = 0.
    EXPECT_EQ(track(StudioSkin::sky, 5), 0xAB2E64u);
    EXPECT_EQ(track(StudioSkin::mint, 4), 0xAB2E64u);
    EXPECT_EQ(track(StudioSkin::mint, 6), track(StudioSkin::mint, 0));
}

// The key's UTF-8 bytes hashed as h = h * 31 + byte (wrapping at 32 bits), then entry h mod 6 of
// 1, 3, 4, 0, 2, 5 picks the track colour.
TEST(StudioSkin, AudioColourOfAKey) {
    struct Case {
        std::string_view key;
        // An index for track(), not a colour, so one row serves all the skins.
        int track;
    };
    // Bytes above 127 depend on the unsigned reading: 0xE5 counts as 229, where a signed char
    // would add -27 and end in another h.
    const Case cases[] = {
        {"abc", 1},  // h = 96354, entry 0
        {"ab", 0},   // h = 3105, entry 3
        {"a", 3},    // h = 97, entry 1
        {"", 1},     // h = 0
        {"b", 4},    // h = 98, entry 2
        {"input-3", 2},
        // Long keys wrap: 31 * h overflows 32 bits after a few bytes.
        {"com.example.music.player.with.a.long.bundle.identifier", 0},
        {"\xE5\x90\x89\xE4\xBB\x96", 0},  // 吉他, bytes read unsigned
    };
    // The key alone picks the index and the skin only supplies the colour. For "ab", h = 97 * 31 +
    // 98 = 3105, 3105 mod 6 = 3, and entry 3 is track 0 under every skin.
    for (StudioSkin skin : allSkins)
        for (const Case& c : cases)
            EXPECT_EQ(audioColor3(skin, c.key), track(skin, c.track)) << rawValue(skin) << " " << c.key;
}

TEST(StudioSkin, WordmarkInk) {
    // Candy pink's letters repeat after four inks, unlike its track colours, which repeat after
    // six.
    EXPECT_EQ(wordmarkInk(StudioSkin::candyPink, 4), wordmarkInk(StudioSkin::candyPink, 0));
    EXPECT_EQ(wordmarkInk(StudioSkin::candyPink, 1), 0xFFEDAEu);
    EXPECT_EQ(wordmarkInk(StudioSkin::candyBlue, 2), 0xE3D6FFu);
    EXPECT_EQ(wordmarkInk(StudioSkin::candyGreen, 3), 0xC9FF9Eu);
    // Plain candy takes its letter inks from its track colours; indexes 6 and 7 carry the
    // comparison past the wrap.
    for (std::int64_t i = 0; i < 8; ++i) EXPECT_EQ(wordmarkInk(StudioSkin::candy, i), track(StudioSkin::candy, i));
    EXPECT_EQ(wordmarkInk(StudioSkin::rose, 3), 0x982356u);
    EXPECT_EQ(wordmarkInk(StudioSkin::classic, 9), style(StudioSkin::classic).titleInk);
}

TEST(StudioSkin, NegativeAndExtremeIndexesStayInTheTables) {
    // -5 and -6 are exact multiples of the cycle lengths five and six: adding the length to a zero
    // remainder without reducing again would land one past the end. The minimum has no positive
    // counterpart in 64 bits, so negating it would overflow.
    const std::int64_t extremes[] = {-1, -5, -6, -7, std::numeric_limits<std::int64_t>::min(),
                                     std::numeric_limits<std::int64_t>::max()};
    for (StudioSkin skin : allSkins) {
        std::set<std::uint32_t> colours;
        // Twelve indexes cover at least one full turn of a cycle of four, five or six, so the sets
        // hold every colour a wrapped index may give there.
        for (std::int64_t i = 0; i < 12; ++i) colours.insert(track(skin, i));
        std::set<std::uint32_t> letters;
        for (std::int64_t i = 0; i < 12; ++i) letters.insert(wordmarkInk(skin, i));
        for (std::int64_t i : extremes) {
            EXPECT_TRUE(colours.count(track(skin, i))) << rawValue(skin) << " " << i;
            EXPECT_TRUE(letters.count(wordmarkInk(skin, i))) << rawValue(skin) << " " << i;
        }
    }
    // In C++ -1 % 5 is -1, so the index has to be lifted to 4, the last classic colour.
    EXPECT_EQ(track(StudioSkin::classic, -1), 0xE8A1ACu);
}

// Only an exact raw value counts: letter case and a leading space matter, and a number or a
// boolean is treated like a missing setting.
TEST(StudioSkin, StoredSettingFallsBackToCandy) {
    using platform::DefaultsValue;
    struct Case {
        std::optional<DefaultsValue> stored;
        StudioSkin expected;
    };
    const Case cases[] = {
        {DefaultsValue(std::string("sky")), StudioSkin::sky},
        {DefaultsValue(std::string("candyGreen")), StudioSkin::candyGreen},
        {DefaultsValue(std::string("Sky")), StudioSkin::candy},
        {DefaultsValue(std::string(" sky")), StudioSkin::candy},
        {DefaultsValue(std::string("")), StudioSkin::candy},
        {DefaultsValue(std::int64_t{7}), StudioSkin::candy},
        {DefaultsValue(true), StudioSkin::candy},
        {std::nullopt, StudioSkin::candy},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storedSkin(c.stored), c.expected);
        platform::MemoryDefaults defaults;
        // The case without a value leaves the key unset, so the overload that reads the store also
        // meets a missing entry.
        if (c.stored) defaults.set(skinKey, *c.stored);
        EXPECT_EQ(storedSkin(defaults), c.expected);
        // Reading never rewrites what is stored.
        EXPECT_EQ(defaults.object(skinKey), c.stored);
    }
    // The fallback belongs to storedSkin; parseSkin itself reports unknown text as an empty
    // optional.
    EXPECT_FALSE(parseSkin("CANDY").has_value());
    EXPECT_EQ(defaultSkin, StudioSkin::candy);
}

TEST(Palette, RgbUnpacksChannels) {
    // The three bytes differ, so swapped channels would show: 0x0F is 15 for red, 0x0E is 14 for
    // green and 0x0D is 13 for blue.
    Color c = rgb(0x0F0E0D);
    EXPECT_DOUBLE_EQ(c.red, 15.0 / 255);
    EXPECT_DOUBLE_EQ(c.green, 14.0 / 255);
    EXPECT_DOUBLE_EQ(c.blue, 13.0 / 255);
    EXPECT_EQ(c.opacity, 1);
    EXPECT_EQ(rgb(0xFFFFFF), (Color{1, 1, 1, 1}));
    // Bits above the low 24 are ignored, so the 0xFF on top is not taken for opacity or red and
    // the result is opaque black.
    EXPECT_EQ(rgb(0xFF000000), (Color{0, 0, 0, 1}));
}

TEST(Palette, GradientSpacesStopsEvenlyTopToBottom) {
    // Stop i of n sits at i / (n - 1), which puts five colours 0.25 apart. One colour would make
    // that divisor zero and an empty list has nothing to place, so both need handling of their
    // own.
    EXPECT_TRUE(gradient({}).empty());
    auto one = gradient({0x102030});
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].color, rgb(0x102030));
    auto classicKnob = gradient({0x402C15, 0xD0B183, 0x473825, 0x100D08, 0x83643B});
    ASSERT_EQ(classicKnob.size(), 5u);
    const double locations[] = {0, 0.25, 0.5, 0.75, 1};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(classicKnob[i].location, locations[i]);
    EXPECT_EQ(classicKnob[3].color, rgb(0x100D08));
    // A pair of colours goes through gradient like a list and lands on the two ends, 0 and 1.
    auto keycap = gradient(style(StudioSkin::candy).keycap);
    ASSERT_EQ(keycap.size(), 2u);
    EXPECT_EQ(keycap[0], (GradientStop{rgb(0x675A9D), 0}));
    EXPECT_EQ(keycap[1], (GradientStop{rgb(0x504989), 1}));
}
