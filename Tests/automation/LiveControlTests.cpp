// The live-control server inside this test program, reached from other processes and threads.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "automation/LiveFixture.h"
#include "platform/ipc/Ipc.h"

using namespace quillmar;
using namespace quillmar::automation;
using automation::testing::LiveTest;
using quillmar::testing::runTool;
using quillmar::testing::spin;
using quillmar::testing::ToolRun;
namespace fs = std::filesystem;

namespace {

// Runs the server in this process and reaches it through socat, a Python probe, the program's own
// command line and client threads. Requests are carried out on the main thread, so children that
// talk to the server are run with `runServing`; where this thread runs no events, a request stays
// waiting, which one test uses. `start` binds the socket and `stop` removes it but keeps the lock
// file. Tests that start the server create the application first.
struct ServerTest : LiveTest {
    std::string socket() const { return folder + "/live.sock"; }

    std::string startProblem(LiveControl& server, bool proposalsOnly = false) {
        try {
            server.start(*studio, proposalsOnly);
            return "ok";
        } catch (const LiveControl::Problem& problem) {
            return problem.message();
        }
    }

    // The input goes through a file so that its quotes and newlines don't meet the shell. The
    // stream is a temporary, closed before the shell opens the file. Once the input ends, `-t 5`
    // lets socat wait up to five seconds for the reply.
    ToolRun socat(const std::string& input) {
        const std::string file = sockets.file("input");
        std::ofstream(file, std::ios::binary) << input;
        return runServing({"sh", "-c", "socat -t 5 - UNIX-CONNECT:" + socket() + " < " + file});
    }
};

}  // namespace

// Bad states are tried one at a time, then the same folder takes a good start, a repeated one and
// a second server, which can start only after the first has stopped.
TEST_F(ServerTest, SocketFolderAndFilesArePrivateAndStartRefusesUnsafeState) {
    quillmar::testing::application();
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string expected;
    };
    const std::string sock = socket();
    const std::vector<Case> cases{
        {"relative folder", [] { ::setenv("QUILLMAR_SOCKET_DIR", "relative/dir", 1); }, "Invalid socket directory"},
        {"empty folder", [] { ::setenv("QUILLMAR_SOCKET_DIR", "", 1); }, "Invalid socket directory"},
        {"folder too long", [] { ::setenv("QUILLMAR_SOCKET_DIR", ("/" + std::string(92, 'a')).c_str(), 1); },
         "Invalid socket directory"},
        {"folder open to others", [this] { ::chmod(folder.c_str(), 0755); },
         "Socket directory must be owned by this user with mode 0700"},
        {"a link in place of the folder",
         [this] {
             // The link leads to the real folder, which is back at mode 0700 by now, so the link
             // alone is the reason for the refusal.
             const std::string link = sockets.file("link");
             fs::create_directory_symlink(folder, link);
             ::setenv("QUILLMAR_SOCKET_DIR", link.c_str(), 1);
         },
         "Socket directory must be owned by this user with mode 0700"},
        {"regular file at the socket", [sock] { std::ofstream(sock) << "keep"; }, "Unsafe socket path"},
        {"link at the socket",
         [this, sock] {
             std::ofstream(sockets.file("target")) << "keep";
             fs::create_symlink(sockets.file("target"), sock);
         },
         "Unsafe socket path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare();
        EXPECT_EQ(startProblem(live), c.expected);
        EXPECT_FALSE(live.listening());
        ::setenv("QUILLMAR_SOCKET_DIR", folder.c_str(), 1);
        ::chmod(folder.c_str(), 0700);
        if (fs::is_symlink(sock)) {
            EXPECT_EQ(quillmar::testing::readAll(sock), "keep");  // followed by the test only
        } else if (fs::exists(sock)) {
            EXPECT_EQ(quillmar::testing::readAll(sock), "keep");
        }
        // Takes away a link itself, not its target, and does nothing where the row left no entry.
        // The next row, and the stale socket below, need the path free.
        fs::remove(sock);
    }

    // A socket of ours left by a run that ended without stopping is replaced.
    const int stale = platform::ipc::openStream();
    // Binding creates the file and closing the descriptor doesn't remove it, which leaves what a
    // killed run would: a socket file with nobody listening.
    ASSERT_EQ(platform::ipc::bindPath(stale, sock), platform::ipc::Outcome::ok);
    ::close(stale);
    EXPECT_EQ(startProblem(live), "ok");
    struct stat info {};
    // `lstat` reports the entry itself, so a link to a socket would fail the type check. The mask
    // 07777 takes in the setuid, setgid and sticky bits too.
    ASSERT_EQ(::lstat(sock.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    ASSERT_EQ(::lstat((folder + "/live.lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // Same studio and mode: nothing changes; another mode needs a stop first; a second server is refused.
    const Uuid generation = live.generation();
    EXPECT_EQ(startProblem(live), "ok");
    // A repeated start must keep the running session, seen by its generation staying the same; a
    // stop changes it.
    EXPECT_EQ(live.generation(), generation);
    EXPECT_EQ(startProblem(live, true), "Close the other session first.");
    LiveControl second;
    EXPECT_EQ(startProblem(second), "Live control is already in use");

    live.stop();
    EXPECT_FALSE(fs::exists(sock));
    // The file outlives the session, so its presence doesn't mean the folder is in use: `second`
    // starts with it still there.
    EXPECT_TRUE(fs::exists(folder + "/live.lock"));
    EXPECT_NE(live.generation(), generation);
    EXPECT_EQ(startProblem(second), "ok");
    second.stop();
}

TEST_F(ServerTest, FramingFromSocatAndHostileRequestsFromPythonLeaveTheServerServing) {
    quillmar::testing::application();
    // SIGPIPE at its default action: a peer that hangs up must not end this process.
    ::signal(SIGPIPE, SIG_DFL);
    live.start(*studio, false);

    // Of two requests on one connection only the first is answered and carried out: one reply
    // line, and the metronome stays off.
    const ToolRun two = socat("{\"action\":\"status\"}\n{\"action\":\"metro\",\"enabled\":true}\n");
    EXPECT_EQ(two.status, 0) << two.err;
    EXPECT_EQ(std::count(two.out.begin(), two.out.end(), '\n'), 1) << two.out;
    EXPECT_NE(two.out.find("\"ok\":true"), std::string::npos) << two.out;
    EXPECT_FALSE(studio->metro());

    // No newline here: the end of the input closes the message as well, and the request is carried
    // out.
    const ToolRun open = socat("{\"action\":\"metro\",\"enabled\":true}");
    EXPECT_NE(open.out.find("\"metro\":true"), std::string::npos) << open.out;
    EXPECT_TRUE(studio->metro());

    EXPECT_EQ(socat("\n").out, "{\"error\":\"Expected a JSON object\",\"ok\":false}\n");
    const std::string head = "{\"action\":\"status\",\"pad\":\"";
    // `size` leaves out the newline: `head` is 26 bytes and the closing quote and brace are 2, so
    // a size of 100 gets 72 letters. It must be at least 28, or the subtraction wraps round.
    auto padded = [&](std::size_t size) { return head + std::string(size - head.size() - 2, 'x') + "\"}\n"; };
    // At exactly the limit the message is read and parsed, and falls only over its extra `pad`
    // key; one byte more is refused for its length.
    EXPECT_EQ(socat(padded(LiveControl::maxMessageBytes)).out,
              "{\"error\":\"Unexpected command parameter\",\"ok\":false}\n");
    EXPECT_EQ(socat(padded(LiveControl::maxMessageBytes + 1)).out,
              "{\"error\":\"Message exceeds 2 MiB\",\"ok\":false}\n");

    const ToolRun probe = runServing({"/usr/bin/python3", std::string(QUILLMAR_SOURCE) + "/Tests/automation/live_probe.py",
                                      socket()});
    EXPECT_EQ(probe.status, 0) << probe.out << probe.err;
    EXPECT_EQ(probe.out.find("FAIL"), std::string::npos) << probe.out;
    EXPECT_FALSE(studio->running());
    EXPECT_TRUE(live.listening());
}

TEST_F(ServerTest, TheCommandLineTalksToTheRunningServer) {
    quillmar::testing::application();
    live.start(*studio, false);
    const ToolRun status = runServing({QUILLMAR_PROGRAM, "--cli", "live", R"({"action":"status"})"});
    ASSERT_EQ(status.status, 0) << status.err;
    EXPECT_NE(status.out.find("\"bars\":4"), std::string::npos) << status.out;

    const ToolRun refused = runServing({QUILLMAR_PROGRAM, "--cli", "live", R"({"action":"dance"})"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.err, "Unknown action\n");

    const ToolRun pushed = runServing({QUILLMAR_PROGRAM, "--cli", "push", "rock", "--play"});
    ASSERT_EQ(pushed.status, 0) << pushed.err;
    EXPECT_EQ(studio->song().title, "破晓公路");
    EXPECT_TRUE(studio->running());
    EXPECT_NE(pushed.out.find("\"running\":true"), std::string::npos) << pushed.out;
    // Needed for the check further down that a failed `apply --play` doesn't start playback, which
    // would find this one still running.
    studio->stop(true, false);

    // A song with recorded voice is refused before anything is sent.
    const std::string voice = sockets.file("voice.wav");
    // One second of mono 16-bit tone serves as the recording. Neither this nor the render talks to
    // the server, so `runTool` is enough.
    ASSERT_EQ(runTool({"sox", "-n", "-r", "44100", "-c", "1", "-b", "16", voice, "synth", "1", "sine", "220"}).status, 0);
    const std::string voiced = sockets.file("voiced");
    ASSERT_EQ(runTool({QUILLMAR_PROGRAM, "--cli", "render", "--voice", voice, "--out", voiced}).status, 0);
    const ToolRun withVoice = runServing({QUILLMAR_PROGRAM, "--cli", "push", voiced + "/song.json"});
    EXPECT_EQ(withVoice.status, 1);
    EXPECT_EQ(withVoice.err, "Open projects with recorded voice in the app.\n");
    EXPECT_EQ(studio->song().title, "破晓公路");

    // A failing script's error reaches the user and the song stays.
    const std::string failing = sockets.file("failing.js");
    std::ofstream(failing) << "throw new Error('no such chord');";
    const ToolRun failed = runServing({QUILLMAR_PROGRAM, "--cli", "apply", failing, "--play"});
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "");
    EXPECT_NE(failed.err.find("no such chord"), std::string::npos) << failed.err;
    EXPECT_EQ(studio->song().title, "破晓公路");
    EXPECT_FALSE(studio->running());

    // A working one edits the studio's song.
    const std::string script = sockets.file("edit.js");
    std::ofstream(script) << "band.title('Edited');";
    const ToolRun applied = runServing({QUILLMAR_PROGRAM, "--cli", "apply", script});
    EXPECT_EQ(applied.status, 0) << applied.err;
    EXPECT_EQ(studio->song().title, "Edited");
}

TEST_F(ServerTest, ARequestWaitingForTheMainThreadIsRefusedAfterAStopOrThreeBusySeconds) {
    quillmar::testing::application();
    live.start(*studio, false);
    // The client blocks until it has its reply, so it runs on a thread of its own and leaves this
    // one free to withhold events. A future from `std::async` waits for its thread when destroyed,
    // also when an ASSERT leaves the test early.
    auto ask = [](const std::string& text) {
        return std::async(std::launch::async, [text] {
            const json::Value request = json::parse(text);
            return LiveControl::request(request);
        });
    };
    // Without running the main thread's events, until the request waits for it (or `limit` passes).
    auto handedOver = [&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (live.waitingForMainThread() == 0 && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return live.waitingForMainThread() == 1;
    };
    // The main thread does not run events: the request waits, and the stop comes first.
    auto stopped = ask(R"({"action":"metro","enabled":true})");
    ASSERT_TRUE(handedOver());
    live.stop();
    ASSERT_TRUE(spin([&] { return stopped.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                     std::chrono::seconds(30)));
    EXPECT_EQ(text(stopped.get().find("error")), "Live control stopped or busy");
    EXPECT_FALSE(studio->metro());

    // Still no events: the server gives up on the main thread by itself.
    live.start(*studio, false);
    auto busy = ask(R"({"action":"metro","enabled":true})");
    ASSERT_TRUE(handedOver());
    // Blocks instead of spinning, so no event can carry out the request and the reply has to come
    // from the server's own time limit. Sixty seconds is only the test's bound.
    ASSERT_EQ(busy.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(text(busy.get().find("error")), "Live control stopped or busy");
    // The late task was posted before the refusal was sent, so it runs before a marker posted now; it must
    // do nothing.
    auto marker = std::make_shared<bool>(false);
    // Queued, because a direct call on this thread would run at once and prove nothing about
    // earlier events. The flag is shared so that it outlives the test should the event run after
    // an early exit.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [marker] { *marker = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(spin([&] { return *marker; }, std::chrono::seconds(30)));
    EXPECT_FALSE(studio->metro());
}

TEST_F(ServerTest, APeerOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    // An abstract-namespace listener, so the child needs no right to any folder.
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "quillmar-peer-test-" + std::to_string(::getpid());
    // `address` is zeroed, so skipping one byte leaves the leading NUL that marks an abstract
    // name. The length counts that byte and the name, with no terminator: for pid 1234 it is 2 + 1
    // + 23 = 26. Both sides must pass the same length, or the names differ.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Group first: once the user id is given up, the process may no longer change its group.
        // `_exit` skips the exit handlers inherited from the test program, and codes 2 and 3 tell
        // which step failed.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), length) != 0) ::_exit(3);
        char byte;
        // Waits until the parent closes its end, so the peer is still there while it is checked.
        [[maybe_unused]] auto n = ::read(fd, &byte, 1);
        ::_exit(0);
    }
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    EXPECT_THROW(LiveControl::verifyPeer(accepted), LiveControl::Problem);
    ::close(accepted);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ::close(listener);

    // The same check passes for a peer of this user.
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_NO_THROW(LiveControl::verifyPeer(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
}

TEST(LiveClient, EncodingFailsBeforeAnyConnectionAndAMissingFolderMeansOff) {
    quillmar::testing::TempFolder folder;
    ::setenv("QUILLMAR_SOCKET_DIR", folder.file("missing").c_str(), 1);
    json::Value request = json::Value::object();
    request.set("action", "status");
    try {
        LiveControl::request(request);
        ADD_FAILURE() << "no server";
    } catch (const LiveControl::Problem& problem) {
        EXPECT_EQ(problem.message(), "Live control is off");
    }
    ::setenv("QUILLMAR_SOCKET_DIR", folder.path().c_str(), 1);
    // NaN has no JSON form. The folder now exists but nobody listens there, so if connecting came
    // first the answer would be "Live control is off"; the encoding error shows which step is
    // first.
    request.set("x", std::nan(""));
    try {
        LiveControl::request(request);
        ADD_FAILURE() << "not expressible";
    } catch (const LiveControl::Problem& problem) {
        EXPECT_EQ(problem.message(), "Invalid JSON object");
    }
    // A folder without a listener: off as well.
    json::Value plain = json::Value::object();
    plain.set("action", "status");
    try {
        LiveControl::request(plain);
        ADD_FAILURE() << "no listener";
    } catch (const LiveControl::Problem& problem) {
        EXPECT_EQ(problem.message(), "Live control is off");
    }
    ::unsetenv("QUILLMAR_SOCKET_DIR");
}
