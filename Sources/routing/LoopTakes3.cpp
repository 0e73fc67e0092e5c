/*
 * Turns mixer takes into exportable WAV files and tracks where each was last written. writeTake()
 * puts the bytes on disk and recordExport() then files the location under the take's id;
 * checkedExports() later rereads those files through matches() and keeps the records that still
 * hold. No state lives here: the caller owns the takes and the record map and passes them in.
 */
#include "routing/LoopTakes3.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/AtomicFile.h"
#include "core/Lang.h"

namespace quillmar::routing {

namespace {

constexpr std::size_t comparePiece = 262'144;

// Owns one file descriptor and closes it on each return path of matches(). Copying is deleted
// because two owners would close the same number twice; a negative value from a failed open is
// held but not closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Retries a read that a signal interrupted. The count may be smaller than `size`, 0 means end of
// file and a negative value is a real error.
ssize_t readSome(int fd, void* into, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

}  // namespace

LoopTake3 LoopTake3::make(const LoopMixer3::Take& take) {
    return {Uuid::make(), take.bus.name, take.wav, take.duration};
}

// Works on the text of the path, so the file need not exist and symbolic links are not resolved.
std::filesystem::path exportLocation(const std::filesystem::path& file) {
    return std::filesystem::absolute(file).lexically_normal();
}

void writeTake(const LoopTake3& take, const std::filesystem::path& file) {
    AtomicFile::write(file, take.wav.view());
}

void recordExport(LoopExports3& saved, const std::vector<LoopTake3>& takes, const Uuid& take,
                  const std::filesystem::path& file) {
    if (std::none_of(takes.begin(), takes.end(), [&](const LoopTake3& t) { return t.id == take; })) return;
    const auto location = exportLocation(file);
    // Runs before the assignment: if take A was exported to x.wav and take B now is, A's record
    // goes, since that file no longer holds A.
    std::erase_if(saved, [&](const auto& entry) { return entry.second == location; });
    saved[take] = location;
}

bool allTakesSaved(const std::vector<LoopTake3>& takes, const LoopExports3& saved) {
    // all_of is true for an empty list, hence the separate test.
    return !takes.empty() &&
           std::all_of(takes.begin(), takes.end(), [&](const LoopTake3& t) { return saved.contains(t.id); });
}

LoopExports3 checkedExports(const std::vector<LoopTake3>& takes, const LoopExports3& saved) {
    LoopExports3 kept;
    for (const auto& [id, file] : saved) {
        auto take = std::find_if(takes.begin(), takes.end(), [&](const LoopTake3& t) { return t.id == id; });
        if (take != takes.end() && matches(file, take->wav.span())) kept.emplace(id, file);
    }
    return kept;
}

bool matches(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    // Non-blocking so that a FIFO at the path cannot hold the check up; regular files ignore it.
    Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return false;
    // The type is checked on the open descriptor, so it describes the very file that is read
    // below.
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::vector<std::uint8_t> piece(std::min(comparePiece, std::max<std::size_t>(bytes.size(), 1)));
    std::size_t compared = 0;
    while (compared < bytes.size()) {
        // For 300,000 bytes the first request is 262,144 and, if filled, the next is 37,856. A
        // short read just advances `compared` by what arrived.
        const std::size_t want = std::min(piece.size(), bytes.size() - compared);
        const ssize_t got = readSome(fd.get(), piece.data(), want);
        if (got <= 0) return false;
        if (std::memcmp(piece.data(), bytes.data() + compared, std::size_t(got)) != 0) return false;
        compared += std::size_t(got);
    }
    // The loop proves only that the file starts with `bytes`; one more read must hit the end, or
    // the file is longer.
    std::uint8_t extra = 0;
    return readSome(fd.get(), &extra, 1) == 0;
}

std::string exportChangedText() {
    return tr2("录音文件已移动或更改，请重新导出。", "An exported file moved or changed. Export it again.");
}

}  // namespace quillmar::routing
