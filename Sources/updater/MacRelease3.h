#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/Failure.h"
#include "updater/BundleInfo3.h"

namespace quillmar::updater {

// Why an update step failed; the panel words each case. `tampered`: an archive whose digest or release
// signature does not hold, which is deleted and never offered, not even for a manual install.
enum class UpdateIssue3 { feed, integrity, network, file, signature, install, tampered };

// The error value the updater throws for an issue.
class UpdateFailure3 : public Failure {
public:
    explicit UpdateFailure3(UpdateIssue3 issue);
    UpdateIssue3 issue() const noexcept { return issue_; }

private:
    UpdateIssue3 issue_;
};

enum class UpdateChannel3 { stable, preview };
std::string_view rawValue(UpdateChannel3 channel);
std::optional<UpdateChannel3> channelNamed(std::string_view raw);
// The channel's feed address: the feed base + raw value + ".json".
std::string feed(UpdateChannel3 channel);

// A dotted version with optional pre-release identifiers, compared by precedence on digit texts.
class MacVersion3 {
public:
    static std::optional<MacVersion3> parse(std::string_view text);
    // The stamped version of a bundle's keys: "VelunReleaseVersion" parsed, and the short version equal to
    // its three core parts; otherwise none.
    static std::optional<MacVersion3> stamped(const BundleInfo3* bundle);
    // The running build's stamp, none for a development build.
    static const std::optional<MacVersion3>& packaged();
    // `packaged`, or a "-dev" version from the short version.
    static const MacVersion3& installed();

    const std::string& text() const noexcept { return text_; }
    const std::array<std::string, 3>& core() const noexcept { return core_; }
    const std::vector<std::string>& prerelease() const noexcept { return pre_; }
    bool hasPrerelease() const noexcept { return !pre_.empty(); }
    // The three core parts joined by ".".
    std::string coreText() const;

    friend bool operator<(const MacVersion3& a, const MacVersion3& b);

private:
    std::string text_;
    std::array<std::string, 3> core_;
    std::vector<std::string> pre_;
};

struct MacRelease3 {
    struct Asset {
        std::string name;
        std::string sha256;
        std::string url;
        std::int64_t bytes = 0;
        // The Ed25519 signature (128 lowercase hex digits) over `statement()`; required of a signed release.
        std::optional<std::string> signature;

        // $XDG_CACHE_HOME/<studio id>/Updates/<sha256>/<name>
        std::filesystem::path cache() const;
        // Returns when the file is this archive; throws `integrity`, a `SystemFailure` or the cancellation.
        void verify(const std::filesystem::path& file, std::stop_token stop = {}) const;
        // Verifies a downloaded file and moves it to `cache()`.
        void store(const std::filesystem::path& file, std::stop_token stop = {}) const;
        // Deletes the cached archive (a tampered one), and its digest's folder when that is left empty.
        void discard() const;
        // The signed text: "quillmar-release-1\n" + name + "\n" + sha256 + "\n" + bytes + "\n".
        std::string statement() const;
        // Whether `signature` is a valid signature of the statement by the key (64 hex digits).
        bool signedBy(std::string_view publicKey) const;

        friend bool operator==(const Asset&, const Asset&) = default;
    };

    std::string version;
    UpdateChannel3 channel = UpdateChannel3::stable;
    bool isSigned = false;
    bool notarized = false;
    std::vector<Asset> downloads;

    // Throws `feed` for anything but a release document.
    static MacRelease3 decode(std::string_view json);
    std::string encode() const;
    // The one archive for this machine when the release is newer than `after`; throws `feed` for a
    // release that breaks a rule.
    std::optional<Asset> candidate(UpdateChannel3 wanted, const MacVersion3& after) const;

    friend bool operator==(const MacRelease3&, const MacRelease3&) = default;
};

// The Ed25519 public key of a 64-lowercase-hex text that is a valid point; none otherwise.
std::optional<std::array<unsigned char, 32>> releaseKey(std::string_view hex);

// The updates folder, $XDG_CACHE_HOME/<studio id>/Updates.
std::filesystem::path updatesFolder();
// Creates the missing folders of a path, each 0700.
void makePrivateFolders(const std::filesystem::path& folder);

}  // namespace quillmar::updater
