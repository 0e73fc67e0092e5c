#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/Bytes.h"

namespace quillmar::desk {

// A file the window's exporter writes next: its bytes and the format that picks the file type.
struct ExportFile3 {
    enum class Format { data, wav, mid, json, musicxml, html, js, abc, previewWAV };

    Bytes data;
    Format format = Format::data;

    friend bool operator==(const ExportFile3&, const ExportFile3&) = default;
};

inline constexpr std::array<ExportFile3::Format, 9> allExportFormats{
    ExportFile3::Format::data,     ExportFile3::Format::wav,  ExportFile3::Format::mid,
    ExportFile3::Format::json,     ExportFile3::Format::musicxml, ExportFile3::Format::html,
    ExportFile3::Format::js,       ExportFile3::Format::abc,  ExportFile3::Format::previewWAV};

// The raw value: the case name.
std::string_view raw(ExportFile3::Format format);
// Exact match of a raw value; anything else gives none.
std::optional<ExportFile3::Format> parseExportFormat(std::string_view raw);

}  // namespace quillmar::desk
