#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Bytes.h"
#include "platform/filetypes/FileTypes.h"

namespace quillmar::desk {

// A file offered for saving: its bytes and the format that picks the file type. The save panel writes the
// bytes as they are; nothing here reads or changes them.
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

// The content type a format is saved under: the type the database registers for the format's extension,
// else generic data (plain text for scripts); a preview is always the database's WAV audio.
platform::FileType type(ExportFile3::Format format, const platform::FileTypes& types = platform::fileTypes());

// The extension a format's files are written with ("wav" for a preview); empty for `data`, which takes any.
std::string_view extension(ExportFile3::Format format);

// The one entry of the save panel's type list for a format, in the interface language: the format's own
// name and the patterns of its type ("MusicXML (*.musicxml)"), never a content type's internal name.
std::string nameFilter(ExportFile3::Format format, bool english,
                       const platform::FileTypes& types = platform::fileTypes());

// One way the save panel may take an export file: its bytes, unchanged, under one format's type.
struct ExportRepresentation3 {
    ExportFile3::Format format;
    platform::FileType type;
    Bytes data;

    friend bool operator==(const ExportRepresentation3&, const ExportRepresentation3&) = default;
};

// The formats the save panel is offered in turn; a file takes only the entry of its own format.
inline constexpr std::array<ExportFile3::Format, 9> transferFormats{
    ExportFile3::Format::previewWAV, ExportFile3::Format::wav,  ExportFile3::Format::mid,
    ExportFile3::Format::json,       ExportFile3::Format::musicxml, ExportFile3::Format::html,
    ExportFile3::Format::js,         ExportFile3::Format::abc,  ExportFile3::Format::data};

// What the panel may use of `file`: exactly one representation, its own format's.
std::vector<ExportRepresentation3> transferRepresentation(const ExportFile3& file,
                                                          const platform::FileTypes& types = platform::fileTypes());

// Writes the file's bytes unchanged to `target`, replacing what is there only once the whole file is on
// disk. Throws `SystemFailure` and leaves `target` as it was when the write fails; `beforeRename` lets
// tests fail at the last moment.
void saveExportFile3(const std::filesystem::path& target, const ExportFile3& file,
                     const std::function<void()>& beforeRename = {});

}  // namespace quillmar::desk
