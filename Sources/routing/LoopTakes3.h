#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "core/Bytes.h"
#include "core/Uuid.h"
#include "routing/LoopMixer3.h"

// The takes a routing run leaves behind, and their exported files: the plain steps the session runs
// for export, its records and the check that the exported files still hold their takes.
namespace quillmar::routing {

struct LoopTake3 {
    Uuid id;
    // The name of the bus it was recorded from.
    std::string name;
    // A whole 48 kHz 16-bit stereo WAV file.
    Bytes wav;
    double duration = 0;

    // A fresh id, named after its bus; the take's WAV is shared, not copied.
    static LoopTake3 make(const LoopMixer3::Take& take);

    friend bool operator==(const LoopTake3&, const LoopTake3&) = default;
};

// The latest export of each held take, by take id: no two records share a location.
using LoopExports3 = std::map<Uuid, std::filesystem::path>;

// The form in which export locations are recorded and compared: absolute, without "." or "..".
std::filesystem::path exportLocation(const std::filesystem::path& file);

// Replaces `file` with the take's WAV in one step; throws `SystemFailure` and leaves the old file as it
// was.
void writeTake(const LoopTake3& take, const std::filesystem::path& file);

// After a written export: when the take is still held, its record is the file's location, and no other
// take keeps a record of that location.
void recordExport(LoopExports3& saved, const std::vector<LoopTake3>& takes, const Uuid& take,
                  const std::filesystem::path& file);

// Every held take has a record (the files are not looked at); false without takes.
bool allTakesSaved(const std::vector<LoopTake3>& takes, const LoopExports3& saved);

// The records whose file still holds its take byte for byte. Reads files: run it off the main thread.
LoopExports3 checkedExports(const std::vector<LoopTake3>& takes, const LoopExports3& saved);

// `file` is a regular file holding exactly `bytes`.
bool matches(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);

// "An exported file moved or changed. Export it again." in the interface language.
std::string exportChangedText();

}  // namespace quillmar::routing
