#include "scripts/ScoreScript.h"

#include <algorithm>

#include "core/Base64.h"
#include "core/Catalogue.h"
#include "core/GuitarRig.h"
#include "core/Hall.h"
#include "core/Lang.h"
#include "stage/SongJson.h"

namespace quillmar::scripts {

namespace {

constexpr std::string_view uuidFunction =
    " function uuid(){return 'xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx'.replace(/[xy]/g,function(c){const "
    "r=Math.floor(Math.random()*16);return (c==='x'?r:(r&3)|8).toString(16)}).toUpperCase()}";

// A tune's refusal is kept, with the line of the tune it was found on, for the reader to word; any other
// error is the script host's.
constexpr std::string_view resetLine =
    "var abcRefusal='';try{song.events=[];song.scenes=[];song.halls=[];song.chords[0]='';band.bars(1);"
    "band.abc(abcSource,[0],1);song.loop=false;song.hi=song.chords.length-1;}catch(e){if(e&&typeof e==='object'&&"
    "typeof e.abcLine==='number')abcRefusal=JSON.stringify([String(e.message),e.abcLine]);else throw e;}abcRefusal";

// The refusal of a tune: its reason and its line, in the interface language alone.
[[noreturn]] void refuseTune(const std::string& reason, std::int64_t line) {
    const std::string n = std::to_string(line);
    throw ScoreError(reason + tr2(" · 第 " + n + " 行", " · line " + n));
}

// A tune longer than a script may be is refused before any engine runs, at the line where it passes the limit.
void sizeTune(std::string_view source) {
    if (source.size() <= maxSourceBytes) return;
    const auto lines = std::count(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(maxSourceBytes), '\n');
    refuseTune(tr2("ABC 曲调大于 1 MiB", "The ABC tune is larger than 1 MiB"), static_cast<std::int64_t>(lines) + 1);
}

// A song the stage refuses without naming a rule of its own.
std::string invalidSong() {
    return tr2("工程校验失败，请检查音域、小节、段落、效果参数和音符时值。", "Invalid project, check ranges, sections and effects.");
}

// The first line that begins with "T:", empty lines left out, with its first two characters dropped and
// spaces and tabs trimmed.
std::optional<std::string> abcTitle(std::string_view source) {
    std::size_t at = 0;
    while (at <= source.size()) {
        const std::size_t end = std::min(source.find('\n', at), source.size());
        const std::string_view line = source.substr(at, end - at);
        if (line.starts_with("T:")) {
            std::string_view rest = line.substr(2);
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
            return std::string(rest);
        }
        if (end == source.size()) break;
        at = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::string roomsJson() {
    json::Value rooms = json::Value::array();
    for (const HallPreset& preset : Hall::presets()) rooms.push(preset.hall.toJson());
    return json::write(rooms);
}

std::string presetsJson() {
    json::Value rigs = json::Value::array();
    for (const RigPreset& preset : GuitarRig::presets()) rigs.push(preset.rig.toJson());
    return json::write(rigs);
}

json::Value ScoreScript::instruments() { return quillmar::instruments(); }

Song ScoreScript::run(std::string_view source, const Song& song, bool abc) {
    return run(source, song, abc, ScriptSettings{});
}

Song ScoreScript::run(std::string_view source, const Song& song, bool abc, const ScriptSettings& settings) {
    if (abc) sizeTune(source);
    ScriptHost host(ScriptFlavour::score(), source, settings);
    Song working = song;
    working.voice.reset();

    host.bind("rooms", roomsJson());
    host.bind("catalog", json::write(instruments()));
    host.bind("song", json::write(stage::toJson(working)));
    host.bind("presets", presetsJson());
    host.eval(uuidFunction);
    host.load("words");
    host.load("notation");
    host.load("score");
    std::string_view wrapper = "runScore(scoreSource)";
    if (abc) {
        host.text("abcSource", source);
        if (auto title = abcTitle(source)) {
            host.text("abcTitle", *title);
            host.eval("song.title=abcTitle;");
        }
        wrapper = resetLine;
    } else {
        host.load("syntax");
        host.load("guard");
        host.text("scoreSource", source);
    }
    const std::optional<std::string> refused = host.eval(wrapper);
    if (abc && refused && !refused->empty()) {
        const json::Value said = json::parse(*refused);
        refuseTune(std::string(said.items().at(0).string()), static_cast<std::int64_t>(said.items().at(1).number()));
    }
    const std::string text = host.result("JSON.stringify(song)");

    const json::Value parsed = json::parse(text);
    using Kind = json::Value::Kind;
    // The parser takes any JSON value; a song result must at least be a container.
    if (parsed.kind() != Kind::object && parsed.kind() != Kind::array)
        throw Failure("JSON: the top level must be an object or an array at byte 0");
    if (parsed.kind() != Kind::object) throw ScoreError(tr2("歌曲结果无效", "Invalid song result"));

    // The recording never went in, so whatever "voice" came back is dropped for the one handed in.
    json::Value edited = json::Value::object(parsed.members().size() + 1);
    for (const auto& [key, value] : parsed.members())
        if (key != "voice") edited.set(key, value);
    if (song.voice) edited.set("voice", json::Value::base64(*song.voice));
    std::string rule;
    try {
        return stage::read(json::write(edited), &rule, Lang::english());
    } catch (const std::exception&) {
        if (!rule.empty()) throw ScoreError(tr2("工程校验失败：", "Invalid song: ") + rule);
        throw ScoreError(invalidSong());
    }
}

}  // namespace quillmar::scripts
