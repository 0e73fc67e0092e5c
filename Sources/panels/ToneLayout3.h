#pragma once

// The arrangements of the instrument tone panel and the pages it offers, chosen from the space given.

#include <array>
#include <string_view>

namespace quillmar::panels {

// `ToneLayout3::single` … name the arrangement; `ToneLayout3::Page` the pages.
struct ToneLayout3 {
    enum Kind { single, split, expanded };
    enum class Page { performance, samples, scenes };
    static constexpr std::array<Page, 3> allCases{Page::performance, Page::samples, Page::scenes};

    static std::string_view title(Page page, bool english) {
        switch (page) {
            case Page::performance: return english ? "Play" : "演奏参数";
            case Page::samples: return english ? "Samples" : "采样";
            case Page::scenes: return english ? "Scenes" : "场景";
        }
        return {};
    }

    // One column below 600 points, two below 868, three from there on.
    static Kind choose(double width) {
        if (width < 600) return single;
        if (width < 868) return split;
        return expanded;
    }
    static bool compact(double height) { return height < 218; }

    // The page the tabbed column shows: split keeps performance in its own column.
    static Page shown(Kind layout, Page page) {
        if (layout == split) return page == Page::scenes ? Page::scenes : Page::samples;
        return page;
    }
};

}  // namespace quillmar::panels
