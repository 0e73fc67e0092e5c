#include "scripts/Production3.h"

#include "core/Failure.h"

namespace quillmar::scripts {

// Until the production-script library is in this build, differences cannot be listed; saying "nothing
// changed" would be a wrong answer, so the call is refused.
std::vector<std::string> differences(const document::Opus&, const document::Opus&, bool) {
    throw Failure::invalid();
}

}  // namespace quillmar::scripts
