#include "transcription/Melody.h"

namespace quillmar::transcription {

// The pitch tracker is not in this build yet: no stable melody is ever found.
std::vector<Note> melody(const std::vector<float>&, std::int64_t, double, std::int64_t) { return {}; }

}  // namespace quillmar::transcription
