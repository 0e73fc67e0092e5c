#pragma once

#include <cstdint>
#include <set>
#include <stop_token>
#include <vector>

#include "core/Uuid.h"
#include "document/Opus.h"
#include "ideas/Audition3.h"

namespace quillmar::desk {
class Desk3;
}

namespace quillmar::scenes {

// What the user asked to compare: a track over up to four bars from `first`, through presets `a` and `b`
// of the built-in list. Equal only when every field is (the cursor exactly).
struct RigRequest3 {
    Uuid revision;   // the session's score revision when asked
    Uuid track;      // the track the sheet names (the focused one, else the first)
    double cursor = 0;
    std::int64_t first = 0;
    std::int64_t a = 0;
    std::int64_t b = 0;

    // The request the desk stands for now.
    static RigRequest3 of(const desk::Desk3& desk, std::int64_t first, std::int64_t a, std::int64_t b);

    // The unchanged project, then versions A and B. Throws `Failure::invalid()` for an index out of range,
    // else an `OpusError` with the user's words (`english` picks the language).
    std::vector<document::Opus> projects(const document::Opus& score, bool english) const;

    friend bool operator==(const RigRequest3&, const RigRequest3&) = default;
};

// The id of the track at the desk's index: the focused track, or the first when none is focused.
Uuid deskTrack(const desk::Desk3& desk);

// A prepared comparison: the three projects, their clips, and which were heard to their end.
struct RigComparison3 {
    RigRequest3 request;
    std::vector<document::Opus> projects;
    std::vector<ideas::Audition3::Clip> clips;
    std::set<int> heard;

    // Renders the passage of all three versions. Throws what `projects` and the audition service throw,
    // `Failure::cancelled()` once `stop` is asked, and an `OpusError` when the original or both
    // alternatives cannot be heard.
    static RigComparison3 render(const RigRequest3& request, const document::Opus& score, bool english,
                                 std::stop_token stop = {});

    void finished(int index, bool successfully);
    bool canKeep(int index, const RigRequest3& now) const;
    // Installs the version through the desk as one undo step; throws `OpusError` when it may not be kept
    // or the desk refused it.
    void apply(int index, const RigRequest3& now, desk::Desk3& desk, bool english) const;
};

// The user's words of the comparison.
std::string staleMessage(bool english);

}  // namespace quillmar::scenes
