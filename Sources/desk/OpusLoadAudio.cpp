#include "desk/OpusLoadAudio.h"

#include "core/Failure.h"
#include "core/Lang.h"

namespace quillmar::desk::opus {

void loadAudio(document::Opus&, const Bytes&, std::string_view, std::string_view, std::int64_t, double,
               std::int64_t, std::int64_t) {
    throw OpusError(tr2("暂不支持导入音频", "Audio import is not available yet."));
}

}  // namespace quillmar::desk::opus
