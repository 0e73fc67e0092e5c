/*
 * Turns the words after --cli into one subcommand, runs it and writes its result to standard
 * output. Commands::main passes the arguments to dispatch, which answers by itself, hands over to
 * the studio runner or the render command, or goes through the live channel to the running studio.
 * The apply and push commands prepare a song, check it and send it, then start playback if asked.
 * Files and standard input come in through one shared reader, so their size limit and refusals are
 * alike. Failures travel as exceptions, and main makes their text fit for the terminal.
 */
#include "automation/Commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "automation/AgentCapabilities3.h"
#include "automation/LiveControl.h"
#include "automation/Runner3.h"
#include "core/Catalogue.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "core/GuitarRig.h"
#include "core/Hall.h"
#include "core/Text.h"
#include "document/Opus.h"
#include "engine/Resources.h"
#include "scripts/ScoreScript.h"
#include "stage/DemoSongs.h"
#include "stage/SongJson.h"

namespace quillmar::automation {

namespace {

using scripts::ScoreError;

// Besides being printed, this text is compared with failure messages in Commands::main to
// recognise a usage error, so the two must stay the same string. The escaped bytes are a middle
// dot in UTF-8; the space after them ends the hex escape, which would otherwise swallow a
// following hex digit.
constexpr std::string_view usageText =
    "Velun Studio CLI \xC2\xB7 Linux\n"
    "  --cli capabilities [TASK_ID]\n"
    "  --cli catalog\n"
    "  --cli studio --help\n"
    "  --cli render [--from blank|rock|classical|canon|jade|stars|FILE.json] [--js FILE.js | --abc FILE.abc]\n"
    "               [--transcribe AUDIO] [--voice AUDIO] [--out DIRECTORY] [--stems 0,1,3|all]\n"
    "  --cli live '{\"action\":\"status\"}'\n"
    "  --cli apply FILE.js|FILE.abc [--play]\n"
    "  --cli push FILE.json [--play]\n"
    "Use - instead of a script filename for stdin. Running without --out validates and prints a summary.\n"
    "Export creates song.json, mix.wav, score.mid and optional stems. Use a new folder for each version.";

// Throws the whole usage text as the message, so a wrong call ends as a failure, while an explicit
// request for help prints the same text and returns.
[[noreturn]] void usageError() { throw ScoreError(std::string(usageText)); }

// Writes by length, so a NUL inside the text doesn't cut it short, and flushes at once so that the
// output doesn't wait in the buffer.
void writeOut(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

json::Value list(const std::vector<std::string>& items) {
    json::Value out = json::Value::array(items.size());
    for (const auto& item : items) out.push(item);
    return out;
}

// A score script's text: the file's bytes as UTF-8.
std::string scriptText(const std::string& path) {
    // The option is fixed to "apply", the one subcommand that reads a script through here, and
    // refusals start with that word. A path of "-" reads standard input.
    const Bytes bytes = Commands::bytes(path, "apply");
    std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // The check comes before the text reaches the script runner, so bytes that are not UTF-8 never
    // get there. The local string doesn't hide the text:: qualifier, because name lookup before ::
    // ignores variables.
    if (!text::validUtf8(text)) throw ScoreError("Expected UTF-8");
    return text;
}

void liveSubcommand(const std::vector<std::string>& arguments) {
    // The subcommand word itself is still in the list, so two arguments mean the word and one JSON
    // text.
    if (arguments.size() != 2) usageError();
    const std::string& text = arguments[1];
    const json::Value request = json::parse(text);
    // An array is answered with the usage text, a bare string, number, boolean or null with a
    // message of its own. Only an object goes on to the studio.
    if (request.kind() == json::Value::Kind::array) usageError();
    if (request.kind() != json::Value::Kind::object) throw Failure("JSON text did not start with an object");
    Commands::printJSON(Commands::live(request));
}

// "apply" and "push": a new song for the studio, then optionally "play".
void songSubcommand(const std::vector<std::string>& arguments) {
    // Accepts a word and a path, optionally followed by exactly --play. "push a.json --play"
    // passes; any other third word, or a fourth argument, gives the usage text.
    if (arguments.size() != 2 && !(arguments.size() == 3 && arguments[2] == "--play")) usageError();
    // A path that cannot name a file is refused before the studio is asked anything.
    if (arguments[1].empty()) throw ScoreError(Commands::refusal(arguments[0], "文件路径为空", "the file path is empty"));
    Song song;
    if (arguments[0] == "apply") {
        // The script is read first: a path it cannot use is told whether or not the studio is running.
        const std::string& path = arguments[1];
        const std::string source = scriptText(path);
        // The script works on the song now open in the studio, so that song is fetched first and
        // later serves as the base for the run.
        json::Value request = json::Value::object();
        request.set("action", "project");
        const json::Value reply = Commands::live(request);
        const json::Value* live = reply.find("song");
        if (!live || live->kind() != json::Value::Kind::object) throw ScoreError("No live song");
        // The reply is read-only here, so its members are copied to a new object, with voice left
        // out and set separately below.
        json::Value copy = json::Value::object(live->members().size());
        for (const auto& [key, value] : live->members())
            if (key != "voice") copy.set(key, value);
        copy.set("voice", "");
        // The stage reader takes text, so the tree is written out and read back; this puts the
        // live song through the same reader as a song file.
        const std::string text = json::write(copy);
        song = stage::read(text);
        // Only A to Z are folded, without regard to locale, which is enough for the suffix test:
        // "Tune.ABC" becomes "tune.abc" and is run as ABC. Standard input, given as "-", has no
        // suffix and is therefore run as a script.
        std::string lowered = path;
        for (char& c : lowered) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        const bool abc = lowered.ends_with(".abc");
        song = scripts::ScoreScript::run(source, song, abc);
    } else {
        // Built-in names work here as well: "push rock" sends the built-in song, and a file called
        // rock has to be given as "./rock".
        song = Commands::project(arguments[1], "push");
        if (song.voice) throw ScoreError("Open projects with recorded voice in the app.");
    }
    // A pushed song with a voice was refused above, so this matters for apply: whatever voice the
    // script run left in the song is not sent on.
    song.voice.reset();
    // The studio turns what it is sent into its project: a song no project can hold is refused here.
    (void)document::Opus::from(song).checked();
    // Encoded and parsed again so that the request carries the song as a JSON object, not as a
    // string holding JSON.
    const std::string encoded = stage::encode(song);
    json::Value apply = json::Value::object();
    apply.set("action", "apply");
    apply.set("song", json::parse(encoded));
    // Commands::live throws unless the studio reports success, so playback is never requested for
    // a song that was turned down.
    json::Value reply = Commands::live(apply);
    if (arguments.size() == 3) {
        json::Value play = json::Value::object();
        play.set("action", "play");
        // Replaces the reply to apply: with --play, the reply printed is the one to the play
        // request.
        reply = Commands::live(play);
    }
    Commands::printJSON(reply);
}

}  // namespace

std::string_view Commands::usage() { return usageText; }

namespace {

// Declared ahead because main calls it before its definition. Both unnamed namespace blocks are
// the same namespace within this source file.
void dispatch(const std::vector<std::string>& arguments);

}  // namespace

void Commands::main(const std::vector<std::string>& arguments) {
    // Whatever a refusal quotes from a file or an argument reaches the terminal on one line, without the
    // control characters that would split it or steer the terminal; only the usage text has lines.
    try {
        dispatch(arguments);
    } catch (const Failure& failure) {
        // Rethrowing with a bare throw keeps the original exception type, which is possible when
        // the message needs no change. A message such as "a", line feed, "b" differs from its
        // printable form and is replaced by a ScoreError with the cleaned text.
        if (failure.message() == usageText || text::printable(failure.message()) == failure.message()) throw;
        throw ScoreError(text::printable(failure.message()));
    }
}

namespace {

void dispatch(const std::vector<std::string>& arguments) {
    // No arguments at all counts as a request for help and succeeds; an unknown word, in the last
    // branch, throws.
    if (arguments.empty()) {
        writeOut(std::string(usageText) + "\n");
        return;
    }
    const std::string& word = arguments[0];
    if (word == "studio") {
        // The runner gets the arguments without the word studio, so "studio --help" reaches it as
        // "--help" and is answered there.
        Runner3::main(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    } else if (word == "capabilities") {
        if (arguments.size() > 2) usageError();
        Commands::printJSON(AgentCapabilities3::report(arguments.size() == 2 ? std::optional(arguments[1]) : std::nullopt));
    } else if (word == "catalog") {
        if (arguments.size() != 1) usageError();
        Commands::printJSON(Commands::catalog());
    } else if (word == "live") {
        liveSubcommand(arguments);
    } else if (word == "apply" || word == "push") {
        songSubcommand(arguments);
    } else if (word == "render") {
        Commands::render(std::vector<std::string>(arguments.begin() + 1, arguments.end()));
    } else if (word == "help" || word == "--help") {
        if (arguments.size() != 1) usageError();
        writeOut(std::string(usageText) + "\n");
    } else {
        usageError();
    }
}

}  // namespace

std::string Commands::refusal(std::string_view option, std::string_view zh, std::string_view en) {
    return refusal(option, tr2(zh, en));
}

// In English, option "push" and reason "the file path is empty" give "push: the file path is
// empty". The Chinese form uses a full-width colon with no space after it.
std::string Commands::refusal(std::string_view option, std::string_view reason) {
    return std::string(option) + tr2("：", ": ") + std::string(reason);
}

Bytes Commands::bytes(const std::string& path, std::string_view option) {
    // An empty path reaches no file; without its option the refusal would name nothing.
    if (!option.empty() && path.empty()) throw ScoreError(refusal(option, "文件路径为空", "the file path is empty"));
    // Without an option the reason stands alone, since a prefix would leave a colon with nothing
    // before it.
    const auto named = [&](const std::string& reason) { return option.empty() ? reason : refusal(option, reason); };
    // Standard input is read to the cap and one byte more; a file is size-checked first, and a folder,
    // a FIFO or a device is refused without waiting on it.
    try {
        if (path == "-") return Files3::readStream(STDIN_FILENO, "standard input", maxFileBytes);
        return Files3::read(path, maxFileBytes);
    } catch (const FileTooLarge&) {
        throw ScoreError(named("File too large"));
    } catch (const SystemFailure& failure) {
        const std::string what = path == "-" ? tr2("标准输入", "standard input") : shownPath(path);
        // EINVAL gets its own wording because the system's text for it would not tell the user
        // that the path is not a regular file. Other errors use the system's words: a missing x.js
        // under apply gives "apply: x.js: No such file or directory".
        const std::string reason =
            failure.error() == EINVAL ? tr2("不是普通文件", "Not a regular file") : std::strerror(failure.error());
        throw Failure(named(what + ": " + reason));
    }
}

std::string Commands::shown(std::string_view argument) { return text::printable(argument, 64); }

std::string Commands::shownPath(std::string_view path) { return text::printable(path, 256); }

std::string Commands::unreadable(std::string_view option, const SystemFailure& failure, const std::string& path) {
    std::string message = failure.message();
    // An empty path must skip the loop, because searching for an empty string matches at every
    // position.
    if (!path.empty()) {
        const std::string cut = shownPath(path);
        // The search resumes after the inserted text, not at its start. If the shown form equals
        // the path, as for a short plain one, it would otherwise find its own replacement forever.
        // The raw path is looked for before the message is made printable, since afterwards a path
        // with control characters would no longer match.
        for (std::size_t at = message.find(path); at != std::string::npos; at = message.find(path, at + cut.size()))
            message.replace(at, path.size(), cut);
    }
    return refusal(option, text::printable(message));
}

// Built-in names are compared first and exactly, so they win over files of the same name; anything
// else is taken as a path.
Song Commands::project(const std::string& name, std::string_view option) {
    if (name == "blank") return Song{};
    if (name == "rock") return stage::rock();
    if (name == "classical") return stage::classical();
    if (name == "jade") {
        // This song is a bundled resource, not code, but goes through the same byte limit and
        // stage reader as a user's file.
        const auto path = engine::Resources::main().find("Jade", "json");
        if (!path) throw Failure::invalid();
        const Bytes data = bytes(path->string());
        return stage::read(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
    }
    if (name == "canon") return stage::canon();
    if (name == "stars") return stage::demo(true);
    const Bytes data = bytes(name, option);
    // Declared outside the try block so that the handler can still read what the reader wrote
    // there.
    std::string rule;
    try {
        return stage::read(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), &rule,
                           Lang::english());
    } catch (const Failure& failure) {
        // Only an invalid-song failure for which the reader named a broken rule is reworded, with
        // the path in front. Any other failure goes on with its type and message unchanged.
        if (failure.isInvalid() && !rule.empty())
            throw Failure(shownPath(name) + tr2("：舞台歌曲无效：", ": invalid stage song: ") + rule);
        throw;
    }
}

void Commands::printJSON(const json::Value& value) {
    std::string text = json::write(value);
    text += '\n';
    writeOut(text);
}

json::Value Commands::live(const json::Value& request) {
    LiveMessage reply = LiveControl::request(request);
    const json::Value* ok = reply.find("ok");
    // The kind is tested before the value is read, and only a boolean true counts: an "ok" of 1 or
    // "true" is a failure.
    if (ok && ok->kind() == json::Value::Kind::boolean && ok->boolean()) {
        return reply.value;
    }
    // {"ok":false,"error":"busy"} is thrown as "busy". If error is absent or not a string, the
    // general message below is used.
    const json::Value* error = reply.find("error");
    if (error && error->kind() == json::Value::Kind::string) throw ScoreError(std::string(error->string()));
    throw ScoreError("Live request failed");
}

json::Value Commands::catalog() {
    json::Value rooms = json::Value::array();
    // Numbers the rooms from 0 in the order of the preset list, so reordering that list changes
    // the index a caller sees.
    std::int64_t index = 0;
    for (const HallPreset& preset : Hall::presets()) {
        json::Value room = json::Value::object(3);
        room.set("index", index++);
        room.set("zh", preset.cn);
        room.set("en", preset.en);
        rooms.push(std::move(room));
    }
    json::Value pianos = json::Value::array();
    for (PianoVoice voice : allPianoVoices) {
        json::Value piano = json::Value::object(3);
        piano.set("id", std::string(raw(voice)));
        piano.set("zh", std::string(title(voice, false)));
        piano.set("en", std::string(title(voice, true)));
        pianos.push(std::move(piano));
    }
    json::Value effects = json::Value::array();
    for (EffectKind kind : allEffectKinds) {
        json::Value effect = json::Value::object(4);
        effect.set("id", std::string(raw(kind)));
        effect.set("zh", std::string(title(kind, false)));
        effect.set("parameters", list(labels(kind, true)));
        json::Value values = json::Value::array(3);
        for (double v : defaults(kind)) values.push(v);
        effect.set("defaults", std::move(values));
        effects.push(std::move(effect));
    }
    json::Value presets = json::Value::array();
    // The counter is shared with the rooms above and has to start again, or the first rig preset
    // would carry on from the last room.
    index = 0;
    for (const RigPreset& preset : GuitarRig::presets()) {
        json::Value entry = json::Value::object(3);
        entry.set("index", index++);
        entry.set("zh", preset.cn);
        entry.set("en", preset.en);
        presets.push(std::move(entry));
    }
    json::Value guitars = json::Value::array();
    // Guitar sources are listed as bare ids, unlike the other groups built here, whose entries are
    // objects.
    for (GuitarSource source : allGuitarSources) guitars.push(std::string(raw(source)));

    // The groups are moved into the result, so code that still needs to read or extend one belongs
    // above this point.
    json::Value out = json::Value::object(6);
    out.set("rooms", std::move(rooms));
    out.set("instruments", scripts::ScoreScript::instruments());
    out.set("pianos", std::move(pianos));
    out.set("effects", std::move(effects));
    out.set("presets", std::move(presets));
    out.set("guitars", std::move(guitars));
    return out;
}

}  // namespace quillmar::automation
