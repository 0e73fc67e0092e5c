/*
 * Turns an exception into display text, falling back to a generic sentence in the chosen language
 * when the exception brings no words.
 */
#include "core/FailureText.h"

#include "core/Failure.h"

namespace quillmar {

std::string genericFailureText(bool english) {
    return english ? "The operation couldn't be completed." : "操作无法完成。";
}

std::string describeFailure(const std::exception& error, bool english) {
    if (const auto* failure = dynamic_cast<const Failure*>(&error)) {
        // A Failure with an empty message skips the `what()` branch and ends at the generic text.
        if (!failure->message().empty()) return failure->message();
    } else if (*error.what()) {
        return error.what();
    }
    return genericFailureText(english);
}

std::string describeFailure(std::exception_ptr error, bool english) {
    if (!error) return genericFailureText(english);
    try {
        // Rethrowing gives access to the held object; anything not derived from std::exception
        // gets the generic text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describeFailure(e, english);
    } catch (...) {
    }
    return genericFailureText(english);
}

}  // namespace quillmar
