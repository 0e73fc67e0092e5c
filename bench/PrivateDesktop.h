#pragma once

// A desktop of a bench's own for the program it measures in its own process: private XDG folders and
// home in a short temporary folder, a private PipeWire graph (its start and stop scripts given by the
// build), and a private X server drawn in software (Mesa's rasteriser behind OpenGL, as on a machine
// without a graphics card). The process's CPU and the monotonic clock in seconds.

#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

#include <filesystem>
#include <string>

#include "Processes.h"

namespace quillmar::bench {

inline double wallNow() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Every thread of this process, user and system.
inline double cpuNow() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

class PrivateDesktop {
public:
    PrivateDesktop() = default;
    PrivateDesktop(const PrivateDesktop&) = delete;
    PrivateDesktop& operator=(const PrivateDesktop&) = delete;
    ~PrivateDesktop() { end(); }

    // Makes the folders, starts the graph and the X server and points this process at them; what failed,
    // or null. `stem` names the temporary folder, which must stay short: the graph's socket path has to
    // fit in a socket address.
    const char* start(const char* stem, const char* graphStart, const char* graphStop) {
        std::string base = std::string("/tmp/") + stem + "-XXXXXX";
        if (!mkdtemp(base.data())) return "no temporary folder";
        root_ = base;
        stop_ = graphStop;
        for (const char* d : {"config", "data", "cache", "state", "home"}) std::filesystem::create_directories(root_ / d);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
        setenv("HOME", (root_ / "home").c_str(), 1);
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // The graph keeps its own XDG folders inside its folder; this process reaches it by its runtime folder.
        if (runQuiet({graphStart, graph().string()}) != 0) return "the PipeWire graph did not start";
        graphUp_ = true;
        setenv("XDG_RUNTIME_DIR", (graph() / "run").c_str(), 1);
        x_ = startXvfb();
        if (x_.pid <= 0) return "Xvfb did not start";
        setenv("DISPLAY", x_.display.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        unsetenv("QT_QUICK_BACKEND");
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
        return nullptr;
    }

    // Stops the graph and the X server and removes the folders; again does nothing.
    void end() {
        if (graphUp_) runQuiet({stop_, graph().string()});
        graphUp_ = false;
        stop(x_);
        if (!root_.empty()) std::filesystem::remove_all(root_);
        root_.clear();
    }

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path graph() const { return root_ / "pw"; }

    std::filesystem::path root_;
    std::string stop_;
    Xvfb x_;
    bool graphUp_ = false;
};

}  // namespace quillmar::bench
