/*
 * Answers lookups from two in-memory maps by exact, case-sensitive key, both filled by add.
 */
#include "platform/filetypes/fake/FakeFileTypes.h"

namespace quillmar::platform {

FakeFileTypes& FakeFileTypes::add(FileType type, std::initializer_list<std::string_view> extensions) {
    // A later add for the same extension replaces the earlier type.
    for (std::string_view extension : extensions) byExtension_[std::string(extension)] = type;
    byName_[type.name] = type;
    return *this;
}

std::optional<FileType> FakeFileTypes::forExtension(std::string_view extension) const {
    // The map's transparent comparator allows a search by string_view without building a string.
    const auto found = byExtension_.find(extension);
    if (found == byExtension_.end()) return std::nullopt;
    return found->second;
}

std::optional<FileType> FakeFileTypes::named(std::string_view name) const {
    const auto found = byName_.find(name);
    if (found == byName_.end()) return std::nullopt;
    return found->second;
}

}  // namespace quillmar::platform
