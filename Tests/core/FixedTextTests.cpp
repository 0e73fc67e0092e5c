/*
 * Checks that text::fixed rounds and signs numbers as printf does, while a comma locale object is
 * alive around the whole table.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "core/Text.h"
#include "support/CommaLocale.h"

namespace quillmar {
namespace {

// printf's "%.*f" and "%+.*f", with a full stop in any locale.
TEST(TextFixed, MatchesPrintfWithAFullStop) {
    struct Case {
        double value;
        int decimals;
        bool sign;
        const char* text;
    };
    // 0.25 and 2.5 are exact ties and go to the even digit, giving 0.2 and 2. The double nearest
    // 0.35 lies just below it, giving 0.3.
    const Case cases[] = {{0, 1, true, "+0.0"},       {-60, 1, true, "-60.0"},   {12, 1, true, "+12.0"},
                          {0.25, 1, false, "0.2"},     {0.35, 1, false, "0.3"},   {-0.04, 1, true, "-0.0"},
                          {2.5, 0, false, "2"},        {1234.5678, 2, false, "1234.57"},
                          {NAN, 1, true, "nan"},       {INFINITY, 1, true, "+inf"}, {-INFINITY, 1, false, "-inf"}};
    quillmar::testing::CommaLocale comma(LC_NUMERIC);
    for (const Case& c : cases) EXPECT_EQ(text::fixed(c.value, c.decimals, c.sign), c.text) << c.value;
}

}  // namespace
}  // namespace quillmar
