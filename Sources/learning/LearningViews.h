#pragma once

namespace quillmar::learning {

// Registers the learning views in the frame's view registry: the ear-practice panel, the keep sheet and
// the practice shelf.
void registerLearningViews();

}  // namespace quillmar::learning
