#pragma once

#include <string_view>
#include <vector>

#include "core/Bytes.h"
#include "document/Opus.h"
#include "notation/Exchange3.h"

namespace quillmar::desk::files {

// The bytes of a non-audio export kind: "mid" a Standard MIDI File, "musicxml" a MusicXML score, "staff",
// "number" and "tab" a printable notation page; every other kind (letter case counts, so "MID" too) the
// project's JSON document within the project cap. Throws the writer's errors. Written for an English
// session, the MIDI file, the MusicXML score and the pages name the work, the parts and the rehearsal
// marks in English where the label table has them (a name typed in another form stays as typed), and
// the pages' own words are English. `leftOut`, when given, gets the strokes the MusicXML score could not
// write (nothing for the other kinds).
Bytes deliver(const document::Opus& opus, std::string_view kind, bool english = false,
              std::vector<Exchange3::LeftOut>* leftOut = nullptr);

}  // namespace quillmar::desk::files
