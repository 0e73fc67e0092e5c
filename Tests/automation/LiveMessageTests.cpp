// The wire format on a connected socket pair: what is read, what is refused, what is written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <thread>

#include "automation/LiveControl.h"
#include "platform/ipc/Ipc.h"
#include "platform/ipc/fake/SocketPair.h"

using namespace quillmar;
using automation::LiveControl;
using platform::ipc::testing::SocketPair;

namespace {

std::string problem(const std::function<void()>& run) {
    try {
        run();
        return "ok";
    } catch (const LiveControl::Problem& p) {
        return p.message();
    }
}

// Writes `bytes` from another thread in pieces, so the reader sees several chunks.
std::thread feed(int fd, std::string bytes, std::size_t piece = 5000) {
    return std::thread([fd, bytes = std::move(bytes), piece] {
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            const std::string part = bytes.substr(at, piece);
            try {
                LiveControl::writeAll(fd, part);
            } catch (...) {
                return;
            }
        }
    });
}

}  // namespace

TEST(LiveMessage, AMessageIsOneObjectUpToItsLineFeedReadAcrossChunks) {
    SocketPair pair;
    const std::string head = R"({"action":"status","pad":")";
    const std::string body = head + std::string(LiveControl::maxMessageBytes - head.size() - 2, 'x') + "\"}";
    std::thread writer = feed(pair.far(), body + "\n{\"ignored\":true}\n");
    const automation::LiveMessage message = LiveControl::readMessage(pair.near(), 10);
    writer.join();
    EXPECT_EQ(message.text->size(), LiveControl::maxMessageBytes);
    EXPECT_EQ(message.find("action")->string(), "status");
    EXPECT_EQ(message.find("ignored"), nullptr);
}

TEST(LiveMessage, OversizedMalformedAndSilentInputsAreRefusedWithTheirTexts) {
    struct Case {
        const char* name;
        std::string bytes;
        bool hangUp;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"one byte over the limit", std::string(LiveControl::maxMessageBytes + 1, ' ') + "\n", false,
         "Message exceeds 2 MiB"},
        {"no line feed, then the end of the stream", R"({"action":"status"})", true, "ok"},
        {"nothing, then the end of the stream", "", true, "Expected a JSON object"},
        {"not UTF-8", "{\"action\":\"\xC0\xAF\"}\n", false, "Expected a JSON object"},
        {"a number", "12\n", false, "Expected a JSON object"},
        {"nothing at all within the limit", "", false, "Live control timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair pair;
        std::thread writer = feed(pair.far(), c.bytes);
        if (c.hangUp) {
            writer.join();  // small enough for the socket's buffer
            pair.closeFar();
        }
        EXPECT_EQ(problem([&] { LiveControl::readMessage(pair.near(), 1); }), c.expected);
        if (writer.joinable()) writer.join();
    }
}

TEST(LiveMessage, EncodingRefusesWhatJsonCannotSayAndWritingSurvivesAPeerThatLeft) {
    json::Value fine = json::Value::object();
    fine.set("ok", true);
    EXPECT_EQ(LiveControl::encode(fine), "{\"ok\":true}\n");
    json::Value infinite = json::Value::object();
    infinite.set("x", std::numeric_limits<double>::infinity());
    EXPECT_EQ(problem([&] { LiveControl::encode(infinite); }), "Invalid JSON object");
    json::Value large = json::Value::object();
    large.set("x", std::string(LiveControl::maxMessageBytes, 'y'));
    EXPECT_EQ(problem([&] { LiveControl::encode(large); }), "Message exceeds 2 MiB");

    // The peer is gone: the write fails with words instead of a signal.
    SocketPair pair;
    pair.closeFar();
    EXPECT_EQ(problem([&] { LiveControl::writeAll(pair.near(), "{}\n"); }), "Write failed");
    EXPECT_EQ(problem([&] { LiveControl::wait(pair.near(), false, platform::ipc::uptime() - 1); }), "Timed out");
}
