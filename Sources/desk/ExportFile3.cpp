/*
 * Maps each export format to its identifier, file type, extension and save-dialog filter, and
 * writes the finished file. raw() is the base: parseExportFormat() searches by it, and extension()
 * and type() use it as the file extension for most formats. Changing one of its strings therefore
 * also changes file names and type lookups. nameFilter() combines the extension with the patterns
 * of the type that type() finds.
 */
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
    // Reached only by a value outside the enumeration, which is treated as plain data.
    return "data";
}

// The match is exact, so "WAV" gives nothing. A format has to be listed in allExportFormats to be
// found.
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
        // Looked up by MIME name because "previewWAV" is an identifier and not a file extension.
        case Format::previewWAV: return types.named("audio/x-wav").value_or(platform::genericData());
        case Format::js:
        case Format::abc:
            // Scripts are readable text, so a system that does not know the extension still gets a
            // text type instead of generic data.
            if (auto found = types.forExtension(raw(format))) return *found;
            return platform::plainText(types);
        default:
            if (auto found = types.forExtension(raw(format))) return *found;
            return platform::genericData();
    }
}

std::string_view extension(ExportFile3::Format format) {
    using Format = ExportFile3::Format;
    // An empty extension means that any name will do; nameFilter() turns it into the pattern "*".
    if (format == Format::data) return {};
    if (format == Format::previewWAV) return "wav";
    return raw(format);
}

namespace {

std::string_view formatName(ExportFile3::Format format, bool english) {
    using Format = ExportFile3::Format;
    switch (format) {
        case Format::data: return english ? "All files" : "所有文件";
        case Format::wav:
        case Format::previewWAV: return english ? "WAV audio" : "WAV 音频";
        case Format::mid: return english ? "MIDI file" : "MIDI 文件";
        case Format::json: return english ? "JSON file" : "JSON 文件";
        case Format::musicxml: return "MusicXML";
        case Format::html: return english ? "HTML page" : "HTML 网页";
        case Format::js: return "JavaScript";
        case Format::abc: return english ? "ABC notation" : "ABC 乐谱";
    }
    return {};
}

// The patterns between the last parentheses of a database filter ("MIDI audio (*.mid *.midi)").
std::string_view patternsOf(std::string_view filter) {
    // The search runs from the end, so parentheses in the description do no harm: "Sound (raw)
    // (*.snd)" gives "*.snd". A filter without a proper pair gives no patterns.
    const std::size_t open = filter.rfind('(');
    const std::size_t close = filter.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
    return filter.substr(open + 1, close - open - 1);
}

}  // namespace

// With "*.mid *.midi" registered, mid gives "MIDI file (*.mid *.midi)". If abc falls back to a
// type listing only "*.txt", the result is "ABC notation (*.abc)".
std::string nameFilter(ExportFile3::Format format, bool english, const platform::FileTypes& types) {
    const std::string_view own = extension(format);
    if (own.empty()) return std::string(formatName(format, english)) + " (*)";
    // The format's own spelling first, then any others the database gives the same type (*.mid *.midi);
    // a type it only falls back to (plain text for a script) names other files and adds nothing.
    const std::string first = "*." + std::string(own);
    // Has to stay a named local: known and the entries of others are views into its filter text.
    const platform::FileType registered = type(format, types);
    const std::string_view known = patternsOf(registered.filter);
    std::string patterns = first;
    bool same = false;
    std::vector<std::string_view> others;
    for (std::size_t at = 0; at < known.size();) {
        std::size_t end = known.find(' ', at);
        if (end == std::string_view::npos) end = known.size();
        // Two spaces in a row give an empty pattern here, which is skipped.
        const std::string_view pattern = known.substr(at, end - at);
        if (pattern == first) same = true;
        else if (!pattern.empty()) others.push_back(pattern);
        at = end + 1;
    }
    // Decided after the loop because the format's own pattern may come anywhere in the list.
    if (same)
        for (std::string_view pattern : others) patterns += " " + std::string(pattern);
    return std::string(formatName(format, english)) + " (" + patterns + ")";
}

// Offers the file only in the format it already has; nothing is converted. A format outside
// transferFormats gives an empty list.
std::vector<ExportRepresentation3> transferRepresentation(const ExportFile3& file, const platform::FileTypes& types) {
    std::vector<ExportRepresentation3> offered;
    for (ExportFile3::Format format : transferFormats)
        if (format == file.format) offered.push_back({format, type(format, types), file.data});
    return offered;
}

void saveExportFile3(const std::filesystem::path& target, const ExportFile3& file,
                     const std::function<void()>& beforeRename) {
    // Mode 0644 lets the owner read and write the file and everyone else only read it.
    AtomicFile::write(target, file.data.view(), 0644, beforeRename);
}

}  // namespace quillmar::desk
