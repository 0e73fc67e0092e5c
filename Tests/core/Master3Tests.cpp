/*
 * Pins down the defaults, ranges, equality and JSON form of the seven Master3 numbers. Judging and
 * decoding are separate steps: valid() checks the ranges of a filled value, while fromJson asks
 * only that each key is there and holds a number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/Master3.h"

using namespace quillmar;

namespace {

// root has to outlive the In built on it, so both stay in this function and the result goes back
// by value.
Master3 read(const std::string& text) {
    json::Value root = json::parse(text);
    return Master3::fromJson(json::In(root));
}

// Pointers to members let one loop set each number in turn; a number added to Master3 must be
// added here to be covered.
double Master3::*const fields[] = {&Master3::gainDB, &Master3::threshold, &Master3::ratio, &Master3::ceiling,
                                   &Master3::lowDB,  &Master3::midDB,     &Master3::highDB};

}  // namespace

TEST(Master3, BlankSettingsAreValid) {
    Master3 m;
    EXPECT_EQ(m, (Master3{0, -12, 2, -1, 0, 0, 0}));
    EXPECT_TRUE(m.valid());
}

TEST(Master3, BoundsAreInclusive) {
    struct Case {
        double Master3::*field;
        double value;
        bool valid;
    };
    const Case cases[] = {
        {&Master3::gainDB, -60, true},        {&Master3::gainDB, 24, true},
        {&Master3::gainDB, -60.000001, false}, {&Master3::gainDB, 24.000001, false},
        {&Master3::threshold, -80, true},     {&Master3::threshold, 0, true},
        {&Master3::threshold, 0.000001, false}, {&Master3::threshold, -80.5, false},
        {&Master3::ratio, 1, true},           {&Master3::ratio, 40, true},
        {&Master3::ratio, 0.999, false},      {&Master3::ratio, 40.01, false},
        {&Master3::ceiling, -30, true},       {&Master3::ceiling, 0, true},
        {&Master3::ceiling, 0.1, false},      {&Master3::ceiling, -30.1, false},
        {&Master3::lowDB, -24, true},         {&Master3::lowDB, 24.01, false},
        {&Master3::midDB, 24, true},          {&Master3::midDB, -24.01, false},
        {&Master3::highDB, -24, true},        {&Master3::highDB, 24.01, false},
    };
    for (const Case& c : cases) {
        // The defaults are valid, so with one field changed the outcome depends on that field
        // alone.
        Master3 m;
        m.*c.field = c.value;
        EXPECT_EQ(m.valid(), c.valid) << c.value;
    }
}

TEST(Master3, NonFiniteValuesAreInvalidAndNeverEqual) {
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()})
        for (auto field : fields) {
            Master3 m;
            m.*field = bad;
            EXPECT_FALSE(m.valid()) << bad;
            // NaN is unequal to itself, so a Master3 holding one differs even from itself.
            // Infinity equals itself and is skipped here.
            if (std::isnan(bad)) {
                EXPECT_NE(m, m);
            }
        }
}

TEST(Master3, JsonRoundTripsAndRequiresEverySevenKeys) {
    Master3 m{-3.5, -20, 4, -0.3, 2, -1.25, 6};
    // Equality is exact, so the text must carry enough digits to bring back the same double for a
    // value like -0.3.
    EXPECT_EQ(read(json::write(m.toJson())), m);
    EXPECT_EQ(json::write(Master3{}.toJson()),
              R"({"ceiling":-1,"gainDB":0,"highDB":0,"lowDB":0,"midDB":0,"ratio":2,"threshold":-12})");

    const std::string full = R"("gainDB":1,"threshold":-10,"ratio":3,"ceiling":-2,"lowDB":1,"midDB":2,"highDB":3)";
    EXPECT_EQ(read("{" + full + R"(,"extra":"ignored"})"), (Master3{1, -10, 3, -2, 1, 2, 3}));
    for (const char* key : {"gainDB", "threshold", "ratio", "ceiling", "lowDB", "midDB", "highDB"}) {
        const std::string text = "{" + full + "}";
        json::Value root = json::parse(text);
        json::Value without = json::Value::object();
        // Copies the members except one, so each key is shown to be required by itself.
        for (const auto& [k, v] : root.members())
            if (k != key) without.set(k, v);
        EXPECT_THROW(Master3::fromJson(json::In(without)), Failure) << key;
    }
    // A number in quotes is refused, not converted.
    EXPECT_THROW(read(R"({"gainDB":"1","threshold":-10,"ratio":3,"ceiling":-2,"lowDB":1,"midDB":2,"highDB":3})"),
                 Failure);
    // Decoding does not check ranges.
    EXPECT_EQ(read(R"({"gainDB":99,"threshold":-10,"ratio":3,"ceiling":-2,"lowDB":1,"midDB":2,"highDB":3})").gainDB,
              99);
}
