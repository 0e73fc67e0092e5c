// The updater in a person's hands: from the settings window's "Software Update" row to the update window,
// a check against a loopback release server, the download, and the install scheduled for the next launch,
// all by mouse, with the outcome read from the stored settings.
#include "Person.h"

#include "frame/Language.h"
#include "platform/defaults/Defaults.h"
#include "quillmar/AppIds.h"
#include "updater/MacInstall3.h"
#include "updater/MacUpdates3.h"
#include "updater/UpdaterEnv.h"

using namespace quillmar;
using namespace quillmar::person;
using namespace quillmar::updater;
using namespace quillmar::updater::test;

namespace {
class UpdateByHand : public Person {};
}  // namespace

TEST_F(UpdateByHand, CheckDownloadScheduleCancel) {
    TempFolder site;
    Server server(site.path());
    KeyPair keys;
    UpdaterSettings3 s = UpdaterSettings3::build();
    s.feedBase = server.base() + "feed/";
    s.downloadBase = server.base() + "releases/";
    s.notesBase = "https://notes.example/releases/";
    s.releaseKey = keys.publicHex();
    s.architecture = "x86_64";
    s.bundle = stampedBundle("1.0.0");
    s.executable = file("opt") / "quillmar" / "bin" / "quillmar";
    const fs::path folder = s.executable.parent_path().parent_path();
    fs::create_directories(folder / "bin");
    fs::copy_file("/bin/true", folder / "bin" / "quillmar", fs::copy_options::overwrite_existing);
    quillmar::testing::writeAll(folder / "bundle.json", std::string(R"({"CFBundleIdentifier":")") + appIds::studio +
                                                            R"(","CFBundleExecutable":"quillmar"})");
    installUpdaterSettings(s);

    // The release on the server: a feed and its signed archive.
    const fs::path zip = site.path() / "built.zip";
    quillmar::testing::writeAll(zip, "PK\x03\x04 a new build of the studio");
    MacRelease3 release;
    release.version = "v9.9.9";
    release.channel = UpdateChannel3::stable;
    release.isSigned = release.notarized = true;
    MacRelease3::Asset asset;
    asset.name = "Velun-Studio-9.9.9-linux-x86_64-signed.zip";
    asset.url = s.downloadBase + "v9.9.9/" + asset.name;
    asset.bytes = static_cast<std::int64_t>(fs::file_size(zip));
    asset.sha256 = fileSha256(zip);
    asset.signature = keys.sign(asset.statement());
    release.downloads.push_back(asset);
    fs::create_directories(site.path() / "feed");
    fs::create_directories(site.path() / "releases" / "v9.9.9");
    quillmar::testing::writeAll(site.path() / "feed" / "stable.json", release.encode());
    fs::rename(zip, site.path() / "releases" / "v9.9.9" / asset.name);

    platform::defaults().set(std::string(frame::englishKey), true);
    platform::defaults().set(MacUpdates3::checkKey, false);
    platform::defaults().remove(MacUpdates3::nextLaunchKey);
    startStudio();

    key(QStringLiteral("ctrl+comma"));
    click(waitForItem(QStringLiteral("settings.updates")));
    ASSERT_TRUE(waitForItem(QStringLiteral("updates.check")));
    shot("window");
    EXPECT_TRUE(showing(QStringLiteral("Velun Studio   1.0.0")));

    click(QStringLiteral("updates.check"));
    ASSERT_TRUE(showing(QStringLiteral("An update is available."), 20000)) << "no offer from the loopback feed";
    EXPECT_TRUE(showing(QStringLiteral("v9.9.9")));
    shot("available");
    click(QStringLiteral("updates.download"));
    ASSERT_TRUE(showing(QStringLiteral("Size and SHA-256 verified."), 20000));
    EXPECT_TRUE(fs::is_regular_file(asset.cache()));
    shot("ready");

    click(QStringLiteral("updates.install"));
    QQuickItem* confirm = waitForItem(QStringLiteral("updates.confirmInstall"));
    ASSERT_TRUE(confirm);
    shot("confirmation");
    click(confirm);
    ASSERT_TRUE(showing(QStringLiteral("Will recheck the signature and install at the next Studio launch."), 20000));
    shot("scheduled");
    const auto stored = platform::defaults().data(MacUpdates3::nextLaunchKey);
    ASSERT_TRUE(stored);
    EXPECT_EQ(MacRelease3::decode(std::string_view(reinterpret_cast<const char*>(stored->data()), stored->size())),
              release);

    // Cancel takes the schedule back.
    click(QStringLiteral("updates.cancel"));
    EXPECT_TRUE(waitFor([] { return !platform::defaults().object(MacUpdates3::nextLaunchKey); }));
    EXPECT_TRUE(showing(QStringLiteral("Size and SHA-256 verified.")));
    endStudio();
    installUpdaterSettings(UpdaterSettings3::build());
}
