#include "frame/Launcher.h"

#include <QCoreApplication>
#include <QLocale>
#include <QStringList>
#include <QtGlobal>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Lang.h"
#include "frame/Language.h"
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

// Qt ends the process with abort (and a core file) when its platform cannot open the display the
// environment names. Until the application has its platform, Qt's messages are held back: a fatal one
// becomes our one line and status 1; otherwise they are let through as soon as the platform is up.
namespace displayWatch {

struct Held {
    QtMsgType type;
    std::string category, file, function, text;
    int line;
};

std::mutex lock;
QtMessageHandler previous = nullptr;
bool up = false;
bool english = true;  // the session's language, for the one line said when the display cannot be opened
std::vector<Held> held;

void pass(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (previous) {
        previous(type, context, text);
    } else {
        const QByteArray line = text.toLocal8Bit() + '\n';
        std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    }
}

void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    {
        std::lock_guard guard(lock);
        if (!up) {
            if (type == QtFatalMsg) {
                Launcher::writeFailure(STDERR_FILENO, Launcher::noDisplay(english));
                std::_Exit(1);
            }
            held.push_back({type, context.category ? context.category : "", context.file ? context.file : "",
                            context.function ? context.function : "", text.toStdString(), context.line});
            return;
        }
    }
    pass(type, context, text);
}

// Called by the application's constructor once its platform is there.
void platformUp() {
    std::vector<Held> waiting;
    {
        std::lock_guard guard(lock);
        if (up) return;
        up = true;
        waiting.swap(held);
    }
    for (const Held& h : waiting) {
        const QMessageLogContext context(h.file.empty() ? nullptr : h.file.c_str(), h.line,
                                         h.function.empty() ? nullptr : h.function.c_str(),
                                         h.category.empty() ? nullptr : h.category.c_str());
        pass(h.type, context, QString::fromStdString(h.text));
    }
}

void install(bool inEnglish) {
    {
        std::lock_guard guard(lock);
        english = inEnglish;
        if (previous) return;
        previous = qInstallMessageHandler(handler);
    }
    qAddPreRoutine(platformUp);
}

}  // namespace displayWatch

class ProcessRoles final : public LaunchRoles3 {
public:
    ProcessRoles(int& argc, char** argv) : argc_(argc), argv_(argv) {}

    void companion() override {
        requireDisplay();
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
        Lang::setEnglish(sessionEnglish());
        if (!dispatcher()) throw Failure("The command line is not available in this build.");
        dispatcher()(arguments);
    }

    bool installOnLaunch() override { return updater::MacInstall3::installOnLaunch(platform::defaults()); }

    void studio() override {
        requireDisplay();
        VelunApp::run(argc_, argv_);
    }

    void fail(const std::string& message) override {
        Launcher::writeFailure(STDERR_FILENO, message);
        std::exit(1);
    }

    void print(const std::string& text) override {
        std::string line = text + "\n";
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    }

private:
    // Every command, and the refusal of a window that cannot open, speaks the language the windows would:
    // the stored choice, else the locale's. A settings file that cannot be read leaves the locale's choice.
    static bool sessionEnglish() {
        std::vector<std::string> languages;
        for (const QString& l : QLocale::system().uiLanguages()) languages.push_back(l.toStdString());
        bool english = initialEnglish(languages);
        try {
            english = initialEnglish(platform::defaults(), languages);
        } catch (const std::exception&) {
        }
        return english;
    }

    void requireDisplay() {
        const bool english = sessionEnglish();
        if (Launcher::headless()) fail(Launcher::headlessRefusal(english));
        displayWatch::install(english);
    }

    int& argc_;
    char** argv_;
};

// An error without words of its own gets the generic text in the command line's language; a text stored
// in Chinese (a project check's, a reader's) is shown as the window shows it.
std::string describe(std::exception_ptr error) {
    return displayStatus(describeFailure(error, Lang::english()), Lang::english());
}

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

std::string Launcher::help() {
    return "quillmar                the studio\n"
           "quillmar --audio        the audio companion\n"
           "quillmar --cli COMMAND  the command line, without a window (quillmar --cli help lists the commands)\n"
           "quillmar --help         these lines\n"
           "quillmar --version      the version";
}

bool Launcher::headless() {
    const auto unset = [](const char* name) {
        const char* value = std::getenv(name);
        return !value || !*value;
    };
    const std::string_view platform = unset("QT_QPA_PLATFORM") ? "" : std::getenv("QT_QPA_PLATFORM");
    const bool needsDisplay = platform.empty() || platform.starts_with("xcb") || platform.starts_with("wayland");
    return unset("DISPLAY") && unset("WAYLAND_DISPLAY") && needsDisplay;
}

std::string Launcher::headlessRefusal(bool english) {
    return english ? "quillmar needs a graphical session (neither DISPLAY nor WAYLAND_DISPLAY is set); "
                     "use quillmar --cli for work without one."
                   : "quillmar 需要图形会话（DISPLAY 与 WAYLAND_DISPLAY 均未设置）；不需要窗口的工作请用 quillmar --cli。";
}

std::string Launcher::noDisplay(bool english) {
    // The environment's own text, shown as it is only when it is plain and short.
    const auto shown = [](const char* name) -> std::string {
        const char* value = std::getenv(name);
        if (!value || !*value) return {};
        std::string out = std::string(name) + "=";
        std::size_t n = 0;
        for (const char* c = value; *c && n < 120; ++c, ++n) out += (*c >= 0x20 && *c < 0x7f) ? *c : '?';
        return out;
    };
    std::string where;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const std::string part = shown(name);
        if (part.empty()) continue;
        where += where.empty() ? (english ? " at " : "") : (english ? " or " : " 或 ");
        where += part;
    }
    const std::string platform = shown("QT_QPA_PLATFORM");
    if (english) {
        if (!platform.empty()) where += " with " + platform;
        return "quillmar could not open a graphical session" + where + "; use quillmar --cli for work without one.";
    }
    if (!platform.empty()) where += (where.empty() ? "" : "，") + platform;
    return "quillmar 无法打开图形会话" + (where.empty() ? "" : "（" + where + "）") +
           "；不需要窗口的工作请用 quillmar --cli。";
}

void Launcher::main(const std::vector<std::string>& arguments, const BundleInfo3& bundle, LaunchRoles3& roles) {
    if (arguments.size() >= 2 && arguments[1] == "--help") return roles.print(help());
    if (arguments.size() >= 2 && arguments[1] == "--version") {
        const std::optional<platform::DefaultsValue> version = bundle.value(updater::bundleKeys::shortVersion);
        const bool text = version && std::holds_alternative<std::string>(*version);
        return roles.print("quillmar " + (text ? std::get<std::string>(*version) : std::string("(unknown version)")));
    }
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
