/*
 * Picks the writer for an export kind and returns its bytes. For English, the writers get a
 * relabelled copy, so the caller's project is never changed; the JSON fallback ignores the
 * language.
 */
#include "desk/FilesDeliver.h"

#include "frame/Language.h"
#include "notation/Exchange3.h"
#include "notation/Notation3.h"

namespace quillmar::desk::files {

namespace {

// The names a score shows its reader, as the English interface shows them. The project keeps its own.
document::Opus inEnglish(document::Opus opus) {
    opus.title = frame::label(opus.title, true);
    for (auto& part : opus.parts.edit()) part.name = frame::label(part.name, true);
    for (auto& bar : opus.bars.edit()) bar.label = frame::label(bar.label, true);
    return opus;
}

}  // namespace

Bytes deliver(const document::Opus& opus, std::string_view kind, bool english, std::vector<Exchange3::LeftOut>* leftOut) {
    // Cleared before the kind is looked at, so a list reused from an earlier export keeps no old
    // entries.
    if (leftOut) leftOut->clear();
    if (kind == "mid") return Exchange3::midi(english ? inEnglish(opus) : opus);
    if (kind == "musicxml") {
        Exchange3::XmlScore score = english ? Exchange3::xmlScore(inEnglish(opus), true) : Exchange3::xmlScore(opus);
        if (leftOut) *leftOut = std::move(score.leftOut);
        return std::move(score.data);
    }
    if (kind == "staff" || kind == "number" || kind == "tab")
        return english ? Notation3::html(inEnglish(opus), kind, true) : Notation3::html(opus, kind);
    // Reached by any kind not matched above, including an empty or misspelt one.
    return opus.data3(document::Opus::cap);
}

}  // namespace quillmar::desk::files
