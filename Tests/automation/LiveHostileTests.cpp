// Live control against peers of the same user that misbehave: idle connections that take every slot,
// a request with a key given twice, and a client that only looks for a socket.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "LiveFixture.h"

using namespace quillmar;
using namespace quillmar::automation;
using automation::testing::LiveTest;
using quillmar::testing::runTool;
using quillmar::testing::ToolRun;
namespace fs = std::filesystem;

namespace {

struct LiveHostileTest : LiveTest {
    // A connected peer that sends nothing.
    int idlePeer() {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = folder + "/live.sock";
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        return fd;
    }
};

}  // namespace

TEST_F(LiveHostileTest, IdlePeersInEverySlotDoNotLockOutTheProgramsOwnClient) {
    quillmar::testing::application();
    live.start(*studio, false);
    std::vector<int> idle;
    for (int i = 0; i < LiveControl::connectionSlots + 2; ++i) idle.push_back(idlePeer());
    // The client gives up at its own reading deadline, so an answer at all is an answer in time.
    const ToolRun status = runServing({QUILLMAR_PROGRAM, "--cli", "live", R"({"action":"status"})"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_NE(status.out.find("\"ok\":true"), std::string::npos) << status.out;
    for (int fd : idle) ::close(fd);
}

TEST_F(LiveHostileTest, ARequestWithAKeyGivenTwiceIsRefused) {
    quillmar::testing::application();
    live.start(*studio, false);
    const std::string input = sockets.file("twice");
    std::ofstream(input, std::ios::binary) << "{\"action\":\"status\",\"action\":\"metro\",\"enabled\":true}\n";
    const ToolRun run = runServing({"sh", "-c", "socat -t 5 - UNIX-CONNECT:" + folder + "/live.sock < " + input});
    EXPECT_EQ(run.out, "{\"error\":\"JSON: duplicate key \\\"action\\\" at (document)\",\"ok\":false}\n");
    EXPECT_FALSE(studio->metro());
}

TEST(LiveLookup, LookingForASocketMakesNoFolder) {
    quillmar::testing::TempFolder temporary;
    const ToolRun run = runTool({"env", "-u", "XDG_RUNTIME_DIR", "-u", "QUILLMAR_SOCKET_DIR",
                                 "TMPDIR=" + temporary.path().string(), "HOME=" + temporary.path().string(),
                                 QUILLMAR_PROGRAM, "--cli", "live", R"({"action":"status"})"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Live control is off\n");
    EXPECT_TRUE(fs::is_empty(temporary.path()));
}

TEST_F(LiveHostileTest, ALockThatIsALinkIsUnsafeAndAHeldOneIsInUse) {
    quillmar::testing::application();
    const std::string target = sockets.file("elsewhere");
    std::ofstream(target) << "";
    fs::create_symlink(target, folder + "/live.lock");
    try {
        live.start(*studio, false);
        ADD_FAILURE() << "started over a linked lock";
    } catch (const LiveControl::Problem& problem) {
        EXPECT_EQ(problem.message(), "Unsafe lock path");
    }
    EXPECT_FALSE(live.listening());
    fs::remove(folder + "/live.lock");
    live.start(*studio, false);
    LiveControl other;
    try {
        other.start(*studio, false);
        ADD_FAILURE() << "two servers started";
    } catch (const LiveControl::Problem& problem) {
        EXPECT_EQ(problem.message(), "Live control is already in use");
    }
}
