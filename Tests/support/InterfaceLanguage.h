#pragma once

#include "core/Lang.h"

namespace quillmar::testing {

// The interface language while this object lives; the one before comes back after it.
class InterfaceLanguage {
public:
    explicit InterfaceLanguage(bool english) : was_(Lang::english()) { Lang::setEnglish(english); }
    ~InterfaceLanguage() { Lang::setEnglish(was_); }
    InterfaceLanguage(const InterfaceLanguage&) = delete;
    InterfaceLanguage& operator=(const InterfaceLanguage&) = delete;

private:
    bool was_;
};

}  // namespace quillmar::testing
