#pragma once

#include <map>
#include <string>

#include "platform/filetypes/FileTypes.h"

namespace quillmar::platform {

// A type database held in memory, for tests: extensions and names map to the types given.
class FakeFileTypes final : public FileTypes {
public:
    // Registers `type` under its own name and under each extension listed.
    FakeFileTypes& add(FileType type, std::initializer_list<std::string_view> extensions);

    std::optional<FileType> forExtension(std::string_view extension) const override;
    std::optional<FileType> named(std::string_view name) const override;

private:
    std::map<std::string, FileType, std::less<>> byExtension_;
    std::map<std::string, FileType, std::less<>> byName_;
};

}  // namespace quillmar::platform
