/*
 * Pins down how a hall's settings and a scene compare, which presets ship, and what JSON each
 * accepts. Values are built directly, written with toJson and parsed back through the two helpers,
 * or read from literal text that must be refused with Failure. Equality carries the round-trip
 * checks, so the first test proves that it notices a changed field before the later ones rely on
 * it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/Hall.h"

using namespace quillmar;

namespace {

template <class T>
T read(const std::string& text) {
    // The parsed tree stays in a named local because the reader is built over it and it must live
    // until fromJson has returned.
    json::Value root = json::parse(text);
    return T::fromJson(json::In(root));
}

template <class T>
T reread(const T& value) {
    return read<T>(json::write(value.toJson()));
}

}  // namespace

TEST(Hall, EqualityComparesEveryField) {
    Hall a{true, 0.5, 0.4, 0.3, 0.2, false};
    Hall b = a;
    EXPECT_EQ(a, b);
    b.legacy = true;
    EXPECT_NE(a, b);
    Hall n = a;
    // A NaN differs from itself, so a hall holding one is unequal even to itself and would fail a
    // round-trip check.
    n.mix = std::nan("");
    EXPECT_NE(n, n);
}

TEST(Hall, LiveStartAndPresets) {
    EXPECT_EQ(Hall::liveStart(), (Hall{true, 0.58, 0.36, 0.49, 0, true}));
    const auto& p = Hall::presets();
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].cn, "木质琴房");
    EXPECT_EQ(p[0].en, "Wood room");
    EXPECT_EQ(p[0].hall, (Hall{true, 0.35, 0.09, 0.65, 0.055, false}));
    EXPECT_EQ(p[2].cn, "音乐厅");
    EXPECT_EQ(p[2].hall, (Hall{true, 0.46, 0.38, 0.46, 0.18, false}));
    EXPECT_EQ(p[4].en, "Cathedral");
    EXPECT_EQ(p[4].hall, (Hall{true, 0.53, 0.91, 0.38, 0.52, false}));
    for (const HallPreset& h : p) {
        EXPECT_TRUE(h.hall.enabled);
        EXPECT_FALSE(h.hall.legacy);
    }
}

TEST(Hall, JsonRoundTripsAndRequiresAllSixKeys) {
    Hall h{false, 0.1, 0.2, 0.3, 0.4, true};
    EXPECT_EQ(reread(h), h);
    // The writer sorts keys, so damping comes first although the initializer starts with enabled.
    EXPECT_EQ(json::write(h.toJson()),
              R"({"damping":0.3,"decay":0.2,"enabled":false,"legacy":true,"mix":0.1,"predelay":0.4})");

    // The first three texts each lack one key: legacy, enabled, then mix. The others hold the six
    // keys with one wrong type: a number for a flag, a quoted number, and a null.
    const char* bad[] = {
        R"({"enabled":true,"mix":0.5,"decay":0.5,"damping":0.5,"predelay":0})",
        R"({"mix":0.5,"decay":0.5,"damping":0.5,"predelay":0,"legacy":false})",
        R"({"enabled":true,"decay":0.5,"damping":0.5,"predelay":0,"legacy":false})",
        R"({"enabled":1,"mix":0.5,"decay":0.5,"damping":0.5,"predelay":0,"legacy":false})",
        R"({"enabled":true,"mix":"0.5","decay":0.5,"damping":0.5,"predelay":0,"legacy":false})",
        R"({"enabled":true,"mix":0.5,"decay":0.5,"damping":0.5,"predelay":null,"legacy":false})",
    };
    for (const char* text : bad) EXPECT_THROW(read<Hall>(text), Failure) << text;
    // Ranges belong to the places that store halls.
    EXPECT_EQ(read<Hall>(R"({"enabled":true,"mix":7,"decay":-1,"damping":0.5,"predelay":0,"legacy":false})").mix, 7);
}

TEST(Hall, SceneJsonWritesTrackKeysAsDecimalStrings) {
    // Keys sort as text, not as numbers: "106" comes before "12" because '0' is less than '2' at
    // the second character.
    HallScene s{Uuid::make(), 3, "副歌", Hall::presets()[1].hall, {{0, 0.5}, {12, 1}, {106, 0.25}}};
    std::string text = json::write(s.toJson());
    EXPECT_NE(text.find(R"("sends":{"0":0.5,"106":0.25,"12":1})"), std::string::npos) << text;
    EXPECT_EQ(reread(s), s);

    HallScene empty{Uuid::make(), 0, "", Hall{}, {}};
    HallScene back = reread(empty);
    EXPECT_TRUE(back.sends.empty());
    EXPECT_EQ(back, empty);

    // Changing one send from 1 to 0.9 must make the scenes unequal, which shows that the map takes
    // part in equality.
    HallScene other = s;
    other.sends[12] = 0.9;
    EXPECT_NE(other, s);
}

TEST(Hall, SceneJsonRefusesMissingKeysAndBadTrackNumbers) {
    const std::string hall = R"({"enabled":true,"mix":0.5,"decay":0.5,"damping":0.5,"predelay":0,"legacy":false})";
    const std::string id = R"("id":"6B1F4C1E-9D5A-4C33-8E2A-0F6A1B2C3D4E")";
    auto sceneWith = [&](const std::string& sends) {
        return "{" + id + R"(,"bar":2,"name":"x","hall":)" + hall + R"(,"sends":)" + sends + "}";
    };
    // This accepted scene proves the template itself is valid, so a refusal below comes from the
    // sends put into it.
    EXPECT_EQ(read<HallScene>(sceneWith(R"({"5":0.5})")).sends, (std::map<int, double>{{5, 0.5}}));
    // Track keys must be whole decimal integers that fit an int: 99999999999 is beyond 32 bits,
    // and "5 " has a trailing space. "5" and "05" differ as JSON keys but name the same number, so
    // keeping both would lose one level. The later texts drop one scene key each, spoil the id, or
    // leave legacy out of the nested hall.
    const std::string bad[] = {
        sceneWith(R"({"five":0.5})"),
        sceneWith(R"({"":0.5})"),
        sceneWith(R"({"5 ":0.5})"),
        sceneWith(R"({"1.5":0.5})"),
        sceneWith(R"({"99999999999":0.5})"),
        sceneWith(R"({"5":"loud"})"),
        sceneWith(R"({"5":0.5,"05":0.7})"),
        sceneWith("[]"),
        "{" + id + R"(,"bar":2,"name":"x","hall":)" + hall + "}",
        "{" + id + R"(,"name":"x","hall":)" + hall + R"(,"sends":{}})",
        "{" + id + R"(,"bar":2,"hall":)" + hall + R"(,"sends":{}})",
        "{" + id + R"(,"bar":2,"name":"x","sends":{}})",
        std::string(R"({"bar":2,"name":"x","hall":)") + hall + R"(,"sends":{}})",
        std::string(R"({"id":"nope","bar":2,"name":"x","hall":)") + hall + R"(,"sends":{}})",
        "{" + id + R"(,"bar":2,"name":"x","hall":{"enabled":true,"mix":0.5,"decay":0.5,"damping":0.5,"predelay":0},"sends":{}})",
    };
    for (const std::string& text : bad) EXPECT_THROW(read<HallScene>(text), Failure) << text;
}
