// The project runner as scripts run it: the program as a process in a private folder, its files read
// back with the tools people use on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <system_error>
#include <thread>

#include "automation/Runner3.h"
#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Json.h"
#include "core/Lang.h"
#include "core/Text.h"
#include "core/Uuid.h"
#include "document/Opus.h"
#include "engine/Plugins3.h"
#include "engine/Render3.h"
#include "ideas/Audition3.h"
#include "ideas/Candidate3.h"
#include "ideas/NoteProposal3.h"
#include "ideas/Selection3.h"
#include "notation/Exchange3.h"
#include "support/CommaLocale.h"
#include "support/Tools.h"

using quillmar::testing::readAll;
using quillmar::testing::runTool;
using quillmar::testing::TempFolder;
using quillmar::testing::ToolRun;
using quillmar::testing::writeAll;
namespace fs = std::filesystem;

namespace {

using quillmar::Uuid;
using quillmar::document::Opus;
using quillmar::document::Part3;
using quillmar::document::Tone3;

std::string usageText() { return readAll(QUILLMAR_RUNNER_USAGE); }

// A private home for one test: the program's folders, set to speak Chinese (and a second settings folder
// that speaks English), and the working folder of its runs.
struct Home {
    TempFolder folder;
    fs::path work = folder.path() / "work";
    Home() {
        fs::create_directories(work);
        for (const auto& [name, english] : {std::pair{"config", "false"}, std::pair{"config-en", "true"}}) {
            fs::create_directories(folder.path() / name / "Quillmar");
            writeAll((folder.path() / name / "Quillmar" / "defaults.json").string(),
                     std::string(R"({"english":{"bool":)") + english + "}}");
        }
    }

    ToolRun studio(std::vector<std::string> arguments, std::vector<std::string> environment = {}) const {
        return runTool(command(std::move(arguments), std::move(environment)));
    }
    // Any "--cli" command, in the session whose stored language is English or Chinese.
    ToolRun cli(std::vector<std::string> arguments, bool english) const {
        std::vector<std::string> argv = command({}, {"XDG_CONFIG_HOME=" + (folder.path() / (english ? "config-en" : "config")).string()});
        argv.pop_back();
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runTool(argv);
    }
    std::vector<std::string> command(std::vector<std::string> arguments, std::vector<std::string> environment = {}) const {
        const std::string h = folder.path().string();
        std::vector<std::string> argv{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-C", work.string(),
                                      "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_HOME=" + h + "/data",
                                      "XDG_CACHE_HOME=" + h + "/cache"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.push_back(QUILLMAR_PROGRAM);
        argv.push_back("--cli");
        argv.push_back("studio");
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return argv;
    }
    std::string path(const std::string& name) const { return (work / name).string(); }
    std::vector<std::string> entries() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(work)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

Tone3 note(double start, std::int64_t pitch, double duration = 1, std::int64_t velocity = 100) {
    Tone3 t;
    t.id = Uuid::make();
    t.start = start;
    t.pitch = pitch;
    t.duration = duration;
    t.velocity = velocity;
    return t;
}

// The blank project's piano with one note a beat in bars 0–1, and a bass answering in bars 2–3.
Opus twoTracks() {
    Opus opus;
    auto& parts = opus.parts.edit();
    std::vector<Tone3> piano;
    for (int i = 0; i < 8; ++i) piano.push_back(note(i, 60 + i % 5));
    parts[0].notes.set(piano);
    Part3 bass;
    bass.id = Uuid::make();
    bass.name = "Bass";
    bass.instrument = 2;
    bass.notes.set(std::vector<Tone3>{note(8, 40, 2), note(12, 43, 2)});
    parts.push_back(bass);
    return opus.checked();
}

std::string writeProject(const Home& home, const Opus& opus, const std::string& name = "song.json") {
    writeAll(home.path(name), opus.data3().view());
    return home.path(name);
}

std::string jq(const std::string& json, const std::string& filter = ".") {
    TempFolder folder;
    writeAll(folder.file("in.json"), json);
    const ToolRun run = runTool({"jq", "-S", filter, folder.file("in.json")});
    EXPECT_EQ(run.status, 0) << run.err << json;
    return run.out;
}

quillmar::json::Value parsed(const std::string& text) { return quillmar::json::parse(text); }

std::vector<std::string> files(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) out.push_back(fs::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

// One refusal: the arguments after "--cli" and the one line it answers in each language.
struct Refusal {
    std::vector<std::string> arguments;
    std::string en, zh;
};

// Each refusal is that line alone with its line feed and status 1, nothing on standard output, in a
// Chinese and in an English session of the program; a runner's refusal is the same thrown in the process.
void expectRefusals(const Home& home, const std::vector<Refusal>& cases) {
    const bool was = quillmar::Lang::english();
    for (const Refusal& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + a.substr(0, 40) + "] ";
        for (bool english : {false, true}) {
            const std::string& line = english ? c.en : c.zh;
            if (c.arguments.front() == "studio") {
                quillmar::Lang::setEnglish(english);
                try {
                    quillmar::automation::Runner3::execute(
                        std::vector<std::string>(c.arguments.begin() + 1, c.arguments.end()));
                    ADD_FAILURE() << shown << "ran";
                } catch (const quillmar::Failure& e) {
                    EXPECT_EQ(e.message(), line) << shown;
                }
            }
            const ToolRun run = home.cli(c.arguments, english);
            EXPECT_EQ(run.status, 1) << shown;
            EXPECT_EQ(run.out, "") << shown;
            EXPECT_EQ(run.err, line + "\n") << shown << (english ? "in English" : "in Chinese");
        }
    }
    quillmar::Lang::setEnglish(was);
}

// Prefixes each case's arguments with the "studio" command.
std::vector<Refusal> studio(std::vector<Refusal> cases) {
    for (Refusal& c : cases) c.arguments.insert(c.arguments.begin(), "studio");
    return cases;
}

TEST(Runner, UsageTextOnHelp) {
    const std::string usage = usageText();
    ASSERT_EQ(usage.size(), 1512u);
    EXPECT_NE(usage.back(), '\n');
    Home home;
    const ToolRun help = home.studio({"--help", "--devices"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out, usage + "\n");
    EXPECT_EQ(help.err, "");
}

// Every misuse says in one line which option it is and what that option takes, in the command line's
// language, with the status of a usage error; nothing is written.
TEST(Runner, EveryMisuseSaysWhichOptionAndWhatItTakes) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    writeAll(home.path("p.strudel"), "note(\"c3 e3\")\n");
    const std::string scope = "--scope FIRST COUNT TRACKS";
    const std::string scopeTakes = "FIRST COUNT TRACKS, zero-based, e.g. 48 4 2,5";
    const std::string scopeTakesZh = "起始小节、小节数和音轨列表，均从 0 起，例如 48 4 2,5";
    const std::string oneQuestion = "takes exactly one of --context, --plan, --plan-text, --plugin, --proposal or --compare";
    const std::string oneQuestionZh = "须带且只带 --context、--plan、--plan-text、--plugin、--proposal、--compare 之一";
    const std::string only = "project, audio, score, mix, strudel or strudel-source";
    const std::string onlyZh = "project、audio、score、mix、strudel 或 strudel-source";
    expectRefusals(home, studio({
        // Values an option does not take.
        {{"--bogus"}, "unknown option \"--bogus\"; --help lists the options", "未知选项“--bogus”，--help 列出全部选项"},
        {{"stray"}, "unknown option \"stray\"; --help lists the options", "未知选项“stray”，--help 列出全部选项"},
        {{"--a\nb"}, "unknown option \"--a?b\"; --help lists the options", "未知选项“--a?b”，--help 列出全部选项"},
        {{"--from"}, "--from: a value is missing; it must be blank, demo, canon, jade, rock or a file path",
         "--from：缺少取值，须为 blank、demo、canon、jade、rock 或文件路径"},
        {{"--only", "midi"}, "--only: must be " + only, "--only：须为 " + onlyZh},
        {{"--only"}, "--only: a value is missing; it must be " + only, "--only：缺少取值，须为 " + onlyZh},
        {{"--rate", "22050"}, "--rate: must be 44100, 48000 or 96000", "--rate：须为 44100、48000 或 96000"},
        {{"--rate", "1"}, "--rate: must be 44100, 48000 or 96000", "--rate：须为 44100、48000 或 96000"},
        {{"--rate", "4.41e4"}, "--rate: must be 44100, 48000 or 96000", "--rate：须为 44100、48000 或 96000"},
        {{"--bits", "8"}, "--bits: must be 16, 24 or 32", "--bits：须为 16、24 或 32"},
        {{"--tail", "x"}, "--tail: must be seconds from 0 to 12", "--tail：须为 0 到 12 的秒数"},
        {{"--tail", ""}, "--tail: must be seconds from 0 to 12", "--tail：须为 0 到 12 的秒数"},
        {{"--cycles", "many"}, "--cycles: must be a whole number from 1 to 64", "--cycles：须为 1 到 64 的整数"},
        {{"--stems", ""}, "--stems: must be all or track numbers separated by commas, e.g. 0,1",
         "--stems：须为 all 或以逗号分隔的音轨序号，例如 0,1"},
        {{"--bank", "piano"}, "--bank: must be a track number", "--bank：须为音轨序号"},
        {{"--zone", "0", "z.wav", "60"}, "--zone: a value is missing; it must be TRACK FILE ROOT VELOCITY",
         "--zone：缺少取值，须为音轨序号、音频文件、根音和力度：TRACK FILE ROOT VELOCITY"},
        {{"--plan", "Space"}, "--plan: must be space, reply, soften or swell", "--plan：须为 space、reply、soften 或 swell"},
        {{"--from", project, "--scope", "a", "4", "0", "--context"}, "--scope: must be " + scopeTakes,
         "--scope：须为" + scopeTakesZh},
        {{"--from", project, "--scope", "0", "x", "0", "--context"}, "--scope: must be " + scopeTakes,
         "--scope：须为" + scopeTakesZh},
        {{"--from", project, "--scope", "0"}, "--scope: a value is missing; it must be " + scopeTakes,
         "--scope：缺少取值，须为" + scopeTakesZh},
        {{"--classify"}, "--classify: a value is missing; it must be one text", "--classify：缺少取值，须为一段文字"},
        {{"--classify", "a", "b"}, "--classify: takes one text and nothing after it", "--classify：只取一段文字，其后不能再有参数"},
        {{"--from", "blank", "--classify", "thin"}, "--classify: must come first, followed by one text",
         "--classify：须放在最前，后接一段文字"},
        // Empty paths, which no file system resolves.
        {{"--from", ""}, "--from: the file path is empty", "--from：文件路径为空"},
        {{"--strudel", ""}, "--strudel: the file path is empty", "--strudel：文件路径为空"},
        {{"--plugin", ""}, "--plugin: the file path is empty", "--plugin：文件路径为空"},
        {{"--compare", "", "B.json"}, "--compare: the file path is empty", "--compare：文件路径为空"},
        {{"--compare", "A.json", ""}, "--compare: the file path is empty", "--compare：文件路径为空"},
        {{"--irA", ""}, "--irA: the file path is empty", "--irA：文件路径为空"},
        {{"--js", ""}, "--js: the file path is empty", "--js：文件路径为空"},
        {{"--proposal", ""}, "--proposal: the file path is empty", "--proposal：文件路径为空"},
        {{"--audio", "0", "", "0"}, "--audio: the file path is empty", "--audio：文件路径为空"},
        // Options that do not go together.
        {{"--cycles", "2", "--from", project}, "--cycles: needs --strudel or a .strudel source",
         "--cycles：须与 --strudel 或 .strudel 源文件一起使用"},
        {{"--start-bar", "1"}, "--start-bar: needs --strudel", "--start-bar：须与 --strudel 一起使用"},
        {{"--from", home.path("p.strudel"), "--strudel", home.path("p.strudel")},
         "--strudel: cannot be used with a .strudel source", "--strudel：不能与 .strudel 源文件同用"},
        {{"--strudel", home.path("p.strudel"), "--js", "x.js"}, "--strudel: cannot be used with --js",
         "--strudel：不能与 --js 同用"},
        {{"--tail", "1", "--only", "project"}, "--tail: cannot be used with --only project",
         "--tail：不能与 --only project 同用"},
        {{"--only", "mix", "--stems", "all"}, "--stems: cannot be used with --only mix", "--stems：不能与 --only mix 同用"},
        {{"--remix", "--only", "mix"}, "--remix: cannot be used with --only mix", "--remix：不能与 --only mix 同用"},
        {{"--remix", "--stems", "0"}, "--remix: cannot be used with --stems", "--remix：不能与 --stems 同用"},
        {{"--remix", "--only", "score"}, "--remix: cannot be used with --only score", "--remix：不能与 --only score 同用"},
        {{"--only", "strudel", "--bank", "0"}, "--only strudel: cannot be used with --bank",
         "--only strudel：不能与 --bank 同用"},
        {{"--devices", "--from", "blank"}, "--devices: must be the only option", "--devices：须单独使用"},
        {{"--from", "blank", "--devices"}, "--devices: must be the only option", "--devices：须单独使用"},
        {{"--au-list", "x"}, "--au-list: must be the only option", "--au-list：须单独使用"},
        {{"--instruments", "--instruments"}, "--instruments: must be the only option", "--instruments：须单独使用"},
        {{"--plan", "space", "--plan-text", "thin"}, "--plan-text: cannot be used with --plan", "--plan-text：不能与 --plan 同用"},
        {{"--context"}, "--context: needs " + scope, "--context：须与 " + scope + " 一起使用"},
        {{"--compare", "a", "b"}, "--compare: needs " + scope, "--compare：须与 " + scope + " 一起使用"},
        {{"--scope", "0", "1", "0", "--compare", "a", "b"}, "--scope: needs --from PROJECT.json",
         "--scope：须与 --from PROJECT.json 一起使用"},
        {{"--from", "blank", "--scope", "0", "1", "0", "--context"}, "--scope: needs --from PROJECT.json",
         "--scope：须与 --from PROJECT.json 一起使用"},
        {{"--from", project, "--scope", "0", "1", "0"}, "--scope: " + oneQuestion, "--scope：" + oneQuestionZh},
        {{"--from", project, "--scope", "0", "1", "0", "--context", "--plan", "space"}, "--scope: " + oneQuestion,
         "--scope：" + oneQuestionZh},
        {{"--from", project, "--scope", "0", "1", "0", "--accept-proposal", "x"}, "--accept-proposal: needs --proposal",
         "--accept-proposal：须与 --proposal 一起使用"},
        {{"--from", project, "--scope", "0", "1", "0", "--plugin", "x.json", "--tail", "1"},
         "--tail: cannot be used with --plugin", "--tail：不能与 --plugin 同用"},
        {{"--from", project, "--scope", "0", "1", "0", "--context", "--out", "o"}, "--out: cannot be used with --context",
         "--out：不能与 --context 同用"},
        {{"--from", project, "--scope", "0", "1", "0", "--context", "--js", "x.js"}, "--js: cannot be used with --scope",
         "--js：不能与 --scope 同用"},
    }));
    EXPECT_EQ(home.entries(), (std::vector<std::string>{"p.strudel", "song.json"}));
}

// Refusals whose cause is known name the option and the rule in one line, in the interface language.
TEST(Runner, NamedRefusalsSayTheOptionAndTheRule) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    writeAll(home.path("file"), "x");
    const std::vector<std::string> scope{"--from", project, "--scope", "0", "2"};
    const ToolRun plan = home.studio({"--from", project, "--scope", "0", "2", "0", "--plan", "soften"});
    ASSERT_EQ(plan.status, 0) << plan.err;
    writeAll(home.path("soft.json"), plan.out);
    expectRefusals(home, studio({
        {{"--from", "rock", "--from", "demo"}, "--from: given more than once", "--from：只能给出一次"},
        {{"--js", "a.js", "--out", "o", "--js", "a.js"}, "--js: given more than once", "--js：只能给出一次"},
        {{"--only", "project", "--only", "project"}, "--only: given more than once", "--only：只能给出一次"},
        {{"--tail", "1", "--tail", "1"}, "--tail: given more than once", "--tail：只能给出一次"},
        {{"--remix", "--remix"}, "--remix: given more than once", "--remix：只能给出一次"},
        {{"--rate", "99999999999999999999"}, "--rate: number out of range", "--rate：数值超出范围"},
        {{"--audio", "0", "x.wav", "-1e400"}, "--audio: the beat must be a finite number at least 0",
         "--audio：拍位须为不小于 0 的有限数"},
        {{"--audio", "0", "x.wav", "inf"}, "--audio: the beat must be a finite number at least 0",
         "--audio：拍位须为不小于 0 的有限数"},
        {{"--out", ""}, "--out: the folder name is empty", "--out：目录名为空"},
        {{"--only", "project", "--out", home.path("file") + "/new"}, "--out: " + home.path("file") + " is not a folder",
         "--out：" + home.path("file") + " 不是目录"},
        {{"--only", "project", "--out", home.path(std::string(300, 'n'))}, "--out: name longer than the file system allows",
         "--out：名称超出文件系统允许的长度"},
        {{"--from", project, "--scope", "0", "2", "2", "--context"},
         "--scope: track list \"2\" must be track numbers from 0 to 1, separated by commas",
         "--scope：音轨列表“2”须为 0 到 1 的音轨序号，以逗号分隔"},
        {{"--from", project, "--scope", "0", "2", "0,", "--context"},
         "--scope: track list \"0,\" must be track numbers from 0 to 1, separated by commas",
         "--scope：音轨列表“0,”须为 0 到 1 的音轨序号，以逗号分隔"},
        {{"--from", project, "--scope", "0", "2", "0", "--proposal", home.path("soft.json"), "--accept-proposal", "abc",
          "--only", "project", "--out", home.path("no")},
         "--accept-proposal: abc is not this proposal's id", "--accept-proposal：abc 不是该提案的 ID"},
    }));
    EXPECT_EQ(home.entries(), (std::vector<std::string>{"file", "soft.json", "song.json"}));
}

// Every command's misuse and every path it cannot use is one line naming the option (or the subcommand) that
// was given, in the session's language, and writes nothing. The dispatcher's usage error stays the usage.
TEST(CommandLineMisuse, EveryCommandNamesTheOptionInTheSessionsLanguage) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    writeAll(home.path("p.strudel"), "note(\"c3 e3\")\n");
    fs::create_directories(home.work / "taken");
    std::string many;
    for (int i = 0; i < 10'000; ++i) many += (i ? "," : "") + std::to_string(i);
    const std::string long256(256, 'n');
    const std::string notUtf8 = "bad\xff";
    // The runner's cases also run in this process, whose working folder is not the home's: their paths are whole.
    const std::string strudel = home.path("p.strudel"), taken = home.path("taken"), js = home.path("missing.js");
    const std::string empty = home.path("empty.wav");
    writeAll(empty, "");
    const auto tracks = [](const std::string& option, const std::string& list) {
        const std::string shown = list.substr(0, 64);
        return std::pair{option + ": track list \"" + shown +
                             "\" must be all or track numbers from 0 to 1, separated by commas",
                         option + "：音轨列表“" + shown + "”须为 all 或 0 到 1 的音轨序号，以逗号分隔"};
    };
    std::vector<Refusal> cases{
        {{"studio", "--score-tracks"},
         "--score-tracks: a value is missing; it must be all or track numbers separated by commas, e.g. 0,3",
         "--score-tracks：缺少取值，须为 all 或以逗号分隔的音轨序号，例如 0,3"},
        {{"studio", "--score-tracks", ""}, "--score-tracks: must be all or track numbers separated by commas, e.g. 0,3",
         "--score-tracks：须为 all 或以逗号分隔的音轨序号，例如 0,3"},
        {{"studio", "--tail", "13"}, "--tail: must be seconds from 0 to 12", "--tail：须为 0 到 12 的秒数"},
        {{"studio", "--tail", "nan"}, "--tail: must be seconds from 0 to 12", "--tail：须为 0 到 12 的秒数"},
        {{"studio", "--expect", "nothex"}, "--expect: must be a SHA-256 digest of 64 hexadecimal digits",
         "--expect：须为 64 位十六进制的 SHA-256 摘要"},
        {{"studio", "--from", strudel, "--cycles", "0"}, "--cycles: must be a whole number from 1 to 64",
         "--cycles：须为 1 到 64 的整数"},
        {{"studio", "--from", strudel, "--cycles", "65"}, "--cycles: must be a whole number from 1 to 64",
         "--cycles：须为 1 到 64 的整数"},
        {{"studio", "--from", project, "--strudel", strudel, "--start-bar", "-1"},
         "--start-bar: must be a bar number from 0 to 511", "--start-bar：须为 0 到 511 的小节序号"},
        {{"studio", "--from", project, "--bank", "99"}, "--bank: the track number must be from 0 to 1",
         "--bank：音轨序号须为 0 到 1"},
        {{"studio", "--from", project, "--bank", "0"}, "--bank: the track must be a guzheng or an erhu with its samples",
         "--bank：请选择古筝或二胡"},
        {{"studio", "--zone", "0", "z.wav", "60", "200"},
         "--zone: the root must be from 0 to 127 and the velocity from 1 to 127", "--zone：根音须为 0 到 127，力度须为 1 到 127"},
        {{"studio", "--zone", "0", "z.wav", "-1", "100"},
         "--zone: the root must be from 0 to 127 and the velocity from 1 to 127", "--zone：根音须为 0 到 127，力度须为 1 到 127"},
        {{"studio", "--irA", empty}, "--irA: the file \"" + empty + "\" is empty", "--irA：文件 “" + empty + "” 是空的"},
        {{"studio", "--from", project, "--audio", "0", "x.wav", "99"},
         "--audio: the beat must be at most the project's length of 32 beats", "--audio：拍位须不超过工程的长度 32 拍"},
        {{"studio", "--from", project, "--scope", "7", "4", "0", "--context"},
         "--scope: the bars must lie within the project's bars 0 to 7, at least one of them",
         "--scope：须在工程的小节 0 到 7 之内，且至少一小节"},
        {{"studio", "--only", "project", "--out", taken}, "--out: the folder already exists; choose a new output directory",
         "--out：输出目录已存在，请指定新目录"},
        {{"studio", "--only", "project", "--out", home.path(long256)}, "--out: name longer than the file system allows",
         "--out：名称超出文件系统允许的长度"},
        {{"studio", "--js", js}, "--js: " + js + ": No such file or directory", "--js：" + js + ": No such file or directory"},
        {{"render", "--out", ""}, "--out: the folder name is empty", "--out：目录名为空"},
        {{"render", "--out", long256}, "--out: name longer than the file system allows", "--out：名称超出文件系统允许的长度"},
        {{"render", "--out", notUtf8}, "--out: the folder's path is not UTF-8 text, so the summary cannot list its files",
         "--out：目录路径不是有效的 UTF-8 文本，摘要无法列出其中的文件"},
        {{"render", "--from", "missing.json"}, "--from: missing.json: No such file or directory",
         "--from：missing.json: No such file or directory"},
        {{"push", "missing.json"}, "push: missing.json: No such file or directory",
         "push：missing.json: No such file or directory"},
        {{"apply", "missing.js"}, "apply: missing.js: No such file or directory",
         "apply：missing.js: No such file or directory"},
    };
    for (const std::string& list : {std::string("-1"), std::string("999"), std::string("a,b"), std::string("0,,1"), many}) {
        const auto [en, zh] = tracks("--score-tracks", list);
        cases.push_back({{"studio", "--from", project, "--score-tracks", list}, en, zh});
    }
    const auto [stemsEn, stemsZh] = tracks("--stems", "99");
    cases.push_back({{"studio", "--from", project, "--stems", "99", "--out", home.path("stems")}, stemsEn, stemsZh});
    for (const char* option : {"--from", "--abc", "--js", "--transcribe", "--voice"})
        cases.push_back({{"render", option, ""}, std::string(option) + ": the file path is empty",
                         std::string(option) + "：文件路径为空"});
    for (const char* command : {"push", "apply"})
        cases.push_back({{command, ""}, std::string(command) + ": the file path is empty",
                         std::string(command) + "：文件路径为空"});
    expectRefusals(home, cases);
    EXPECT_EQ(home.entries(), (std::vector<std::string>{"empty.wav", "p.strudel", "song.json", "taken"}));
}

// A folder name that is not UTF-8 is the person's to choose: the runner's report names no path, so the
// export completes and says so.
TEST(CommandLineMisuse, TheRunnerExportsIntoAFolderWhoseNameIsNotUtf8) {
    Home home;
    const ToolRun run = home.studio({"--only", "project", "--out", "bad\xfe"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(files(home.work / "bad\xfe"), (std::vector<std::string>{"project.json", "report.json"}));
}

TEST(Runner, OtherRefusals) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    const std::string generic = "The operation couldn't be completed.";
    struct Case {
        std::vector<std::string> arguments;
        std::string err;   // a line of standard error, or empty for "some text"
    };
    const std::vector<Case> cases{
        {{"--audio", "0", "x.wav", "-1"}, ""},
        {{"--audio", "0", "x.wav", "inf"}, ""},
        {{"--tail", "nan", "--only", "audio"}, "--tail：须为 0 到 12 的秒数"},
        {{"--tail", "inf"}, "--tail：须为 0 到 12 的秒数"},
        {{"--tail", "13"}, "--tail：须为 0 到 12 的秒数"},
        {{"--tail", "1e400"}, "--tail：须为 0 到 12 的秒数"},
        {{"--tail", "-1e400"}, "--tail：须为 0 到 12 的秒数"},
        {{"--expect", "abc"}, "--expect：须为 64 位十六进制的 SHA-256 摘要"},
        {{"--expect", std::string(64, '0')}, "版本冲突，重新读取源文件后再应用"},
        {{"--from", project, "--expect", std::string(64, 'A')}, "版本冲突，重新读取源文件后再应用"},
        {{"--bank", "0"}, "--bank：请选择古筝或二胡"},
        {{"--bank", "1"}, ""},
        {{"--plan-text", "不要留白"}, "--plan-text：请只写一个肯定的方向，或清空文字后直接选择。"},
        {{"--plan-text", "  "}, "--plan-text：请只写一个肯定的方向，或清空文字后直接选择。"},
        {{"--plan-text", "jazz"}, "--plan-text：没能识别这条指令。请改写，或清空文字后选择方向。"},
        {{"--from", home.path("missing.json")}, ""},
    };
    for (const Case& c : cases) {
        const ToolRun run = home.studio(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments[0] << " " << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty() || run.err == "\n") << c.arguments[0];
        EXPECT_NE(run.err, usageText() + "\n") << c.arguments[0];
        if (!c.err.empty()) { EXPECT_EQ(run.err, c.err + "\n") << c.arguments[0]; }
    }
    (void)generic;
    // A stage song that breaks a rule says which, as the render command does.
    writeAll(home.path("slow.json"), R"({"chords":["C"],"bpm":0})");
    const ToolRun slow = home.studio({"--from", home.path("slow.json")});
    EXPECT_EQ(slow.status, 1);
    EXPECT_EQ(slow.err, "舞台歌曲无效：速度 0 超出 50 到 210\n");
    // One byte over the project cap.
    const std::string big = home.path("big.json");
    {
        std::ofstream out(big, std::ios::binary);
        out.seekp(static_cast<std::streamoff>(quillmar::Files3::cap));
        out.put(' ');
    }
    const ToolRun run = home.studio({"--from", big});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("文件过大"), std::string::npos) << run.err;
    fs::remove(big);
}

TEST(Runner, Classify) {
    Home home;
    const std::vector<std::pair<std::string, std::string>> cases{
        {"make it sparser", R"({"direction":"space","engine":"rules","status":"recognized"})"},
        {"   ", R"({"engine":"rules","status":"manual"})"},
        {"jazz", R"({"engine":"rules","status":"unknown"})"},
        {"don't thin it", R"({"engine":"rules","status":"clarify"})"},
        {"\xff\xfe", R"({"engine":"rules","status":"unknown"})"},
    };
    for (const auto& [text, json] : cases) {
        const ToolRun run = home.studio({"--classify", text});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, json + "\n") << text;
    }
}

TEST(Runner, ExpectedDigest) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    const std::string digest = quillmar::Files3::hash(quillmar::Files3::read(project));
    std::string upper = digest;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(home.studio({"--from", "demo", "--expect", digest}).err, "版本冲突，重新读取源文件后再应用\n");
    EXPECT_EQ(home.studio({"--from", project, "--expect", upper}).err, "版本冲突，重新读取源文件后再应用\n");
    const ToolRun ok = home.studio({"--from", project, "--expect", digest});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(parsed(ok.out).find("sourceSHA256")->string(), digest);
}

TEST(Runner, BlankSummary) {
    Home home;
    const ToolRun run = home.studio({});
    ASSERT_EQ(run.status, 0) << run.err;
    const Opus blank;
    const auto id = (*blank.parts)[0].id;
    (void)id;
    const quillmar::json::Value summary = parsed(run.out);
    const auto& track = summary.find("tracks")->items().at(0);
    const std::string expected = R"({"audioSeconds":20,"bars":8,"bits":24,"changes":[],"notes":0,"rate":44100,)"
                                 R"("seconds":20,"sourceSHA256":"","tailSeconds":0,"title":")" +
                                 std::string(blank.title) + R"(","tracks":[{"clips":0,"id":")" +
                                 std::string(track.find("id")->string()) + R"(","index":0,"instrument":0,"name":")" +
                                 (*blank.parts)[0].name + R"(","notes":0,"zones":0}]})";
    EXPECT_EQ(jq(run.out), jq(expected));
    EXPECT_EQ(summary.find("LUFS"), nullptr);
}

TEST(Runner, TailIsReadWithAFullStopUnderACommaLocale) {
    Home home;
    quillmar::testing::CommaLocale comma;
    ASSERT_TRUE(comma.active()) << comma.output();
    const ToolRun run = home.studio({"--tail", "+1.5"}, {"LC_ALL=de_DE.UTF-8"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(parsed(run.out).find("tailSeconds")->number(), 1.5);
}

TEST(Runner, PluginLists) {
    Home home;
    const ToolRun effects = home.studio({"--au-list"});
    ASSERT_EQ(effects.status, 0) << effects.err;
    EXPECT_NE(effects.out.find("http://plugin.org.uk/swh-plugins/"), std::string::npos);
    EXPECT_NE(effects.out.find("http://gareus.org/oss/lv2/"), std::string::npos);
    const ToolRun instruments = home.studio({"--instruments"});
    ASSERT_EQ(instruments.status, 0) << instruments.err;
    EXPECT_NE(instruments.out.find(std::string("\"") + std::string(quillmar::engine::Plugins3::gm) + "\""), std::string::npos)
        << instruments.out;
}

}  // namespace

namespace {

struct Loudness {
    double lufs = 0, peak = 0;
};

// Integrated loudness and true peak as ffmpeg's ebur128 filter measures them.
Loudness ebur128(const std::string& wav) {
    const ToolRun run = runTool({"ffmpeg", "-hide_banner", "-nostats", "-i", wav, "-af", "ebur128=peak=true:framelog=verbose",
                                 "-f", "null", "-"});
    EXPECT_EQ(run.status, 0) << run.err;
    Loudness l;
    const std::string& t = run.err;
    const auto summary = t.rfind("Summary:");
    const auto i = t.find("I:", summary);
    const auto p = t.find("Peak:", summary);
    if (summary == std::string::npos || i == std::string::npos || p == std::string::npos) {
        ADD_FAILURE() << t;
        return l;
    }
    l.lufs = std::stod(t.substr(i + 2));
    l.peak = std::stod(t.substr(p + 5));
    return l;
}

std::string probe(const std::string& wav, const std::string& entry) {
    const ToolRun run = runTool({"ffprobe", "-v", "error", "-show_entries", "stream=" + entry, "-of",
                                 "default=noprint_wrappers=1:nokey=1", wav});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string out = run.out;
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

bool leftovers(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("Velun-Exporting-") || name.starts_with("Velun-Listen-")) return true;
    }
    return false;
}

}  // namespace

TEST(RunnerExport, EachOutputModeWritesItsFiles) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    const std::vector<std::string> score{"number.html", "score.mid", "score.musicxml", "staff.html", "tab.html"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        std::sort(a.begin(), a.end());
        return a;
    };
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases{
        {{"--stems", "all"}, with({"mix.wav", "project.json", "report.json", "stem-00.wav", "stem-01.wav"}, score)},
        {{"--only", "project"}, {"project.json", "report.json"}},
        {{"--only", "score", "--stems", "0"}, with({"project.json", "report.json"}, score)},
        {{"--only", "audio", "--stems", "1,1,+1"}, {"mix.wav", "project.json", "report.json", "stem-01.wav"}},
        {{"--only", "mix", "--rate", "48000", "--bits", "16"}, {"mix.wav"}},
        {{"--only", "strudel"}, {"notes.strudel", "report.json"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string out = home.path("out" + std::to_string(n++));
        std::vector<std::string> arguments{"--from", project, "--out", out};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const ToolRun run = home.studio(arguments);
        ASSERT_EQ(run.status, 0) << c.options[1] << run.err;
        EXPECT_EQ(files(out), c.files) << c.options[1];
        if (fs::exists(fs::path(out) / "report.json")) {
            EXPECT_EQ(jq(readAll(fs::path(out) / "report.json")), jq(run.out)) << c.options[1];
        }
        if (c.options[1] == "mix") {
            EXPECT_EQ(probe(out + "/mix.wav", "sample_rate"), "48000");
            EXPECT_EQ(probe(out + "/mix.wav", "codec_name"), "pcm_s16le");
            const auto summary = parsed(run.out);
            std::vector<std::string> keys;
            for (const auto& [k, v] : summary.members()) keys.push_back(k);
            std::sort(keys.begin(), keys.end());
            EXPECT_EQ(keys, (std::vector<std::string>{"LUFS", "audioSeconds", "bits", "dBTP", "rate", "seconds", "tailSeconds"}));
        }
        if (c.options[0] == "--stems") {
            const ToolRun mido = runTool({"/usr/bin/python3", "-c",
                                          "import mido,sys; m=mido.MidiFile(sys.argv[1]); "
                                          "print(sum(1 for t in m.tracks for e in t if e.type=='note_on' and e.velocity>0))",
                                          out + "/score.mid"});
            EXPECT_EQ(mido.status, 0) << mido.err;
            EXPECT_EQ(mido.out, "10\n");
        }
    }
    EXPECT_FALSE(leftovers(home.work));
}

TEST(RunnerExport, FloatMixAgreesWithFfmpeg) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    const std::string out = home.path("loud");
    const ToolRun run = home.studio({"--from", project, "--only", "mix", "--rate", "96000", "--bits", "32", "--out", out});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(probe(out + "/mix.wav", "sample_rate"), "96000");
    EXPECT_EQ(probe(out + "/mix.wav", "codec_name"), "pcm_f32le");
    const auto summary = parsed(run.out);
    const Loudness measured = ebur128(out + "/mix.wav");
    EXPECT_NEAR(summary.find("LUFS")->number(), measured.lufs, 0.1);
    EXPECT_NEAR(summary.find("dBTP")->number(), measured.peak, 0.1);
}

TEST(RunnerExport, RefusalsLeaveNoFolder) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    const ToolRun stems = home.studio({"--from", project, "--stems", "1,,2", "--out", home.path("o")});
    EXPECT_EQ(stems.status, 1);
    EXPECT_EQ(stems.err, "--stems：音轨列表“1,,2”须为 all 或 0 到 1 的音轨序号，以逗号分隔\n");
    for (const std::string bad : {"0,", "-1", "2"}) {
        const ToolRun r = home.studio({"--from", project, "--only", "audio", "--stems", bad, "--out", home.path("o")});
        EXPECT_EQ(r.err, "--stems：音轨列表“" + bad + "”须为 all 或 0 到 1 的音轨序号，以逗号分隔\n") << bad;
    }
    EXPECT_FALSE(fs::exists(home.path("o")));

    // Something at the path, a dangling link included, refuses the run and stays as it was.
    ASSERT_EQ(::symlink("nowhere", home.path("link").c_str()), 0);
    writeAll(home.path("file"), "x");
    for (const std::string taken : {"link", "file"}) {
        const ToolRun r = home.studio({"--from", project, "--only", "project", "--out", home.path(taken)});
        EXPECT_EQ(r.err, "--out：输出目录已存在，请指定新目录\n") << taken;
    }
    EXPECT_TRUE(fs::is_symlink(home.path("link")));
    EXPECT_EQ(readAll(home.path("file")), "x");

    // A parent that does not exist yet is made.
    const ToolRun deep = home.studio({"--from", project, "--only", "project", "--out", home.path("a/b/c")});
    EXPECT_EQ(deep.status, 0) << deep.err;
    EXPECT_EQ(files(home.path("a/b/c")), (std::vector<std::string>{"project.json", "report.json"}));

    // A parent that cannot be made: the system's error, nothing written.
    const ToolRun blocked = home.studio({"--from", project, "--only", "project", "--out", home.path("file/out")});
    EXPECT_EQ(blocked.status, 1);
    EXPECT_FALSE(blocked.err.empty());
    EXPECT_EQ(readAll(home.path("file")), "x");
    EXPECT_FALSE(leftovers(home.work));
    EXPECT_FALSE(leftovers(home.path("a/b")));
}

// The stems come out of the mix's pass: each file is the track's solo render, converted as asked, for the
// demo project and a stage song (rigs, drums, both returns).
TEST(RunnerExport, StemsAreTheTracksSoloRenders) {
    Home home;
    for (const std::string source : {"demo", "rock"}) {
        const fs::path out = home.path("stems-" + source);
        const ToolRun run = home.studio({"--from", source, "--out", out.string(), "--stems", "all", "--tail", "1.5",
                                         "--rate", "48000", "--bits", "24"});
        ASSERT_EQ(run.status, 0) << run.err;
        const quillmar::document::Opus built = quillmar::document::Opus::read(quillmar::Bytes(readAll(out / "project.json")));
        ASSERT_GE(built.parts->size(), 2u) << source;
        EXPECT_TRUE(readAll(out / "mix.wav") ==
                    quillmar::engine::Render3::bounce(built, std::nullopt, 1.5).wav(48000, 24).view())
            << source;
        for (std::size_t k = 0; k < built.parts->size(); ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "stem-%02zu.wav", k);
            const quillmar::engine::Bounce3 solo = quillmar::engine::Render3::bounce(built, (*built.parts)[k].id, 1.5);
            EXPECT_TRUE(readAll(out / name) == solo.wav(48000, 24).view()) << source << " " << name;  // too long to print
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()),
                  static_cast<std::ptrdiff_t>(8 + built.parts->size()))
            << "no scratch file is left";
    }
}

TEST(RunnerExport, NothingIsRenderedWithoutAnOutputFolder) {
    TempFolder folder;
    const std::string project = folder.file("song.json");
    writeAll(project, twoTracks().data3().view());
    int renders = 0;
    quillmar::automation::Runner3::Hooks hooks;
    hooks.render = [&] { ++renders; };
    testing::internal::CaptureStdout();
    quillmar::automation::Runner3::execute({"--from", project, "--stems", "all"}, hooks);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(renders, 0);
    EXPECT_NE(parsed(printed).find("audioSeconds"), nullptr);
}

TEST(RunnerExport, ASourceChangedOrAFolderAppearingBeforeTheMovePublishesNothing) {
    using quillmar::automation::Runner3;
    TempFolder folder;
    const std::string project = folder.file("song.json");
    writeAll(project, twoTracks().data3().view());
    const std::string out = folder.file("out");
    auto refusal = [&](const Runner3::Hooks& hooks) -> std::string {
        try {
            Runner3::execute({"--from", project, "--only", "project", "--out", out}, hooks);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(published)";
    };
    Runner3::Hooks rewrite;
    rewrite.beforeSourceCheck = [&] { writeAll(project, readAll(project) + " "); };
    EXPECT_EQ(refusal(rewrite), "渲染时源文件已改变，取消提交");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(leftovers(folder.path()));

    // A folder made between the check and the move is left alone, empty as it came.
    Runner3::Hooks appear;
    appear.beforeMove = [&] { fs::create_directory(out); };
    writeAll(project, twoTracks().data3().view());
    EXPECT_EQ(refusal(appear), "--out：输出目录已存在，请指定新目录");
    EXPECT_TRUE(fs::is_directory(out));
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_FALSE(leftovers(folder.path()));
}

// A file its writer refuses costs the run only itself: the rest is published, and the summary and
// standard error name the file left out, in the command line's language; `--score-tracks` writes the score
// of some tracks instead, and a run asked for the score alone refuses. Shown on a small project with the
// MusicXML writer's cap lowered between the size of its whole score and of one track's.
TEST(RunnerExport, AScoreTooLargeIsLeftOutAndTheRestPublished) {
    using quillmar::automation::Runner3;
    TempFolder folder;
    const Opus project = twoTracks();
    const std::string source = folder.file("song.json");
    writeAll(source, project.data3().view());
    Opus bass = project;
    bass.parts = std::vector<Part3>{(*project.parts)[1]};
    const auto whole = static_cast<std::int64_t>(quillmar::Exchange3::xml(project).size());
    const auto alone = static_cast<std::int64_t>(quillmar::Exchange3::xml(bass).size());
    ASSERT_LT(alone, whole);

    const std::vector<std::string> rest{"mix.wav", "number.html", "project.json", "report.json", "score.mid",
                                        "staff.html", "tab.html"};
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        std::sort(a.begin(), a.end());
        return a;
    };
    const std::string zh = "乐谱过大，请分轨导出", en = "The score is too large. Export individual tracks.";
    struct Case {
        std::vector<std::string> options;
        bool english;
        std::vector<std::string> files;
        std::string reason;  // none: nothing left out
        std::string err;
    };
    const std::vector<Case> cases{
        {{}, false, rest, zh, "score.musicxml 未写出：" + zh + "（用 --score-tracks 0,3 可只写出这些音轨的乐谱）\n"},
        {{"--stems", "all"}, true, with(rest, {"stem-00.wav", "stem-01.wav"}), en,
         "score.musicxml not written: " + en + " (--score-tracks 0,3 writes the score of those tracks alone)\n"},
        {{"--score-tracks", "1"}, false, with(rest, {"score.musicxml"}), "", ""},
    };
    const bool was = quillmar::Lang::english();
    const quillmar::Exchange3::testing::LowerXmlCap cap((alone + whole) / 2);
    int n = 0;
    for (const Case& c : cases) {
        const std::string label = c.options.empty() ? "(plain)" : c.options[0];
        const fs::path out = folder.path() / ("out" + std::to_string(n++));
        std::vector<std::string> arguments{"--from", source, "--out", out.string()};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        quillmar::Lang::setEnglish(c.english);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        try {
            Runner3::execute(arguments);
        } catch (const std::exception& e) {
            ADD_FAILURE() << label << ": " << e.what();
        }
        const std::string printed = testing::internal::GetCapturedStdout();
        const std::string err = testing::internal::GetCapturedStderr();
        quillmar::Lang::setEnglish(was);
        ASSERT_TRUE(fs::is_directory(out)) << label;
        EXPECT_EQ(files(out), c.files) << label;
        EXPECT_EQ(err, c.err) << label;
        EXPECT_EQ(jq(readAll(out / "report.json")), jq(printed)) << label;
        if (c.reason.empty()) {
            EXPECT_EQ(jq(printed, "has(\"skipped\")"), "false\n") << label;
        } else {
            quillmar::json::Value entry = quillmar::json::Value::object();
            entry.set("file", "score.musicxml");
            entry.set("reason", c.reason);
            quillmar::json::Value list = quillmar::json::Value::array();
            list.push(std::move(entry));
            EXPECT_EQ(jq(printed, ".skipped"), jq(quillmar::json::write(list))) << label;
        }
    }
    // The score of the tracks asked for: the bass alone.
    const std::string score = readAll(folder.path() / "out2" / "score.musicxml");
    EXPECT_EQ(score, quillmar::Exchange3::xml(bass).view());

    // Asked for the score alone, or for tracks that are not there, or for a score the run does not write:
    // a refusal, and nothing written.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refusals{
        {{"--only", "score"}, "score.musicxml 未写出：" + zh + "（用 --score-tracks 0,3 可只写出这些音轨的乐谱）"},
        {{"--score-tracks", "2"}, "--score-tracks：音轨列表“2”须为 all 或 0 到 1 的音轨序号，以逗号分隔"},
        {{"--only", "audio", "--score-tracks", "0"}, ""},
    };
    for (const auto& [options, message] : refusals) {
        const fs::path out = folder.path() / "refused";
        std::vector<std::string> arguments{"--from", source, "--out", out.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        try {
            Runner3::execute(arguments);
            ADD_FAILURE() << options[0] << " ran";
        } catch (const quillmar::Failure& e) {
            if (!message.empty()) {
                EXPECT_EQ(e.message(), message) << options[0];
            }
        }
        EXPECT_FALSE(fs::exists(out)) << options[0];
    }
    // The score alone in English: the full export's words and advice.
    {
        const fs::path out = folder.path() / "refused";
        quillmar::Lang::setEnglish(true);
        try {
            Runner3::execute({"--from", source, "--out", out.string(), "--only", "score"});
            ADD_FAILURE() << "--only score ran";
        } catch (const quillmar::Failure& e) {
            EXPECT_EQ(e.message(), "score.musicxml not written: " + en +
                                       " (--score-tracks 0,3 writes the score of those tracks alone)");
        }
        quillmar::Lang::setEnglish(was);
        EXPECT_FALSE(fs::exists(out));
    }
    EXPECT_FALSE(leftovers(folder.path()));
}

TEST(RunnerArrangement, ContextPlanProposalAndAcceptance) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    const std::string digest = quillmar::Files3::hash(quillmar::Files3::read(project));
    const std::vector<std::string> scope{"--from", project, "--scope", "0", "2", "0"};
    auto studio = [&](std::vector<std::string> more) {
        std::vector<std::string> a = scope;
        a.insert(a.end(), more.begin(), more.end());
        return home.studio(a);
    };

    const ToolRun context = studio({"--context"});
    ASSERT_EQ(context.status, 0) << context.err;
    EXPECT_EQ(jq(context.out, "[.base, .firstBar, (.tracks | length), (.tracks[0].notes | length)]"),
              jq("[\"" + digest + "\", 0, 1, 8]"));

    const ToolRun plan = studio({"--plan", "soften", "--tail", "1"});
    ASSERT_EQ(plan.status, 0) << plan.err;
    EXPECT_EQ(jq(plan.out, "[.v, .base, (.edits | length), .edits[0].note.velocity]"), jq("[1, \"" + digest + "\", 8, 75]"));
    writeAll(home.path("soft.json"), plan.out);
    const ToolRun byText = studio({"--plan-text", "softer please"});
    EXPECT_EQ(byText.out, plan.out);

    const ToolRun proposal = studio({"--proposal", home.path("soft.json")});
    ASSERT_EQ(proposal.status, 0) << proposal.err;
    const std::string id(parsed(proposal.out).find("proposalId")->string());
    EXPECT_EQ(id.size(), 64u);

    const ToolRun wrongId = studio({"--proposal", home.path("soft.json"), "--accept-proposal", "x", "--only", "project",
                                    "--out", home.path("no")});
    EXPECT_EQ(wrongId.err, "--accept-proposal：x 不是该提案的 ID\n");
    const ToolRun noMode = studio({"--proposal", home.path("soft.json"), "--out", home.path("no")});
    EXPECT_EQ(noMode.err, "--out：与 --proposal 同用时须带 --only mix，或 --accept-proposal ID --only project\n");

    const ToolRun accepted = studio({"--proposal", home.path("soft.json"), "--accept-proposal", id, "--only", "project",
                                     "--out", home.path("soft")});
    ASSERT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_EQ(files(home.path("soft")), (std::vector<std::string>{"project.json", "report.json"}));
    const Opus softened = Opus::read(quillmar::Files3::read(home.path("soft/project.json")));
    EXPECT_EQ((*softened.parts)[0].notes->at(0).velocity, 75);
    EXPECT_GT(parsed(accepted.out).find("changes")->items().size(), 0u);
    EXPECT_EQ(parsed(accepted.out).find("sourceSHA256")->string(), digest);

    const ToolRun mix = studio({"--proposal", home.path("soft.json"), "--only", "mix", "--out", home.path("mix")});
    ASSERT_EQ(mix.status, 0) << mix.err;
    EXPECT_EQ(files(home.path("mix")), (std::vector<std::string>{"mix.wav"}));

    // One byte more in the project file: the proposal is for another version.
    writeAll(project, readAll(project) + "\n");
    const ToolRun stale = studio({"--proposal", home.path("soft.json")});
    EXPECT_EQ(stale.status, 1);
    EXPECT_EQ(stale.err, "--proposal：" + home.path("soft.json") + ": 提案已过期、冲突或超出授权范围。\n");
}

TEST(RunnerArrangement, PluginAndRefusals) {
    Home home;
    Opus opus = twoTracks();
    const std::string project = writeProject(home, opus);
    const fs::path example = fs::path(QUILLMAR_RUNNER_USAGE).parent_path().parent_path().parent_path() /
                             "Resources/Chamber-Pulse.plugin.json";
    std::string pluginPath = example.string();
    if (!fs::exists(example)) {
        writeAll(home.path("pulse.json"),
                 R"({"api":1,"id":"studio.pulse","name":"Pulse","version":1,"steps":[{"op":"velocity","value":-20,"every":2,"offset":1}]})");
        pluginPath = home.path("pulse.json");
    }
    const ToolRun plugin = home.studio({"--from", project, "--scope", "0", "2", "0", "--plugin", pluginPath});
    ASSERT_EQ(plugin.status, 0) << plugin.err;
    EXPECT_EQ(jq(plugin.out, ".edits | length"), "4\n");

    const ToolRun none = home.studio({"--from", project, "--scope", "2", "2", "0", "--plan", "space"});
    EXPECT_EQ(none.err, "--plan：选区内没有完整的音符。\n");

    // A track with an LV2 plug-in cannot be mixed for listening.
    auto& parts = opus.parts.edit();
    parts[1].auInstrument = std::string(quillmar::engine::Plugins3::gm);
    const std::string lv2 = writeProject(home, opus, "lv2.json");
    const ToolRun plan = home.studio({"--from", lv2, "--scope", "0", "2", "0", "--plan", "soften"});
    ASSERT_EQ(plan.status, 0) << plan.err;
    writeAll(home.path("p.json"), plan.out);
    const ToolRun mix =
        home.studio({"--from", lv2, "--scope", "0", "2", "0", "--proposal", home.path("p.json"), "--only", "mix", "--out", home.path("m")});
    EXPECT_EQ(mix.err, "--only mix：不能试听含 LV2 插件的工程\n");
    EXPECT_FALSE(fs::exists(home.path("m")));
}

// The rock song's guitar holds two notes of one pitch at one start: every direction plans its phrase,
// and the plan passes the proposal's own check.
TEST(RunnerArrangement, EveryDirectionPlansTheRockSongsGuitar) {
    Home home;
    const ToolRun exported = home.studio({"--from", "rock", "--only", "project", "--out", home.path("r")});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string project = home.path("r/project.json");
    for (const std::string direction : {"soften", "swell", "space", "reply"}) {
        SCOPED_TRACE(direction);
        const ToolRun plan = home.studio({"--from", project, "--scope", "0", "4", "1", "--plan", direction});
        ASSERT_EQ(plan.status, 0) << plan.err;
        EXPECT_NE(jq(plan.out, ".edits | length"), "0\n");
        writeAll(home.path(direction + ".json"), plan.out);
        const ToolRun checked = home.studio({"--from", project, "--scope", "0", "4", "1", "--proposal", home.path(direction + ".json")});
        EXPECT_EQ(checked.status, 0) << checked.err;
    }
}

// A file that holds no tune opens as nothing: the studio's score export and the render are refused with
// the reason and its line, in the session's language, and no folder is made.
TEST(RunnerScore, AFileThatHoldsNoTuneIsRefusedAndWritesNothing) {
    Home home;
    struct Case {
        const char* file;
        std::string bytes, zh, en;
    };
    const std::vector<Case> cases{
        {"empty.abc", "", "ABC 文本没有 K: 行，不含曲调 · 第 1 行", "The ABC text has no K: line, so it holds no tune · line 1"},
        {"noise.abc", quillmar::testing::noiseBytes(4096, 7), "ABC 文件不是 UTF-8 文本 · 第 1 行", "The ABC file is not UTF-8 text · line 1"},
        {"utf16.abc", quillmar::testing::utf16("X:1\nT:t\nK:C\nCDEF|\n"), "ABC 文件不是 UTF-8 文本 · 第 1 行", "The ABC file is not UTF-8 text · line 1"},
        {"nokey.abc", "X:1\nT:t\nCDEF|\n", "ABC 文本没有 K: 行，不含曲调 · 第 1 行",
         "The ABC text has no K: line, so it holds no tune · line 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeAll(home.path(c.file), c.bytes);
        const ToolRun score = home.studio({"--from", home.path(c.file), "--only", "score", "--out", home.path("s")});
        EXPECT_EQ(score.status, 1);
        EXPECT_EQ(score.err, c.zh + "\n");
        const ToolRun render = home.cli({"render", "--abc", home.path(c.file), "--out", home.path("r")}, true);
        EXPECT_EQ(render.status, 1);
        EXPECT_EQ(render.err, c.en + "\n");
        EXPECT_FALSE(fs::exists(home.path("s")));
        EXPECT_FALSE(fs::exists(home.path("r")));
    }
}

TEST(RunnerCompare, TwoProposalsAndTheirCombination) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    const std::vector<std::string> scope{"--from", project, "--scope", "0", "2", "0"};
    auto studio = [&](std::vector<std::string> more) {
        std::vector<std::string> a = scope;
        a.insert(a.end(), more.begin(), more.end());
        return home.studio(a);
    };
    const std::string soft = studio({"--plan", "soften"}).out;
    writeAll(home.path("soften.json"), soft);
    writeAll(home.path("swell.json"), studio({"--plan", "swell"}).out);
    // The softened first half and the softened second half touch different notes.
    writeAll(home.path("first.json"), jq(soft, ".edits |= .[0:4]"));
    writeAll(home.path("second.json"), jq(soft, ".edits |= .[4:8]"));

    struct Case {
        std::string a, b, out;
        bool combined;
        std::vector<std::string> files;
    };
    const std::vector<Case> cases{
        {"soften.json", "swell.json", "same", false, {"A.wav", "B.wav", "comparison.json", "original.wav"}},
        {"first.json", "second.json", "apart", true, {"A.wav", "AB.wav", "B.wav", "comparison.json", "original.wav"}},
    };
    for (const Case& c : cases) {
        const ToolRun run = studio({"--compare", home.path(c.a), home.path(c.b), "--out", home.path(c.out)});
        ASSERT_EQ(run.status, 0) << run.err;
        const fs::path out = home.path(c.out);
        EXPECT_EQ(files(out), c.files);
        EXPECT_EQ(jq(readAll(out / "comparison.json")), jq(run.out));
        const auto comparison = parsed(run.out);
        EXPECT_EQ(comparison.find("combined")->boolean(), c.combined);
        EXPECT_EQ(comparison.find("clips")->items().size(), c.files.size() - 1);
        const double target = comparison.find("targetLUFS")->number();
        for (const auto& clip : comparison.find("clips")->items()) {
            const std::string wav = (out / std::string(clip.find("file")->string())).string();
            EXPECT_EQ(runTool({"soxi", "-r", wav}).out, "44100\n");
            EXPECT_EQ(runTool({"soxi", "-b", wav}).out, "24\n");
            EXPECT_NEAR(ebur128(wav).lufs, target, 0.2) << wav;
            EXPECT_GE(clip.find("originalLUFS")->number(), target);
            EXPECT_NE(clip.find("appliedGain"), nullptr);
        }
        EXPECT_EQ(comparison.find("clips")->items()[0].find("proposalId"), nullptr);
        // The gains are those the audition computes for the same candidates.
        const Opus opus = Opus::read(quillmar::Files3::read(project));
        const quillmar::ideas::Selection3 phrase(opus, quillmar::Files3::hash(quillmar::Files3::read(project)), 0, 2,
                                                 {(*opus.parts)[0].id});
        std::vector<quillmar::ideas::Candidate3> candidates;
        for (const std::string& f : {c.a, c.b})
            candidates.emplace_back(opus, phrase, quillmar::ideas::NoteProposal3::parse(readAll(home.path(f))), f);
        if (c.combined) candidates.push_back(candidates[0].merged(candidates[1], opus));
        const auto takes = quillmar::ideas::Audition3::render(opus, candidates, true);
        ASSERT_EQ(takes.size(), comparison.find("clips")->items().size());
        for (std::size_t i = 0; i < takes.size(); ++i)
            EXPECT_NEAR(comparison.find("clips")->items()[i].find("appliedGain")->number(), takes[i].gain, 1e-6);
        EXPECT_EQ(comparison.find("clips")->items()[1].find("proposalId")->string(),
                  parsed(studio({"--proposal", home.path(c.a)}).out).find("proposalId")->string());
    }
    EXPECT_FALSE(leftovers(home.work));
}

TEST(RunnerCompare, Refusals) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    const std::string soft = home.studio({"--from", project, "--scope", "0", "2", "0", "--plan", "soften"}).out;
    writeAll(home.path("a.json"), soft);
    writeAll(home.path("b.json"), soft);
    writeAll(home.path("-"), soft);
    ASSERT_EQ(::mkfifo(home.path("fifo").c_str(), 0600), 0);
    fs::create_directory(home.path("folder"));
    writeAll(home.path("huge.json"), std::string(1'048'577, ' '));
    writeAll(home.path("exact.json"), soft + std::string(1'048'576 - soft.size(), ' '));
    fs::create_directory(home.path("taken"));
    // The refusal names the proposal file it refuses, in the session's language.
    const auto regular = [&](const std::string& file) {
        return "--compare：" + (file == "-" ? file : home.path(file)) + ": 每个提案须为不超过 1 MiB 的普通文件\n";
    };
    struct Case {
        std::string a, b, out, err;
    };
    const std::vector<Case> cases{
        {"missing.json", "b.json", "taken", "--out：输出目录已存在，请指定新目录\n"},
        {"-", "b.json", "o", regular("-")},
        {"fifo", "b.json", "o", regular("fifo")},
        {"folder", "b.json", "o", regular("folder")},
        {"huge.json", "b.json", "o", regular("huge.json")},
        {"a.json", "a.json", "o", "Choose two different proposals.\n"},
        {"a.json", "b.json", "o", "Choose two different proposals.\n"},
        {"exact.json", "b.json", "o", "Choose two different proposals.\n"},   // 1 MiB exactly passes the size rule
    };
    for (const Case& c : cases) {
        const ToolRun run = home.studio({"--from", project, "--scope", "0", "2", "0", "--compare", c.a == "-" ? "-" : home.path(c.a),
                                         home.path(c.b), "--out", home.path(c.out)});
        EXPECT_EQ(run.status, 1) << c.a;
        EXPECT_EQ(run.err, c.err) << c.a;
    }
    EXPECT_FALSE(fs::exists(home.path("o")));
    EXPECT_TRUE(fs::is_empty(home.path("taken")));

    // A phrase that is silent before and after.
    Opus quiet = twoTracks();
    quiet.parts.edit()[0].notes.set(std::vector<Tone3>{note(0, 60, 1, 1), note(1, 62, 1, 1)});
    const std::string q = writeProject(home, quiet, "quiet.json");
    writeAll(home.path("qa.json"), home.studio({"--from", q, "--scope", "0", "2", "0", "--plan", "space"}).out);
    writeAll(home.path("qb.json"), home.studio({"--from", q, "--scope", "0", "2", "0", "--plan", "reply"}).out);
    const ToolRun silent = home.studio({"--from", q, "--scope", "0", "1", "0", "--compare", home.path("qa.json"),
                                        home.path("qb.json"), "--out", home.path("o")});
    EXPECT_EQ(silent.status, 1);
    EXPECT_FALSE(fs::exists(home.path("o")));
    EXPECT_FALSE(leftovers(home.work));
}

TEST(RunnerCompare, AProjectChangedOrAFolderAppearingWhileRenderingPublishesNothing) {
    using quillmar::automation::Runner3;
    Home home;
    const std::string project = writeProject(home, twoTracks());
    const std::string soft = home.studio({"--from", project, "--scope", "0", "2", "0", "--plan", "soften"}).out;
    writeAll(home.path("a.json"), soft);
    writeAll(home.path("b.json"), home.studio({"--from", project, "--scope", "0", "2", "0", "--plan", "swell"}).out);
    const std::string out = home.path("listen");
    auto refusal = [&](const Runner3::Hooks& hooks) -> std::string {
        try {
            Runner3::execute({"--from", project, "--scope", "0", "2", "0", "--compare", home.path("a.json"), home.path("b.json"),
                              "--out", out},
                             hooks);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(published)";
    };
    const std::string original = readAll(project);
    Runner3::Hooks edit;
    edit.beforeSourceCheck = [&] { writeAll(project, original + " "); };
    EXPECT_EQ(refusal(edit), "Project changed while rendering.");
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(leftovers(home.work));

    writeAll(project, original);
    Runner3::Hooks appear;
    appear.beforeMove = [&] { fs::create_directory(out); };
    EXPECT_EQ(refusal(appear), "--out：输出目录已存在，请指定新目录");
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_FALSE(leftovers(home.work));
}

TEST(RunnerBuild, ScriptAudioAndBank) {
    Home home;
    writeAll(home.path("t.js"), "score.title = [typeof fetch, typeof XMLHttpRequest, typeof require].join(',') + '\xff';");
    const ToolRun script = home.studio({"--js", home.path("t.js")});
    ASSERT_EQ(script.status, 0) << script.err;
    // The script reaches neither files nor the network; invalid UTF-8 in it is replaced.
    EXPECT_EQ(parsed(script.out).find("title")->string(), "undefined,undefined,undefined\xEF\xBF\xBD");
    EXPECT_EQ(jq(script.out, ".changes | length"), "1\n");

    ASSERT_EQ(runTool({"sox", "-n", "-r", "44100", "-c", "2", home.path("tone.wav"), "synth", "1", "sine", "440"}).status, 0);
    // The blank project is 8 bars of 4/4: beat 32 is its end and still accepted.
    const ToolRun audio = home.studio({"--audio", "0", home.path("tone.wav"), "32"});
    ASSERT_EQ(audio.status, 0) << audio.err;
    EXPECT_EQ(jq(audio.out, ".tracks[0].clips"), "1\n");
    EXPECT_EQ(home.studio({"--audio", "0", home.path("tone.wav"), "32.5"}).status, 1);
    EXPECT_EQ(home.studio({"--audio", "1", home.path("tone.wav"), "0"}).status, 1);

    const ToolRun silent = home.studio({"--only", "mix", "--out", home.path("silent")});
    ASSERT_EQ(silent.status, 0) << silent.err;
    // The meters' floor for nothing at all is reported as the word, not as -160.
    EXPECT_EQ(jq(silent.out, "[.LUFS, .dBTP]"), jq(R"(["silence","silence"])"));
}

TEST(RunnerBuild, PatternsAndRemix) {
    Home home;
    writeAll(home.path("p.strudel"), "note(\"c3 e3 g3\")\n");
    const ToolRun pattern = home.studio({"--from", home.path("p.strudel"), "--cycles", "2"});
    ASSERT_EQ(pattern.status, 0) << pattern.err;
    EXPECT_EQ(jq(pattern.out, "[.title, .notes, (.sourceSHA256 | length)]"), jq(R"(["Strudel", 6, 64])"));

    const ToolRun imported = home.studio({"--strudel", home.path("p.strudel"), "--cycles", "1", "--start-bar", "1"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(jq(imported.out, "[.notes, (.tracks | length), (.changes | length > 0)]"), jq("[3, 2, true]"));

    const ToolRun source = home.studio({"--from", home.path("p.strudel"), "--only", "strudel-source", "--out", home.path("s")});
    ASSERT_EQ(source.status, 0) << source.err;
    EXPECT_EQ(files(home.path("s")), (std::vector<std::string>{"original.strudel", "report.json"}));
    EXPECT_EQ(readAll(home.path("s/original.strudel")), "note(\"c3 e3 g3\")\n");
    EXPECT_EQ(jq(source.out, "[.exportMode, .scope, .strudelBytes]"),
              jq(R"(["strudel-source", "Original import, before edits.", 17])"));
    const ToolRun none = home.studio({"--only", "strudel-source", "--out", home.path("n")});
    EXPECT_EQ(none.err, "No imported source in this project.\n");
    EXPECT_FALSE(fs::exists(home.path("n")));

    const std::string project = writeProject(home, twoTracks());
    const ToolRun remix = home.studio({"--from", project, "--remix", "--only", "audio", "--out", home.path("r")});
    ASSERT_EQ(remix.status, 0) << remix.err;
    const auto written = files(home.path("r"));
    for (const std::string f : {"mix.wav", "project.json", "report.json", "remix/manifest.json", "remix/premaster.wav"})
        EXPECT_NE(std::find(written.begin(), written.end(), f), written.end()) << f;
    EXPECT_FALSE(leftovers(home.work));
}

namespace {

// The work folders in `folder`.
std::set<fs::path> workFolders(const fs::path& folder) {
    std::set<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().starts_with("Velun-Exporting-")) found.insert(e.path());
    return found;
}

// Whether the process has ended (reaping it), without waiting.
bool ended(pid_t pid, int& status) { return waitpid(pid, &status, WNOHANG) == pid; }

}  // namespace

// A run killed at any moment leaves its work folder behind, but the next run beside it clears it away
// before it starts; the moments are found by what the run has written so far, not by a clock.
TEST(RunnerExport, AKilledRunsWorkFolderIsGoneAfterTheNextRun) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    struct Moment {
        const char* name;
        std::function<bool(const fs::path&)> reached;
    };
    const std::vector<Moment> moments{
        {"the folder exists", [](const fs::path&) { return true; }},
        {"the project is written", [](const fs::path& f) { return fs::exists(f / "project.json"); }},
        {"the score is written", [](const fs::path& f) { return fs::exists(f / "tab.html"); }},
    };
    int n = 0;
    for (const Moment& moment : moments) {
        // A run that gets to its end before the moment is seen (a busy machine) is simply run again.
        bool killed = false;
        for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
            const std::string out = home.path("killed" + std::to_string(n++));
            const std::set<fs::path> before = workFolders(home.work);
            const pid_t pid =
                quillmar::testing::startTool(home.command({"--from", project, "--stems", "all", "--out", out}));
            int status = 0;
            while (!ended(pid, status)) {
                std::optional<fs::path> folder;
                for (const fs::path& f : workFolders(home.work))
                    if (!before.count(f)) folder = f;
                if (folder && moment.reached(*folder)) {
                    kill(pid, SIGKILL);
                    waitpid(pid, &status, 0);
                    killed = WIFSIGNALED(status);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (killed) { EXPECT_FALSE(fs::exists(out)) << moment.name; }
        }
        ASSERT_TRUE(killed) << moment.name << ": every run ended before it was killed";
    }
    EXPECT_TRUE(leftovers(home.work)) << "a killed run cannot clear up after itself";
    const ToolRun run = home.studio({"--from", project, "--only", "project", "--out", home.path("next")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(leftovers(home.work));
    EXPECT_EQ(files(home.path("next")), (std::vector<std::string>{"project.json", "report.json"}));
}

// The sweep takes only what no run holds: a folder another run has locked stays, and so do things that
// only look like work folders.
TEST(RunnerExport, TheSweepLeavesWhatARunHoldsAndWhatIsNotOurs) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    const fs::path held = home.work / ("Velun-Exporting-" + Uuid::make().text());
    const fs::path stale = home.work / ("Velun-Listen-" + Uuid::make().text());
    const fs::path named = home.work / "Velun-Exporting-notes";
    const fs::path elsewhere = home.folder.path() / "elsewhere";
    const fs::path link = home.work / ("Velun-Exporting-" + Uuid::make().text());
    for (const fs::path& f : {held, stale, named, elsewhere}) {
        fs::create_directories(f);
        writeAll(f / "mix.wav", "kept?");
    }
    fs::create_directory_symlink(elsewhere, link);
    const int lock = open(held.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    const ToolRun run = home.studio({"--from", project, "--only", "project", "--out", home.path("out")});
    close(lock);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(fs::exists(stale)) << "nobody held it";
    EXPECT_EQ(readAll(held / "mix.wav"), "kept?") << "a run in flight keeps its folder";
    EXPECT_EQ(readAll(named / "mix.wav"), "kept?");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readAll(elsewhere / "mix.wav"), "kept?");
}

// A sweep beside a run in flight never sees its work folder unlocked: another run starting at the very
// moment the folder has its name leaves it be, and the first run publishes as usual. A run that fails then
// removes only the parent it made, and only while nothing lies in it: here the other run's output does.
TEST(RunnerExport, AnotherRunsSweepNeverTakesAFreshWorkFolder) {
    Home home;
    const fs::path parent = home.work / "together";
    std::optional<ToolRun> beside;
    quillmar::automation::Runner3::Hooks hooks;
    hooks.workFolderMade = [&] {
        EXPECT_EQ(workFolders(parent).size(), 1u);
        beside = home.studio({"--only", "project", "--out", (parent / "beside").string()});
    };
    quillmar::automation::Runner3::execute({"--only", "project", "--out", (parent / "first").string()}, hooks);
    ASSERT_TRUE(beside);
    EXPECT_EQ(beside->status, 0) << beside->err;
    EXPECT_EQ(files(parent / "first"), (std::vector<std::string>{"project.json", "report.json"}));
    EXPECT_EQ(files(parent / "beside"), (std::vector<std::string>{"project.json", "report.json"}));

    const fs::path other = home.work / "refused";
    hooks.workFolderMade = [&] { beside = home.studio({"--only", "project", "--out", (other / "kept").string()}); };
    hooks.beforeMove = [&] { fs::create_directory(other / "taken"); };
    EXPECT_THROW(quillmar::automation::Runner3::execute({"--only", "project", "--out", (other / "taken").string()}, hooks),
                 quillmar::Failure);
    EXPECT_EQ(beside->status, 0) << beside->err;
    EXPECT_EQ(files(other / "kept"), (std::vector<std::string>{"project.json", "report.json"}));
    EXPECT_FALSE(leftovers(home.work));
    EXPECT_FALSE(leftovers(parent));
    EXPECT_FALSE(leftovers(other));
}

// Many runs started together into one parent that none of them finds: every one of them publishes, and
// nothing of theirs is left beside the outputs. Not timed: only the outcomes are counted.
TEST(RunnerExport, SixteenRunsSideBySideNeverDisturbEachOther) {
    Home home;
    constexpr int runs = 16, rounds = 20;
    std::vector<std::string> failures;
    for (int round = 0; round < rounds; ++round) {
        const fs::path parent = home.work / ("round" + std::to_string(round)) / "shared";
        std::vector<ToolRun> results(runs);
        std::vector<std::thread> threads;
        for (int i = 0; i < runs; ++i)
            threads.emplace_back([&, i] {
                results[static_cast<std::size_t>(i)] =
                    home.studio({"--only", "project", "--out", (parent / ("out" + std::to_string(i))).string()});
            });
        for (std::thread& t : threads) t.join();
        for (int i = 0; i < runs; ++i) {
            const ToolRun& run = results[static_cast<std::size_t>(i)];
            if (run.status != 0 || files(parent / ("out" + std::to_string(i))).size() != 2)
                failures.push_back("round " + std::to_string(round) + " run " + std::to_string(i) + ": " + run.err);
        }
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(parent)) names.push_back(e.path().filename().string());
        EXPECT_EQ(names.size(), static_cast<std::size_t>(runs)) << "round " << round;
    }
    EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first: " << failures.front();
}

// A disk that fills during the stems: the refusal names the file in the output the person asked for, not
// the work folder it was written in, which is gone by then with everything else of the run.
TEST(RunnerExport, AFullDiskNamesTheOutputGivenAndTheFile) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    const fs::path full = home.work / "full";
    fs::create_directories(full);
    // A small file system of its own in a private mount namespace: room for the project and its scores,
    // not for a stem.
    std::vector<std::string> argv{"unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                                  "mount -t tmpfs -o size=512k tmpfs \"$0\" || exit 77; \"$@\"; s=$?; "
                                  "echo \"left:$(ls -A \"$0\")\" >&2; exit $s",
                                  full.string()};
    const std::vector<std::string> program = home.command({"--from", project, "--stems", "all", "--out", "full/mine"});
    argv.insert(argv.end(), program.begin(), program.end());
    const ToolRun run = runTool(argv);
    if (run.status == 77 || run.err.find("unshare") != std::string::npos) GTEST_SKIP() << "no private mount: " << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    const std::string line = run.err.substr(0, run.err.find('\n') + 1);
    EXPECT_TRUE(line.starts_with("无法写入文件 “full/mine/stem-0")) << run.err;
    EXPECT_TRUE(line.ends_with(".wav”：" + std::system_category().message(ENOSPC) + "\n")) << run.err;
    EXPECT_EQ(run.err.substr(line.size()), "left:\n") << "the work folder stays behind";
}

TEST(RunnerExport, ARefusedRunMakesNoParentFolders) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    const ToolRun run = home.studio({"--from", project, "--stems", "7", "--out", home.path("new/deeper/out")});
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.err, "--stems：音轨列表“7”须为 all 或 0 到 1 的音轨序号，以逗号分隔\n");
    EXPECT_FALSE(fs::exists(home.work / "new"));
    EXPECT_EQ(home.entries(), (std::vector<std::string>{"song.json"}));
}

// Whether the line holds Chinese script or full-width punctuation (U+3000 to U+9FFF, U+FF00 to U+FFEF).
static bool holdsChinese(std::string_view line) {
    for (std::size_t i = 0; i + 2 < line.size(); ++i) {
        const auto a = static_cast<unsigned char>(line[i]), b = static_cast<unsigned char>(line[i + 1]);
        if ((a >= 0xE3 && a <= 0xE9) || (a == 0xEF && (b == 0xBC || b == 0xBD || b == 0xBE || b == 0xBF))) return true;
    }
    return false;
}

// Every refusal of the command line through the real program, in a Chinese and in an English session: one
// line in the session's language, beginning with the option it refuses, naming the file at fault where a
// command reads several, giving the real reason, with no control character from a file or an argument and
// an echoed argument cut; and nothing written.
TEST(CommandLineRefusals, OneCleanLineNamingOptionFileAndReasonInTheSessionsLanguage) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    const fs::path& w = home.work;
    fs::create_symlink("loop2", w / "loop1");
    fs::create_symlink("loop1", w / "loop2");
    fs::create_symlink("nowhere", w / "dangling");
    fs::create_directories(w / "folder");
    ASSERT_EQ(::mkfifo((w / "fifo").c_str(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = home.path("socket");
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    writeAll(home.path("sparse.plugin.json"), "");
    fs::resize_file(home.path("sparse.plugin.json"), 100ULL << 30);
    writeAll(home.path("text.wav"), "this is not audio\n");
    writeAll(home.path("big.js"), std::string(10'000'000, ' '));
    writeAll(home.path("title.js"), "score.title = 'a'.repeat(1025);");
    writeAll(home.path("name.js"), "score.parts[0].name = 'n'.repeat(1025);");
    writeAll(home.path("bad.json"), "{\"x");
    writeAll(home.path("bad.strudel"), "note(\"c d e\"");
    const ToolRun plan = home.studio({"--from", project, "--scope", "0", "2", "0", "--plan", "soften"});
    ASSERT_EQ(plan.status, 0) << plan.err;
    writeAll(home.path("good.json"), plan.out);
    const std::string hostile = "a\nb\r\x1b[31mred\x7f\xc2\x9b.js";
    const std::string huge(131'000, 'h');
    const std::string longId(4096, 'i');
    const std::vector<std::string> scope{"studio", "--from", project, "--scope", "0", "2", "0"};
    const auto scoped = [&](std::vector<std::string> more) {
        std::vector<std::string> a = scope;
        a.insert(a.end(), more.begin(), more.end());
        return a;
    };

    struct Case {
        std::vector<std::string> arguments;  // after "--cli"
        std::string option;                  // the line begins with it
        std::string file;                    // the file the line names, when it names one
        std::string en, zh;                  // the reason, as each session words it
        std::string input = "/dev/null";     // standard input
        std::string other = "";              // a file the line must not name
    };
    std::vector<Case> cases{
        // The real reason of an output that cannot be made.
        {{"render", "--out", "loop1"}, "--out", "", "loop of symbolic links", "符号链接形成循环"},
        {{"render", "--out", "loop1/x"}, "--out", "", "loop of symbolic links", "符号链接形成循环"},
        {{"studio", "--from", "blank", "--out", "loop1/x"}, "--out", "", "loop of symbolic links", "符号链接形成循环"},
        {{"studio", "--from", "blank", "--out", "dangling/x"}, "--out", "“dangling/x”", "Cannot create folder", "无法创建"},
        {{"studio", "--from", "blank", "--out", "fifo/x"}, "--out", "fifo", "", ""},
        {{"render", "--out", "dangling"}, "--out", "“dangling”", "Cannot create folder", "无法创建文件夹"},
        {{"render", "--out", "fifo/x"}, "--out", "“fifo/x”", "Cannot create folder", "无法创建文件夹"},
        // Limits named.
        {{"studio", "--from", "demo", "--js", "title.js"}, "", "", "title holds at most 1,024 bytes", "曲名最多 1024 字节"},
        {{"studio", "--from", "demo", "--js", "name.js"}, "", "", "track name holds at most 1,024 bytes",
         "轨道名称最多 1024 字节"},
        {{"studio", "--js", "-"}, "--js", "", "at most 1 MiB", "最多 1 MiB", home.path("big.js")},
        {{"studio", "--js", "big.js"}, "--js", "", "at most 1 MiB", "最多 1 MiB"},
        // A plug-in that is no regular file of its size says what it is.
        {scoped({"--plugin", "dangling"}), "--plugin", "dangling", "symbolic link", "符号链接"},
        {scoped({"--plugin", "folder"}), "--plugin", "folder", "is a folder", "是文件夹"},
        {scoped({"--plugin", "fifo"}), "--plugin", "fifo", "not a regular file", "不是普通文件"},
        {scoped({"--plugin", "socket"}), "--plugin", "socket", "not a regular file", "不是普通文件"},
        {scoped({"--plugin", "/dev/null"}), "--plugin", "/dev/null", "not a regular file", "不是普通文件"},
        {scoped({"--plugin", "sparse.plugin.json"}), "--plugin", "sparse.plugin.json", "larger than 16 KiB", "超过 16 KiB"},
        // A file that is not audio.
        {{"studio", "--from", "demo", "--audio", "0", "text.wav", "0"}, "--audio", "text.wav", "not audio", "不是可解码的音频"},
        {{"studio", "--from", "demo", "--zone", "0", "text.wav", "60", "100"}, "--zone", "text.wav", "not audio",
         "不是可解码的音频"},
        {{"render", "--voice", "text.wav"}, "--voice", "text.wav", "not audio of 1 frame", "不是可解码的音频"},
        {{"render", "--transcribe", "text.wav"}, "--transcribe", "text.wav", "not audio of 1 frame", "不是可解码的音频"},
        // Of two files, the one refused.
        {scoped({"--compare", "good.json", "bad.json", "--out", "cmp"}), "--compare", "bad.json", "JSON", "JSON",
         "/dev/null", "good.json"},
        {scoped({"--compare", "bad.json", "good.json", "--out", "cmp"}), "--compare", "bad.json", "JSON", "JSON",
         "/dev/null", "good.json"},
        {scoped({"--compare", "good.json", "folder", "--out", "cmp"}), "--compare", "folder", "regular file of at most 1 MiB",
         "不超过 1 MiB 的普通文件", "/dev/null", "good.json"},
        {scoped({"--proposal", "bad.json"}), "--proposal", "bad.json", "JSON", "JSON", "/dev/null", "song.json"},
        {{"studio", "--from", project, "--strudel", "bad.strudel"}, "--strudel", "bad.strudel", "SyntaxError", "SyntaxError",
         "/dev/null", "song.json"},
        {{"studio", "--from", project, "--strudel", "folder"}, "--strudel", "folder", "Strudel requires a regular file",
         "须为普通文件", "/dev/null", "song.json"},
        {{"studio", "--from", project, "--scope", "2", "2", "0", "--plan-text", "give it more space"}, "--plan-text", "",
         "no complete notes", "没有完整的音符"},
        // Not a regular file, in the session's language.
        {{"studio", "--from", "/dev/zero"}, "--from", "/dev/zero", "Not a regular file", "不是普通文件"},
        {{"studio", "--from", "fifo"}, "--from", "fifo", "Not a regular file", "不是普通文件"},
        {{"studio", "--from", "/dev/stdin"}, "--from", "/dev/stdin", "Not a regular file", "不是普通文件"},
        {{"studio", "--from", "blank", "--irA", "/dev/urandom"}, "--irA", "/dev/urandom", "Not a regular file", "不是普通文件"},
        {{"studio", "--from", "blank", "--irB", "/dev/null"}, "--irB", "/dev/null", "Not a regular file", "不是普通文件"},
        {{"studio", "--from", "demo", "--audio", "0", "fifo", "0"}, "--audio", "fifo", "Not a regular file", "不是普通文件"},
        {{"studio", "--from", "demo", "--zone", "0", "/dev/zero", "60", "100"}, "--zone", "/dev/zero", "Not a regular file",
         "不是普通文件"},
        {{"render", "--from", "/dev/zero"}, "--from", "/dev/zero", "Not a regular file", "不是普通文件"},
        {{"capabilities", "nope"}, "", "", "Unknown task", "未知任务"},
        // Arguments echoed are cut and hold no control character.
        {{"render", "--js", huge}, "--js", "hhhh", "", ""},
        {{"studio", "--js", huge}, "--js", "hhhh", "", ""},
        {{"render", "--js", hostile}, "--js", "a?b??[31mred??.js", "No such file", "No such file"},
        {{"studio", "--from", "demo", "--js", hostile}, "--js", "a?b??[31mred??.js", "No such file", "No such file"},
        {{"studio", "--from", hostile}, "--from", "a?b??[31mred??.js", "No such file", "No such file"},
        {scoped({"--proposal", "good.json", "--accept-proposal", longId, "--only", "project", "--out", "acc"}),
         "--accept-proposal", "iiii", "not this proposal's id", "不是该提案的 ID"},
        {scoped({"--proposal", "good.json", "--accept-proposal", hostile, "--only", "project", "--out", "acc"}),
         "--accept-proposal", "a?b??[31mred??.js", "not this proposal's id", "不是该提案的 ID"},
    };
    // A folder the user may not enter: root enters every folder.
    if (::geteuid() != 0) {
        fs::create_directories(w / "closed" / "inner");
        fs::permissions(w / "closed", fs::perms::none);
        cases.push_back({{"render", "--out", "closed/inner/x"}, "--out", "", "no permission", "没有进入"});
        cases.push_back({{"studio", "--from", "blank", "--out", "closed/inner/x"}, "--out", "", "no permission", "没有进入"});
    }
    const std::vector<std::string> before = home.entries();
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.arguments) shown += "[" + quillmar::text::printable(a, 40) + "] ";
        for (bool english : {false, true}) {
            SCOPED_TRACE(shown + (english ? "in English" : "in Chinese"));
            std::vector<std::string> argv = home.command(
                {}, {"XDG_CONFIG_HOME=" + (home.folder.path() / (english ? "config-en" : "config")).string()});
            argv.pop_back();
            argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
            argv.insert(argv.begin(), {"sh", "-c", "exec \"$@\" <'" + c.input + "'", "sh"});
            const ToolRun run = runTool(argv);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            const std::string& line = run.err;
            ASSERT_TRUE(line.ends_with("\n")) << line;
            for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                const auto byte = static_cast<unsigned char>(line[i]);
                ASSERT_TRUE(byte >= 0x20 && byte != 0x7f) << "byte " << i << " of " << line;
            }
            // C1 controls in UTF-8 (U+0080 to U+009F) steer some terminals too.
            EXPECT_EQ(line.find("\xc2\x9b"), std::string::npos) << line;
            EXPECT_LT(line.size(), 1024u) << "an echoed argument is cut";
            if (!c.option.empty()) { EXPECT_TRUE(line.starts_with(c.option + (english ? ": " : "："))) << line; }
            if (!c.file.empty()) { EXPECT_NE(line.find(c.file), std::string::npos) << line; }
            if (!c.other.empty()) { EXPECT_EQ(line.find(c.other), std::string::npos) << line; }
            const std::string& reason = english ? c.en : c.zh;
            EXPECT_NE(line.find(reason), std::string::npos) << line;
            EXPECT_EQ(holdsChinese(line), !english) << line;
            EXPECT_EQ(line.find("The operation couldn't be completed."), std::string::npos) << line;
            EXPECT_EQ(line.find("操作无法完成"), std::string::npos) << line;
            EXPECT_EQ(line.find("Output exists"), std::string::npos) << line;
        }
    }
    EXPECT_EQ(home.entries(), before) << "a refusal writes nothing";
    if (::geteuid() != 0) fs::permissions(w / "closed", fs::perms::owner_all);
    ::close(sock);
}

// A display the environment names but that cannot be opened is refused in the session's language.
TEST(CommandLineRefusals, AStaleDisplayIsRefusedInTheSessionsLanguage) {
    Home home;
    for (bool english : {false, true}) {
        std::vector<std::string> argv = home.command(
            {}, {"DISPLAY=:987", "XDG_RUNTIME_DIR=" + home.folder.path().string(),
                 "XDG_CONFIG_HOME=" + (home.folder.path() / (english ? "config-en" : "config")).string()});
        argv.resize(argv.size() - 2);  // the studio itself, not its command line
        const ToolRun run = runTool(argv);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, english ? "quillmar could not open a graphical session at DISPLAY=:987; use quillmar --cli for "
                                     "work without one.\n"
                                   : "quillmar 无法打开图形会话（DISPLAY=:987）；不需要窗口的工作请用 quillmar --cli。\n");
    }
}
