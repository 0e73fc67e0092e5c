/*
 * Pins the widths and heights at which the tone layout changes, the page each layout shows and the
 * titles in both languages.
 */
#include <gtest/gtest.h>

#include "panels/ToneLayout3.h"

namespace quillmar::panels {
namespace {

using Page = ToneLayout3::Page;

TEST(ToneLayout3, WidthsHeightsShownPagesAndTitles) {
    // A boundary belongs to the larger side: 600 is already split, 868 already expanded, and 218
    // no longer compact.
    EXPECT_EQ(ToneLayout3::choose(599.9), ToneLayout3::single);
    EXPECT_EQ(ToneLayout3::choose(600), ToneLayout3::split);
    EXPECT_EQ(ToneLayout3::choose(867.9), ToneLayout3::split);
    EXPECT_EQ(ToneLayout3::choose(868), ToneLayout3::expanded);
    EXPECT_TRUE(ToneLayout3::compact(217.9));
    EXPECT_FALSE(ToneLayout3::compact(218));
    // Split never shows performance as its chosen page; samples takes its place.
    EXPECT_EQ(ToneLayout3::shown(ToneLayout3::split, Page::performance), Page::samples);
    EXPECT_EQ(ToneLayout3::shown(ToneLayout3::split, Page::samples), Page::samples);
    EXPECT_EQ(ToneLayout3::shown(ToneLayout3::split, Page::scenes), Page::scenes);
    EXPECT_EQ(ToneLayout3::shown(ToneLayout3::single, Page::performance), Page::performance);
    const char* en[] = {"Play", "Samples", "Scenes"};
    const char* zh[] = {"演奏参数", "采样", "场景"};
    // Both title arrays must follow the order of allCases.
    for (std::size_t i = 0; i < ToneLayout3::allCases.size(); ++i) {
        EXPECT_EQ(ToneLayout3::title(ToneLayout3::allCases[i], true), en[i]);
        EXPECT_EQ(ToneLayout3::title(ToneLayout3::allCases[i], false), zh[i]);
    }
}

}  // namespace
}  // namespace quillmar::panels
