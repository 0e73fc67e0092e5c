/*
 * Runs MacUpdateTransfer3 against a real HTTP server on the loopback address and checks what it
 * accepts, what it refuses and what it leaves on disk. Each test writes files into the folder the
 * server serves, asks for them by path, then looks at the returned file or the exception, and at
 * the temporary files in the updates folder. The server has to run before the settings are
 * installed, because its port is part of the feed and download addresses.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "UpdaterEnv.h"
#include "updater/MacUpdateTransfer3.h"

using namespace quillmar;
using namespace quillmar::updater;
using namespace quillmar::updater::test;
using quillmar::testing::writeAll;

namespace {

class Transfers : public UpdaterEnv {
protected:
    void SetUp() override {
        UpdaterEnv::SetUp();
        fs::create_directories(site.path() / "feed");
        server = std::make_unique<Server>(site.path());
        // The port is known only once the server has started, so this replaces the placeholder
        // address that UpdaterEnv::SetUp installed.
        install(base(server->base()));
    }
    void TearDown() override {
        server.reset();
        UpdaterEnv::TearDown();
    }
    // The temporary files left in the updates folder.
    std::vector<std::string> leftovers() const {
        std::vector<std::string> names;
        std::error_code error;
        // With the error code, a folder that does not exist yet gives an empty list instead of an
        // exception.
        for (const auto& e : fs::directory_iterator(updatesFolder(), error))
            if (e.path().filename().string().rfind(MacUpdateTransfer3::temporaryPrefix, 0) == 0)
                names.push_back(e.path().filename().string());
        return names;
    }
    // Gives the reason a fetch was refused. A TransferFailure3 counts as network, so a test that
    // expects network accepts either exception. A normal return, even with an empty result, fails
    // the test and gives file, so that a comparison with network fails too.
    UpdateIssue3 refusal(const std::string& path, bool feed, std::int64_t limit = 65'536) {
        try {
            MacUpdateTransfer3(limit, nullptr).fetch(server->base() + path, feed);
        } catch (const UpdateFailure3& f) {
            return f.issue();
        } catch (const TransferFailure3&) {
            return UpdateIssue3::network;
        }
        ADD_FAILURE() << path << " was accepted";
        return UpdateIssue3::file;
    }
    // A feed file of exactly `size` bytes of valid JSON.
    void feedOfSize(const std::string& name, std::size_t size) {
        std::string text = R"({"pad":")";
        // The opening is 8 characters and the closing 2, so size 100 gets 90 of padding and size
        // 10 gets none. Below 10 the unsigned subtraction wraps, so smaller sizes must not be
        // asked for.
        text += std::string(size - text.size() - 2, 'x') + "\"}";
        writeAll(site.path() / "feed" / name, text);
    }

    TempFolder site;
    std::unique_ptr<Server> server;
};

}  // namespace

TEST_F(Transfers, StatusMediaTypeAndRedirectRules) {
    feedOfSize("stable.json", 100);
    writeAll(site.path() / "a.zip", "PK\x03\x04zip");
    // The last argument says that a feed is wanted. A 404 for a feed gives an empty result, while
    // the same answer for an archive is a failure, as missing.zip shows below.
    EXPECT_FALSE(MacUpdateTransfer3(65'536, nullptr).fetch(server->base() + "feed/preview.json", true))
        << "a missing feed is no release";
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(refusal("missing.zip", false), UpdateIssue3::network) << "an archive 404";
    EXPECT_EQ(refusal("text/feed/stable.json", true), UpdateIssue3::network) << "a feed as text/plain";
    EXPECT_EQ(refusal("octet/a.zip", false), UpdateIssue3::network) << "an archive as octet-stream";
    EXPECT_EQ(refusal("redirect/feed/stable.json", true), UpdateIssue3::network) << "a redirect";
    EXPECT_EQ(refusal("a.zip", true), UpdateIssue3::network) << "a zip where a feed was asked";
    EXPECT_TRUE(leftovers().empty()) << "every refusal removes its file";

    const auto file = MacUpdateTransfer3(65'536, nullptr).fetch(server->base() + "a.zip", false);
    ASSERT_TRUE(file);
    EXPECT_EQ(quillmar::testing::readAll(*file), "PK\x03\x04zip");
    fs::remove(*file);
}

// The limit itself is allowed. Both feeds are valid JSON, so only the one byte above 65,536
// separates the accepted file from the refused one.
TEST_F(Transfers, ByteLimits) {
    feedOfSize("stable.json", 65'536);
    feedOfSize("big.json", 65'537);
    const auto ok = MacUpdateTransfer3(65'536, nullptr).fetch(server->base() + "feed/stable.json", true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(fs::file_size(*ok), 65'536u);
    fs::remove(*ok);
    EXPECT_EQ(refusal("feed/big.json", true), UpdateIssue3::network);

    // A length announced above the limit is cut before any progress is reported.
    std::string zip = "PK\x03\x04";
    // resize counts the 4 bytes already there, so the file has exactly the 200,000 bytes that the
    // transfers below allow.
    zip.resize(200'000, 'z');
    writeAll(site.path() / "r.zip", zip);
    std::vector<double> reports;
    EXPECT_THROW(MacUpdateTransfer3(200'000, [&](double f) { reports.push_back(f); })
                     .fetch(server->base() + "longer/r.zip", false),
                 TransferFailure3);
    for (double f : reports) EXPECT_LE(f, 0.0);
    EXPECT_EQ(refusal("endless/r.zip", false, 300'000), UpdateIssue3::network) << "an endless body";

    reports.clear();
    const auto whole = MacUpdateTransfer3(200'000, [&](double f) { reports.push_back(f); })
                           .fetch(server->base() + "r.zip", false);
    ASSERT_TRUE(whole);
    fs::remove(*whole);
    ASSERT_FALSE(reports.empty());
    EXPECT_DOUBLE_EQ(reports.back(), 1.0);
    // Fractions only grow, and 1.0 means every byte is in: nothing but 1.0 follows it.
    for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
        EXPECT_LE(reports[i], reports[i + 1]);
        if (reports[i] >= 1.0) { EXPECT_DOUBLE_EQ(reports[i + 1], 1.0); }
    }
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(Transfers, CancellationMidDownloadLeavesNothing) {
    std::string zip = "PK\x03\x04";
    zip.resize(400'000, 'z');
    writeAll(site.path() / "s.zip", zip);
    std::stop_source stop;
    std::atomic<bool> halfway = false;
    // fetch blocks the test's thread, so the stop request has to come from another. The wait gives
    // up after about 5 s (500 × 10 ms) if no progress is reported, and the check of halfway after
    // the join then fails.
    std::thread canceller([&] {
        for (int i = 0; i < 500 && !halfway; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stop.request_stop();
    });
    try {
        MacUpdateTransfer3(400'000, [&](double f) {
            if (f > 0.4) halfway = true;
        }).fetch(server->base() + "stall/s.zip", false, stop.get_token());
        // This does not leave the test, so the join below is still reached; destroying a thread
        // that was not joined ends the program.
        ADD_FAILURE() << "not cancelled";
    } catch (const Failure& f) {
        EXPECT_TRUE(f.isCancelled()) << f.what();
    }
    canceller.join();
    EXPECT_TRUE(halfway);
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(Transfers, OnlyHttpsLeavesLoopback) {
    for (const char* url : {"http://example.com/feed/stable.json", "http://127.0.0.2/x.json", "ftp://127.0.0.1/x",
                            "file:///etc/passwd", "http://127.0.0.1.example.com/x"}) {
        try {
            MacUpdateTransfer3(65'536, nullptr).fetch(url, true);
            ADD_FAILURE() << url;
        } catch (const UpdateFailure3& f) {
            EXPECT_EQ(f.issue(), UpdateIssue3::network) << url;
        } catch (const TransferFailure3&) {
            // refused by the protocol list: also before any data
        }
    }
    EXPECT_TRUE(leftovers().empty());
}

TEST_F(Transfers, LockedLeftoversSurviveTheSweep) {
    makePrivateFolders(updatesFolder());
    const fs::path locked = updatesFolder() / (std::string(MacUpdateTransfer3::temporaryPrefix) + "locked");
    const fs::path stale = updatesFolder() / (std::string(MacUpdateTransfer3::temporaryPrefix) + "stale");
    const fs::path other = updatesFolder() / "other-file";
    writeAll(locked, "x");
    writeAll(stale, "x");
    writeAll(other, "x");
    const int fd = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Another process holds the lock; flock locks belong to the open file, so a second open here conflicts.
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    feedOfSize("stable.json", 10);
    // The sweep happens inside a fetch. It removes files with the temporary prefix unless they are
    // locked, so stale goes and locked stays; other-file has no such prefix and is not touched.
    auto file = MacUpdateTransfer3(65'536, nullptr).fetch(server->base() + "feed/stable.json", true);
    ASSERT_TRUE(file);
    fs::remove(*file);
    EXPECT_TRUE(fs::exists(locked));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_TRUE(fs::exists(other));
    ::close(fd);
}

TEST_F(Transfers, ReleaseAndDownloadEndToEnd) {
    const fs::path zip = site.path() / "built.zip";
    writeAll(zip, "PK\x03\x04 release body");
    const MacRelease3 release = releaseOf("2.0.0", zip);
    writeAll(site.path() / "feed" / "stable.json", release.encode());
    fs::create_directories(site.path() / "releases" / "v2.0.0");
    // The place must match the address releaseOf built, which is the download base, then v2.0.0,
    // then the asset's name; otherwise the download below finds nothing.
    fs::copy_file(zip, site.path() / "releases" / "v2.0.0" / release.downloads[0].name);

    const auto found = MacUpdateTransfer3::release(UpdateChannel3::stable);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->first, release);
    EXPECT_FALSE(MacUpdateTransfer3::release(UpdateChannel3::preview)) << "no preview feed";
    writeAll(site.path() / "feed" / "preview.json", "{not json");
    EXPECT_THROW(MacUpdateTransfer3::release(UpdateChannel3::preview), UpdateFailure3);

    MacUpdateTransfer3(found->second.bytes, nullptr).download(found->second);
    EXPECT_TRUE(fs::is_regular_file(found->second.cache()));
    EXPECT_NO_THROW(found->second.verify(found->second.cache()));
    EXPECT_TRUE(leftovers().empty());
}
