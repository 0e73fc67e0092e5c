#include "scripts/OpusOpen.h"

#include <string>

#include "core/Failure.h"
#include "core/Lang.h"
#include "core/Song.h"
#include "core/Text.h"
#include "notation/Exchange3.h"
#include "patterns/Strudel3.h"
#include "scripts/ScoreScript.h"
#include "stage/SongJson.h"

namespace quillmar::scripts::opus {

namespace {

std::string lowered(std::string_view ext) {
    std::string lower(ext);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string_view text(const Bytes& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

}  // namespace

document::Opus open(const Bytes& data, std::string_view ext) {
    const std::string kind = lowered(ext);
    if (kind == "mid" || kind == "midi") return Exchange3::readMIDI(data).checked();
    if (kind == "xml" || kind == "musicxml") return Exchange3::readXML(data).checked();
    // The pattern bridge evaluates the file under the script layer's time limit, into a new project.
    // A pattern source comes back as the pattern bridge made it.
    if (kind == "strudel") return patterns::Strudel3::read(data, std::nullopt, std::nullopt, 0);
    if (kind == "abc") {
        const std::string tune = text::replacingInvalidUtf8(text(data));
        return document::Opus::from(ScoreScript::run(tune, Song(), true)).checked();
    }
    try {
        return document::Opus::from(stage::read(text(data))).checked();
    } catch (const std::exception&) {
        // Not a stage song: the project reader decides, and its message is the one the user reads.
    }
    return document::Opus::read(data);
}

}  // namespace quillmar::scripts::opus
