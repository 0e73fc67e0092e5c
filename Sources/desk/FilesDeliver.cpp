#include "desk/FilesDeliver.h"

#include <array>
#include <string>

#include "core/Failure.h"
#include "core/Lang.h"

namespace quillmar::desk::files {

Bytes deliver(const document::Opus& opus, std::string_view kind) {
    static constexpr std::array<std::string_view, 5> notation{"mid", "musicxml", "staff", "number", "tab"};
    for (std::string_view k : notation)
        if (k == kind)
            throw OpusError(tr2("暂不支持导出" + std::string(kind) + "格式",
                                "Export as " + std::string(kind) + " is not available yet."));
    return opus.data3(document::Opus::cap);
}

}  // namespace quillmar::desk::files
