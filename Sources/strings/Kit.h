#pragma once

#include <array>

// The drum pads of the on-screen kit: pad number, centre x, centre y, width, height. x and width are
// fractions of the kit area's width, y and height of its height; the area is half as high as it is wide.
// Kept free of every library so the artwork tools can draw the kit picture from the same numbers.
namespace quillmar::strings {

struct KitPad {
    int pad;
    double x, y, w, h;
};

// Surfaces search from the last pad, so a later row wins where pads overlap.
inline constexpr std::array<KitPad, 11> kit{{
    {0, 0.494, 0.664, 0.247, 0.656},
    {4, 0.222, 0.1, 0.219, 0.2},
    {8, 0.854, 0.165, 0.29, 0.312},
    {6, 0.401, 0.201, 0.134, 0.25},
    {3, 0.598, 0.19, 0.16, 0.28},
    {7, 0.762, 0.565, 0.228, 0.424},
    {1, 0.255, 0.493, 0.219, 0.216},
    {9, 0.255, 0.65, 0.202, 0.104},
    {2, 0.056, 0.309, 0.108, 0.153},
    {5, 0.147, 0.309, 0.085, 0.153},
    {10, 0.112, 0.841, 0.095, 0.27},
}};

}  // namespace quillmar::strings
