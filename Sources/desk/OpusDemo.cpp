/*
 * Refuses with a fixed message, so callers never receive a project.
 */
#include "desk/OpusDemo.h"

#include "core/Failure.h"

namespace quillmar::desk::opus {

document::Opus demo() { throw OpusError("演示工程资源缺失"); }

}  // namespace quillmar::desk::opus
