#include "platform/appicons/DesktopId.h"

namespace quillmar::platform {

namespace {

constexpr bool elementByte(char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

bool validDesktopId(std::string_view text) noexcept {
    if (text.empty() || text.size() > 255) return false;
    bool afterDot = true;  // the start counts as a dot, so a leading "." fails like ".."
    for (const char c : text) {
        if (c == '.') {
            if (afterDot) return false;
            afterDot = true;
        } else if (elementByte(c)) {
            afterDot = false;
        } else {
            return false;
        }
    }
    return !afterDot;
}

}  // namespace quillmar::platform
