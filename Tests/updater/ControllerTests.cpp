/*
 * Drives MacUpdates3 through checking, downloading, verifying and scheduling, and through the
 * failures on the way. The Controller fixture replaces the feed query, the transfer and the clock
 * with lambdas that read its fields, so a test steers a controller by changing those fields before
 * it acts. Calls such as check set the phase at once and finish in the background, so tests settle
 * before they read the outcome. A second controller over the same defaults shows what a restart
 * would find. The last test uses the real transfer against a loopback server and then installs.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <thread>

#include "UpdaterEnv.h"
#include "core/Files3.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "platform/defaults/linux/FileDefaults.h"
#include "support/Unwritable.h"
#include "support/EventLoop.h"
#include "updater/MacInstall3.h"
#include "updater/MacUpdates3.h"

using namespace quillmar;
using namespace quillmar::updater;
using namespace quillmar::updater::test;
using quillmar::testing::readAll;
using quillmar::testing::writeAll;
using Phase = MacUpdates3::Phase;

namespace {

using namespace std::chrono_literals;
using quillmar::testing::spin;
using quillmar::testing::waitFor;

// Controllers made here hold a pointer to the fixture, so they must be gone before it is. What the
// query and download lambdas read should be changed only while no such run is under way; the
// counters and holdDownload are atomic because they are used during one.
class Controller : public UpdaterEnv {
public:
    void SetUp() override {
        UpdaterEnv::SetUp();
        makeInstallFolder();
        archive = root.path() / "archive.zip";
        // The content need not unpack, since the tests on this fixture stop at scheduling. It has
        // to exist before freshOffer describes it.
        writeAll(archive, "PK\x03\x04 the new build");
        freshOffer();
    }

    // The release 2.0.0 of the archive, offered with its one download.
    void freshOffer() {
        offer = {releaseOf("2.0.0", archive), {}};
        // The offer holds the asset twice, here and in the release's downloads. A test that alters
        // one copy has to write it to the other as well.
        offer.second = offer.first.downloads[0];
    }

    // Without a store the controller uses the fixture's defaults, so several controllers made in
    // one test share their settings.
    std::unique_ptr<MacUpdates3> make(platform::Defaults* store = nullptr) {
        UpdateClock3 clock;
        // The time is read anew at each call, so a test can move now under a living controller.
        // The two waits below are copied, so they must be set before make.
        clock.now = [this] { return now; };
        clock.firstWait = std::chrono::milliseconds(firstWait);
        clock.wakeEvery = std::chrono::milliseconds(wakeEvery);
        auto made = std::make_unique<MacUpdates3>(
            store ? *store : defaults,
            [this](UpdateChannel3 c, std::stop_token) -> std::optional<MacUpdates3::Offer> {
                ++queries;
                lastChannel = c;
                // An error takes precedence over answer. An empty answer stands for a feed with no
                // release to offer.
                if (queryError) std::rethrow_exception(queryError);
                return answer;
            },
            [this](const MacRelease3::Asset& asset, const MacUpdateTransfer3& transfer, std::stop_token stop) {
                ++downloads;
                // The fractions are reported before the hold, so a held download has already shown
                // its progress.
                for (double f : fractions) transfer.report(f);
                while (holdDownload && !stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                // Tested before downloadError, so a stopped download always ends as a
                // cancellation.
                if (stop.stop_requested()) throw Failure::cancelled();
                if (downloadError) std::rethrow_exception(downloadError);
                // Hands store a copy, so that archive stays in place for further downloads
                // whatever store does with the file it is given.
                const fs::path copy = root.path() / "downloaded.zip";
                fs::copy_file(archive, copy, fs::copy_options::overwrite_existing);
                asset.store(copy, stop);
            },
            clock);
        // Collects the paths to be shown, so no file manager is opened.
        made->setReveal([this](const fs::path& p) { revealed.push_back(p); });
        return made;
    }
    // A controller whose check found the offer already in the cache; the caller asserts it is ready.
    std::unique_ptr<MacUpdates3> ready() {
        answer = offer;
        // With the archive cached, the check goes to ready without a download.
        cache();
        auto u = make();
        u->check(false);
        u->settle();
        return u;
    }
    void cache() {
        const fs::path copy = root.path() / "c.zip";
        fs::copy_file(archive, copy, fs::copy_options::overwrite_existing);
        // Goes through the asset's own store, so the file lands where a real download would put
        // it. The offer must be in its final form before this.
        offer.second.store(copy);
    }
    // Installs settings whose bundle has a version and no other key, which makes it a development
    // build. This reaches controllers that already exist, not just those made afterwards.
    void unstamped() {
        UpdaterSettings3 s = settings;
        s.bundle = std::make_shared<FixedBundle3>(FixedBundle3::Keys{{"CFBundleShortVersionString", "1.0"}});
        install(s);
    }

    platform::MemoryDefaults defaults;
    // In seconds, while the two waits below are in milliseconds.
    double now = 1'700'000'000;
    int firstWait = 10'000, wakeEvery = 3'600'000;
    fs::path archive;
    MacUpdates3::Offer offer;
    std::optional<MacUpdates3::Offer> answer;
    std::exception_ptr queryError, downloadError;
    std::vector<double> fractions;
    // The download thread polls this while the test changes it.
    std::atomic<bool> holdDownload = false;
    std::atomic<int> queries = 0, downloads = 0;
    UpdateChannel3 lastChannel = UpdateChannel3::stable;
    std::vector<fs::path> revealed;
};

}  // namespace

TEST_F(Controller, StartsFromTheStoredSettings) {
    {
        auto u = make();
        EXPECT_EQ(u->phase(), Phase::idle);
        EXPECT_EQ(u->channel(), UpdateChannel3::stable);
        EXPECT_TRUE(u->autoCheck()) << "a stamped build checks daily by default";
        EXPECT_FALSE(u->autoDownload());
    }
    unstamped();
    EXPECT_FALSE(make()->autoCheck()) << "a development build does not";
    install(settings);
    // Written before make, because the controller takes its settings over when it is constructed.
    defaults.set(MacUpdates3::channelKey, "preview");
    defaults.set(MacUpdates3::checkKey, false);
    defaults.set(MacUpdates3::downloadKey, true);
    auto u = make();
    EXPECT_EQ(u->channel(), UpdateChannel3::preview);
    EXPECT_FALSE(u->autoCheck());
    EXPECT_TRUE(u->autoDownload());
    // A recorded failure shows from construction on, before anything has run.
    defaults.set(MacUpdates3::lastFailureKey, true);
    auto failed = make();
    EXPECT_EQ(failed->phase(), Phase::failed);
    EXPECT_EQ(failed->issue(), UpdateIssue3::install);
    EXPECT_FALSE(failed->due());
}

TEST_F(Controller, AStoredOfferIsCheckedAgainstTheCache) {
    defaults.set(std::string(MacUpdates3::offerKey) + "stable", Bytes(offer.first.encode()));
    auto u = make();
    // Construction alone starts the verification of a stored offer; no check was asked for.
    EXPECT_EQ(u->phase(), Phase::verifying);
    ASSERT_TRUE(u->settle());
    EXPECT_EQ(u->phase(), Phase::available) << "nothing cached";
    EXPECT_EQ(downloads, 0);
    // The stored offer is the same for the next controller. Only the cache differs, and it alone
    // turns available into ready.
    cache();
    auto v = make();
    ASSERT_TRUE(v->settle());
    EXPECT_EQ(v->phase(), Phase::ready);
    EXPECT_TRUE(v->canSchedule());
    defaults.set(std::string(MacUpdates3::offerKey) + "stable", Bytes(std::string("garbage")));
    // A stored offer that cannot be decoded counts as none and is not reported as a failure.
    EXPECT_EQ(make()->phase(), Phase::idle);
}

TEST_F(Controller, ObservationChecksTenSecondsInAndThenWhenDue) {
    firstWait = 1'000;  // far beyond the look below, however slowly a busy machine runs it
    wakeEvery = 20;
    auto u = make();
    // The observation lives as long as its owner: deleting it below emits finished and brings the
    // observers back to zero.
    auto* owner = new QObject;
    UpdateObservation3* observation = u->observe(owner);
    int finished = 0;
    QObject::connect(observation, &UpdateObservation3::finished, [&] { ++finished; });
    spin({}, 100ms);
    EXPECT_EQ(queries, 0) << "not before the first wait";
    EXPECT_TRUE(waitFor([&] { return queries == 1; }));
    u->settle();
    EXPECT_EQ(u->phase(), Phase::current);
    now += 23 * 3600;
    // Covers several wakes of 20 ms, so the controller has looked at the clock and found nothing
    // due.
    spin({}, 60ms);
    EXPECT_EQ(queries, 1) << "23 hours later nothing happens";
    now += 3600;
    EXPECT_TRUE(waitFor([&] { return queries == 2; })) << "24 hours later a check runs";
    u->settle();
    // The last check now lies almost ten days ahead. If that did not count as due, a clock once
    // set wrong would hold back checks until the time caught up.
    now -= 10 * 86'400;
    EXPECT_TRUE(waitFor([&] { return queries == 3; })) << "a last check in the future counts as due";
    EXPECT_EQ(u->observers(), 1);
    delete owner;
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(u->observers(), 0);

    unstamped();
    auto dev = make();
    const int before = queries;
    dev->observe(dev.get());
    spin({}, 100ms);
    EXPECT_EQ(queries, before) << "a development build does not check on its own";
}

// A stamped build whose settings folder cannot be written: the automatic check runs, says what it found,
// keeps its state in memory and tells once that it could not store it. The program goes on.
TEST_F(Controller, TheAutomaticCheckSurvivesAnUnwritableSettingsFolder) {
    const fs::path file = root.path() / "config" / "Quillmar" / "defaults.json";
    platform::FileDefaults store(file);
    // Stored while the folder is still writable, so the file and its folder exist and the later
    // failure comes from the block alone.
    ASSERT_TRUE(store.set("before", 1));
    const quillmar::test::Unwritable blocked(file.parent_path());
    answer = offer;
    firstWait = 20;
    auto u = make(&store);
    ASSERT_TRUE(u->autoCheck());
    auto* owner = new QObject;
    u->observe(owner);
    EXPECT_TRUE(waitFor([&] { return queries == 1; }));
    ASSERT_TRUE(u->settle());
    EXPECT_EQ(u->phase(), Phase::available);
    EXPECT_TRUE(u->offered());
    EXPECT_EQ(u->lastCheck(), now);
    const auto told = store.takeWriteFailure();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->cause, platform::DefaultsWriteFailure::Cause::unwritable);
    // Several settings are written during the check, so the test asks for the common prefix and
    // not for one key.
    EXPECT_TRUE(told->key.starts_with("studio.updates.")) << told->key;
    // Taking the failure clears it, and further failed writes are not reported again.
    EXPECT_FALSE(store.takeWriteFailure());
    // The person's own changes of the update settings hold for the run as well.
    u->setAutoDownload(true);
    EXPECT_TRUE(u->autoDownload());
    // The store itself answers with the new value, although the file could not take it.
    EXPECT_TRUE(store.boolean(MacUpdates3::downloadKey));
    delete owner;
}

// Scheduling an update that cannot be stored would not be found at the next start: it says so and is not
// shown as scheduled.
TEST_F(Controller, AScheduleThatCannotBeStoredIsNotShownAsScheduled) {
    auto u = ready();
    ASSERT_EQ(u->phase(), Phase::ready);
    // Turned on only once the update is ready, so the write of the schedule is the one that fails.
    defaults.failWrites(true);
    u->confirm();
    ASSERT_TRUE(u->settle());
    EXPECT_EQ(u->phase(), Phase::failed);
    EXPECT_EQ(u->issue(), UpdateIssue3::file);
    EXPECT_FALSE(defaults.object(MacUpdates3::nextLaunchKey));
}

// After an installation was rolled back, the window says what the installer recorded; a failure without
// a recorded reason keeps the general advice, and the next check clears both.
TEST_F(Controller, AFailedInstallShowsItsRecordedReason) {
    defaults.set(MacUpdates3::lastFailureKey, true);
    defaults.set(MacInstall3::lastFailureReasonKey, std::string("The new build did not confirm its start in time."));
    auto u = make();
    EXPECT_EQ(u->phase(), Phase::failed);
    // The recorded reason is inserted as it stands, in the Chinese text too.
    EXPECT_EQ(u->statusText(true), "Could not finish the update: The new build did not confirm its start in time.");
    EXPECT_EQ(u->statusText(false), "未能完成上次更新：The new build did not confirm its start in time.");
    defaults.remove(MacInstall3::lastFailureReasonKey);
    EXPECT_EQ(make()->statusText(true), "Could not finish the update. Check the app location and signature.");
    // Put back so that the check has both keys to clear.
    defaults.set(MacInstall3::lastFailureReasonKey, std::string("again"));
    u->check(false);
    u->settle();
    EXPECT_FALSE(defaults.object(MacUpdates3::lastFailureKey));
    EXPECT_FALSE(defaults.object(MacInstall3::lastFailureReasonKey));
}

TEST_F(Controller, NoReleaseRemovesTheOffer) {
    defaults.set(std::string(MacUpdates3::offerKey) + "stable", Bytes(offer.first.encode()));
    auto u = make();
    // Lets the verification of the stored offer end, so the check starts from a settled
    // controller.
    u->settle();
    u->check(false);
    EXPECT_EQ(u->phase(), Phase::checking);
    // The old offer is withdrawn when the check starts, not when its answer comes.
    EXPECT_FALSE(u->offered());
    ASSERT_TRUE(u->settle());
    EXPECT_EQ(u->phase(), Phase::current);
    // The stored copy goes as well, or the next start would bring the withdrawn release back.
    EXPECT_FALSE(defaults.object(std::string(MacUpdates3::offerKey) + "stable"));
    EXPECT_EQ(u->lastCheck(), now);
}

TEST_F(Controller, DownloadToReadyAndTheAutomaticDownloadRules) {
    answer = offer;
    auto u = make();
    u->check(false);
    ASSERT_TRUE(u->settle());
    EXPECT_EQ(u->phase(), Phase::available);
    EXPECT_TRUE(defaults.object(std::string(MacUpdates3::offerKey) + "stable"));
    EXPECT_EQ(downloads, 0) << "autoDownload is off";
    u->setAutoDownload(true);
    EXPECT_EQ(u->phase(), Phase::downloading) << "turning it on while available downloads";
    ASSERT_TRUE(u->settle());
    EXPECT_EQ(u->phase(), Phase::ready);
    EXPECT_TRUE(u->canSchedule());

    // An intact cache goes straight to ready.
    const int before = downloads;
    u->check(false);
    ASSERT_TRUE(u->settle());
    EXPECT_EQ(u->phase(), Phase::ready);
    EXPECT_EQ(downloads, before);

    // Turning it off cancels an automatic download, not one the user started.
    fs::remove_all(offer.second.cache().parent_path());
    holdDownload = true;
    u->check(false);
    // Spins instead of settling, because the held download would not end. The check finishes in
    // this time and starts the automatic download.
    spin({}, 50ms);
    EXPECT_EQ(u->phase(), Phase::downloading);
    u->setAutoDownload(false);
    EXPECT_EQ(u->phase(), Phase::available);
    u->download(false);
    // The setting is already off, so it is turned on first to make the next call a real change.
    u->setAutoDownload(true);
    u->setAutoDownload(false);
    EXPECT_EQ(u->phase(), Phase::downloading);
    holdDownload = false;
    ASSERT_TRUE(u->settle());
    EXPECT_EQ(u->phase(), Phase::ready);
}

TEST_F(Controller, ProgressInHundredths) {
    answer = offer;
    // Only the first report in each new hundredth is published: 0.004 and 0.009 lie in hundredth
    // 0, 0.011 opens 1, 0.015 is still in 1, and 0.025 opens 2. The published value is the
    // fraction itself, not rounded.
    fractions = {0.004, 0.009, 0.011, 0.015, 0.025};
    auto u = make();
    std::vector<double> published;
    QObject::connect(u.get(), &MacUpdates3::progressChanged, [&] {
        // The signal may also come when there is no progress, so an empty value is skipped.
        if (u->progress()) published.push_back(*u->progress());
    });
    u->check(false);
    u->settle();
    u->download(false);
    EXPECT_FALSE(u->progress());
    u->settle();
    EXPECT_EQ(published, (std::vector<double>{0.011, 0.025}));
}

TEST_F(Controller, FailuresByKind) {
    answer = offer;
    struct Row {
        std::exception_ptr error;
        UpdateIssue3 issue;
    };
    // An integrity failure raised by the transfer is shown as tampered, and a full disk as a file
    // problem.
    const std::vector<Row> rows{{std::make_exception_ptr(TransferFailure3("timed out")), UpdateIssue3::network},
                                {std::make_exception_ptr(UpdateFailure3(UpdateIssue3::integrity)), UpdateIssue3::tampered},
                                {std::make_exception_ptr(SystemFailure::of("x", "/full", ENOSPC)), UpdateIssue3::file}};
    auto u = make();
    for (const Row& row : rows) {
        downloadError = row.error;
        // Each round checks again, which leaves the failure of the previous one and brings the
        // offer back to available.
        u->check(false);
        u->settle();
        u->download(false);
        u->settle();
        EXPECT_EQ(u->phase(), Phase::failed);
        EXPECT_EQ(u->issue(), row.issue);
        EXPECT_TRUE(u->offered()) << "the offer stays for another try";
    }
    queryError = std::make_exception_ptr(UpdateFailure3(UpdateIssue3::feed));
    u->check(false);
    u->settle();
    EXPECT_EQ(u->issue(), UpdateIssue3::feed);
    EXPECT_FALSE(u->offered()) << "a failed check leaves no offer";
    // The query reports a cancellation that the controller did not ask for. The phase therefore
    // stays at checking until cancel is called.
    queryError = std::make_exception_ptr(Failure::cancelled());
    u->check(false);
    u->settle();
    EXPECT_EQ(u->phase(), Phase::checking) << "a cancellation changes nothing";
    u->cancel();
    EXPECT_EQ(u->phase(), Phase::idle);
}

TEST_F(Controller, ConfirmSchedulesOrRevealsAndCancelUnschedules) {
    auto u = ready();
    ASSERT_EQ(u->phase(), Phase::ready);
    u->confirm();
    // Confirming verifies the cached archive once more before anything is scheduled.
    EXPECT_EQ(u->phase(), Phase::verifying);
    u->settle();
    EXPECT_EQ(u->phase(), Phase::scheduled);
    const auto stored = defaults.data(MacUpdates3::nextLaunchKey);
    ASSERT_TRUE(stored);
    // The whole release is stored, not just its version, so the next launch has what it needs
    // without asking the feed.
    EXPECT_EQ(MacRelease3::decode(std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size())),
              offer.first);
    u->check(false);
    EXPECT_EQ(u->phase(), Phase::scheduled) << "no check while scheduled";
    u->cancel();
    // The archive is still cached, so cancelling goes back to ready and not to idle.
    EXPECT_EQ(u->phase(), Phase::ready);
    EXPECT_FALSE(defaults.object(MacUpdates3::nextLaunchKey));

    u->confirm();
    u->settle();
    ASSERT_EQ(u->phase(), Phase::scheduled);
    // Off before the channel changes, so that no automatic check can disturb the idle phase
    // expected next.
    u->setAutoCheck(false);
    u->setChannel(UpdateChannel3::preview);
    EXPECT_EQ(u->phase(), Phase::idle);
    // A schedule belongs to the channel it was made on and must not survive the switch, or the
    // next launch would install from the channel just left.
    EXPECT_FALSE(defaults.object(MacUpdates3::nextLaunchKey));
    EXPECT_EQ(defaults.string(MacUpdates3::channelKey), "preview");
    EXPECT_TRUE(revealed.empty());

    // The same controller now counts as a development build: it can no longer schedule, and its
    // action becomes showing the archive.
    unstamped();
    u->setChannel(UpdateChannel3::stable);
    // The archive is cached from the start of the test, so this check ends in ready again.
    u->check(false);
    u->settle();
    ASSERT_EQ(u->phase(), Phase::ready);
    EXPECT_FALSE(u->canSchedule());
    EXPECT_EQ(u->actionText(true), "Show ZIP in File Manager");
    u->confirm();
    u->settle();
    EXPECT_EQ(u->phase(), Phase::ready) << "a development build shows the archive";
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0], offer.second.cache());
}

TEST_F(Controller, NoReleaseKeyRefusesAndSaysWhy) {
    UpdaterSettings3 s = settings;
    s.releaseKey = "";
    install(s);
    auto u = ready();
    // The check still gets this far. The refusal comes from confirm, which ends in failed and
    // stores no schedule.
    ASSERT_EQ(u->phase(), Phase::ready);
    EXPECT_FALSE(u->canSchedule());
    u->confirm();
    u->settle();
    EXPECT_EQ(u->phase(), Phase::failed);
    EXPECT_EQ(u->issue(), UpdateIssue3::signature);
    EXPECT_EQ(u->statusText(true), "This build has no release key, so it cannot install updates.");
    EXPECT_EQ(u->statusText(false), "此版本未配置发布密钥，无法安装更新。");
    EXPECT_FALSE(defaults.object(MacUpdates3::nextLaunchKey));
}

// An archive whose digest or release signature fails was changed by someone: the panel says so, the file
// is deleted, and it is never offered for a manual install.
TEST_F(Controller, ATamperedArchiveIsDeletedAndNeverOffered) {
    struct Row {
        const char* name;
        // Takes the fixture as an argument, so the rows can change the offer, the answer and the
        // cache of the running test.
        std::function<void(Controller&)> spoil;
    };
    const std::vector<Row> rows{
        {"changed after it was cached",
         [](Controller& t) {
             t.cache();
             const fs::path cache = t.offer.second.cache();
             std::string bytes = readAll(cache);
             // Flips one bit and keeps the size, so a comparison of lengths would not notice it.
             bytes.back() ^= 1;
             fs::remove(cache);
             writeAll(cache, bytes);
         }},
        {"signed by another key",
         [](Controller& t) {
             KeyPair other;
             // The statement is the right one and the archive is intact, so the signature is all
             // that can fail.
             t.offer.second.signature = other.sign(t.offer.second.statement());
             t.offer.first.downloads[0] = t.offer.second;
             // answer was copied from the good offer before the row ran, so it has to be replaced
             // too.
             t.answer = t.offer;
             t.cache();
         }},
    };
    for (const Row& row : rows) {
        // Undoes the foreign signature that an earlier row may have left in the offer.
        freshOffer();
        answer = offer;
        row.spoil(*this);
        revealed.clear();
        // An offer stored by the previous row would make the new controller start by verifying it.
        defaults.remove(std::string(MacUpdates3::offerKey) + "stable");
        auto u = make();
        u->check(false);
        u->settle();
        EXPECT_EQ(u->phase(), Phase::failed) << row.name;
        EXPECT_EQ(u->issue(), UpdateIssue3::tampered) << row.name;
        EXPECT_FALSE(fs::exists(offer.second.cache())) << row.name;
        // The folder made for the archive goes along with it.
        EXPECT_FALSE(fs::exists(offer.second.cache().parent_path())) << row.name;
        EXPECT_EQ(u->statusText(true),
                  "The package failed its signature or checksum check and may have been tampered with. It was deleted.");
        EXPECT_EQ(u->statusText(false), "安装包的签名或校验值不符，可能已被篡改，已将其删除。");
        EXPECT_EQ(u->explanationText(true), "") << row.name;
        EXPECT_FALSE(u->canSchedule()) << row.name;
        // Tries the manual way after the failure: confirm must not show the archive's place.
        u->confirm();
        u->settle();
        EXPECT_TRUE(revealed.empty()) << row.name << ": offered for a manual install";
    }
    // A download that does not match what the feed describes is refused the same way; one signed by
    // another key is deleted from the cache it was just stored in.
    freshOffer();
    KeyPair other;
    offer.second.signature = other.sign(offer.second.statement());
    offer.first.downloads[0] = offer.second;
    answer = offer;
    auto u = make();
    u->check(false);
    u->settle();
    // The rows above left no cached archive, so this check stops at available and the bad
    // signature is met only after the download.
    ASSERT_EQ(u->phase(), Phase::available);
    u->download(false);
    u->settle();
    EXPECT_EQ(u->issue(), UpdateIssue3::tampered);
    EXPECT_FALSE(fs::exists(offer.second.cache()));
    // The only download of the test: the rows above failed on what was already in the cache.
    EXPECT_EQ(downloads, 1);
}

TEST_F(Controller, MenuTitleRules) {
    auto u = make();
    int opened = 0;
    MacUpdateCommands3 commands(u.get(), [&] { ++opened; }, true);
    EXPECT_EQ(commands.title(), "Check for Updates…");
    commands.setEnglish(false);
    EXPECT_EQ(commands.title(), "检查更新…");
    // With nothing offered, open both shows the window and starts a check.
    commands.open();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(u->phase(), Phase::checking) << "nothing offered: it checks";
    u->settle();
    answer = offer;
    u->check(false);
    u->settle();
    EXPECT_EQ(commands.title(), "更新至 v2.0.0…");
    commands.setEnglish(true);
    EXPECT_EQ(commands.title(), "Update to v2.0.0…");
    const int before = queries;
    commands.open();
    EXPECT_EQ(queries, before) << "an offer only opens the window";
    defaults.set(MacUpdates3::lastFailureKey, true);
    // The offer found above is still in the defaults, so the title below also shows that a
    // recorded failure comes before an offer.
    auto failed = make();
    MacUpdateCommands3 review(failed.get(), [&] { ++opened; }, true);
    EXPECT_EQ(review.title(), "Review update…");
    review.open();
    // Opening the window leaves the failure in place to be read; only a check would clear it.
    EXPECT_EQ(failed->phase(), Phase::failed);
    review.setEnglish(false);
    EXPECT_EQ(review.title(), "查看更新问题…");
}

// The whole road with the real transfer: the loopback server's feed and archive, the controller's
// check, download and confirmation, then the next launch installs and starts the new build.
TEST_F(UpdaterEnv, FromTheFeedToTheNextLaunch) {
    const fs::path folder = makeInstallFolder();
    TempFolder site;
    Server server(site.path());
    // Points the updater's settings at the loopback server, so the controller below needs no
    // replaced query or download.
    install(base(server.base()));
    const std::string name = "Velun-Studio-9.9.9-linux-x86_64-signed";
    const fs::path zip = site.path() / "built.zip";
    // Describes the archive as JSON for makeZip: one top folder named like the build, a helper
    // program in the place of the executable, and a bundle.json with the new version. JSON has no
    // octal numbers, so the mode 493 is 0755, which makes the helper executable.
    makeZip(zip, R"([{"name":")" + name + R"(/","type":"dir"},{"name":")" + name + R"(/Velun/","type":"dir"},)" +
                     R"({"name":")" + name + R"(/Velun/bin/quillmar","from":")" + std::string(QUILLMAR_MARKER_HELPER) +
                     R"(","mode":493},)" + R"({"name":")" + name +
                     R"(/Velun/bundle.json","data":"{\"CFBundleExecutable\":\"quillmar\",\"CFBundleIdentifier\":\"studio.quillmar.Test\",\"CFBundleShortVersionString\":\"9.9.9\",\"VelunReleaseVersion\":\"9.9.9\"}"}])");
    const MacRelease3 release = releaseOf("9.9.9", zip);
    fs::create_directories(site.path() / "feed");
    writeAll(site.path() / "feed" / "stable.json", release.encode());
    fs::create_directories(site.path() / "releases" / "v9.9.9");
    // Moved only after releaseOf has read it. The name comes from the release, since that is what
    // the download will ask the server for.
    fs::rename(zip, site.path() / "releases" / "v9.9.9" / release.downloads[0].name);

    platform::MemoryDefaults defaults;
    {
        // Lives only in this block, as if the program had been closed. The defaults are all that
        // carries the schedule over to the installation.
        MacUpdates3 updates(defaults);
        updates.check(false);
        ASSERT_TRUE(updates.settle());
        ASSERT_EQ(updates.phase(), Phase::available);
        updates.download(false);
        ASSERT_TRUE(updates.settle());
        ASSERT_EQ(updates.phase(), Phase::ready) << updates.statusText(true).toStdString();
        EXPECT_TRUE(updates.canSchedule());
        EXPECT_EQ(updates.actionText(true), "Install on Next Launch");
        updates.confirm();
        ASSERT_TRUE(updates.settle());
        ASSERT_EQ(updates.phase(), Phase::scheduled);
    }
    const fs::path marker = root.path() / "marker";
    // Set before the installation, because the new build is started from this process and takes
    // over its environment.
    setenv("QUILLMAR_TEST_MARKER", marker.c_str(), 1);
    ASSERT_TRUE(MacInstall3::installOnLaunch(defaults));
    // The new build runs as a process of its own, so its marker may appear after installOnLaunch
    // has returned. The loop waits for it up to 30 seconds.
    for (const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !fs::exists(marker) && std::chrono::steady_clock::now() < limit;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(fs::exists(marker));
    // The install folder itself now holds the new version, so the build was put in place and not
    // merely started.
    EXPECT_NE(readAll(folder / "bundle.json").find("9.9.9"), std::string::npos);
    EXPECT_FALSE(defaults.object(MacUpdates3::lastFailureKey));
    // The installation must leave none of its working folders beside the install folder; rfind
    // from position 0 tests for the prefix.
    for (const auto& e : fs::directory_iterator(folder.parent_path()))
        EXPECT_NE(e.path().filename().string().rfind(".Velun-Update-", 0), 0u) << e.path();
}
