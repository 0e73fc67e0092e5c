#include "desk/ExportFile3.h"

#include "core/AtomicFile.h"

namespace quillmar::desk {

std::string_view raw(ExportFile3::Format format) {
    switch (format) {
        case ExportFile3::Format::data: return "data";
        case ExportFile3::Format::wav: return "wav";
        case ExportFile3::Format::mid: return "mid";
        case ExportFile3::Format::json: return "json";
        case ExportFile3::Format::musicxml: return "musicxml";
        case ExportFile3::Format::html: return "html";
        case ExportFile3::Format::js: return "js";
        case ExportFile3::Format::abc: return "abc";
        case ExportFile3::Format::previewWAV: return "previewWAV";
    }
    return "data";
}

std::optional<ExportFile3::Format> parseExportFormat(std::string_view text) {
    for (ExportFile3::Format format : allExportFormats)
        if (raw(format) == text) return format;
    return std::nullopt;
}

}  // namespace quillmar::desk

namespace quillmar::desk {

platform::FileType type(ExportFile3::Format format, const platform::FileTypes& types) {
    using Format = ExportFile3::Format;
    switch (format) {
        case Format::data: return platform::genericData();
        case Format::previewWAV: return types.named("audio/x-wav").value_or(platform::genericData());
        case Format::js:
        case Format::abc:
            if (auto found = types.forExtension(raw(format))) return *found;
            return platform::plainText(types);
        default:
            if (auto found = types.forExtension(raw(format))) return *found;
            return platform::genericData();
    }
}

std::vector<ExportRepresentation3> transferRepresentation(const ExportFile3& file, const platform::FileTypes& types) {
    std::vector<ExportRepresentation3> offered;
    for (ExportFile3::Format format : transferFormats)
        if (format == file.format) offered.push_back({format, type(format, types), file.data});
    return offered;
}

void saveExportFile3(const std::filesystem::path& target, const ExportFile3& file,
                     const std::function<void()>& beforeRename) {
    AtomicFile::write(target, file.data.view(), 0644, beforeRename);
}

}  // namespace quillmar::desk
