#include "scripts/OpusOpen.h"

#include <algorithm>
#include <string>
#include <vector>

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

// The keys of a JSON text's top-level object, found without building anything; empty when the text is
// no object or is malformed (the readers then say why).
std::vector<std::string_view> topKeys(std::string_view t) {
    std::vector<std::string_view> keys;
    std::size_t i = 0;
    const auto space = [&] {
        while (i < t.size() && (t[i] == ' ' || t[i] == '\n' || t[i] == '\r' || t[i] == '\t')) ++i;
    };
    // Past a string whose opening quote is at i; false when it does not end.
    const auto string = [&] {
        for (++i; i < t.size(); ++i) {
            if (t[i] == '\\') ++i;
            else if (t[i] == '"') return ++i, true;
        }
        return false;
    };
    space();
    if (i >= t.size() || t[i] != '{') return {};
    ++i;
    int depth = 0;
    bool key = true;
    while (i < t.size()) {
        space();
        if (i >= t.size()) break;
        const char c = t[i];
        if (c == '"') {
            const std::size_t from = i + 1;
            if (!string()) return {};
            if (depth == 0 && key) keys.push_back(t.substr(from, i - 1 - from));
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        else if (c == '}' || c == ']') {
            if (depth == 0) return keys;
            --depth;
        } else if (depth == 0 && c == ':') key = false;
        else if (depth == 0 && c == ',') key = true;
        ++i;
    }
    return {};
}

bool has(const std::vector<std::string_view>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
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
    // The shape says which reader the file is for, so a refusal gives that reader's reason: a project
    // document has parts; a stage song has events or chords and no parts.
    const std::vector<std::string_view> keys = topKeys(text(data));
    if (!has(keys, "parts") && (has(keys, "events") || has(keys, "chords")))
        return document::Opus::from(stage::read(text(data))).checked();
    if (!has(keys, "parts")) {
        try {
            return document::Opus::from(stage::read(text(data))).checked();
        } catch (const std::exception&) {
            // Not a stage song: the project reader decides, and its message is the one the user reads.
        }
    }
    return document::Opus::read(data);
}

}  // namespace quillmar::scripts::opus
