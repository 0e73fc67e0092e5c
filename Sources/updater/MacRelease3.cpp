/*
 * Turns the text of an update feed into a release, picks the one archive that fits this machine,
 * and checks and stores the downloaded file. decode() tests only that the fields have the right
 * shape; candidate() applies the release rules, so an asset should pass through it before its
 * digest, name or URL is relied on. store() runs verify() first and moves the file into the cache
 * only when size and digest match, while signedBy() separately checks the signature over name,
 * digest and size. The running build's versions are computed once from the settings and shared
 * behind a lock until resetVersions() drops them.
 */
#include "updater/MacRelease3.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <sodium.h>

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "core/Cancel.h"
#include "core/Files3.h"
#include "core/Json.h"
#include "core/Sha256.h"
#include "platform/defaults/Folders.h"
#include "updater/UpdaterSettings3.h"

namespace quillmar::updater {

namespace {

// Upper bound for an asset's declared size, 512 MiB; candidate() refuses a feed that goes over it.
constexpr std::int64_t largestArchive = 536'870'912;
constexpr std::size_t chunk = 1'048'576;

bool isDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Upper-case digits are refused because digests are compared as plain text in verify(), where "AB"
// and "ab" would differ.
bool isLowerHex(std::string_view s, std::size_t length) {
    if (s.size() != length) return false;
    for (char c : s)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// Keeps empty parts, which parse() relies on to refuse bad input: "1..2" gives "1", "" and "2",
// and an empty text gives one empty part rather than none.
std::vector<std::string_view> split(std::string_view s, char at) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = s.find(at, start);
        if (end == std::string_view::npos) {
            parts.push_back(s.substr(start));
            return parts;
        }
        parts.push_back(s.substr(start, end - start));
        start = end + 1;
    }
}

// Digit texts compared as numbers of any length: fewer digits is smaller, then digit by digit.
int compareNumbers(std::string_view a, std::string_view b) {
    // Length decides only because parse() refuses leading zeros: "9" is below "10" by length, but
    // "010" would wrongly rank above "99".
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::optional<std::string> textKey(const BundleInfo3* bundle, std::string_view key) {
    if (!bundle) return std::nullopt;
    const auto value = bundle->value(key);
    if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
    return std::get<std::string>(*value);
}

// packaged is empty for a build without a valid stamp, whereas installed holds a value in either
// case, so there is something to compare a release with.
struct Versions {
    std::optional<MacVersion3> packaged;
    MacVersion3 installed;
};
std::mutex versionsLock;
std::shared_ptr<const Versions>& versionsSlot() {
    static std::shared_ptr<const Versions> slot;
    return slot;
}

std::shared_ptr<const Versions> versions() {
    std::lock_guard lock(versionsLock);
    auto& slot = versionsSlot();
    if (slot) return slot;
    // Runs with versionsLock held, and the mutex is not recursive, so nothing reached from here
    // may call versions() or resetVersions().
    const auto settings = updaterSettings();
    auto made = std::make_shared<Versions>();
    made->packaged = MacVersion3::stamped(settings->bundle.get());
    if (made->packaged) {
        made->installed = *made->packaged;
    } else {
        std::string text = textKey(settings->bundle.get(), bundleKeys::shortVersion).value_or("0.0");
        std::size_t pieces = 0;
        for (auto piece : split(text, '.'))
            if (!piece.empty()) ++pieces;
        // Fills a two-part version up to three: "1.2" becomes "1.2.0-dev" and "1.2.3" becomes
        // "1.2.3-dev". The "-dev" tail ranks an unstamped build below the finished release of the
        // same number.
        text += pieces == 2 ? ".0-dev" : "-dev";
        auto parsed = MacVersion3::parse(text);
        // A text that still does not parse, such as one with four parts, falls back to the lowest
        // core number, so the result is never empty.
        made->installed = parsed ? *parsed : *MacVersion3::parse("0.0.0-dev");
    }
    slot = made;
    return slot;
}

[[noreturn]] void failFeed() { throw UpdateFailure3(UpdateIssue3::feed); }
[[noreturn]] void failIntegrity() { throw UpdateFailure3(UpdateIssue3::integrity); }

// Closes the file on every way out of verify(), including the exceptions thrown in its read loop.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// The next call of versions() builds the values again from the current settings. Threads that
// still hold the old object keep it alive through their own shared pointer.
void resetVersions() {
    std::lock_guard lock(versionsLock);
    versionsSlot().reset();
}

UpdateFailure3::UpdateFailure3(UpdateIssue3 issue)
    : Failure([issue] {
          switch (issue) {
              case UpdateIssue3::feed: return std::string("update feed");
              case UpdateIssue3::integrity: return std::string("update integrity");
              case UpdateIssue3::network: return std::string("update network");
              case UpdateIssue3::file: return std::string("update file");
              case UpdateIssue3::signature: return std::string("update signature");
              case UpdateIssue3::install: return std::string("update install");
              case UpdateIssue3::tampered: return std::string("update tampered");
          }
          // Reached only by a value outside the enumeration, since each named issue returns above.
          return std::string("update");
      }()),
      issue_(issue) {}

std::string_view rawValue(UpdateChannel3 channel) { return channel == UpdateChannel3::stable ? "stable" : "preview"; }

std::optional<UpdateChannel3> channelNamed(std::string_view raw) {
    if (raw == "stable") return UpdateChannel3::stable;
    if (raw == "preview") return UpdateChannel3::preview;
    return std::nullopt;
}

std::string feed(UpdateChannel3 channel) {
    return updaterSettings()->feedBase + std::string(rawValue(channel)) + ".json";
}

// Accepts three numbers and an optional tail after the first dash: "1.4.0-beta.2" gives the core
// 1, 4, 0 and the tail parts "beta" and "2". Later dashes belong to the tail. The numbers stay
// text, so their size cannot overflow.
std::optional<MacVersion3> MacVersion3::parse(std::string_view text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    for (unsigned char c : text) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.';
        if (!ok) return std::nullopt;
    }
    const std::size_t dash = text.find('-');
    const std::string_view core = text.substr(0, dash);
    const auto parts = split(core, '.');
    if (parts.size() != 3) return std::nullopt;
    MacVersion3 v;
    for (std::size_t i = 0; i < 3; ++i) {
        if (!isDigits(parts[i]) || (parts[i].size() > 1 && parts[i][0] == '0')) return std::nullopt;
        v.core_[i] = std::string(parts[i]);
    }
    if (dash != std::string_view::npos) {
        for (auto id : split(text.substr(dash + 1), '.')) {
            // Also catches a bare trailing dash: the tail of "1.4.0-" is empty and splits into one
            // empty part.
            if (id.empty()) return std::nullopt;
            // Applies to purely numeric parts only, so "0" and "0a" pass and "01" does not.
            if (isDigits(id) && id.size() > 1 && id[0] == '0') return std::nullopt;
            v.pre_.emplace_back(id);
        }
    }
    v.text_ = std::string(text);
    return v;
}

std::string MacVersion3::coreText() const { return core_[0] + "." + core_[1] + "." + core_[2]; }

// Orders by core, then by tail: 1.0.0-2 < 1.0.0-10 < 1.0.0-beta < 1.0.0-beta.1 < 1.0.0.
bool operator<(const MacVersion3& a, const MacVersion3& b) {
    for (std::size_t i = 0; i < 3; ++i) {
        const int c = compareNumbers(a.core_[i], b.core_[i]);
        if (c != 0) return c < 0;
    }
    // The cores are equal here. Without a tail, a is either equal to b or above it, so this test
    // must come before the one for b.
    if (a.pre_.empty()) return false;
    if (b.pre_.empty()) return true;
    const std::size_t n = std::min(a.pre_.size(), b.pre_.size());
    for (std::size_t i = 0; i < n; ++i) {
        const std::string& x = a.pre_[i];
        const std::string& y = b.pre_[i];
        const bool xn = isDigits(x), yn = isDigits(y);
        if (xn && yn) {
            const int c = compareNumbers(x, y);
            if (c != 0) return c < 0;
        } else if (xn != yn) {
            // A numeric part ranks below one with letters, whatever its value.
            return xn;
        } else if (x != y) {
            return x < y;
        }
    }
    // All shared parts are equal, so the shorter tail is the smaller one; equal lengths mean equal
    // versions and give false.
    return a.pre_.size() < b.pre_.size();
}

// Both keys must agree: a release version "1.4.0-beta.2" counts only beside the short version
// "1.4.0". Anything else is treated as no stamp.
std::optional<MacVersion3> MacVersion3::stamped(const BundleInfo3* bundle) {
    const auto release = textKey(bundle, bundleKeys::releaseVersion);
    if (!release) return std::nullopt;
    auto version = parse(*release);
    if (!version) return std::nullopt;
    const auto shortVersion = textKey(bundle, bundleKeys::shortVersion);
    if (!shortVersion || *shortVersion != version->coreText()) return std::nullopt;
    return version;
}

const std::optional<MacVersion3>& MacVersion3::packaged() {
    // Kept per thread so the reference outlives a later replacement of the settings.
    thread_local std::shared_ptr<const Versions> held;
    held = versions();
    return held->packaged;
}

// As with packaged(), the reference belongs to the calling thread and is good until that thread's
// next call here; copy the value to keep it longer or hand it to another thread.
const MacVersion3& MacVersion3::installed() {
    thread_local std::shared_ptr<const Versions> held;
    held = versions();
    return held->installed;
}

MacRelease3 MacRelease3::decode(std::string_view text) {
    try {
        json::Limits limits;
        // One key, one meaning: a feed that says two things at once is not a release.
        limits.uniqueKeys = true;
        const json::Value root = json::parse(text, limits);
        const json::In in(root);
        MacRelease3 r;
        r.version = in["version"].text();
        const auto channel = channelNamed(in["channel"].view());
        if (!channel) failFeed();
        r.channel = *channel;
        r.isSigned = in["signed"].boolean();
        r.notarized = in["notarized"].boolean();
        in["downloads"].each([&](const json::In& a) {
            Asset asset;
            asset.name = a["name"].text();
            asset.sha256 = a["sha256"].text();
            asset.url = a["url"].text();
            asset.bytes = a["bytes"].integer();
            if (auto s = a.present("signature")) asset.signature = s->text();
            r.downloads.push_back(std::move(asset));
        });
        return r;
    } catch (const UpdateFailure3&) {
        throw;
    } catch (const std::exception&) {
        // Parser and field errors all end as the one feed issue, so callers need not know the JSON
        // exceptions.
        failFeed();
    }
}

std::string MacRelease3::encode() const {
    json::Value root = json::Value::object();
    root.set("version", version);
    root.set("channel", rawValue(channel));
    root.set("signed", isSigned);
    root.set("notarized", notarized);
    json::Value list = json::Value::array(downloads.size());
    for (const Asset& a : downloads) {
        json::Value item = json::Value::object();
        item.set("name", a.name);
        item.set("sha256", a.sha256);
        item.set("url", a.url);
        item.set("bytes", a.bytes);
        // An absent signature is left out rather than written empty, so decode() reads it back as
        // absent.
        if (a.signature) item.set("signature", *a.signature);
        list.push(std::move(item));
    }
    root.set("downloads", std::move(list));
    return json::write(root);
}

// An empty result means the feed is sound but not newer than `after`. Every rule is tested before
// that comparison, so a malformed feed throws even when its release is old.
std::optional<MacRelease3::Asset> MacRelease3::candidate(UpdateChannel3 wanted, const MacVersion3& after) const {
    if (version.empty() || version[0] != 'v') failFeed();
    const auto release = MacVersion3::parse(std::string_view(version).substr(1));
    if (!release) failFeed();
    if (channel != wanted) failFeed();
    // A preview must carry a tail and a stable release must not: "v1.4.0-beta.2" in the stable
    // channel is refused.
    if (release->hasPrerelease() != (channel == UpdateChannel3::preview)) failFeed();
    if (notarized && !isSigned) failFeed();
    const auto settings = updaterSettings();
    const std::string name = "Velun-Studio-" + release->text() + "-linux-" + settings->architecture + "-" +
                             (isSigned ? "signed" : "unsigned") + ".zip";
    const Asset* found = nullptr;
    for (const Asset& a : downloads) {
        if (a.name != name) continue;
        // Two assets with the expected name leave the choice open, so the feed is refused instead
        // of taking the first.
        if (found) failFeed();
        found = &a;
    }
    if (!found) failFeed();
    // The address must match exactly, and its folder keeps the leading "v" that the file name
    // lacks.
    if (found->url != settings->downloadBase + version + "/" + name) failFeed();
    if (found->bytes < 1 || found->bytes > largestArchive) failFeed();
    if (!isLowerHex(found->sha256, 64)) failFeed();
    if (isSigned && (!found->signature || !isLowerHex(*found->signature, 128))) failFeed();
    // An unsigned release may omit the signature, but one that is given must still be well formed.
    if (found->signature && !isLowerHex(*found->signature, 128)) failFeed();
    if (!(after < *release)) return std::nullopt;
    return *found;
}

std::filesystem::path updatesFolder() {
    return platform::Folders::cache(updaterSettings()->studioId) / "Updates";
}

std::filesystem::path MacRelease3::Asset::cache() const { return updatesFolder() / sha256 / name; }

void MacRelease3::Asset::verify(const std::filesystem::path& file, std::stop_token stop) const {
    // Opened without following a link and checked on the descriptor, so nothing can change between the
    // check and the read.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        // With O_NOFOLLOW a link at the end of the path fails with ELOOP; that counts as a wrong
        // file, not as a system error.
        if (error == ELOOP) failIntegrity();
        throw SystemFailure::of("无法打开", file, error);
    }
    Descriptor held(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw SystemFailure::of("无法读取", file, errno);
    if (!S_ISREG(info.st_mode) || info.st_size != bytes) failIntegrity();
    std::vector<std::uint8_t> buffer(chunk);
    Sha256 hash;
    std::int64_t total = 0;
    bool first = true;
    for (;;) {
        checkCancel(stop);
        std::size_t filled = 0;
        // read() may return less than asked, so the chunk is filled in a loop. Afterwards a
        // part-filled chunk can only mean the end of the file, which the exit below depends on.
        while (filled < chunk) {
            const ssize_t n = ::read(fd, buffer.data() + filled, chunk - filled);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw SystemFailure::of("无法读取", file, errno);
            if (n == 0) break;
            filled += static_cast<std::size_t>(n);
        }
        if (filled == 0) break;
        if (first) {
            if (filled < 4 || buffer[0] != 0x50 || buffer[1] != 0x4B || buffer[2] != 0x03 || buffer[3] != 0x04)
                failIntegrity();
            first = false;
        }
        total += static_cast<std::int64_t>(filled);
        // The file may still grow after fstat(), so the count is checked during the read as well
        // and the loop cannot run on without end.
        if (total > bytes) failIntegrity();
        hash.update(std::span<const std::uint8_t>(buffer.data(), filled));
        if (filled < chunk) break;
    }
    // `first` is still true when nothing was read, which refuses an empty file even if the asset
    // declares zero bytes; a file that shrank fails on the total.
    if (first || total != bytes) failIntegrity();
    if (Sha256::hex(hash.finish()) != sha256) failIntegrity();
}

// Creates each missing level for the owner alone. Levels that exist already are accepted and keep
// their own mode.
void makePrivateFolders(const std::filesystem::path& folder) {
    std::filesystem::path built;
    for (const auto& part : folder) {
        built /= part;
        if (part == "/" || part.empty()) continue;
        if (::mkdir(built.c_str(), 0700) != 0 && errno != EEXIST) throw SystemFailure::of("无法创建文件夹", built, errno);
    }
}

void MacRelease3::Asset::store(const std::filesystem::path& file, std::stop_token stop) const {
    verify(file, stop);
    const std::filesystem::path target = cache();
    makePrivateFolders(target.parent_path());
    // Where the archive came from, as the desktop records it; file systems without user attributes skip it.
    (void)::setxattr(file.c_str(), "user.xdg.origin.url", url.data(), url.size(), 0);
    // Replaces an earlier file of the same name in one step, so readers never see a half-written
    // archive. rename() cannot cross file systems, so the download has to lie on the same one as
    // the cache.
    if (::rename(file.c_str(), target.c_str()) != 0) throw SystemFailure::of("无法保存", target, errno);
}

void MacRelease3::Asset::discard() const {
    std::error_code ignored;
    std::filesystem::remove(cache(), ignored);
    // remove() deletes a folder only when it is empty, so the digest folder stays if anything else
    // is in it.
    std::filesystem::remove(cache().parent_path(), ignored);
}

// The exact bytes the signature covers, final newline included; any change here makes existing
// signatures fail.
std::string MacRelease3::Asset::statement() const {
    return "quillmar-release-1\n" + name + "\n" + sha256 + "\n" + std::to_string(bytes) + "\n";
}

std::optional<std::array<unsigned char, 32>> releaseKey(std::string_view hex) {
    if (!isLowerHex(hex, 64)) return std::nullopt;
    sodiumReady();
    std::array<unsigned char, 32> key{};
    std::size_t length = 0;
    if (sodium_hex2bin(key.data(), key.size(), hex.data(), hex.size(), nullptr, &length, nullptr) != 0 ||
        length != key.size())
        return std::nullopt;
    // Refuses 32 bytes that are not a usable Ed25519 point, so a mistyped key fails here and not
    // at every later signature.
    if (crypto_core_ed25519_is_valid_point(key.data()) != 1) return std::nullopt;
    return key;
}

// Gives false, without throwing, for a bad key, a missing or malformed signature and a mismatch
// alike. releaseKey() must run first, as it also readies libsodium for the calls below.
bool MacRelease3::Asset::signedBy(std::string_view publicKey) const {
    const auto key = releaseKey(publicKey);
    if (!key || !signature || !isLowerHex(*signature, 128)) return false;
    unsigned char raw[crypto_sign_BYTES];
    std::size_t length = 0;
    if (sodium_hex2bin(raw, sizeof raw, signature->data(), signature->size(), nullptr, &length, nullptr) != 0 ||
        length != sizeof raw)
        return false;
    const std::string text = statement();
    return crypto_sign_verify_detached(raw, reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                       key->data()) == 0;
}

}  // namespace quillmar::updater
