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

// A file of a kind no reader here takes, named with what is opened instead.
[[noreturn]] void unreadable(std::string_view zh, std::string_view en) {
    throw Failure(tr2(std::string(zh) +
                          "。可以打开：MIDI（.mid .midi）、MusicXML（.musicxml .xml）、ABC（.abc）、Strudel 片段（.strudel）"
                          "和工程或舞台歌曲（.json）。",
                      std::string(en) +
                          ". Opens MIDI (.mid .midi), MusicXML (.musicxml .xml), ABC (.abc), Strudel patterns (.strudel) "
                          "and projects or stage songs (.json)."));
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
    if (kind == "mxl")
        unreadable("不能打开压缩的 MusicXML 文件（.mxl），请先存为未压缩的 MusicXML（.musicxml）",
                   "Cannot open compressed MusicXML files (.mxl); save them as uncompressed MusicXML (.musicxml) first");
    if (kind == "kar")
        unreadable("不能打开卡拉 OK MIDI 文件（.kar），请先将扩展名改为 .mid",
                   "Cannot open karaoke MIDI files (.kar); rename them to .mid first");
    // The shape says which reader the file is for, so a refusal gives that reader's reason: a project
    // document has parts; a stage song has events or chords and no parts.
    const std::vector<std::string_view> keys = topKeys(text(data));
    if (!has(keys, "parts") && (has(keys, "events") || has(keys, "chords"))) {
        std::string rule;
        try {
            return document::Opus::from(stage::read(text(data), &rule, Lang::english())).checked();
        } catch (const Failure& failure) {
            if (failure.isInvalid() && !rule.empty()) throw OpusError(tr2("舞台歌曲无效：", "Invalid stage song: ") + rule);
            throw;
        }
    }
    if (!has(keys, "parts")) {
        try {
            return document::Opus::from(stage::read(text(data))).checked();
        } catch (const std::exception&) {
            // Not a stage song: the project reader decides, and its message is the one the user reads.
        }
    }
    if (kind == "json") return document::Opus::read(data);
    try {
        return document::Opus::read(data);
    } catch (const std::exception&) {
        // Of a kind the project reader's message would not explain.
    }
    const std::string shown = kind.empty() ? std::string() : "." + text::replacingInvalidUtf8(kind.substr(0, 16));
    unreadable(shown.empty() ? "不能打开没有扩展名的文件" : "不能打开 " + shown + " 文件",
               shown.empty() ? "Cannot open files without an extension" : "Cannot open " + shown + " files");
}

}  // namespace quillmar::scripts::opus
