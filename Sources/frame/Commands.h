#pragma once

#include <string>
#include <vector>

namespace quillmar::frame {

// The command-line dispatcher: runs one request given the arguments after "--cli" (possibly none).
// Returns on success; throws `Failure` with the message to print on failure.
struct Commands {
    static void main(const std::vector<std::string>& arguments);
};

}  // namespace quillmar::frame
