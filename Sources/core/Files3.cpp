/*
 * Reads whole files and descriptors into memory under a size limit, hashes data, and turns failed
 * system calls into exceptions worded in the interface language. Both readers fill a string that
 * may reach one byte past the limit, which is how they tell input of exactly the limit from
 * anything larger, then trim it and move it into Bytes. System errors go through
 * SystemFailure::of, which has describe build the text.
 */
#include "core/Files3.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string_view>
#include <utility>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Lang.h"
#include "core/Sha256.h"

namespace quillmar {

namespace {

// The English words of each stored opening, for a window in English.
constexpr std::pair<std::string_view, std::string_view> openings[] = {
    {"无法创建文件夹", "Cannot create folder"},
    {"无法写入文件", "Cannot write file"},
    {"无法读取文件", "Cannot read file"},
    {"无法删除文件", "Cannot delete file"},
    {"无法读取文件夹", "Cannot read folder"},
    {"无法读取", "Cannot read"},
    {"无法同步文件夹", "Cannot sync folder"},
    {"无法创建运行文件夹", "Cannot create runtime folder"},
    {"无法创建目录", "Cannot create folder"},
    {"无法移动文件夹", "Cannot move folder"},
    {"无法打开", "Cannot open"},
    {"无法创建文件", "Cannot create file"},
    {"无法创建录音文件", "Cannot create recording file"},
    {"无法创建临时文件夹", "Cannot create temporary folder"},
    {"无法创建", "Cannot create"},
    {"无法写入录音文件", "Cannot write recording file"},
    {"无法写入", "Cannot write"},
    {"无法保存", "Cannot save"},
    {"文件已存在，无法写入", "File already exists, cannot write"},
    {"目标已存在，无法移动到", "Target already exists, cannot move to"},
};

}  // namespace

// The opening is looked up by exact equality, not by prefix, so "无法读取" and "无法读取文件" can stand in
// the table in either order. Wording without a row stays as given even in English, while the
// quotes and colon still follow the language.
std::string SystemFailure::describe(std::string_view what, const std::filesystem::path& path, int error) {
    const bool english = Lang::english();
    std::string message(what);
    if (english) {
        const auto* found = std::find_if(std::begin(openings), std::end(openings),
                                         [&](const auto& pair) { return pair.first == what; });
        if (found != std::end(openings)) message = found->second;
    }
    message += " “";
    message += path.string();
    message += english ? "”: " : "”：";
    message += std::system_category().message(error);
    return message;
}

bool Files3::exists(const std::filesystem::path& path) {
    // With a trailing slash stat would fail on a regular file, so "a.txt//" is cut to "a.txt"
    // first. "//" shrinks to "/" and stops there.
    std::string p = path.native();
    while (!p.empty() && p.back() == '/' && p != "/") p.pop_back();
    if (p.empty()) return false;
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

std::string Files3::hash(const Bytes& data) { return Sha256::hex(Sha256::of(data.span())); }

std::string Files3::hash(std::string_view data) { return Sha256::hex(Sha256::of(data)); }

namespace {

// Closes the descriptor on every way out of `read`, exceptions included. Copying is deleted
// because two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

Bytes Files3::read(const std::filesystem::path& path, std::uint64_t limit) {
    static constexpr std::string_view what = "无法读取文件";
    // O_NONBLOCK so that opening a FIFO with no writer returns at once instead of waiting.
    int raw;
    do {
        raw = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (raw < 0 && errno == EINTR);
    if (raw < 0) throw SystemFailure::of(what, path, errno);
    Fd fd(raw);

    struct stat st;
    // Asking the open descriptor rather than the path ties the type and size to the file that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) throw SystemFailure::of(what, path, errno);
    // Opening a folder read-only succeeds, so it has to be turned away here.
    if (S_ISDIR(st.st_mode)) throw SystemFailure::of(what, path, EISDIR);
    if (!S_ISREG(st.st_mode)) {
        const bool english = Lang::english();
        throw SystemFailure(std::string(english ? "Cannot read file" : what) + " “" + path.string() +
                                (english ? "”: Not a regular file" : "”：不是普通文件"),
                            EINVAL);
    }
    std::uint64_t size = st.st_size > 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    if (size > limit) throw FileTooLarge();

    int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
        throw SystemFailure::of(what, path, errno);
    }

    // One byte beyond the expected size shows whether the file grew; the loop never holds more than
    // limit + 1 bytes however fast it grows.
    std::string buffer;
    // A steady 1,000-byte file gets 1,001 bytes of room: once 1,000 have arrived, the next read
    // returns 0 and the loop ends without growing the buffer.
    std::uint64_t want = size + 1;
    buffer.resize(static_cast<std::size_t>(want));
    std::uint64_t have = 0;
    for (;;) {
        if (have == buffer.size()) {
            if (have > limit) throw FileTooLarge();
            // A file that reports size 0 yet holds data fills its single byte, then gets 64 KiB,
            // then doubles up to limit + 1. Room must be made before the read, since a read of
            // zero bytes returns 0 and would pass for the end.
            std::uint64_t grown = std::min<std::uint64_t>(limit + 1, std::max<std::uint64_t>(have * 2, 64 * 1024));
            buffer.resize(static_cast<std::size_t>(grown));
        }
        ssize_t n = ::read(fd.get(), buffer.data() + have, buffer.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw SystemFailure::of(what, path, errno);
        }
        if (n == 0) break;
        have += static_cast<std::uint64_t>(n);
    }
    if (have > limit) throw FileTooLarge();
    buffer.resize(static_cast<std::size_t>(have));
    return Bytes(std::move(buffer));
}

Bytes Files3::readStream(int fd, std::string_view name, std::uint64_t limit) {
    std::string buffer;
    std::uint64_t have = 0;
    for (;;) {
        // Both are 0 on the first pass, so the first buffer is allocated here: 64 KiB, or limit +
        // 1 if that is smaller. The descriptor is left open for the caller.
        if (have == buffer.size()) {
            if (have > limit) throw FileTooLarge();
            buffer.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(limit + 1, std::max<std::uint64_t>(have * 2, 64 * 1024))));
        }
        const ssize_t n = ::read(fd, buffer.data() + have, buffer.size() - have);
        if (n < 0) {
            if (errno == EINTR) continue;
            // A non-blocking descriptor has nothing to give yet. Waiting in poll without a timeout
            // avoids a busy loop, and the repeated read then reports data, end or error.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd p{fd, POLLIN, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            throw SystemFailure::of("无法读取文件", std::string(name), errno);
        }
        if (n == 0) break;
        have += static_cast<std::uint64_t>(n);
    }
    if (have > limit) throw FileTooLarge();
    buffer.resize(static_cast<std::size_t>(have));
    return Bytes(std::move(buffer));
}

}  // namespace quillmar
