#include "automation/Runner3.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include "automation/Commands.h"
#include "core/AtomicFile.h"
#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Files3.h"
#include "core/Json.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "core/Uuid.h"
#include "desk/FilesDeliver.h"
#include "desk/OpusLoadAudio.h"
#include "devices/AudioPort3.h"
#include "document/Opus.h"
#include "engine/Bounce3.h"
#include "engine/Library3.h"
#include "engine/Plugins3.h"
#include "engine/Render3.h"
#include "frame/Language.h"
#include "ideas/ArrangementHost3.h"
#include "ideas/ArrangementPlugin3.h"
#include "ideas/Audition3.h"
#include "ideas/Candidate3.h"
#include "ideas/Idea3.h"
#include "ideas/NoteProposal3.h"
#include "ideas/PhrasePlanner3.h"
#include "ideas/Selection3.h"
#include "notation/ExchangeError3.h"
#include "patterns/Strudel3.h"
#include "platform/midi/MIDIInput3.h"
#include "scripts/OpusDemo.h"
#include "scripts/OpusOpen.h"
#include "scripts/ScriptHost.h"
#include "scripts/Production3.h"

namespace quillmar::automation {

namespace {

namespace fs = std::filesystem;
using document::Opus;

constexpr std::string_view usageText =
    "studio --from blank|demo|canon|jade|rock|FILE [--js FILE] [--expect SHA256]\n"
    "       [--out NEW_DIRECTORY] [--stems all|0,1] [--rate 44100|48000|96000] [--bits 16|24|32]\n"
    "       [--irA FILE] [--irB FILE] [--audio TRACK FILE BEAT] [--bank TRACK] [--zone TRACK FILE ROOT VELOCITY]\n"
    "       [--only project|audio|score|mix] [--tail SECONDS] [--au-list | --instruments | --devices]\n"
    "studio --from FILE.strudel [--cycles 1..64] [--only project|mix] [--out NEW]\n"
    "studio --from PROJECT.json --strudel FILE [--cycles N] [--start-bar ZERO_BASED]\n"
    "studio --from PROJECT.json --only strudel|strudel-source --out NEW\n"
    "--devices     List audio inputs, outputs and MIDI sources without opening a recording session.\n"
    "--only mix    Write mix.wav alone. Incompatible with --stems.\n"
    "--only audio  Include the editable project, embedded media and report alongside the audio.\n"
    "--tail        Render 0–12 seconds of decay after the score (default 0, total at most 900).\n"
    "--remix       Add dry stems, A/B returns and premaster at 44.1 kHz float32. No --stems or --only mix.\n"
    "studio --from PROJECT.json --scope FIRST COUNT TRACKS --compare A.json B.json --out NEW\n"
    "studio --classify TEXT    Inspect a single direction using offline rules, without opening a project.\n"
    "studio --from PROJECT.json --scope FIRST COUNT TRACKS (zero-based, e.g. 48 4 2,5)\n"
    "       [--context | --plan space|reply|soften|swell | --plan-text TEXT | --plugin FILE.plugin.json | --proposal PATCH.json]\n"
    "       [--only mix --out NEW | --accept-proposal ID --only project --out NEW]";

// A refusal of one option: one line naming the option and the rule it breaks.
[[noreturn]] void optionError(std::string_view option, std::string_view zh, std::string_view en) {
    throw OpusError(Commands::refusal(option, zh, en));
}

// An output folder that is already there, for an export and a comparison alike.
[[noreturn]] void outputExists() {
    optionError("--out", "输出目录已存在，请指定新目录", "the folder already exists; choose a new output directory");
}

// `read()` of the file at `path` an option names; a file that cannot be read is refused naming the option
// too, the path cut as every refusal cuts it.
template <class Read>
auto reading(std::string_view option, const fs::path& path, Read&& read) {
    try {
        return read();
    } catch (const SystemFailure& failure) {
        throw OpusError(Commands::unreadable(option, failure, path.string()));
    }
}

// `read()` of a file a command reads beside its project: a refusal of what it holds names the option and
// the file, so that of two files the one at fault is known.
template <class Read>
auto within(std::string_view option, const std::string& path, Read&& read) {
    try {
        return read();
    } catch (const SystemFailure&) {
        throw;
    } catch (const Failure& failure) {
        const std::string reason = failure.message().empty() ? genericFailureText(Lang::english()) : failure.message();
        throw OpusError(
            Commands::refusal(option, Commands::shownPath(path) + ": " + text::printable(frame::displayStatus(reason))));
    }
}

// What each option takes, as its refusals say it.
struct Takes {
    std::string_view option, zh, en;
};
constexpr Takes takes[] = {
    {"--from", "blank、demo、canon、jade、rock 或文件路径", "blank, demo, canon, jade, rock or a file path"},
    {"--strudel", "图案文件的路径", "a pattern file's path"},
    {"--cycles", "1 到 64 的整数", "a whole number from 1 to 64"},
    {"--start-bar", "0 到 511 的小节序号", "a bar number from 0 to 511"},
    {"--scope", "起始小节、小节数和音轨列表，均从 0 起，例如 48 4 2,5",
     "FIRST COUNT TRACKS, zero-based, e.g. 48 4 2,5"},
    {"--plugin", "插件文件 FILE.plugin.json 的路径", "the path of a FILE.plugin.json"},
    {"--plan", "space、reply、soften 或 swell", "space, reply, soften or swell"},
    {"--plan-text", "一段方向文字", "a direction text"},
    {"--compare", "两个提案文件 A.json B.json", "two proposal files A.json B.json"},
    {"--proposal", "提案文件 PATCH.json 的路径或 -", "the path of a PATCH.json or -"},
    {"--accept-proposal", "提案的 ID", "a proposal's id"},
    {"--js", "脚本文件的路径或 -", "a script file's path or -"},
    {"--expect", "64 位十六进制的 SHA-256 摘要", "a SHA-256 digest of 64 hexadecimal digits"},
    {"--rate", "44100、48000 或 96000", "44100, 48000 or 96000"},
    {"--bits", "16、24 或 32", "16, 24 or 32"},
    {"--only", "project、audio、score、mix、strudel 或 strudel-source",
     "project, audio, score, mix, strudel or strudel-source"},
    {"--tail", "0 到 12 的秒数", "seconds from 0 to 12"},
    {"--out", "新目录的路径", "a new folder's path"},
    {"--stems", "all 或以逗号分隔的音轨序号，例如 0,1", "all or track numbers separated by commas, e.g. 0,1"},
    {"--score-tracks", "all 或以逗号分隔的音轨序号，例如 0,3", "all or track numbers separated by commas, e.g. 0,3"},
    {"--bank", "音轨序号", "a track number"},
    {"--irA", "脉冲响应音频文件的路径", "an impulse response file's path"},
    {"--irB", "脉冲响应音频文件的路径", "an impulse response file's path"},
    {"--zone", "音轨序号、音频文件、根音和力度：TRACK FILE ROOT VELOCITY", "TRACK FILE ROOT VELOCITY"},
    {"--audio", "音轨序号、音频文件和拍位：TRACK FILE BEAT", "TRACK FILE BEAT"},
    {"--classify", "一段文字", "one text"},
};

const Takes& taken(std::string_view option) {
    for (const Takes& t : takes)
        if (t.option == option) return t;
    return takes[0];
}

// Chinese puts a space between its own script and a following Latin word or number.
std::string spaced(std::string_view zh) {
    const bool latin = !zh.empty() && static_cast<unsigned char>(zh.front()) < 0x80;
    return latin ? " " + std::string(zh) : std::string(zh);
}

// The option's value is not one it takes.
[[noreturn]] void badValue(std::string_view option) {
    const Takes& t = taken(option);
    optionError(option, "须为" + spaced(t.zh), "must be " + std::string(t.en));
}

// The arguments ended before the option had all its values.
[[noreturn]] void missingValue(std::string_view option) {
    const Takes& t = taken(option);
    optionError(option, "缺少取值，须为" + spaced(t.zh), "a value is missing; it must be " + std::string(t.en));
}

// `words` set between Chinese on both sides.
std::string amid(std::string_view words) {
    const bool latinEnd = !words.empty() && static_cast<unsigned char>(words.back()) < 0x80;
    return spaced(words) + (latinEnd ? " " : "");
}

// `option` works only together with `other`.
[[noreturn]] void needs(std::string_view option, std::string_view other) {
    optionError(option, "须与" + amid(other) + "一起使用", "needs " + std::string(other));
}

// `option` cannot be combined with `other`.
[[noreturn]] void conflicts(std::string_view option, std::string_view other) {
    optionError(option, "不能与" + amid(other) + "同用", "cannot be used with " + std::string(other));
}

std::string shownArgument(std::string_view argument) { return Commands::shown(argument); }

std::string lowered(std::string s) {
    for (char& c : s) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return s;
}

std::string extension(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    if (!ext.empty()) ext.erase(0, 1);
    return lowered(ext);
}

// A decimal integer with an optional sign, the whole text; none for anything else or an overflow.
std::optional<std::int64_t> integer(std::string_view text, bool* overflow = nullptr) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return std::nullopt;
    }
    std::int64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || end != text.data() + text.size()) return std::nullopt;
    if (overflow) *overflow = error == std::errc::result_out_of_range;
    if (error != std::errc()) return std::nullopt;
    return v;
}

// Where a decimal number too large or too small for a double lies: infinity with its sign when its
// leading digit stands at a power of ten of 0 or more, else zero with its sign. `text` is the whole
// number as from_chars read it.
double beyondRange(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    const std::size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    long long power = 0;
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_of("123456789");
    if (first != std::string_view::npos)
        power = first < point ? static_cast<long long>(point - first) - 1 : -static_cast<long long>(first - point);
    if (e != std::string_view::npos) {
        std::string_view exponent = text.substr(e + 1);
        if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
        long long x = 0;
        const auto [end, error] = std::from_chars(exponent.data(), exponent.data() + exponent.size(), x);
        if (error == std::errc::result_out_of_range) x = exponent.front() == '-' ? -(1LL << 40) : (1LL << 40);
        power += std::clamp(x, -(1LL << 40), 1LL << 40);
    }
    const double magnitude = power >= 0 ? HUGE_VAL : 0.0;
    return negative ? -magnitude : magnitude;
}

// A floating-point number in the C form whatever the process locale says; a leading "+" is allowed. A
// number beyond a double's range reads as the infinity or the zero it tends to, so range checks see it.
std::optional<double> floating(std::string_view text) {
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) return std::nullopt;
    }
    double v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || end != text.data() + text.size()) return std::nullopt;
    if (error == std::errc::result_out_of_range) return beyondRange(text);
    if (error != std::errc()) return std::nullopt;
    return v;
}

// The pattern source an option names. What the reader refuses of the file itself is told first, in the
// session's words, naming the option and the file; the reader checks the same again as it reads.
Bytes patternBytes(std::string_view option, const std::string& given) {
    const fs::path path = fs::absolute(given);
    const std::string shown = Commands::shownPath(given);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            optionError(option, shown + ": 图案源文件须为普通文件", shown + ": Strudel requires a regular file");
        if (st.st_size > static_cast<off_t>(patterns::Strudel3::limit))
            optionError(option, shown + ": 图案源文件最多 256 KiB", shown + ": Strudel limit 256 KiB");
    }
    return reading(option, path, [&] { return patterns::Strudel3::bytes(path); });
}

// Options that add one more request each time they are given; every other may be given once.
bool repeatable(std::string_view option) {
    return option == "--bank" || option == "--irA" || option == "--irB" || option == "--zone" || option == "--audio";
}

// The output folder is free to be made: refuses a path already taken, a path through a file and a name
// the file system cannot hold, each naming "--out".
void vacant(const fs::path& out) {
    struct stat st {};
    if (::lstat(out.c_str(), &st) == 0) outputExists();
    const int error = errno;
    if (error == ENOENT) return;
    if (error == ENOTDIR) {
        fs::path above = out.parent_path();
        while (!above.empty() && ::stat(above.c_str(), &st) != 0) above = above.parent_path();
        optionError("--out", above.string() + " 不是目录", above.string() + " is not a folder");
    }
    if (error == ENAMETOOLONG) optionError("--out", "名称超出文件系统允许的长度", "name longer than the file system allows");
    if (error == ELOOP)
        optionError("--out", "路径中的符号链接形成循环", "the path runs through a loop of symbolic links");
    if (error == EACCES)
        optionError("--out", "没有进入路径中文件夹的权限", "no permission to enter a folder on the path");
    throw OpusError(Commands::refusal("--out", SystemFailure::describe("无法读取文件", Commands::shownPath(out.string()), error)));
}

struct MediaRequest3 {
    std::string kind;
    std::int64_t i = 0;
    std::string path;
    double q = 0;
    std::int64_t root = 0;
    std::int64_t vel = 0;
};

struct Scope {
    std::int64_t first = 0;
    std::int64_t count = 0;
    std::string tracks;
};

struct RunSettings3 {
    std::string source = "blank";
    std::optional<std::string> strudel;
    std::optional<std::int64_t> cycles;
    std::optional<std::int64_t> startBar;
    bool remix = false;
    std::optional<Scope> scope;
    std::optional<std::string> plugin;
    std::optional<std::string> plan;
    bool planText = false;  // the plan came from "--plan-text"
    std::optional<std::pair<std::string, std::string>> compare;
    bool context = false;
    std::optional<std::string> proposal;
    std::optional<std::string> accept;
    std::optional<std::string> js;
    std::optional<std::string> expect;
    std::int64_t rate = 44100;
    std::int64_t bits = 24;
    std::optional<std::string> only;
    std::optional<double> tail;
    std::optional<std::string> out;
    std::string stems;
    std::optional<std::string> scoreTracks;
    std::vector<MediaRequest3> media;

    bool mixOnly() const { return only == "mix"; }
    bool rendersAudio() const { return !only || only == "audio" || only == "mix"; }
    bool patternExport() const { return only == "strudel" || only == "strudel-source"; }
    bool patternSource() const { return extension(source) == "strudel"; }
};

// The source as loaded: the project before any edit, and for a file its path, bytes and digest.
struct Source {
    Opus project;
    std::optional<fs::path> path;
    Bytes bytes;
    std::string digest;
};

json::Value portList(bool outputs) {
    json::Value list = json::Value::array();
    for (const devices::AudioPort3& port : devices::AudioPort3::hardware(outputs)) {
        json::Value labels = json::Value::array();
        for (const std::string& l : port.labels) labels.push(l);
        json::Value o = json::Value::object();
        o.set("name", port.name);
        o.set("channels", static_cast<std::int64_t>(port.channels));
        o.set("labels", std::move(labels));
        o.set("rate", port.sampleRate);
        list.push(std::move(o));
    }
    return list;
}

void printDevices() {
    json::Value midi = json::Value::array();
    try {
        const auto sources = platform::midiSetupQueue().sync([] { return platform::systemMIDI()->sources(); });
        for (const platform::Port3& p : sources) midi.push(p.name);
    } catch (const std::exception&) {
        // Without a sequencer there is nothing to list; the listing itself never fails.
    }
    json::Value o = json::Value::object();
    o.set("audioInputs", portList(false));
    o.set("audioOutputs", portList(true));
    o.set("midiSources", std::move(midi));
    Commands::printJSON(o);
}

void printPlugins(bool instrument) {
    json::Value list = json::Value::array();
    for (const engine::Plugins3::Item& item : engine::Plugins3::list(instrument)) {
        json::Value o = json::Value::object();
        o.set("id", item.id);
        o.set("name", item.name);
        o.set("maker", item.maker);
        list.push(std::move(o));
    }
    Commands::printJSON(list);
}

void classify(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) missingValue("--classify");
    if (arguments.size() > 2)
        optionError("--classify", "只取一段文字，其后不能再有参数", "takes one text and nothing after it");
    const int kind = ideas::PhrasePlanner3::inspect(arguments[1]);
    json::Value o = json::Value::object();
    o.set("engine", "rules");
    using Kind = ideas::PhrasePlanner3::Kind;
    if (kind == Kind::manual) o.set("status", "manual");
    else if (kind == Kind::unknown) o.set("status", "unknown");
    else if (kind == Kind::clarify) o.set("status", "clarify");
    else {
        o.set("status", "recognized");
        o.set("direction", std::string(ideas::Idea3(static_cast<ideas::Idea3::Value>(kind)).stored()));
    }
    Commands::printJSON(o);
}

// The option that asked for a media request.
std::string mediaOption(const MediaRequest3& m) {
    return m.kind == "A" ? "--irA" : m.kind == "B" ? "--irB" : "--" + m.kind;
}

// Reads the options; false when the run ended here ("--help" and the information requests).
bool readSettings(const std::vector<std::string>& arguments, RunSettings3& s) {
    std::size_t at = 0;
    std::string option;
    std::set<std::string> given;
    auto require = [&]() -> std::string {
        if (at >= arguments.size()) missingValue(option);
        return arguments[at++];
    };
    // A file's path: never empty, which no file system resolves.
    auto path = [&]() -> std::string {
        std::string p = require();
        if (p.empty()) optionError(option, "文件路径为空", "the file path is empty");
        return p;
    };
    auto number = [&]() -> std::int64_t {
        bool overflow = false;
        const auto v = integer(require(), &overflow);
        if (overflow) optionError(option, "数值超出范围", "number out of range");
        if (!v) badValue(option);
        return *v;
    };
    auto once = [&](bool set) {
        if (set) conflicts(option, option == "--plan" ? "--plan-text" : "--plan");
    };
    while (at < arguments.size()) {
        option = arguments[at++];
        if (option.starts_with("--") && !repeatable(option) && !given.insert(option).second)
            optionError(option, "只能给出一次", "given more than once");
        if (option == "--from") {
            s.source = require();
            if (s.source.empty()) optionError(option, "文件路径为空", "the file path is empty");
        } else if (option == "--strudel") s.strudel = path();
        else if (option == "--cycles") {
            s.cycles = number();
            if (*s.cycles < 1 || *s.cycles > 64) badValue(option);
        } else if (option == "--start-bar") {
            s.startBar = number();
            if (*s.startBar < 0 || *s.startBar > 511) badValue(option);
        }
        else if (option == "--remix") s.remix = true;
        else if (option == "--scope") {
            Scope scope;
            scope.first = number();
            scope.count = number();
            scope.tracks = require();
            s.scope = scope;
        } else if (option == "--plugin") s.plugin = path();
        else if (option == "--plan") {
            once(s.plan.has_value());
            s.plan = require();
            if (!ideas::Idea3::named(*s.plan)) badValue(option);
        } else if (option == "--plan-text") {
            once(s.plan.has_value());
            const int kind = ideas::PhrasePlanner3::inspect(require());
            using Kind = ideas::PhrasePlanner3::Kind;
            if (kind == Kind::manual || kind == Kind::clarify)
                throw OpusError(Commands::refusal(option, ideas::PhrasePlanner3::clarify()));
            if (kind == Kind::unknown) throw OpusError(Commands::refusal(option, ideas::PhrasePlanner3::unknown()));
            s.plan = std::string(ideas::Idea3(static_cast<ideas::Idea3::Value>(kind)).stored());
            s.planText = true;
        } else if (option == "--compare") {
            std::string a = path();
            s.compare = std::pair(std::move(a), path());
        } else if (option == "--context") s.context = true;
        else if (option == "--proposal") s.proposal = path();
        else if (option == "--accept-proposal") s.accept = require();
        else if (option == "--js") s.js = path();
        else if (option == "--expect") {
            s.expect = require();
            // A digest of either case is well formed; only the lowercase one printed in a summary matches.
            if (s.expect->size() != 64 ||
                !std::all_of(s.expect->begin(), s.expect->end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
                badValue(option);
        }
        else if (option == "--rate") s.rate = number();
        else if (option == "--bits") s.bits = number();
        else if (option == "--only") {
            const std::string mode = require();
            static const std::set<std::string> modes{"project", "audio", "score", "mix", "strudel", "strudel-source"};
            if (!modes.contains(mode)) badValue(option);
            s.only = mode;
        } else if (option == "--tail") {
            const auto v = floating(require());
            if (!v || !(*v >= 0 && *v <= 12)) badValue(option);
            s.tail = *v;
        } else if (option == "--out") {
            s.out = require();
            if (s.out->empty()) optionError(option, "目录名为空", "the folder name is empty");
        }
        else if (option == "--score-tracks") {
            s.scoreTracks = require();
            if (s.scoreTracks->empty()) badValue(option);
        }
        else if (option == "--stems") {
            s.stems = require();
            if (s.stems.empty()) badValue(option);
        } else if (option == "--bank") {
            s.media.push_back({"bank", number(), "", 0, 0, 0});
        } else if (option == "--irA" || option == "--irB") {
            s.media.push_back({option.substr(option.size() - 1), 0, path(), 0, 0, 0});
        } else if (option == "--zone") {
            MediaRequest3 m{"zone", number(), "", 0, 0, 0};
            m.path = path();
            m.root = number();
            m.vel = number();
            if (m.root < 0 || m.root > 127 || m.vel < 1 || m.vel > 127)
                optionError(option, "根音须为 0 到 127，力度须为 1 到 127", "the root must be from 0 to 127 and the velocity from 1 to 127");
            s.media.push_back(m);
        } else if (option == "--audio") {
            MediaRequest3 m{"audio", number(), "", 0, 0, 0};
            m.path = path();
            const auto beat = floating(require());
            if (!beat || !std::isfinite(*beat) || *beat < 0)
                optionError(option, "拍位须为不小于 0 的有限数", "the beat must be a finite number at least 0");
            m.q = *beat;
            s.media.push_back(m);
        } else if (option == "--devices" || option == "--au-list" || option == "--instruments") {
            if (arguments.size() != 1) optionError(option, "须单独使用", "must be the only option");
            if (option == "--devices") printDevices();
            else printPlugins(option == "--instruments");
            return false;
        } else if (option == "--help") {
            std::string text(usageText);
            text += '\n';
            std::fwrite(text.data(), 1, text.size(), stdout);
            std::fflush(stdout);
            return false;
        } else if (option == "--classify") {
            optionError(option, "须放在最前，后接一段文字", "must come first, followed by one text");
        } else {
            const std::string shown = shownArgument(option);
            throw OpusError(tr2("未知选项“" + shown + "”，--help 列出全部选项",
                                "unknown option \"" + shown + "\"; --help lists the options"));
        }
    }

    const bool pattern = s.patternSource();
    if (s.startBar && !s.strudel) needs("--start-bar", "--strudel");
    if (s.cycles && !pattern && !s.strudel) needs("--cycles", tr2("--strudel 或 .strudel 源文件", "--strudel or a .strudel source"));
    if (pattern && s.strudel) conflicts("--strudel", tr2(".strudel 源文件", "a .strudel source"));
    if (s.strudel) {
        if (s.js) conflicts("--strudel", "--js");
        if (s.scope) conflicts("--strudel", "--scope");
        if (s.proposal) conflicts("--strudel", "--proposal");
        if (s.plan) conflicts("--strudel", "--plan");
    }
    if (s.patternExport()) {
        const std::string only = "--only " + *s.only;
        if (!s.stems.empty()) conflicts(only, "--stems");
        if (s.remix) conflicts(only, "--remix");
        if (!s.media.empty()) conflicts(only, mediaOption(s.media.front()));
    }
    if (s.rate != 44100 && s.rate != 48000 && s.rate != 96000) badValue("--rate");
    if (s.bits != 16 && s.bits != 24 && s.bits != 32) badValue("--bits");
    if (s.tail && !s.rendersAudio()) conflicts("--tail", "--only " + *s.only);
    if (s.mixOnly() && !s.stems.empty()) conflicts("--stems", "--only mix");
    if (s.remix) {
        if (!s.rendersAudio() || s.mixOnly()) conflicts("--remix", "--only " + *s.only);
        if (!s.stems.empty()) conflicts("--remix", "--stems");
    }
    if (s.scoreTracks && s.only && s.only != "score") conflicts("--score-tracks", "--only " + *s.only);
    return true;
}

Source load(const RunSettings3& s) {
    Source source;
    const std::string& name = s.source;
    if (name == "demo") source.project = scripts::opus::demo();
    else if (name == "blank") source.project = Opus{};
    else if (name == "rock" || name == "classical" || name == "canon" || name == "jade" || name == "stars")
        source.project = Opus::from(Commands::project(name)).checked();
    else {
        source.path = fs::absolute(name);
        if (s.patternSource()) {
            source.bytes = patternBytes("--from", name);
            source.project = patterns::Strudel3::read(source.bytes, s.cycles, std::nullopt, 0);
        } else {
            source.bytes = reading("--from", *source.path, [&] { return Files3::read(*source.path); });
            source.project = scripts::opus::open(source.bytes, extension(name));
        }
        source.digest = Files3::hash(source.bytes);
    }
    if (s.expect && (source.digest.empty() || *s.expect != source.digest))
        throw OpusError("版本冲突，重新读取源文件后再应用");
    return source;
}

// The prefixes of the work folders a run fills beside its output before it publishes them.
constexpr std::string_view workPrefixes[] = {"Velun-Exporting-", "Velun-Listen-"};

// Removes the work folders beside `out` that no run holds any more: a killed run leaves its folder
// unlocked, while a run in flight (here or in another process) keeps its lock. Only real folders whose
// names are ours are touched; nothing is followed.
void sweepWorkFolders(const fs::path& parent) {
    const int dir = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    std::vector<std::string> names;
    const int listed = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    DIR* list = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (list) {
        while (const dirent* entry = ::readdir(list)) {
            const std::string_view name = entry->d_name;
            for (std::string_view prefix : workPrefixes)
                if (name.starts_with(prefix) && Uuid::parse(name.substr(prefix.size()))) names.emplace_back(name);
        }
        ::closedir(list);
    } else if (listed >= 0) {
        ::close(listed);
    }
    for (const std::string& name : names) {
        const int fd = ::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened {}, now {};
        // Removed only while this run holds the lock, and only when the name still is that folder.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == opened.st_dev &&
            now.st_ino == opened.st_ino) {
            std::error_code ignored;
            fs::remove_all(parent / name, ignored);
        }
        ::close(fd);
    }
    ::close(dir);
}

// The work folder of one run beside its output, locked for as long as the run holds it (the lock goes
// with the process, so a killed run's folder is known by the next run's sweep). On every way out it is
// removed with what it holds, and so are the parents of the output that the run made, unless the output
// or anything else now lies in them.
//
// A sweep beside it must never see the folder unlocked: it is made under a hidden name the sweep does not
// read, locked there, and only then given its name. A run killed in those few steps leaves an empty hidden
// folder that nobody removes, which is better than a sweep that takes a folder from a run in flight.
class WorkFolder {
public:
    // `shown` is the output as the person gave it ("--out"), which the folder's refusals name.
    WorkFolder(const fs::path& out, std::string_view prefix, const Runner3::Hooks& hooks, std::string shown)
        : shown_(std::move(shown)) {
        while (shown_.size() > 1 && shown_.back() == '/') shown_.pop_back();
        const fs::path parent = out.parent_path();
        sweepWorkFolders(parent);
        try {
            // A parent that another run made and removed again as empty since it was seen is made anew.
            for (int attempt = 0;; ++attempt) {
                makeParents(parent);
                const std::string name = std::string(prefix) + Uuid::make().text();
                path_ = parent / name;
                const fs::path hidden = parent / ("." + name);
                if (::mkdir(hidden.c_str(), 0755) != 0) {
                    const int error = errno;
                    if (error == ENOENT && attempt < 16) continue;
                    throw SystemFailure::of("无法创建目录", path_, error);
                }
                fd_ = ::open(hidden.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (fd_ < 0) {
                    const int error = errno;
                    ::rmdir(hidden.c_str());
                    throw SystemFailure::of("无法创建目录", path_, error);
                }
                while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
                }
                try {
                    AtomicFile::moveAside(hidden, path_);
                } catch (const SystemFailure& failure) {
                    ::rmdir(hidden.c_str());
                    ::close(fd_);
                    fd_ = -1;
                    throw SystemFailure::of("无法创建目录", path_, failure.error());
                }
                break;
            }
        } catch (const SystemFailure& failure) {
            removeParents();
            // The output's folder cannot be made: the refusal of "--out".
            try {
                outward(failure);
            } catch (const SystemFailure& shown) {
                throw SystemFailure(Commands::refusal("--out", text::printable(shown.message())), shown.error());
            }
        } catch (...) {
            removeParents();
            throw;
        }
        if (hooks.workFolderMade) hooks.workFolderMade();
    }
    ~WorkFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
        if (fd_ >= 0) ::close(fd_);
        removeParents();
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    const fs::path& path() const { return path_; }

    // `write()` into the folder. A file that cannot be written is named as it would stand in the output:
    // the work folder is gone by the time anyone reads the refusal.
    template <class Write>
    auto writing(Write&& write) const {
        try {
            return write();
        } catch (const AlreadyExists&) {
            throw;
        } catch (const SystemFailure& failure) {
            outward(failure);
        }
    }

private:
    [[noreturn]] void outward(const SystemFailure& failure) const {
        std::string message = failure.message();
        const std::string work = path_.string();
        if (!work.empty())
            for (std::size_t at = message.find(work); at != std::string::npos; at = message.find(work, at + shown_.size()))
                message.replace(at, work.size(), shown_);
        throw SystemFailure(std::move(message), failure.error());
    }

    // Only the folders this run's own mkdir made count as its own: one another run made a moment
    // earlier belongs to that run.
    void makeParents(const fs::path& parent) {
        std::vector<fs::path> missing;
        for (fs::path p = parent; !p.empty() && p != p.root_path(); p = p.parent_path()) {
            struct stat st {};
            if (::lstat(p.c_str(), &st) == 0) break;
            missing.push_back(p);
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (::mkdir(it->c_str(), 0755) == 0) {
                made_.push_back(*it);
                continue;
            }
            const int error = errno;
            if (error == EEXIST) continue;
            removeParents();
            throw SystemFailure::of("无法创建目录", *it, error);
        }
    }
    // Deepest first, each only when empty: a folder that now holds the output, another run's work or
    // anything else stays, and so do the folders above it.
    void removeParents() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            if (::rmdir(it->c_str()) != 0) break;
        made_.clear();
    }

    fs::path path_;
    int fd_ = -1;
    std::vector<fs::path> made_;
    std::string shown_;
};

void publish(const fs::path& from, const fs::path& out, const Runner3::Hooks& hooks) {
    if (hooks.beforeMove) hooks.beforeMove();
    try {
        AtomicFile::moveAside(from, out);
    } catch (const AlreadyExists&) {
        outputExists();
    }
}

// A track list of `option` that names something other than the project's tracks; `all` when the option
// also takes "all".
[[noreturn]] void badTracks(std::string_view option, std::string_view list, std::size_t tracks, bool all) {
    const std::string shown = shownArgument(list);
    if (tracks == 0)
        optionError(option, "音轨列表“" + shown + "”无效：工程没有音轨",
                    "track list \"" + shown + "\" names a track, but the project has none");
    const std::string last = std::to_string(tracks - 1);
    optionError(option,
                "音轨列表“" + shown + "”须为 " + (all ? "all 或 " : "") + "0 到 " + last + " 的音轨序号，以逗号分隔",
                "track list \"" + shown + "\" must be " + (all ? "all or " : "") + "track numbers from 0 to " + last +
                    ", separated by commas");
}

// The tracks a list names: zero-based numbers below `tracks`, separated by commas, each entry at most once
// in the result; "all" for every track when `all` allows it.
std::set<std::int64_t> trackList(std::string_view option, const std::string& text, std::size_t tracks, bool all) {
    std::set<std::int64_t> out;
    if (all && text == "all") {
        for (std::size_t i = 0; i < tracks; ++i) out.insert(static_cast<std::int64_t>(i));
        return out;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        const auto v =
            integer(std::string_view(text).substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (!v || *v < 0 || static_cast<std::uint64_t>(*v) >= tracks) badTracks(option, text, tracks, all);
        out.insert(*v);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

// The meters' floor (−160 dB) is what they give for nothing at all: a silent mix says so.
json::Value measure(double v) { return std::isfinite(v) && v > -160 + 1e-6 ? json::Value(v) : json::Value("silence"); }

// The project with the tracks of `list` (as `--stems` takes them) alone, for the score files: a score too
// large as a whole is written a few tracks at a time. A sidechain from a track left out goes with it.
Opus scoreOf(const Opus& built, const std::string& list) {
    std::vector<document::Part3> parts;
    for (std::int64_t i : trackList("--score-tracks", list, built.parts->size(), true)) parts.push_back((*built.parts)[static_cast<std::size_t>(i)]);
    for (document::Part3& p : parts)
        if (p.sidechain && std::none_of(parts.begin(), parts.end(), [&](const document::Part3& q) { return q.id == *p.sidechain; }))
            p.sidechain.reset();
    Opus out = built;
    out.parts = std::move(parts);
    return out.checked();
}

// The line that tells of a score file its writer refused, with the way to write it all the same.
std::string scoreRefusal(const std::string& file, const std::string& reason) {
    return tr2(file + " 未写出：" + reason + "（用 --score-tracks 0,3 可只写出这些音轨的乐谱）",
               file + " not written: " + reason + " (--score-tracks 0,3 writes the score of those tracks alone)");
}

// Builds `built` (the source's project, or a candidate's) into the summary, then prints it or writes the
// output folder.
void finish(const RunSettings3& s, const Source& source, Opus built, bool buildSteps, const Runner3::Hooks& hooks) {
    if (buildSteps) {
        if (s.strudel) {
            const Bytes pattern = patternBytes("--strudel", *s.strudel);
            built = within("--strudel", *s.strudel, [&] {
                return patterns::Strudel3::read(pattern, s.cycles, built, s.startBar.value_or(0));
            });
        }
        if (s.js) {
            const Bytes script = Commands::bytes(*s.js, "--js");
            if (script.size() > scripts::maxSourceBytes)
                optionError("--js", "脚本过大（最多 1 MiB）", "the script is too large (at most 1 MiB)");
            built = scripts::scripted(built, text::replacingInvalidUtf8(script.view()));
        }
        for (const MediaRequest3& m : s.media) {
            const std::size_t tracks = built.parts->size();
            if (m.i < 0 || static_cast<std::size_t>(m.i) >= tracks) {
                if (tracks == 0) optionError(mediaOption(m), "工程没有音轨", "the project has no tracks");
                const std::string last = std::to_string(tracks - 1);
                optionError(mediaOption(m), "音轨序号须为 0 到 " + last, "the track number must be from 0 to " + last);
            }
            if (!(m.q <= built.length())) {
                char shortest[32];
                const auto end = std::to_chars(shortest, shortest + sizeof shortest, built.length()).ptr;
                const std::string length(shortest, end);
                optionError(mediaOption(m), "拍位须不超过工程的长度 " + length + " 拍",
                            "the beat must be at most the project's length of " + length + " beats");
            }
            if (m.kind == "bank") {
                auto& part = built.parts.edit()[static_cast<std::size_t>(m.i)];
                const std::vector<document::Zone3>* set = part.instrument == 8   ? &engine::Library3::erhu()
                                                          : part.instrument == 7 ? &engine::Library3::guzheng()
                                                                                 : nullptr;
                if (!set || set->empty())
                    optionError("--bank", "请选择古筝或二胡", "the track must be a guzheng or an erhu with its samples");
                part.zones.set(*set);
            } else {
                const fs::path path = fs::absolute(m.path);
                const Bytes data = reading(mediaOption(m), path, [&] { return Files3::read(path); });
                if (data.empty())
                    optionError(mediaOption(m), "文件 “" + shownArgument(m.path) + "” 是空的",
                                "the file \"" + shownArgument(m.path) + "\" is empty");
                try {
                    desk::opus::loadAudio(built, data, path.filename().string(), m.kind, m.i, m.q, m.root, m.vel);
                } catch (const Failure& failure) {
                    // The loader's own words when it has them; a file it cannot decode at all has none.
                    if (!failure.isInvalid() && !failure.message().empty())
                        throw OpusError(Commands::refusal(mediaOption(m), frame::displayStatus(failure.message())));
                    optionError(mediaOption(m), "文件 “" + shownArgument(m.path) + "” 不是可解码的音频",
                                "the file \"" + shownArgument(m.path) + "\" is not audio that can be decoded");
                }
            }
        }
    }
    built = built.checked();
    const std::optional<Opus> scored = s.scoreTracks ? std::optional(scoreOf(built, *s.scoreTracks)) : std::nullopt;

    json::Value summary = json::Value::object();
    summary.set("seconds", built.duration());
    const double tail = s.tail.value_or(0);
    if (s.rendersAudio()) {
        const std::int64_t frames = engine::Render3::frameCount(built.duration(), tail);
        const double rate = static_cast<double>(s.rate);
        summary.set("audioSeconds", std::round(static_cast<double>(frames) * rate / 44100) / rate);
        summary.set("tailSeconds", tail);
        summary.set("rate", s.rate);
        summary.set("bits", s.bits);
    }
    if (!s.mixOnly()) {
        summary.set("sourceSHA256", source.digest);
        summary.set("title", built.title);
        summary.set("bars", static_cast<std::int64_t>(built.bars->size()));
        summary.set("notes", built.noteCount());
        json::Value changes = json::Value::array();
        for (const std::string& c : scripts::differences(built, source.project, false)) changes.push(c);
        summary.set("changes", std::move(changes));
        json::Value tracks = json::Value::array();
        std::int64_t index = 0;
        for (const document::Part3& p : *built.parts) {
            json::Value t = json::Value::object();
            t.set("index", index++);
            t.set("id", p.id.text());
            t.set("name", p.name);
            t.set("instrument", p.instrument);
            t.set("zones", static_cast<std::int64_t>(p.zones->size()));
            t.set("clips", static_cast<std::int64_t>(p.clips->size()));
            t.set("notes", static_cast<std::int64_t>(p.notes->size()));
            tracks.push(std::move(t));
        }
        summary.set("tracks", std::move(tracks));
    }
    Bytes pattern;
    if (s.patternExport()) {
        const bool original = s.only == "strudel-source";
        pattern = patterns::Strudel3::exportText(built, original);
        summary.set("strudelBytes", static_cast<std::int64_t>(pattern.size()));
        summary.set("exportMode", *s.only);
        summary.set("scope",
                    original ? "Original import, before edits." : "Notes and velocity only. No audio, mix or effects.");
    }

    if (!s.out) {
        Commands::printJSON(summary);
        return;
    }

    const fs::path out = fs::absolute(*s.out);
    vacant(out);
    // The stems are known before anything is written, so a list that names no track costs nothing.
    std::vector<std::int64_t> stemIndexes;
    std::vector<Uuid> stemIds;
    if (s.rendersAudio() && !s.stems.empty())
        for (std::int64_t i : trackList("--stems", s.stems, built.parts->size(), true)) {
            stemIndexes.push_back(i);
            stemIds.push_back((*built.parts)[static_cast<std::size_t>(i)].id);
        }
    const WorkFolder folder(out, "Velun-Exporting-", hooks, *s.out);
    std::vector<std::pair<std::string, std::string>> skipped;  // file, reason
    std::vector<Exchange3::LeftOut> leftOut;                    // of the MusicXML score
    auto save = [&](const std::string& name, std::string_view bytes) {
        folder.writing([&] { AtomicFile::write(folder.path() / name, bytes); });
    };

    if (s.patternExport()) save(s.only == "strudel-source" ? "original.strudel" : "notes.strudel", pattern.view());
    else if (!s.mixOnly()) save("project.json", built.data3(static_cast<std::int64_t>(Files3::cap)).view());

    if (!s.only || s.only == "score") {
        const std::pair<const char*, const char*> kinds[] = {{"mid", "score.mid"},
                                                             {"musicxml", "score.musicxml"},
                                                             {"staff", "staff.html"},
                                                             {"number", "number.html"},
                                                             {"tab", "tab.html"}};
        for (const auto& [kind, name] : kinds) {
            Bytes bytes;
            try {
                bytes = desk::files::deliver(scored ? *scored : built, kind, false,
                                             std::string_view(kind) == "musicxml" ? &leftOut : nullptr);
            } catch (const notation::ExchangeError3& refusal) {
                // A file its writer refuses (a long song's score past its cap) costs the run only itself,
                // unless it is what the run was asked for.
                const std::string reason = frame::displayStatus(refusal.what());
                if (s.only == "score") throw OpusError(scoreRefusal(name, reason));
                skipped.push_back({name, reason});
                continue;
            }
            save(name, bytes.view());
        }
    }
    if (!skipped.empty()) {
        json::Value list = json::Value::array();
        for (const auto& [file, reason] : skipped) {
            json::Value entry = json::Value::object();
            entry.set("file", file);
            entry.set("reason", reason);
            list.push(std::move(entry));
        }
        summary.set("skipped", std::move(list));
    }
    if (!leftOut.empty()) {
        json::Value list = json::Value::array();
        for (const Exchange3::LeftOut& l : leftOut) {
            json::Value entry = json::Value::object();
            entry.set("part", "P" + std::to_string(l.part + 1));
            entry.set("name", l.name);
            entry.set("bar", l.measure);
            entry.set("strokes", l.strokes);
            list.push(std::move(entry));
        }
        summary.set("musicxmlLeftOut", std::move(list));
    }

    if (s.rendersAudio()) {
        const int rate = static_cast<int>(s.rate), bits = static_cast<int>(s.bits);
        // The stems come out of the mix's own pass, each written as soon as it is mastered.
        // Each stem goes to its file in pieces, read from the render's premaster in order: no stem's file
        // image is ever held whole, however long the song.
        const auto writeStem = [&](const engine::Render3::Stem& stem) {
            char name[32];
            std::snprintf(name, sizeof name, "stem-%02lld.wav", static_cast<long long>(stemIndexes[stem.index]));
            folder.writing([&] {
                AtomicFile::writeStreamed(folder.path() / name, [&](const auto& append) {
                    engine::Bounce3::wavPieces(stem.left, stem.right, rate, bits, append, stem.release);
                });
            });
        };
        if (hooks.render) hooks.render();
        const engine::Bounce3 result = folder.writing([&] {
            return s.remix ? engine::Render3::remix(built, folder.path() / "remix", tail)
                   : stemIds.empty() ? engine::Render3::bounce(built, std::nullopt, tail)
                                     : engine::Render3::bounce(built, stemIds, tail, folder.path(), writeStem);
        });
        save("mix.wav", result.wav(rate, bits).view());
        summary.set("LUFS", measure(result.lufs));
        summary.set("dBTP", measure(result.peakDB));
    }

    if (source.path) {
        if (hooks.beforeSourceCheck) hooks.beforeSourceCheck();
        if (Files3::hash(Files3::read(*source.path)) != source.digest) throw OpusError("渲染时源文件已改变，取消提交");
    }
    if (!s.mixOnly()) save("report.json", json::writeIndented(summary));
    publish(folder.path(), out, hooks);
    for (const auto& [file, reason] : skipped) {
        const std::string line = text::printable(scoreRefusal(file, reason)) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    if (!leftOut.empty()) {
        const std::string line = Exchange3::leftOutNotice(leftOut, Lang::english()) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    std::fflush(stderr);
    Commands::printJSON(summary);
}

// A candidate from a proposal file: a regular file of at most 1 MiB, never standard input.
ideas::Candidate3 proposalCandidate(const std::string& path, const std::string& name, const Opus& project,
                                    const ideas::Selection3& phrase) {
    const fs::path file = fs::absolute(path);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        const int error = errno;
        reading("--compare", file, [&] { throw SystemFailure::of("无法读取文件", file, error); });
    }
    if (path == "-" || !S_ISREG(st.st_mode) || st.st_size < 0 ||
        static_cast<std::uint64_t>(st.st_size) > ideas::NoteProposal3::mostBytes)
        optionError("--compare", Commands::shownPath(path) + ": 每个提案须为不超过 1 MiB 的普通文件",
                    Commands::shownPath(path) + ": Each proposal must be a regular file of at most 1 MiB.");
    const Bytes bytes = Commands::bytes(file.string(), "--compare");
    return within("--compare", path, [&] {
        return ideas::Candidate3(project, phrase, ideas::NoteProposal3::parse(bytes.view()), name);
    });
}

void compare(const Opus& project, const ideas::Selection3& phrase, const std::pair<std::string, std::string>& files,
             const fs::path& source, const std::string& output, const Runner3::Hooks& hooks) {
    const fs::path out = fs::absolute(output);
    vacant(out);
    std::vector<ideas::Candidate3> candidates;
    candidates.push_back(proposalCandidate(files.first, "A", project, phrase));
    candidates.push_back(proposalCandidate(files.second, "B", project, phrase));
    if (candidates[0].id == candidates[1].id) throw OpusError("Choose two different proposals.");
    try {
        candidates.push_back(candidates[0].merged(candidates[1], project));
    } catch (const std::exception&) {
        // Two proposals that do not combine are compared on their own.
    }
    if (hooks.render) hooks.render();
    const std::vector<ideas::Audition3::Clip> takes = ideas::Audition3::render(project, candidates, true);
    for (const ideas::Audition3::Clip& take : takes) {
        if (take.blocked) throw OpusError(*take.blocked);
        if (!(std::isfinite(take.lufs) && take.lufs > -70)) throw OpusError("Cannot match this quiet take.");
    }

    const WorkFolder folder(out, "Velun-Listen-", hooks, output);
    static const char* const names[] = {"original.wav", "A.wav", "B.wav", "AB.wav"};
    json::Value clips = json::Value::array();
    double target = 0;
    for (std::size_t i = 0; i < takes.size(); ++i) {
        const ideas::Audition3::Clip& take = takes[i];
        folder.writing([&] { AtomicFile::write(folder.path() / names[i], take.wav.view()); });
        json::Value clip = json::Value::object();
        clip.set("file", names[i]);
        clip.set("originalLUFS", take.lufs);
        clip.set("appliedGain", static_cast<double>(take.gain));
        clip.set("seconds", take.seconds);
        if (i > 0) clip.set("proposalId", candidates[i - 1].id);
        clips.push(std::move(clip));
        target = i == 0 ? take.lufs : std::min(target, take.lufs);
    }
    json::Value comparison = json::Value::object();
    comparison.set("schema", 1);
    comparison.set("rate", 44100);
    comparison.set("bits", 24);
    comparison.set("clips", std::move(clips));
    comparison.set("combined", candidates.size() == 3);
    comparison.set("targetLUFS", target);
    folder.writing([&] { AtomicFile::write(folder.path() / "comparison.json", json::writeIndented(comparison)); });

    if (hooks.beforeSourceCheck) hooks.beforeSourceCheck();
    if (Files3::hash(Files3::read(source)) != phrase.base) throw OpusError("Project changed while rendering.");
    publish(folder.path(), out, hooks);
    Commands::printJSON(comparison);
}

void printProposal(const ideas::Candidate3& candidate) { Commands::printJSON(candidate.proposal.toJson()); }

void arrange(const RunSettings3& s, const Source& source, const Runner3::Hooks& hooks) {
    if (!source.path || extension(s.source) != "json") needs("--scope", "--from PROJECT.json");
    if (s.js) conflicts("--js", "--scope");
    if (s.remix) conflicts("--remix", "--scope");
    if (!s.stems.empty()) conflicts("--stems", "--scope");
    if (!s.media.empty()) conflicts(mediaOption(s.media.front()), "--scope");
    if (s.accept && !s.proposal) needs("--accept-proposal", "--proposal");
    const int questions = int(s.context) + int(s.plan.has_value()) + int(s.plugin.has_value()) +
                          int(s.proposal.has_value()) + int(s.compare.has_value());
    if (questions != 1)
        optionError("--scope", "须带且只带 --context、--plan、--plan-text、--plugin、--proposal、--compare 之一",
                    "takes exactly one of --context, --plan, --plan-text, --plugin, --proposal or --compare");

    const Opus project = Opus::read(source.bytes);
    std::set<Uuid> ids;
    for (std::int64_t i : trackList("--scope", s.scope->tracks, project.parts->size(), false))
        ids.insert((*project.parts)[static_cast<std::size_t>(i)].id);
    const auto bars = static_cast<std::int64_t>(project.bars->size());
    if (s.scope->first < 0 || s.scope->first >= bars || s.scope->count <= 0 || s.scope->count > bars - s.scope->first) {
        const std::string last = std::to_string(bars - 1);
        optionError("--scope", "须在工程的小节 0 到 " + last + " 之内，且至少一小节",
                    "the bars must lie within the project's bars 0 to " + last + ", at least one of them");
    }
    // What else the phrase refuses (a track that holds no instrument) is told in the phrase's own words.
    const ideas::Selection3 phrase = [&] {
        try {
            return ideas::Selection3(project, source.digest, s.scope->first, s.scope->count, ids);
        } catch (const OpusError& refusal) {
            throw OpusError(Commands::refusal("--scope", refusal.message()));
        }
    }();

    if (s.compare) {
        if (!s.out) needs("--compare", "--out");
        if (s.only) conflicts("--only", "--compare");
        if (s.tail) conflicts("--tail", "--compare");
        if (s.rate != 44100) conflicts("--rate", "--compare");
        if (s.bits != 24) conflicts("--bits", "--compare");
        return compare(project, phrase, *s.compare, *source.path, *s.out, hooks);
    }
    if (s.plugin) {
        if (s.only) conflicts("--only", "--plugin");
        if (s.out) conflicts("--out", "--plugin");
        if (s.tail) conflicts("--tail", "--plugin");
        const fs::path file = fs::absolute(*s.plugin);
        const auto plugin = ideas::ArrangementPlugin3::parse(reading("--plugin", file, [&] {
            try {
                return ideas::ArrangementPlugin3::read(file);
            } catch (const SystemFailure&) {
                throw;
            } catch (const Failure&) {
                // The reader refuses what is not a plain file of its size without saying which it was.
                struct stat st {};
                const bool seen = ::lstat(file.c_str(), &st) == 0;
                const std::string shown = Commands::shownPath(file.string());
                if (seen && S_ISREG(st.st_mode))
                    optionError("--plugin", "文件 “" + shown + "” 超过 16 KiB",
                                "the file \"" + shown + "\" is larger than 16 KiB");
                if (seen && S_ISLNK(st.st_mode))
                    optionError("--plugin", "文件 “" + shown + "” 是符号链接，须为普通文件",
                                "the file \"" + shown + "\" is a symbolic link, not a regular file");
                if (seen && S_ISDIR(st.st_mode))
                    optionError("--plugin", "“" + shown + "” 是文件夹，须为普通文件",
                                "\"" + shown + "\" is a folder, not a regular file");
                optionError("--plugin", "“" + shown + "” 不是普通文件", "\"" + shown + "\" is not a regular file");
            }
        }));
        printProposal(ideas::ArrangementHost3::plan(plugin, project, phrase));
        return;
    }
    if (s.plan || s.context) {
        const char* question = s.planText ? "--plan-text" : s.plan ? "--plan" : "--context";
        if (s.only) conflicts("--only", question);
        if (s.out) conflicts("--out", question);
        if (s.plan) {
            const auto idea = ideas::Idea3::named(*s.plan);
            if (!idea) badValue("--plan");
            // What the direction finds wrong with the phrase is told as the refusal of the option that asked.
            try {
                printProposal(idea->plan(project, phrase));
            } catch (const OpusError& refusal) {
                throw OpusError(Commands::refusal(question, text::printable(refusal.message())));
            }
            return;
        }
        Commands::printJSON(phrase.context(project));
        return;
    }
    const Bytes proposalBytes = Commands::bytes(*s.proposal, "--proposal");
    const ideas::Candidate3 candidate = within(
        "--proposal", *s.proposal == "-" ? tr2("标准输入", "standard input") : *s.proposal, [&] {
            return ideas::Candidate3(project, phrase, ideas::NoteProposal3::parse(proposalBytes.view()), "Proposal");
        });
    if (!s.out) {
        if (s.only) needs("--only", "--out");
        if (s.accept) needs("--accept-proposal", "--out");
        Commands::printJSON(candidate.summary());
        return;
    }
    Source read = source;
    read.project = project;
    if (s.only == "project") {
        if (!s.accept) needs("--only project", "--accept-proposal ID");
        if (*s.accept != candidate.id)
            optionError("--accept-proposal", shownArgument(*s.accept) + " 不是该提案的 ID",
                        shownArgument(*s.accept) + " is not this proposal's id");
        finish(s, read, candidate.score, false, hooks);
        return;
    }
    if (s.only == "mix" && !s.accept) {
        for (const document::Part3& p : *project.parts)
            if (p.au || p.auInstrument)
                optionError("--only mix", "不能试听含 LV2 插件的工程", "cannot audition a project with LV2 plug-ins");
        finish(s, read, candidate.score, false, hooks);
        return;
    }
    if (s.accept) needs("--accept-proposal", "--only project");
    optionError("--out", "与 --proposal 同用时须带 --only mix，或 --accept-proposal ID --only project",
                "with --proposal needs --only mix, or --accept-proposal ID --only project");
}

// Whether `option` is among the arguments.
bool given(std::string_view option, const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), option) != arguments.end();
}

}  // namespace

std::string_view Runner3::usage() { return usageText; }

void Runner3::execute(const std::vector<std::string>& arguments, const Hooks& hooks) {
    if (!arguments.empty() && arguments.front() == "--classify") return classify(arguments);
    RunSettings3 s;
    if (!readSettings(arguments, s)) return;
    const Source source = load(s);
    const bool question = s.plan || s.context || s.plugin || s.proposal || s.accept;
    if (question) {
        if (s.accept && !s.proposal) needs("--accept-proposal", "--proposal");
        if (!s.scope) {
            const char* asked = s.plan ? (given("--plan-text", arguments) ? "--plan-text" : "--plan")
                                : s.context  ? "--context"
                                : s.plugin   ? "--plugin"
                                : s.proposal ? "--proposal"
                                             : "--accept-proposal";
            needs(asked, "--scope FIRST COUNT TRACKS");
        }
        return arrange(s, source, hooks);
    }
    if (!s.scope) {
        if (s.compare) needs("--compare", "--scope FIRST COUNT TRACKS");
        return finish(s, source, source.project, true, hooks);
    }
    arrange(s, source, hooks);
}

void Runner3::main(const std::vector<std::string>& arguments) {
    // Renders run off the main thread, where the plug-in host refuses third-party LV2 plug-ins; the main
    // thread serves what the services post to it meanwhile.
    QCoreApplication* app = QCoreApplication::instance();
    std::exception_ptr error;
    if (!app) {
        std::thread worker([&] {
            try {
                execute(arguments);
            } catch (...) {
                error = std::current_exception();
            }
        });
        worker.join();
        if (error) std::rethrow_exception(error);
        return;
    }
    QEventLoop loop;
    bool finished = false;
    std::thread worker([&] {
        std::exception_ptr outcome;
        try {
            execute(arguments);
        } catch (...) {
            outcome = std::current_exception();
        }
        QMetaObject::invokeMethod(
            &loop,
            [&, outcome] {
                error = outcome;
                finished = true;
                loop.quit();
            },
            Qt::QueuedConnection);
    });
    while (!finished) loop.exec();
    worker.join();
    if (error) std::rethrow_exception(error);
}

}  // namespace quillmar::automation
