#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "companion/AudioQuickMenuModel3.h"

namespace quillmar::companion {

// The stand-alone companion's login item: an autostart entry of its own, "<companion id>.desktop" in
// $XDG_CONFIG_HOME/autostart, written whole or removed. Other programs keep their entries in that folder,
// so nothing there but this one file is ever written or deleted.
class LoginItem3 {
public:
    explicit LoginItem3(std::filesystem::path executable, std::filesystem::path file = defaultFile());

    static std::filesystem::path defaultFile();
    const std::filesystem::path& file() const noexcept { return file_; }

    // Enabled while our file is there and not hidden; there is no approval step on Linux.
    quickMenu::Login3 status() const;
    // Writes or removes the entry; throws `SystemFailure` or `Failure` and changes nothing on failure.
    void set(bool enabled) const;

    // The entry's text.
    std::string entry() const;
    // The executable as one argument of an Exec line: quoted and escaped where the desktop-entry rules
    // ask; `Failure::invalid()` for a relative path or one holding a control character.
    static std::string execArgument(const std::filesystem::path& executable);

private:
    std::filesystem::path executable_;
    std::filesystem::path file_;
};

namespace quickMenu {

// The toggle's state: the status last read and the last failure's text.
struct LoginState3 {
    Login3 login = Login3::notRegistered;
    std::string warning;
};
// The toggle changed: only stand-alone; clears the warning, writes or removes the entry, keeps a failure's
// text, and reads the status again either way.
void loginChanged(bool wanted, bool standalone, const LoginItem3& item, LoginState3& state, bool english);
// The menu's label is shown: the status is read again (stand-alone only).
void loginShown(bool standalone, const LoginItem3& item, LoginState3& state);

// The studio "Open Studio" starts: the running executable, which starts the studio when given no
// argument, unless this build is companion-only (it would start the companion again).
std::optional<std::filesystem::path> studioExecutable(bool companionOnlyBuild, const std::filesystem::path& running);
// Starts it with no argument, through `spawn` (the real one: posix_spawn, no shell); gives 0 or the error
// number.
int startStudio(const std::filesystem::path& studio, const std::function<int(const std::filesystem::path&)>& spawn);
// The real seam: posix_spawn of the path alone with this process's environment, no shell; the child is
// waited for in the background, so none is left behind as a zombie. Gives 0 or the error number.
int spawnAlone(const std::filesystem::path& executable);
// This process's executable, from /proc/self/exe; empty when it cannot be read.
std::filesystem::path runningExecutable();

}  // namespace quickMenu

}  // namespace quillmar::companion
