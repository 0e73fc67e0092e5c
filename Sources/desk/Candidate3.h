#pragma once

#include <string>

#include "desk/Selection3.h"
#include "document/Opus.h"

namespace quillmar::desk {

// One arrangement idea: the whole proposed project and the passage it was made for.
struct Candidate3 {
    std::string id;
    document::Opus score;
    Selection3 selection;

    friend bool operator==(const Candidate3&, const Candidate3&) = default;
};

}  // namespace quillmar::desk
