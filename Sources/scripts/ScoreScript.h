#pragma once

#include <string>
#include <string_view>

#include "core/Failure.h"
#include "core/Json.h"
#include "core/Song.h"
#include "scripts/ScriptHost.h"

namespace quillmar::scripts {

// A score script's refusal, with the words the user reads.
class ScoreError : public Failure {
public:
    explicit ScoreError(std::string message) : Failure(std::move(message)) {}
};

// JavaScript and ABC score scripts that rewrite a stage song.
struct ScoreScript {
    // Runs `source` (ABC when `abc`, else JavaScript) against `song` and returns the edited song, which
    // has passed the stage song reader. `song` itself is never changed.
    static Song run(std::string_view source, const Song& song, bool abc);
    static Song run(std::string_view source, const Song& song, bool abc, const ScriptSettings& settings);
    // The instrument catalogue scripts receive, built anew on every call.
    static json::Value instruments();
};

// The JSON texts every script entry hands in: the hall settings and the guitar rigs of the presets, names
// dropped.
std::string roomsJson();
std::string presetsJson();

}  // namespace quillmar::scripts
