#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include "core/Uuid.h"
#include "document/Opus.h"
#include "engine/Bounce3.h"

// The offline renderer: a whole project to a mastered 44.1 kHz stereo mix in memory, as fast as the
// machine allows, on the caller's task, which shares the tracks of each block out to threads of the
// render's own. Everything a render uses lives for one call and is private to it, so renders on different
// threads never meet, and the result does not depend on how many threads took part.
namespace quillmar::engine::Render3 {

inline constexpr int rate = 44100;
inline constexpr std::size_t block = 2048;
inline constexpr double maxTail = 12;          // seconds
inline constexpr double maxSeconds = 900;      // song plus tail
inline constexpr std::int64_t maxFrames = 39'690'000;
// `until` of a render without a tail: nothing is cut.
inline constexpr std::int64_t unlimited = std::numeric_limits<std::int64_t>::max();

using Progress = std::function<void(double)>;

// The frames of a song of `duration` seconds plus `tail` seconds. Throws `OpusError` "尾音需在 0–12 秒内"
// for a tail that is not a finite number from 0 to 12, and "含尾音的总时长需在 15 分钟内" unless the
// duration is above 0 and duration plus tail at most 900 s.
std::int64_t frameCount(double duration, double tail);

// Renders `opus` (all tracks under their mute and solo flags, or only the track `solo`) plus `tail`
// seconds, masters it with the project's master settings and returns the result. With `directory` (an
// existing, empty folder) the unmastered pieces are written there as a remix package as well. `progress`
// runs on this task with fractions from 0 to 1. Throws the project's validation message, the messages of
// `frameCount`, "分轨不存在，或工程长度无效" for an unknown `solo` id, the errors of the channels, returns,
// package and master chain, and `Failure::cancelled()` once `stop` is requested; no partial result.
Bounce3 bounce(const document::Opus& opus, std::optional<Uuid> solo = std::nullopt, double tail = 0,
               const std::optional<std::filesystem::path>& directory = std::nullopt, const Progress& progress = {},
               std::stop_token stop = {});

// A stem as the render hands it over: its place in the list asked for, its mastered channels (valid
// during the call only), what its master measured, and where to tell that the frames before a point are
// read for good, so that the render may drop them from memory (the sink reads them in order then).
struct Stem {
    std::size_t index = 0;
    std::span<const float> left;
    std::span<const float> right;
    double lufs = 0;
    double peakDB = 0;
    std::function<void(std::size_t frames)> release;
};
using StemSink = std::function<void(const Stem&)>;

// The most the premasters of a render's stems take in memory together: beyond it they go through files,
// of which the render holds only the stretch it works on, however long the song and however many stems.
inline constexpr std::size_t stemMemory = std::size_t{512} << 20;

// `bounce` of the whole project that renders, in the same pass, the stems of the tracks `stems`: each
// equal, sample for sample, to `bounce(opus, id, tail)`. Every track's voices and channel are made once
// and feed both the mix and the track's stem; each stem runs its own returns and master chain. The stems'
// premasters go to unnamed files in `scratch` (an existing folder) when given and they would take more
// than `stemMemory`, so that memory grows neither with the song nor with the number of stems; a `deliver`
// that reads its stem in order and tells `release` keeps it so. `deliver` runs once per stem, on any of
// the render's threads and possibly beside another stem's call, after the mix is made and before this
// returns. Throws as `bounce`
// does, for the stems as well, `Failure::invalid()` for an id given twice, and the file system's error
// when the scratch file cannot be made.
Bounce3 bounce(const document::Opus& opus, const std::vector<Uuid>& stems, double tail,
               const std::optional<std::filesystem::path>& scratch, const StemSink& deliver,
               std::stop_token stop = {});

// Renders `opus` with a remix package into the new folder `to` and returns the mix. Throws `OpusError`
// "输出目录已存在，请指定新目录" when anything is at `to` (a dangling link included), before or when the
// package is moved there; the file system's error when the staging folder beside `to` cannot be made;
// and the render's errors. The package is staged in "Velun-Remixing-<UUID>" beside `to` and moved into
// place without replacing anything; the staging folder never outlives the call.
Bounce3 remix(const document::Opus& opus, const std::filesystem::path& to, double tail = 0,
              std::stop_token stop = {});

namespace testing {
// `bounce` of the whole project on `threads` (the caller counted; 0: the cores). With `streamed` false
// the master chain runs once the whole mix is made, on the render's thread, as `finish` alone does.
Bounce3 bounce(const document::Opus& opus, unsigned threads,
               const std::optional<std::filesystem::path>& directory = std::nullopt, bool streamed = true);
// The stems' `bounce` on `threads`, the premasters in files whenever `scratch` is given.
Bounce3 bounce(const document::Opus& opus, const std::vector<Uuid>& stems, unsigned threads,
               const std::optional<std::filesystem::path>& scratch, const StemSink& deliver);
// `remix` with a hook that runs after the render, just before the package is moved into place.
Bounce3 remix(const document::Opus& opus, const std::filesystem::path& to, double tail, std::stop_token stop,
              const std::function<void()>& beforeMove);
}  // namespace testing

}  // namespace quillmar::engine::Render3
