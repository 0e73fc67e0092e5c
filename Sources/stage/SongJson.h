#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/Json.h"
#include "core/Song.h"

// The stage song's JSON form, shared by the stage files, the "json" export and every outside reader.
// Written compact with "/" escaped as "\/"; readers never depend on member order.
namespace quillmar::stage {

// Largest stage song JSON read or written, in bytes.
inline constexpr std::size_t maxSongBytes = 140'000'000;

// The song's JSON object: every member, "voice" (padded standard Base64) only when there is a recording,
// note ids in upper case.
json::Value toJson(const Song& song);
json::Value toJson(const Note& note);

// The stage song's JSON text. Throws `Failure` for a number that is not finite or text that is not UTF-8.
// The size limit is the caller's to check.
std::string encode(const Song& song);

// Reads a stage song from a file or message: refuses more than `maxSongBytes`, fills in missing members
// from the default song (markers every four bars, lag 0, the loop range within the first four bars),
// widens mixer lists of older 22-instrument files, and validates the whole song. Throws
// `Failure::invalid()` for a song it refuses, or the parser's or decoder's `Failure` naming the problem:
// also for a key written twice in one object, and, before building anything, for more lists, items or
// values than a song at its limits holds.
Song read(std::string_view data);
// The same, and for a song it refuses with `Failure::invalid()` sets `rule` to the rule the song breaks, in
// English ("bpm 0 outside 50 to 210"), for the command line.
Song read(std::string_view data, std::string* rule);
// The same with the rule in English or, for a window in Chinese, in Chinese.
Song read(std::string_view data, std::string* rule, bool english);

}  // namespace quillmar::stage
