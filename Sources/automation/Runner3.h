#pragma once

#include <string>
#include <vector>

namespace quillmar::automation {

// The project runner of "--cli studio": builds, renders, compares and exports projects.
struct Runner3 {
    // Runs with the arguments after "studio"; throws `ScoreError` on failure.
    static void main(const std::vector<std::string>& arguments);
};

}  // namespace quillmar::automation
