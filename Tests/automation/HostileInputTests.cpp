// The command line fed what a hostile user would hand it: inputs that are not files, too much on
// standard input, and scripts that never end or fill memory. Each is refused without waiting on it, in
// words of the program's own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "automation/Commands.h"
#include "scripts/ScriptHost.h"
#include "support/LoopingScript.h"
#include "support/Tools.h"

using quillmar::testing::runTool;
using quillmar::testing::TempFolder;
using quillmar::testing::ToolRun;
namespace fs = std::filesystem;

namespace {

// The program with private folders, no display and the language set to Chinese; `prefix` goes before it (a shell pipe, say).
std::vector<std::string> program(const TempFolder& home) {
    const std::string h = home.path().string();
    const fs::path settings = home.path() / "config" / "Quillmar" / "defaults.json";
    if (!fs::exists(settings)) {
        fs::create_directories(settings.parent_path());
        std::ofstream(settings) << R"({"english":{"bool":false}})";
    }
    return {"env",  "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/config",
            "XDG_DATA_HOME=" + h + "/data", "XDG_CACHE_HOME=" + h + "/cache", "XDG_RUNTIME_DIR=" + h + "/run",
            QUILLMAR_PROGRAM, "--cli"};
}

std::string quoted(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += "'" + w + "' ";
    return out;
}

}  // namespace

TEST(HostileInput, EveryInputKindRefusesWhatIsNotAFileAtOnce) {
    TempFolder home;
    fs::create_directories(home.path() / "run");
    const std::string fifo = home.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = home.file("folder");
    fs::create_directories(folder);
    struct Input {
        std::string path;
        std::string reason;
    };
    const std::vector<Input> inputs{{"/dev/zero", "不是普通文件"},
                                    {"/dev/urandom", "不是普通文件"},
                                    {fifo, "不是普通文件"},
                                    {folder, "Is a directory"}};
    const std::vector<std::vector<std::string>> uses{{"render", "--from"},  {"render", "--js"},
                                                     {"render", "--abc"},   {"render", "--voice"},
                                                     {"render", "--transcribe"}, {"push"}};
    for (const Input& input : inputs) {
        for (const auto& use : uses) {
            SCOPED_TRACE(use.back() + " " + input.path);
            std::vector<std::string> argv = program(home);
            argv.insert(argv.end(), use.begin(), use.end());
            argv.push_back(input.path);
            // Refused by what the path is, not by reading it: a read of /dev/zero or of the FIFO never ends.
            const ToolRun run = runTool(argv);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            // The refusal names the option (or the subcommand) that named the path, in the session's Chinese.
            EXPECT_EQ(run.err, use.back() + "：" + input.path + ": " + input.reason + "\n");
        }
    }
}

// What the program took of its input is what the writer could give it before the pipe closed: dd,
// with SIGPIPE ignored, says how many bytes that was.
TEST(HostileInput, StandardInputIsReadOnlyToItsCap) {
    TempFolder home;
    fs::create_directories(home.path() / "run");
    constexpr std::size_t given = 300'000'000, block = 65'536;
    for (const char* option : {"--js", "--from"}) {
        SCOPED_TRACE(option);
        const std::string written = home.file(std::string("written") + option);
        const std::string command = "trap '' PIPE; dd if=/dev/zero bs=" + std::to_string(block) +
                                    " count=" + std::to_string(given / block) + " 2>'" + written + "' | " +
                                    quoted(program(home)) + "render " + option + " -";
        const ToolRun run = runTool({"sh", "-c", command});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, std::string(option) + "：File too large\n");
        const std::string report = quillmar::testing::readAll(written);
        const auto copied = report.find(" bytes");
        ASSERT_NE(copied, std::string::npos) << report;
        const std::size_t bytes = std::stoull(report.substr(report.rfind('\n', copied) + 1));
        EXPECT_GT(bytes, quillmar::automation::Commands::maxFileBytes);
        EXPECT_LT(bytes, quillmar::automation::Commands::maxFileBytes + 4 * (1u << 20)) << report;
    }
}

// Scripts that never end or that fill memory end at their allowance or the worker's memory limit; the
// two 20-second cases run side by side.
TEST(HostileInput, HostileScriptsEndWithinTheirAllowance) {
    TempFolder home;
    fs::create_directories(home.path() / "run");
    struct Case {
        const char* name;
        const char* source;
        const char* error;
        bool timesOut;  // at the allowance, not before it
    };
    const std::vector<Case> cases{
        {"promise", "(function f(){Promise.resolve().then(f)})();", "脚本运行超时", true},
        {"wasm",
         "new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0,97,115,109,1,0,0,0,1,4,1,96,0,0,3,2,1,"
         "0,7,5,1,1,102,0,0,10,9,1,7,0,3,64,12,0,11,11]))).exports.f()",
         "脚本运行超时", true},
        {"memory", "var a = []; for (;;) a.push(new Array(1e5).fill(1.5));", "脚本内存超出限制", false},
        {"loop", "while (true) {}", "脚本运行超时", true},
    };
    std::string command;
    for (const Case& c : cases) {
        const std::string script = home.file(std::string(c.name) + ".js");
        std::ofstream(script) << c.source;
        command += "(s=$(date +%s.%N); " + quoted(program(home)) + "render --js '" + script + "' 2>'" +
                   home.file(std::string(c.name) + ".err") + "'; echo $? $(echo \"$(date +%s.%N) - $s\" | bc) >'" +
                   home.file(std::string(c.name) + ".status") + "') & ";
    }
    command += "wait";
    // Every run ends while a yardstick of twice the allowance, begun first, still runs.
    quillmar::testing::LoopingScript yardstick(2 * quillmar::scripts::scriptAllowance);
    const ToolRun run = runTool({"sh", "-c", command});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(yardstick.running()) << "a run outlasted its allowance";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ifstream status(home.file(std::string(c.name) + ".status"));
        int code = -1;
        double seconds = 0;
        status >> code >> seconds;
        EXPECT_EQ(code, 1);
        if (c.timesOut) { EXPECT_GE(seconds, std::chrono::duration<double>(quillmar::scripts::scriptAllowance).count() - 0.01); }
        EXPECT_EQ(quillmar::testing::readAll(home.file(std::string(c.name) + ".err")), std::string(c.error) + "\n");
    }
}

TEST(HostileInput, AnOutputFolderThatCannotBeMadeIsRefusedInTheProgramsWords) {
    TempFolder home;
    fs::create_directories(home.path() / "run");
    const std::string plain = home.file("plain");
    std::ofstream(plain) << "x";
    for (const std::string& out : {plain + "/inside", std::string("/dev/null/inside")}) {
        SCOPED_TRACE(out);
        std::vector<std::string> argv = program(home);
        argv.insert(argv.end(), {"render", "--out", out});
        const ToolRun run = runTool(argv);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        // The folder as it was given, named by its option, in the session's Chinese; the system's reason as
        // the system gives it.
        EXPECT_EQ(run.err, "--out：无法创建文件夹 “" + out + "”：" + std::system_category().message(ENOTDIR) + "\n");
    }
}
