#include "frame/Launcher.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>

#include "core/Failure.h"
#include "core/FailureText.h"
#include "frame/VelunApp.h"
#include "platform/audio/Audio.h"
#include "quillmar/AppIds.h"
#include "updater/MacInstall3.h"

namespace quillmar::frame {

namespace {

CommandLine& dispatcher() {
    static CommandLine installed;
    return installed;
}

Companion& companionApp() {
    static Companion installed;
    return installed;
}

// A closed standard stream would let the next file the process opens take its number, and an error
// message would then land in that file. Such streams are pointed at /dev/null before anything opens.
void keepStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        const int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

class ProcessRoles final : public LaunchRoles3 {
public:
    ProcessRoles(int& argc, char** argv) : argc_(argc), argv_(argv) {}

    void companion() override {
        platform::setStreamAppId(appIds::companion);
        if (!companionApp()) {
            fail("The audio companion is not available in this build.");
            return;
        }
        const int status = companionApp()(argc_, argv_);
        if (status != 0) std::exit(status);
    }

    void commandLine(const std::vector<std::string>& arguments) override {
        // No GUI application: the command line never touches a display.
        QCoreApplication app(argc_, argv_);
        if (!dispatcher()) throw Failure("The command line is not available in this build.");
        dispatcher()(arguments);
    }

    bool installOnLaunch() override { return updater::MacInstall3::installOnLaunch(platform::defaults()); }

    void studio() override { VelunApp::run(argc_, argv_); }

    void fail(const std::string& message) override {
        Launcher::writeFailure(STDERR_FILENO, message);
        std::exit(1);
    }

private:
    int& argc_;
    char** argv_;
};

// The command line speaks English; an error without words of its own gets the generic English text.
std::string describe(std::exception_ptr error) { return describeFailure(error, true); }

}  // namespace

void setCommandLine(CommandLine installed) { dispatcher() = std::move(installed); }

void setCompanion(Companion installed) { companionApp() = std::move(installed); }

bool Launcher::writeFailure(int fd, std::string_view message) {
    std::string text(message);
    text += '\n';
    struct sigaction ignore {}, before{};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const bool swapped = sigaction(SIGPIPE, &ignore, &before) == 0;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (swapped) sigaction(SIGPIPE, &before, nullptr);
    return done == text.size();
}

void Launcher::main(const std::vector<std::string>& arguments, const BundleInfo3& bundle, LaunchRoles3& roles) {
    const std::optional<platform::DefaultsValue> audioOnly = bundle.value(audioOnlyKey);
    if (audioOnly && std::holds_alternative<bool>(*audioOnly) && std::get<bool>(*audioOnly)) {
        roles.companion();
        return;
    }
    if (arguments.size() >= 2 && arguments[1] == "--audio") {
        roles.companion();
        return;
    }
    if (arguments.size() >= 2 && arguments[1] == "--cli") {
        const std::vector<std::string> rest(arguments.begin() + 2, arguments.end());
        std::exception_ptr error;
        try {
            roles.commandLine(rest);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            roles.fail(describe(error));
            return;
        }
        // A command line that answered counts as a real start of a freshly installed build.
        updater::MacInstall3::confirmStart();
        return;
    }
    if (roles.installOnLaunch()) return;
    roles.studio();
}

void Launcher::main(int argc, char** argv, const BundleInfo3& bundle) {
    keepStandardStreams();
    std::vector<std::string> arguments;
    for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i] ? argv[i] : "");
    ProcessRoles roles(argc, argv);
    main(arguments, bundle, roles);
}

}  // namespace quillmar::frame
