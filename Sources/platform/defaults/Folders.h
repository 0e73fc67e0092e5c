#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quillmar::platform {

// The per-user folders of the freedesktop base-directory rules. Each takes the name of the program's
// own folder inside (for example "Quillmar" or "Quillmar/Vault"), which must be relative and free of
// "." and ".." parts. Environment values that are empty or relative are ignored, as the rules say.
// Nothing is created except the runtime fallback below.
class Folders {
public:
    // $HOME, or the password database's home when HOME is unset, empty or relative.
    static std::filesystem::path home();

    // $XDG_CONFIG_HOME/<name>, else ~/.config/<name>.
    static std::filesystem::path config(std::string_view name);
    // $XDG_DATA_HOME/<name>, else ~/.local/share/<name>.
    static std::filesystem::path data(std::string_view name);
    // $XDG_CACHE_HOME/<name>, else ~/.cache/<name>.
    static std::filesystem::path cache(std::string_view name);
    // $XDG_RUNTIME_DIR/<name>. Without one, a folder "quillmar-runtime-<uid>" in the temporary folder,
    // created with mode 0700 and refused (`Failure`) unless it is a real folder that only this user can
    // enter.
    static std::filesystem::path runtime(std::string_view name);

    // $TMPDIR when absolute, else /tmp.
    static std::filesystem::path temporaryRoot();
};

// A new private (0700) folder in the temporary folder, removed with everything in it when its owner
// lets it go.
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::string_view prefix = "quillmar");
    ~TemporaryFolder();
    TemporaryFolder(TemporaryFolder&& other) noexcept;
    TemporaryFolder& operator=(TemporaryFolder&& other) noexcept;
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const noexcept { return path_; }

private:
    void clear() noexcept;
    std::filesystem::path path_;
};

}  // namespace quillmar::platform
