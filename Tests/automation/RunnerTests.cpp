// The project runner as scripts run it: the program as a process in a private folder, its files read
// back with the tools people use on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "automation/Runner3.h"
#include "core/Failure.h"
#include "core/Files3.h"
#include "core/Json.h"
#include "core/Uuid.h"
#include "document/Opus.h"
#include "engine/Plugins3.h"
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

// A private home for one test: the program's folders and the working folder of its runs.
struct Home {
    TempFolder folder;
    fs::path work = folder.path() / "work";
    Home() { fs::create_directories(work); }

    ToolRun studio(std::vector<std::string> arguments, std::vector<std::string> environment = {}) const {
        const std::string h = folder.path().string();
        std::vector<std::string> argv{"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-C", work.string(),
                                      "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/config", "XDG_DATA_HOME=" + h + "/data",
                                      "XDG_CACHE_HOME=" + h + "/cache"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        argv.push_back(QUILLMAR_PROGRAM);
        argv.push_back("--cli");
        argv.push_back("studio");
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return runTool(argv);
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

TEST(Runner, UsageTextOnMisuseAndHelp) {
    const std::string usage = usageText();
    ASSERT_EQ(usage.size(), 1512u);
    EXPECT_NE(usage.back(), '\n');
    Home home;
    const ToolRun misuse = home.studio({"--bogus"});
    EXPECT_EQ(misuse.status, 1);
    EXPECT_EQ(misuse.out, "");
    EXPECT_EQ(misuse.err, usage + "\n");
    const ToolRun help = home.studio({"--help", "--devices"});
    EXPECT_EQ(help.status, 0) << help.err;
    EXPECT_EQ(help.out, usage + "\n");
    EXPECT_EQ(help.err, "");
}

TEST(Runner, EveryMisuseIsTheUsageErrorAndWritesNothing) {
    Home home;
    const std::string project = writeProject(home, twoTracks());
    writeAll(home.path("p.strudel"), "note(\"c3 e3\")\n");
    const std::vector<std::vector<std::string>> misuses{
        {"--from"},
        {"--cycles", "2", "--from", project},
        {"--start-bar", "1"},
        {"--from", home.path("p.strudel"), "--strudel", home.path("p.strudel")},
        {"--strudel", home.path("p.strudel"), "--js", "x.js"},
        {"--only", "project", "--only", "project"},
        {"--only", "midi"},
        {"--rate", "22050"},
        {"--bits", "8"},
        {"--rate", "99999999999999999999"},
        {"--rate", "4.41e4"},
        {"--tail", "1", "--only", "project"},
        {"--tail", "x"},
        {"--tail", "1", "--tail", "1"},
        {"--only", "mix", "--stems", "all"},
        {"--remix", "--only", "mix"},
        {"--remix", "--stems", "0"},
        {"--remix", "--only", "score"},
        {"--only", "strudel", "--bank", "0"},
        {"--stems", ""},
        {"--devices", "--from", "blank"},
        {"--from", "blank", "--devices"},
        {"--au-list", "x"},
        {"--instruments", "--instruments"},
        {"--classify"},
        {"--classify", "a", "b"},
        {"--from", "blank", "--classify", "thin"},
        {"--context"},
        {"--scope", "0", "1", "0", "--compare", "a", "b"},
        {"--compare", "a", "b"},
        {"--from", "blank", "--scope", "0", "1", "0", "--context"},
        {"--from", project, "--scope", "0", "1", "0"},
        {"--from", project, "--scope", "0", "1", "0", "--context", "--plan", "space"},
        {"--from", project, "--scope", "0", "1", "0", "--accept-proposal", "x"},
        {"--from", project, "--scope", "0", "1", "0", "--plan", "Space"},
        {"--from", project, "--scope", "0", "1", "x", "--context"},
        {"--from", project, "--scope", "0", "1", "-1", "--context"},
        {"--from", project, "--scope", "0", "1", "2", "--context"},
        {"--from", project, "--scope", "0", "1", "0,", "--context"},
        {"--from", project, "--scope", "0", "1", "0", "--plugin", "x.json", "--tail", "1"},
        {"--from", project, "--scope", "0", "1", "0", "--context", "--out", "o"},
        {"--from", project, "--scope", "0", "1", "0", "--context", "--js", "x.js"},
        {"--from", project, "--scope", "0", "x", "0", "--context"},
        {"--plan", "space", "--plan-text", "thin"},
    };
    const std::string usage = usageText() + "\n";
    for (const auto& arguments : misuses) {
        std::string shown;
        for (const auto& a : arguments) shown += "[" + a + "] ";
        const ToolRun run = home.studio(arguments);
        EXPECT_EQ(run.status, 1) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_EQ(run.err, usage) << shown;
    }
    EXPECT_EQ(home.entries(), (std::vector<std::string>{"p.strudel", "song.json"}));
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
        {{"--tail", "nan", "--only", "audio"}, "尾音需在 0–12 秒内"},
        {{"--tail", "inf"}, "尾音需在 0–12 秒内"},
        {{"--tail", "13"}, "尾音需在 0–12 秒内"},
        {{"--expect", "abc"}, "版本冲突，重新读取源文件后再应用"},
        {{"--from", project, "--expect", "0"}, "版本冲突，重新读取源文件后再应用"},
        {{"--bank", "0"}, "请选择古筝或二胡"},
        {{"--bank", "1"}, ""},
        {{"--plan-text", "不要留白"}, "请只写一个肯定的方向，或清空文字后直接选择。"},
        {{"--plan-text", "  "}, "请只写一个肯定的方向，或清空文字后直接选择。"},
        {{"--plan-text", "jazz"}, "没能识别这条指令。请改写，或清空文字后选择方向。"},
        {{"--from", home.path("missing.json")}, ""},
    };
    for (const Case& c : cases) {
        const ToolRun run = home.studio(c.arguments);
        EXPECT_EQ(run.status, 1) << c.arguments[0] << " " << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(run.err.empty() || run.err == "\n") << c.arguments[0];
        EXPECT_NE(run.err, usageText() + "\n") << c.arguments[0];
        if (!c.err.empty()) EXPECT_EQ(run.err, c.err + "\n") << c.arguments[0];
    }
    (void)generic;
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

    // "--from" twice: the last wins.
    const ToolRun demo = home.studio({"--from", "rock", "--from", "demo"});
    ASSERT_EQ(demo.status, 0) << demo.err;
    EXPECT_NE(parsed(demo.out).find("title")->string(), blank.title);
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
