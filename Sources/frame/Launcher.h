#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/defaults/Defaults.h"
#include "updater/BundleInfo3.h"

namespace quillmar::frame {

// The information keys the program was built with (the updater reads them too).
using updater::BundleInfo3;
using updater::FixedBundle3;

// The roles the process can take; the launcher picks one.
class LaunchRoles3 {
public:
    virtual ~LaunchRoles3() = default;
    // The audio companion application, until it ends.
    virtual void companion() = 0;
    // The command-line dispatcher with the arguments after "--cli"; throws on failure.
    virtual void commandLine(const std::vector<std::string>& arguments) = 0;
    // Whether the updater just installed a staged copy and started it.
    virtual bool installOnLaunch() = 0;
    // The studio application, until it ends.
    virtual void studio() = 0;
    // Reports a command-line failure and ends the process with status 1 (a test's roles only record it).
    virtual void fail(const std::string& message) = 0;
    // Writes an answer (the help or the version) to standard output.
    virtual void print(const std::string& text) = 0;
};

// The command-line dispatcher sits above the frame; the program's entry hands it over before the launcher
// runs. Without one every command line is refused.
using CommandLine = std::function<void(const std::vector<std::string>& arguments)>;
void setCommandLine(CommandLine dispatcher);

// The audio companion application sits above the frame too (it owns the routing session); the entry hands
// it over the same way. It runs its own application object until the process ends and gives the exit
// status.
using Companion = std::function<int(int& argc, char** argv)>;
void setCompanion(Companion companion);

struct Launcher {
    static constexpr std::string_view audioOnlyKey = "VelunAudioOnly";

    // The process entry: picks a role from the bundle's keys and the arguments and runs it. Returns when
    // the role ends; a command-line failure ends the process with status 1.
    static void main(int argc, char** argv, const BundleInfo3& bundle);

    // The choice itself, in this order: the bundle key "VelunAudioOnly" true → companion; a first argument
    // exactly "--audio" → companion; exactly "--cli" → the command line with the arguments after it (a
    // failure goes to `fail` with its message; one that answered confirms a freshly installed build's
    // start); else the installer's relaunch → nothing; else the studio.
    // `arguments` include the program path; comparisons are exact and later arguments never pick a role.
    // Before all of them, a first argument "--help" or "--version" prints the roles or the version.
    static void main(const std::vector<std::string>& arguments, const BundleInfo3& bundle, LaunchRoles3& roles);

    // The roles, one a line, as "--help" prints them.
    static std::string help();
    // Nothing in the environment names a display to open and Qt was not pointed at a platform of its
    // own: a window would abort the process.
    static bool headless();
    // The line said when the display the environment names cannot be opened (a stale DISPLAY, a Wayland
    // socket that is gone, a platform Qt does not have): which display it was, and the command line.
    static std::string noDisplay(bool english);
    // The line said when nothing names a display at all.
    static std::string headlessRefusal(bool english);

    // Writes `message` and one line feed as UTF-8 to `fd`, retrying short writes; false when not all of it
    // was written. Never raises SIGPIPE.
    static bool writeFailure(int fd, std::string_view message);
};

}  // namespace quillmar::frame
