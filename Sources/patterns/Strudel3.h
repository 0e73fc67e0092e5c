#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/Bytes.h"
#include "document/Opus.h"

// The bridge between pattern text in the Strudel language and project tracks. Every call evaluates in a
// fresh, time-limited script context holding the "production" and "strudel" libraries, and works on
// copies: a failure leaves the caller's project as it was. Safe on any thread.
namespace quillmar::patterns {

class Strudel3 {
public:
    // What each evaluation may take before it is ended.
    static constexpr double allowanceSeconds = 10;
    // Pattern text and pattern files hold at most this many bytes.
    static constexpr std::size_t limit = 262'144;

    static constexpr std::string_view inputMessage = "Strudel requires UTF-8, up to 256 KiB and 1–64 cycles.";
    // An evaluation that spent its allowance, in the interface language.
    static std::string timedOutMessage();

    // The identity of a note for comparisons: everything of a note but its id.
    struct Event {
        std::int64_t pitch = 0;
        double start = 0;
        double duration = 0;
        std::int64_t velocity = 0;
        std::string style;
        double bend = 0;
        double lag = 0;

        static Event of(const document::Tone3& tone);
        friend bool operator==(const Event&, const Event&) = default;
        friend auto operator<=>(const Event&, const Event&) = default;
    };

    // Evaluates `data` and appends the pattern's tracks to `project` (or to a new project titled
    // "Strudel" when there is none), recording the source and the binding. The cycle count is `cycles`,
    // else the text's "// Quillmar cycles N" hint, else 4.
    static document::Opus read(const Bytes& data, std::optional<std::int64_t> cycles,
                               const std::optional<document::Opus>& project, std::int64_t bar,
                               std::stop_token stop = {});

    // Evaluates changed text into the tracks the binding links, changing only their notes in the linked
    // range; refuses when the link broke or those notes were edited by hand. The messages are worded in
    // English when `english`.
    static document::Opus replacing(const Bytes& data, std::int64_t cycles, const document::Opus& project,
                                    std::int64_t bar, bool english, std::stop_token stop = {});

    // The project's stored source with `original`, otherwise pattern text written from its notes.
    static Bytes exportText(const document::Opus& project, bool original, std::stop_token stop = {});

    // A pattern file's bytes: a regular file of at most 256 KiB, read without blocking on a FIFO.
    static Bytes bytes(const std::filesystem::path& path);

    // The cycle count of a "// Velun cycles N" or "// Quillmar cycles N" first non-empty line, N in 1…64.
    static std::optional<std::int64_t> cycleMarker(std::string_view text);

    static std::string linkMessage(bool english);
    static std::string editMessage(bool english);
};

}  // namespace quillmar::patterns
