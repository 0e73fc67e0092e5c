/*
 * Checks the extension first, so bytes of a refused kind are never parsed.
 */
#include "desk/OpusOpen.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "core/Failure.h"
#include "core/Lang.h"

namespace quillmar::desk::opus {

document::Opus open(const Bytes& data, std::string_view ext) {
    std::string lower(ext);
    // `std::tolower` is undefined for negative values, hence the unsigned char. The refusal quotes
    // the extension as given.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower != "json")
        throw OpusError(tr2("暂不支持打开此类文件：" + std::string(ext),
                            "This kind of file cannot be opened yet: " + std::string(ext)));
    return document::Opus::read(data);
}

}  // namespace quillmar::desk::opus
