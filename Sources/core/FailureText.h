#pragma once

#include <exception>
#include <string>

namespace quillmar {

// The words shown for an error that has none of its own (a wordless `Failure::invalid()`, an exception
// without a message).
std::string genericFailureText(bool english);

// What the user reads for `error`: a failure's own message, an exception's text, else the generic text.
std::string describeFailure(const std::exception& error, bool english);
std::string describeFailure(std::exception_ptr error, bool english);

}  // namespace quillmar
