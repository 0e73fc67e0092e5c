/*
 * Runs the PipeWire backend with no working server behind it, and checks the limits on a stream
 * request. The fixture points XDG_RUNTIME_DIR at an empty folder and unsets the two PipeWire
 * variables, so the client looks for its socket there. One test leaves that folder empty, another
 * puts a mute socket in it, and both measure the time spent. The request checks need no fixture,
 * because checkRequest works on the request alone.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <cstdlib>
#include <optional>
#include <string>

#include "core/Failure.h"
#include "platform/audio/Audio.h"
#include "platform/audio/linux/PipeWireAudio.h"

namespace quillmar::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Changes one environment variable and puts the earlier state back on destruction, telling a
// variable that was unset from one set to empty text. Objects on the same variable must end in
// reverse order, as nested scopes do, or the wrong value comes back.
class ScopedEnv {
public:
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // Copied before the change, because setenv and unsetenv may invalidate the pointer from
        // getenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) ::setenv(name_.c_str(), old_->c_str(), 1);
        else ::unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A private, empty folder, removed afterwards.
class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillmar-pw-none-XXXXXX").string();
        // mkdtemp writes the final name into the buffer it is given. If it fails, path_ stays
        // empty and the destructor removes nothing.
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A runtime folder of the test's own, so no real server is found.
class NoServer : public ::testing::Test {
protected:
    // Member order matters: the folder must exist before its path goes into the variable, and it
    // is removed last, after the variables are restored.
    Folder runtime;
    ScopedEnv dir{"XDG_RUNTIME_DIR", runtime.path().string()};
    ScopedEnv remote{"PIPEWIRE_REMOTE", std::nullopt};
    ScopedEnv runtimeDir{"PIPEWIRE_RUNTIME_DIR", std::nullopt};
};

TEST_F(NoServer, EmptyGraphAndStreamsThatDoNotStart) {
    PipeWireAudio audio(1000ms);
    auto began = Clock::now();
    EXPECT_FALSE(audio.available());
    auto graph = audio.graph();
    EXPECT_TRUE(graph.nodes.empty());
    EXPECT_TRUE(graph.defaultSink.empty());

    int calls = 0;
    auto stream = audio.output({}, [&](AudioBlock&) { ++calls; });
    EXPECT_FALSE(stream->start(30ms));
    EXPECT_FALSE(stream->running());
    EXPECT_EQ(stream->node(), std::nullopt);
    EXPECT_EQ(stream->reachedNode(50ms), std::nullopt);
    stream->stop();
    // Destroyed before calls is read, so that a callback made while stopping or tearing down would
    // still be counted.
    stream.reset();
    EXPECT_EQ(calls, 0);
    EXPECT_LT(Clock::now() - began, 1000ms);
}

TEST_F(NoServer, ASilentServerCostsOnlyTheLimit) {
    // A socket that takes connections into its backlog but never answers.
    int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    auto path = (runtime.path() / "pipewire-0").string();
    // Strictly less leaves room for the closing zero byte, which the zeroed address supplies.
    ASSERT_LT(path.size(), sizeof(address.sun_path));
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::listen(listener, 8), 0);

    PipeWireAudio audio(300ms);
    auto began = Clock::now();
    EXPECT_TRUE(audio.graph().nodes.empty());
    auto spent = Clock::now() - began;
    // The lower bound shows that the client did wait on the socket and did not fail at once; the
    // 50 ms below the limit are slack for timers.
    EXPECT_GE(spent, 250ms);
    EXPECT_LT(spent, 1500ms);
    ::close(listener);
}

TEST(StreamRequests, RefusedUpFront) {
    struct Case {
        double rate;
        std::size_t channels;
        bool valid;
    };
    // The limits are tried on both sides: 64 channels and 1,000,000 Hz pass, 65 and 1,000,001 do
    // not. NaN has its own row because ordered comparisons with it are false, so a test like rate
    // <= 0 would let it through.
    const Case cases[] = {{44100, 2, true}, {48000, 1, true},   {1'000'000, 64, true}, {44100, 0, false},
                          {44100, 65, false}, {0, 2, false},    {-44100, 2, false},    {1'000'001, 2, false},
                          {std::nan(""), 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels");
        StreamRequest request;
        request.rate = c.rate;
        request.positions.assign(c.channels, "MONO");
        if (c.valid) {
            EXPECT_NO_THROW(checkRequest(request));
        } else {
            try {
                checkRequest(request);
                ADD_FAILURE() << "accepted";
            } catch (const Failure& f) {
                EXPECT_TRUE(f.isInvalid());
            }
        }
    }
}

}  // namespace
}  // namespace quillmar::platform
