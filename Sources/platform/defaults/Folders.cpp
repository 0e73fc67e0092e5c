/*
 * Works out where the program's per-user folders lie and manages temporary folders that delete
 * themselves. An absolute path from the environment wins; otherwise a fixed place under the home
 * or temporary folder is used, and the program's own name is checked before it is appended. Most
 * of this only computes paths: the runtime fallback and `TemporaryFolder` are what touch the disk.
 * Names and folders that are refused end in a thrown `Failure`.
 */
#include "platform/defaults/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <system_error>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Failure.h"
#include "core/Files3.h"

namespace quillmar::platform {

namespace {

std::optional<std::filesystem::path> absoluteEnv(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v || v[0] != '/') return std::nullopt;
    return std::filesystem::path(v);
}

// An absolute name must be refused because `/` would drop the base: "/home/u/.config" / "/etc" is
// "/etc". "Quillmar/../x" is refused for its ".." part, while "Quillmar/Vault" passes.
std::filesystem::path join(const std::filesystem::path& base, std::string_view name) {
    std::filesystem::path rel(name);
    bool ok = !name.empty() && rel.is_relative();
    for (const auto& part : rel) {
        if (part == "." || part == "..") ok = false;
    }
    if (!ok) throw Failure("文件夹名称无效：“" + std::string(name) + "”");
    return base / rel;
}

// The home folder is looked up only when the variable is of no use, so a missing home does no harm
// while the variable is set.
std::filesystem::path under(const char* variable, std::string_view fallback, std::string_view name) {
    if (auto base = absoluteEnv(variable)) return join(*base, name);
    return join(Folders::home() / fallback, name);
}

}  // namespace

std::filesystem::path Folders::home() {
    if (auto h = absoluteEnv("HOME")) return *h;
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 for no fixed limit; the buffer then starts at 16384 bytes and doubles
    // on ERANGE until it reaches 1 MiB.
    std::vector<char> buffer(hint > 0 ? static_cast<std::size_t>(hint) : 16384);
    struct passwd pw;
    struct passwd* found = nullptr;
    int r;
    while ((r = ::getpwuid_r(::getuid(), &pw, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20)) {
        buffer.resize(buffer.size() * 2);
    }
    // A user without an entry gives r == 0 with `found` null, so both are tested. `pw_dir` points
    // into `buffer`, so the path is copied out before returning.
    if (r != 0 || !found || !pw.pw_dir || pw.pw_dir[0] != '/') {
        throw Failure("找不到用户的主文件夹（HOME 未设置）");
    }
    return std::filesystem::path(pw.pw_dir);
}

std::filesystem::path Folders::config(std::string_view name) { return under("XDG_CONFIG_HOME", ".config", name); }

std::filesystem::path Folders::data(std::string_view name) { return under("XDG_DATA_HOME", ".local/share", name); }

std::filesystem::path Folders::cache(std::string_view name) { return under("XDG_CACHE_HOME", ".cache", name); }

std::filesystem::path Folders::temporaryRoot() {
    if (auto t = absoluteEnv("TMPDIR")) return *t;
    return "/tmp";
}

std::filesystem::path Folders::runtime(std::string_view name) {
    if (auto base = absoluteEnv("XDG_RUNTIME_DIR")) return join(*base, name);
    // A shared temporary folder: another user may have made this name first, so check what is there.
    uid_t uid = ::getuid();
    auto base = temporaryRoot() / ("quillmar-runtime-" + std::to_string(uid));
    // EEXIST is the usual case after the first run; the checks below decide whether the existing
    // folder will do.
    if (::mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
        throw SystemFailure::of("无法创建运行文件夹", base, errno);
    }
    struct stat st;
    // lstat does not follow a link, so a symbolic link fails the folder test even when it leads to
    // a folder of this user's.
    if (::lstat(base.c_str(), &st) != 0) throw SystemFailure::of("无法创建运行文件夹", base, errno);
    // 077 covers the group and other bits: mode 0700 passes, 0750 leaves 050 and is refused.
    if (!S_ISDIR(st.st_mode) || st.st_uid != uid || (st.st_mode & 077) != 0) {
        throw Failure("运行文件夹不安全：“" + base.string() + "”");
    }
    return join(base, name);
}

TemporaryFolder::TemporaryFolder(std::string_view prefix) {
    if (prefix.find('/') != std::string_view::npos) throw Failure("临时文件夹前缀无效：“" + std::string(prefix) + "”");
    std::string pattern = (Folders::temporaryRoot() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the X's in `pattern` itself, so the string must be writable and holds the
    // real name afterwards.
    if (!::mkdtemp(pattern.data())) throw SystemFailure::of("无法创建临时文件夹", pattern, errno);
    path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() { clear(); }

// A moved-from path has no promised content; clearing it keeps the other object's destructor from
// removing the folder now owned here.
TemporaryFolder::TemporaryFolder(TemporaryFolder&& other) noexcept : path_(std::move(other.path_)) {
    other.path_.clear();
}

// The folder held so far is removed first. Without the self check, assigning an object to itself
// would delete its own folder.
TemporaryFolder& TemporaryFolder::operator=(TemporaryFolder&& other) noexcept {
    if (this != &other) {
        clear();
        path_ = std::move(other.path_);
        other.path_.clear();
    }
    return *this;
}

// An empty path means nothing is owned. Errors are dropped because destruction must not throw, and
// the path is emptied even then, so removal is tried once.
void TemporaryFolder::clear() noexcept {
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

}  // namespace quillmar::platform
