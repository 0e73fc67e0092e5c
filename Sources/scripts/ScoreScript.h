#pragma once

#include <string>
#include <string_view>

#include "core/Failure.h"
#include "core/Json.h"
#include "core/Song.h"

namespace quillmar::scripts {

// A score script's refusal, with the words the user reads.
class ScoreError : public Failure {
public:
    explicit ScoreError(std::string message) : Failure(std::move(message)) {}
};

// JavaScript and ABC score scripts that rewrite a stage song.
struct ScoreScript {
    // Runs `source` (ABC when `abc`, else JavaScript) against `song` and returns the edited song.
    static Song run(std::string_view source, const Song& song, bool abc);
    // The instrument catalogue scripts receive.
    static json::Value instruments();
};

}  // namespace quillmar::scripts
