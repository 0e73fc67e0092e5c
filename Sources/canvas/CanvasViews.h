#pragma once

namespace quillmar::canvas {

// Puts LoopCanvas3 in the view registry.
void registerCanvasViews();

}  // namespace quillmar::canvas
