#pragma once

#include <cstdint>
#include <optional>

#include "strings/StageStrings3.h"
#include "strings/Zone.h"

namespace quillmar::strings {

// What the play surfaces and string boards need of the stage model, which sits above this library and
// derives from it. Its QObject also publishes `trackChanged` and `enModeChanged`, which the views follow.
class StringStage3 {
public:
    virtual ~StringStage3() = default;

    // Strikes `pitch` under contact `key`; `position` is where the zone was struck, 0 (top) to 1.
    virtual void hit(std::int64_t key, std::int64_t pitch, double position, std::optional<std::int64_t> string,
                     std::optional<std::int64_t> fret, std::optional<StringPick3> contact) = 0;
    virtual void release(std::int64_t key) = 0;
    // A pluck from a string board: a plain pluck, or a brush that sounds what another contact fingers.
    virtual void pickString(std::int64_t key, const Zone& zone, const StringPick3& pick) = 0;
    virtual int track() const = 0;
    virtual bool enMode() const = 0;
    virtual StageStrings3& stageStrings() = 0;
    // Seconds on the media clock that stamps plucks and damping.
    virtual double mediaTime() const = 0;
};

}  // namespace quillmar::strings
