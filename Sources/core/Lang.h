#pragma once

#include <string>
#include <string_view>

namespace quillmar {

// The shared interface-language switch of the process. Texts that exist in both languages are chosen at
// the point of use, so a switch shows at once everywhere. Safe to read from any thread.
class Lang {
public:
    static bool english() noexcept;
    static void setEnglish(bool english) noexcept;
};

// The text in the current interface language. The literal form hands back one of its arguments.
inline const char* tr2(const char* zh, const char* en) noexcept { return Lang::english() ? en : zh; }
inline std::string tr2(std::string_view zh, std::string_view en) {
    return std::string(Lang::english() ? en : zh);
}

}  // namespace quillmar
