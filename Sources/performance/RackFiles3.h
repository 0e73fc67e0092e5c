#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/Bytes.h"
#include "desk/ExportFile3.h"

namespace quillmar::stage {
class Studio;
}

namespace quillmar::performance {

// The bytes of a file picked for import, songs and audio alike. Only a regular file is read, and never
// past the stage's song limit: a pipe, a device or a file that keeps growing cannot hold the desk. A file
// over the limit is refused with `Failure::invalid()`; one of exactly the limit is still read.
Bytes readImport(const std::filesystem::path& path);

// Completes the desk's import of `path`: with the stage's input option on, the bytes become the input to
// analyse; otherwise they are read as a stage song that replaces the performance. Every failure goes to
// the stage's alert and leaves the song as it was. True when the file was taken.
bool importInto(stage::Studio& studio, const std::filesystem::path& path);

// Completes the desk's export of the stage's `file`: a failure's words go to the alert; a MIDI file saved
// while a practice game runs records the game's answer and tempo as its exported ending.
void exportedFrom(stage::Studio& studio, desk::ExportFile3::Format format, const std::optional<std::string>& error);

}  // namespace quillmar::performance
