#include "desk/ExportFile3.h"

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
