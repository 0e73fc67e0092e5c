#include "scripts/ScoreScript.h"

#include "core/Catalogue.h"

namespace quillmar::scripts {

// The script host is not in this build yet: every script is refused with words the user can act on.
Song ScoreScript::run(std::string_view, const Song&, bool) {
    throw ScoreError("Score scripts are not available in this build.");
}

json::Value ScoreScript::instruments() { return quillmar::instruments(); }

}  // namespace quillmar::scripts
