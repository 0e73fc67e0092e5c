#pragma once

namespace quillmar::workspace {

// Registers the routing workspace in the view registry.
void registerWorkspaceViews();

}  // namespace quillmar::workspace
