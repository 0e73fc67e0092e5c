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

class UpdateByHand : public Person {
protected:
    // A stamped 1.0.0 install folder for the studio under test, settings over a loopback release server,
    // and the release it serves: a feed and its archive, signed with `signer`.
    MacRelease3 serve(const Server& server, const fs::path& site, const KeyPair& keys, const KeyPair& signer);
};

MacRelease3 UpdateByHand::serve(const Server& server, const fs::path& site, const KeyPair& keys,
                                const KeyPair& signer) {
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

    const fs::path zip = site / "built.zip";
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
    asset.signature = signer.sign(asset.statement());
    release.downloads.push_back(asset);
    fs::create_directories(site / "feed");
    fs::create_directories(site / "releases" / "v9.9.9");
    quillmar::testing::writeAll(site / "feed" / "stable.json", release.encode());
    fs::rename(zip, site / "releases" / "v9.9.9" / asset.name);
    return release;
}

}  // namespace

TEST_F(UpdateByHand, CheckDownloadScheduleCancel) {
    TempFolder site;
    Server server(site.path());
    KeyPair keys;
    const MacRelease3 release = serve(server, site.path(), keys, keys);
    const MacRelease3::Asset& asset = release.downloads[0];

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
    ASSERT_TRUE(showing(QStringLiteral("An update is available."))) << "no offer from the loopback feed";
    EXPECT_TRUE(showing(QStringLiteral("v9.9.9")));
    shot("available");
    click(QStringLiteral("updates.download"));
    ASSERT_TRUE(showing(QStringLiteral("Size and SHA-256 verified.")));
    EXPECT_TRUE(fs::is_regular_file(asset.cache()));
    shot("ready");

    click(QStringLiteral("updates.install"));
    QQuickItem* confirm = waitForItem(QStringLiteral("updates.confirmInstall"));
    ASSERT_TRUE(confirm);
    shot("confirmation");
    click(confirm);
    ASSERT_TRUE(showing(QStringLiteral("Will recheck the signature and install at the next Studio launch.")));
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

// An archive that its release's key does not vouch for is a tampered file: the window says so, the file
// is gone, and nothing offers it for a manual install.
TEST_F(UpdateByHand, ATamperedArchiveIsNamedAndNeverOffered) {
    TempFolder site;
    Server server(site.path());
    KeyPair keys, other;
    const MacRelease3 release = serve(server, site.path(), keys, other);
    platform::defaults().set(std::string(frame::englishKey), true);
    platform::defaults().set(MacUpdates3::checkKey, false);
    startStudio();
    key(QStringLiteral("ctrl+comma"));
    click(waitForItem(QStringLiteral("settings.updates")));
    ASSERT_TRUE(waitForItem(QStringLiteral("updates.check")));
    click(QStringLiteral("updates.check"));
    ASSERT_TRUE(showing(QStringLiteral("An update is available.")));
    click(QStringLiteral("updates.download"));
    ASSERT_TRUE(showing(
        QStringLiteral("The package failed its signature or checksum check and may have been tampered with. It was deleted.")));
    shot("tampered");
    EXPECT_FALSE(fs::exists(release.downloads[0].cache()));
    EXPECT_FALSE(find(QStringLiteral("updates.install")));
    EXPECT_FALSE(showing(QStringLiteral("Show ZIP in File Manager"), 0));
    EXPECT_FALSE(showing(QStringLiteral("This build needs a manual install. Save your work first."), 0));
    EXPECT_FALSE(platform::defaults().object(MacUpdates3::nextLaunchKey));
    endStudio();
    installUpdaterSettings(UpdaterSettings3::build());
}

// A freshly installed build confirms its start once its window has drawn; with no launcher waiting any
// more it clears the old build away itself.
TEST_F(UpdateByHand, TheFirstFrameConfirmsAnInstallThatWaits) {
    UpdaterSettings3 s = UpdaterSettings3::build();
    s.bundle = stampedBundle("9.9.9");
    installUpdaterSettings(s);
    const fs::path work = waitingInstall(file("opt") / "quillmar", "v9.9.9");
    const fs::path record = MacInstall3::stateFolder() / "install.json";
    platform::defaults().set(std::string(frame::englishKey), true);
    platform::defaults().set(MacUpdates3::checkKey, false);
    startStudio();
    EXPECT_TRUE(waitFor([&] { return !fs::exists(work); })) << "the old build stayed";
    EXPECT_FALSE(fs::exists(record));
    EXPECT_FALSE(fs::exists(MacInstall3::stateFolder() / "started"));
    endStudio();
    installUpdaterSettings(UpdaterSettings3::build());
}

namespace {

class UpdateWindowByHand : public InEachLook<Person> {};

}  // namespace

// The Software Update window of a development build: it names the build as the studio's header does, and
// its switches, channel choice and progress are the skin's own controls, each doing its job by mouse.
TEST_P(UpdateWindowByHand, NamesTheBuildAsTheHeaderAndUsesTheSkinsControls) {
    platform::defaults().set(MacUpdates3::checkKey, false);
    startStudio();
    const QString version = QString::fromStdString(MacVersion3::installed().text());
    ASSERT_FALSE(version.isEmpty());
    EXPECT_TRUE(showing(QStringLiteral("STUDIO   ") + version))
        << "the header does not name the build " << version.toStdString();
    key(QStringLiteral("ctrl+comma"));
    click(waitForItem(QStringLiteral("settings.updates")));
    QQuickItem* installed = waitForItem(QStringLiteral("updates.installed"));
    ASSERT_TRUE(installed);
    EXPECT_EQ(installed->property("text").toString(), QStringLiteral("Velun Studio   ") + version);
    shot("window");

    QQuickWindow* updates = app().updatesWindow();
    ASSERT_TRUE(updates);
    const QStringList stock = stockControls(updates->contentItem());
    EXPECT_TRUE(stock.isEmpty()) << "the update window holds " << stock.join(QStringLiteral(", ")).toStdString();

    auto* model = app().updates();
    ASSERT_TRUE(model);
    const bool daily = model->autoCheck();
    click(QStringLiteral("updates.autoCheck"));
    EXPECT_TRUE(waitFor([&] { return model->autoCheck() != daily; })) << "the daily switch does not switch";
    click(QStringLiteral("updates.channel.1"));
    EXPECT_TRUE(waitFor([&] { return model->channel() == UpdateChannel3::preview; })) << "Preview is not chosen";
    QQuickItem* preview = find(QStringLiteral("updates.channel.1"));
    ASSERT_TRUE(preview);
    EXPECT_TRUE(preview->property("on").toBool()) << "the chosen channel is not lit";
    shot("preview");
    click(QStringLiteral("updates.channel.0"));
    EXPECT_TRUE(waitFor([&] { return model->channel() == UpdateChannel3::stable; })) << "Stable is not chosen";
}

INSTANTIATE_TEST_SUITE_P(Looks, UpdateWindowByHand, ::testing::ValuesIn(quillmar::testing::looks), lookName);
