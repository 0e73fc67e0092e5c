#include "updater/MacInstall3.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <elf.h>
#include <fcntl.h>
#include <stdio.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "core/AtomicFile.h"
#include "core/Files3.h"
#include "core/Json.h"
#include "core/Uuid.h"
#include "platform/defaults/Folders.h"
#include "updater/UpdaterSettings3.h"

namespace quillmar::updater {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(UpdateIssue3 issue) { throw UpdateFailure3(issue); }

// The entries an install folder holds at its top and in bin/.
const std::set<std::string>& topEntries() {
    static const std::set<std::string> entries{"bin", "share", "bundle.json"};
    return entries;
}

std::set<std::string> listing(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) names.insert(entry.path().filename().string());
    if (error) fail(UpdateIssue3::signature);
    return names;
}

bool isFolder(const fs::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The bundle keys of a bundle.json: texts and Booleans.
FixedBundle3 bundleFile(const fs::path& path) {
    try {
        const Bytes bytes = Files3::read(path, 65'536);
        json::Limits limits;
        limits.uniqueKeys = true;
        const json::Value root =
            json::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), limits);
        if (root.kind() != json::Value::Kind::object) fail(UpdateIssue3::signature);
        FixedBundle3::Keys keys;
        for (const auto& [key, value] : root.members()) {
            if (value.kind() == json::Value::Kind::string) keys.emplace(key, std::string(value.string()));
            if (value.kind() == json::Value::Kind::boolean) keys.emplace(key, value.boolean());
        }
        return FixedBundle3(std::move(keys));
    } catch (const UpdateFailure3&) {
        throw;
    } catch (const std::exception&) {
        fail(UpdateIssue3::signature);
    }
}

std::optional<std::string> text(const BundleInfo3& bundle, std::string_view key) {
    const auto value = bundle.value(key);
    if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return std::get<std::string>(*value);
}

// The ELF class and machine of an executable file, read without following a link.
std::optional<std::pair<unsigned char, std::uint16_t>> elfMachine(const fs::path& path, bool follow) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) return std::nullopt;
    unsigned char header[EI_NIDENT + 4] = {};
    const ssize_t n = ::read(fd, header, sizeof header);
    ::close(fd);
    if (n != static_cast<ssize_t>(sizeof header) || std::memcmp(header, ELFMAG, SELFMAG) != 0) return std::nullopt;
    const bool little = header[EI_DATA] == ELFDATA2LSB;
    const std::uint16_t machine = little ? static_cast<std::uint16_t>(header[18] | (header[19] << 8))
                                         : static_cast<std::uint16_t>((header[18] << 8) | header[19]);
    return std::make_pair(header[EI_CLASS], machine);
}

// The other processes of this user whose executables lie inside the folder (a second studio or its
// companion).
std::vector<pid_t> instancesIn(const fs::path& folder) {
    const std::string prefix = folder.string() + "/";
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    const pid_t self = ::getpid();
    while (dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (!end || *end || pid <= 0 || pid == self) continue;
        const std::string base = std::string("/proc/") + entry->d_name;
        struct stat info {};
        if (::stat(base.c_str(), &info) != 0 || info.st_uid != ::getuid()) continue;
        char target[4096];
        const ssize_t n = ::readlink((base + "/exe").c_str(), target, sizeof target - 1);
        if (n <= 0) continue;
        if (std::string_view(target, static_cast<std::size_t>(n)).substr(0, prefix.size()) == prefix)
            found.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return found;
}

bool otherInstance(const fs::path& folder) { return !instancesIn(folder).empty(); }

// Copies without following a link at the source; a link or a vanished file is an integrity problem.
void copyArchive(const fs::path& from, const fs::path& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) fail(errno == ELOOP || errno == ENOENT ? UpdateIssue3::integrity : UpdateIssue3::file);
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        fail(UpdateIssue3::file);
    }
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (!ok) fail(UpdateIssue3::file);
}

void exchange(const fs::path& a, const fs::path& b) {
    if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) fail(UpdateIssue3::install);
}

// The parts of a relative archive name; none when it holds "", "." or "..", or is absolute.
std::optional<std::vector<std::string>> parts(std::string_view name) {
    if (name.empty() || name[0] == '/') return std::nullopt;
    while (!name.empty() && name.back() == '/') name.remove_suffix(1);
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return std::nullopt;
        out.emplace_back(part);
        start = end + 1;
    }
    return out;
}

// Whether a link at `inside` (parts below "<base>/Velun", the link itself last) pointing at `target` stays
// inside "<base>/Velun", resolved lexically from the link's folder.
bool linkStaysInside(const std::vector<std::string>& inside, std::string_view target) {
    if (target.empty() || target[0] == '/') return false;
    long depth = static_cast<long>(inside.size()) - 1;
    std::size_t start = 0;
    while (start <= target.size()) {
        const std::size_t end = std::min(target.find('/', start), target.size());
        const std::string_view part = target.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) return false;
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

class WorkingFolder {
public:
    explicit WorkingFolder(const fs::path& folder) {
        saved_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (saved_ < 0 || ::chdir(folder.c_str()) != 0) fail(UpdateIssue3::install);
    }
    ~WorkingFolder() {
        if (saved_ >= 0) {
            (void)::fchdir(saved_);
            ::close(saved_);
        }
    }

private:
    int saved_ = -1;
};

struct Reader {
    archive* a = archive_read_new();
    ~Reader() { archive_read_free(a); }
};
struct Writer {
    archive* a = archive_write_disk_new();
    ~Writer() { archive_write_free(a); }
};

void removeQuietly(const fs::path& path) {
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

std::uint64_t little(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

bool readAt(int fd, std::vector<unsigned char>& out, std::uint64_t offset, std::size_t size) {
    out.resize(size);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, out.data() + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// libarchive's ZIP reader turns an entry recorded as a FIFO into an empty regular file, so the
// type an entry's header reports cannot be trusted alone: the central directory's Unix mode of
// every entry must name a regular file, a folder or a symbolic link (or no type at all).
bool plainEntriesOnly(const fs::path& archivePath) {
    const int fd = ::open(archivePath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const std::uint64_t size = static_cast<std::uint64_t>(info.st_size);
    constexpr std::uint64_t endRecord = 22, longestComment = 65'535;
    if (size < endRecord) return false;
    const std::uint64_t tailStart = size > endRecord + longestComment ? size - endRecord - longestComment : 0;
    std::vector<unsigned char> tail;
    if (!readAt(fd, tail, tailStart, static_cast<std::size_t>(size - tailStart))) return false;
    std::size_t end = tail.size() - endRecord + 1;
    bool found = false;
    while (end-- > 0)
        if (little(&tail[end], 4) == 0x06054b50) {
            found = true;
            break;
        }
    if (!found) return false;
    std::uint64_t count = little(&tail[end + 10], 2);
    std::uint64_t directorySize = little(&tail[end + 12], 4);
    std::uint64_t directoryOffset = little(&tail[end + 16], 4);
    if (count == 0xffff || directorySize == 0xffffffff || directoryOffset == 0xffffffff) {
        const std::uint64_t locator = tailStart + end;
        std::vector<unsigned char> bytes;
        if (locator < 20 || !readAt(fd, bytes, locator - 20, 20) || little(bytes.data(), 4) != 0x07064b50) return false;
        const std::uint64_t record = little(&bytes[8], 8);
        if (record > size || size - record < 56 || !readAt(fd, bytes, record, 56) ||
            little(bytes.data(), 4) != 0x06064b50)
            return false;
        count = little(&bytes[32], 8);
        directorySize = little(&bytes[40], 8);
        directoryOffset = little(&bytes[48], 8);
    }
    if (directoryOffset > size || directorySize > size - directoryOffset) return false;
    std::vector<unsigned char> directory;
    if (!readAt(fd, directory, directoryOffset, static_cast<std::size_t>(directorySize))) return false;
    std::size_t at = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
        constexpr std::size_t header = 46;
        if (directory.size() - at < header || little(&directory[at], 4) != 0x02014b50) return false;
        const unsigned system = directory[at + 5];
        const std::uint64_t attributes = little(&directory[at + 38], 4);
        const std::size_t length = header + little(&directory[at + 28], 2) + little(&directory[at + 30], 2) +
                                   little(&directory[at + 32], 2);
        if (directory.size() - at < length) return false;
        if (system == 3) {
            const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR && type != S_IFLNK) return false;
        }
        at += length;
    }
    return true;
}

}  // namespace

std::array<unsigned char, 32> MacInstall3::host() {
    const auto key = releaseKey(updaterSettings()->releaseKey);
    if (!key) fail(UpdateIssue3::signature);
    return *key;
}

fs::path MacInstall3::installFolder() {
    const auto settings = updaterSettings();
    const fs::path executable = settings->executable;
    if (executable.filename() != executableName || executable.parent_path().filename() != "bin")
        fail(UpdateIssue3::signature);
    const fs::path folder = executable.parent_path().parent_path();
    if (folder.empty() || folder == folder.root_path() || !isFolder(folder) || !isFolder(folder / "bin"))
        fail(UpdateIssue3::signature);
    const FixedBundle3 bundle = bundleFile(folder / "bundle.json");
    if (text(bundle, bundleKeys::identifier) != settings->studioId) fail(UpdateIssue3::signature);
    const auto top = listing(folder);
    for (const auto& name : top)
        if (!topEntries().count(name)) fail(UpdateIssue3::signature);
    if (!top.count("bin") || !top.count("bundle.json")) fail(UpdateIssue3::signature);
    if (listing(folder / "bin") != std::set<std::string>{executableName}) fail(UpdateIssue3::signature);
    return folder;
}

bool MacInstall3::canSchedule(const MacRelease3& release, const MacRelease3::Asset& asset) {
    try {
        if (!release.isSigned || !release.notarized || !MacVersion3::packaged()) return false;
        installFolder();
        host();
        return asset.signedBy(updaterSettings()->releaseKey);
    } catch (const std::exception&) {
        return false;
    }
}

std::uint64_t MacInstall3::unpackLimit(std::int64_t archiveBytes) {
    // A build's files pack a few times smaller at best; far more than that is an archive bomb.
    constexpr std::uint64_t margin = 64ull << 20;
    return static_cast<std::uint64_t>(std::max<std::int64_t>(archiveBytes, 0)) * 8 + margin;
}

fs::path MacInstall3::unpack(const fs::path& archivePath, const fs::path& directory, const std::string& name,
                             std::uint64_t limit) {
    std::uint64_t written = 0;
    const fs::path base = directory / name;
    if (!plainEntriesOnly(archivePath)) fail(UpdateIssue3::install);
    {
        Reader reader;
        Writer writer;
        archive_read_support_format_zip(reader.a);
        archive_write_disk_set_options(writer.a, ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS |
                                                     ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_NO_OVERWRITE);
        if (archive_read_open_filename(reader.a, archivePath.c_str(), 65'536) != ARCHIVE_OK) fail(UpdateIssue3::install);
        const WorkingFolder here(directory);
        archive_entry* entry = nullptr;
        for (;;) {
            const int next = archive_read_next_header(reader.a, &entry);
            if (next == ARCHIVE_EOF) break;
            if (next != ARCHIVE_OK) fail(UpdateIssue3::install);
            const char* pathname = archive_entry_pathname(entry);
            const auto named = parts(pathname ? pathname : "");
            if (!named || (*named)[0] != name) fail(UpdateIssue3::install);
            const mode_t type = archive_entry_filetype(entry);
            if (archive_entry_hardlink(entry)) fail(UpdateIssue3::install);
            if (type != AE_IFREG && type != AE_IFDIR && type != AE_IFLNK) fail(UpdateIssue3::install);
            if (named->size() == 1) {
                if (type != AE_IFDIR) fail(UpdateIssue3::install);
                continue;
            }
            if ((*named)[1] != "Velun") fail(UpdateIssue3::install);
            if (named->size() == 2 && type != AE_IFDIR) fail(UpdateIssue3::signature);
            if (type == AE_IFLNK) {
                const char* target = archive_entry_symlink(entry);
                const std::vector<std::string> inside(named->begin() + 2, named->end());
                if (!target || !linkStaysInside(inside, target)) fail(UpdateIssue3::install);
            }
            archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);
            archive_entry_acl_clear(entry);
            archive_entry_xattr_clear(entry);
            archive_entry_set_fflags(entry, 0, 0);
            const bool declared = archive_entry_size_is_set(entry) && archive_entry_size(entry) >= 0;
            const std::uint64_t own = declared ? static_cast<std::uint64_t>(archive_entry_size(entry)) : limit;
            if (type == AE_IFREG && declared && own > limit - written) fail(UpdateIssue3::install);
            if (archive_write_header(writer.a, entry) != ARCHIVE_OK) fail(UpdateIssue3::install);
            if (type == AE_IFREG) {
                const void* block = nullptr;
                std::size_t size = 0;
                la_int64_t offset = 0;
                std::uint64_t member = 0;
                for (;;) {
                    const int r = archive_read_data_block(reader.a, &block, &size, &offset);
                    if (r == ARCHIVE_EOF) break;
                    if (r != ARCHIVE_OK) fail(UpdateIssue3::install);
                    // Counted before anything is written: a member may not give more than it declares,
                    // nor all of them more than the bound.
                    if (size > own - member || size > limit - written) fail(UpdateIssue3::install);
                    member += size;
                    written += size;
                    if (archive_write_data_block(writer.a, block, size, offset) != ARCHIVE_OK) fail(UpdateIssue3::install);
                }
            }
            if (archive_write_finish_entry(writer.a) != ARCHIVE_OK) fail(UpdateIssue3::install);
        }
        if (archive_write_close(writer.a) != ARCHIVE_OK) fail(UpdateIssue3::install);
    }
    const fs::path velun = base / "Velun";
    if (!isFolder(base) || !isFolder(velun)) fail(UpdateIssue3::signature);
    return velun;
}

void MacInstall3::validate(const fs::path& folder, const MacRelease3& release) {
    const auto settings = updaterSettings();
    const FixedBundle3 bundle = bundleFile(folder / "bundle.json");
    if (text(bundle, bundleKeys::identifier) != settings->studioId) fail(UpdateIssue3::signature);
    const auto audioOnly = bundle.value(bundleKeys::audioOnly);
    if (audioOnly && std::holds_alternative<bool>(*audioOnly) && std::get<bool>(*audioOnly)) fail(UpdateIssue3::signature);
    const auto stamp = MacVersion3::stamped(&bundle);
    if (!stamp || "v" + stamp->text() != release.version) fail(UpdateIssue3::signature);
    if (text(bundle, bundleKeys::executable) != executableName) fail(UpdateIssue3::signature);
    const fs::path executable = folder / "bin" / executableName;
    struct stat info {};
    if (::lstat(executable.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || !(info.st_mode & S_IXUSR))
        fail(UpdateIssue3::signature);
    const auto ours = elfMachine("/proc/self/exe", true);
    const auto theirs = elfMachine(executable, false);
    if (!ours || !theirs || theirs->first != ELFCLASS64 || theirs->second != ours->second) fail(UpdateIssue3::signature);
}

fs::path MacInstall3::stateFolder() { return platform::Folders::data(updaterSettings()->studioId) / "Updates"; }

namespace {

// The files of an installation in progress, in the updater's state folder: the record of what was
// swapped, the lock its launcher holds while it waits, and the mark the new build writes once started.
fs::path pendingFile() { return MacInstall3::stateFolder() / "install.json"; }
fs::path lockFile() { return MacInstall3::stateFolder() / "install.lock"; }
fs::path markFile() { return MacInstall3::stateFolder() / "started"; }

struct Pending {
    std::string version;  // the release tag of the new build
    fs::path folder;      // the install folder
    fs::path previous;    // where the old build waits inside the work folder
    fs::path work;
    pid_t child = 0;
};

void writePending(const Pending& p) {
    json::Value root = json::Value::object();
    root.set("version", p.version);
    root.set("folder", p.folder.string());
    root.set("previous", p.previous.string());
    root.set("work", p.work.string());
    root.set("child", static_cast<std::int64_t>(p.child));
    makePrivateFolders(MacInstall3::stateFolder());
    AtomicFile::write(pendingFile(), json::write(root), 0600);
}

std::optional<Pending> readPending() {
    if (!Files3::exists(pendingFile())) return std::nullopt;
    try {
        const Bytes bytes = Files3::read(pendingFile(), 65'536);
        json::Limits limits;
        limits.uniqueKeys = true;
        const json::Value root =
            json::parse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), limits);
        const json::In in(root);
        Pending p;
        p.version = in["version"].text();
        p.folder = in["folder"].text();
        p.previous = in["previous"].text();
        p.work = in["work"].text();
        p.child = static_cast<pid_t>(in["child"].integer());
        if (!p.folder.is_absolute() || !p.previous.is_absolute() || !p.work.is_absolute() ||
            p.previous.string().rfind(p.work.string() + "/", 0) != 0 ||
            p.work.parent_path() != p.folder.parent_path() ||
            p.work.filename().string().rfind(".Velun-Update-", 0) != 0)
            throw Failure::invalid();
        return p;
    } catch (const std::exception&) {
        // A record that cannot be read cannot be acted on: it stays as it is, and nothing it may name is
        // touched, until the next installation writes its own.
        return std::nullopt;
    }
}

bool marked(const std::string& version) {
    try {
        const Bytes bytes = Files3::read(markFile(), 256);
        return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()) == version;
    } catch (const std::exception&) {
        return false;
    }
}

void clearPending() {
    std::error_code ignored;
    fs::remove(pendingFile(), ignored);
    // Whatever is at the mark's place goes, a folder left there by an earlier run included: the new build
    // could never write its mark over it.
    fs::remove_all(markFile(), ignored);
}

// The lock of the launcher that installs, held for as long as it waits for the new build; -1 when another
// process holds it or it cannot be taken, with the reason in `why` (empty when another process holds it).
int takeLock(bool wait, std::string* why = nullptr) {
    const auto refuse = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return -1;
    };
    try {
        makePrivateFolders(MacInstall3::stateFolder());
    } catch (const std::exception& e) {
        return refuse("The updater's folder could not be made: " + std::string(e.what()));
    }
    const int fd = ::open(lockFile().c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        const int error = errno;
        if (isFolder(lockFile()))
            return refuse("A folder is where the install lock file " + lockFile().string() +
                          " should be, so the update was not installed. Remove that folder and schedule it again.");
        return refuse("The install lock " + lockFile().string() + " could not be opened: " + std::strerror(error) + ".");
    }
    while (::flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB)) != 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return refuse({});
    }
    return fd;
}

struct Lock {
    int fd;
    ~Lock() {
        if (fd >= 0) ::close(fd);
    }
};

// Whether the install folder holds the build of that release tag now.
bool holds(const fs::path& folder, const std::string& version) {
    try {
        const FixedBundle3 bundle = bundleFile(folder / "bundle.json");
        const auto stamp = MacVersion3::stamped(&bundle);
        return stamp && "v" + stamp->text() == version;
    } catch (const std::exception&) {
        return false;
    }
}

// Ends the new build that never confirmed, wherever it runs from now (its launcher may have died before
// it could note the process id).
void endUnconfirmed(const std::vector<fs::path>& folders) {
    for (const fs::path& f : folders)
        for (pid_t pid : instancesIn(f)) ::kill(pid, SIGKILL);
}

void recordFailure(platform::Defaults& defaults, const std::string& reason) {
    defaults.set(MacInstall3::lastFailureKey, true);
    if (reason.empty()) defaults.remove(MacInstall3::lastFailureReasonKey);
    else defaults.set(MacInstall3::lastFailureReasonKey, reason);
}

// Puts the old build back into the install folder if the new one is there. False when the old build is
// still in the work folder afterwards (the work folder must then be kept).
bool swapBack(const Pending& p) {
    if (!holds(p.folder, p.version)) return true;
    return ::renameat2(AT_FDCWD, p.folder.c_str(), AT_FDCWD, p.previous.c_str(), RENAME_EXCHANGE) == 0;
}

// What the wait for the new build's mark ended with: empty when it confirmed, else the reason.
std::string awaitStart(const Pending& p, pid_t child) {
    const auto deadline = std::chrono::steady_clock::now() + updaterSettings()->startWait;
    for (;;) {
        if (marked(p.version)) return {};
        int status = 0;
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child || (ended < 0 && errno == ECHILD)) {
            if (marked(p.version)) return {};
            if (ended == child && WIFEXITED(status))
                return "The new build exited with status " + std::to_string(WEXITSTATUS(status)) +
                       " before it had started.";
            if (ended == child && WIFSIGNALED(status))
                return "The new build was ended by signal " + std::to_string(WTERMSIG(status)) +
                       " before it had started.";
            return "The new build ended before it had started.";
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            if (marked(p.version)) return {};
            return "The new build did not confirm its start in time.";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Finishes an installation whose launcher ended before the new build confirmed: a confirmed one loses its
// old build, an unconfirmed one is undone. True when this process is the build that was undone and has
// started the old one in its place.
// The installers' work folders beside the install folder: real folders named ".Velun-Update-<UUID>".
std::vector<fs::path> workFoldersBeside(const fs::path& folder) {
    std::vector<fs::path> found;
    constexpr std::string_view prefix = ".Velun-Update-";
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder.parent_path(), error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !Uuid::parse(std::string_view(name).substr(prefix.size()))) continue;
        if (isFolder(entry.path())) found.push_back(entry.path());
    }
    return found;
}

bool finishPending(platform::Defaults& defaults) {
    std::vector<fs::path> left;
    try {
        left = workFoldersBeside(MacInstall3::installFolder());
    } catch (const std::exception&) {
        // Not an install folder the updater replaces: there is nothing beside it of ours.
    }
    const bool recorded = Files3::exists(pendingFile());
    if (!recorded && left.empty()) return false;
    const Lock lock{takeLock(false)};
    // A launcher still waits (this may well be the build it started).
    if (lock.fd < 0) return false;
    const auto pending = recorded ? readPending() : std::nullopt;
    // With a record that cannot be read nothing is known, so nothing is touched; a build it may have left
    // beside the install is named, so the person can put it back or remove it.
    if (recorded && !pending) {
        if (!left.empty()) {
            std::string named;
            for (const fs::path& work : left) named += (named.empty() ? "" : ", ") + work.string();
            recordFailure(defaults, "The record of an earlier update (" + pendingFile().string() +
                                        ") could not be read, so nothing was touched. An earlier build may be kept in " +
                                        named + ".");
        }
        return false;
    }
    // A launcher killed before its swap leaves a work folder that nothing needs any more.
    for (const fs::path& work : left)
        if (!pending || work != pending->work) removeQuietly(work);
    if (!pending) return false;
    if (pending->child == ::getpid()) return false;
    if (!marked(pending->version)) endUnconfirmed({pending->folder, pending->work});
    if (marked(pending->version)) {
        removeQuietly(pending->work);
        clearPending();
        return false;
    }
    if (!swapBack(*pending)) {
        recordFailure(defaults, "The new build did not start, and the old build could not be put back. The old build is "
                                "kept in " + pending->work.string() + ".");
        return false;
    }
    removeQuietly(pending->work);
    clearPending();
    recordFailure(defaults, "The installer ended before the new build confirmed its start.");
    const auto& packaged = MacVersion3::packaged();
    if (!packaged || "v" + packaged->text() != pending->version) return false;
    // This process is the build that was just undone: the old one takes its place.
    pid_t pid = 0;
    return updaterSettings()->spawn(pending->folder / "bin" / MacInstall3::executableName, pid) == 0;
}

}  // namespace

void MacInstall3::confirmStart() {
    try {
        if (!Files3::exists(pendingFile())) return;
        const auto pending = readPending();
        const auto& packaged = MacVersion3::packaged();
        if (!pending || !packaged || "v" + packaged->text() != pending->version) return;
        AtomicFile::write(markFile(), pending->version, 0600);
        // With its launcher gone, the build that confirmed clears the old one away itself.
        const Lock lock{takeLock(false)};
        if (lock.fd < 0 || !readPending()) return;
        removeQuietly(pending->work);
        clearPending();
    } catch (const std::exception&) {
        // Without a mark the installation is undone at the next start; nothing is lost.
    }
}

bool MacInstall3::installOnLaunch(platform::Defaults& defaults) {
    if (finishPending(defaults)) return true;
    const auto stored = defaults.object(nextLaunchKey);
    if (!stored) return false;
    // An attempt is made only once: when its removal cannot be stored, it would be made at every start.
    if (!defaults.remove(nextLaunchKey)) return false;
    fs::path work;
    bool keepWork = false, recorded = false;
    std::string reason;
    try {
        if (!std::holds_alternative<Bytes>(*stored)) fail(UpdateIssue3::feed);
        const Bytes& data = std::get<Bytes>(*stored);
        const MacRelease3 release =
            MacRelease3::decode(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        const auto packaged = MacVersion3::packaged();
        if (!packaged || !release.isSigned || !release.notarized) fail(UpdateIssue3::signature);
        const auto asset = release.candidate(release.channel, *packaged);
        if (!asset) fail(UpdateIssue3::signature);
        const fs::path folder = installFolder();
        if (otherInstance(folder)) fail(UpdateIssue3::install);
        const auto key = host();
        (void)key;
        std::string lockProblem;
        const Lock lock{takeLock(true, &lockProblem)};
        if (lock.fd < 0) {
            reason = lockProblem;
            fail(UpdateIssue3::file);
        }
        work = folder.parent_path() / (".Velun-Update-" + Uuid::make().text());
        if (::mkdir(work.c_str(), 0700) != 0) {
            work.clear();
            fail(UpdateIssue3::file);
        }
        const fs::path copy = work / asset->name;
        copyArchive(asset->cache(), copy);
        // A cached archive whose digest or signature fails now was changed by someone: it goes.
        try {
            asset->verify(copy);
        } catch (const UpdateFailure3& f) {
            if (f.issue() == UpdateIssue3::integrity) {
                asset->discard();
                reason = "The downloaded archive was changed after it was checked, so it was deleted.";
            }
            throw;
        }
        if (!asset->signedBy(updaterSettings()->releaseKey)) {
            asset->discard();
            reason = "The downloaded archive is not signed with this build's release key, so it was deleted.";
            fail(UpdateIssue3::signature);
        }
        const std::string base = asset->name.substr(0, asset->name.size() - 4);
        const fs::path unpacked = unpack(copy, work, base, unpackLimit(asset->bytes));
        validate(unpacked, release);
        // Recorded before the swap, so whatever ends this process the next start knows what to undo.
        Pending pending{release.version, folder, unpacked, work, 0};
        clearPending();
        if (std::error_code gone; fs::symlink_status(markFile(), gone).type() != fs::file_type::not_found) {
            reason = "The start mark " + markFile().string() + " could not be cleared, so the update was not installed.";
            fail(UpdateIssue3::install);
        }
        recorded = true;
        writePending(pending);
        exchange(folder, unpacked);
        // The new build may write the settings from now on; nothing here writes them again unless it failed.
        defaults.remove(lastFailureKey);
        defaults.remove(lastFailureReasonKey);
        pid_t child = 0;
        const int spawned = updaterSettings()->spawn(folder / "bin" / executableName, child);
        if (spawned == 0) {
            pending.child = child;
            writePending(pending);
            reason = awaitStart(pending, child);
            if (reason.empty()) {
                removeQuietly(work);
                clearPending();
                return true;
            }
        } else {
            reason = "The new build could not be started: " + std::string(std::strerror(spawned)) + ".";
        }
        if (!swapBack(pending)) {
            keepWork = true;
            reason += " The old build is kept in " + work.string() + ".";
        }
        fail(UpdateIssue3::install);
    } catch (const std::exception&) {
        if (recorded && !keepWork) clearPending();
        if (!work.empty() && !keepWork) removeQuietly(work);
        recordFailure(defaults, reason);
        return false;
    }
}

}  // namespace quillmar::updater
