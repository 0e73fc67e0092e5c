/*
 * The arguments go unused: the call throws `Failure` and never returns a stream.
 */
#include "platform/audio/InputStream.h"

#include "core/Failure.h"

namespace quillmar::platform {

std::unique_ptr<InputStream> AudioSystem::input(InputRequest, AudioCallback, std::function<void()>) {
    throw Failure("This audio layer cannot record.");
}

}  // namespace quillmar::platform
