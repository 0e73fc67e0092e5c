#pragma once

#include <string_view>

#include "core/Bytes.h"
#include "document/Opus.h"

namespace quillmar::scripts::opus {

// A project from an opened file's bytes, chosen by the file's extension in any letter case: "mid" and
// "midi" a Standard MIDI File, "xml" and "musicxml" a MusicXML score, "strudel" pattern source, "abc" an
// ABC tune (ill-formed UTF-8 replaced), "mxl" and "kar" refused with a message naming the kind and what
// opens, anything else a stage song and, when that fails, a project JSON document. Each reader bounds its
// own input; its error passes unchanged ("json": the project reader's), and nothing is kept of a refused
// file. A file of any other extension that neither JSON reader takes gets the message naming what opens.
document::Opus open(const Bytes& data, std::string_view ext);

}  // namespace quillmar::scripts::opus
