#pragma once

#include <string_view>

#include "core/Bytes.h"
#include "document/Opus.h"

namespace quillmar::desk::files {

// The bytes of a non-audio export kind: "mid" a Standard MIDI File, "musicxml" a MusicXML score, "staff",
// "number" and "tab" a printable notation page; every other kind (letter case counts, so "MID" too) the
// project's JSON document within the project cap. Throws the writer's errors. An English MusicXML score
// names its work, parts, rehearsal marks and instruments in English where the label table has them.
Bytes deliver(const document::Opus& opus, std::string_view kind, bool english = false);

}  // namespace quillmar::desk::files
