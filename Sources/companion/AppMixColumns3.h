#pragma once

namespace quillmar::companion {

// The app mixer's column widths, given to every row; `width` is the width of the area holding the list.
struct AppMixColumns3 {
    double name = 0;
    double output = 0;
    double action = 0;

    static AppMixColumns3 measure(double width, bool standalone) noexcept;

    // The "Output device" header spans the output menu, the gap and the route button.
    double outputTitle() const noexcept { return output + 12 + action; }

    friend bool operator==(const AppMixColumns3&, const AppMixColumns3&) = default;
};

}  // namespace quillmar::companion
