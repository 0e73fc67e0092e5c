#pragma once

// A private graph as a fresh desktop profile has it, and a log of the "default" metadata: for tests of
// what the session manager makes of our nodes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Tools.h"
#include "platform/defaults/Folders.h"

namespace quillmar::pipewiretest {

// A graph of this test's own, as a fresh desktop profile has it (one output device, no session priority,
// no configured default), in place of the one the test runs on for the object's life: every connection this
// process makes meanwhile reaches it.
class FreshGraph {
public:
    FreshGraph() {
        if (const char* v = std::getenv("XDG_RUNTIME_DIR")) previous_ = v;
        const auto started = testing::runTool({fixture("start.sh"), dir_, "--fresh"});
        up_ = started.status == 0;
        EXPECT_TRUE(up_) << started.output();
        if (up_) setenv("XDG_RUNTIME_DIR", (dir_ + "/run").c_str(), 1);
    }
    ~FreshGraph() {
        if (previous_.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", previous_.c_str(), 1);
        testing::runTool({fixture("stop.sh"), dir_});
    }
    FreshGraph(const FreshGraph&) = delete;
    FreshGraph& operator=(const FreshGraph&) = delete;

    bool up() const { return up_; }

private:
    static std::string fixture(const char* name) { return std::string(QUILLMAR_FIXTURES) + "/pipewire/" + name; }

    platform::TemporaryFolder folder_{"qpw"};
    std::string dir_ = (folder_.path() / "g").string();
    std::string previous_;
    bool up_ = false;
};

// `pw-metadata -m` on the "default" metadata for the object's life: every change of it, in order. Ready
// once it printed the values it found at its start.
class MetadataLog {
public:
    MetadataLog() : process_({"sh", "-c", "exec stdbuf -oL pw-metadata -m -n default 0 > \"$0\"", file_}) {}

    bool ready() const { return !lines().empty(); }
    // `key` was set to a value naming `ours`, and after that to one naming `theirs`.
    bool setThenSetBack(const std::string& key, const std::string& ours, const std::string& theirs) const {
        bool set = false;
        for (const auto& l : lines()) {
            if (l.find("key:'" + key + "'") == std::string::npos) continue;
            if (l.find("\"" + ours + "\"") != std::string::npos) set = true;
            else if (set && l.find("\"" + theirs + "\"") != std::string::npos) return true;
        }
        return false;
    }
    std::vector<std::string> lines() const {
        std::ifstream in(file_);
        std::vector<std::string> out;
        for (std::string line; std::getline(in, line);)
            if (line.find("key:'") != std::string::npos) out.push_back(line);
        return out;
    }

private:
    platform::TemporaryFolder folder_{"quillmar-metadata"};
    std::string file_ = (folder_.path() / "log.txt").string();
    Background process_;
};

}  // namespace quillmar::pipewiretest
