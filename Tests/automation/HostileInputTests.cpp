// The command line fed what a hostile user would hand it: inputs that are not files, too much on
// standard input, and scripts that never end or fill memory. Each is refused quickly, in words of the
// program's own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Tools.h"

using quillmar::testing::runTool;
using quillmar::testing::TempFolder;
using quillmar::testing::ToolRun;
namespace fs = std::filesystem;

namespace {

// The program with private folders and no display; `prefix` goes before it (a shell pipe, say).
std::vector<std::string> program(const TempFolder& home) {
    const std::string h = home.path().string();
    return {"env",  "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "HOME=" + h, "XDG_CONFIG_HOME=" + h + "/config",
            "XDG_DATA_HOME=" + h + "/data", "XDG_CACHE_HOME=" + h + "/cache", "XDG_RUNTIME_DIR=" + h + "/run",
            QUILLMAR_PROGRAM, "--cli"};
}

std::string quoted(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += "'" + w + "' ";
    return out;
}

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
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
    const std::vector<Input> inputs{{"/dev/zero", "Not a regular file"},
                                    {"/dev/urandom", "Not a regular file"},
                                    {fifo, "Not a regular file"},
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
            const auto start = std::chrono::steady_clock::now();
            const ToolRun run = runTool(argv);
            EXPECT_LT(since(start), 5);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, input.path + ": " + input.reason + "\n");
        }
    }
}

TEST(HostileInput, StandardInputIsReadOnlyToItsCap) {
    TempFolder home;
    fs::create_directories(home.path() / "run");
    for (const char* option : {"--js", "--from"}) {
        SCOPED_TRACE(option);
        const std::string command =
            "head -c 300000000 /dev/zero | " + quoted(program(home)) + "render " + option + " -";
        const auto start = std::chrono::steady_clock::now();
        const ToolRun run = runTool({"sh", "-c", command});
        EXPECT_LT(since(start), 10);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "File too large\n");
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
        double within;
    };
    const std::vector<Case> cases{
        {"promise", "(function f(){Promise.resolve().then(f)})();", "脚本运行超时", 22},
        {"wasm",
         "new WebAssembly.Instance(new WebAssembly.Module(new Uint8Array([0,97,115,109,1,0,0,0,1,4,1,96,0,0,3,2,1,"
         "0,7,5,1,1,102,0,0,10,9,1,7,0,3,64,12,0,11,11]))).exports.f()",
         "脚本运行超时", 22},
        {"memory", "var a = []; for (;;) a.push(new Array(1e5).fill(1.5));",
         "脚本内存超出限制", 15},
        {"loop", "while (true) {}", "脚本运行超时", 22},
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
    const ToolRun run = runTool({"sh", "-c", command});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ifstream status(home.file(std::string(c.name) + ".status"));
        int code = -1;
        double seconds = 0;
        status >> code >> seconds;
        EXPECT_EQ(code, 1);
        EXPECT_LT(seconds, c.within);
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
        EXPECT_EQ(run.err, out + ": Not a directory\n");
    }
}
