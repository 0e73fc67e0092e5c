/*
 * Exercises the software update window with mouse clicks while the network is replaced by two
 * functions: one returns a prepared offer, the other copies a local archive instead of downloading
 * it. The fixture hands both to the update model before the application starts, so no test reaches
 * a real server. A test sets answer to choose what a check finds and hold to freeze a download,
 * then waits for the model's phase and compares what the panel shows. Items are found by object
 * name among the window's visual children. Each test starts in English with the update window
 * open.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <atomic>
#include <thread>

#include "frame/StudioLanguage.h"
#include "frame/VelunApp.h"
#include "platform/defaults/fake/MemoryDefaults.h"
#include "support/CommaLocale.h"
#include "support/Screens.h"
#include "updater/MacUpdates3.h"
#include "updater/UpdaterEnv.h"
#include "support/Patience.h"

using namespace quillmar;
using namespace quillmar::frame;
using namespace quillmar::updater;
using namespace quillmar::updater::test;
using Phase = MacUpdates3::Phase;

namespace {

// Goes depth first through the visual children, starting with the item itself, and returns the
// first match or null. Objects that are not items, such as popups, are not reached this way.
QQuickItem* search(QQuickItem* item, const QString& name) {
    if (item->objectName() == name) return item;
    for (QQuickItem* child : item->childItems())
        if (QQuickItem* found = search(child, name)) return found;
    return nullptr;
}

// Lets queued events, bindings and short animations run, so that the next look at the panel sees
// their result.
void settle() {
    QTest::qWait(120);
    QCoreApplication::processEvents();
}

// Visible on screen: the item and every parent up to the window's content.
bool shown(QQuickItem* item) {
    // A null item falls straight through and counts as shown, so a caller has to check the pointer
    // first, as click does.
    for (; item; item = item->parentItem())
        if (!item->isVisible()) return false;
    return true;
}

class UpdatePanel : public UpdaterEnv {
public:
    void SetUp() override {
        // The base has to be set up first: the lines below already use its folder and its release
        // helper.
        UpdaterEnv::SetUp();
        makeInstallFolder();
        archive = root.path() / "archive.zip";
        quillmar::testing::writeAll(archive, "PK\x03\x04 the new build, about this big");
        // The offer pairs a release with the asset to download. It is filled in two steps because
        // the second half is taken from the release stored in the first.
        offer = {releaseOf("2.0.0", archive), {}};
        offer.second = offer.first.downloads[0];
        StudioLanguage::shared().setEnglish(true);
        defaults = std::make_shared<platform::MemoryDefaults>();
        // Written before the application is made, so the daily check is already off when the model
        // starts and the test decides when a check runs.
        defaults->set(MacUpdates3::checkKey, false);
        app = std::make_unique<VelunApp>(*defaults);
        // The check returns whatever answer holds at the moment of the call. While answer is empty
        // the model learns of no newer release; tests assign offer to it to change that.
        updates()->setActions(
            [this](UpdateChannel3, std::stop_token) -> std::optional<MacUpdates3::Offer> { return answer; },
            [this](const MacRelease3::Asset& asset, const MacUpdateTransfer3& transfer, std::stop_token stop) {
                // Progress is reported before the wait, so a held download stands at exactly 0.5
                // and a test can read that value at leisure.
                transfer.report(0.5);
                while (hold && !stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
                // The loop ends either because the hold was lifted or because a stop was asked
                // for. This check tells the two apart and keeps a cancelled download from storing
                // a package.
                if (stop.stop_requested()) throw Failure::cancelled();
                const fs::path copy = root.path() / "downloaded.zip";
                // Works on a copy, so the prepared archive stays in place for later use.
                // Overwriting lets a second download in the same test succeed.
                fs::copy_file(archive, copy, fs::copy_options::overwrite_existing);
                asset.store(copy, stop);
            });
        updates()->setReveal([](const fs::path&) {});
        ASSERT_TRUE(app->start());
        window = app->updatesWindow();
        app->openUpdates();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window, quillmar::testing::patience));
        settle();
    }
    void TearDown() override {
        // A download still held would keep looping until its stop token fires, so the hold is
        // lifted before the application goes.
        hold = false;
        app.reset();
        StudioLanguage::shared().setEnglish(false);
        UpdaterEnv::TearDown();
    }

    MacUpdates3* updates() const { return app->updates(); }
    // Stores the package without a download. A check that then finds the same release can go
    // straight to ready.
    void cache() {
        const fs::path copy = root.path() / "c.zip";
        fs::copy_file(archive, copy, fs::copy_options::overwrite_existing);
        offer.second.store(copy);
    }
    QQuickItem* find(const char* name) const {
        QQuickItem* item = search(window->contentItem(), QString::fromLatin1(name));
        EXPECT_TRUE(item) << "no item " << name;
        return item;
    }
    QString text(const char* name) const { return find(name)->property("text").toString(); }
    // Sends a real click to the middle of an item: one of 80 by 20 at scene position (10, 30) is
    // clicked at (50, 40). A missing or hidden item fails the test, but the assertion leaves only
    // this helper, not the test that called it.
    void click(const char* name) {
        QQuickItem* item = find(name);
        ASSERT_TRUE(item && shown(item)) << name;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        settle();
    }
    // The phase belongs to the model; the settle afterwards gives the panel time to show it before
    // texts are compared.
    void waitFor(Phase phase) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return updates()->phase() == phase; }, quillmar::testing::patience))
            << "the update never reached phase " << int(phase) << "; it is at " << int(updates()->phase());
        settle();
    }
    // Takes four pictures, two skins in two languages, with names such as "updates-idle-sky-zh".
    // It ends with the classic skin in English, and the text checks that follow a call depend on
    // that language.
    void shoot(const QString& name) {
        for (const char* skin : {"classic", "sky"}) {
            app->skin()->setValue(QString::fromLatin1(skin));
            for (bool english : {true, false}) {
                StudioLanguage::shared().setEnglish(english);
                settle();
                const QImage image = window->grabWindow();
                EXPECT_GT(quillmar::testing::colours(image), 8);
                quillmar::testing::save(image, "updates-" + name + "-" + skin + (english ? "-en" : "-zh"));
            }
        }
        app->skin()->setValue(QStringLiteral("classic"));
        StudioLanguage::shared().setEnglish(true);
        settle();
    }

    fs::path archive;
    MacUpdates3::Offer offer;
    std::optional<MacUpdates3::Offer> answer;
    // Atomic because the test clears it while the download's loop is reading it.
    std::atomic<bool> hold = false;
    std::shared_ptr<platform::MemoryDefaults> defaults;
    std::unique_ptr<VelunApp> app;
    QQuickWindow* window = nullptr;
};

}  // namespace

// Walks one update through its life: idle, current, available, downloading, ready, scheduled, and
// by cancelling back to ready. Each part relies on the phase the one before it reached, so the
// order cannot be changed freely.
TEST_F(UpdatePanel, EachPhaseShowsItsButtonsAndTexts) {
    EXPECT_EQ(text("updates.installed"), "Velun Studio   1.0.0");
    EXPECT_EQ(text("updates.status"), "You can check at any time.");
    EXPECT_EQ(text("updates.lastCheck"), "");
    EXPECT_FALSE(shown(find("updates.progress")));
    EXPECT_FALSE(shown(find("updates.release")));
    shoot("idle");

    // No newer release.
    click("updates.check");
    waitFor(Phase::current);
    EXPECT_EQ(text("updates.status"), "No newer release on this channel.");
    EXPECT_FALSE(text("updates.lastCheck").isEmpty());

    // An offer, then a download held halfway.
    answer = offer;
    // Set before the download is clicked; otherwise the small copy could finish before the
    // downloading phase is looked at.
    hold = true;
    click("updates.check");
    waitFor(Phase::available);
    EXPECT_EQ(text("updates.status"), "An update is available.");
    EXPECT_TRUE(shown(find("updates.release")));
    EXPECT_EQ(text("updates.version"), "v2.0.0");
    EXPECT_FALSE(shown(find("updates.explanation"))) << "a signed release explains itself only when ready";
    EXPECT_TRUE(shown(find("updates.download")));
    EXPECT_EQ(app->updateCommands()->title(), "Update to v2.0.0…");

    click("updates.download");
    waitFor(Phase::downloading);
    EXPECT_EQ(text("updates.status"), "Downloading and checking the package…");
    EXPECT_TRUE(shown(find("updates.progress")));
    EXPECT_TRUE(shown(find("updates.cancel")));
    EXPECT_FALSE(shown(find("updates.download")));
    EXPECT_FALSE(shown(find("updates.install")));
    EXPECT_DOUBLE_EQ(find("updates.progress")->property("value").toDouble(), 0.5);
    shoot("downloading");

    // Lifting the hold lets the waiting download copy and store the archive, which brings the
    // model to ready.
    hold = false;
    waitFor(Phase::ready);
    EXPECT_EQ(text("updates.status"), "Size and SHA-256 verified.");
    EXPECT_TRUE(shown(find("updates.explanation")));
    EXPECT_EQ(text("updates.explanation"),
              "Keep working. At next launch, only a build signed with the same release key can replace this app.");
    EXPECT_EQ(text("updates.install"), "Install on Next Launch");
    EXPECT_TRUE(shown(find("updates.check")));
    shoot("ready");

    click("updates.install");
    QObject* dialog = nullptr;
    // The dialog is searched among the window's objects because it need not be a visual item that
    // find could reach.
    for (QObject* o : window->findChildren<QObject*>())
        if (o->objectName() == "updates.confirmation") dialog = o;
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->property("visible").toBool());
    EXPECT_EQ(dialog->property("title").toString(), "Install on Next Launch");
    // Confirms on the model directly and then hides the dialog by its property, so the dialog's
    // own buttons are not part of this check.
    QMetaObject::invokeMethod(updates(), "confirm");
    dialog->setProperty("visible", false);
    waitFor(Phase::scheduled);
    EXPECT_EQ(text("updates.status"), "Will recheck the signature and install at the next Studio launch.");
    EXPECT_FALSE(shown(find("updates.explanation")));
    EXPECT_FALSE(shown(find("updates.install")));
    EXPECT_FALSE(find("updates.channel")->isEnabled());
    EXPECT_TRUE(shown(find("updates.cancel")));
    shoot("scheduled");
    click("updates.cancel");
    EXPECT_EQ(updates()->phase(), Phase::ready);
    // Cancelling has to remove the stored request as well as change the phase, or the next launch
    // would still find an installation to carry out.
    EXPECT_FALSE(defaults->object(MacUpdates3::nextLaunchKey));

    StudioLanguage::shared().setEnglish(false);
    settle();
    EXPECT_EQ(text("updates.status"), "大小及 SHA-256 校验通过。");
    EXPECT_EQ(text("updates.install"), "下次启动时安装");
}

TEST_F(UpdatePanel, TheDailySwitchGovernsTheDownloadSwitch) {
    QQuickItem* daily = find("updates.autoCheck");
    QQuickItem* automatic = find("updates.autoDownload");
    EXPECT_FALSE(daily->property("checked").toBool());
    EXPECT_FALSE(automatic->isEnabled());
    click("updates.autoCheck");
    EXPECT_TRUE(updates()->autoCheck());
    EXPECT_TRUE(automatic->isEnabled());
    click("updates.autoDownload");
    EXPECT_TRUE(updates()->autoDownload());
    // Turning the daily check off disables the download switch without clearing it, so the earlier
    // choice is there again when the check is turned back on.
    click("updates.autoCheck");
    EXPECT_FALSE(automatic->isEnabled());
    EXPECT_TRUE(automatic->property("checked").toBool()) << "its value stays";
}

TEST_F(UpdatePanel, AChannelChangeIsUndoneFromTheEditMenu) {
    QQuickItem* channel = find("updates.channel");
    // Emits the control's own signal with index 1, as a user's choice would, without opening its
    // list.
    QMetaObject::invokeMethod(channel, "activated", Q_ARG(int, 1));
    settle();
    EXPECT_EQ(updates()->channel(), UpdateChannel3::preview);
    EXPECT_EQ(defaults->string(MacUpdates3::channelKey), "preview");
    window->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window, quillmar::testing::patience)) << "the update window never became active";
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(updates()->channel(), UpdateChannel3::stable);
    // The undo has to reach the store as well as the model; otherwise the next start would bring
    // the preview channel back.
    EXPECT_EQ(defaults->string(MacUpdates3::channelKey), "stable");
    EXPECT_EQ(channel->property("currentIndex").toInt(), 0);
}

TEST_F(UpdatePanel, TheLastCheckDateFollowsTheLanguageNotTheSystem) {
    quillmar::testing::CommaLocale comma;
    // A German default locale would show through in the text if the panel formatted dates with the
    // system's settings instead of the studio's language.
    QLocale::setDefault(QLocale(QStringLiteral("de_DE")));
    // 2024-03-05 14:07 in the local zone.
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7));
    // The time is kept per channel, under the key prefix followed by the channel's name. Writing
    // to the store behind the model's back announces nothing, so the signal is emitted by hand to
    // make the panel read again.
    defaults->set(std::string(MacUpdates3::lastKey) + "stable", static_cast<double>(when.toSecsSinceEpoch()));
    emit updates()->lastCheckChanged();
    settle();
    const QString english = text("updates.lastCheck");
    // Locale data differs between versions in the space before PM: a plain one, or the narrow
    // no-break space U+202F. Both are accepted.
    EXPECT_TRUE(english == "Mar 5, 2024 2:07 PM" || english == "Mar 5, 2024 2:07\u202fPM") << english.toStdString();
    StudioLanguage::shared().setEnglish(false);
    settle();
    EXPECT_EQ(text("updates.lastCheck"), "2024年3月5日 14:07");
    QLocale::setDefault(QLocale::c());
}

TEST_F(UpdatePanel, ABuildWithoutAReleaseKeySaysSo) {
    UpdaterSettings3 s = settings;
    s.releaseKey = "";
    install(s);
    // With the package already stored, the check leads directly to ready and no download has to be
    // clicked.
    cache();
    answer = offer;
    click("updates.check");
    waitFor(Phase::ready);
    // The check and the package are accepted; it is the confirmation that fails, so the missing
    // key is reported at this step.
    QMetaObject::invokeMethod(updates(), "confirm");
    waitFor(Phase::failed);
    EXPECT_EQ(text("updates.status"), "This build has no release key, so it cannot install updates.");
    // The phase stays failed while the language changes, so the message has to be translated when
    // shown and not kept as finished text.
    StudioLanguage::shared().setEnglish(false);
    settle();
    EXPECT_EQ(text("updates.status"), "此版本未配置发布密钥，无法安装更新。");
}

// The settings window's "Software Update" row opens this window.
TEST_F(UpdatePanel, TheSettingsRowOpensTheWindow) {
    // The fixture opened this window already, so it is closed first; otherwise its being visible
    // at the end would prove nothing.
    window->close();
    settle();
    ASSERT_FALSE(window->isVisible());
    QQuickWindow* settings = app->settingsWindow();
    app->openSettings();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings, quillmar::testing::patience));
    settle();
    // The helpers find and click work on the update window, so the row in the settings window is
    // searched and clicked by hand.
    QQuickItem* row = search(settings->contentItem(), QStringLiteral("settings.updates"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->property("text").toString(), "Update Settings…");
    const QPointF centre = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
    QTest::mouseClick(settings, Qt::LeftButton, {}, centre.toPoint());
    settle();
    EXPECT_TRUE(window->isVisible());
}
