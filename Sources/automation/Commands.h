#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Bytes.h"
#include "core/Files3.h"
#include "core/Json.h"
#include "core/Song.h"

namespace quillmar::automation {

// The command line: the subcommands after "--cli" and the helpers the render command and the project
// runner share. Nothing is printed until a subcommand has succeeded; its own failures are `ScoreError`s
// with English words, and errors of the parts it calls pass through.
struct Commands {
    // The whole usage text, without a final line feed.
    static std::string_view usage();

    // Runs one subcommand; returns when its output is written.
    static void main(const std::vector<std::string>& arguments);

    // One refusal of one option or argument, as every command words it: "OPTION: TEXT" in the session's
    // language.
    static std::string refusal(std::string_view option, std::string_view zh, std::string_view en);
    // `reason`, already worded, as the refusal of `option`.
    static std::string refusal(std::string_view option, std::string_view reason);

    // An argument as a refusal echoes it: its first 64 bytes, valid UTF-8, every control character
    // replaced, so it cannot break the line or steer the terminal. A path keeps its first 256 bytes.
    static std::string shown(std::string_view argument);
    static std::string shownPath(std::string_view path);
    // The refusal of `option` for a file the system refused, with the path as `shownPath` shows it.
    static std::string unreadable(std::string_view option, const SystemFailure& failure, const std::string& path);

    // The bytes of a file, or of standard input to its end for "-". A file above 140,000,000 bytes fails
    // with "File too large". With the `option` that named the path, an empty path is refused and a file
    // that cannot be read is refused naming both.
    static Bytes bytes(const std::string& path, std::string_view option = {});
    // A built-in stage song by name, else the stage song in the file at `nameOrPath`, read as `bytes`
    // reads it for `option`.
    static Song project(const std::string& nameOrPath, std::string_view option = {});
    // One line of JSON on standard output: sorted keys, unescaped slashes, no whitespace.
    static void printJSON(const json::Value& value);
    // One request to the running studio; the reply when its "ok" is true.
    static json::Value live(const json::Value& request);

    // The "render" subcommand with the arguments after its word.
    static void render(const std::vector<std::string>& arguments);
    // The catalogue the "catalog" subcommand prints.
    static json::Value catalog();

    static constexpr std::size_t maxFileBytes = 140'000'000;
};

}  // namespace quillmar::automation
