#include "frame/Commands.h"

#include "core/Failure.h"

namespace quillmar::frame {

void Commands::main(const std::vector<std::string>& arguments) {
    // The command line's tasks come in a later version; until then every request is refused.
    if (arguments.empty()) throw Failure("No command given: the command line is not available in this version.");
    throw Failure("Unknown command \"" + arguments.front() + "\": the command line is not available in this version.");
}

}  // namespace quillmar::frame
