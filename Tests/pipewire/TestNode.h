#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Tools.h"
#include "platform/audio/Audio.h"

namespace quillmar::pipewiretest {

// A null sink of the test's own, made with pw-cli and destroyed by its global id.
//
// WirePlumber 0.4 suspends a device 5 s after it fell idle, from a timer that outlives the device: a node
// destroyed within 5 s of falling idle (a test's stream stopped on it first) crashes the session manager
// when the timer fires, and every later test loses its links. These nodes are never suspended.
class TestNode {
public:
    explicit TestNode(std::string name, std::string mediaClass = "Audio/Sink", const std::string& positions = "FL FR")
        : name_(std::move(name)) {
        const std::string props = "{ factory.name=support.null-audio-sink node.name=" + name_ +
                                  " media.class=" + mediaClass +
                                  " audio.position=[ " + positions + " ] object.linger=true session.suspend-timeout-seconds=0 }";
        auto made = testing::runTool({"pw-cli", "create-node", "adapter", props});
        EXPECT_EQ(made.status, 0) << made.output();
        eventually([&] {
            const platform::AudioGraph graph = platform::audioSystem().graph();
            if (const auto* n = graph.node(name_)) id_ = n->id;
            return id_ != 0;
        });
        EXPECT_NE(id_, 0u) << name_ << " did not appear";
    }
    ~TestNode() { destroy(); }
    TestNode(const TestNode&) = delete;
    TestNode& operator=(const TestNode&) = delete;

    void destroy() {
        if (id_ == 0) return;
        testing::runTool({"pw-cli", "destroy", std::to_string(id_)});
        std::uint32_t gone = id_;
        id_ = 0;
        eventually([&] { return platform::audioSystem().graph().node(gone) == nullptr; });
    }

    std::uint32_t id() const { return id_; }
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::uint32_t id_ = 0;
};

}  // namespace quillmar::pipewiretest
