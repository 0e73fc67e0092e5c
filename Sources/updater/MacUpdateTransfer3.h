#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include "core/Failure.h"
#include "updater/MacRelease3.h"

namespace quillmar::updater {

// A transport failure of the network library (no connection, time-out, a limit passed while receiving);
// the controller reports it as `network`.
class TransferFailure3 : public Failure {
public:
    using Failure::Failure;
};

// One GET from the configured server into a private temporary file, with a byte limit enforced while
// data arrives: HTTPS only (plain HTTP to loopback for tests), no redirects, the exact address, status 200
// and the expected media type.
class MacUpdateTransfer3 {
public:
    static constexpr std::int64_t feedLimit = 65'536;
    static constexpr const char* userAgent = "VelunStudio-LinuxUpdater/1.0";

    // `progress` gets the fraction of `limit` received so far, from the transfer's thread.
    MacUpdateTransfer3(std::int64_t limit, std::function<void(double)> progress);

    std::int64_t limit() const noexcept { return limit_; }
    // Hands a fraction to the progress callable (download actions other than `download` report through it).
    void report(double fraction) const {
        if (progress_) progress_(fraction);
    }

    // The temporary file (the caller removes it), or none for a feed answered with 404. Throws `network`
    // for a refused answer, `TransferFailure3` for a transport error, the cancellation when `stop` asks.
    std::optional<std::filesystem::path> fetch(const std::string& url, bool feed, std::stop_token stop = {}) const;

    // A newer release of the channel for this machine, or none.
    static std::optional<std::pair<MacRelease3, MacRelease3::Asset>> release(UpdateChannel3 channel,
                                                                            std::stop_token stop = {});
    // Downloads the asset with this transfer's limit and stores it in the cache.
    void download(const MacRelease3::Asset& asset, std::stop_token stop = {}) const;

    // Removes temporary files of earlier transfers in the updates folder that no transfer holds any more.
    static void sweep();
    static constexpr const char* temporaryPrefix = ".quillmar-transfer-";

private:
    std::int64_t limit_;
    std::function<void(double)> progress_;
};

}  // namespace quillmar::updater
