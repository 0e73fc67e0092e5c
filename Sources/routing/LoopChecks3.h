#pragma once

#include <string>

namespace quillmar::routing {

// The refusals of the patch checks, worded in the interface language at the moment a check runs.
enum class LoopCheck3 { wiring, apps, active, launch, input, feedback, output, share, receiver, loopReturn };

std::string loopCheckText(LoopCheck3 check);
// The same text in the language asked for, to tell a shown refusal in either language.
std::string loopCheckText(LoopCheck3 check, bool english);
// Throws `OpusError` with the check's text.
[[noreturn]] void refuse(LoopCheck3 check);

}  // namespace quillmar::routing
