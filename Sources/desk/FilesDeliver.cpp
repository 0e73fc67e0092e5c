#include "desk/FilesDeliver.h"

#include "notation/Exchange3.h"
#include "notation/Notation3.h"

namespace quillmar::desk::files {

Bytes deliver(const document::Opus& opus, std::string_view kind) {
    if (kind == "mid") return Exchange3::midi(opus);
    if (kind == "musicxml") return Exchange3::xml(opus);
    if (kind == "staff" || kind == "number" || kind == "tab") return Notation3::html(opus, kind);
    return opus.data3(document::Opus::cap);
}

}  // namespace quillmar::desk::files
