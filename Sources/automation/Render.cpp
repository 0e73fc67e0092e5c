// The "render" subcommand: a stage song checked through its JSON form, then summarised or exported.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include <sys/stat.h>

#include "automation/Commands.h"
#include "core/AtomicFile.h"
#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "core/SongMidi.h"
#include "core/Text.h"
#include "engine/SongWav.h"
#include "platform/media/Media.h"
#include "scripts/ScoreScript.h"
#include "stage/SongJson.h"
#include "transcription/Melody.h"

namespace quillmar::automation {

namespace {

using scripts::ScoreError;
namespace fs = std::filesystem;

// The tracks, as Note::t counts them, whose events --voice and --transcribe replace.
constexpr std::int64_t voiceTrack = 4;
constexpr std::int64_t melodyTrack = 0;

// Gives one float per frame at the rate asked for; render() relies on this when it turns the
// sample count into seconds. Throws a Failure when the audio cannot be decoded.
std::vector<float> decoded(const Bytes& bytes, double hz) {
    return platform::decode(std::span<const std::uint8_t>(bytes.data(), bytes.size()), hz);
}

// The recording an option names, decoded; a refusal names the option and the file, with the decoder's own
// words when it has them, else the rule the recording breaks.
std::vector<float> recording(const Bytes& bytes, double hz, std::string_view option, const std::string& path) {
    // Only a Failure becomes a refusal of the option; other exceptions pass through unchanged.
    try {
        return decoded(bytes, hz);
    } catch (const Failure& failure) {
        const std::string reason = failure.isInvalid() || failure.message().empty()
                                       ? tr2("不是可解码的音频（1 帧到 616 秒）",
                                             "not audio of 1 frame to 616 seconds that can be decoded")
                                       : text::printable(failure.message());
        throw ScoreError(Commands::refusal(option, Commands::shownPath(path) + ": " + reason));
    }
}

// Borrows the bytes without copying them, so the result must not outlive its argument. A temporary
// passed within one call expression lives long enough.
std::string_view view(const Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A stem piece: optional sign, then decimal digits only.
std::optional<std::int64_t> stemNumber(std::string_view piece) {
    std::string_view digits = piece;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // At most 18 digits keep the value below 10^18, which fits in 64 bits, so the loop needs no
    // overflow check. Leading zeros count towards the limit, and a sign alone is refused.
    if (digits.empty() || digits.size() > 18) return std::nullopt;
    std::int64_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

}  // namespace

// The order matters: the voice and the melody are placed first, so a script starts from a song
// that already holds them. Stem names and the output folder are checked before any file is
// written, and the summary is printed only after the last file.
void Commands::render(const std::vector<std::string>& arguments) {
    static constexpr std::array<std::string_view, 7> words{"--from", "--js",         "--abc",  "--out",
                                                           "--stems", "--transcribe", "--voice"};
    // The transparent comparison lets the lookups below take a string_view without building a
    // string.
    std::map<std::string, std::string, std::less<>> options;
    // Arguments are read as pairs of option and value. An unknown word, a repeated option or a
    // last option without a value gives the usage text. The word after an option is taken as its
    // value even if it looks like an option itself.
    for (std::size_t i = 0; i < arguments.size(); i += 2) {
        const std::string& word = arguments[i];
        if (std::find(words.begin(), words.end(), word) == words.end() || i + 1 >= arguments.size() ||
            options.contains(word))
            throw ScoreError(std::string(usage()));
        options.emplace(word, arguments[i + 1]);
    }
    if (options.contains("--abc") && options.contains("--js")) throw ScoreError(std::string(usage()));
    auto option = [&](std::string_view word) -> const std::string* {
        const auto found = options.find(word);
        return found == options.end() ? nullptr : &found->second;
    };

    // An empty value names no file or folder: each is refused by its option before anything is read.
    for (const auto& [word, value] : options)
        if (value.empty() && word != "--stems")
            throw ScoreError(word == "--out" ? refusal(word, "目录名为空", "the folder name is empty")
                                             : refusal(word, "文件路径为空", "the file path is empty"));

    Song song = project(option("--from") ? *option("--from") : std::string("blank"), "--from");
    // A function rather than a number, because a script may replace the song and change its
    // length. Each chord stands for one bar.
    const auto bars = [&] { return static_cast<std::int64_t>(song.chords.size()); };

    if (const std::string* path = option("--voice")) {
        const Bytes audio = bytes(*path, "--voice");
        const std::vector<float> samples = recording(audio, 44'100, "--voice", *path);
        // The song keeps the encoded file; the decoded samples only prove that it can be read and
        // give its length.
        song.voice = audio;
        std::erase_if(song.events, [](const Note& note) { return note.t == voiceTrack; });
        // A step is a sixteenth note, a quarter of 60 / bpm seconds: 0.125 s at 120 bpm.
        const double stepSeconds = 15.0 / static_cast<double>(song.bpm);
        // Rounded up so that the last partial step is covered: at 120 bpm, 10 s is 80 steps and
        // 10.01 s is 81. The note is then cut to the song's length, 64 steps for four bars.
        const auto heard = static_cast<std::int64_t>(std::ceil(static_cast<double>(samples.size()) / 44'100.0 / stepSeconds));
        Note voice;
        voice.t = voiceTrack;
        voice.n = 0;
        voice.s = 0;
        voice.d = std::min(bars() * 16, heard);
        voice.v = 112;
        song.events.push_back(voice);
    }
    if (const std::string* path = option("--transcribe")) {
        const std::vector<float> samples = recording(bytes(*path, "--transcribe"), 16'000, "--transcribe", *path);
        std::vector<Note> notes =
            transcription::melody(samples, 0, 15.0 / static_cast<double>(song.bpm), bars() * 16);
        // Finding nothing is an error, so the existing melody is never replaced by an empty track.
        if (notes.empty()) throw ScoreError("No stable melody found");
        std::erase_if(song.events, [](const Note& note) { return note.t == melodyTrack; });
        song.events.insert(song.events.end(), notes.begin(), notes.end());
    }
    const std::string* js = option("--js");
    const std::string* abc = option("--abc");
    if (js || abc) {
        const Bytes data = bytes(js ? *js : *abc, js ? "--js" : "--abc");
        // A tune reads as Project → Open reads it, ill-formed UTF-8 replaced; a script must be UTF-8.
        const std::string source = abc ? text::replacingInvalidUtf8(view(data)) : std::string(view(data));
        if (!text::validUtf8(source)) throw ScoreError("Expected UTF-8");
        // The result takes the place of the whole song; the last argument tells a tune from a
        // script.
        song = scripts::ScoreScript::run(source, song, abc != nullptr);
    }

    // The song that is summarised and exported is the one its own JSON gives back.
    const std::string encoded = stage::encode(song);
    song = stage::read(encoded);
    // The samples are discarded: the call is here only to throw when the voice cannot be decoded.
    // It also covers a voice that came with the project rather than from --voice.
    if (song.voice) decoded(*song.voice, 44'100);

    // Distinct track numbers in ascending order. Only tracks with events are in it, so a track
    // without notes is neither listed nor accepted as a stem.
    std::set<std::int64_t> trackSet;
    for (const Note& note : song.events) trackSet.insert(note.t);
    json::Value tracks = json::Value::array(trackSet.size());
    for (std::int64_t t : trackSet) tracks.push(t);
    json::Value summary = json::Value::object(8);
    summary.set("ok", true);
    summary.set("title", song.title);
    summary.set("bpm", song.bpm);
    summary.set("bars", bars());
    summary.set("events", static_cast<std::int64_t>(song.events.size()));
    // Sixteen steps a bar at 15 / bpm seconds each: 8 bars at 120 bpm last 16 s.
    summary.set("seconds", static_cast<double>(bars()) * 16.0 * 15.0 / static_cast<double>(song.bpm));
    summary.set("tracks", std::move(tracks));

    const std::string* out = option("--out");
    if (!out) {
        if (option("--stems")) throw ScoreError("Stems require --out");
        printJSON(summary);
        return;
    }

    // Trailing slashes are dropped, so "mix//" becomes "mix" and the paths shown in refusals have
    // no doubled slash; a lone "/" stays.
    std::string folderText = *out;
    while (folderText.size() > 1 && folderText.back() == '/') folderText.pop_back();
    const fs::path folder = fs::absolute(fs::path(folderText));
    std::vector<std::int64_t> stems;
    if (const std::string* list = option("--stems")) {
        if (*list == "all") {
            stems.assign(trackSet.begin(), trackSet.end());
        } else {
            std::string_view rest = *list;
            // Splits at commas and keeps the order given. An empty piece is refused, so "0,"
            // fails, as does an empty list, which the earlier check for empty values lets through
            // to here. Repeats are found by number: "0,+0" is refused.
            for (;;) {
                const std::size_t comma = rest.find(',');
                const std::string_view piece = rest.substr(0, comma);
                const auto number = stemNumber(piece);
                if (!number || !trackSet.contains(*number) ||
                    std::find(stems.begin(), stems.end(), *number) != stems.end())
                    throw ScoreError("Empty or invalid stem " + Commands::shown(piece));
                stems.push_back(*number);
                if (comma == std::string_view::npos) break;
                rest.remove_prefix(comma + 1);
            }
        }
    }
    // The summary lists the files by their paths, which JSON holds only as UTF-8 text: a folder it
    // could not name is refused before anything is written, never after the export.
    if (!text::validUtf8(folder.string()))
        throw ScoreError(refusal("--out", "目录路径不是有效的 UTF-8 文本，摘要无法列出其中的文件",
                                 "the folder's path is not UTF-8 text, so the summary cannot list its files"));
    // Must name every file written below, since only these names are checked for being free
    // beforehand.
    std::vector<std::string> names{"song.json", "mix.wav", "score.mid"};
    for (std::int64_t t : stems) names.push_back("track-" + std::to_string(t) + ".wav");
    // The folder as the person gave it, which every refusal of it names.
    const std::string shown = shownPath(folderText);
    for (const std::string& name : names) {
        struct stat st {};
        // lstat does not follow links, so even a dangling symbolic link counts as an existing
        // file. The folder itself may exist, as long as none of these names is taken in it.
        if (::lstat((folder / name).c_str(), &st) == 0) throw ScoreError("Output exists. Choose a new directory.");
        const int error = errno;
        if (error == ENOENT) continue;
        if (error == ENAMETOOLONG)
            throw ScoreError(refusal("--out", "名称超出文件系统允许的长度", "name longer than the file system allows"));
        if (error == ELOOP)
            throw ScoreError(refusal("--out", "路径中的符号链接形成循环", "the path runs through a loop of symbolic links"));
        if (error == EACCES)
            throw ScoreError(refusal("--out", "没有进入路径中文件夹的权限", "no permission to enter a folder on the path"));
        if (error == ENOTDIR) break;  // a file on the path: the folder cannot be made, as the next step says
        throw ScoreError(refusal("--out", SystemFailure::describe("无法读取文件", shown, error)));
    }
    std::error_code made;
    fs::create_directories(folder, made);
    if (made) throw ScoreError(refusal("--out", SystemFailure::describe("无法创建文件夹", shown, made.value())));

    json::Value files = json::Value::array(names.size());
    // Writes one file and then adds its path to the list, so the summary holds only files that
    // were written. AlreadyExists covers a file that appeared after the check above.
    auto put = [&](const std::string& name, std::string_view data) {
        try {
            AtomicFile::writeNew(folder / name, data);
        } catch (const AlreadyExists&) {
            throw ScoreError("Output exists. Choose a new directory.");
        } catch (const SystemFailure& failure) {
            throw ScoreError(refusal("--out", SystemFailure::describe("无法写入文件", shown + "/" + name, failure.error())));
        }
        files.push((folder / name).string());
    };
    // The very text the song was read back from, so the saved project matches the exported audio
    // and score.
    put("song.json", encoded);
    put("mix.wav", view(engine::wav(song)));
    put("score.mid", view(midi(song)));
    // Each stem is a render of its own from the same song, limited to that track.
    for (std::int64_t t : stems) put("track-" + std::to_string(t) + ".wav", view(engine::wav(song, t)));
    summary.set("files", std::move(files));
    printJSON(summary);
}

}  // namespace quillmar::automation
