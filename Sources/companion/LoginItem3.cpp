/*
 * Keeps a desktop autostart entry in step with a toggle and starts another process on request. The
 * file on disk is the record of the setting: set() writes or removes it and status() reads it
 * back, so the toggle's state is taken from the file after a change and not assumed from what was
 * asked. Failures travel as exceptions up to loginChanged(), which turns them into warning text.
 * The launch functions give error numbers instead and share no state with the entry.
 */
#include "companion/LoginItem3.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>
#include <system_error>
#include <thread>

#include "core/AtomicFile.h"
#include "core/Failure.h"
#include "core/FailureText.h"
#include "core/Files3.h"
#include "core/Lang.h"
#include "platform/defaults/Folders.h"
#include "quillmar/AppIds.h"

extern char** environ;

namespace quillmar::companion {

namespace fs = std::filesystem;

namespace {

// An autostart entry is a few lines; anything larger is not ours.
constexpr std::uintmax_t maxEntryBytes = 64 * 1024;

// Looks for Hidden=true in the [Desktop Entry] group alone; the same key under another group
// header is ignored. The first true decides, and a file that cannot be opened yields no lines and
// so counts as not hidden.
bool hidden(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string line;
    bool inMain = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.starts_with('[')) {
            inMain = line == "[Desktop Entry]";
            continue;
        }
        if (!inMain) continue;
        const auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (key != "Hidden") continue;
        std::string value = line.substr(eq + 1);
        while (!value.empty() && value.front() == ' ') value.erase(value.begin());
        if (value == "true") return true;
    }
    return false;
}

}  // namespace

LoginItem3::LoginItem3(fs::path executable, fs::path file) : executable_(std::move(executable)), file_(std::move(file)) {}

fs::path LoginItem3::defaultFile() {
    return platform::Folders::config("autostart") / (std::string(appIds::companion) + ".desktop");
}

quickMenu::Login3 LoginItem3::status() const {
    std::error_code error;
    // Follows a symlink, so a link to a regular file can count as enabled, while a dangling one is
    // not registered.
    const fs::file_status s = fs::status(file_, error);
    if (error || !fs::is_regular_file(s)) return quickMenu::Login3::notRegistered;
    const auto size = fs::file_size(file_, error);
    if (error || size > maxEntryBytes) return quickMenu::Login3::notRegistered;
    return hidden(file_) ? quickMenu::Login3::notRegistered : quickMenu::Login3::enabled;
}

// The two escaping passes must run in this order. For /opt/a$b the first gives "/opt/a\$b" with
// its quotes, and the second doubles the backslash, giving "/opt/a\\$b"; /opt/50% needs no quotes
// and becomes /opt/50%%.
std::string LoginItem3::execArgument(const fs::path& executable) {
    const std::string path = executable.string();
    if (!executable.is_absolute()) throw Failure::invalid();
    // Unsigned, so UTF-8 bytes from 0x80 up are not taken for negative values below 0x20.
    for (unsigned char c : path)
        if (c < 0x20 || c == 0x7f) throw Failure::invalid();
    static constexpr std::string_view reserved = " \t\"'\\><~|&;$*?#()`";
    const bool quote = path.find_first_of(reserved) != std::string::npos;
    // First the Exec line's own rules: inside quotes ", `, $ and \ take a backslash, and a percent sign
    // is doubled so it is no field code.
    std::string argument;
    for (char c : path) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) argument += '\\';
        argument += c;
        if (c == '%') argument += '%';
    }
    if (quote) argument = '"' + argument + '"';
    // Then the key file's: every backslash of the value is written twice.
    std::string out;
    for (char c : argument) {
        out += c;
        if (c == '\\') out += '\\';
    }
    return out;
}

std::string LoginItem3::entry() const {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Velun Audio\n"
           "Exec=" +
           execArgument(executable_) +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

void LoginItem3::set(bool enabled) const {
    if (enabled) {
        // Built before the disk is touched, so a path that execArgument() refuses leaves folder
        // and entry as they were.
        const std::string text = entry();
        std::error_code error;
        fs::create_directories(file_.parent_path(), error);
        if (error) throw SystemFailure::of(tr2("无法创建文件夹", "Cannot create the folder"), file_.parent_path(), error.value());
        AtomicFile::write(file_, text);
        return;
    }
    std::error_code error;
    // Looks at the entry itself and not at a link's target, so a dangling link is still found and
    // removed. An entry already absent needs no work.
    const fs::file_status s = fs::symlink_status(file_, error);
    if (error || !fs::exists(s)) return;
    // Only the entry itself goes: a folder in its place is left alone, and reported.
    if (fs::is_directory(s)) throw SystemFailure::of(tr2("无法删除", "Cannot remove"), file_, EISDIR);
    // A false result without an error means the entry vanished in between, which is the outcome
    // wanted.
    if (!fs::remove(file_, error) && error) throw SystemFailure::of(tr2("无法删除", "Cannot remove"), file_, error.value());
}

namespace quickMenu {

void loginChanged(bool wanted, bool standalone, const LoginItem3& item, LoginState3& state, bool english) {
    if (!standalone) return;
    state.warning.clear();
    try {
        item.set(wanted);
    } catch (...) {
        state.warning = describeFailure(std::current_exception(), english);
    }
    state.login = item.status();
}

void loginShown(bool standalone, const LoginItem3& item, LoginState3& state) {
    if (standalone) state.login = item.status();
}

std::optional<fs::path> studioExecutable(bool companionOnlyBuild, const fs::path& running) {
    if (companionOnlyBuild || running.empty() || !running.is_absolute()) return std::nullopt;
    return running;
}

int startStudio(const fs::path& studio, const std::function<int(const fs::path&)>& spawn) {
    return spawn ? spawn(studio) : ENOSYS;
}

int spawnAlone(const fs::path& executable) {
    const std::string path = executable.string();
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawn returns the error number itself and does not report through errno.
    if (const int error = posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ)) return error;
    // The pid is copied because this function returns without waiting for the child; the loop
    // retries when a signal interrupts the wait.
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return 0;
}

fs::path runningExecutable() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

}  // namespace quickMenu

}  // namespace quillmar::companion
