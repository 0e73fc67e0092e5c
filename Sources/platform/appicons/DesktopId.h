#pragma once

#include <string_view>

namespace quillmar::platform {

// The desktop-file-id rule, the one test for every application id the program reads, lists or keys a
// file with: 1 to 255 bytes, elements of ASCII letters, digits, "_" and "-" joined by single dots. So no
// leading, trailing or doubled dot, and no "/", blank, control or non-ASCII byte: an id that passes can
// never name another folder.
bool validDesktopId(std::string_view text) noexcept;

}  // namespace quillmar::platform
