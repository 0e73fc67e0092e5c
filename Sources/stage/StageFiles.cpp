#include "stage/Studio.h"

namespace quillmar::stage {

// The stage files are not read yet: nothing stored comes back.
bool Studio::restoreStage(Genre) { return false; }

// Recovery drafts are not written yet.
void Studio::checkpointRecording() {}

}  // namespace quillmar::stage
