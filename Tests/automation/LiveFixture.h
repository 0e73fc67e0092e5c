#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include "automation/LiveControl.h"
#include "core/Json.h"
#include "desk/Desk3.h"
#include "desk/fake/FakeDeskServices3.h"
#include "stage/StageFixture.h"
#include "support/EventLoop.h"
#include "support/Tools.h"

namespace quillmar::automation::testing {

// A live-control server of its own over a real stage on fakes, with its socket folder a fresh 0700
// folder of the test. Requests from other threads or processes are served while the test spins the
// main thread's event loop.
class LiveTest : public stage::testing::StageTest {
public:
    quillmar::testing::TempFolder sockets;
    std::string folder = sockets.file("s");
    std::unique_ptr<stage::Studio> studio;
    LiveControl live;
    desk::testing::FakeDeskServices3 fakes;

    void SetUp() override {
        ::mkdir(folder.c_str(), 0700);
        ::setenv("QUILLMAR_SOCKET_DIR", folder.c_str(), 1);
        studio = make();
        studio->setSong(song({}));
    }
    void TearDown() override {
        live.stop();
        ::unsetenv("QUILLMAR_SOCKET_DIR");
    }

    // A desk over an exercise project (no vault), attached to the stage.
    std::shared_ptr<desk::Desk3> attachDesk(std::shared_ptr<document::Vault3> vault = nullptr) {
        std::shared_ptr<desk::Desk3> desk = vault ? desk::Desk3::make(vault, fakes.services())
                                                  : std::make_shared<desk::Desk3>(document::Opus(), fakes.services());
        studio->setDesk(desk);
        return desk;
    }

    static LiveMessage message(const std::string& text) {
        LiveMessage m;
        m.text = std::make_shared<std::string>(text);
        m.value = json::parse(*m.text);
        return m;
    }

    // One request through the client on another thread, the main thread serving meanwhile.
    LiveMessage ask(const std::string& request) {
        auto text = std::make_shared<std::string>(request);
        auto parsed = std::make_shared<json::Value>(json::parse(*text));
        auto reply = std::async(std::launch::async, [text, parsed] { return LiveControl::request(*parsed); });
        quillmar::testing::spin([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                std::chrono::milliseconds(15000));
        return reply.get();
    }

    // A process run to its end while the main thread serves.
    quillmar::testing::ToolRun runServing(std::vector<std::string> argv) {
        auto run = std::async(std::launch::async, [argv] { return quillmar::testing::runTool(argv); });
        quillmar::testing::spin([&] { return run.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                std::chrono::milliseconds(120000));
        return run.get();
    }

    static std::string text(const json::Value* value) {
        return value && value->kind() == json::Value::Kind::string ? std::string(value->string()) : std::string("<none>");
    }
};

}  // namespace quillmar::automation::testing
