#pragma once

#include <string>

namespace quillmar::desk {

// The passage an arrangement idea was made for. `base` is the text form of the score revision of the
// project it was made from, so an idea made before a later edit can be told apart.
struct Selection3 {
    std::string base;

    friend bool operator==(const Selection3&, const Selection3&) = default;
};

}  // namespace quillmar::desk
