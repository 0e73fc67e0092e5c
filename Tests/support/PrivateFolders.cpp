// The program's own folders for this run, made before any test and removed after the last: nothing the
// tests write, settings and profile files included, reaches the user's. Linked into a test program whose
// tests all need them.
#include <errno.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

struct PrivateFolders {
    std::filesystem::path root;

    PrivateFolders() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base == '/' ? base : "/tmp") + "/" +
                              program_invocation_short_name + "-XXXXXX";
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "HOME"}) {
            const std::filesystem::path folder = root / name;
            std::filesystem::create_directories(folder);
            std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
            setenv(name, folder.c_str(), 1);
        }
    }
    ~PrivateFolders() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

const PrivateFolders folders;

}  // namespace
