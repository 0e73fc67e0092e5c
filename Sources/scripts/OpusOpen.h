#pragma once

#include <string_view>

#include "core/Bytes.h"
#include "document/Opus.h"

namespace quillmar::scripts::opus {

// A project from an opened file's bytes, chosen by the file's extension in any letter case: "mid" and
// "midi" a Standard MIDI File, "xml" and "musicxml" a MusicXML score, "strudel" pattern source, "abc" an
// ABC tune (ill-formed UTF-8 replaced), anything else a stage song and, when that fails, a project JSON
// document. Each reader bounds its own input; its error passes unchanged, and nothing is kept of a
// refused file.
document::Opus open(const Bytes& data, std::string_view ext);

}  // namespace quillmar::scripts::opus
