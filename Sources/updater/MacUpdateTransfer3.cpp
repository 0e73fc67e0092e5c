/*
 * Fetches the update feed and archives with libcurl into temporary files in the updates folder.
 * Both `release` and `download` go through `fetch`, which sweeps leftovers, receives under a byte
 * limit and refuses an answer that is not exactly what was asked for. `release` then decodes the
 * feed and picks an archive for this machine, while `download` hands the file to the asset's
 * `store`. A file lock links `fetch` and `sweep`: a file is locked while it is written, and the
 * sweep deletes just what it can lock. The calls block until done, so they belong on a worker
 * thread.
 */
#include "updater/MacUpdateTransfer3.h"

#include <curl/curl.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "core/Files3.h"
#include "updater/UpdaterSettings3.h"

namespace quillmar::updater {

namespace {

[[noreturn]] void refuse() { throw UpdateFailure3(UpdateIssue3::network); }

// libcurl wants its global set-up before the first handle. Transfers can begin on several threads,
// so `call_once` lets one do it while the others wait.
void curlReady() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// "http://127.0.0.1:port/..." or "http://[::1]:port/...".
bool loopbackHttp(std::string_view url) {
    for (std::string_view start : {"http://127.0.0.1:", "http://127.0.0.1/", "http://[::1]:", "http://[::1]/"})
        if (url.substr(0, start.size()) == start) return true;
    return false;
}

// Shared by the two curl callbacks through their user pointer. It owns neither the descriptor nor
// the progress callable, so both must outlive `curl_easy_perform`.
struct Receiving {
    int fd = -1;
    std::int64_t limit = 0;
    const std::function<void(double)>* progress = nullptr;
    std::stop_token stop;
    bool failedWrite = false;
};

std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* r = static_cast<Receiving*>(user);
    const std::size_t total = size * count;
    std::size_t done = 0;
    // `write` may take part of a block: of 16384 bytes with 10000 written, the next round offers
    // the remaining 6384.
    while (done < total) {
        const ssize_t n = ::write(r->fd, data + done, total - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Tells `fetch` that the disk ended the transfer, not the network. Returning less than
            // the block's size makes curl abort.
            r->failedWrite = true;
            return 0;
        }
        done += static_cast<std::size_t>(n);
    }
    return total;
}

int onProgress(void* user, curl_off_t announced, curl_off_t received, curl_off_t, curl_off_t) {
    auto* r = static_cast<Receiving*>(user);
    // curl also calls this while no data flows, so a stop request takes effect on a stalled
    // connection too. A nonzero result aborts the transfer.
    if (r->stop.stop_requested()) return 1;
    // `announced` is 0 when the server gives no length, so `received` is tested as well. Exactly
    // the limit passes: 65536 bytes of 65536 are fine, 65537 are not.
    if (received > r->limit || announced > r->limit) return 1;
    if (*r->progress) (*r->progress)(static_cast<double>(received) / static_cast<double>(r->limit));
    return 0;
}

// " Application/JSON; charset=utf-8" becomes "application/json". A missing header becomes an empty
// text, which matches neither accepted type.
std::string mediaType(const char* header) {
    std::string type = header ? header : "";
    type = type.substr(0, type.find(';'));
    const auto notSpace = [](unsigned char c) { return !std::isspace(c); };
    type.erase(type.begin(), std::find_if(type.begin(), type.end(), notSpace));
    type.erase(std::find_if(type.rbegin(), type.rend(), notSpace).base(), type.end());
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return type;
}

void removeQuietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// The temporary file, locked for as long as it is written so a sweep leaves it alone.
class Temporary {
public:
    Temporary() {
        const std::filesystem::path folder = updatesFolder();
        makePrivateFolders(folder);
        std::string pattern = (folder / (std::string(MacUpdateTransfer3::temporaryPrefix) + "XXXXXX")).string();
        // `mkostemp` replaces the six X in `pattern` itself, so the real path is read back from it
        // afterwards.
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0) throw SystemFailure::of("无法创建", pattern, errno);
        path_ = pattern;
        ::flock(fd_, LOCK_EX);
    }
    ~Temporary() {
        // Runs on every way out of `fetch`, exceptions included. The name goes before the close,
        // because closing gives up the lock.
        if (!kept_) removeQuietly(path_);
        if (fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path keep() {
        kept_ = true;
        return path_;
    }

private:
    int fd_ = -1;
    std::filesystem::path path_;
    bool kept_ = false;
};

struct Easy {
    CURL* handle = curl_easy_init();
    ~Easy() {
        if (handle) curl_easy_cleanup(handle);
    }
};

}  // namespace

MacUpdateTransfer3::MacUpdateTransfer3(std::int64_t limit, std::function<void(double)> progress)
    : limit_(limit), progress_(std::move(progress)) {}

// A lock disappears with the process that held it, so files left by a crash can be locked and are
// removed. A file still being written refuses the lock, even within this process, because `flock`
// belongs to each separate open.
void MacUpdateTransfer3::sweep() {
    const std::filesystem::path folder = updatesFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const std::string_view prefix = temporaryPrefix;
    while (dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.substr(0, prefix.size()) != prefix) continue;
        // `O_NOFOLLOW` makes a symbolic link fail to open, so it is skipped.
        const int fd = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

std::optional<std::filesystem::path> MacUpdateTransfer3::fetch(const std::string& url, bool feed,
                                                               std::stop_token stop) const {
    const bool http = loopbackHttp(url);
    if (!http && url.substr(0, 8) != "https://") refuse();
    curlReady();
    sweep();
    Temporary file;
    Easy easy;
    if (!easy.handle) throw TransferFailure3("curl_easy_init failed");
    CURL* h = easy.handle;
    Receiving receiving{file.fd(), limit_, &progress_, stop};
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, http ? "http" : "https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, http ? "http" : "https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, userAgent);
    // Keeps curl from using signals for time-outs, which do not suit a program with several
    // threads.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    curl_easy_setopt(h, CURLOPT_TIMEOUT, feed ? 60L : 1800L);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limit_));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onData);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &receiving);
    // Without this 0 curl would not call `onProgress`, and neither the stop token nor the running
    // limit would work.
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &receiving);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    const CURLcode result = curl_easy_perform(h);
    if (result != CURLE_OK) {
        // A stop, a failed write and a passed limit all come back as curl errors. The stop is
        // tested first, so a cancelled transfer is not reported as a network failure.
        if (stop.stop_requested()) throw Failure::cancelled();
        if (receiving.failedWrite) throw SystemFailure::of("无法写入", file.path(), errno ? errno : EIO);
        throw TransferFailure3(error[0] ? error : curl_easy_strerror(result));
    }
    char* effective = nullptr;
    long status = 0;
    char* type = nullptr;
    curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(h, CURLINFO_CONTENT_TYPE, &type);
    if (!effective || url != effective) refuse();
    // A channel without a feed is no error. For an archive, 404 falls through to the refusal
    // below.
    if (feed && status == 404) return std::nullopt;
    if (status != 200) refuse();
    if (mediaType(type) != (feed ? "application/json" : "application/zip")) refuse();
    struct stat info {};
    if (::fstat(file.fd(), &info) != 0 || info.st_size > limit_) refuse();
    return file.keep();
}

std::optional<std::pair<MacRelease3, MacRelease3::Asset>> MacUpdateTransfer3::release(UpdateChannel3 channel,
                                                                                     std::stop_token stop) {
    const MacUpdateTransfer3 transfer(feedLimit, nullptr);
    const auto file = transfer.fetch(feed(channel), true, stop);
    if (!file) return std::nullopt;
    // Removes the fetched feed on every exit, also when `decode` or `candidate` throws.
    struct Remove {
        std::filesystem::path path;
        ~Remove() { removeQuietly(path); }
    } remove{*file};
    Bytes bytes;
    try {
        bytes = Files3::read(*file, feedLimit);
    } catch (const std::exception&) {
        throw UpdateFailure3(UpdateIssue3::feed);
    }
    const MacRelease3 release =
        MacRelease3::decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    const auto asset = release.candidate(channel, MacVersion3::installed());
    if (!asset) return std::nullopt;
    return std::make_pair(release, *asset);
}

void MacUpdateTransfer3::download(const MacRelease3::Asset& asset, std::stop_token stop) const {
    const auto file = fetch(asset.url, false, stop);
    if (!file) refuse();
    // `store` moves a good archive away, so the removal then finds nothing; after a failure it
    // deletes the rejected file.
    struct Remove {
        std::filesystem::path path;
        ~Remove() { removeQuietly(path); }
    } remove{*file};
    if (stop.stop_requested()) throw Failure::cancelled();
    asset.store(*file, stop);
}

}  // namespace quillmar::updater
