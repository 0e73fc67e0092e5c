#pragma once

#include <cstdint>

namespace quillmar::frame {

// Sizes of the studio window's layout for the size of its content area.
struct StudioLayout3 {
    struct Size {
        double width = 0;
        double height = 0;
    };

    Size size;

    // True when the window is at least 2.05 times as wide as high, 2380 wide and 640 high.
    bool wide() const;

    // The editor dock's height: the user's preference when it is a positive number, else a default from
    // the window and track count; rounded to whole points, then kept between `minimum` and what the
    // window leaves room for.
    double editorHeight(double preferred, std::int64_t tracks, double minimum, bool small) const;
};

}  // namespace quillmar::frame
