#pragma once

#include "platform/filetypes/FileTypes.h"

namespace quillmar::platform {

// The shared-mime-info database through Qt's reader of it.
class MimeFileTypes final : public FileTypes {
public:
    std::optional<FileType> forExtension(std::string_view extension) const override;
    std::optional<FileType> named(std::string_view name) const override;
};

}  // namespace quillmar::platform
