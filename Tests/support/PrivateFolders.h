// The program's own folders for one test run, made before any test and removed with everything in them
// after the last: nothing the tests write, settings and profile files included, reaches the user's.
#pragma once

#include <errno.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>

namespace quillmar::test {

class PrivateFolders {
public:
    // `shared`: the runtime folder is kept as the run was given it, since it holds the test sound
    // server's socket; everything else is private all the same.
    enum class Runtime { own, shared };

    explicit PrivateFolders(Runtime runtime = Runtime::own) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/" + program_invocation_short_name +
                              "-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "HOME"})
            make(name);
        if (runtime == Runtime::own) make("XDG_RUNTIME_DIR");
    }
    ~PrivateFolders() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    PrivateFolders(const PrivateFolders&) = delete;
    PrivateFolders& operator=(const PrivateFolders&) = delete;

    const std::filesystem::path& root() const noexcept { return root_; }

private:
    void make(const char* name) {
        const std::filesystem::path folder = root_ / name;
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        setenv(name, folder.c_str(), 1);
    }

    std::filesystem::path root_;
};

}  // namespace quillmar::test
